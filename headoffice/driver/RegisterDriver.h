#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// The name the head-office stand-in's driver is registered under.
inline constexpr const char* HeadOfficeDriverName = "QTALLYRAHO";

// Registers the driver with Qt SQL; safe to call more than once.
void registerHeadOfficeDriver();

// Tells the stand-in behind an open connection of this driver to change its
// failures on demand (tokens as the server's --failure option). For tests.
bool sendHeadOfficeControl(const QSqlDatabase& db, const QStringList& tokens, QString* error);

// The same over the stand-in's local control socket (see
// headoffice/protocol/ControlSocket.h), which works while the database port
// refuses or stalls new connections; logs in with the configured account.
bool sendHeadOfficeControlLocal(const QString& socketPath, const QString& account, const QString& password,
                                const QString& sid, const QStringList& tokens, int timeoutMs, QString* error);
