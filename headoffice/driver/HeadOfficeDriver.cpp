#include "headoffice/driver/HeadOfficeDriver.h"

#include "headoffice/driver/HeadOfficeResult.h"

#include <QSqlError>
#include <QThread>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

constexpr int DefaultTimeoutMs = 30000;
constexpr int DefaultPort = 1521;

struct Target
{
    QString host;
    int port = DefaultPort;
    QString sid;
    bool ok = false;
};

// "address:port:SID" in the database name, or host, port and SID apart.
Target parseTarget(const QString& db, const QString& host, int port)
{
    Target t;
    if (db.contains(QLatin1Char(':'))) {
        const QStringList parts = db.split(QLatin1Char(':'));
        bool portOk = false;
        t.port = parts.size() == 3 ? parts.at(1).trimmed().toInt(&portOk) : 0;
        t.host = parts.value(0).trimmed();
        t.sid = parts.value(2).trimmed();
        t.ok = parts.size() == 3 && portOk && t.port > 0 && t.port < 65536 && !t.host.isEmpty() && !t.sid.isEmpty();
        return t;
    }
    t.host = host.trimmed();
    // Without a ':' the database name is the SID alone. A port of 0 or less falls back to
    // DefaultPort, and an empty host fails.
    t.port = port > 0 ? port : DefaultPort;
    t.sid = db.trimmed();
    t.ok = !t.host.isEmpty() && !t.sid.isEmpty() && t.port < 65536;
    return t;
}

bool parseTimeout(const QString& options, int* timeoutMs, QString* bad)
{
    *timeoutMs = DefaultTimeoutMs;
    // Options are separated by ';' and only TALLYRA_TIMEOUT_MS is read; if it appears more than
    // once, the last one wins. An option with no '=', a non-number or a value of 0 or less stops
    // the parse and puts the option's text in *bad.
    for (const QString& option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        const QString key = option.left(eq).trimmed();
        if (key.compare(QLatin1String("TALLYRA_TIMEOUT_MS"), Qt::CaseInsensitive) != 0) {
            continue; // options of other drivers are no concern of this one
        }
        bool ok = false;
        const int v = eq < 0 ? 0 : option.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok || v <= 0) {
            *bad = option.trimmed();
            return false;
        }
        *timeoutMs = v;
    }
    return true;
}

// TALLYRA_WAIT=EVENTS: waits handle the thread's events.
bool waitsHandleEvents(const QString& options)
{
    for (const QString& option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        // Only the first TALLYRA_WAIT option counts. Any value other than EVENTS, compared without
        // case, turns the mode off.
        if (eq > 0 && option.left(eq).trimmed().compare(QLatin1String("TALLYRA_WAIT"), Qt::CaseInsensitive) == 0) {
            return option.mid(eq + 1).trimmed().compare(QLatin1String("EVENTS"), Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

} // namespace

HeadOfficeDriver::HeadOfficeDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

HeadOfficeDriver::~HeadOfficeDriver()
{
    m_link.close();
}

bool HeadOfficeDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case Unicode:
    case PreparedQueries:
    case NamedPlaceholders:
    case FinishQuery:
    case CancelQuery:
        return true;
    default:
        return false;
    }
}

QSqlError HeadOfficeDriver::toSqlError(const protocol::Error& e, QSqlError::ErrorType type, const QString& context)
{
    // The context string becomes the driver text. The padded ORA text becomes the database text,
    // and the bare code becomes the native code.
    const QString text = QStringLiteral("ORA-%1: %2").arg(e.code, 5, 10, QLatin1Char('0')).arg(e.message);
    return QSqlError(context, text, type, QString::number(e.code));
}

bool HeadOfficeDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                            int port, const QString& connectOptions)
{
    // Reopening a driver that is already open closes the old link first.
    if (isOpen()) {
        close();
    }
    int timeoutMs = DefaultTimeoutMs;
    QString bad;
    if (!parseTimeout(connectOptions, &timeoutMs, &bad)) {
        setLastError(QSqlError(QStringLiteral("Unable to connect"),
                               QStringLiteral("invalid connect option \"%1\"").arg(bad), QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    const Target t = parseTarget(db, host, port);
    if (!t.ok) {
        // A target that cannot be parsed is reported as ORA-12154, and no connection is attempted.
        setLastError(toSqlError({12154, QStringLiteral("TNS:could not resolve the connect identifier specified")},
                                QSqlError::ConnectionError, QStringLiteral("Unable to connect")));
        setOpenError(true);
        return false;
    }
    protocol::Error error;
    // The wait mode is set again on every open, so a reopen without TALLYRA_WAIT=EVENTS turns it
    // back off.
    m_link.setHandleEvents(waitsHandleEvents(connectOptions));
    if (!m_link.open(t.host, quint16(t.port), t.sid, user, password, timeoutMs, &error)) {
        setLastError(toSqlError(error, QSqlError::ConnectionError, QStringLiteral("Unable to connect")));
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    setLastError(QSqlError());
    return true;
}

void HeadOfficeDriver::close()
{
    m_link.close();
    setOpen(false);
    setOpenError(false);
}

QSqlResult* HeadOfficeDriver::createResult() const
{
    return new HeadOfficeResult(this);
}

template <typename Work>
auto HeadOfficeDriver::onOwnThread(Work work) -> decltype(work())
{
    // The link's socket belongs to the thread that opened the connection. A
    // statement or control sent from another thread (a test that execs on a
    // session's connection directly) is carried over and waited for there.
    QThread* own = thread();
    // The work runs in place on the driver's own thread. It also runs in place when that thread is
    // not running, because a blocking queued call there would never be served.
    if (own == QThread::currentThread() || !own->isRunning()) {
        return work();
    }
    // result starts value-initialized and is filled on the driver's thread. The blocking
    // connection keeps the locals captured by reference alive until the call returns.
    decltype(work()) result{};
    QMetaObject::invokeMethod(
        this, [&result, &work] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

std::optional<Message> HeadOfficeDriver::call(const Message& request, QSqlError* error, protocol::PackedResult* rows)
{
    return onOwnThread([&] { return callHere(request, error, rows); });
}

std::optional<Message> HeadOfficeDriver::callHere(const Message& request, QSqlError* error,
                                                  protocol::PackedResult* rows)
{
    protocol::Error lost;
    std::optional<Message> reply = m_link.call(request, &lost, rows);
    // A missing reply means the link itself failed. The error goes both into *error and into the
    // driver's last error, and the driver is marked closed, so later simple calls report
    // ORA-03114.
    if (!reply) {
        *error = toSqlError(lost, QSqlError::ConnectionError, QStringLiteral("Connection lost"));
        setLastError(*error);
        setOpen(false);
    }
    return reply;
}

bool HeadOfficeDriver::simpleCall(Type type, const QString& context)
{
    if (!isOpen()) {
        setLastError(toSqlError({3114, QStringLiteral("not connected to ORACLE")}, QSqlError::TransactionError, context));
        return false;
    }
    QSqlError error;
    const std::optional<Message> reply = call(protocol::makeSimple(type), &error);
    // Here the last error was already set by callHere.
    if (!reply) {
        return false;
    }
    // A server refusal keeps the driver open; only the last error is set.
    if (reply->type == Type::Error) {
        setLastError(toSqlError(reply->error, QSqlError::TransactionError, context));
        return false;
    }
    return true;
}

bool HeadOfficeDriver::beginTransaction()
{
    return simpleCall(Type::Begin, QStringLiteral("Unable to begin transaction"));
}

bool HeadOfficeDriver::commitTransaction()
{
    return simpleCall(Type::Commit, QStringLiteral("Unable to commit transaction"));
}

bool HeadOfficeDriver::rollbackTransaction()
{
    return simpleCall(Type::Rollback, QStringLiteral("Unable to roll back transaction"));
}

bool HeadOfficeDriver::cancelQuery()
{
    // The cancel goes to the link on the calling thread, not through onOwnThread as call and
    // control do.
    return m_link.cancel();
}

bool HeadOfficeDriver::control(const QStringList& tokens, QString* error)
{
    return onOwnThread([&] { return controlHere(tokens, error); });
}

bool HeadOfficeDriver::controlHere(const QStringList& tokens, QString* error)
{
    Message m = protocol::makeSimple(Type::Control);
    m.control = tokens;
    QSqlError sqlError;
    // A closed driver sends nothing, and reply stays empty.
    const std::optional<Message> reply = isOpen() ? callHere(m, &sqlError) : std::nullopt;
    if (!reply || reply->type != Type::Ok) {
        if (error) {
            *error = !isOpen() && !reply ? QStringLiteral("not connected")
                : reply ? reply->error.message : sqlError.databaseText();
        }
        return false;
    }
    return true;
}

} // namespace headoffice
