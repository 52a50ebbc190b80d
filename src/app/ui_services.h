#pragma once
// Everything the tool shows or asks through the desktop: message boxes, the
// Yes/No question, the input box and opening a web address. Tests switch it
// to scripted mode, queue the answers and read what was shown.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace qingli {

class UiServices {
public:
    struct Shown {
        QString kind;   // "message", "error", "question", "input", "openUrl"
        QString text;   // message text, question text, input prompt or URL
        QString title;  // window title where there is one
    };

    // Plain message box (OK).
    static void showMessage(QWidget* parent, const QString& text, const QString& title = QString());
    // Error box (OK) with the failure's own text.
    static void showError(QWidget* parent, const QString& text);
    // Yes/No question; true for Yes.
    static bool askYesNo(QWidget* parent, const QString& text, const QString& title = QString());
    // Input box; returns false when cancelled.
    static bool inputText(QWidget* parent, const QString& title, const QString& prompt, QString& value);
    // Opens an http or https address in the desktop's default browser;
    // anything else is ignored (returns false).
    static bool openUrl(const QString& url);

    // ---- test seam ----
    // In scripted mode nothing is shown: answers come from the queues
    // (questions default to No, inputs to cancel) and every call is recorded.
    static void setScripted(bool scripted);
    static bool isScripted();
    static void queueYesNo(bool yes);
    static void queueInput(bool accepted, const QString& value = QString());
    static QList<Shown> takeShown();   // everything shown since the last call
    static QStringList takeMessages(); // texts of the "message" entries only
};

}  // namespace qingli
