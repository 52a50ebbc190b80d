#include "screenshot_hook.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "sign_in_dialog.h"

namespace qingli {

namespace {
constexpr int kDialogDelayMs = 1500;
constexpr int kMainWindowDelayMs = 8000;

QString screenshotFolder() { return qEnvironmentVariable("QINGLI_SCREENSHOT_DIR"); }

void saveLater(QWidget* window, const QString& fileName, int delayMs) {
    QPointer<QWidget> target(window);
    QTimer::singleShot(delayMs, qApp, [target, fileName] {
        if (!target || !target->isVisible()) return;
        const QString path = QDir(screenshotFolder()).filePath(fileName);
        const bool saved = QDir().mkpath(screenshotFolder()) && target->grab().save(path);
        std::fprintf(stderr, "screenshot: %s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    });
}

// Saves the sign-in dialog the first time it is shown.
class DialogWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !m_done) {
            if (auto* dialog = qobject_cast<TForm3*>(watched)) {
                m_done = true;
                saveLater(dialog, QStringLiteral("signin.png"), kDialogDelayMs);
            }
        }
        return false;
    }

private:
    bool m_done = false;
};
}  // namespace

void installScreenshotHook() {
    if (screenshotFolder().isEmpty()) return;
    qApp->installEventFilter(new DialogWatcher(qApp));
}

void screenshotMainWindow(QWidget* window) {
    if (screenshotFolder().isEmpty()) return;
    bool ok = false;
    const int delay = qEnvironmentVariableIntValue("QINGLI_SCREENSHOT_DELAY", &ok);
    saveLater(window, QStringLiteral("main.png"), ok && delay >= 0 ? delay : kMainWindowDelayMs);
}

}  // namespace qingli
