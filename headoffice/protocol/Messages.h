#pragma once

// The messages of the stand-in's wire protocol. One request is answered by one
// reply, in order; the server never speaks first.
//
//   Login    -> Ok | Error     (must be the first request)
//   Execute  -> Result | Error
//   Begin, Commit, Rollback, Control -> Ok | Error
//   Close    -> (the server closes the connection)

#include "headoffice/protocol/Wire.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace headoffice::protocol {

// 2: the login carries the client's time-out.
constexpr quint32 Version = 2;

// Bounds of a request, far above what the console sends; a message beyond
// them is refused before anything is reserved for it.
constexpr quint32 MaxBinds = 65535;
constexpr quint32 MaxControlTokens = 64;
// A login is small; the server reads no more before one has succeeded.
constexpr qint64 MaxLoginFrame = 64 * 1024;

enum class Type : quint8 {
    Login = 1,
    Execute = 2,
    Begin = 3,
    Commit = 4,
    Rollback = 5,
    Close = 6,
    Control = 7,

    Ok = 64,
    Result = 65,
    Error = 66,
};

struct WireBind
{
    QString name; // without the colon
    QVariant value;
    bool out = false;
};

struct Login
{
    QString account;
    QString password;
    QString sid;
    quint32 version = Version;
    // How long the client waits for any answer (0: not said). The server
    // answers every statement, or fails it, within this time.
    quint32 timeoutMs = 0;
};

struct Execute
{
    QString sql;
    QList<WireBind> binds;
};

struct Result
{
    QStringList columns;
    QList<QVariantList> rows;
    qint64 rowsAffected = -1;
    QList<WireBind> outBinds;
};

struct Error
{
    qint32 code = 0;
    QString message; // without the "ORA-nnnnn: " prefix
};

// Every message is a type byte followed by its fields.
struct Message
{
    Type type = Type::Close;
    Login login;       // Type::Login
    Execute execute;   // Type::Execute
    QStringList control; // Type::Control: failure-plan tokens
    Result result;     // Type::Result
    Error error;       // Type::Error
};

QByteArray encode(const Message& m);
// The message as a whole frame (length first), as it is sent.
QByteArray encodeFrame(const Message& m);

// A Result written as its rows are read, straight into the frame that is
// sent: no list of values in between and no copy of the answer. Rows are
// written with writer()'s value functions, a row's values in column order.
class ResultFrame
{
public:
    // Starts afresh (rows written before are dropped).
    void start(const QStringList& columns);
    // The buffer the next start() writes into (one kept from an earlier answer).
    void reuse(QByteArray buffer) { m_spare = std::move(buffer); }
    bool started() const { return m_started; }
    wire::Writer& writer() { return m_writer; }
    void endRow() { ++m_rows; }
    // The whole frame, the same bytes as encodeFrame() of the same Result.
    QByteArray finish(qint64 rowsAffected, const QList<WireBind>& outBinds);

private:
    wire::Writer m_writer;
    QByteArray m_spare;
    qsizetype m_countAt = 0;
    quint32 m_rows = 0;
    bool m_started = false;
};
// Empty when the payload is not a well-formed message.
std::optional<Message> decode(const QByteArray& payload);
// The type a payload announces (its first byte), read without decoding it, so
// a receiver can refuse a message it does not take in its state; empty for an
// empty payload.
std::optional<Type> peekType(const QByteArray& payload);

// Shorthands.
Message makeSimple(Type t);
// A login; timeoutMs is how long the client waits for any answer (0 or less: not said).
Message makeLogin(const QString& account, const QString& password, const QString& sid, int timeoutMs = 0);
Message makeError(qint32 code, const QString& message);

} // namespace headoffice::protocol
