#pragma once
// Site-account changes as the account editor makes them: the account rules,
// the duplicate rule over one site's accounts, the save request and, after
// the server's "ok", the same change in the local account list.

#include <string>
#include <string_view>

#include "account_list.h"
#include "member_protocol.h"
#include "site_catalogue.h"

namespace qingli::cli {

class MemberSession;

// The site key named by a command-line text: a catalogue key as it stands or
// a display name (UTF-8). Throws CliError for anything else.
std::string SiteKeyFromArgument(const SiteCatalogue& catalogue, std::string_view text);

// The account with this id (first readable line), with "null" question and
// answer read as empty. Throws CliError when there is none.
AccountSave AccountForEdit(const AccountList& list, std::string_view id);

// Rules applied before a save, in order: user name, password, answer needs a
// question, and (when checkDuplicates) no account of the same site with the
// same user name and password. Throws CliError with the editor's texts.
void CheckAccountRules(const AccountList& list, const AccountSave& save, bool checkDuplicates);

// Sends the save and, on "ok", applies it to the list. Returns the id of the
// saved account (the server's newid for "new").
std::string SaveAccount(MemberSession& session, AccountList& list, const AccountSave& save);

}  // namespace qingli::cli
