// Closing the main window ends the process at once with exit code 0, also
// while a handler is waiting. Run in a child copy of this program, since the
// test process itself must live on.

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "delay.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "web_test_main.h"

using namespace qingli;
using namespace qingli::test;

namespace {
const char* const kChildMode = "QINGLI_CLOSE_CHILD";
const char* const kAfterLoop = "message loop ended";
const char* const kAfterWait = "wait ended";

// The child: a started main window that is closed from a timer, either
// straight from the message loop or while another handler waits.
int runChild(bool whileWaiting) {
    auto form = startMainWindow({{siteKey(0)}, {}});
    if (whileWaiting) {
        QTimer::singleShot(0, [] {
            DelayWithMessages(60000);
            std::puts(kAfterWait);
        });
    }
    QTimer::singleShot(300, form.get(), &QWidget::close);
    qApp->exec();
    std::puts(kAfterLoop);
    std::fflush(stdout);
    return 3;
}
}  // namespace

class MainWindowCloseTest : public QObject {
    Q_OBJECT
private slots:
    void closingEndsTheProcess_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("idle") << "idle";
        QTest::newRow("while a handler waits") << "waiting";
    }

    void closingEndsTheProcess() {
        QFETCH(QString, mode);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kChildMode), mode);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(50000));
        const QByteArray output = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(!output.contains(kAfterLoop) && !output.contains(kAfterWait), output.constData());
    }
};

int main(int argc, char** argv) {
    const QByteArray mode = qgetenv(kChildMode);
    if (!mode.isEmpty()) {
        return runWithWebApplication(argc, argv, [&mode] { return runChild(mode == "waiting"); });
    }
    return runWebTest([]() -> QObject* { return new MainWindowCloseTest; }, argc, argv);
}

#include "main_window_close_test.moc"
