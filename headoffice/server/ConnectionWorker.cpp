#include "headoffice/server/ConnectionWorker.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <exception>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

constexpr int PollMs = 200;

// Oracle's codes and texts for the refusals at connect time.
constexpr int OraLogonDenied = 1017;
constexpr int OraUnknownSid = 12505;
constexpr int OraNotConnected = 3114;
constexpr int OraProtocol = 3137;
constexpr int OraInternal = 600;

Message protocolError(const QString& what)
{
    return protocol::makeError(OraProtocol, QStringLiteral("malformed packet from client: %1").arg(what));
}

} // namespace

ConnectionWorker::ConnectionWorker(qintptr descriptor, std::shared_ptr<ServerContext> context, QObject* parent)
    : QThread(parent)
    , m_descriptor(descriptor)
    , m_context(std::move(context))
{
}

void ConnectionWorker::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_descriptor)) {
        return;
    }
    try {
        if (m_context->failures.rules().stallConnections) {
            stall(socket);
        } else {
            serve(socket);
        }
    } catch (...) {
        // A connection thread never takes the server down with it.
    }
    socket.abort();
}

ConnectionWorker::ReadStatus ConnectionWorker::readFrame(QTcpSocket& socket, protocol::FrameReader& reader,
                                                         int timeoutMs, QByteArray* payload)
{
    QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    for (;;) {
        if (auto frame = reader.next()) {
            *payload = *frame;
            return ReadStatus::Frame;
        }
        if (reader.oversized()) {
            return ReadStatus::Bad;
        }
        if (m_context->stopping) {
            return ReadStatus::Closed;
        }
        if (socket.bytesAvailable() > 0) {
            reader.append(socket.readAll());
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState) {
            return ReadStatus::Closed;
        }
        if (deadline.hasExpired()) {
            return ReadStatus::TimedOut;
        }
        if (socket.waitForReadyRead(PollMs)) {
            reader.append(socket.readAll());
        } else if (socket.error() != QAbstractSocket::SocketTimeoutError
                   && socket.error() != QAbstractSocket::UnknownSocketError) {
            return ReadStatus::Closed;
        }
    }
}

bool ConnectionWorker::send(QTcpSocket& socket, const Message& m)
{
    socket.write(protocol::frame(protocol::encode(m)));
    while (socket.bytesToWrite() > 0) {
        if (m_context->stopping || socket.state() != QAbstractSocket::ConnectedState) {
            return false;
        }
        if (!socket.waitForBytesWritten(PollMs) && socket.error() != QAbstractSocket::SocketTimeoutError
            && socket.error() != QAbstractSocket::UnknownSocketError) {
            return false;
        }
    }
    return true;
}

void ConnectionWorker::stall(QTcpSocket& socket)
{
    // Takes whatever the client sends and never answers, until it gives up.
    while (!m_context->stopping && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(PollMs)) {
            socket.readAll();
        } else if (socket.error() != QAbstractSocket::SocketTimeoutError
                   && socket.error() != QAbstractSocket::UnknownSocketError) {
            return;
        }
    }
}

void ConnectionWorker::serve(QTcpSocket& socket)
{
    protocol::FrameReader reader(protocol::MaxRequestFrame);
    QByteArray payload;

    // Login first; the listener checks the SID before the account, as Oracle's does.
    if (readFrame(socket, reader, m_context->loginTimeoutMs, &payload) != ReadStatus::Frame) {
        return;
    }
    const std::optional<Message> login = protocol::decode(payload);
    if (!login || login->type != Type::Login) {
        send(socket, protocolError(QStringLiteral("expected a login")));
        return;
    }
    if (login->login.version != protocol::Version) {
        send(socket, protocolError(QStringLiteral("unsupported protocol version")));
        return;
    }
    if (login->login.sid.trimmed().compare(m_context->sid.trimmed(), Qt::CaseInsensitive) != 0) {
        send(socket, protocol::makeError(OraUnknownSid,
                                         QStringLiteral("TNS:listener does not currently know of SID given in connect descriptor")));
        return;
    }
    if (!m_context->checkLogin(login->login.account, login->login.password)) {
        send(socket, protocol::makeError(OraLogonDenied, QStringLiteral("invalid username/password; logon denied")));
        return;
    }

    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(m_context->store);
    } catch (const OraError& e) {
        send(socket, protocol::makeError(e.code, e.message));
        return;
    } catch (const std::exception& e) {
        send(socket, protocol::makeError(OraInternal, QString::fromLocal8Bit(e.what())));
        return;
    }
    if (!send(socket, protocol::makeSimple(Type::Ok))) {
        return;
    }

    int statementNo = 0;
    for (;;) {
        const ReadStatus status = readFrame(socket, reader, -1, &payload);
        if (status == ReadStatus::Bad) {
            break; // a frame over the limit: the stream cannot be trusted any more
        }
        if (status != ReadStatus::Frame) {
            break;
        }
        const std::optional<Message> request = protocol::decode(payload);
        if (!request) {
            send(socket, protocolError(QStringLiteral("undecodable request")));
            break;
        }
        Message reply = protocol::makeSimple(Type::Ok);
        try {
            switch (request->type) {
            case Type::Execute: {
                ++statementNo;
                const FailureRules rules = m_context->failures.rules();
                switch (rules.actionFor(statementNo, request->execute.sql)) {
                case FailureRules::Action::Drop:
                    socket.abort();
                    break;
                case FailureRules::Action::Stall:
                    stall(socket);
                    break;
                case FailureRules::Action::Fail:
                    reply = protocol::makeError(rules.failCode, rules.failText);
                    break;
                case FailureRules::Action::Run:
                    reply = runStatement(*session, request->execute);
                    break;
                }
                break;
            }
            case Type::Begin:
                session->begin();
                break;
            case Type::Commit:
                session->commit();
                break;
            case Type::Rollback:
                session->rollback();
                break;
            case Type::Control: {
                QString error;
                if (m_context->failures.apply(request->control, &error)) {
                    if (m_context->failuresChanged) {
                        m_context->failuresChanged();
                    }
                } else {
                    reply = protocol::makeError(OraInternal, error);
                }
                break;
            }
            case Type::Close:
                socket.disconnectFromHost();
                break;
            case Type::Login:
                reply = protocol::makeError(OraNotConnected, QStringLiteral("already logged on"));
                break;
            default:
                reply = protocolError(QStringLiteral("not a request"));
                break;
            }
        } catch (const OraError& e) {
            reply = protocol::makeError(e.code, e.message);
        } catch (const std::exception& e) {
            reply = protocol::makeError(OraInternal, QString::fromLocal8Bit(e.what()));
        }
        if (socket.state() != QAbstractSocket::ConnectedState || !send(socket, reply)) {
            break;
        }
    }

    // A connection that ends any other way than by commit leaves nothing behind.
    try {
        if (session->inTransaction()) {
            session->rollback();
        }
    } catch (...) {
    }
}

Message ConnectionWorker::runStatement(Session& session, const protocol::Execute& ex)
{
    QList<Bind> binds;
    binds.reserve(ex.binds.size());
    for (const protocol::WireBind& b : ex.binds) {
        binds.append(Bind{b.name, b.value, b.out});
    }
    const ExecResult r = session.execute(ex.sql, binds);
    Message m;
    m.type = Type::Result;
    m.result.columns = r.columns;
    m.result.rows = r.rows;
    m.result.rowsAffected = r.rowsAffected;
    for (const Bind& b : r.outBinds) {
        m.result.outBinds.append(protocol::WireBind{b.name, b.value, true});
    }
    return m;
}

} // namespace headoffice
