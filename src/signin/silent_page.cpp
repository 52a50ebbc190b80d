#include "silent_page.h"

#include <QCoreApplication>
#include <QWebEngineCertificateError>

namespace qingli {

SilentPage::SilentPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
}

QString SilentPage::takeLastError() {
    QString error;
    error.swap(m_lastError);
    return error;
}

void SilentPage::javaScriptAlert(const QUrl&, const QString&) {}

bool SilentPage::javaScriptConfirm(const QUrl&, const QString& msg) {
    // Qt asks the page's unload question through confirm with this text;
    // navigation away from a page is never held up.
    static const QString unloadQuestion = QCoreApplication::translate(
        "QWebEnginePage",
        "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return msg == unloadQuestion;
}

bool SilentPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

void SilentPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                          int, const QString&) {
    if (level == ErrorMessageLevel) m_lastError = message;
}

}  // namespace qingli
