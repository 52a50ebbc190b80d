#include "registration_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

#include "app_state.h"
#include "end_program.h"
#include "local_text.h"
#include "member_dialog_support.h"
#include "member_protocol.h"
#include "request_runner.h"
#include "sign_in_dialog.h"
#include "ui_services.h"

namespace qingli {

namespace {
const QString kCaption = QStringLiteral("注册账号");
const QString kNameLabel = QStringLiteral("用户名：");
const QString kPasswordLabel = QStringLiteral("密码：");
const QString kRepeatLabel = QStringLiteral("重输密码：");
const QString kEmailLabel = QStringLiteral("常用邮箱");
const QString kNote = QStringLiteral("我们承诺不会给您发广告邮件！\n不填写邮箱的话忘记密码后谁都无能为力。");
const QString kRegister = QStringLiteral("我同意用户协议，我要注册账户。");
const QString kRegistering = QStringLiteral("注册账号中。。。");
const QString kNameTooShort = QStringLiteral("用户名至少需要6位字符！");
const QString kPasswordTooShort = QStringLiteral("密码至少需要6位字符！");
const QString kPasswordsDiffer = QStringLiteral("两次输入密码不一致！");
// Names and passwords need more than this many bytes in the code page
// (a Chinese character counts as two).
constexpr std::size_t kShortestRefused = 5;

}  // namespace

QStringList TForm4::agreementLines() {
    const QString domain = QString::fromUtf8(MakerDomain);
    return {
        QStringLiteral("用户协议"),
        QString(),
        QStringLiteral("1.本软件由青栎软件（%1）免费提供，").arg(domain),
        QStringLiteral("用户使用本软件无需支付任何费用。本公司不提供任何"),
        QStringLiteral("形式的软件使用指导，敬请各位用户谅解。"),
        QStringLiteral("2.严禁使用本公司软件进行任何触犯国家法律的活"),
        QStringLiteral("动。对于用户使用软件触犯法律法规，由用户自行承"),
        QStringLiteral("担责任。对于给我司造成损失的，本公司保留对其停"),
        QStringLiteral("用帐户和追究法律责任的权利。"),
        QStringLiteral("3.用户必须妥善保存账户账号密码,丢失或者被窃取密"),
        QStringLiteral("码所造成的一切损失由帐户持有人负责。"),
        QStringLiteral("4.如果用户注册账户时没有输入正确的邮箱地址造成"),
        QStringLiteral("忘记密码后无法找回密码的由账户持有人负责。"),
        QStringLiteral("5.用户在本软件中录入的各网站账户信息，均由本软件"),
        QStringLiteral("加密后发送至青栎服务器保存；用户在本软件中删除账"),
        QStringLiteral("户信息时，青栎服务器上的相应信息也会一并删除。"),
        QString(),
        QString(),
        QStringLiteral("注册账户即表示您同意并接受以上条款。"),
    };
}

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(kNameLabel, this);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(kPasswordLabel, this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    Label3 = new QLabel(kRepeatLabel, this);
    Edit3 = new QLineEdit(this);
    Edit3->setEchoMode(QLineEdit::Password);
    Label4 = new QLabel(kEmailLabel, this);
    Edit4 = new QLineEdit(this);
    Label5 = new QLabel(kNote, this);
    Label5->setStyleSheet(QStringLiteral("color: red;"));
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setReadOnly(true);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setPlainText(agreementLines().join(QLatin1Char('\n')));
    Button1 = new QPushButton(kRegister, this);
    Button1->setAutoDefault(false);
    Button1->setDefault(true);
    const struct { QObject* object; const char* name; } names[] = {
        {Label1, "Label1"}, {Edit1, "Edit1"}, {Label2, "Label2"}, {Edit2, "Edit2"}, {Label3, "Label3"},
        {Edit3, "Edit3"},   {Label4, "Label4"}, {Edit4, "Edit4"}, {Label5, "Label5"},
        {RichEdit1, "RichEdit1"}, {Button1, "Button1"}};
    for (const auto& n : names) n.object->setObjectName(QLatin1String(n.name));

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Label5)})
        layout->addWidget(w);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(Button1);
    resize(380, 560);

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
}

void TForm4::setSignInDialog(TForm3* dialog) { m_signIn = dialog; }

void TForm4::Button1Click() {
    if (!Button1->isEnabled()) return;
    const QString name = takeWithoutSpaces(Edit1);
    if (toLocal(name).size() <= kShortestRefused) {
        UiServices::showMessage(this, kNameTooShort);
        Edit1->setFocus();
        return;
    }
    const QString password = takeWithoutSpaces(Edit2);
    if (toLocal(password).size() <= kShortestRefused) {
        UiServices::showMessage(this, kPasswordTooShort);
        Edit2->setFocus();
        return;
    }
    if (Edit3->text() != password) {
        UiServices::showMessage(this, kPasswordsDiffer);
        Edit3->setFocus();
        return;
    }

    const Settings settings = appState().settings;
    CommonReply reply;
    try {
        const std::string body = RunMemberRequest(
            settings, endpoint::Register,
            RegisterRequest(settings, toLocal(name), toLocal(password), toLocal(Edit4->text())), Button1,
            &kRegistering);
        reply = ReadRegisterReply(body);
    } catch (const std::exception&) {
        showNetworkProblem(this);
        return;
    }
    if (!reply.message.empty()) UiServices::showMessage(this, fromLocal(reply.message));
    if (!reply.openurl.empty()) UiServices::openUrl(fromLocal(reply.openurl));

    if (reply.ok()) {
        accept();
        if (m_signIn) {
            m_signIn->Edit1->setText(name);
            m_signIn->Edit2->setText(password);
        }
    } else if (reply.exit()) {
        endProgramAtOnce();
    }
}

}  // namespace qingli
