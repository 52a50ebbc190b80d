#include "ad_page.h"

#include <QTimer>

#include "ui_services.h"

namespace qingli {

namespace {
// Receives the one navigation of a window that a strip opened, hands its
// address to the desktop and goes away.
class ExternalWindowPage : public QWebEnginePage {
public:
    explicit ExternalWindowPage(QObject* parent) : QWebEnginePage(parent) {
        // A window that never navigates must not linger.
        QTimer::singleShot(10000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        UiServices::openUrl(url.toString());
        deleteLater();
        return false;
    }
};
}  // namespace

AdPage::AdPage(QObject* parent) : QWebEnginePage(parent) {}

bool AdPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type == NavigationTypeLinkClicked && isMainFrame) {
        UiServices::openUrl(url.toString());
        return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* AdPage::createWindow(WebWindowType) { return new ExternalWindowPage(this); }

}  // namespace qingli
