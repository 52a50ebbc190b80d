// Requests the tool never sends: each is refused with a message, answered
// with a 2xx (or 413 for an oversized body), and changes nothing.

#include <gtest/gtest.h>

#include "form_encoding.h"
#include "http_client.h"
#include "member_session.h"
#include "memberd_process.h"
#include "text_codec.h"

using namespace qingli;

namespace {

// The fields with `name` set to `value`, or removed when value is nullptr.
FormFields With(FormFields fields, const std::string& name, const char* value)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->name == name) {
            if (value)
                it->value = value;
            else
                fields.erase(it);
            return fields;
        }
    }
    if (value)
        fields.push_back({name, value});
    return fields;
}

}  // namespace

TEST(BadInput, RefusedAccountSavesChangeNothing)
{
    MemberdProcess server;
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    AccountSave account = NewAccount("user-one", "pass-one", 0);
    const auto created = SaveAccount(settings, context, account);
    ASSERT_TRUE(created.ok());
    account.type = "edit";
    account.id = created.newid;
    account.userName = "user-two";
    const FormFields edit = SaveAccountRequest(context, account);
    const std::string before = AccountsAtSignIn(settings, "member01", "secret01");

    const std::string unknownSite = HexEncode("nosuchsite.example");
    const std::string maybe = HexEncode("maybe");
    const struct {
        const char* what;
        FormFields fields;
    } cases[] = {
        {"odd-length hex", With(edit, "a_username", "757")},
        {"non-hex digits", With(edit, "a_password", "ZZ")},
        {"hex with a sign", With(edit, "a_password", "+757")},
        {"empty user name", With(edit, "a_username", "")},
        {"empty question", With(edit, "a_question", "")},
        {"missing answer", With(edit, "a_answer", nullptr)},
        {"missing site", With(edit, "a_acc_site", nullptr)},
        {"enabled neither yes nor no", With(edit, "a_acc_use", maybe.c_str())},
        {"enabled not hex", With(edit, "a_acc_use", "yes")},
        {"unknown site key", With(edit, "a_acc_site", unknownSite.c_str())},
        {"unknown a_type", With(edit, "a_type", "rename")},
        {"missing a_type", With(edit, "a_type", nullptr)},
        {"SQL in a_id", With(edit, "a_id", "1 OR 1=1")},
        {"a_id with a separator", With(edit, "a_id", "1|2")},
        {"negative a_id", With(edit, "a_id", "-1")},
        {"empty a_id on edit", With(edit, "a_id", "")},
        {"a_id on new", With(With(edit, "a_type", "new"), "a_id", "7")},
        {"missing a_id", With(edit, "a_id", nullptr)},
        {"wrong logincode", With(edit, "logincode", std::string(64, '0').c_str())},
        {"short logincode", With(edit, "logincode", "abc")},
        {"missing logincode", With(edit, "logincode", nullptr)},
        {"SQL as user name", With(edit, "username", "' OR '1'='1")},
        {"missing username", With(edit, "username", nullptr)},
        {"missing programver", With(edit, "programver", nullptr)},
    };
    for (const auto& c : cases) {
        const RawReply reply = RawPost(server.port(), endpoint::SaveAccount, EncodeFormBody(c.fields));
        EXPECT_EQ(reply.status, 200) << c.what;
        EXPECT_NE(ExtractTag(reply.body, "stats"), "ok") << c.what;
        EXPECT_NE(ExtractTag(reply.body, "message"), "") << c.what;
    }
    // The same field twice is ambiguous and refused.
    const RawReply twice =
        RawPost(server.port(), endpoint::SaveAccount, EncodeFormBody(With(edit, "a_type", "delete")) + "a_type=edit");
    EXPECT_NE(ExtractTag(twice.body, "stats"), "ok");
    for (const char* body : {"%zz=1", "a_type=new&&&", "\x01\x02\xff binary", "=", "username"}) {
        const RawReply reply = RawPost(server.port(), endpoint::SaveAccount, body);
        EXPECT_EQ(reply.status, 200) << body;
        EXPECT_NE(ExtractTag(reply.body, "stats"), "ok") << body;
    }
    EXPECT_EQ(AccountsAtSignIn(settings, "member01", "secret01"), before);
}

TEST(BadInput, MalformedFormsAreRefusedOnEveryEndpoint)
{
    MemberdProcess server;
    for (const char* path : {endpoint::SignIn, endpoint::Register, endpoint::ForgotPassword, endpoint::SaveSelection,
                             endpoint::SaveAccount, endpoint::Contact}) {
        for (const char* body : {"", "%", "username=%G1&password=00", "username=ZZ&password=ZZ&programver=1.0"}) {
            const RawReply reply = RawPost(server.port(), path, body);
            EXPECT_EQ(reply.status, 200) << path << " " << body;
            EXPECT_NE(ExtractTag(reply.body, "stats"), "ok") << path << " " << body;
        }
    }
    EXPECT_FALSE(SignIn(server.settings(), "zz", "zz").ok());
}

TEST(BadInput, OversizedBodiesAre413AndChangeNothing)
{
    MemberdProcess server("[limits]\nmax_body_bytes = 4096\n");
    const auto settings = server.settings();
    const MemberContext context = JoinAndSignIn(settings, "member01", "secret01");
    const AccountSave account = NewAccount(std::string(3000, 'u'), "pass-one", 0);  // 6000 hex digits
    const RawReply reply =
        RawPost(server.port(), endpoint::SaveAccount, EncodeFormBody(SaveAccountRequest(context, account)));
    EXPECT_EQ(reply.status, 413);
    EXPECT_THROW(SaveAccount(settings, context, account), TransferError);
    EXPECT_EQ(AccountsAtSignIn(settings, "member01", "secret01"), "");
}
