#include "trimmer.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qingli {

Trimmer::Trimmer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Trimmer::TrimTimerProc);
}

void Trimmer::start() {
    m_timer.start();
}

void Trimmer::stop() {
    m_timer.stop();
}

void Trimmer::TrimTimerProc() {
    if (m_trimBusy) return;
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_trimBusy);
    ++m_trimCount;
    TrimWorkingSet();
}

void Trimmer::TrimWorkingSet() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QCoreApplication::processEvents();
}

}  // namespace qingli
