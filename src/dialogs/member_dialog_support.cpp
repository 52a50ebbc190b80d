#include "member_dialog_support.h"

#include <QLineEdit>

#include "member_protocol.h"
#include "ui_services.h"

namespace qingli {

QString takeWithoutSpaces(QLineEdit* edit) {
    QString text = edit->text();
    text.remove(QLatin1Char(' '));
    edit->setText(text);
    return text;
}

void showNetworkProblem(QWidget* parent) {
    UiServices::showMessage(parent, QString::fromUtf8(NetworkProblemMessage));
}

}  // namespace qingli
