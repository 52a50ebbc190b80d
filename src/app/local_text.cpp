#include "local_text.h"

#include "code_page.h"

namespace qingli {

QString fromLocal(std::string_view local) {
    return QString::fromStdString(LocalToUtf8Lossy(local));
}

std::string toLocal(const QString& text) {
    // toUtf8() turns a lone surrogate into U+FFFD, so the input is always
    // valid UTF-8 and the strict conversion cannot fail.
    return Utf8ToLocal(text.toStdString());
}

}  // namespace qingli
