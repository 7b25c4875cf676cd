#pragma once

// The console's Qt SQL driver for the head-office stand-in.
//
// Where: setHostName/setPort/setDatabaseName(SID), or the whole server string
// "address:port:SID" as the database name (it wins when the name holds colons).
// Port defaults to 1521.
// Connect options (setConnectOptions, "KEY=VALUE;..."):
//   TALLYRA_TIMEOUT_MS=30000   bounds the connection attempt and every later
//                              wait for the server.
//   TALLYRA_WAIT=EVENTS        waits run the event loop of the thread that
//                              opened the connection (the console's session
//                              thread), so cancelQuery() posted to the driver
//                              (queued) ends the wait there, and the call
//                              fails as a lost connection.
//
// The socket belongs to the thread that opened the connection: statements and
// control() coming from another thread are carried over to it and waited for.
//
// Errors carry the server's ORA number as nativeErrorCode() ("1017") and the
// full "ORA-01017: ..." text as databaseText(). A lost connection (peer closed,
// socket error, time-out) is code "1", and the driver is closed afterwards.

#include "headoffice/driver/HeadOfficeLink.h"

#include <QSqlDriver>
#include <QSqlError>

namespace headoffice {

class HeadOfficeDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit HeadOfficeDriver(QObject* parent = nullptr);
    ~HeadOfficeDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& connectOptions) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    bool cancelQuery() override;

    // Sends failure-plan tokens to the stand-in (tests only).
    bool control(const QStringList& tokens, QString* error);

    // For results: one request on the link (a Result reply kept packed in
    // `rows` when given). Without a reply the driver closes and *error is the
    // lost-connection error.
    std::optional<protocol::Message> call(const protocol::Message& request, QSqlError* error,
                                          protocol::PackedResult* rows = nullptr);

    static QSqlError toSqlError(const protocol::Error& e, QSqlError::ErrorType type, const QString& context);

private:
    bool simpleCall(protocol::Type type, const QString& context);
    template <typename Work>
    auto onOwnThread(Work work) -> decltype(work());
    std::optional<protocol::Message> callHere(const protocol::Message& request, QSqlError* error,
                                              protocol::PackedResult* rows = nullptr);
    bool controlHere(const QStringList& tokens, QString* error);

    HeadOfficeLink m_link;
};

} // namespace headoffice
