#pragma once

// The server's end of the control socket (headoffice/protocol/ControlSocket.h):
// it lives in the server's thread, reads each local client's few small
// messages from the event loop, and applies the tokens as a control request
// over the database port would.

#include "headoffice/server/ServerContext.h"

#include <QLocalServer>

#include <functional>
#include <memory>

namespace headoffice {

class ControlChannel : public QLocalServer
{
    Q_OBJECT
public:
    using Apply = std::function<bool(const QStringList& tokens, QString* error)>;

    ControlChannel(std::shared_ptr<ServerContext> context, Apply apply, QObject* parent = nullptr);

    // Listens on path (owner-only); a stale socket file of an ended server is replaced.
    bool start(const QString& path, QString* error);

private:
    void serve(QLocalSocket* socket);

    std::shared_ptr<ServerContext> m_context;
    Apply m_apply;
};

} // namespace headoffice
