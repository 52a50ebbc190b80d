// Memory of the site browsers: resident (RSS) and proportional (PSS) size
// of the whole process tree (the tool and its WebEngine helper processes)
// with 0, 1 and 3 browsers showing fixture pages. Prints one line each.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

#include "fixture_sites.h"
#include "web_browser.h"

namespace {

struct Size {
    long rssKb = 0;
    long pssKb = 0;
    int processes = 0;
};

long fieldKb(const QString& path, const QString& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QString& line : QString::fromLatin1(file.readAll()).split('\n')) {
        if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

int parentOf(const QString& pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QString stat = QString::fromLatin1(file.readAll());
    // "pid (comm) state ppid ...": comm may hold spaces, so read after ')'.
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(1).toInt();
}

Size treeSize() {
    std::vector<int> tree{static_cast<int>(QCoreApplication::applicationPid())};
    bool grew = true;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    while (grew) {
        grew = false;
        for (const QString& pid : pids) {
            bool number = false;
            const int id = pid.toInt(&number);
            if (!number || std::find(tree.begin(), tree.end(), id) != tree.end()) continue;
            if (std::find(tree.begin(), tree.end(), parentOf(pid)) != tree.end()) {
                tree.push_back(id);
                grew = true;
            }
        }
    }
    Size size;
    for (int id : tree) {
        if (QFile::exists(QStringLiteral("/proc/%1/exe").arg(id)) &&
            QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(id)).endsWith(QStringLiteral("qingli-fixture-sites"))) {
            continue;  // the stand-in web server is not part of the tool
        }
        size.rssKb += fieldKb(QStringLiteral("/proc/%1/status").arg(id), QStringLiteral("VmRSS:"));
        size.pssKb += fieldKb(QStringLiteral("/proc/%1/smaps_rollup").arg(id), QStringLiteral("Pss:"));
        ++size.processes;
    }
    return size;
}

void report(const char* what) {
    QTest::qWait(2000);  // let the helper processes settle
    const Size size = treeSize();
    std::printf("%-44s processes %2d  RSS %7.1f MB  PSS %7.1f MB\n", what, size.processes, size.rssKb / 1024.0,
                size.pssKb / 1024.0);
    std::fflush(stdout);
}

bool load(qingli::WebBrowser* browser, const QString& url) {
    QSignalSpy finished(browser->page(), &QWebEnginePage::loadFinished);
    browser->Navigate(url.toStdString());
    return finished.wait(20000);
}

}  // namespace

int main(int argc, char** argv) {
    qingli::test::prepareBrowserEnvironment();
    qingli::test::FixtureSites sites;
    std::string error;
    if (!sites.start(&error)) {
        std::fprintf(stderr, "fixture sites: %s\n", error.c_str());
        return 1;
    }
    qingli::test::BrowserArgv browserArgv(argc, argv, sites.port());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(browserArgv.argc(), browserArgv.argv());

    qingli::WebBrowser::sharedProfile();
    report("no browser (profile only)");

    std::vector<std::unique_ptr<qingli::WebBrowser>> browsers;
    const QStringList hosts{QStringLiteral("idioms.test"), QStringLiteral("www.kaixin001.com"),
                            QStringLiteral("www.renren.com")};
    for (const QString& host : hosts) {
        auto browser = std::make_unique<qingli::WebBrowser>();
        browser->resize(1000, 700);
        browser->show();
        if (!load(browser.get(), qingli::test::siteUrl(host))) {
            std::fprintf(stderr, "%s did not load\n", qPrintable(host));
            return 1;
        }
        browsers.push_back(std::move(browser));
        if (browsers.size() == 1) report("1 browser, fixture page");
    }
    report("3 browsers, pages of 3 hosts");
    return 0;
}
