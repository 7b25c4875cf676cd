/*
 * Builds the test server's world, starts the server over it and hands out driver connections to
 * it. start reuses a world whose world.ini already exists in the temporary folder; otherwise it
 * creates the demo world, writes its manifest and then adds the ITEMS table. It then launches a
 * StandInThread with the fixture's fixed SID, account and password, and stop destroys that thread.
 * Connections read the server's port, which is 0 until start has succeeded.
 */
#include "StandInFixture.h"

#include "headoffice/driver/RegisterDriver.h"
#include "headoffice/schema/DemoWorld.h"
#include "headoffice/server/WorldManifest.h"

#include <QDir>

#include <sqlite3.h>

bool StandInFixture::createWorld(const QString& dir, headoffice::StoreConfig* store, QString* error)
{
    // createDemoWorld reports failure by throwing, and the error is turned here into this
    // function's false-plus-message result.
    try {
        *store = headoffice::createDemoWorld(dir, QStringLiteral("TEST-PC"));
    } catch (const headoffice::OraError& e) {
        *error = e.text();
        return false;
    }
    if (!headoffice::writeWorldManifest(dir, *store, error)) {
        return false;
    }
    const QString path = store->mainDatabase;
    sqlite3* db = nullptr;
    // sqlite3_open creates the file if it is missing.
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        *error = QStringLiteral("cannot create %1").arg(path);
        sqlite3_close(db);
        return false;
    }
    char* msg = nullptr;
    // The rows cover a NULL price, a NULL name and a non-ASCII name.
    const int rc = sqlite3_exec(db,
                                "CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), PRICE NUMBER);"
                                "INSERT INTO ITEMS VALUES (1, '김밥', 2500.5);"
                                "INSERT INTO ITEMS VALUES (2, 'ramen', NULL);"
                                "INSERT INTO ITEMS VALUES (3, NULL, 1000);",
                                nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(msg);
    }
    sqlite3_free(msg);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

bool StandInFixture::start(QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString world = m_dir.filePath(QStringLiteral("world"));
    headoffice::StoreConfig store;
    // The world folder lasts as long as the fixture's temporary directory, so a second start after
    // stop reuses it instead of rebuilding it.
    if (QFile::exists(QDir(world).filePath(QStringLiteral("world.ini")))) {
        if (!headoffice::loadWorldManifest(world, &store, error)) {
            return false;
        }
    } else if (!createWorld(world, &store, error)) {
        return false;
    }
    QDir().mkpath(webRoot());
    headoffice::StandInOptions o;
    o.sid = QString::fromLatin1(Sid);
    o.account = QString::fromLatin1(Account);
    o.password = QString::fromLatin1(Password);
    o.store = store;
    o.webRoot = webRoot();
    o.loginTimeoutMs = 2000;
    m_server = std::make_unique<headoffice::StandInThread>();
    return m_server->start(o, error);
}

void StandInFixture::stop()
{
    // Destroying the StandInThread stops the server, and port() then returns 0.
    m_server.reset();
}

QSqlDatabase StandInFixture::connection(const QString& name, int timeoutMs, const QString& account,
                                        const QString& password, const QString& sid)
{
    registerHeadOfficeDriver();
    // A connection already registered under this name is reused without being opened, and all its
    // settings are overwritten, so a second call with other credentials reconfigures that same
    // connection.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QString::fromLatin1(HeadOfficeDriverName), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port());
    db.setDatabaseName(sid);
    db.setUserName(account);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=%1").arg(timeoutMs));
    return db;
}
