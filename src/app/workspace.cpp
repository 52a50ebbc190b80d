#include "workspace.h"

#include <QAction>
#include <QBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app_state.h"
#include "local_text.h"
#include "site_module.h"
#include "text_codec.h"

namespace qingli {

namespace {
const QString kPageControlName = QStringLiteral("systemPageControl");
const QString kSiteTabPrefix = QStringLiteral("systemlistTabSheet_");
const QString kInnerPageControlPrefix = QStringLiteral("systemlistPageControl_");
const QString kBrowserTabPrefix = QStringLiteral("systemlistsiteTabSheet_");
const QString kBrowserPrefix = QStringLiteral("systemlistsiteWebBrowser_");
constexpr int kItemDataRole = Qt::UserRole;  // the user name's code-page bytes

bool decimalPiece(const QStringList& pieces, int index, int& value) {
    if (pieces.size() <= index) return false;
    bool ok = false;
    value = pieces.at(index).toInt(&ok, 10);
    return ok;
}

template <typename T>
T* entry(const std::vector<QPointer<T>>& table, int index) {
    return (index >= 0 && index < static_cast<int>(table.size())) ? table[index].data() : nullptr;
}

template <typename T>
T* entry(const std::vector<std::vector<QPointer<T>>>& table, int slot, int number) {
    if (slot < 0 || slot >= static_cast<int>(table.size())) return nullptr;
    return entry(table[slot], number);
}

QWidget* fillWith(QWidget* parent, QWidget* child) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return child;
}
}  // namespace

bool SlotOfName(const QString& objectName, int& slot) {
    return decimalPiece(objectName.split(QLatin1Char('_')), 1, slot);
}

bool SlotAndNumberOfName(const QString& objectName, int& slot, int& number) {
    const QStringList pieces = objectName.split(QLatin1Char('_'));
    return decimalPiece(pieces, 1, slot) && decimalPiece(pieces, 2, number);
}

Workspace::Workspace(WorkspaceHost host) : m_host(std::move(host)) {}

Workspace::~Workspace() = default;

void Workspace::placePageControl() {
    if (m_host.layout)
        m_host.layout->insertWidget(m_host.layoutIndex, m_pageControl, 1);
}

void Workspace::BuildWorkspace() {
    m_pageControl = new QTabWidget(m_host.window);
    m_pageControl->setObjectName(kPageControlName);
    m_pageControl->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { height: %1px; }").arg(TopTabHeight));
    placePageControl();

    const SiteCatalogue& catalogue = appState().catalogue;
    int next = 0;
    for (const std::string& key : SplitText(appState().siteSelection, "|")) {
        if (catalogue.RowOfKey(key).empty()) continue;  // names no catalogue site
        OpenSiteTab(key, next, next);
        ++next;
    }
    if (m_pageControl->count() > 0) m_pageControl->setCurrentIndex(0);

    // Connected after the build: the first switch is the caller's.
    if (m_host.pageControlChange)
        QObject::connect(m_pageControl, &QTabWidget::currentChanged, m_pageControl,
                         [this](int index) { m_host.pageControlChange(index); });
}

bool Workspace::OpenSiteTab(const std::string& key, int slot, int position) {
    SiteCatalogue& catalogue = appState().catalogue;
    if (!m_pageControl || slot < 0 || catalogue.RowOfKey(key).empty()) return false;
    catalogue.SetTabSlot(std::to_string(slot), key);
    catalogue.SetTabPosition(std::to_string(position), key);
    catalogue.SetOpenedFlag("yes", key);

    if (static_cast<int>(m_siteTabs.size()) <= slot) {
        m_siteTabs.resize(slot + 1);
        m_innerPageControls.resize(slot + 1);
        m_browserTabs.resize(slot + 1);
        m_browsers.resize(slot + 1);
    }
    const QString slotText = QString::number(slot);

    auto* siteTab = new QWidget;
    siteTab->setObjectName(kSiteTabPrefix + slotText);
    m_siteTabs[slot] = siteTab;
    m_pageControl->addTab(siteTab, fromLocal(catalogue.DisplayNameOfKey(key)));

    auto* inner = new QTabWidget;
    inner->setObjectName(kInnerPageControlPrefix + slotText);
    inner->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(InnerTabWidth));
    inner->setTabsClosable(true);
    fillWith(siteTab, inner);
    m_innerPageControls[slot] = inner;
    if (m_host.closeBtnClick)
        QObject::connect(inner, &QTabWidget::tabCloseRequested, inner,
                         [this, inner](int index) { m_host.closeBtnClick(inner, index); });

    m_browserTabs[slot].clear();
    m_browsers[slot].clear();
    WebBrowser* first = AddBrowserTab(slot, inner);
    first->Navigate(catalogue.HomeUrlOfKey(key));
    return true;
}

WebBrowser* Workspace::AddBrowserTab(int slot, QTabWidget* inner) {
    if (slot < 0 || slot >= static_cast<int>(m_browsers.size()) || !inner) return nullptr;
    const int number = static_cast<int>(m_browsers[slot].size());
    const QString place = QString::number(slot) + QLatin1Char('_') + QString::number(number);

    auto* tab = new QWidget;
    tab->setObjectName(kBrowserTabPrefix + place);
    m_browserTabs[slot].emplace_back(tab);
    const QString caption = fromLocal(appState().catalogue.DisplayNameOfSlot(std::to_string(slot))) +
                            QLatin1Char('|') + QString::number(number) + QStringLiteral("  ");
    inner->addTab(tab, caption);

    auto* browser = new WebBrowser;
    browser->setObjectName(kBrowserPrefix + place);
    fillWith(tab, browser);
    m_browsers[slot].emplace_back(browser);
    if (m_host.newWindow) browser->setNewWindowHandler(m_host.newWindow);
    if (m_host.titleChange)
        QObject::connect(browser, &WebBrowser::TitleChange, browser,
                         [this](WebBrowser* sender, const QString&) { m_host.titleChange(sender); });

    browser->Navigate("about:blank");
    return browser;
}

std::string Workspace::keyAtPosition(int position) const {
    // No tab (-1) names no site: the catalogue would match a row without a tab.
    return position < 0 ? std::string() : appState().catalogue.KeyAtPosition(std::to_string(position));
}

void Workspace::SiteSwitch(int position) {
    const AppState& state = appState();
    const std::string key = keyAtPosition(position);

    if (QListWidget* list = m_host.listBox) {
        list->clear();
        try {
            for (const std::string& name : state.accounts.EnabledUserNames(key)) {
                auto* item = new QListWidgetItem(fromLocal(name), list);
                item->setData(kItemDataRole, QByteArray::fromStdString(name));
            }
        } catch (...) {
            // what was added stays
        }
        list->clearSelection();
        list->setCurrentRow(-1);
    }

    try {
        if (QMenu* menu = m_host.popupMenu) {
            const QList<QAction*> items = menu->actions();
            for (auto it = items.rbegin(); it != items.rend(); ++it) menu->removeAction(*it);
        }
        // deleteLater: an entry's own recipe may be waiting inside its handler
        for (auto it = m_signInMenuItems.rbegin(); it != m_signInMenuItems.rend(); ++it)
            if (*it) (*it)->deleteLater();
        m_signInMenuItems.clear();

        const auto module = m_siteModules.find(key);
        if (module != m_siteModules.end() && module->second) module->second->RegisterEntries(*this);
    } catch (...) {
        // the menu may stay partly filled
    }
}

std::string Workspace::ActiveSiteSlot() const {
    const int index = m_pageControl ? m_pageControl->currentIndex() : -1;
    return appState().catalogue.TabSlotAtPosition(std::to_string(index));
}

WebBrowser* Workspace::CurrentBrowser() const {
    bool ok = false;
    const int slot = QString::fromStdString(ActiveSiteSlot()).toInt(&ok, 10);
    return ok ? browser(slot, 0) : nullptr;
}

std::vector<std::string> Workspace::SelectedAccountFields() const {
    const std::string key = keyAtPosition(m_pageControl ? m_pageControl->currentIndex() : -1);
    std::string userName;
    if (m_host.listBox) {
        const QList<QListWidgetItem*> selected = m_host.listBox->selectedItems();
        if (!selected.isEmpty()) userName = selected.first()->data(kItemDataRole).toByteArray().toStdString();
    }
    if (key.empty()) return {};
    return appState().accounts.FindAccountFields(key, userName);
}

void Workspace::registerSiteModule(const std::string& key, std::unique_ptr<SiteModule> module) {
    m_siteModules[key] = std::move(module);
}

void Workspace::clearSiteModules() { m_siteModules.clear(); }

QWidget* Workspace::siteTab(int slot) const { return entry(m_siteTabs, slot); }

QTabWidget* Workspace::innerPageControl(int slot) const { return entry(m_innerPageControls, slot); }

int Workspace::browserCount(int slot) const {
    return (slot >= 0 && slot < static_cast<int>(m_browsers.size())) ? static_cast<int>(m_browsers[slot].size())
                                                                      : 0;
}

QWidget* Workspace::browserTab(int slot, int number) const { return entry(m_browserTabs, slot, number); }

WebBrowser* Workspace::browser(int slot, int number) const { return entry(m_browsers, slot, number); }

}  // namespace qingli
