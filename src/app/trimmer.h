#pragma once
// The working-set trimmer: once a second the process gives freed heap back
// to the system and handles the events waiting in the queue. Handling the
// events can deliver the next tick of the same timer; TrimBusy turns that
// tick away.

#include <QObject>
#include <QTimer>

namespace qingli {

class Trimmer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;

    explicit Trimmer(QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // One tick: returns at once while a trim is running, else trims.
    void TrimTimerProc();
    // Returns freed heap to the system (glibc), then handles waiting events.
    static void TrimWorkingSet();

    bool TrimBusy() const { return m_trimBusy; }
    // Ticks that trimmed (ticks turned away by TrimBusy do not count).
    int trimCount() const { return m_trimCount; }

private:
    QTimer m_timer;
    bool m_trimBusy = false;
    int m_trimCount = 0;
};

}  // namespace qingli
