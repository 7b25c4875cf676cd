#pragma once

#include <QString>
#include <QStringList>

// The machine's Firebird server as the localdb tests use it, brought up through
// scripts/firebird.sh. The SYSDBA password is read from the server's own password
// file and handed to the code under test, never printed.
namespace LocalServer {

// Runs scripts/firebird.sh with `args`; false with the script's output in `output`.
bool script(const QStringList& args, QString* output = nullptr);

// Starts the server when it is down and makes it read aliases.conf of its root
// directory. False with a reason when the server cannot be had.
bool bringUp(QString& reason);

QString sysdbaPassword();

// The server's root directory, without a closing separator.
QString rootDirectory();
QString aliasFile();

// Creates a POS database of `division` at `path` (replacing one that is there).
bool createPosDatabase(const QString& path, const QString& division);

// Lets the server's user reach files below `dir` (temporary folders are private).
void openToServer(const QString& dir);

// DVC_NM of row 10025 in the database the connection string names, through the
// local server; empty with `error` set on failure.
QString division(const QString& database, QString* error = nullptr);

} // namespace LocalServer
