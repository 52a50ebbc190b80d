// The entry of 青栎登陆器: one copy per user, the trimmer, then the main
// window, whose creation is the whole start-up (member sign-in, workspace,
// timers), and the message loop.
//
//   qingli [--server URL] [--webEngineArgs CHROMIUM-FLAGS...]
//
// The settings file (settings.h) names the member server; --server replaces
// it for this run. Arguments after --webEngineArgs go to the browser engine.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <cstdio>

#include "app_state.h"
#include "main_window.h"
#include "screenshot_hook.h"
#include "settings.h"
#include "single_instance.h"
#include "tray_icon.h"
#include "trimmer.h"

namespace {
const QString kApplicationTitle = QStringLiteral("青栎登陆器");

// The member server from the settings file or --server. Unknown options are
// left alone (the browser engine reads its own).
bool readSettings(const QStringList& arguments, qingli::Settings& settings) {
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Member server base URL."),
                                    QStringLiteral("URL"));
    parser.addOption(server);
    QStringList ours = {arguments.value(0)};
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--webEngineArgs")) break;
        ours << arguments[i];
    }
    parser.parse(ours);
    settings = qingli::LoadSettings(qingli::DefaultSettingsPath());
    if (parser.isSet(server)) {
        const QUrl url(parser.value(server), QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty()) {
            std::fprintf(stderr, "qingli: --server needs an http:// or https:// address\n");
            return false;
        }
        QString base = parser.value(server);
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);  // endpoint paths bring their own "/"
        settings.memberServerBaseUrl = base.toStdString();
    }
    return true;
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title: on the taskbar and as the tray icon's tip. Set
    // as the name, not the display name, which X11 would append to every
    // window caption.
    QCoreApplication::setApplicationName(kApplicationTitle);

    // QINGLI_INSTANCE_NAME names another instance socket (tests run copies
    // side by side with a user's own).
    qingli::SingleInstance guard(qEnvironmentVariable("QINGLI_INSTANCE_NAME"));
    if (guard.AlreadyRunning()) return 0;  // the running copy has come forward

    qingli::Trimmer trimmer;
    trimmer.start();

    qingli::Settings settings;
    if (!readSettings(QCoreApplication::arguments(), settings)) return 2;
    qingli::appState().settings = settings;

    QApplication::setWindowIcon(qingli::TCustomTrayIcon::appIcon());

    qingli::installScreenshotHook();
    qingli::TForm1 form;
    form.FormCreate();  // during the sign-in, a second copy brings the dialog forward
    form.show();
    guard.setWindow(&form);
    qingli::screenshotMainWindow(&form);
    return app.exec();
}
