#pragma once
// What the member sign-in leaves behind for the rest of the run.

#include <array>
#include <string>

namespace qingli {

inline constexpr const char* ProgramVersion = "1.0";
inline constexpr int AdvertisementCount = 11;

struct MemberContext {
    std::string username;   // enc-name as sent at the successful sign-in
    std::string password;   // enc-password as sent
    std::string logincode;  // opaque session token from the server
    std::string lastver;
    std::string updataurl;
    std::string updataexe;
    std::string setting;    // settings payload (holds setting_sitting1)
    std::string account;    // account payload
    std::array<std::string, AdvertisementCount> ads;  // ad1 first
};

}  // namespace qingli
