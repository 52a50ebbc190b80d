#include "single_instance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QWidget>
#include <unistd.h>

namespace qingli {

namespace {
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;
const QByteArray kRestore = "restore\n";
const QByteArray kDone = "done\n";
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), m_name(name.isEmpty() ? serverName(QString::fromLatin1(kInstanceKey)) : name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& key) {
    QString user = QString::fromLocal8Bit(qgetenv("USER"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    if (!plain.match(user).hasMatch()) user = QString::number(::getuid());
    return key + QLatin1Char('-') + user;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::setWindow(QWidget* window) {
    m_window = window;
}

bool SingleInstance::tellRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs)) return false;
    socket.write(kRestore);
    socket.waitForBytesWritten(kConnectMs);
    // Wait for the running copy to have restored its window; a copy that
    // hangs does not keep this one from ending.
    while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::AlreadyRunning() {
    if (isListening()) return false;
    if (tellRunningCopy()) return true;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // The name is taken. Either a copy started just now, or a crashed
        // copy left its socket file behind: only a live copy answers.
        if (tellRunningCopy()) return true;
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) return false;  // run unguarded
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    return false;
}

void SingleInstance::answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(64) != kRestore) continue;
                emit restoreRequested();
                RestoreWindow(m_window);
                socket->write(kDone);
                socket->flush();
            }
            if (socket->bytesAvailable() > 64) socket->abort();  // not one of ours
        });
    }
}

void SingleInstance::RestoreWindow(QWidget* window) {
    if (window && window->isVisible()) {
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window && modal->isVisible() && modal->isEnabled()) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace qingli
