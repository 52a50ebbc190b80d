#pragma once
// One copy of the tool per user: the first copy listens on a local socket
// named from the instance key and the user; a later copy asks it to restore
// its window and ends. A socket left behind by a copy that crashed does not
// stand in the way.

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

namespace qingli {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kInstanceKey = "{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}";

    // name: the socket name; the default is serverName(kInstanceKey).
    explicit SingleInstance(const QString& name = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another copy runs: it has been told to restore its window
    // (and has answered, or did not within a short time). False when this
    // is the first copy, which from now on answers later copies; also false
    // when no socket can be set up, and the tool then runs unguarded.
    bool AlreadyRunning();

    // The window that a restore request brings back (the main window once
    // it exists). Without one only the active modal dialog comes forward.
    void setWindow(QWidget* window);

    QString name() const { return m_name; }
    bool isListening() const;

    // key + "-" + the user (name, or uid when the name is unusable).
    static QString serverName(const QString& key);

    // Shows a minimized or normal window normally and in front, then puts
    // the application's active modal dialog, if any, in front of it.
    static void RestoreWindow(QWidget* window);

signals:
    // A later copy asked for the window; emitted before RestoreWindow runs.
    void restoreRequested();

private:
    bool tellRunningCopy();
    void answer();

    QString m_name;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
};

}  // namespace qingli
