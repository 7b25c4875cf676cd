#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The two flags of a store or POS row (local or in the ERP database).
struct TRowFlags
{
    QString useYn;
    QString sendYn;
};

// What the check reads of the local POS database.
struct TLocalRows
{
    QHash<QString, TRowFlags> stores;                // by STORE_CD
    QHash<QPair<QString, QString>, TRowFlags> poses; // by (STORE_CD, POS_NO)

    std::optional<TRowFlags> store(const QString& storeCd) const;
    std::optional<TRowFlags> pos(const QString& storeCd, const QString& posNo) const;
};

// True when the row is there and in use.
inline bool InUse(const std::optional<TRowFlags>& row)
{
    return row && row->useYn == QLatin1String("Y");
}

// The local POS database as the check reaches it: "LOCALHOST:TYRA_SVR" as
// SYSDBA (password: the site setting LocalDBAdminPassword), the same way the
// commands reach it. Opened for one check or one repair and closed after.
class TLocalPosDatabase
{
public:
    TLocalPosDatabase();
    // Works on a connection someone else opened and will close (a worker's).
    explicit TLocalPosDatabase(const QString& connectionName);
    ~TLocalPosDatabase();
    TLocalPosDatabase(const TLocalPosDatabase&) = delete;
    TLocalPosDatabase& operator=(const TLocalPosDatabase&) = delete;

    // False with the driver's text.
    bool open(QString& error);
    void close();

    // The division option (row 10025): `found` false when the row is missing.
    bool readDivision(bool& found, QString& division, QString& error);
    bool readRows(TLocalRows& rows, QString& error);

    // Runs the statements in one transaction: all of them or none.
    bool writeTogether(const QStringList& statements, QString& error);

private:
    QString m_name;
    bool m_owned = true;
};
