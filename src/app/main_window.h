#pragma once
// TForm1: the main window. Its start-up (FormCreate) builds the catalogue,
// runs the member sign-in, reads the member's sites and accounts, builds the
// workspace and starts the timers. It owns the workspace, the sign-in,
// registration and update dialogs and the account pop-up menu.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "workspace.h"

class QDialog;
class QFrame;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class QWebEngineView;

namespace qingli {

class TCustomTrayIcon;
class TForm3;
class TForm4;
class TForm5;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The start-up sequence. With showSignIn false the member sign-in dialog
    // is created but not shown: the caller has filled the member context
    // (tests). A failing step shows its text in an error box and skips the
    // remaining steps; the window is usable all the same.
    void FormCreate(bool showSignIn = true);

    // Dialogs the entry creates after the main window: the site selection
    // (TForm2), the account manager (TForm6) and the contact dialog (TForm8).
    void setLaterDialogs(QDialog* siteSelection, QDialog* accountManager, QDialog* contact);

    Workspace& workspace() { return *m_workspace; }
    TForm3* form3() const { return m_form3; }
    TForm4* form4() const { return m_form4; }
    TForm5* form5() const { return m_form5; }
    TCustomTrayIcon* trayIcon() const { return m_trayIcon; }

    // ---- design-time controls ----
    QFrame* Panel1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button3 = nullptr;
    QFrame* Panel3 = nullptr;
    QWebEngineView* WebBrowser2 = nullptr;
    QFrame* Panel2 = nullptr;
    QWebEngineView* WebBrowser1 = nullptr;
    QTabWidget* PageControl_temp = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QMenu* PopupMenu_account = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListBox1DblClick();
    void ListBox1MouseDown(Qt::MouseButton button, const QPoint& position);
    void PageControlChange(int index);
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Minimize();
    void TrayOnMouseUp();

public:
    // A page of a workspace browser opens a window: returns the browser it
    // opens in, or nullptr to cancel it.
    WebBrowser* WebBrowser_NewWindow2(WebBrowser* sender);
    void WebBrowser_TitleChange(WebBrowser* sender);
    // The close button of a browser tab of `sender` (an inner tab control).
    void sPageControl_CloseBtnClick(QTabWidget* sender, int index);

protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showStartUpError(const QString& text);
    void showAdvertisement(int index, QTimer* timer, QWebEngineView* view, QWidget* panel);
    static void showModal(QDialog* dialog);

    QVBoxLayout* m_layout = nullptr;
    std::unique_ptr<Workspace> m_workspace;
    TForm3* m_form3 = nullptr;
    TForm4* m_form4 = nullptr;
    TForm5* m_form5 = nullptr;
    TCustomTrayIcon* m_trayIcon = nullptr;  // no owner, lives until the process ends
    bool m_minimizeHooked = false;
    QPointer<QDialog> m_siteSelection;
    QPointer<QDialog> m_accountManager;
    QPointer<QDialog> m_contact;
};

}  // namespace qingli
