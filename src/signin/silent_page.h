#pragma once
// The page behind every WebBrowser: pages run "silently". JavaScript
// alert/confirm/prompt show nothing (confirm and prompt answer "cancel"),
// leaving a page is never held up by its unload question, console output is
// not printed, and certificate errors are refused without asking. The last
// uncaught error is kept so that a failed script can say why.

#include <QString>
#include <QWebEnginePage>

namespace qingli {

class SilentPage : public QWebEnginePage {
    Q_OBJECT
public:
    SilentPage(QWebEngineProfile* profile, QObject* parent);

    // Text of the newest error-level console message, "" when none since
    // the last call.
    QString takeLastError();

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    QString m_lastError;
};

}  // namespace qingli
