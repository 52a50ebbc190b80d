// A tiny program for the single-instance tests: one copy of "the tool"
// with a window (and optionally a modal dialog) under a given socket name.
//   qingli-single-instance-probe NAME [--minimized] [--modal]
// Prints "second" and ends with 0 when another copy runs; otherwise prints
// "first" and, after each restore request, "restored minimized=M modal=D"
// where D is the object name of the active modal dialog ("none").

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "single_instance.h"

namespace {
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return 2;
    qingli::SingleInstance instance(args.at(1));
    if (instance.AlreadyRunning()) {
        say(QStringLiteral("second"));
        return 0;
    }
    QWidget window;
    window.setObjectName(QStringLiteral("probeWindow"));
    window.resize(200, 100);
    if (args.contains(QStringLiteral("--minimized"))) window.showMinimized();
    else window.show();
    instance.setWindow(&window);

    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("probeModal"));
    if (args.contains(QStringLiteral("--modal"))) {
        dialog.setModal(true);
        dialog.show();
    }
    QObject::connect(&instance, &qingli::SingleInstance::restoreRequested, &app, [&] {
        // Reported once the restore itself has run.
        QTimer::singleShot(0, &app, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            say(QStringLiteral("restored minimized=%1 modal=%2")
                    .arg(window.isMinimized() ? 1 : 0)
                    .arg(modal ? modal->objectName() : QStringLiteral("none")));
        });
    });
    say(QStringLiteral("first"));
    return app.exec();
}
