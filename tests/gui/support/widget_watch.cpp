#include "widget_watch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace qingli::test {

namespace {
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* widget, std::function<void()> action) : QObject(widget), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, m_action);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

class DisableWatcher : public QObject {
public:
    DisableWatcher(QWidget* widget, std::function<void()> action) : QObject(widget), m_action(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled()) m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};
}  // namespace

void whenShown(QWidget* widget, std::function<void()> action) { new ShowWatcher(widget, std::move(action)); }

QObject* whenDisabled(QWidget* widget, std::function<void()> action) {
    return new DisableWatcher(widget, std::move(action));
}

}  // namespace qingli::test
