#pragma once
// The embedded browser of every site tab: a QWebEngineView that offers the
// Browser operations, runs pages "silently" (no JavaScript dialogs, no error
// boxes) and injects the old-engine compatibility script into every page.

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEngineView>
#include <functional>

#include "browser.h"

class QWebEngineProfile;

namespace qingli {

class WebBrowser : public QWebEngineView, public Browser {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // ---- Browser ----
    void Navigate(const std::string& url) override;
    void Refresh() override;
    bool Busy() const override;
    bool HasDocument() const override;
    void RunScript(const std::string& code) override;
    std::string BodyText() override;
    std::string Title() override;
    std::string Name() const override;

    // NewWindow2: asked whenever a page opens a window (window.open,
    // target=_blank). Return the browser the window should open in, or
    // nullptr to cancel it. Without a handler every new window is cancelled.
    using NewWindowHandler = std::function<WebBrowser*(WebBrowser* sender)>;
    void setNewWindowHandler(NewWindowHandler handler);

    // Milliseconds RunScript waits for the page before failing (default 10000).
    void setScriptTimeout(int ms);

    // The profile every WebBrowser shares (compatibility script installed).
    static QWebEngineProfile* sharedProfile();

signals:
    // TitleChange: fires whenever the page title changes.
    void TitleChange(qingli::WebBrowser* sender, const QString& title);

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType type) override;

private:
    // Runs js in the page's main world and waits for its value. Returns
    // false with a reason in *error when the page did not answer in time or
    // the browser went away meanwhile.
    bool evaluate(const QString& js, QVariant* value, QString* error);

    NewWindowHandler m_newWindowHandler;
    bool m_hasDocument = false;
    bool m_warmedUp = false;
    int m_scriptTimeoutMs = 10000;
};

}  // namespace qingli
