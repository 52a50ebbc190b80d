#pragma once
// The six member endpoints. Each handler checks every field it uses, then
// asks the Store; a refused request changes nothing and is answered with a
// Chinese message and a stats other than "ok".

#include <string>

#include "server_context.h"
#include "tag_reply.h"

namespace httplib {
class Server;
}

namespace qingli::memberd {

class RequestFields;

class MemberRoutes {
public:
    explicit MemberRoutes(ServerContext& context) : m_context(context) {}

    // Binds the endpoints (and the password-reset page) to the server.
    void install(httplib::Server& server);

    TagReply signIn(const RequestFields& fields, const std::string& client);
    TagReply registerMember(const RequestFields& fields, const std::string& client);
    TagReply forgotPassword(const RequestFields& fields, const std::string& client);
    TagReply saveSelection(const RequestFields& fields);
    TagReply saveAccount(const RequestFields& fields);
    TagReply contact(const RequestFields& fields, const std::string& client);

private:
    ServerContext& m_context;
};

}  // namespace qingli::memberd
