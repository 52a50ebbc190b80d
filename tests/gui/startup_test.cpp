// The whole start-up against a real qingli-memberd: the main window's
// creation shows the real sign-in dialog, which signs a seeded member in;
// the window then shows the member's sites and accounts and the server's
// advertisement. And the entry: a second copy of qingli ends at once.

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include "app_state.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "member_server.h"
#include "sign_in_dialog.h"
#include "single_instance.h"
#include "ui_services.h"
#include "web_test_main.h"

using namespace qingli;
using namespace qingli::test;

namespace {
const QString kMember = QStringLiteral("startup01");
const QString kPassword = QStringLiteral("secret99");
const QString kAd = QStringLiteral("http://ads.example/strip.html");

AccountSave newAccount(const std::string& user, const std::string& site, bool enabled) {
    AccountSave save;
    save.userName = user;
    save.password = "pw-" + user;
    save.siteKey = site;
    save.type = "new";
    save.enabled = enabled;
    return save;
}

// Types the member's name and password into the sign-in dialog as soon as
// it is the active modal window, and presses "登陆".
void signInWhenAsked() {
    auto* dialog = qobject_cast<TForm3*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(50, signInWhenAsked);
        return;
    }
    dialog->Edit1->setText(kMember);
    dialog->Edit2->setText(kPassword);
    dialog->Button1->click();
}
}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
public:
    StartupTest() : m_server(QStringLiteral("[ads]\nad1 = ") + kAd + QStringLiteral("\n")) {}

private slots:
    void initTestCase() {
        QVERIFY(m_documents.isValid());
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        const SeededMember seeded =
            seedMember(m_server.settings(), kMember, kPassword, {siteKey(2), siteKey(0), siteKey(1)},
                       {newAccount("alice", siteKey(2), true), newAccount("bob", siteKey(2), false),
                        newAccount("carol", siteKey(2), true), newAccount("dave", siteKey(0), true)});
        QVERIFY2(seeded.ok, qPrintable(seeded.error));
        TForm3::setDocumentsFolder(m_documents.path());
    }

    void signInThenTheMembersWorkspace() {
        resetAppState();
        appState().settings = m_server.settings();
        UiServices::setScripted(true);
        TForm1 form;
        QTimer::singleShot(0, signInWhenAsked);
        form.FormCreate();  // returns once the dialog has signed in
        form.show();

        QVERIFY(UiServices::takeShown().isEmpty());  // no message, no start-up error
        QVERIFY(!form.form3()->isVisible());
        QCOMPARE(appState().StartingUp, std::string("no"));
        QTabWidget* top = form.workspace().pageControl();
        QCOMPARE(top->count(), 3);
        QCOMPARE(top->tabText(0), siteName(2));
        QCOMPARE(top->tabText(1), siteName(0));
        QCOMPARE(top->tabText(2), siteName(1));
        QCOMPARE(form.ListBox1->count(), 2);
        QCOMPARE(form.ListBox1->item(0)->text(), QStringLiteral("alice"));
        QCOMPARE(form.ListBox1->item(1)->text(), QStringLiteral("carol"));
        QVERIFY(!form.Timer3->isActive());  // the server's version is ours
        QTRY_VERIFY(form.Panel2->isVisible());
        QTRY_COMPARE(form.WebBrowser1->url().toString(), kAd);

        form.ListBox1->setCurrentRow(0);
        const std::vector<std::string> fields = {"alice", "pw-alice", "null", "null"};
        QCOMPARE(form.workspace().SelectedAccountFields(), fields);
        top->setCurrentIndex(1);
        QCOMPARE(form.ListBox1->count(), 1);
        QCOMPARE(form.ListBox1->item(0)->text(), QStringLiteral("dave"));
    }

    void secondCopyOfTheToolEndsAtOnce() {
        const QString program = QString::fromLocal8Bit(qgetenv("QINGLI_BIN_DIR")) + QStringLiteral("/qingli");
        if (!QFileInfo::exists(program)) QSKIP("qingli is not built beside the tests");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QINGLI_DOCUMENTS_DIR"), m_documents.path());
        environment.insert(QStringLiteral("QINGLI_CONFIG"), m_documents.filePath(QStringLiteral("none.ini")));
        // Its own instance socket: a copy of the tool that the user runs meanwhile stays out of it.
        const QString socketName = SingleInstance::serverName(
            QStringLiteral("qingli-startup-test-%1").arg(QCoreApplication::applicationPid()));
        environment.insert(QStringLiteral("QINGLI_INSTANCE_NAME"), socketName);
        const QStringList arguments = {QStringLiteral("--server"), QString::fromStdString(m_server.baseUrl()),
                                       QStringLiteral("--webEngineArgs"),
                                       QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1:1")};

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program, arguments);
        QVERIFY(first.waitForStarted());
        // The first copy answers on the instance socket while its sign-in dialog waits.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QLocalSocket probe;
                probe.connectToServer(socketName);
                return probe.waitForConnected(200);
            },
            20000));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program, arguments);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(5000);
    }

private:
    QTemporaryDir m_documents;
    MemberServer m_server;
};

QINGLI_WEB_TEST_MAIN(StartupTest)
#include "startup_test.moc"
