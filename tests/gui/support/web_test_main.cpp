#include "web_test_main.h"

#include <QApplication>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

namespace qingli::test {

int runWithWebApplication(int argc, char** argv, const std::function<int()>& body) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");  // while set, the rule below would be ignored
    static std::string rule = "--host-resolver-rules=" +
                              (qEnvironmentVariableIsSet("QINGLI_HOST_RULE")
                                   ? qEnvironmentVariable("QINGLI_HOST_RULE").toStdString()
                                   : std::string("MAP * 127.0.0.1:1"));
    static char engineArgs[] = "--webEngineArgs";
    std::vector<char*> appArgs(argv, argv + argc);
    appArgs.push_back(engineArgs);
    appArgs.push_back(rule.data());
    int appArgc = static_cast<int>(appArgs.size());
    appArgs.push_back(nullptr);
    QApplication app(appArgc, appArgs.data());
    return body();
}

int runWebTest(QObject* (*makeTest)(), int argc, char** argv) {
    return runWithWebApplication(argc, argv, [&] {
        std::unique_ptr<QObject> test(makeTest());
        return QTest::qExec(test.get(), argc, argv);
    });
}

}  // namespace qingli::test
