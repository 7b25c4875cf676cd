#pragma once

// The stand-in's control socket: a local (Unix-domain) socket beside its
// configuration file, owner-only, on which a client that logs in with the
// configured account sends failure-plan tokens. It works while the database
// port refuses or stalls new connections, so "refuse" and "stall" can be
// lifted again. Same frames and messages as the database port; only Login,
// Control and Close are taken.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace headoffice::protocol {

// The control socket of the server started with this configuration file:
// `configured` (the file's key ControlSocket; relative to the file's folder),
// or the file's own path + ".control". Always an absolute path: a local
// socket's relative name would be looked up in the temporary folder, not
// beside the file, and server and client started from different folders
// would miss each other.
inline QString controlSocketPath(const QString& configFile, const QString& configured = QString())
{
    const QFileInfo config(configFile);
    if (configured.isEmpty())
        return config.absoluteFilePath() + QStringLiteral(".control");
    return QDir::cleanPath(config.absoluteDir().absoluteFilePath(configured));
}

} // namespace headoffice::protocol
