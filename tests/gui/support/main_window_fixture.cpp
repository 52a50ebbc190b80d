#include "main_window_fixture.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QtTest>

#include "app_state.h"
#include "main_window.h"
#include "local_text.h"
#include "site_catalogue.h"
#include "ui_services.h"

namespace qingli::test {

std::string siteKey(int row) { return SiteDefinitions().at(row).key; }

QString siteName(int row) { return QString::fromUtf8(SiteDefinitions().at(row).displayNameUtf8); }

AccountRecord account(const std::string& id, const std::string& userName, const std::string& siteKey,
                      bool enabled, const std::string& password, const std::string& question,
                      const std::string& answer) {
    return AccountRecord{id, userName, password, question, answer, siteKey, enabled ? "yes" : "no"};
}

std::unique_ptr<TForm1> startMainWindow(const MemberSetup& setup) {
    resetAppState();
    UiServices::setScripted(true);
    AppState& state = appState();
    std::string selection;
    for (const std::string& key : setup.siteKeys) selection += (selection.empty() ? "" : "|") + key;
    state.context.setting = "<setting_sitting1--" + selection + "--setting_sitting1>";
    for (const AccountRecord& record : setup.accounts) state.context.account += FormatAccountLine(record) + "<a>";
    state.context.lastver = setup.lastver;
    state.context.ads[0] = setup.ad1;
    state.context.ads[1] = setup.ad2;

    auto form = std::make_unique<TForm1>();
    form->FormCreate(false);
    form->show();  // no events handled yet: captions are still the first ones
    return form;
}

bool loadBlank(WebBrowser* browser) {
    bool blankLoaded = false;
    const QUrl blank(QStringLiteral("about:blank"));
    const auto connection = QObject::connect(browser, &QWebEngineView::loadFinished, browser, [&](bool ok) {
        if (ok && browser->url() == blank) blankLoaded = true;
    });
    browser->load(blank);
    (void)QTest::qWaitFor([&] { return blankLoaded; }, 20000);
    QObject::disconnect(connection);
    return blankLoaded;
}

void runInPage(WebBrowser* browser, const QString& script) { browser->page()->runJavaScript(script); }

void clickCloseButton(QTabWidget* inner, int index) {
    QWidget* button = inner->tabBar()->tabButton(index, QTabBar::RightSide);
    if (!button) button = inner->tabBar()->tabButton(index, QTabBar::LeftSide);
    QVERIFY2(button, "no close button on the tab");
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace qingli::test
