// Minimizing the main window hides it in the tray with the balloon; a mouse
// release over the icon brings it back. Needs a desktop with a notification
// area: under Xvfb with a window manager that has one (the test runner
// starts icewm), the test switches itself to the X11 platform.

#include <QtTest>

#include "main_window.h"
#include "main_window_fixture.h"
#include "tray_icon.h"
#include "web_test_main.h"

using namespace qingli;
using namespace qingli::test;

class MainWindowTrayTest : public QObject {
    Q_OBJECT
private slots:
    void minimizeToTrayAndBack() {
        if (!TCustomTrayIcon::isAvailable()) QSKIP("this desktop has no notification area");
        auto form = startMainWindow({{siteKey(0)}, {}});
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TCustomTrayIcon* tray = form->trayIcon();
        QVERIFY(tray);
        QVERIFY(!tray->Shown());

        form->showMinimized();
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(tray->Shown());
        QCOMPARE(tray->BalloonCaption(), QStringLiteral("软件仍然在运行！"));
        QCOMPARE(tray->BalloonText(), QStringLiteral("任何时候点击这里软件将重新显示！"));
        QCOMPARE(tray->BalloonDuration(), 3000);
        QCOMPARE(tray->BalloonIconKind(), int(TCustomTrayIcon::biInfo));

        emit tray->MouseUp(tray, TCustomTrayIcon::mbRight);  // any button
        QTRY_VERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QVERIFY(!tray->Shown());
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    return runWebTest([]() -> QObject* { return new MainWindowTrayTest; }, argc, argv);
}

#include "main_window_tray_test.moc"
