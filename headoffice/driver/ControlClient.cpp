#include "headoffice/driver/RegisterDriver.h"

#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace {

using headoffice::protocol::Message;
using headoffice::protocol::Type;

// One request on the control socket and its answer, within the deadline.
std::optional<Message> exchange(QLocalSocket& socket, const Message& request, const QDeadlineTimer& deadline,
                                QString* error)
{
    namespace p = headoffice::protocol;
    socket.write(p::frame(p::encode(request)));
    // Each wait gets what is left of the shared deadline but at least 1 ms, so an expired deadline
    // never yields a 0 or negative timeout.
    if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) {
        *error = QStringLiteral("control socket: %1").arg(socket.errorString());
        return std::nullopt;
    }
    // Answers are capped at the login frame size. A larger frame marks the reader oversized and
    // ends the loop as "no answer".
    p::FrameReader reader(p::MaxLoginFrame);
    for (;;) {
        reader.append(socket.readAll());
        // Bytes already read are tried first, so an answer that came in with earlier data is
        // handled without waiting.
        if (std::optional<QByteArray> payload = reader.next()) {
            std::optional<Message> m = p::decode(*payload);
            if (!m) {
                *error = QStringLiteral("control socket: undecodable answer");
            }
            return m;
        }
        if (reader.oversized() || deadline.hasExpired()
            || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            *error = QStringLiteral("control socket: no answer");
            return std::nullopt;
        }
    }
}

bool failed(const std::optional<Message>& m, QString* error)
{
    if (!m) {
        return true;
    }
    if (m->type == Type::Error) {
        *error = QStringLiteral("ORA-%1: %2").arg(m->error.code, 5, 10, QLatin1Char('0')).arg(m->error.message);
        return true;
    }
    return false;
}

} // namespace

bool sendHeadOfficeControlLocal(const QString& socketPath, const QString& account, const QString& password,
                                const QString& sid, const QStringList& tokens, int timeoutMs, QString* error)
{
    QString dummy;
    // A null error pointer is pointed at a local, so every *error write below has a target.
    if (!error) {
        error = &dummy;
    }
    // The deadline starts before connecting. The connect wait itself uses the full timeoutMs,
    // while the two exchanges use only what remains.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        *error = QStringLiteral("control socket %1: %2").arg(socketPath, socket.errorString());
        return false;
    }
    const Message login = headoffice::protocol::makeLogin(account, password, sid, timeoutMs);
    if (failed(exchange(socket, login, deadline, error), error)) {
        return false;
    }
    Message control;
    control.type = Type::Control;
    control.control = tokens;
    const bool ok = !failed(exchange(socket, control, deadline, error), error);
    // Close is sent without waiting for an answer, with only a short 200 ms flush.
    socket.write(headoffice::protocol::frame(headoffice::protocol::encode(headoffice::protocol::makeSimple(Type::Close))));
    socket.waitForBytesWritten(200);
    return ok;
}
