#pragma once
// The widget boundary: widgets hold QString, everything behind them holds
// bytes in the code page (GB18030).

#include <QString>

#include <string>
#include <string_view>

namespace qingli {

// Bytes in the code page to a widget text; invalid bytes show as U+FFFD.
QString fromLocal(std::string_view local);

// A widget text to bytes in the code page (GB18030 covers all of Unicode).
std::string toLocal(const QString& text);

}  // namespace qingli
