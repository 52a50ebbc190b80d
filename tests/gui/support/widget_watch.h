#pragma once
// Acting on widgets from a test while the code under test waits inside a
// nested event loop (a modal exec(), a member request in flight).

#include <functional>

class QObject;
class QWidget;

namespace qingli::test {

// One-shot: the action runs from the event loop right after the widget is
// next shown, i.e. inside its exec().
void whenShown(QWidget* widget, std::function<void()> action);

// The action runs synchronously each time the widget becomes disabled (for
// a request button: the request is about to go out). Delete the returned
// watcher to stop.
QObject* whenDisabled(QWidget* widget, std::function<void()> action);

}  // namespace qingli::test
