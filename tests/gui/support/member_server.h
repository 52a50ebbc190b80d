#pragma once
// A real qingli-memberd for GUI tests: started on 127.0.0.1:0 with a fresh
// data folder (and an optional config text), stopped with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "member_context.h"
#include "member_protocol.h"
#include "settings.h"

namespace qingli::test {

class MemberServer {
public:
    // configText: the INI text of --config ([release], [ads]); empty for none.
    explicit MemberServer(const QString& configText = QString());
    ~MemberServer();
    MemberServer(const MemberServer&) = delete;
    MemberServer& operator=(const MemberServer&) = delete;

    // Starts the server and waits for its "listening on" line. False (with
    // the reason in error()) when it does not come up.
    bool start();
    void stop();

    QString error() const { return m_error; }
    std::string baseUrl() const { return m_baseUrl; }  // "http://127.0.0.1:PORT"
    // Settings pointing at this server, with the default password affixes.
    Settings settings() const;

private:
    QString m_configText;
    QTemporaryDir m_dataDir;
    QProcess m_process;
    std::string m_baseUrl;
    QString m_error;
};

// A base URL on 127.0.0.1 where nothing listens (a port just released).
std::string unusedBaseUrl();

struct SeededMember {
    bool ok = false;
    QString error;          // why not, when !ok
    MemberContext context;  // of the seeding sign-in
};

// Registers the member and signs in; then stores the selection (keys joined
// by "|") when there are keys, and each account as "new". Any refusal or
// transfer failure stops it with ok false and the reason in error.
SeededMember seedMember(const Settings& settings, const QString& name, const QString& password,
                        const std::vector<std::string>& selectionKeys = {},
                        const std::vector<AccountSave>& accounts = {});

}  // namespace qingli::test
