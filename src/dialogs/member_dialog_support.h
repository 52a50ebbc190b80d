#pragma once
// Small pieces the member dialogs share.

#include <QString>

class QLineEdit;
class QWidget;

namespace qingli {

// Removes every space (0x20) from the field, writes the result back into the
// field and returns it.
QString takeWithoutSpaces(QLineEdit* edit);

// "网络连接出现问题，请重新尝试！"
void showNetworkProblem(QWidget* parent);

}  // namespace qingli
