/*
 * Serves one database client on a dedicated thread. run adopts the socket descriptor and either
 * stalls the client or serves it. Serving starts with a login under a small frame limit and a
 * timeout. After that it loops: read a frame, check its type byte, decode it, run it on the
 * connection's Session, and send back either a simple reply or a prebuilt result frame. Every
 * socket wait is cut into short polls so that end() or a server stop is noticed. end() reaches the
 * running Session through a mutex-guarded pointer.
 */
#include "headoffice/server/ConnectionWorker.h"

#include <malloc.h>

#include "headoffice/server/ResultStream.h"
#include "headoffice/server/SocketIo.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <exception>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

// Every socket wait is capped at this, so ending() is checked again at least this often.
constexpr int PollMs = 200;

// The largest answer buffer a connection keeps for its next answer.
constexpr qsizetype MaxSpareAnswer = 32 * 1024 * 1024;

// Oracle's codes and texts for the refusals at connect time.
constexpr int OraLogonDenied = 1017;
constexpr int OraUnknownSid = 12505;
constexpr int OraNotConnected = 3114;
constexpr int OraProtocol = 3137;
constexpr int OraInternal = 600;

// An unreadable type byte (nullopt) maps to Ok, which is not a request, so it is refused like any
// other non-request.
bool isRequest(std::optional<Type> t)
{
    switch (t.value_or(Type::Ok)) {
    case Type::Execute:
    case Type::Begin:
    case Type::Commit:
    case Type::Rollback:
    case Type::Control:
    case Type::Close:
    case Type::Login:
        return true;
    default:
        return false;
    }
}

Message protocolError(const QString& what)
{
    return protocol::makeError(OraProtocol, QStringLiteral("malformed packet from client: %1").arg(what));
}

} // namespace

ConnectionWorker::ConnectionWorker(qintptr descriptor, const QHostAddress& peer, std::shared_ptr<ServerContext> context,
                                   QObject* parent)
    : QThread(parent)
    , m_descriptor(descriptor)
    , m_peer(peer)
    , m_context(std::move(context))
{
}

// The flag is set before the lock is taken. serve publishes its session under the same lock and
// then checks the flag, so either end() stops the session or serve sees the flag. No statement can
// slip between the two.
void ConnectionWorker::end()
{
    m_ended = true;
    QMutexLocker lock(&m_sessionMutex);
    if (m_session) {
        m_session->stop();
    }
}

// The socket is created on this thread so that it is owned here. The stall rule is read only once,
// when the connection starts.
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
    const int fd = int(socket.socketDescriptor());
    char buffer[16 * 1024];
    for (;;) {
        // Frames already buffered are handed out before closure is checked, so a request sent just
        // before the client closed is still returned.
        if (auto frame = reader.next()) {
            *payload = *frame;
            return ReadStatus::Frame;
        }
        if (reader.oversized()) {
            return ReadStatus::Bad;
        }
        if (ending() || socket.state() != QAbstractSocket::ConnectedState) {
            return ReadStatus::Closed;
        }
        if (deadline.hasExpired()) {
            return ReadStatus::TimedOut;
        }
        const qint64 left = deadline.remainingTime();
        qsizetype got = 0;
        // A forever deadline gives a negative remaining time and polls PollMs. Otherwise the poll
        // is the smaller of the two: 1000 ms left polls 200, and 50 ms left polls 50.
        switch (socketio::readSome(fd, left < 0 ? PollMs : int(qMin<qint64>(PollMs, left)), buffer, sizeof buffer, &got)) {
        case socketio::Read::Data:
            reader.append(buffer, got);
            break;
        case socketio::Read::Nothing:
            break;
        case socketio::Read::Closed:
            return ReadStatus::Closed;
        }
    }
}

bool ConnectionWorker::send(QTcpSocket& socket, const Message& m)
{
    return sendFrame(socket, protocol::encodeFrame(m));
}

bool ConnectionWorker::sendFrame(QTcpSocket& socket, const QByteArray& frame)
{
    const int fd = int(socket.socketDescriptor());
    const char* data = frame.constData();
    qsizetype left = frame.size();
    for (;;) {
        if (ending() || socket.state() != QAbstractSocket::ConnectedState) {
            return false;
        }
        // writeSome advances data and left. After Blocked the loop checks ending() again, so a
        // client that stops reading cannot hold the thread past end().
        switch (socketio::writeSome(fd, PollMs, &data, &left)) {
        case socketio::Write::Done:
            return true;
        case socketio::Write::Blocked:
            break;
        case socketio::Write::Failed:
            return false;
        }
    }
}

void ConnectionWorker::stall(QTcpSocket& socket)
{
    // Takes whatever the client sends and never answers, until it gives up.
    const int fd = int(socket.socketDescriptor());
    char buffer[16 * 1024];
    qsizetype got = 0;
    // Incoming data is read and discarded; only closure, end() or a server stop lets this return.
    while (!ending() && socket.state() == QAbstractSocket::ConnectedState) {
        if (socketio::readSome(fd, PollMs, buffer, sizeof buffer, &got) == socketio::Read::Closed) {
            return;
        }
    }
}

// The checks run in order: type byte, decode, protocol version, SID, account, then session
// creation. Each refusal sends one error where it can and returns null. m_loggedIn is set only
// after the Ok has been sent.
std::unique_ptr<Session> ConnectionWorker::login(QTcpSocket& socket, protocol::FrameReader& reader)
{
    QByteArray payload;
    if (readFrame(socket, reader, m_context->loginTimeoutMs, &payload) != ReadStatus::Frame) {
        return nullptr;
    }
    // Nothing but a login is decoded before one has succeeded.
    if (protocol::peekType(payload) != Type::Login) {
        send(socket, protocolError(QStringLiteral("expected a login")));
        return nullptr;
    }
    const std::optional<Message> login = protocol::decode(payload);
    if (!login) {
        send(socket, protocolError(QStringLiteral("undecodable login")));
        return nullptr;
    }
    if (login->login.version != protocol::Version) {
        send(socket, protocolError(QStringLiteral("unsupported protocol version")));
        return nullptr;
    }
    // The listener checks the SID before the account, as Oracle's does.
    if (login->login.sid.trimmed().compare(m_context->sid.trimmed(), Qt::CaseInsensitive) != 0) {
        send(socket, protocol::makeError(OraUnknownSid,
                                         QStringLiteral("TNS:listener does not currently know of SID given in connect descriptor")));
        return nullptr;
    }
    if (!m_context->checkLogin(login->login.account, login->login.password)) {
        send(socket, protocol::makeError(OraLogonDenied, QStringLiteral("invalid username/password; logon denied")));
        return nullptr;
    }
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(m_context->store);
        session->setLimits(m_context->limitsFor(login->login.timeoutMs));
    } catch (const OraError& e) {
        send(socket, protocol::makeError(e.code, e.message));
        return nullptr;
    } catch (const std::exception& e) {
        send(socket, protocol::makeError(OraInternal, QString::fromLocal8Bit(e.what())));
        return nullptr;
    }
    if (!send(socket, protocol::makeSimple(Type::Ok))) {
        return nullptr;
    }
    m_loggedIn = true;
    return session;
}

void ConnectionWorker::serve(QTcpSocket& socket)
{
    // The reader accepts only login-sized frames until the login succeeds; the limit is raised
    // below.
    protocol::FrameReader reader(protocol::MaxLoginFrame);
    std::unique_ptr<Session> session = login(socket, reader);
    if (!session) {
        return;
    }
    reader.setLimit(protocol::MaxRequestFrame);
    {
        QMutexLocker lock(&m_sessionMutex);
        m_session = session.get();
        if (m_ended) {
            m_session->stop();
        }
    }
    // Declared after session, so it is destroyed first. The published pointer is therefore cleared
    // before the Session is freed, on every exit path, and end() can never stop a freed session.
    struct Forget
    {
        ConnectionWorker* w;
        ~Forget()
        {
            QMutexLocker lock(&w->m_sessionMutex);
            w->m_session = nullptr;
        }
    } forget{this};

    QByteArray payload;
    QByteArray spare;  // the last answer's buffer, written into again
    // Counts only Execute requests, starting at 1; the failure rules pick their target statement
    // by this number.
    int statementNo = 0;
    for (;;) {
        const ReadStatus status = readFrame(socket, reader, -1, &payload);
        if (status == ReadStatus::Bad) {
            break; // a frame over the limit: the stream cannot be trusted any more
        }
        if (status != ReadStatus::Frame) {
            break;
        }
        // Only requests are decoded; a client sending anything else (a
        // result, say) is cut off before its message costs any memory.
        if (!isRequest(protocol::peekType(payload))) {
            send(socket, protocolError(QStringLiteral("not a request")));
            break;
        }
        const std::optional<Message> request = protocol::decode(payload);
        if (!request) {
            send(socket, protocolError(QStringLiteral("undecodable request")));
            break;
        }
        Message reply = protocol::makeSimple(Type::Ok);
        QByteArray answer;  // a result's frame, written as its rows were read
        try {
            switch (request->type) {
            case Type::Execute: {
                ++statementNo;
                const FailureRules rules = m_context->failures.rules();
                switch (rules.actionFor(statementNo, request->execute.sql)) {
                case FailureRules::Action::Drop:
                    // The socket leaves the connected state, so the check below ends the loop
                    // without a reply.
                    socket.abort();
                    break;
                case FailureRules::Action::Stall:
                    stall(socket);
                    break;
                case FailureRules::Action::Fail:
                    reply = protocol::makeError(rules.failCode, rules.failText);
                    break;
                case FailureRules::Action::Run:
                    // The spare buffer is moved in. If the statement throws, answer stays empty
                    // and the error reply is sent instead.
                    answer = runStatement(*session, request->execute, std::move(spare));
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
                // No Ok follows, because the socket is no longer connected when the send check
                // runs.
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
        // A result frame that was already built is sent as it is; otherwise the simple reply is
        // encoded now.
        if (socket.state() != QAbstractSocket::ConnectedState
            || !(answer.isEmpty() ? send(socket, reply) : sendFrame(socket, answer))) {
            break;
        }
        // Kept while it is of a usual size; one huge answer's memory goes with it.
        const bool large = answer.capacity() > MaxSpareAnswer || reply.type == Type::Error;
        // A 40 MiB answer is over the 32 MiB limit, so it is dropped rather than kept, and the
        // heap is trimmed. An error reply also trims, even though it has no answer buffer.
        spare = answer.capacity() <= MaxSpareAnswer ? std::move(answer) : QByteArray();
        // After a huge answer or a failed statement (a sort stopped by its
        // limit, say) the free memory of the thread's heap goes back too.
        if (large)
            ::malloc_trim(0);
    }

    // A connection that ends any other way than by commit leaves nothing behind.
    try {
        // This runs after any break from the loop, whether from a drop, a closed socket, a
        // malformed frame or end().
        if (session->inTransaction()) {
            session->rollback();
        }
    } catch (...) {
    }
}

// Converts the wire binds to engine binds, with out-binds kept. Rows are written into the reused
// buffer as the statement produces them, and finish turns the outcome into the frame to send.
QByteArray ConnectionWorker::runStatement(Session& session, const protocol::Execute& ex, QByteArray spare)
{
    QList<Bind> binds;
    binds.reserve(ex.binds.size());
    for (const protocol::WireBind& b : ex.binds) {
        binds.append(Bind{b.name, b.value, b.out});
    }
    ResultStream rows(std::move(spare));
    const ExecResult r = session.execute(ex.sql, binds, rows);
    return rows.finish(r);
}

} // namespace headoffice
