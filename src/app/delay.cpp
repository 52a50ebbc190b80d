#include "delay.h"

#include <QEventLoop>
#include <QTimer>

namespace qingli {

void DelayWithMessages(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}

}  // namespace qingli
