// TForm3 against a real qingli-memberd: sign-in outcomes, the reading order
// of the reply, the remembered name file, Enter, the forgotten password.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "app_state.h"
#include "code_page.h"
#include "canned_reply_server.h"
#include "member_dialogs.h"
#include "member_protocol.h"
#include "member_server.h"
#include "widget_watch.h"

using namespace qingli;
using namespace qingli::test;

namespace {
const QString kMemberTyped = QStringLiteral(" 青栎 Member ");  // capitals and spaces as typed
const QString kMemberCleaned = QStringLiteral("青栎Member");
const QString kMemberPassword = QStringLiteral("secret99");
const QString kNetworkProblem = QStringLiteral("网络连接出现问题，请重新尝试！");
const QString kUpdatePage = QStringLiteral("http://127.0.0.1:9/update.html");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray localBytes(const QString& text) {
    return QByteArray::fromStdString(Utf8ToLocal(text.toStdString()));
}

QStringList kinds(const QList<UiServices::Shown>& shown) {
    QStringList out;
    for (const auto& s : shown) out << s.kind;
    return out;
}
}  // namespace

class SignInDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void signInCompletesAndRemembersNameRoundTrip();
    void remembersTheNameThatSignedIn();
    void refusedSignInKeepsFields();
    void exitStatsEndsProgramAfterMessage();
    void deadServerShowsNetworkProblem();
    void updateOffer_data();
    void updateOffer();
    void replyReadingOrder_data();
    void replyReadingOrder();
    void emptyFieldsSendNothing_data();
    void emptyFieldsSendNothing();
    void rememberedFileWithEmptyFirstLineChangesNothing();
    void enterActsAsButton1OnlyWhileEnabled();
    void escapeAndCloseDoNotLeave();
    void quitButtonEndsProgram();
    void rememberNoticeOnlyForManualTickAfterStartUp();
    void leftoverUpdaterFilesDeletedAtCreation();
    void forgottenPassword();

private:
    MemberServer m_server;
};

void SignInDialogTest::initTestCase() {
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    const SeededMember seeded = seedMember(m_server.settings(), QStringLiteral("青栎member"), kMemberPassword);
    QVERIFY2(seeded.ok, qPrintable(seeded.error));
}

void SignInDialogTest::signInCompletesAndRemembersNameRoundTrip() {
    MemberDialogs d(m_server.baseUrl());
    const QString filePath = TForm3::rememberedFilePath();
    QVERIFY(filePath.startsWith(d.documentsFolder()));

    d.signIn.show();
    QCOMPARE(d.signIn.focusWidget(), d.signIn.Edit1);  // no remembered file yet
    d.signIn.Edit1->setText(kMemberTyped);
    d.signIn.Edit2->setText(QStringLiteral(" ") + kMemberPassword);
    d.signIn.CheckBox1->setChecked(true);
    d.signIn.Button1->click();

    QCOMPARE(d.signIn.result(), int(QDialog::Accepted));
    QVERIFY(!d.signIn.isVisible());
    QCOMPARE(d.signIn.Edit1->text(), kMemberCleaned);
    const MemberContext& context = appState().context;
    const FormFields sent = SignInRequest(appState().settings, Utf8ToLocal("青栎member"),
                                          Utf8ToLocal(kMemberPassword.toStdString()));
    QCOMPARE(context.username, sent[0].value);  // capitals sent lower-cased
    QCOMPARE(context.password, sent[1].value);
    QVERIFY(!context.logincode.empty());
    // Remembered as typed (capitals kept, spaces gone), in the code page, CR LF.
    QCOMPARE(readAll(filePath), localBytes(kMemberCleaned) + "\r\n");

    // Next start: the name is filled in, the box ticked, the focus in the
    // password field, and the notice about the file is not shown.
    appState().StartingUp = "no";
    UiServices::takeShown();
    TForm3 next;
    next.show();
    QCOMPARE(next.Edit1->text(), kMemberCleaned);
    QVERIFY(next.CheckBox1->isChecked());
    QCOMPARE(next.focusWidget(), next.Edit2);
    QVERIFY(UiServices::takeShown().isEmpty());

    // Unticked at a successful sign-in: the file goes.
    next.Edit2->setText(kMemberPassword);
    next.CheckBox1->setChecked(false);
    next.Button1->click();
    QCOMPARE(next.result(), int(QDialog::Accepted));
    QVERIFY(!QFile::exists(filePath));

    TForm3 third;
    third.show();
    QVERIFY(third.Edit1->text().isEmpty());
    QVERIFY(!third.CheckBox1->isChecked());
    QCOMPARE(third.focusWidget(), third.Edit1);
}

void SignInDialogTest::remembersTheNameThatSignedIn() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(kMemberCleaned);
    d.signIn.Edit2->setText(kMemberPassword);
    d.signIn.CheckBox1->setChecked(true);
    // While the request is out, the field is changed (as a registration
    // finished meanwhile would do).
    QObject* watcher = whenDisabled(d.signIn.Button1, [&] { d.signIn.Edit1->setText(QStringLiteral("someoneelse")); });
    d.signIn.Button1->click();
    delete watcher;
    QCOMPARE(d.signIn.result(), int(QDialog::Accepted));
    QCOMPARE(readAll(TForm3::rememberedFilePath()), localBytes(kMemberCleaned) + "\r\n");
}

void SignInDialogTest::refusedSignInKeepsFields() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("青栎 member"));
    d.signIn.Edit2->setText(QStringLiteral("wrongpass"));
    d.signIn.CheckBox1->setChecked(true);
    d.signIn.Button1->click();

    const QStringList messages = UiServices::takeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY(!messages[0].isEmpty());
    QVERIFY(messages[0] != kNetworkProblem);
    QVERIFY(d.signIn.isVisible());
    QCOMPARE(d.signIn.Edit1->text(), QStringLiteral("青栎member"));  // shown cleaned even on failure
    QCOMPARE(d.signIn.Edit2->text(), QStringLiteral("wrongpass"));
    QVERIFY(appState().context.username.empty());
    QVERIFY(appState().context.logincode.empty());
    QVERIFY(!QFile::exists(TForm3::rememberedFilePath()));
    QVERIFY(d.signIn.Button1->isEnabled());
    QCOMPARE(d.signIn.Button1->text(), QStringLiteral("登陆"));
    QCOMPARE(d.endings(), 0);
}

void SignInDialogTest::exitStatsEndsProgramAfterMessage() {
    MemberServer old(QStringLiteral("[release]\nlatest_version = 2.0\nmin_version = 2.0\n"
                                    "exit_message = 此版本已停用，请下载新版本！\n"));
    QVERIFY2(old.start(), qPrintable(old.error()));

    MemberDialogs d(old.baseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("exitmember"));
    d.signIn.Edit2->setText(kMemberPassword);
    d.signIn.Button1->click();

    QCOMPARE(d.endings(), 1);
    const QList<UiServices::Shown> before = d.shownBeforeEnding();
    QVERIFY(!before.isEmpty());
    QCOMPARE(before[0].kind, QStringLiteral("message"));
    QCOMPARE(before[0].text, QStringLiteral("此版本已停用，请下载新版本！"));
    QVERIFY(UiServices::takeShown().isEmpty());  // nothing after the ending
    QVERIFY(appState().context.username.empty());
    QVERIFY(!QFile::exists(TForm3::rememberedFilePath()));
}

void SignInDialogTest::deadServerShowsNetworkProblem() {
    MemberDialogs d(unusedBaseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("someone"));
    d.signIn.Edit2->setText(QStringLiteral("password"));
    d.signIn.Button1->click();

    QCOMPARE(UiServices::takeMessages(), QStringList{kNetworkProblem});
    QVERIFY(d.signIn.isVisible());
    QCOMPARE(d.signIn.Edit1->text(), QStringLiteral("someone"));
    QCOMPARE(d.signIn.Edit2->text(), QStringLiteral("password"));
    QVERIFY(d.signIn.Button1->isEnabled());
    QCOMPARE(d.signIn.Button1->text(), QStringLiteral("登陆"));
}

void SignInDialogTest::updateOffer_data() {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("must");
    QTest::addColumn<bool>("offered");
    QTest::newRow("newer and asked") << "1.1" << "yes" << true;
    QTest::newRow("newer by a hundredth") << "1.01" << "yes" << true;
    QTest::newRow("same version") << "1.0" << "yes" << false;
    QTest::newRow("newer, not asked") << "1.1" << "no" << false;
}

void SignInDialogTest::updateOffer() {
    QFETCH(QString, latest);
    QFETCH(QString, must);
    QFETCH(bool, offered);
    MemberServer server(QStringLiteral("[release]\nlatest_version = %1\nupdate_must = %2\nupdate_page_url = %3\n")
                            .arg(latest, must, kUpdatePage));
    QVERIFY2(server.start(), qPrintable(server.error()));
    const SeededMember seeded = seedMember(server.settings(), QStringLiteral("updatemember"), kMemberPassword);
    QVERIFY2(seeded.ok, qPrintable(seeded.error));

    MemberDialogs d(server.baseUrl());
    bool shown = false;
    bool signInStillOpen = false;
    QString notice;
    whenShown(&d.update, [&] {
        shown = true;
        signInStillOpen = d.signIn.isVisible() && appState().context.username.empty();
        notice = d.update.Panel1->text();
        d.update.Button3->click();  // manual update: opens the page, stays open
        d.update.Button2->click();  // cancel: the sign-in goes on
    });
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("updatemember"));
    d.signIn.Edit2->setText(kMemberPassword);
    d.signIn.Button1->click();

    QCOMPARE(shown, offered);
    QCOMPARE(appState().context.lastver, latest.toStdString());  // stored before anything else
    if (offered) {
        QVERIFY(signInStillOpen);
        QCOMPARE(notice, QStringLiteral("您当前的版本为：1.0 最新版本为：%1 建议升级软件！").arg(latest));
        const QList<UiServices::Shown> urls = UiServices::takeShown();
        QCOMPARE(kinds(urls).count(QStringLiteral("openUrl")), 1);
        QVERIFY(std::any_of(urls.begin(), urls.end(), [](const auto& s) { return s.text == kUpdatePage; }));
    }
    QCOMPARE(d.signIn.result(), int(QDialog::Accepted));
    QVERIFY(!appState().context.username.empty());
}

void SignInDialogTest::replyReadingOrder_data() {
    QTest::addColumn<QString>("lastver");
    QTest::addColumn<QString>("stats");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("ok: message, update, page, close")
        << "1.1" << "ok" << QStringList({"message", "update", "openUrl"}) << true;
    QTest::newRow("exit: message, page, end") << "1.0" << "exit" << QStringList({"message", "openUrl", "end"}) << false;
    // A lastver that is not a number stops the reading: no page, no sign-in.
    QTest::newRow("lastver not a number") << "1.0.1" << "ok" << QStringList({"message", "message"}) << false;
}

// The real server never sends an openurl nor a lastver like 1.0.1.
void SignInDialogTest::replyReadingOrder() {
    QFETCH(QString, lastver);
    QFETCH(QString, stats);
    QFETCH(QStringList, sequence);
    QFETCH(bool, signedIn);
    const QString reply = QStringLiteral(
        "<message--欢迎回来--message><stats--%1--stats><openurl--http://127.0.0.1:9/news.html--openurl>"
        "<logincode--c0de--logincode><lastver--%2--lastver><updataurl--%3--updataurl>"
        "<updatamust--yes--updatamust><setting--<setting_sitting1--kaixin001.com--setting_sitting1>--setting>"
        "<account----account><ad1--http://127.0.0.1:9/ad1--ad1><ad10--http://127.0.0.1:9/ad10--ad10>")
                              .arg(stats, lastver, kUpdatePage);
    CannedReplyServer server(localBytes(reply));
    MemberDialogs d(server.baseUrl());
    QStringList seen;
    whenShown(&d.update, [&] {
        seen << kinds(UiServices::takeShown()) << QStringLiteral("update");
        d.update.Button2->click();
    });
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("anyone"));
    d.signIn.Edit2->setText(QStringLiteral("anything"));
    d.signIn.Button1->click();
    if (d.endings() > 0) seen << kinds(d.shownBeforeEnding()) << QStringLiteral("end");
    const QList<UiServices::Shown> after = UiServices::takeShown();
    seen << kinds(after);

    QCOMPARE(seen, sequence);
    if (!signedIn && stats == QLatin1String("ok")) QCOMPARE(after.last().text, kNetworkProblem);
    QCOMPARE(d.signIn.result() == QDialog::Accepted, signedIn);
    QCOMPARE(appState().context.logincode == "c0de", signedIn);
    // Stored before stats was looked at, whatever came after.
    QCOMPARE(appState().context.lastver, lastver.toStdString());
    QCOMPARE(appState().context.updataurl, kUpdatePage.toStdString());
    QCOMPARE(appState().context.ads[0], std::string("http://127.0.0.1:9/ad1"));
    QCOMPARE(appState().context.ads[9], std::string("http://127.0.0.1:9/ad10"));
    QVERIFY(appState().context.setting.find("kaixin001.com") != std::string::npos);
}

void SignInDialogTest::emptyFieldsSendNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("cleanedName");
    QTest::newRow("empty name") << "" << kMemberPassword << "请输入用户名！" << "Edit1" << "";
    QTest::newRow("name of spaces") << "   " << kMemberPassword << "请输入用户名！" << "Edit1" << "";
    QTest::newRow("password of spaces") << " a b " << "    " << "请输入密码！" << "Edit2" << "ab";
}

void SignInDialogTest::emptyFieldsSendNothing() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, cleanedName);
    // A dead server: anything sent would show the network message.
    MemberDialogs d(unusedBaseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(name);
    d.signIn.Edit2->setText(password);
    d.signIn.Button1->click();

    QCOMPARE(UiServices::takeMessages(), QStringList{message});
    QCOMPARE(d.signIn.focusWidget()->objectName(), focus);
    QCOMPARE(d.signIn.Edit1->text(), cleanedName);
}

void SignInDialogTest::rememberedFileWithEmptyFirstLineChangesNothing() {
    MemberDialogs d(m_server.baseUrl());
    writeFile(TForm3::rememberedFilePath(), "\r\nsomeone\r\n");
    d.signIn.show();
    QVERIFY(d.signIn.Edit1->text().isEmpty());
    QVERIFY(!d.signIn.CheckBox1->isChecked());
}

void SignInDialogTest::enterActsAsButton1OnlyWhileEnabled() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();

    // Enabled: Enter in either field, or on another button, is Button1.
    QTest::keyClick(d.signIn.Edit1, Qt::Key_Return);
    QTest::keyClick(d.signIn.Button3, Qt::Key_Return);
    QCOMPARE(UiServices::takeMessages(), QStringList({"请输入用户名！", "请输入用户名！"}));

    // In flight: Button1 is disabled and recaptioned; Enter starts nothing.
    int requestsStarted = 0;
    QString captionInFlight;
    QObject* watcher = whenDisabled(d.signIn.Button1, [&] {
        ++requestsStarted;
        captionInFlight = d.signIn.Button1->text();
        QTest::keyClick(d.signIn.Edit2, Qt::Key_Return);
        QTest::keyClick(d.signIn.Edit1, Qt::Key_Enter, Qt::KeypadModifier);
    });
    d.signIn.Edit1->setText(QStringLiteral("青栎member"));
    d.signIn.Edit2->setText(kMemberPassword);
    QTest::keyClick(d.signIn.Edit2, Qt::Key_Return);
    delete watcher;

    QCOMPARE(requestsStarted, 1);
    QCOMPARE(captionInFlight, QStringLiteral("登陆中"));
    QCOMPARE(d.signIn.result(), int(QDialog::Accepted));
}

void SignInDialogTest::escapeAndCloseDoNotLeave() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    QTest::keyClick(&d.signIn, Qt::Key_Escape);
    QVERIFY(d.signIn.isVisible());
    QVERIFY(!d.signIn.close());
    QVERIFY(d.signIn.isVisible());
    QVERIFY(!(d.signIn.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(d.endings(), 0);
}

void SignInDialogTest::quitButtonEndsProgram() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    d.signIn.Edit1->setText(QStringLiteral("青栎member"));
    d.signIn.CheckBox1->setChecked(true);
    d.signIn.Button2->click();
    QCOMPARE(d.endings(), 1);
    QVERIFY(d.shownBeforeEnding().isEmpty());  // no question asked
    QVERIFY(!QFile::exists(TForm3::rememberedFilePath()));  // nothing saved
}

void SignInDialogTest::rememberNoticeOnlyForManualTickAfterStartUp() {
    MemberDialogs d(m_server.baseUrl());
    d.signIn.show();
    QTest::mouseClick(d.signIn.CheckBox1, Qt::LeftButton);  // during start-up
    QVERIFY(d.signIn.CheckBox1->isChecked());
    QVERIFY(UiServices::takeShown().isEmpty());
    QTest::mouseClick(d.signIn.CheckBox1, Qt::LeftButton);  // untick

    appState().StartingUp = "no";
    QTest::mouseClick(d.signIn.CheckBox1, Qt::LeftButton);
    QCOMPARE(UiServices::takeMessages(),
             QStringList{QStringLiteral("本软件是100%纯绿色软件！\n但是选择这个之后将会在 '我的文档' "
                                        "文件夹建立一个名为 '登陆器账户.txt' 的文件。")});
    QTest::mouseClick(d.signIn.CheckBox1, Qt::LeftButton);  // unticking says nothing
    QVERIFY(UiServices::takeShown().isEmpty());
}

void SignInDialogTest::leftoverUpdaterFilesDeletedAtCreation() {
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const char* name : {"updata_login.exe", "updata_login.ini"}) writeFile(folder.filePath(name), "left over");
    TForm3 dialog;
    QVERIFY(!folder.exists(QStringLiteral("updata_login.exe")));
    QVERIFY(!folder.exists(QStringLiteral("updata_login.ini")));
}

void SignInDialogTest::forgottenPassword() {
    const QString title = QStringLiteral("请输入您当初注册账户使用的邮箱地址");
    const QString prompt = QStringLiteral("邮箱地址：     ");
    {
        MemberDialogs d(m_server.baseUrl());
        d.signIn.show();
        UiServices::queueInput(false);              // cancelled
        d.signIn.Button3->click();
        UiServices::queueInput(true, QString());    // confirmed empty
        d.signIn.Button3->click();
        const QList<UiServices::Shown> shown = UiServices::takeShown();
        QCOMPARE(kinds(shown), QStringList({"input", "input"}));  // nothing sent, nothing shown
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].text, prompt);

        UiServices::queueInput(true, QStringLiteral("member@example.com"));
        d.signIn.Button3->click();
        const QList<UiServices::Shown> answered = UiServices::takeShown();
        QCOMPARE(kinds(answered), QStringList({"input", "message"}));  // the reply text, even if empty
        QVERIFY(answered[1].text != kNetworkProblem);
        QVERIFY(d.signIn.Button3->isEnabled());
    }
    MemberDialogs dead(unusedBaseUrl());
    dead.signIn.show();
    UiServices::queueInput(true, QStringLiteral("member@example.com"));
    dead.signIn.Button3->click();
    QCOMPARE(UiServices::takeMessages(), QStringList{kNetworkProblem});
    QVERIFY(dead.signIn.Button3->isEnabled());
}

QTEST_MAIN(SignInDialogTest)
#include "sign_in_dialog_test.moc"
