#include "member_dialogs.h"

#include "app_state.h"
#include "end_program.h"

namespace qingli::test {

MemberDialogs::MemberDialogs(const std::string& baseUrl) {
    resetAppState();
    appState().settings.memberServerBaseUrl = baseUrl;
    UiServices::setScripted(true);
    TForm3::setDocumentsFolder(m_documents.path());
    signIn.setRegistrationDialog(&registration);
    signIn.setUpdateDialog(&update);
    setEndProgramHandler([this] {
        if (m_endings++ == 0) m_shownBeforeEnding = UiServices::takeShown();
    });
}

MemberDialogs::~MemberDialogs() {
    setEndProgramHandler({});
    TForm3::setDocumentsFolder(QString());
}

}  // namespace qingli::test
