#pragma once
// The three dialogs the main window creates, wired the same way, with the
// desktop scripted: message boxes and URL openings are recorded, the
// program's ending is counted instead of done, and the remembered name file
// lives in a temporary folder.

#include <QList>
#include <QTemporaryDir>

#include "registration_dialog.h"
#include "sign_in_dialog.h"
#include "ui_services.h"
#include "update_dialog.h"

namespace qingli::test {

class MemberDialogs {
public:
    // A fresh app state pointing at baseUrl; StartingUp as at start-up.
    explicit MemberDialogs(const std::string& baseUrl);
    ~MemberDialogs();

    TForm3 signIn;
    TForm4 registration;
    TForm5 update;

    QString documentsFolder() const { return m_documents.path(); }
    int endings() const { return m_endings; }
    // What had been shown when the program was ended the first time (taken
    // from UiServices at that moment).
    QList<UiServices::Shown> shownBeforeEnding() const { return m_shownBeforeEnding; }

private:
    QTemporaryDir m_documents;
    int m_endings = 0;
    QList<UiServices::Shown> m_shownBeforeEnding;
};

}  // namespace qingli::test
