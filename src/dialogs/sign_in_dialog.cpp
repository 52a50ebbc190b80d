#include "sign_in_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <exception>

#include "app_state.h"
#include "end_program.h"
#include "local_text.h"
#include "member_dialog_support.h"
#include "member_protocol.h"
#include "registration_dialog.h"
#include "request_runner.h"
#include "ui_services.h"
#include "update_dialog.h"

namespace qingli {

namespace {
const QString kCaption = QStringLiteral("登陆软件");
const QString kNameLabel = QStringLiteral("会员账号：");
const QString kPasswordLabel = QStringLiteral("会员密码：");
const QString kRemember = QStringLiteral("记住账号");
const QString kRegister = QStringLiteral("注册账号");
const QString kSignIn = QStringLiteral("登陆");
const QString kSigningIn = QStringLiteral("登陆中");
const QString kQuit = QStringLiteral("退出");
const QString kForgot = QStringLiteral("忘记密码");
const QString kNameMissing = QStringLiteral("请输入用户名！");
const QString kPasswordMissing = QStringLiteral("请输入密码！");
const QString kForgotTitle = QStringLiteral("请输入您当初注册账户使用的邮箱地址");
const QString kForgotPrompt = QStringLiteral("邮箱地址：     ");
const QString kRememberNotice =
    QStringLiteral("本软件是100%纯绿色软件！\n但是选择这个之后将会在 '我的文档' 文件夹建立一个名为 '登陆器账户.txt' 的文件。");
const QString kRememberedFileName = QStringLiteral("登陆器账户.txt");
const QString kUpdaterFiles[] = {QStringLiteral("updata_login.exe"), QStringLiteral("updata_login.ini")};
// The remembered file holds one short line; anything past this is not read.
constexpr qint64 kRememberedFileReadLimit = 64 * 1024;

QString& documentsFolderOverride() {
    static QString folder;
    return folder;
}


}  // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(kNameLabel, this);
    Label2 = new QLabel(kPasswordLabel, this);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    CheckBox1 = new QCheckBox(kRemember, this);
    Label3 = new QLabel(kRegister, this);
    QFont linkFont = Label3->font();
    linkFont.setUnderline(true);
    Label3->setFont(linkFont);
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->installEventFilter(this);
    Button1 = new QPushButton(kSignIn, this);
    Button2 = new QPushButton(kQuit, this);
    Button3 = new QPushButton(kForgot, this);
    const struct { QObject* object; const char* name; } names[] = {
        {Label1, "Label1"}, {Label2, "Label2"}, {Edit1, "Edit1"}, {Edit2, "Edit2"}, {CheckBox1, "CheckBox1"},
        {Label3, "Label3"}, {Button1, "Button1"}, {Button2, "Button2"}, {Button3, "Button3"}};
    for (const auto& n : names) n.object->setObjectName(QLatin1String(n.name));

    // Enter anywhere in the dialog acts as Button1, and only while it is
    // enabled: Button1 is the one default button, the others never take
    // Enter for themselves.
    for (QPushButton* button : {Button1, Button2, Button3}) button->setAutoDefault(false);
    Button1->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit2, 1, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(CheckBox1);
    options->addStretch();
    options->addWidget(Label3);
    fields->addLayout(options, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm3::CheckBox1Click);

    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& name : kUpdaterFiles) QFile::remove(programFolder.filePath(name));
}

void TForm3::setRegistrationDialog(TForm4* dialog) {
    m_registration = dialog;
    if (dialog) dialog->setSignInDialog(this);
}

void TForm3::setUpdateDialog(TForm5* dialog) { m_update = dialog; }

void TForm3::setDocumentsFolder(const QString& folder) { documentsFolderOverride() = folder; }

QString TForm3::rememberedFilePath() {
    QString folder = documentsFolderOverride();
    if (folder.isEmpty()) folder = qEnvironmentVariable("QINGLI_DOCUMENTS_DIR");
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) return QString();
    return QDir(folder).filePath(kRememberedFileName);
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    readRememberedName();
}

void TForm3::readRememberedName() {
    QFile file(rememberedFilePath());
    if (file.fileName().isEmpty() || !file.exists()) {
        Edit1->setFocus();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.read(kRememberedFileReadLimit);
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (end == 0) return;
    Edit1->setText(fromLocal(std::string_view(bytes.constData(), static_cast<std::size_t>(end))));
    CheckBox1->setChecked(true);  // setChecked does not emit clicked: no notice
    Edit2->setFocus();
}

void TForm3::updateRememberedFile(const QString& signedInName) {
    const QString path = rememberedFilePath();
    if (path.isEmpty()) return;
    if (!CheckBox1->isChecked() || signedInName.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    const std::string line = toLocal(signedInName) + "\r\n";
    file.write(line.data(), static_cast<qint64>(line.size()));
    file.commit();
}

void TForm3::Button1Click() {
    if (!Button1->isEnabled()) return;
    const QString name = takeWithoutSpaces(Edit1);
    if (name.isEmpty()) {
        UiServices::showMessage(this, kNameMissing);
        Edit1->setFocus();
        return;
    }
    const QString password = takeWithoutSpaces(Edit2);
    if (password.isEmpty()) {
        UiServices::showMessage(this, kPasswordMissing);
        Edit2->setFocus();
        return;
    }

    AppState& state = appState();
    const Settings settings = state.settings;
    const FormFields request = SignInRequest(settings, toLocal(name), toLocal(password));
    SignInReply reply;
    try {
        const std::string body = RunMemberRequest(settings, endpoint::SignIn, request, Button1, &kSigningIn);
        reply = ReadSignInReply(body);
        StoreSignInReplyValues(reply, state.context);
        if (!reply.message.empty()) UiServices::showMessage(this, fromLocal(reply.message));
        if (ShouldOfferUpdate(reply) && m_update) m_update->exec();
    } catch (const std::exception&) {
        // A failed transfer, or a lastver that is not a number: the member
        // is not signed in and the fields stay as they are.
        showNetworkProblem(this);
        return;
    }
    if (!reply.openurl.empty()) UiServices::openUrl(fromLocal(reply.openurl));

    if (reply.ok()) {
        accept();
        CompleteSignIn(request, reply, state.context);
        // The name that signed in, even if the field was changed while the
        // request was in flight (the registration dialog writes into it).
        updateRememberedFile(name);
    } else if (reply.exit()) {
        endProgramAtOnce();
    }
}

void TForm3::Button2Click() { endProgramAtOnce(); }

void TForm3::Button3Click() {
    QString email;
    if (!UiServices::inputText(this, kForgotTitle, kForgotPrompt, email) || email.isEmpty()) return;
    const Settings settings = appState().settings;
    try {
        const std::string body = RunMemberRequest(settings, endpoint::ForgotPassword,
                                                  ForgotPasswordRequest(toLocal(email)), Button3);
        UiServices::showMessage(this, fromLocal(ReadForgotPasswordReply(body)));
    } catch (const std::exception&) {
        showNetworkProblem(this);
    }
}

void TForm3::Label3Click() {
    if (m_registration) m_registration->exec();
}

void TForm3::CheckBox1Click(bool checked) {
    if (checked && appState().StartingUp != "yes") UiServices::showMessage(this, kRememberNotice);
}

void TForm3::reject() {}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qingli
