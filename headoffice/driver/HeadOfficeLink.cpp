#include "headoffice/driver/HeadOfficeLink.h"

#include "headoffice/protocol/Framing.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

protocol::Error connectError(const QTcpSocket& s, bool timedOut)
{
    if (timedOut) {
        return {12170, QStringLiteral("TNS:Connect timeout occurred")};
    }
    switch (s.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return {12541, QStringLiteral("TNS:no listener")};
    case QAbstractSocket::HostNotFoundError:
        return {12545, QStringLiteral("Connect failed because target host or object does not exist")};
    default:
        return {12560, QStringLiteral("TNS:protocol adapter error (%1)").arg(s.errorString())};
    }
}

} // namespace

HeadOfficeLink::HeadOfficeLink() = default;

HeadOfficeLink::~HeadOfficeLink()
{
    close();
}

bool HeadOfficeLink::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool HeadOfficeLink::open(const QString& host, quint16 port, const QString& sid, const QString& account,
                          const QString& password, int timeoutMs, protocol::Error* error)
{
    close();
    m_timeoutMs = timeoutMs;
    m_cancelled = false;
    m_socket = std::make_unique<QTcpSocket>();
    // Unbuffered: requests and answers pass between the system and the
    // driver's own buffers without a copy in the socket (see exchange()).
    m_socket->connectToHost(host, port, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (const WaitEnd end = waitFor(Wait::Connected, timeoutMs); end != WaitEnd::Done) {
        *error = end == WaitEnd::Cancelled ? protocol::Error{1013, QStringLiteral("user requested cancel of current operation")}
                                           : connectError(*m_socket, end == WaitEnd::TimedOut);
        m_socket->abort();
        m_socket.reset();
        return false;
    }
    const std::optional<Message> reply = call(protocol::makeLogin(account, password, sid, timeoutMs), error);
    if (!reply) {
        return false;
    }
    if (reply->type == Type::Ok) {
        return true;
    }
    *error = reply->type == Type::Error ? reply->error
                                        : protocol::Error{3137, QStringLiteral("unexpected answer to the login")};
    m_socket->abort();
    m_socket.reset();
    return false;
}

std::optional<Message> HeadOfficeLink::call(const Message& request, protocol::Error* lost,
                                            protocol::PackedResult* rows)
{
    QString why;
    std::optional<Message> reply;
    int code = BrokenCode;
    m_cancelled = false;
    if (!isOpen()) {
        code = NotConnectedCode;
        why = QStringLiteral("not connected");
    } else if (const std::optional<QByteArray> payload = exchange(request, &why)) {
        if (rows && protocol::peekType(*payload) == Type::Result) {
            if (rows->adopt(*payload)) {
                reply = protocol::makeSimple(Type::Result);
            }
        } else {
            reply = protocol::decode(*payload);
        }
        if (!reply) {
            why = QStringLiteral("undecodable answer");
        }
    }
    if (!reply) {
        *lost = {code, QStringLiteral("%1 (connection to head office lost: %2)")
                           .arg(code == BrokenCode ? QStringLiteral("end-of-file on communication channel")
                                                   : QStringLiteral("not connected to ORACLE"),
                                why)};
        if (m_socket) {
            m_socket->abort();
            m_socket.reset();
        }
    }
    return reply;
}

std::optional<QByteArray> HeadOfficeLink::exchange(const Message& request, QString* why)
{
    // The socket is unbuffered: a request goes to the system at once (what it
    // does not take yet waits below), and the answer is read from the system
    // straight into one buffer of its size: first its length, then its bytes.
    QTcpSocket& s = *m_socket;
    s.write(protocol::frame(protocol::encode(request)));
    while (s.bytesToWrite() > 0) {
        if (const WaitEnd end = waitFor(Wait::Written, m_timeoutMs); end != WaitEnd::Done) {
            *why = end == WaitEnd::TimedOut ? QStringLiteral("time-out while sending")
                : end == WaitEnd::Cancelled ? QStringLiteral("cancelled")
                                            : s.errorString();
            return std::nullopt;
        }
    }
    uchar head[4];
    qint64 headRead = 0;
    QByteArray payload;
    qint64 length = -1;
    qint64 have = 0;
    // The time-out bounds every wait: it starts again whenever bytes arrive.
    // What the socket holds is read before any wait: a close by the server
    // that the thread's events saw between two calls is only known by
    // reading (the socket is unbuffered and waits for a read before it
    // signals again).
    for (;;) {
        for (;;) {
            const qint64 n = length < 0 ? s.read(reinterpret_cast<char*>(head) + headRead, 4 - headRead)
                                        : s.read(payload.data() + have, length - have);
            if (n < 0) {
                *why = QStringLiteral("the server closed the connection");
                return std::nullopt;
            }
            if (n == 0) {
                break; // nothing more until the next wait
            }
            if (length < 0) {
                headRead += n;
                if (headRead < 4) {
                    continue;
                }
                length = qint64(qFromBigEndian<quint32>(head));
                if (length > protocol::MaxReplyFrame) {
                    *why = QStringLiteral("answer too large");
                    return std::nullopt;
                }
                // Exactly its size (resize() would round up): a result
                // keeps this buffer for as long as its rows are read.
                payload = QByteArray(qsizetype(length), Qt::Uninitialized);
            } else {
                have += n;
            }
            if (length >= 0 && have == length) {
                return payload;
            }
        }
        if (const WaitEnd end = waitFor(Wait::Readable, m_timeoutMs); end != WaitEnd::Done) {
            if (end == WaitEnd::Cancelled) {
                *why = QStringLiteral("cancelled");
            } else if (end == WaitEnd::TimedOut) {
                *why = QStringLiteral("no answer within %1 ms").arg(m_timeoutMs);
            } else if (s.state() != QAbstractSocket::ConnectedState) {
                *why = QStringLiteral("the server closed the connection");
            } else {
                *why = s.errorString();
            }
            return std::nullopt;
        }
    }
}

HeadOfficeLink::WaitEnd HeadOfficeLink::waitFor(Wait what, int timeoutMs)
{
    QTcpSocket& s = *m_socket;
    if (!m_handleEvents) {
        const bool done = what == Wait::Connected ? s.waitForConnected(timeoutMs)
            : what == Wait::Written               ? s.waitForBytesWritten(timeoutMs)
                                                  : s.waitForReadyRead(timeoutMs);
        return done ? WaitEnd::Done
            : s.error() == QAbstractSocket::SocketTimeoutError ? WaitEnd::TimedOut
                                                               : WaitEnd::Failed;
    }
    if (m_cancelled) {
        return WaitEnd::Cancelled;
    }
    if (what == Wait::Connected && s.state() == QAbstractSocket::ConnectedState) {
        return WaitEnd::Done;
    }
    // The same waits as the blocking calls above, with the thread's events
    // handled meanwhile. The loop also ends when its thread is told to end
    // (every event loop of the thread does then), which counts as cancelled.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    WaitEnd end = WaitEnd::Cancelled;
    const auto finish = [&loop, &end](WaitEnd how) {
        end = how;
        loop.quit();
    };
    if (what == Wait::Connected) {
        QObject::connect(&s, &QAbstractSocket::connected, &loop, [&] { finish(WaitEnd::Done); });
    } else if (what == Wait::Written) {
        QObject::connect(&s, &QIODevice::bytesWritten, &loop, [&] { finish(WaitEnd::Done); });
    } else {
        QObject::connect(&s, &QIODevice::readyRead, &loop, [&] { finish(WaitEnd::Done); });
    }
    QObject::connect(&s, &QAbstractSocket::errorOccurred, &loop, [&] { finish(WaitEnd::Failed); });
    QObject::connect(&s, &QAbstractSocket::disconnected, &loop, [&] { finish(WaitEnd::Failed); });
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] { finish(WaitEnd::TimedOut); });
    bound.start(timeoutMs);
    {
        const QScopedValueRollback<QEventLoop*> current(m_waitLoop, &loop);
        loop.exec();
    }
    return m_cancelled ? WaitEnd::Cancelled : end;
}

bool HeadOfficeLink::cancel()
{
    if (!m_waitLoop) {
        return false;
    }
    m_cancelled = true;
    m_waitLoop->quit();
    return true;
}

void HeadOfficeLink::close()
{
    if (!m_socket) {
        return;
    }
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write(protocol::frame(protocol::encode(protocol::makeSimple(Type::Close))));
        m_socket->waitForBytesWritten(200);
    }
    m_socket->abort();
    m_socket.reset();
}

} // namespace headoffice
