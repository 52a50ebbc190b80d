#pragma once
// A main window started the way FormCreate runs after a successful member
// sign-in, with the member's sites, accounts, version and advertisements
// given by the test instead of a server reply.

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "account_list.h"

class QTabWidget;
class QWidget;

namespace qingli {
class TForm1;
class WebBrowser;
}  // namespace qingli

namespace qingli::test {

struct MemberSetup {
    std::vector<std::string> siteKeys;    // the site selection, in order
    std::vector<AccountRecord> accounts;  // in list order
    std::string lastver = "1.0";
    std::string ad1;
    std::string ad2;
};

// Key of catalogue row `row`.
std::string siteKey(int row);
// Display name of catalogue row `row`, as a widget text.
QString siteName(int row);

AccountRecord account(const std::string& id, const std::string& userName, const std::string& siteKey,
                      bool enabled, const std::string& password = "pw", const std::string& question = "null",
                      const std::string& answer = "null");

// Fresh module-level state, scripted message boxes, then a TForm1 whose
// FormCreate ran without showing the sign-in dialog; the window is shown,
// but no event has been handled since (page titles have not arrived).
std::unique_ptr<TForm1> startMainWindow(const MemberSetup& setup);

// Sends the browser to about:blank and waits until it has loaded there, so
// that scripts can run in it (false after 20 s).
bool loadBlank(WebBrowser* browser);

// Runs a script in the page without waiting for its result.
void runInPage(WebBrowser* browser, const QString& script);

// Clicks the close button of tab `index` of an inner tab control.
void clickCloseButton(QTabWidget* inner, int index);

}  // namespace qingli::test
