#include "ui_services.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QQueue>
#include <QUrl>

namespace qingli {

namespace {
struct Script {
    bool scripted = false;
    QQueue<bool> yesNo;
    QQueue<QPair<bool, QString>> inputs;
    QList<UiServices::Shown> shown;
};

Script& script() {
    static Script s;
    return s;
}

QString windowTitle(const QString& title) {
    return title.isEmpty() ? QStringLiteral("青栎登陆器") : title;
}
}  // namespace

void UiServices::showMessage(QWidget* parent, const QString& text, const QString& title) {
    if (script().scripted) {
        script().shown.append({QStringLiteral("message"), text, title});
        return;
    }
    QMessageBox::information(parent, windowTitle(title), text);
}

void UiServices::showError(QWidget* parent, const QString& text) {
    if (script().scripted) {
        script().shown.append({QStringLiteral("error"), text, QString()});
        return;
    }
    QMessageBox::critical(parent, windowTitle(QString()), text);
}

bool UiServices::askYesNo(QWidget* parent, const QString& text, const QString& title) {
    if (script().scripted) {
        script().shown.append({QStringLiteral("question"), text, title});
        return script().yesNo.isEmpty() ? false : script().yesNo.dequeue();
    }
    return QMessageBox::question(parent, windowTitle(title), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool UiServices::inputText(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
    if (script().scripted) {
        script().shown.append({QStringLiteral("input"), prompt, title});
        if (script().inputs.isEmpty()) return false;
        const auto answer = script().inputs.dequeue();
        if (answer.first) value = answer.second;
        return answer.first;
    }
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = typed;
    return ok;
}

bool UiServices::openUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        parsed.host().isEmpty())
        return false;
    if (script().scripted) {
        script().shown.append({QStringLiteral("openUrl"), url, QString()});
        return true;
    }
    return QDesktopServices::openUrl(parsed);
}

void UiServices::setScripted(bool scripted) {
    script() = Script();
    script().scripted = scripted;
}

bool UiServices::isScripted() { return script().scripted; }

void UiServices::queueYesNo(bool yes) { script().yesNo.enqueue(yes); }

void UiServices::queueInput(bool accepted, const QString& value) {
    script().inputs.enqueue({accepted, value});
}

QList<UiServices::Shown> UiServices::takeShown() {
    QList<Shown> out;
    out.swap(script().shown);
    return out;
}

QStringList UiServices::takeMessages() {
    QStringList texts;
    for (const Shown& s : takeShown())
        if (s.kind == QLatin1String("message")) texts << s.text;
    return texts;
}

}  // namespace qingli
