// One copy per user: real processes (a stand-in copy of the tool) over the
// real local socket.

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "single_instance.h"

using qingli::SingleInstance;

namespace {

QString probePath() {
    return qEnvironmentVariable("QINGLI_BIN_DIR", QCoreApplication::applicationDirPath()) +
           QStringLiteral("/qingli-single-instance-probe");
}

// A socket name of this test run, so that a real copy of the tool (or a
// parallel test) is never disturbed.
QString uniqueName() {
    static int serial = 0;
    return QStringLiteral("qingli-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
}

std::unique_ptr<QProcess> startProbe(const QString& name, const QStringList& extra = {}) {
    auto probe = std::make_unique<QProcess>();
    probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe->start(probePath(), QStringList{name} + extra);
    return probe;
}

// Waits (handling events) for a line of the probe's output.
QString nextLine(QProcess* probe) {
    if (!QTest::qWaitFor([&] { return probe->canReadLine() || probe->state() == QProcess::NotRunning; }, 15000)) {
        return QStringLiteral("<no line>");
    }
    return QString::fromUtf8(probe->readLine()).trimmed();
}

bool waitFinished(QProcess* probe) {
    return QTest::qWaitFor([&] { return probe->state() == QProcess::NotRunning; }, 15000);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void nameHoldsTheKeyAndTheUser() {
        const QString name = SingleInstance::serverName(QString::fromLatin1(SingleInstance::kInstanceKey));
        QVERIFY(name.startsWith(QStringLiteral("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}-")));
        QVERIFY(name.size() > 39);
        QCOMPARE(SingleInstance().name(), name);
    }

    void secondCopyRestoresTheFirstAndEnds_data() {
        QTest::addColumn<QStringList>("firstArgs");
        QTest::addColumn<QString>("restored");
        QTest::newRow("minimized window") << QStringList{"--minimized"}
                                          << QStringLiteral("restored minimized=0 modal=none");
        QTest::newRow("modal dialog in front") << QStringList{"--modal"}
                                               << QStringLiteral("restored minimized=0 modal=probeModal");
    }

    void secondCopyRestoresTheFirstAndEnds() {
        QFETCH(QStringList, firstArgs);
        QFETCH(QString, restored);
        const QString name = uniqueName();
        auto first = startProbe(name, firstArgs);
        QCOMPARE(nextLine(first.get()), QStringLiteral("first"));

        auto second = startProbe(name);
        QVERIFY(waitFinished(second.get()));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(second->readAll()).trimmed(), QStringLiteral("second"));
        QCOMPARE(nextLine(first.get()), restored);

        // Again: the first copy keeps answering.
        auto third = startProbe(name);
        QVERIFY(waitFinished(third.get()));
        QCOMPARE(third->exitCode(), 0);
        QCOMPARE(nextLine(first.get()), restored);
        first->kill();
        first->waitForFinished();
    }

    void firstCopyInThisProcessGetsTheRequest() {
        SingleInstance instance(uniqueName());
        QVERIFY(!instance.AlreadyRunning());
        QVERIFY(instance.isListening());
        QVERIFY(!instance.AlreadyRunning());  // asking again changes nothing
        QWidget window;
        window.showMinimized();
        instance.setWindow(&window);
        QSignalSpy restore(&instance, &SingleInstance::restoreRequested);

        auto second = startProbe(instance.name());
        QVERIFY(waitFinished(second.get()));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(restore.count(), 1);
        QVERIFY(!window.isMinimized());
    }

    void socketOfACrashedCopyIsTakenOver() {
        const QString name = uniqueName();
        auto crashed = startProbe(name);
        QCOMPARE(nextLine(crashed.get()), QStringLiteral("first"));
        crashed->kill();  // SIGKILL: the socket file stays behind
        QVERIFY(waitFinished(crashed.get()));
        QVERIFY(QFile::exists(QDir::tempPath() + QLatin1Char('/') + name));

        auto next = startProbe(name);
        QCOMPARE(nextLine(next.get()), QStringLiteral("first"));
        // ... and it is the real first copy now.
        auto second = startProbe(name);
        QVERIFY(waitFinished(second.get()));
        QCOMPARE(QString::fromUtf8(second->readAll()).trimmed(), QStringLiteral("second"));
        next->kill();
        next->waitForFinished();
        QLocalServer::removeServer(name);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
