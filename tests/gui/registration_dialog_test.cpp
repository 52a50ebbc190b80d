// TForm4 against a real qingli-memberd: the input rules, success handing the
// name and password to the sign-in dialog, refusal, "exit", a dead server.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "app_state.h"
#include "canned_reply_server.h"
#include "member_dialogs.h"
#include "member_server.h"
#include "widget_watch.h"

using namespace qingli;
using namespace qingli::test;

namespace {
const QString kNetworkProblem = QStringLiteral("网络连接出现问题，请重新尝试！");
const QString kRegisterCaption = QStringLiteral("我同意用户协议，我要注册账户。");

void fill(TForm4& dialog, const QString& name, const QString& password, const QString& repeat,
          const QString& email = QString()) {
    dialog.Edit1->setText(name);
    dialog.Edit2->setText(password);
    dialog.Edit3->setText(repeat);
    dialog.Edit4->setText(email);
}
}  // namespace

class RegistrationDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void agreementText();
    void rules_data();
    void rules();
    void successFromSignInLinkFillsSignInDialog();
    void existingNameRefused();
    void exitStatsEndsProgram();
    void deadServerKeepsFields();
    void emailSentAsTyped();

private:
    MemberServer m_server;
};

void RegistrationDialogTest::initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

void RegistrationDialogTest::agreementText() {
    const QStringList lines = TForm4::agreementLines();
    QCOMPARE(lines.size(), 19);
    QCOMPARE(lines[0], QStringLiteral("用户协议"));
    QVERIFY(lines[1].isEmpty() && lines[16].isEmpty() && lines[17].isEmpty());
    QVERIFY(lines[2].startsWith(QStringLiteral("1.")) && lines[2].contains(QStringLiteral("青栎软件")) &&
            lines[2].contains(QString::fromUtf8(MakerDomain)));
    QCOMPARE(lines[5], QStringLiteral("2.严禁使用本公司软件进行任何触犯国家法律的活"));
    QVERIFY(lines[13].startsWith(QStringLiteral("5.")));
    QCOMPARE(lines[18], QStringLiteral("注册账户即表示您同意并接受以上条款。"));

    TForm4 dialog;
    QVERIFY(dialog.RichEdit1->isReadOnly());
    QCOMPARE(dialog.RichEdit1->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(dialog.RichEdit1->toPlainText(), lines.join(QLatin1Char('\n')));
}

void RegistrationDialogTest::rules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");  // empty: sent and registered
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("cleanedName");
    QTest::addColumn<QString>("cleanedPassword");
    const QString pw = QStringLiteral("secret1");
    QTest::newRow("five letters") << "abcde" << pw << pw << "用户名至少需要6位字符！" << "Edit1" << "abcde" << pw;
    QTest::newRow("five letters and spaces")
        << " ab cde " << pw << pw << "用户名至少需要6位字符！" << "Edit1" << "abcde" << pw;
    QTest::newRow("three Chinese characters: six bytes")
        << "青栎软" << pw << pw << "" << "" << "青栎软" << pw;
    QTest::newRow("six letters with spaces") << "r e g i s x" << pw << pw << "" << "" << "regisx" << pw;
    QTest::newRow("short password") << "abcdefg" << "12345" << "12345" << "密码至少需要6位字符！" << "Edit2"
                                    << "abcdefg" << "12345";
    QTest::newRow("password of spaces") << "abcdefg" << "       " << "       " << "密码至少需要6位字符！"
                                        << "Edit2" << "abcdefg" << "";
    QTest::newRow("space in both password fields")
        << "abcdefg" << "secret 1" << "secret 1" << "两次输入密码不一致！" << "Edit3" << "abcdefg" << pw;
    QTest::newRow("repeat differs") << "abcdefg" << pw << "secret2" << "两次输入密码不一致！" << "Edit3"
                                    << "abcdefg" << pw;
}

void RegistrationDialogTest::rules() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, cleanedName);
    QFETCH(QString, cleanedPassword);
    MemberDialogs d(m_server.baseUrl());
    d.registration.show();
    fill(d.registration, name, password, repeat);  // e-mail left empty
    d.registration.Button1->click();

    QCOMPARE(d.registration.Edit1->text(), cleanedName);
    QCOMPARE(d.registration.Edit2->text(), cleanedPassword);
    QCOMPARE(d.registration.Edit3->text(), repeat);  // never cleaned
    if (!message.isEmpty()) {
        QCOMPARE(UiServices::takeMessages(), QStringList{message});
        QCOMPARE(d.registration.focusWidget()->objectName(), focus);
        QVERIFY(d.registration.isVisible());
        QVERIFY(d.signIn.Edit1->text().isEmpty());
        return;
    }
    QVERIFY(!UiServices::takeMessages().contains(kNetworkProblem));
    QCOMPARE(d.registration.result(), int(QDialog::Accepted));
    QVERIFY(!d.registration.isVisible());
    QCOMPARE(d.signIn.Edit1->text(), cleanedName);
    QCOMPARE(d.signIn.Edit2->text(), cleanedPassword);
}

void RegistrationDialogTest::successFromSignInLinkFillsSignInDialog() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    d.signIn.CheckBox1->setChecked(true);
    QString captionInFlight;
    whenShown(&d.registration, [&] {
        fill(d.registration, QStringLiteral("newmember"), QStringLiteral("newpass1"), QStringLiteral("newpass1"),
             QStringLiteral("new@example.com"));
        d.registration.Button1->click();
    });
    QObject* watcher = whenDisabled(d.registration.Button1,
                                    [&] { captionInFlight = d.registration.Button1->text(); });
    // The link is a label: a real mouse click on it opens the dialog modally.
    QTest::mouseClick(d.signIn.Label3, Qt::LeftButton);
    delete watcher;

    QCOMPARE(d.registration.result(), int(QDialog::Accepted));
    QCOMPARE(captionInFlight, QStringLiteral("注册账号中。。。"));
    QCOMPARE(d.registration.Button1->text(), kRegisterCaption);
    QVERIFY(d.registration.Button1->isEnabled());
    QCOMPARE(d.signIn.Edit1->text(), QStringLiteral("newmember"));
    QCOMPARE(d.signIn.Edit2->text(), QStringLiteral("newpass1"));
    QCOMPARE(d.signIn.Edit2->echoMode(), QLineEdit::Password);
    // Nothing else changes and no sign-in starts.
    QVERIFY(d.signIn.isVisible());
    QVERIFY(d.signIn.CheckBox1->isChecked());
    QVERIFY(appState().context.username.empty());

    // The new member can sign in with what was handed over.
    UiServices::takeShown();
    d.signIn.Button1->click();
    QCOMPARE(d.signIn.result(), int(QDialog::Accepted));
}

void RegistrationDialogTest::existingNameRefused() {
    const SeededMember seeded = seedMember(m_server.settings(), QStringLiteral("takenname"), QStringLiteral("takenpass"));
    QVERIFY2(seeded.ok, qPrintable(seeded.error));
    MemberDialogs d(m_server.baseUrl());
    d.registration.show();
    fill(d.registration, QStringLiteral("TakenName"), QStringLiteral("another1"), QStringLiteral("another1"));
    d.registration.Button1->click();

    const QStringList messages = UiServices::takeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages[0].isEmpty() && messages[0] != kNetworkProblem);
    QVERIFY(d.registration.isVisible());
    QCOMPARE(d.registration.Edit1->text(), QStringLiteral("TakenName"));
    QCOMPARE(d.registration.Edit2->text(), QStringLiteral("another1"));
    QVERIFY(d.signIn.Edit1->text().isEmpty());
    QCOMPARE(d.registration.Button1->text(), kRegisterCaption);
    QVERIFY(d.registration.Button1->isEnabled());
}

void RegistrationDialogTest::exitStatsEndsProgram() {
    MemberServer old(QStringLiteral("[release]\nlatest_version = 2.0\nmin_version = 2.0\n"
                                    "exit_message = 此版本已停用，请下载新版本！\n"));
    QVERIFY2(old.start(), qPrintable(old.error()));
    MemberDialogs d(old.baseUrl());
    d.registration.show();
    fill(d.registration, QStringLiteral("exitmember"), QStringLiteral("exitpass1"), QStringLiteral("exitpass1"));
    d.registration.Button1->click();

    QCOMPARE(d.endings(), 1);
    const QList<UiServices::Shown> before = d.shownBeforeEnding();
    QVERIFY(!before.isEmpty());
    QCOMPARE(before[0].text, QStringLiteral("此版本已停用，请下载新版本！"));
    QVERIFY(d.signIn.Edit1->text().isEmpty());
}

void RegistrationDialogTest::deadServerKeepsFields() {
    MemberDialogs d(unusedBaseUrl());
    d.registration.show();
    fill(d.registration, QStringLiteral("somebody"), QStringLiteral("somepass"), QStringLiteral("somepass"),
         QStringLiteral("a@b.c"));
    d.registration.Button1->click();

    QCOMPARE(UiServices::takeMessages(), QStringList{kNetworkProblem});
    QVERIFY(d.registration.isVisible());
    QCOMPARE(d.registration.Edit1->text(), QStringLiteral("somebody"));
    QCOMPARE(d.registration.Edit2->text(), QStringLiteral("somepass"));
    QCOMPARE(d.registration.Edit3->text(), QStringLiteral("somepass"));
    QCOMPARE(d.registration.Edit4->text(), QStringLiteral("a@b.c"));
    QCOMPARE(d.registration.Button1->text(), kRegisterCaption);
    QVERIFY(d.registration.Button1->isEnabled());
}

// What goes on the wire for the e-mail field: exactly what was typed, even
// nothing (the real server does not tell).
void RegistrationDialogTest::emailSentAsTyped() {
    CannedReplyServer server("<stats--no--stats>");
    MemberDialogs d(server.baseUrl());
    d.registration.show();
    for (const QString& email : {QString(), QStringLiteral("Me@Example.com")}) {
        fill(d.registration, QStringLiteral("wiremember"), QStringLiteral("wirepass"), QStringLiteral("wirepass"),
             email);
        d.registration.Button1->click();
    }
    QCOMPARE(server.requestBodies().size(), 2);
    QVERIFY(server.requestBodies()[0].contains("&emailaddress=&programver=1%2E0&"));
    QVERIFY(server.requestBodies()[1].contains("&emailaddress=Me%40Example%2Ecom&programver=1%2E0&"));
    QVERIFY(UiServices::takeShown().isEmpty());  // a refusal without a message shows nothing
    QVERIFY(d.registration.isVisible());
}

QTEST_MAIN(RegistrationDialogTest)
#include "registration_dialog_test.moc"
