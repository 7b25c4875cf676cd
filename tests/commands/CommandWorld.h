#pragma once

#include "HeadOfficeFixture.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A row's USE_YN and SEND_YN side by side ("YY", "NN"), "-" for no row.
inline QString yn(const QSqlRecord& row)
{
    return row.isEmpty() ? QStringLiteral("-") : row.value(QStringLiteral("USE_YN")).toString().trimmed()
            + row.value(QStringLiteral("SEND_YN")).toString().trimmed();
}

class TfmTallyraAuthService;

// Everything a command touches, brought up for one test: the head-office
// stand-in with its demo world (slots bound to kComputer), a fresh POS database
// on the machine's Firebird server with TYRA_SVR pointing at it, a registry
// store in a temporary folder, and the console's main window with its settings
// file beside a copy of its executable's version.
//
// The alias file is restored when the world goes.
class CommandWorld
{
public:
    static const QString kComputer;
    static const QString kStorePassword;

    // Starts head office with these failure tokens; false with reason().
    bool start(const QStringList& failureTokens = {});
    ~CommandWorld();

    QString reason() const { return m_reason; }
    HeadOfficeFixture& ho() { return *m_ho; }
    TfmTallyraAuthService& window() { return *m_window; }

    // Logs the demo installer SEOUL01 in; false when the record panel did not open.
    bool login();
    // Lists the slots of one state code only (the state filter), as the
    // installer would pick it.
    bool filterState(const QString& code);
    // Makes the slot the grid's current row; false when the list does not hold it.
    bool select(const QString& authConfirmIdx);
    // Presses the command button with OK on every question and the store
    // confirmed as shown; returns the texts of the message boxes.
    QStringList press();

    // Head office, through the fixture's own session (committed at once).
    bool hoExec(const QString& sql);
    QSqlRecord hoRow(const QString& sql);
    int hoCount(const QString& sql);

    // The local POS database of the world, directly (not through the alias).
    bool localExec(const QString& sql);
    QSqlRecord localRow(const QString& sql);
    QString localDatabase() const { return m_posDb; }
    // Runs `sql` in a transaction of a second connection and keeps it open, as
    // the POS application holds a row it edits, until releaseLocalLock().
    bool holdLocalLock(const QString& sql);
    void releaseLocalLock();
    // Points TYRA_SVR at another file (for a local database that is not there);
    // the server sees the change at once.
    bool pointAliasAt(const QString& path);

    QString registryRoot() const { return m_registry.path(); }
    QString iniPath() const;

protected:
    // The server re-reads the alias file when its time stamp (whole seconds)
    // changes, so two writes within one second can leave it with the first.
    // Every write here gets a time stamp of its own that no other write had.
    static bool stampAliasFile();

private:
    QString m_reason;
    std::unique_ptr<HeadOfficeFixture> m_ho;
    std::unique_ptr<TfmTallyraAuthService> m_window;
    QTemporaryDir m_dir;
    QTemporaryDir m_registry;
    QString m_posDb;
    QByteArray m_savedAliases;
    bool m_aliasesSaved = false;
    QString m_lockConnection;
};
