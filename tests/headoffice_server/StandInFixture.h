#pragma once

// A stand-in running in the test process on a free loopback port, over the
// demo world (slots bound to TEST-PC) plus a small table of its own in head
// office's file: ITEMS(ID, NAME, PRICE) with three rows.

#include "headoffice/server/StandInServer.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

class StandInFixture
{
public:
    static constexpr const char* Sid = "TESTSID";
    static constexpr const char* Account = "TESTER";
    static constexpr const char* Password = "pw-Fixture-1";

    // Creates the fixture world in dir and writes its world.ini.
    static bool createWorld(const QString& dir, headoffice::StoreConfig* store, QString* error);

    // Creates the world and the web root and starts the server; false on failure.
    bool start(QString* error);
    void stop();

    quint16 port() const { return m_server ? m_server->databasePort() : 0; }
    quint16 webPort() const { return m_server ? m_server->webPort() : 0; }
    QString webRoot() const { return m_dir.filePath(QStringLiteral("webroot")); }
    headoffice::StandInThread* server() { return m_server.get(); }

    // A driver connection (not yet opened) with a short time-out.
    QSqlDatabase connection(const QString& name, int timeoutMs = 3000, const QString& account = QString::fromLatin1(Account),
                            const QString& password = QString::fromLatin1(Password), const QString& sid = QString::fromLatin1(Sid));

private:
    QTemporaryDir m_dir;
    std::unique_ptr<headoffice::StandInThread> m_server;
};
