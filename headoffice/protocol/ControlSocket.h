#pragma once

// The stand-in's control socket: a local (Unix-domain) socket beside its
// configuration file, owner-only, on which a client that logs in with the
// configured account sends failure-plan tokens. It works while the database
// port refuses or stalls new connections, so "refuse" and "stall" can be
// lifted again. Same frames and messages as the database port; only Login,
// Control and Close are taken.

#include <QString>

namespace headoffice::protocol {

// The control socket of the server started with this configuration file,
// unless the file names another (key ControlSocket).
inline QString defaultControlSocket(const QString& configFile)
{
    return configFile + QStringLiteral(".control");
}

} // namespace headoffice::protocol
