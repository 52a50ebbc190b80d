// The main window: layout, pop-up windows of pages, tab captions, the
// protected first tab, the account list's menu, advertisement strips, the
// upgrade button.

#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

#include "app_state.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "ui_services.h"
#include "web_test_main.h"

using namespace qingli;
using namespace qingli::test;

namespace {
const QString kPopupQuestion = QStringLiteral("检测到一个弹窗网址，要打开吗？");
const QString kOpenWindow = QStringLiteral("window.open('about:blank', '_blank');");

// Everything shown through UiServices while waiting up to 20 s for `count`
// entries.
QList<UiServices::Shown> waitForShown(int count) {
    QList<UiServices::Shown> shown;
    (void)QTest::qWaitFor(
        [&] {
            shown += UiServices::takeShown();
            return shown.size() >= count;
        },
        20000);
    return shown;
}
// Captions of the tabs that become current, taken at that moment: a new
// browser tab is made current as it is added, before its page has a title.
class CurrentCaptions {
public:
    explicit CurrentCaptions(QTabWidget* inner) {
        QObject::connect(inner, &QTabWidget::currentChanged, &m_context,
                         [this, inner](int index) { captions << inner->tabText(index); });
    }
    QStringList captions;

private:
    QObject m_context;  // ends the connection with this object
};
}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { UiServices::setScripted(true); }

    void layoutAfterStartUp();
    void popUpWindowAsksFirst();
    void popUpAllowedOpensWithoutQuestionOnce();
    void browserTabsAreNumberedPerSite();
    void tabCaptionFollowsPageTitle_data();
    void tabCaptionFollowsPageTitle();
    void firstBrowserTabCannotBeClosed();
    void accountListOpensMenuOnlyOnAName();
    void advertisementStrips();
    void advertisementLinksOpenOnTheDesktop();
    void upgradeButton_data();
    void upgradeButton();
};

void MainWindowTest::layoutAfterStartUp() {
    auto form = startMainWindow({{siteKey(0)}, {}});
    QCOMPARE(form->windowTitle(),
             QStringLiteral("青栎登录器-开心网登录器-人人网登录器-QQ空间登录器-青栎制造-免费使用"));
    QCOMPARE(form->size(), QSize(1020, 750));
    QCOMPARE(form->Panel1->height(), 62);
    QCOMPARE(form->ListBox1->size(), QSize(160, 60));
    const struct {
        QPushButton* button;
        QString text;
        QRect place;
    } buttons[] = {{form->Button1, QStringLiteral("管理账号"), {168, 8, 75, 49}},
                   {form->Button2, QStringLiteral("系统设置"), {247, 8, 81, 49}},
                   {form->Button4, QStringLiteral("升级软件"), {331, 8, 81, 49}},
                   {form->Button3, QStringLiteral("联系作者"), {416, 8, 81, 49}}};
    for (const auto& b : buttons) {
        QCOMPARE(b.button->text(), b.text);
        QCOMPARE(b.button->geometry(), b.place);
    }
    QVERIFY(!form->Button4->isVisible());
    QVERIFY(!form->Panel2->isVisible());
    QVERIFY(!form->Panel3->isVisible());
    QCOMPARE(form->Panel3->size(), QSize(500, 60));
    QCOMPARE(form->Panel3->geometry().right(), form->Panel1->width() - 2);
    QCOMPARE(form->Panel2->height(), 32);
    QVERIFY(!form->PageControl_temp->isVisible());
    QVERIFY(form->Timer1->isActive());
    QVERIFY(form->Timer2->isActive());
    QVERIFY(!form->Timer3->isActive());
    QCOMPARE(appState().StartingUp, std::string("no"));
    // The workspace lies between the top panel and the bottom strip.
    const QRect workspace = form->workspace().pageControl()->geometry();
    QCOMPARE(workspace.top(), form->Panel1->geometry().bottom() + 1);
    QCOMPARE(workspace.bottom(), form->height() - 1);
}

void MainWindowTest::popUpWindowAsksFirst() {
    auto form = startMainWindow({{siteKey(0)}, {}});
    Workspace& workspace = form->workspace();
    QTabWidget* inner = workspace.innerPageControl(0);
    QVERIFY(loadBlank(workspace.browser(0, 0)));
    const CurrentCaptions current(inner);

    UiServices::queueYesNo(false);
    runInPage(workspace.browser(0, 0), kOpenWindow);
    QList<UiServices::Shown> shown = waitForShown(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, QStringLiteral("question"));
    QCOMPARE(shown[0].text, kPopupQuestion);
    QCOMPARE(inner->count(), 1);
    QCOMPARE(workspace.browserCount(0), 1);

    UiServices::queueYesNo(true);
    runInPage(workspace.browser(0, 0), kOpenWindow);
    shown = waitForShown(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kPopupQuestion);
    QTRY_COMPARE(inner->count(), 2);
    QCOMPARE(current.captions, QStringList({siteName(0) + QStringLiteral("|1  ")}));
    QCOMPARE(inner->currentIndex(), 1);
    WebBrowser* opened = workspace.browser(0, 1);
    QVERIFY(opened);
    QCOMPARE(opened->objectName(), QStringLiteral("systemlistsiteWebBrowser_0_1"));
    // The window opens in the new tab: the page there knows its opener.
    QTRY_COMPARE(opened->url().toString(), QStringLiteral("about:blank"));
    QCOMPARE(appState().PopupAllowed, std::string("no"));
}

void MainWindowTest::popUpAllowedOpensWithoutQuestionOnce() {
    auto form = startMainWindow({{siteKey(0)}, {}});
    Workspace& workspace = form->workspace();
    QVERIFY(loadBlank(workspace.browser(0, 0)));

    appState().PopupAllowed = "yes";
    runInPage(workspace.browser(0, 0), kOpenWindow);
    QTRY_COMPARE(workspace.browserCount(0), 2);
    QCOMPARE(appState().PopupAllowed, std::string("no"));
    QVERIFY(UiServices::takeShown().isEmpty());

    UiServices::queueYesNo(false);
    runInPage(workspace.browser(0, 0), kOpenWindow);
    const QList<UiServices::Shown> shown = waitForShown(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, kPopupQuestion);
    QCOMPARE(workspace.browserCount(0), 2);
}

void MainWindowTest::browserTabsAreNumberedPerSite() {
    auto form = startMainWindow({{siteKey(0), siteKey(1)}, {}});
    Workspace& workspace = form->workspace();
    QVERIFY(loadBlank(workspace.browser(0, 0)));
    QVERIFY(loadBlank(workspace.browser(1, 0)));
    appState().PopupAllowed = "yes";
    auto openFrom = [&](int slot, int number) {
        appState().PopupAllowed = "yes";
        runInPage(workspace.browser(slot, number), kOpenWindow);
    };

    openFrom(0, 0);
    QTRY_COMPARE(workspace.browserCount(0), 2);
    openFrom(0, 1);  // a pop-up's own pop-up stays with its site
    QTRY_COMPARE(workspace.browserCount(0), 3);
    openFrom(1, 0);
    QTRY_COMPARE(workspace.browserCount(1), 2);
    QCOMPARE(workspace.browser(1, 1)->objectName(), QStringLiteral("systemlistsiteWebBrowser_1_1"));
    // The active site (slot 0) shows its last tab; site 1's inner control is not touched.
    QCOMPARE(workspace.innerPageControl(0)->currentIndex(), 2);
    QCOMPARE(workspace.innerPageControl(1)->currentIndex(), 0);

    QTabWidget* inner = workspace.innerPageControl(0);
    const CurrentCaptions current(inner);
    QPointer<WebBrowser> closing = workspace.browser(0, 2);
    clickCloseButton(inner, 2);
    QCOMPARE(inner->count(), 2);
    QTRY_VERIFY(closing.isNull());
    QVERIFY(!workspace.browserTab(0, 2));
    QVERIFY(UiServices::takeShown().isEmpty());

    openFrom(0, 0);
    QTRY_COMPARE(workspace.browserCount(0), 4);
    QCOMPARE(inner->count(), 3);
    QCOMPARE(current.captions.last(), siteName(0) + QStringLiteral("|3  "));
    QCOMPARE(inner->widget(2)->objectName(), QStringLiteral("systemlistsiteTabSheet_0_3"));
}

void MainWindowTest::tabCaptionFollowsPageTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("20 letters") << QStringLiteral("abcdefghijklmnopqrst") << QStringLiteral("abcdefghijkl");
    QTest::newRow("20 Chinese") << QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸")
                                << QStringLiteral("一二三四五六七八九十甲乙");
    QTest::newRow("short") << QStringLiteral("登录") << QStringLiteral("登录");
    // A character outside the basic plane counts once and is never cut.
    QTest::newRow("emoji") << QStringLiteral("abcdefghijk\U0001F600xyz") << QStringLiteral("abcdefghijk\U0001F600");
}

void MainWindowTest::tabCaptionFollowsPageTitle() {
    QFETCH(QString, title);
    QFETCH(QString, caption);
    auto form = startMainWindow({{siteKey(0)}, {}});
    Workspace& workspace = form->workspace();
    QVERIFY(loadBlank(workspace.browser(0, 0)));
    runInPage(workspace.browser(0, 0), QStringLiteral("document.title = '%1';").arg(title));
    QTabWidget* inner = workspace.innerPageControl(0);
    QTRY_COMPARE(inner->tabText(0), caption);
    QCOMPARE(inner->tabToolTip(0), title);
}

void MainWindowTest::firstBrowserTabCannotBeClosed() {
    auto form = startMainWindow({{siteKey(0)}, {}});
    QTabWidget* inner = form->workspace().innerPageControl(0);
    clickCloseButton(inner, 0);
    QCOMPARE(UiServices::takeMessages(), QStringList({QStringLiteral("1号窗口请别关闭我啊，谢谢啦！")}));
    QCOMPARE(inner->count(), 1);
    QVERIFY(form->workspace().CurrentBrowser());
}

void MainWindowTest::accountListOpensMenuOnlyOnAName() {
    auto form = startMainWindow(
        {{siteKey(0)}, {account("1", "a", siteKey(0), true), account("2", "b", siteKey(0), true)}});
    QListWidget* list = form->ListBox1;
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QMenu* menu = form->PopupMenu_account;
    menu->addAction(QStringLiteral("entry"));  // as a site module would
    QWidget* viewport = list->viewport();

    // Double click with nothing selected: nothing.
    form->ListBox1DblClick();
    QVERIFY(!menu->isVisible());

    // Right button on the second name selects it and opens the menu.
    QTest::mouseClick(viewport, Qt::RightButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(1)->isSelected());
    QTRY_VERIFY(menu->isVisible());
    menu->hide();

    // Right button below the last name clears the selection and opens nothing.
    const QPoint below(5, list->visualItemRect(list->item(1)).bottom() + 5);
    QVERIFY(below.y() < viewport->height());
    QTest::mouseClick(viewport, Qt::RightButton, {}, below);
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!menu->isVisible());

    // Double click on a name: the first click selects it, the menu opens.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void MainWindowTest::advertisementStrips() {
    auto form = startMainWindow({{siteKey(0)}, {}, "1.0", "http://ads.example/lower.html", ""});
    QTRY_VERIFY(form->Panel2->isVisible());  // one second after start-up
    QTRY_COMPARE(form->WebBrowser1->url().toString(), QStringLiteral("http://ads.example/lower.html"));
    QCOMPARE(form->Timer1->interval(), 900000);
    QVERIFY(form->Timer1->isActive());
    QTRY_VERIFY(!form->Timer2->isActive());  // empty ad2: switched off for the run
    QVERIFY(!form->Panel3->isVisible());

    // Only web addresses are shown.
    form.reset();
    form = startMainWindow({{siteKey(0)}, {}, "1.0", "file:///etc/passwd", "http://ads.example/upper.html"});
    QTRY_VERIFY(form->Panel3->isVisible());
    QTRY_VERIFY(!form->Timer1->isActive());
    QVERIFY(!form->Panel2->isVisible());
}

void MainWindowTest::advertisementLinksOpenOnTheDesktop() {
    auto form = startMainWindow({{siteKey(0)}, {}});
    QWebEngineView* strip = form->WebBrowser1;
    QSignalSpy loaded(strip, &QWebEngineView::loadFinished);
    strip->setHtml(QStringLiteral("<a id=here href='http://shop.example/a'>a</a>"
                                  "<a id=there href='http://shop.example/b' target=_blank>b</a>"),
                   QUrl(QStringLiteral("http://ads.example/")));
    QVERIFY(loaded.wait(20000));
    UiServices::takeShown();

    strip->page()->runJavaScript(QStringLiteral("document.getElementById('here').click();"));
    QList<UiServices::Shown> shown = waitForShown(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, QStringLiteral("openUrl"));
    QCOMPARE(shown[0].text, QStringLiteral("http://shop.example/a"));

    strip->page()->runJavaScript(QStringLiteral("document.getElementById('there').click();"));
    shown = waitForShown(1);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("http://shop.example/b"));
    QCOMPARE(strip->url(), QUrl(QStringLiteral("http://ads.example/")));  // the strip stays
}

void MainWindowTest::upgradeButton_data() {
    QTest::addColumn<QString>("lastver");
    QTest::addColumn<bool>("blinks");
    QTest::addColumn<QString>("error");
    QTest::newRow("newer") << "1.1" << true << QString();
    QTest::newRow("same") << "1.0" << false << QString();
    QTest::newRow("older") << "0.9" << false << QString();
    QTest::newRow("padded") << " 2 " << false << QStringLiteral("not a decimal version number: \" 2 \"");
    QTest::newRow("not a number") << "1.1a" << false << QStringLiteral("not a decimal version number: \"1.1a\"");
    QTest::newRow("empty") << "" << false << QStringLiteral("not a decimal version number: \"\"");
}

void MainWindowTest::upgradeButton() {
    QFETCH(QString, lastver);
    QFETCH(bool, blinks);
    QFETCH(QString, error);
    auto form = startMainWindow({{siteKey(0)}, {}, lastver.toStdString()});
    QCOMPARE(form->Timer3->isActive(), blinks);
    const QList<UiServices::Shown> shown = UiServices::takeShown();
    QCOMPARE(shown.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(shown[0].kind, QStringLiteral("error"));
        QCOMPARE(shown[0].text, error);
    }
    // A failed version check ends the start-up there.
    QCOMPARE(appState().StartingUp, std::string(error.isEmpty() ? "no" : "yes"));
    if (blinks) {
        form->Timer3->setInterval(50);
        QTRY_VERIFY(form->Button4->isVisible());
    } else {
        QTest::qWait(100);
        QVERIFY(!form->Button4->isVisible());
    }
}

QINGLI_WEB_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
