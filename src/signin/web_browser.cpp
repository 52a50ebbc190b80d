#include "web_browser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <memory>

#include "code_page.h"
#include "silent_page.h"

// The resource lives in a static library: register it before first use.
static void initSigninResources() {
    Q_INIT_RESOURCE(signin);
}

namespace qingli {

namespace {

const QString kScriptOk = QStringLiteral("qingli:ok");
const QString kScriptFailed = QStringLiteral("qingli:failed:");

// The code runs as a top-level statement of its own script in the page's
// world, so its `var x` and undeclared loop counters become page globals,
// as they did in the old engine. The script's completion value tells a run
// that ended normally from one that threw; code that does not parse makes
// the whole text fail, which the caller sees as an invalid result.
QString wrapForRun(const QString& code) {
    return QStringLiteral("try{\n") + code + QStringLiteral("\n;'") + kScriptOk +
           QStringLiteral("'}catch(e){'") + kScriptFailed + QStringLiteral("'+e}");
}

std::string toLocal(const QString& text) {
    return Utf8ToLocal(text.toUtf8().toStdString());
}

QWebEngineScript compatibilityScript() {
    initSigninResources();
    QFile file(QStringLiteral(":/signin/compat.js"));
    file.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("qingli-compat"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

}  // namespace

WebBrowser::WebBrowser(QWidget* parent) : QWebEngineView(parent) {
    setPage(new SilentPage(sharedProfile(), this));
    connect(page(), &QWebEnginePage::loadFinished, this, [this](bool) {
        m_hasDocument = true;
        if (!m_warmedUp) {
            // The first script that a nested loop awaits right after the
            // first load could hang under X; one plain round trip first
            // avoids it.
            m_warmedUp = true;
            page()->runJavaScript(QStringLiteral("1"));
        }
    });
    connect(page(), &QWebEnginePage::titleChanged, this,
            [this](const QString& title) { emit TitleChange(this, title); });
}

WebBrowser::~WebBrowser() = default;

QWebEngineProfile* WebBrowser::sharedProfile() {
    // Off the record: cookies and cache live in memory for the run and
    // nothing is written to disk.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->scripts()->insert(compatibilityScript());
    }
    return profile;
}

void WebBrowser::Navigate(const std::string& url) {
    QString text = QString::fromStdString(LocalToUtf8Lossy(url)).trimmed();
    QUrl target(text);
    if (target.scheme().isEmpty()) target = QUrl::fromUserInput(text);
    page()->load(target);
}

void WebBrowser::Refresh() {
    page()->triggerAction(QWebEnginePage::Reload);
}

bool WebBrowser::Busy() const {
    return page()->isLoading();
}

bool WebBrowser::HasDocument() const {
    return m_hasDocument;
}

void WebBrowser::setNewWindowHandler(NewWindowHandler handler) {
    m_newWindowHandler = std::move(handler);
}

void WebBrowser::setScriptTimeout(int ms) {
    m_scriptTimeoutMs = ms;
}

bool WebBrowser::evaluate(const QString& js, QVariant* value, QString* error) {
    struct Pending {
        bool done = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    auto pending = std::make_shared<Pending>();
    QPointer<WebBrowser> self(this);
    page()->runJavaScript(js, QWebEngineScript::MainWorld, [pending](const QVariant& result) {
        pending->done = true;
        pending->value = result;
        if (pending->loop) pending->loop->quit();
    });
    if (!pending->done) {
        QEventLoop loop;
        pending->loop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        timer.start(m_scriptTimeoutMs);
        loop.exec(QEventLoop::AllEvents);
        pending->loop = nullptr;
    }
    if (!self) {
        *error = QStringLiteral("the browser was closed while the script ran");
        return false;
    }
    if (!pending->done) {
        *error = QStringLiteral("the page did not answer in %1 ms").arg(m_scriptTimeoutMs);
        return false;
    }
    *value = pending->value;
    return true;
}

void WebBrowser::RunScript(const std::string& code) {
    if (!m_hasDocument) throw ScriptError("no document");
    QString source;
    try {
        source = QString::fromStdString(LocalToUtf8(code));
    } catch (const CodePageError& e) {
        throw ScriptError(std::string("script text: ") + e.what());
    }
    auto* silent = static_cast<SilentPage*>(page());
    silent->takeLastError();
    QVariant result;
    QString error;
    if (!evaluate(wrapForRun(source), &result, &error)) throw ScriptError(error.toStdString());
    const QString answer = result.toString();
    if (answer == kScriptOk) return;
    if (answer.startsWith(kScriptFailed)) {
        throw ScriptError(answer.mid(kScriptFailed.size()).toUtf8().toStdString());
    }
    // Not even the wrapper ran: the code does not parse.
    QString why = silent->takeLastError();
    if (why.isEmpty()) why = QStringLiteral("the script did not run");
    throw ScriptError(why.toUtf8().toStdString());
}

std::string WebBrowser::BodyText() {
    if (!m_hasDocument) return std::string();
    QVariant result;
    QString error;
    if (!evaluate(QStringLiteral("document.body ? document.body.innerText : ''"), &result, &error)) {
        return std::string();
    }
    return toLocal(result.toString());
}

std::string WebBrowser::Title() {
    if (!m_hasDocument) return std::string();
    QVariant result;
    QString error;
    if (!evaluate(QStringLiteral("document.title"), &result, &error)) return std::string();
    return toLocal(result.toString());
}

std::string WebBrowser::Name() const {
    return objectName().toStdString();
}

QWebEngineView* WebBrowser::createWindow(QWebEnginePage::WebWindowType) {
    if (!m_newWindowHandler) return nullptr;
    QPointer<WebBrowser> self(this);
    WebBrowser* target = m_newWindowHandler(this);
    if (!self || target == this) return nullptr;
    return target;
}

}  // namespace qingli
