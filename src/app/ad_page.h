#pragma once
// The page of an advertisement strip: it shows the address the member server
// gives, and a click on one of its links (in place or in a new window) opens
// that link in the desktop's default browser instead of inside the strip.

#include <QWebEnginePage>

namespace qingli {

class AdPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit AdPage(QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace qingli
