#pragma once
// Acting on a modal dialog from a test: the action runs from the event loop
// right after the widget is next shown, i.e. inside its exec().

#include <functional>

class QWidget;

namespace qingli::test {

// One-shot: the action runs once, on the next show of the widget.
void whenShown(QWidget* widget, std::function<void()> action);

}  // namespace qingli::test
