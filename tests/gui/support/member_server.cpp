#include "member_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>

#include <stdexcept>

#include <signal.h>
#include <sys/prctl.h>

#include "code_page.h"
#include "text_codec.h"

namespace qingli::test {

namespace {
// Long enough for a cold start on a loaded two-core machine.
constexpr int kStartLimitMs = 20000;

QString serverProgram() {
    QString folder = qEnvironmentVariable("QINGLI_BIN_DIR");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("qingli-memberd"));
}

std::string describe(const std::string& step, const std::string& body) {
    return step + " refused: " + LocalToUtf8Lossy(ExtractTag(body, "message"));
}
}  // namespace

MemberServer::MemberServer(const QString& configText) : m_configText(configText) {}

MemberServer::~MemberServer() { stop(); }

bool MemberServer::start() {
    if (!m_dataDir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"),
                          m_dataDir.filePath(QStringLiteral("data"))};
    QDir(m_dataDir.path()).mkpath(QStringLiteral("data"));
    if (!m_configText.isEmpty()) {
        const QString configPath = m_dataDir.filePath(QStringLiteral("memberd.ini"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly) || config.write(m_configText.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write ") + configPath;
            return false;
        }
        config.close();
        arguments << QStringLiteral("--config") << configPath;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes must not leave its server behind.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(serverProgram(), arguments);
    if (!m_process.waitForStarted(kStartLimitMs)) {
        m_error = QStringLiteral("cannot start ") + serverProgram() + QStringLiteral(": ") + m_process.errorString();
        return false;
    }

    static const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    QByteArray output;
    const QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (m_process.canReadLine() || m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                const QRegularExpressionMatch match = listening.match(line);
                if (match.hasMatch()) {
                    m_baseUrl = match.captured(1).toStdString();
                    // Later output is not needed; keep the pipe drained.
                    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                                     [this] { m_process.readAllStandardOutput(); });
                    return true;
                }
                output += line.toUtf8() + '\n';
            }
        }
    }
    m_error = QStringLiteral("no listening line from qingli-memberd; output: ") + QString::fromUtf8(output);
    stop();
    return false;
}

void MemberServer::stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

Settings MemberServer::settings() const {
    Settings s;
    s.memberServerBaseUrl = m_baseUrl;
    return s;
}

std::string unusedBaseUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port);
}

namespace {
// Throws std::runtime_error when the server refuses.
MemberContext seedSteps(const Settings& settings, const std::string& name, const std::string& password,
                        const std::vector<std::string>& selectionKeys, const std::vector<AccountSave>& accounts) {
    const std::string registered =
        PostMemberForm(settings, endpoint::Register, RegisterRequest(settings, name, password, ""));
    if (!ReadRegisterReply(registered).ok()) throw std::runtime_error(describe("registration", registered));

    const FormFields signIn = SignInRequest(settings, name, password);
    const std::string signedIn = PostMemberForm(settings, endpoint::SignIn, signIn);
    const SignInReply reply = ReadSignInReply(signedIn);
    if (!reply.ok()) throw std::runtime_error(describe("sign-in", signedIn));
    MemberContext context;
    StoreSignInReplyValues(reply, context);
    CompleteSignIn(signIn, reply, context);

    if (!selectionKeys.empty()) {
        std::string joined;
        for (const std::string& key : selectionKeys) joined += (joined.empty() ? "" : "|") + key;
        const std::string saved =
            PostMemberForm(settings, endpoint::SaveSelection, SaveSelectionRequest(context, joined));
        if (!ReadSettingsReply(saved).ok()) throw std::runtime_error(describe("selection", saved));
    }
    for (AccountSave account : accounts) {
        account.type = "new";
        const std::string saved =
            PostMemberForm(settings, endpoint::SaveAccount, SaveAccountRequest(context, account));
        if (!ReadAccountSaveReply(saved).ok()) throw std::runtime_error(describe("account", saved));
    }
    return context;
}
}  // namespace

SeededMember seedMember(const Settings& settings, const QString& name, const QString& password,
                        const std::vector<std::string>& selectionKeys, const std::vector<AccountSave>& accounts) {
    SeededMember seeded;
    try {
        seeded.context = seedSteps(settings, Utf8ToLocal(name.toStdString()), Utf8ToLocal(password.toStdString()),
                                   selectionKeys, accounts);
        seeded.ok = true;
    } catch (const std::exception& e) {
        seeded.error = QString::fromStdString(e.what());
    }
    return seeded;
}

}  // namespace qingli::test
