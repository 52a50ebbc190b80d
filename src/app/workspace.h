#pragma once
// The main window's two-level arrangement of tabs: one site tab per chosen
// website in "systemPageControl", and in each site tab an inner tab control
// whose tabs each hold one embedded browser. Browser tab 0 of a site is the
// one the sign-in recipes drive; further tabs come from pages that open
// windows.
//
// Slots and numbers: a site's tab slot is the index of its entries in the
// tables below (given once, in the order the site tabs are opened); each
// slot numbers its browser tabs from 0 in creation order. Entries are never
// removed and numbers never reused; a closed browser tab leaves a null entry.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTabWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "web_browser.h"

class QAction;
class QBoxLayout;
class QListWidget;
class QMenu;
class QWidget;

namespace qingli {

class SiteModule;

// What the workspace needs of the main window, which owns it.
struct WorkspaceHost {
    QWidget* window = nullptr;      // parent of the top-level tab control
    QBoxLayout* layout = nullptr;   // optional: where the tab control is placed
    int layoutIndex = -1;           //   (insert position, -1 appends)
    QListWidget* listBox = nullptr; // ListBox1
    QMenu* popupMenu = nullptr;     // PopupMenu_account
    QTabWidget* holder = nullptr;   // PageControl_temp
    std::function<void(int index)> pageControlChange;
    std::function<void(QTabWidget* sender, int index)> closeBtnClick;
    WebBrowser::NewWindowHandler newWindow;
    std::function<void(WebBrowser* sender)> titleChange;
};

// Splits a run-time control's object name on "_": the second piece is the
// tab slot, the third (when asked for) the browser number. False when the
// pieces are missing or not decimal numbers.
bool SlotOfName(const QString& objectName, int& slot);
bool SlotAndNumberOfName(const QString& objectName, int& slot, int& number);

class Workspace {
public:
    static constexpr int TopTabHeight = 28;
    static constexpr int InnerTabWidth = 150;

    explicit Workspace(WorkspaceHost host);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Creates the top-level tab control and opens one site tab per key of
    // the site selection, in order. A key that names no catalogue site is
    // skipped; the following keys take the next slot and position.
    void BuildWorkspace();
    // Opens a site tab at `slot`, appended as the last top-level tab, and
    // records slot and position in the site's catalogue record. False (and
    // nothing changed) when the key names no catalogue site.
    bool OpenSiteTab(const std::string& key, int slot, int position);
    // Adds the next browser tab of the slot (not made current) with its
    // browser on about:blank, and returns the browser.
    WebBrowser* AddBrowserTab(int slot, QTabWidget* inner);
    // Lists the enabled user names of the site at `position` in ListBox1 and
    // lets the site's module fill the account pop-up menu.
    void SiteSwitch(int position);
    // Tab slot of the active site tab, in decimal ("-1" when there is none).
    std::string ActiveSiteSlot() const;
    // Browser 0 of the active site, or nullptr when there is no site tab.
    WebBrowser* CurrentBrowser() const;
    // For each account of the active site whose user name is the selected
    // list item: user name, password, question, answer (code-page bytes).
    std::vector<std::string> SelectedAccountFields() const;

    // Menu items the active site's module put into the pop-up menu.
    QList<QPointer<QAction>>& SignInMenuItems() { return m_signInMenuItems; }
    QMenu* popupMenu() const { return m_host.popupMenu; }
    QListWidget* listBox() const { return m_host.listBox; }
    QTabWidget* holder() const { return m_host.holder; }

    // Site module table: at most one module per site key.
    void registerSiteModule(const std::string& key, std::unique_ptr<SiteModule> module);
    void clearSiteModules();

    // ---- tables ----
    QTabWidget* pageControl() const { return m_pageControl; }
    int slotCount() const { return static_cast<int>(m_siteTabs.size()); }
    QWidget* siteTab(int slot) const;
    QTabWidget* innerPageControl(int slot) const;
    // Numbers given so far in the slot (closed tabs included).
    int browserCount(int slot) const;
    QWidget* browserTab(int slot, int number) const;  // nullptr once closed
    WebBrowser* browser(int slot, int number) const;  // nullptr once closed

private:
    void placePageControl();
    std::string keyAtPosition(int position) const;

    WorkspaceHost m_host;
    QPointer<QTabWidget> m_pageControl;
    std::vector<QPointer<QWidget>> m_siteTabs;
    std::vector<QPointer<QTabWidget>> m_innerPageControls;
    std::vector<std::vector<QPointer<QWidget>>> m_browserTabs;
    std::vector<std::vector<QPointer<WebBrowser>>> m_browsers;
    QList<QPointer<QAction>> m_signInMenuItems;
    std::map<std::string, std::unique_ptr<SiteModule>> m_siteModules;
};

}  // namespace qingli
