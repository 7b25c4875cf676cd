#pragma once

// The stand-in as one object: the database listener and, when asked for, the
// web root (with ServerConfig1.xml written to point at this stand-in). It lives
// in the thread that starts it; StandInThread runs one on a thread of its own,
// for programs and tests whose own thread blocks on the database.

#include "headoffice/engine/Engine.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

namespace headoffice {

class ControlChannel;
class DatabaseListener;
class WebRootServer;
struct ServerContext;

struct StandInOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0;          // 0 = any free port
    QString sid;
    QString account;
    QString password;
    StoreConfig store;
    QString webRoot;           // empty = no web root
    quint16 webPort = 0;       // with a web root: 0 = any free port
    quint16 updatePort = 0;    // a second port for the same web root; 0 = none
    QStringList failures;      // failure-plan tokens applied at start
    QString controlSocket;     // local control socket (see protocol/ControlSocket.h); empty = none
    int loginTimeoutMs = 5000;
    SessionLimits limits;      // statement time and lock wait, at most
};

class StandInServer : public QObject
{
    Q_OBJECT
public:
    explicit StandInServer(QObject* parent = nullptr);
    ~StandInServer() override;

    bool start(const StandInOptions& options, QString* error);
    void stop();

    quint16 databasePort() const;
    quint16 webPort() const;
    // Applies failure-plan tokens, as a client's control request does.
    bool applyFailures(const QStringList& tokens, QString* error);

private:
    std::shared_ptr<ServerContext> m_context;
    DatabaseListener* m_listener = nullptr;
    WebRootServer* m_web = nullptr;
    WebRootServer* m_update = nullptr;
    ControlChannel* m_control = nullptr;
};

class StandInThread
{
public:
    StandInThread() = default;
    ~StandInThread();

    bool start(const StandInOptions& options, QString* error);
    // Ends every connection as a crashed server would, and stops the thread.
    void stop();

    quint16 databasePort() const { return m_dbPort; }
    quint16 webPort() const { return m_webPort; }
    bool applyFailures(const QStringList& tokens, QString* error);

private:
    QThread m_thread;
    StandInServer* m_server = nullptr;
    quint16 m_dbPort = 0;
    quint16 m_webPort = 0;
};

} // namespace headoffice
