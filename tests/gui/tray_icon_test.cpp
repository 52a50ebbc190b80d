// The tray icon: byte limits of its texts (no tray needed), the shown flag,
// the mouse-up mapping, and a real round trip where the desktop has a tray
// (run under X with a window manager that has one, e.g. by scripts/test.sh).

#include <QApplication>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>

#include "local_text.h"
#include "tray_icon.h"

using qingli::TCustomTrayIcon;

namespace {
int bytes(const QString& text) { return static_cast<int>(qingli::toLocal(text).size()); }
}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void cutToBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        const QString oak = QStringLiteral("栎");           // 2 bytes
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes
        QTest::newRow("300 bytes of text to 255") << QString(300, 'a') << 255 << QString(255, 'a');
        QTest::newRow("80-byte caption to 63") << QString(80, 'b') << 63 << QString(63, 'b');
        QTest::newRow("short text kept") << QStringLiteral("青栎登陆器") << 63 << QStringLiteral("青栎登陆器");
        QTest::newRow("exact fit") << oak.repeated(3) << 6 << oak.repeated(3);
        QTest::newRow("two-byte char not split") << oak.repeated(100) << 127 << oak.repeated(63);
        QTest::newRow("after one ASCII byte") << QStringLiteral("a") + oak.repeated(100) << 127
                                              << QStringLiteral("a") + oak.repeated(63);
        QTest::newRow("four-byte char not split") << QStringLiteral("a") + face.repeated(40) << 63
                                                  << QStringLiteral("a") + face.repeated(15);
        QTest::newRow("nothing fits") << oak << 1 << QString();
    }

    void cutToBytes() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        const QString cut = TCustomTrayIcon::CutToBytes(text, limit);
        QCOMPARE(cut, expected);
        QVERIFY(bytes(cut) <= limit);
    }

    void textsKeepTheirLimits() {
        const QString before = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QString(200, 't'));
        TCustomTrayIcon tray;
        QCOMPARE(bytes(tray.Tip()), 127);
        QGuiApplication::setApplicationDisplayName(before);

        tray.SetBalloonText(QStringLiteral("栎").repeated(150));
        QCOMPARE(bytes(tray.BalloonText()), 254);
        tray.SetBalloonCaption(QString(80, 'c'));
        QCOMPARE(tray.BalloonCaption(), QString(63, 'c'));
        QCOMPARE(tray.BalloonDuration(), 3000);
        tray.SetBalloonDuration(5000);
        QCOMPARE(tray.BalloonDuration(), 5000);
    }

    void defaultImageIsTheApplicationIcon() {
        TCustomTrayIcon tray;
        QVERIFY(!tray.CurrentImage().isNull());  // the tool's own picture
        QVERIFY(!TCustomTrayIcon::appIcon().pixmap(16, 16).isNull());
        QPixmap red(16, 16);
        red.fill(Qt::red);
        QApplication::setWindowIcon(QIcon(red));
        tray.UseDefaultImage();
        QCOMPARE(tray.CurrentImage().cacheKey(), QApplication::windowIcon().cacheKey());
        QApplication::setWindowIcon(QIcon());
    }

    void shownFlag() {
        TCustomTrayIcon tray;
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        QVERIFY(!tray.PopBalloon());  // nothing to pop over a hidden icon
        tray.SetShown(false);         // hiding a hidden icon does nothing
        QVERIFY(!tray.Shown());
        QVERIFY(!icon->isVisible());
        tray.SetShown(true);
        tray.SetShown(true);
        QVERIFY(tray.Shown());
        QVERIFY(icon->isVisible());
        tray.SetShown(false);
        QVERIFY(!icon->isVisible());
    }

    void anyReleaseIsAMouseUp_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("button");
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << int(TCustomTrayIcon::mbLeft);
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << int(TCustomTrayIcon::mbLeft);
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << int(TCustomTrayIcon::mbRight);
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << int(TCustomTrayIcon::mbMiddle);
    }

    void anyReleaseIsAMouseUp() {
        QFETCH(int, reason);
        QFETCH(int, button);
        TCustomTrayIcon tray;
        QSignalSpy mouseUp(&tray, &TCustomTrayIcon::MouseUp);
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        emit icon->activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(mouseUp.count(), 1);
        QCOMPARE(mouseUp.at(0).at(0).value<TCustomTrayIcon*>(), &tray);
        QCOMPARE(mouseUp.at(0).at(1).toInt(), button);
    }

    void realTrayRoundTrip() {
        if (!TCustomTrayIcon::isAvailable()) QSKIP("this desktop has no notification area");
        TCustomTrayIcon tray;
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        tray.SetBalloonCaption(QStringLiteral("青栎登陆器"));
        tray.SetBalloonText(QStringLiteral("我在这里"));
        tray.SetBalloonIconKind(TCustomTrayIcon::biInfo);
        tray.SetShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(icon->geometry().isValid(), 5000);  // embedded in the tray
        QVERIFY(tray.PopBalloon());
        tray.SetShown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!icon->geometry().isValid(), 5000);
    }
};

// A tray needs a real X server: use it when there is one.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TrayIconTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tray_icon_test.moc"
