#pragma once
// Browser tests against the fixture sites: the fixture server is started
// before QApplication, because the Chromium flags that send every host name
// to it must be on the program's argv when QApplication is built.
//
//   QINGLI_BROWSER_TEST_MAIN(MyTest)   instead of QTEST_MAIN
//   qingli::test::fixtureSites()->port()

#include <QApplication>
#include <QString>
#include <QtTest>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qingli::test {

class FixtureSites {
public:
    FixtureSites() = default;
    ~FixtureSites();
    FixtureSites(const FixtureSites&) = delete;
    FixtureSites& operator=(const FixtureSites&) = delete;

    // Starts qingli-fixture-sites on a free port of 127.0.0.1 (from
    // $QINGLI_BIN_DIR, else beside this program) and reads the port back.
    // The server ends with this object or with the test process.
    bool start(std::string* error);
    void stop();
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// The command line for QApplication: the program's name, then
// --webEngineArgs with the host mapping (one argument) and --no-sandbox.
class BrowserArgv {
public:
    BrowserArgv(int argc, char** argv, int port);
    int& argc() { return m_argc; }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_pointers;
    int m_argc = 0;
};

// Headless defaults (offscreen platform, no sandbox when root) unless the
// caller set them, and no QTWEBENGINE_CHROMIUM_FLAGS (it would override argv).
void prepareBrowserEnvironment();
// Directory of the built programs.
std::string binDir();

FixtureSites* fixtureSites();
void setFixtureSites(FixtureSites* sites);
// "http://host/path" as the browser sees it (every host reaches the fixtures).
inline QString siteUrl(const QString& host, const QString& path = QStringLiteral("/")) {
    return QStringLiteral("http://") + host + path;
}

}  // namespace qingli::test

#define QINGLI_BROWSER_TEST_MAIN(TestObject)                                            \
    int main(int argc, char** argv) {                                                   \
        qingli::test::prepareBrowserEnvironment();                                      \
        qingli::test::FixtureSites sites;                                               \
        std::string error;                                                              \
        if (!sites.start(&error)) {                                                     \
            std::fprintf(stderr, "fixture sites: %s\n", error.c_str());                 \
            return 1;                                                                   \
        }                                                                               \
        qingli::test::setFixtureSites(&sites);                                          \
        qingli::test::BrowserArgv browserArgv(argc, argv, sites.port());                \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                     \
        QApplication app(browserArgv.argc(), browserArgv.argv());                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                        \
        TestObject tc;                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                      \
        return QTest::qExec(&tc, argc, argv);                                           \
    }
