// The working-set trimmer: its timer and the TrimBusy guard against the
// tick that the trim's own event handling delivers.

#include <QtTest>

#include "trimmer.h"

using qingli::Trimmer;

class TrimmerTest : public QObject {
    Q_OBJECT

private slots:
    void tickDuringATrimIsTurnedAway() {
        Trimmer trimmer;
        bool busyInside = false;
        // Runs inside the trim's event handling, as the timer's next tick
        // would when the trim takes longer than a period.
        QTimer::singleShot(0, this, [&] {
            busyInside = trimmer.TrimBusy();
            trimmer.TrimTimerProc();
        });
        trimmer.TrimTimerProc();
        QVERIFY(busyInside);
        QCOMPARE(trimmer.trimCount(), 1);
        QVERIFY(!trimmer.TrimBusy());
        trimmer.TrimTimerProc();  // the next tick trims again
        QCOMPARE(trimmer.trimCount(), 2);
    }

    void timerTrimsOnceASecond() {
        Trimmer trimmer;
        QVERIFY(!trimmer.isActive());
        trimmer.start();
        QVERIFY(trimmer.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(trimmer.trimCount() >= 1, 5000);
        trimmer.stop();
        QVERIFY(!trimmer.isActive());
    }
};

QTEST_MAIN(TrimmerTest)
#include "trimmer_test.moc"
