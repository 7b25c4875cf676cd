#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the local server's service manager tells about itself.
struct TServerInfo
{
    QString serverVersion;   // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    QString implementation;  // e.g. "Firebird/Linux/AMD/Intel/x64"
    int serviceVersion = 0;  // version number of the service manager
    QString rootDirectory;   // with its closing separator, as the server reports it
    QString lockDirectory;
    QString messageDirectory;
    int attachments = 0;
    int databaseCount = 0;
    QStringList databases;
};

// The server-properties service of the local database server, over the services API
// of the Firebird client library: attach to "<server>:service_mgr", ask for the
// database, configuration and version information, detach.
//
// Like a login-prompting component, it asks its login handler for the parameters
// ("user_name=...", "password=...", "sql_role_name=...") each time it attaches; the
// handler is the only place the password passes through.
class TServerProperties
{
public:
    using LoginHandler = std::function<void(QStringList& params)>;

    // "localhost" in the console. Tests point it at "127.0.0.1/<port>" where nothing
    // listens to see the read fail without stopping the shared server.
    void setServerName(const QString& name) { m_serverName = name; }
    QString serverName() const { return m_serverName; }

    void setLoginHandler(LoginHandler handler) { m_login = std::move(handler); }

    // Bound on reaching the server, in seconds; 0 leaves the client library's own.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }

    // The root directory of the Firebird client library this program loaded,
    // with its closing separator; on a POS computer the server's own. Empty
    // when the library cannot tell.
    static QString clientRootDirectory();

    // Attaches, fetches and detaches. On failure returns false with the client
    // library's error text in `error`; `info` is then left as it was.
    bool fetch(TServerInfo& info, QString& error) const;

private:
    QString m_serverName = QStringLiteral("localhost");
    LoginHandler m_login;
    int m_connectTimeout = 0;
};
