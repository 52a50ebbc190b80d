// The workspace of site and browser tabs, built by a real main window.

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "app_state.h"
#include "main_window.h"
#include "main_window_fixture.h"
#include "site_module.h"
#include "web_test_main.h"

using namespace qingli;
using namespace qingli::test;

namespace {

// Puts two entries named after its site into the menu, as a site's sign-in
// module does.
class EntriesModule : public SiteModule {
public:
    explicit EntriesModule(QString site) : m_site(std::move(site)) {}
    void RegisterEntries(Workspace& workspace) override {
        for (const char* entry : {"A", "B"}) {
            auto* action = new QAction(m_site + QLatin1String(entry), workspace.popupMenu());
            workspace.popupMenu()->addAction(action);
            workspace.SignInMenuItems().append(action);
        }
    }

private:
    QString m_site;
};

QStringList listItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
}

}  // namespace

class WorkspaceTest : public QObject {
    Q_OBJECT
private slots:
    void buildsOneSiteTabPerKnownKeyInOrder();
    void siteSwitchListsEnabledUserNames();
    void siteSwitchReplacesSignInEntries();
    void noKnownSiteGivesAnEmptyWorkspace();
    void selectedAccountFieldsGivesEveryAccountOfTheName();
};

void WorkspaceTest::buildsOneSiteTabPerKnownKeyInOrder() {
    // The unknown key is skipped; the keys after it take the next slots.
    auto form = startMainWindow({{siteKey(0), "no-such-site.example", siteKey(1), siteKey(2)}, {}});
    Workspace& workspace = form->workspace();
    QTabWidget* top = workspace.pageControl();
    QVERIFY(top);
    QCOMPARE(top->objectName(), QStringLiteral("systemPageControl"));
    QCOMPARE(top->parentWidget(), form.get());
    QCOMPARE(top->count(), 3);
    QCOMPARE(workspace.slotCount(), 3);
    QCOMPARE(top->currentIndex(), 0);
    QCOMPARE(top->tabBar()->tabRect(0).height(), Workspace::TopTabHeight);

    const SiteCatalogue& catalogue = appState().catalogue;
    for (int slot = 0; slot < 3; ++slot)  // before any page title arrives
        QCOMPARE(workspace.innerPageControl(slot)->tabText(0), siteName(slot) + QStringLiteral("|0  "));
    for (int slot = 0; slot < 3; ++slot) {
        const QString n = QString::number(slot);
        const std::string key = siteKey(slot);
        QCOMPARE(top->tabText(slot), siteName(slot));
        QCOMPARE(top->widget(slot)->objectName(), QStringLiteral("systemlistTabSheet_") + n);
        QCOMPARE(catalogue.TabSlotOfKey(key), n.toStdString());
        QCOMPARE(catalogue.TabPositionOfKey(key), n.toStdString());
        QCOMPARE(catalogue.OpenedFlagOfKey(key), std::string("yes"));

        QTabWidget* inner = workspace.innerPageControl(slot);
        QVERIFY(inner);
        QCOMPARE(inner->objectName(), QStringLiteral("systemlistPageControl_") + n);
        QCOMPARE(inner->parentWidget(), workspace.siteTab(slot));
        QVERIFY(inner->tabsClosable());
        QCOMPARE(inner->count(), 1);
        QCOMPARE(inner->widget(0)->objectName(), QStringLiteral("systemlistsiteTabSheet_") + n + QStringLiteral("_0"));
        WebBrowser* browser = workspace.browser(slot, 0);
        QVERIFY(browser);
        QCOMPARE(browser->objectName(), QStringLiteral("systemlistsiteWebBrowser_") + n + QStringLiteral("_0"));
        QCOMPARE(browser->parentWidget(), inner->widget(0));
        const QUrl home(QString::fromStdString(catalogue.HomeUrlOfKey(key)));
        QTRY_COMPARE(browser->url().host(), home.host());  // the home page, with or without a "/"
        QCOMPARE(browser->url().path(QUrl::FullyEncoded).remove(QLatin1Char('/')), home.path().remove(QLatin1Char('/')));
    }
    top->setCurrentIndex(1);
    QTabWidget* inner = workspace.innerPageControl(1);
    QTRY_VERIFY(inner->isVisible());
    QCOMPARE(inner->tabBar()->tabRect(0).width(), Workspace::InnerTabWidth);
    QCOMPARE(workspace.CurrentBrowser(), workspace.browser(1, 0));
    QCOMPARE(workspace.ActiveSiteSlot(), std::string("1"));
    QCOMPARE(catalogue.TabSlotOfKey("no-such-site.example"), std::string());
}

void WorkspaceTest::siteSwitchListsEnabledUserNames() {
    auto form = startMainWindow({{siteKey(0), siteKey(1)},
                                 {account("1", "a", siteKey(0), true), account("2", "b", siteKey(0), false),
                                  account("3", "d", siteKey(1), true), account("4", "c", siteKey(0), true)}});
    QCOMPARE(listItems(form->ListBox1), QStringList({"a", "c"}));
    QVERIFY(form->ListBox1->selectedItems().isEmpty());

    form->ListBox1->setCurrentRow(1);
    form->workspace().pageControl()->setCurrentIndex(1);
    QCOMPARE(listItems(form->ListBox1), QStringList({"d"}));
    QVERIFY(form->ListBox1->selectedItems().isEmpty());
}

void WorkspaceTest::siteSwitchReplacesSignInEntries() {
    auto form = startMainWindow({{siteKey(0), siteKey(1), siteKey(2)}, {}});
    Workspace& workspace = form->workspace();
    QVERIFY(form->PopupMenu_account->actions().isEmpty());  // the table starts empty
    workspace.registerSiteModule(siteKey(0), std::make_unique<EntriesModule>(QStringLiteral("first")));
    workspace.registerSiteModule(siteKey(1), std::make_unique<EntriesModule>(QStringLiteral("second")));

    QTabWidget* top = workspace.pageControl();
    top->setCurrentIndex(1);
    QCOMPARE(actionTexts(form->PopupMenu_account), QStringList({"secondA", "secondB"}));
    top->setCurrentIndex(0);
    QCOMPARE(actionTexts(form->PopupMenu_account), QStringList({"firstA", "firstB"}));
    QCOMPARE(workspace.SignInMenuItems().size(), 2);
    top->setCurrentIndex(2);  // a site without a module
    QVERIFY(form->PopupMenu_account->actions().isEmpty());
    QVERIFY(workspace.SignInMenuItems().isEmpty());
}

void WorkspaceTest::noKnownSiteGivesAnEmptyWorkspace() {
    auto form = startMainWindow({{"no-such-site.example"}, {account("1", "a", siteKey(0), true)}});
    Workspace& workspace = form->workspace();
    QCOMPARE(workspace.pageControl()->count(), 0);
    QCOMPARE(form->ListBox1->count(), 0);  // not the accounts of some site without a tab
    QVERIFY(!workspace.CurrentBrowser());
    QVERIFY(workspace.SelectedAccountFields().empty());
    QCOMPARE(appState().StartingUp, std::string("no"));
}

void WorkspaceTest::selectedAccountFieldsGivesEveryAccountOfTheName() {
    auto form = startMainWindow({{siteKey(3), siteKey(0)},
                                 {account("1", "a", siteKey(0), true, "p1", "q1", "r1"),
                                  account("2", "a", siteKey(3), true, "other"),
                                  account("3", "c", siteKey(0), true),
                                  account("4", "a", siteKey(0), false, "p2")}});
    form->workspace().pageControl()->setCurrentIndex(1);
    QCOMPARE(form->ListBox1->count(), 2);
    QVERIFY(form->workspace().SelectedAccountFields().empty());  // nothing selected
    form->ListBox1->setCurrentRow(0);
    const std::vector<std::string> expected = {"a", "p1", "q1", "r1", "a", "p2", "null", "null"};
    QCOMPARE(form->workspace().SelectedAccountFields(), expected);
}

QINGLI_WEB_TEST_MAIN(WorkspaceTest)
#include "workspace_test.moc"
