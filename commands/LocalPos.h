#pragma once

#include "commands/InstallRecord.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlError;

// The local POS database as the commands use it: the connection IBDatabase1 to
// "LOCALHOST:TYRA_SVR" (the alias on this computer's Firebird server) as
// SYSDBA (password: the site setting LocalDBAdminPassword), opened by each operation and closed before it returns; its
// transaction IBTransaction1; IBQuery1 for single-row reads and IBSQL1 for the
// writes, both in that transaction. Nothing is ever deleted locally.
//
// Each operation shows its own failure message and returns false; none throws.
class TLocalPos : public QObject
{
    Q_OBJECT

public:
    using MessageBox = std::function<int(const QString& text, int kind)>;

    TLocalPos(MessageBox showMessageBox, QObject* parent = nullptr);
    ~TLocalPos() override;

    // The database the connection names; "LOCALHOST:TYRA_SVR".
    static QString DatabaseName() { return QStringLiteral("LOCALHOST:TYRA_SVR"); }

    // True when the local POS database accepts a connection; silent.
    bool IsLocalDBActive();
    // The division stored in the POS database ("SERVICE" for a restaurant, also
    // when the option row holds no name); empty when it cannot be read.
    void ReadLocalDivision(QString& division);

    // Inserts or reactivates the store and its POS in one local transaction.
    bool RegisterLocalStore(const TInstallRecord& record);
    // Deactivates both rows in one local transaction.
    bool ReleaseLocalStore(const TInstallRecord& record);

    // Named parts of the connection, found by objectName like the window's controls.
    QObject* IBDatabase1 = nullptr;
    QObject* IBTransaction1 = nullptr;
    QObject* IBQuery1 = nullptr;
    QObject* IBSQL1 = nullptr;

private:
    // Opens the connection; false with the driver's text when it failed.
    bool connectDatabase(QString& error);
    void disconnectDatabase();
    QSqlDatabase database() const;
    // The first column of the first row, read as a number; 0 when there is none.
    // False with the error when the statement failed.
    bool readCount(const QString& sql, qint64& count, QSqlError& error);
    bool execWrite(const QString& sql, QSqlError& error);
    // Runs the writes in one local transaction; false with the error, and
    // `lost` when even the rollback failed (the connection is gone).
    bool writeTogether(const QStringList& writes, QSqlError& error, bool& lost);
    // One provisioning call: connects (the connect message when that fails),
    // runs the work, shows the connect message when the connection was lost
    // or the work's own failure text otherwise, and always disconnects.
    bool provision(const QString& connectFailed, const std::function<QString(const QSqlError&)>& failedText,
                   const std::function<bool(QSqlError&, bool&)>& work);
    int message(const QString& text);

    MessageBox m_showMessageBox;
    QString m_connectionName;
};
