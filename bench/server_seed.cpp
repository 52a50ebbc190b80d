// Fills a fresh qingli-memberd data folder with members for the load
// benchmark, straight through the server's store (no HTTP, no per-member
// password hashing: every member has the same password, so one argon2id
// hash serves them all).
//   qingli-memberd-seed DATA_DIR MEMBERS OUT_FILE
// OUT_FILE gets one line per member: username, password (both encoded as the
// tool sends them), a live logincode, the id of the member's first account
// and the hex of that account's site key, separated by spaces.

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

#include "crypto.h"
#include "member_encoding.h"
#include "site_catalogue.h"
#include "sqlite_store.h"
#include "text_codec.h"

using namespace qingli;
using namespace qingli::memberd;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: qingli-memberd-seed DATA_DIR MEMBERS OUT_FILE\n";
        return 2;
    }
    const std::string dataDir = argv[1];
    const int members = std::atoi(argv[2]);
    umask(077);
    mkdir(dataDir.c_str(), 0700);
    InitCrypto();
    SqliteStore store(dataDir + "/members.sqlite", false);
    const AccountCipher cipher = AccountCipher::FromKeyFile(dataDir + "/account.key");
    PasswordHasher hasher(0, 0, 1);
    const std::string password = EncodeMemberPassword("benchpass");
    const std::string passwordHash = hasher.hash(password);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    const auto& sites = SiteDefinitions();

    std::ofstream out(argv[3]);
    for (int i = 0; i < members; ++i) {
        const std::string name = EncodeMemberName("bench" + std::to_string(100000 + i));
        if (!store.createMember(name, passwordHash, "", now))
            continue;
        const MemberId member = store.findMember(name)->id;
        const std::string logincode = RandomToken();
        store.createSession(member, TokenDigest(logincode), now);
        AccountId first = 0;
        std::string firstSite;
        for (int a = 0; a < 3; ++a) {
            const std::string site = HexEncode(sites[(i + a) % sites.size()].key);
            const std::string line = HexEncode("user" + std::to_string(a)) + "|" + HexEncode("site-password") + "|"
                + HexEncode("null") + "|" + HexEncode("null") + "|" + site + "|" + HexEncode("yes");
            const AccountId id = store.addAccount(member, cipher.seal(line, OwnerContext(member)));
            if (a == 0) {
                first = id;
                firstSite = site;
            }
        }
        out << name << ' ' << password << ' ' << logincode << ' ' << first << ' ' << firstSite << '\n';
    }
    return out.good() ? 0 : 1;
}
