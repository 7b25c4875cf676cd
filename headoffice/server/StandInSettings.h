#pragma once

// The stand-in server's own configuration file. It holds the account's password,
// so it must be readable by its owner only; the server refuses a file that
// others may read, and no value of it is ever printed or logged.
//
// Format: one "Key=Value" a line; blank lines and lines starting with '#' or ';'
// are ignored; keys are case-sensitive.
//
//   Address=127.0.0.1      loopback address of both listeners
//   Port=15210             database port
//   Sid=TYRAHO             the one SID served
//   Account=TALLYRA        account name (compared without regard to case)
//   Password=...           its password (compared exactly)
//   World=/path            folder of the SQLite world (world.ini inside)
//   WebPort=15280          web root's port; 0 = no web root
//   WebRoot=/path          folder served over HTTP
//   UpdatePort=0           a second port serving the same web root; 0 = none
//   StatementLimitMs=20000 the longest a statement may run (ORA-01013 after it)
//   LockWaitMs=10000       the longest a statement waits for another session's lock (ORA-00054)
//   ControlSocket=/path    the local control socket (default: this file's path + ".control")

#include <QString>

namespace headoffice {

struct StandInSettings
{
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 15210;
    QString sid = QStringLiteral("TYRAHO");
    QString account;
    QString password;
    QString world;
    quint16 webPort = 0;
    QString webRoot;
    quint16 updatePort = 0;
    int statementLimitMs = 0;  // 0: the server's default
    int lockWaitMs = 0;        // 0: the server's default
    QString controlSocket;     // after load(): never empty

    // Reads the file; on failure returns false with the reason in *error
    // (which never quotes a value).
    bool load(const QString& path, QString* error);
};

} // namespace headoffice
