#pragma once
// The one-time password reset: the mail with the link, and the small page
// behind the link (GET shows the form, POST sets the new password).

#include <string>

#include "mail_sink.h"
#include "server_context.h"
#include "store.h"

namespace httplib {
class Server;
}

namespace qingli::memberd {

inline constexpr const char* ResetPagePath = "/resetpassword.php";

MailMessage ResetMail(const ServerContext& context, const MemberRecord& member, const std::string& email,
                      const std::string& token);

void InstallResetPage(httplib::Server& server, ServerContext& context);

}  // namespace qingli::memberd
