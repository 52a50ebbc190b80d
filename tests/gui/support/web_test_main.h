#pragma once
// main() for QtTest executables that show embedded browsers: runs Chromium
// without its sandbox (tests run as root), on the offscreen platform unless
// the caller chose one, and sends every host name to a closed local port so
// that no page ever waits for a name lookup (QINGLI_HOST_RULE, e.g.
// "MAP * 127.0.0.1:8080", replaces that rule).

#include <QObject>
#include <functional>

namespace qingli::test {

// Builds the QApplication with the arguments above and returns body()'s result.
int runWithWebApplication(int argc, char** argv, const std::function<int()>& body);

// Runs the test object that makeTest creates under that application.
int runWebTest(QObject* (*makeTest)(), int argc, char** argv);

}  // namespace qingli::test

#define QINGLI_WEB_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                         \
        return qingli::test::runWebTest([]() -> QObject* { return new TestClass; }, argc, argv); \
    }
