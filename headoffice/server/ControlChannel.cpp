/*
 * Runs the local control socket on the event loop instead of on a dedicated thread. Each
 * connection gets its own frame reader and login flag, shared by its login timer and its readyRead
 * handler. Before login only a Login frame is accepted. After login only Control and Close are
 * accepted, and each Control is handed to the apply callback. Anything unexpected gets an error,
 * and the connection is closed.
 */
#include "headoffice/server/ControlChannel.h"

#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"

#include <QLocalSocket>
#include <QTimer>

namespace headoffice {

using protocol::Message;
using protocol::Type;

namespace {

void reply(QLocalSocket* socket, const Message& m)
{
    socket->write(protocol::frame(protocol::encode(m)));
    socket->flush();
}

void refuse(QLocalSocket* socket, int code, const QString& text)
{
    reply(socket, protocol::makeError(code, text));
    socket->disconnectFromServer();
}

} // namespace

ControlChannel::ControlChannel(std::shared_ptr<ServerContext> context, Apply apply, QObject* parent)
    : QLocalServer(parent)
    , m_context(std::move(context))
    , m_apply(std::move(apply))
{
    // Only the user who runs the server may connect to the socket file.
    setSocketOptions(QLocalServer::UserAccessOption);
    connect(this, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = nextPendingConnection()) {
            serve(s);
        }
    });
}

bool ControlChannel::start(const QString& path, QString* error)
{
    {
        // A socket file nobody answers on is left from a server that ended.
        QLocalSocket probe;
        probe.connectToServer(path);
        // An answer within 500 ms means a live server owns the path. Silence means the file is
        // stale, and it is removed before listening.
        if (probe.waitForConnected(500)) {
            *error = QStringLiteral("another server already uses the control socket %1").arg(path);
            return false;
        }
    }
    QLocalServer::removeServer(path);
    if (!listen(path)) {
        *error = QStringLiteral("cannot open the control socket %1: %2").arg(path, errorString());
        return false;
    }
    return true;
}

void ControlChannel::serve(QLocalSocket* socket)
{
    // The lambdas below use the socket as their context, so they go away with it.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto reader = std::make_shared<protocol::FrameReader>(protocol::MaxLoginFrame);
    auto loggedIn = std::make_shared<bool>(false);
    // Like the database port: whoever does not log in soon is let go.
    QTimer::singleShot(m_context->loginTimeoutMs, socket, [socket, loggedIn] {
        if (!*loggedIn) {
            socket->abort();
        }
    });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader, loggedIn] {
        reader->append(socket->readAll());
        while (std::optional<QByteArray> payload = reader->next()) {
            const std::optional<Type> type = protocol::peekType(*payload);
            // A second Login after a successful one is not expected and is refused as malformed.
            const bool expected = *loggedIn ? (type == Type::Control || type == Type::Close) : type == Type::Login;
            const std::optional<Message> m = expected ? protocol::decode(*payload) : std::nullopt;
            if (!m) {
                refuse(socket, 3137, QStringLiteral("malformed packet from client: not a control request"));
                // Returning leaves any frames still buffered unread, since the socket is closing.
                return;
            }
            if (m->type == Type::Close) {
                socket->disconnectFromServer();
                return;
            }
            if (m->type == Type::Login) {
                // A wrong version, a wrong SID and bad credentials all get the same logon-denied
                // reply.
                if (m->login.version != protocol::Version
                    || m->login.sid.trimmed().compare(m_context->sid.trimmed(), Qt::CaseInsensitive) != 0
                    || !m_context->checkLogin(m->login.account, m->login.password)) {
                    refuse(socket, 1017, QStringLiteral("invalid username/password; logon denied"));
                    return;
                }
                *loggedIn = true;
                reply(socket, protocol::makeSimple(Type::Ok));
                continue;
            }
            QString error;
            reply(socket, m_apply(m->control, &error) ? protocol::makeSimple(Type::Ok) : protocol::makeError(600, error));
        }
        // The limit stays MaxLoginFrame for the whole connection, so control requests must fit
        // within it as well.
        if (reader->oversized()) {
            socket->abort();
        }
    });
}

} // namespace headoffice
