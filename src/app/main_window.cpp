#include "main_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <stdexcept>

#include "ad_page.h"
#include "app_state.h"
#include "delay.h"
#include "code_page.h"
#include "end_program.h"
#include "local_text.h"
#include "member_protocol.h"
#include "registration_dialog.h"
#include "sign_in_dialog.h"
#include "tray_icon.h"
#include "ui_services.h"
#include "update_dialog.h"

namespace qingli {

namespace {
const QString kCaption =
    QStringLiteral("青栎登录器-开心网登录器-人人网登录器-QQ空间登录器-青栎制造-免费使用");
const QString kPopupQuestion = QStringLiteral("检测到一个弹窗网址，要打开吗？");
const QString kFirstTabMessage = QStringLiteral("1号窗口请别关闭我啊，谢谢啦！");
const QString kBalloonCaption = QStringLiteral("软件仍然在运行！");
const QString kBalloonText = QStringLiteral("任何时候点击这里软件将重新显示！");
constexpr int kBalloonDuration = 3000;
constexpr int kAdFirstInterval = 1000;
constexpr int kAdInterval = 900000;
constexpr int kBlinkInterval = 5000;
constexpr int kBlinkHidden = 1000;
constexpr int kTitleCaptionLength = 12;  // Unicode characters
constexpr int kPanel1Height = 62;
constexpr int kPanel2Height = 32;
constexpr int kAdStripWidth = 500;
constexpr int kAdStripHeight = 60;

// The first `count` characters, never cutting a character in two.
QString leftCharacters(const QString& text, int count) {
    int units = 0;
    for (int taken = 0; taken < count && units < text.size(); ++taken)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

QTimer* makeTimer(QObject* parent, const char* name, int interval) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
}

QWebEngineView* makeAdStrip(QFrame* panel, const char* name) {
    auto* view = new QWebEngineView(panel);
    view->setObjectName(QLatin1String(name));
    view->setPage(new AdPage(view));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    buildControls();

    WorkspaceHost host;
    host.window = this;
    host.layout = m_layout;
    host.layoutIndex = 1;  // between Panel1 and Panel2
    host.listBox = ListBox1;
    host.popupMenu = PopupMenu_account;
    host.holder = PageControl_temp;
    host.pageControlChange = [this](int index) { PageControlChange(index); };
    host.closeBtnClick = [this](QTabWidget* sender, int index) { sPageControl_CloseBtnClick(sender, index); };
    host.newWindow = [this](WebBrowser* sender) { return WebBrowser_NewWindow2(sender); };
    host.titleChange = [this](WebBrowser* sender) { WebBrowser_TitleChange(sender); };
    m_workspace = std::make_unique<Workspace>(std::move(host));
}

TForm1::~TForm1() = default;

void TForm1::buildControls() {
    setWindowTitle(kCaption);
    resize(1020, 750);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedHeight(kPanel1Height);
    m_layout->addWidget(Panel1);

    ListBox1 = new QListWidget(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(1, 1, 160, 60);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget { font-size: 11px; } QListWidget::item { height: 13px; }"));
    ListBox1->viewport()->installEventFilter(this);

    Button1 = makeButton(Panel1, "Button1", QStringLiteral("管理账号"), QRect(168, 8, 75, 49));
    Button2 = makeButton(Panel1, "Button2", QStringLiteral("系统设置"), QRect(247, 8, 81, 49));
    Button4 = makeButton(Panel1, "Button4", QStringLiteral("升级软件"), QRect(331, 8, 81, 49));
    Button3 = makeButton(Panel1, "Button3", QStringLiteral("联系作者"), QRect(416, 8, 81, 49));
    Button4->hide();
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->resize(kAdStripWidth, kAdStripHeight);
    Panel3->hide();
    WebBrowser2 = makeAdStrip(Panel3, "WebBrowser2");
    Panel1->installEventFilter(this);  // keeps Panel3 at the right edge

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kPanel2Height);
    Panel2->hide();
    WebBrowser1 = makeAdStrip(Panel2, "WebBrowser1");
    m_layout->addWidget(Panel2);

    PageControl_temp = new QTabWidget(this);
    PageControl_temp->setObjectName(QStringLiteral("PageControl_temp"));
    PageControl_temp->hide();

    Timer1 = makeTimer(this, "Timer1", kAdFirstInterval);
    Timer2 = makeTimer(this, "Timer2", kAdFirstInterval);
    Timer3 = makeTimer(this, "Timer3", kBlinkInterval);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);

    PopupMenu_account = new QMenu(this);
    PopupMenu_account->setObjectName(QStringLiteral("PopupMenu_account"));
}

void TForm1::FormCreate(bool showSignIn) {
    AppState& state = appState();
    try {
        state.catalogue.BuildCatalogue();
        m_form3 = new TForm3(this);
        m_form4 = new TForm4(this);
        m_form5 = new TForm5(this);
        m_form3->setRegistrationDialog(m_form4);
        m_form3->setUpdateDialog(m_form5);
        m_form4->setSignInDialog(m_form3);
        if (showSignIn) m_form3->exec();  // returns only after a successful sign-in
        state.ReadSettings();
        m_workspace->BuildWorkspace();
        m_workspace->SiteSwitch(m_workspace->pageControl()->currentIndex());
        try {
            Timer1->start();
            Timer2->start();
        } catch (...) {
        }
        m_minimizeHooked = true;
        m_trayIcon = new TCustomTrayIcon(nullptr);
        connect(m_trayIcon, &TCustomTrayIcon::MouseUp, this, &TForm1::TrayOnMouseUp);
        if (IsNewerVersion(state.context.lastver)) Timer3->start();
        state.StartingUp = "no";
    } catch (const std::exception& failure) {
        showStartUpError(QString::fromStdString(LocalToUtf8Lossy(failure.what())));
    }
}

void TForm1::showStartUpError(const QString& text) { UiServices::showError(this, text); }

void TForm1::setLaterDialogs(QDialog* siteSelection, QDialog* accountManager, QDialog* contact) {
    m_siteSelection = siteSelection;
    m_accountManager = accountManager;
    m_contact = contact;
}

void TForm1::showModal(QDialog* dialog) {
    if (dialog) dialog->exec();
}

void TForm1::Button1Click() { showModal(m_accountManager); }
void TForm1::Button2Click() { showModal(m_siteSelection); }
void TForm1::Button3Click() { showModal(m_contact); }
void TForm1::Button4Click() { showModal(m_form5); }

void TForm1::ListBox1DblClick() {
    if (!ListBox1->selectedItems().isEmpty()) PopupMenu_account->popup(QCursor::pos());
}

void TForm1::ListBox1MouseDown(Qt::MouseButton button, const QPoint& position) {
    if (button != Qt::RightButton) return;
    if (QListWidgetItem* item = ListBox1->itemAt(position)) {
        ListBox1->setCurrentItem(item);
    } else {
        ListBox1->clearSelection();
        ListBox1->setCurrentRow(-1);
    }
    ListBox1DblClick();
}

void TForm1::PageControlChange(int index) { m_workspace->SiteSwitch(index); }

void TForm1::showAdvertisement(int index, QTimer* timer, QWebEngineView* view, QWidget* panel) {
    const QString address = fromLocal(appState().context.ads.at(index)).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses: anything else keeps the strip hidden like an empty one.
    if (address.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        timer->stop();
        return;
    }
    view->load(url);
    timer->setInterval(kAdInterval);
    panel->show();
}

void TForm1::Timer1Timer() {
    try {
        showAdvertisement(0, Timer1, WebBrowser1, Panel2);
    } catch (...) {
    }
}

void TForm1::Timer2Timer() {
    try {
        showAdvertisement(1, Timer2, WebBrowser2, Panel3);
    } catch (...) {
    }
}

void TForm1::Timer3Timer() {
    Button4->hide();
    DelayWithMessages(kBlinkHidden);
    Button4->show();
}

WebBrowser* TForm1::WebBrowser_NewWindow2(WebBrowser* sender) {
    QPointer<WebBrowser> guard(sender);
    AppState& state = appState();
    if (state.PopupAllowed != "yes" && !UiServices::askYesNo(this, kPopupQuestion)) return nullptr;
    state.PopupAllowed = "no";
    int slot = -1;
    if (!guard || !SlotOfName(guard->objectName(), slot)) return nullptr;

    WebBrowser* opened = m_workspace->AddBrowserTab(slot, m_workspace->innerPageControl(slot));
    bool ok = false;
    const int activeSlot = QString::fromStdString(m_workspace->ActiveSiteSlot()).toInt(&ok, 10);
    if (QTabWidget* inner = ok ? m_workspace->innerPageControl(activeSlot) : nullptr)
        inner->setCurrentIndex(inner->count() - 1);
    return opened;
}

void TForm1::WebBrowser_TitleChange(WebBrowser* sender) {
    int slot = -1;
    int number = -1;
    if (!sender || !SlotAndNumberOfName(sender->objectName(), slot, number)) return;
    QTabWidget* inner = m_workspace->innerPageControl(slot);
    const int index = inner ? inner->indexOf(m_workspace->browserTab(slot, number)) : -1;
    if (index < 0) return;
    const QString title = sender->title();
    inner->setTabText(index, leftCharacters(title, kTitleCaptionLength));
    inner->setTabToolTip(index, title);
}

void TForm1::sPageControl_CloseBtnClick(QTabWidget* sender, int index) {
    if (!sender) return;
    if (index == 0) {
        UiServices::showMessage(this, kFirstTabMessage);
        return;
    }
    QWidget* tab = sender->widget(index);
    int slot = -1;
    int number = -1;
    if (!tab || !SlotAndNumberOfName(tab->objectName(), slot, number)) return;
    if (WebBrowser* browser = m_workspace->browser(slot, number)) browser->Navigate("about:blank");
    sender->removeTab(index);
    tab->deleteLater();  // with its browser
}

void TForm1::Minimize() {
    if (!m_trayIcon) return;
    m_trayIcon->SetBalloonCaption(kBalloonCaption);
    m_trayIcon->SetBalloonText(kBalloonText);
    m_trayIcon->SetBalloonDuration(kBalloonDuration);
    m_trayIcon->SetBalloonIconKind(TCustomTrayIcon::biInfo);
    m_trayIcon->UseDefaultImage();
    m_trayIcon->SetShown(true);
    m_trayIcon->PopBalloon();
    hide();
}

void TForm1::TrayOnMouseUp() {
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    if (m_trayIcon) m_trayIcon->SetShown(false);
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    endProgramAtOnce();  // no windows closed, nothing saved, also while a recipe waits
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !m_minimizeHooked || !m_trayIcon) return;
    // Without a notification area the icon could never be clicked: keep the
    // normal minimize so the window stays reachable from the taskbar.
    if (!TCustomTrayIcon::isAvailable()) return;
    QTimer::singleShot(0, this, &TForm1::Minimize);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (Panel1 && watched == Panel1 && event->type() == QEvent::Resize) {
        Panel3->move(Panel1->width() - kAdStripWidth - 1, 1);
    } else if (ListBox1 && watched == ListBox1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                ListBox1MouseDown(mouse->button(), mouse->position().toPoint());
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // after the list has handled the click (and selected the item under it)
            QMetaObject::invokeMethod(this, &TForm1::ListBox1DblClick, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qingli
