/*
 * Builds the SQL text that counts, inserts, activates and releases a store row and its POS row.
 * There are two dialects: one for the local POS database and one for the ERP tables reached
 * through the record's database link. Each value passes through SqlQuote, and lists are joined by
 * quotedList. posKey and table supply the shared WHERE clause and the qualified table name. Where
 * a statement sets SEND_YN, the local ones set 'N' and the ERP ones 'Y'. USE_YN is 'Y' on insert
 * and activate and 'N' on release.
 */
#include "commands/ProvisioningStatements.h"

#include "support/SqlText.h"

#include <QStringList>

namespace {

// Each value is quoted on its own and joined with bare commas, so the order of the list must match
// the column list it follows. An empty QString still takes its own place in the list.
QString quotedList(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& v : values) {
        quoted << SqlQuote(v);
    }
    return quoted.join(QLatin1Char(','));
}

// The column name is passed in because the local side keys the store by STORE_CD and the ERP side
// by STORE_IDX. The result has the form "WHERE STORE_CD=<store> AND POS_NO=<pos>", with no
// trailing space.
QString posKey(const QString& storeColumn, const TInstallRecord& r)
{
    return QStringLiteral("WHERE ") + storeColumn + QLatin1Char('=') + SqlQuote(r.storeIdx) + QStringLiteral(" ")
        + QStringLiteral("AND POS_NO=") + SqlQuote(r.posNo);
}

// Gives name@link followed by one space, so callers append WHERE or SET directly. The link goes in
// as it stands, unquoted; IsPlainLinkName is the check for a name that can stand this way.
QString table(const char* name, const QString& link)
{
    return QLatin1String(name) + QLatin1Char('@') + link + QLatin1Char(' ');
}

} // namespace

namespace LocalSql {

QString Division()
{
    return QStringLiteral("SELECT DVC_NM FROM SYSTEM_OPTION_LIST WHERE IDX=") + SqlQuote(QStringLiteral("10025"));
}

QString StoreCount(const TInstallRecord& r)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM CM_STORE WHERE STORE_CD=") + SqlQuote(r.storeIdx);
}

QString PosCount(const TInstallRecord& r)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM SS_MASTER ") + posKey(QStringLiteral("STORE_CD"), r);
}

QString StoreInsert(const TInstallRecord& r, const QString& storePassword)
{
    // The fifteen values line up one to one with the fifteen columns. ZIP_NO takes zipDigits()
    // rather than the raw field, BIGO gets an empty text, USE_YN 'Y', SEND_YN 'N' and VENID the
    // record's vanId.
    return QStringLiteral("INSERT INTO CM_STORE (STORE_CD,STORE_NM,CEO_NM,BIZ_NO,TEL_NO,CP_NO,ZIP_NO,ADDR,EMAIL_ADDR,"
                          "HOME_PAGE,PWD,BIGO,USE_YN,SEND_YN,VENID) VALUES (")
        + quotedList({r.storeIdx, r.storeNm, r.ceoNm, r.bizNo, r.telNo, r.cpNo, r.zipDigits(), r.addr, r.emailAddr,
                      r.homePage, storePassword, QString(), QStringLiteral("Y"), QStringLiteral("N"), r.vanId})
        + QLatin1Char(')');
}

QString StoreActivate(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE CM_STORE SET USE_YN='Y', SEND_YN='N' WHERE STORE_CD=") + SqlQuote(r.storeIdx);
}

QString PosInsert(const TInstallRecord& r)
{
    // AFF_NM gets the store name, POS_NM the computer name and TM_NO an empty text. USE_YN and
    // SEND_YN are not named, so the new row takes whatever the table gives those columns.
    return QStringLiteral("INSERT INTO SS_MASTER (POS_NO,AFF_NM,ERP_USE_YN,SPAD_USE_YN,VAN_GB,TM_NO,POS_NM,STORE_CD,"
                          "IP_ADDR) VALUES (")
        + quotedList({r.posNo, r.storeNm, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("NONE"), QString(),
                      r.computerName, r.storeIdx, r.ipAddress})
        + QLatin1Char(')');
}

QString PosActivate(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE SS_MASTER SET USE_YN='Y', SEND_YN='N' ") + posKey(QStringLiteral("STORE_CD"), r);
}

QString StoreRelease(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE CM_STORE SET USE_YN='N', SEND_YN='N' WHERE STORE_CD=") + SqlQuote(r.storeIdx);
}

QString PosRelease(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE SS_MASTER SET USE_YN='N', SEND_YN='N' ") + posKey(QStringLiteral("STORE_CD"), r);
}

// Counts rows of the same store that have a different POS_NO and USE_YN='Y'. The record's own slot
// is left out whatever its state.
QString OtherPosInUse(const TInstallRecord& r)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM SS_MASTER WHERE STORE_CD=") + SqlQuote(r.storeIdx)
        + QStringLiteral(" AND POS_NO<>") + SqlQuote(r.posNo) + QStringLiteral(" AND USE_YN='Y'");
}

} // namespace LocalSql

namespace ErpSql {

bool IsPlainLinkName(const QString& link)
{
    // The first character outside the set ends the scan with false. An empty name never enters the
    // loop, so it returns true.
    for (const QChar c : link) {
        const bool plain = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('$')
            || c == QLatin1Char('#') || c == QLatin1Char('.');
        if (!plain) {
            return false;
        }
    }
    return true;
}

QString StoreCount(const TInstallRecord& r)
{
    // table() ends with a space, so WHERE follows it directly, as in "... FROM CM_STORE@LINK WHERE
    // STORE_IDX=...".
    return QStringLiteral("SELECT COUNT(*) CNT FROM ") + table("CM_STORE", r.serverDblink) + QStringLiteral("WHERE STORE_IDX=")
        + SqlQuote(r.storeIdx);
}

QString PosCount(const TInstallRecord& r)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM ") + table("SS_MASTER", r.serverDblink)
        + posKey(QStringLiteral("STORE_IDX"), r);
}

QString StoreInsert(const TInstallRecord& r, const QString& storePassword)
{
    // The ERP row carries the store key twice, in STORE_IDX and STORE_CD, and is inserted with
    // both USE_YN and SEND_YN set to 'Y'.
    return QStringLiteral("INSERT INTO ") + table("CM_STORE", r.serverDblink)
        + QStringLiteral("(STORE_IDX,STORE_CD,STORE_NM,CEO_NM,BIZ_NO,TEL_NO,CP_NO,ZIP_NO,ADDR,EMAIL_ADDR,"
                         "HOME_PAGE,PWD,BIGO,USE_YN,SEND_YN,VENID) VALUES (")
        + quotedList({r.storeIdx, r.storeIdx, r.storeNm, r.ceoNm, r.bizNo, r.telNo, r.cpNo, r.zipDigits(), r.addr,
                      r.emailAddr, r.homePage, storePassword, QString(), QStringLiteral("Y"), QStringLiteral("Y"),
                      r.vanId})
        + QLatin1Char(')');
}

QString StoreActivate(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE ") + table("CM_STORE", r.serverDblink)
        + QStringLiteral("SET USE_YN='Y', SEND_YN='Y' WHERE STORE_IDX=") + SqlQuote(r.storeIdx);
}

QString PosInsert(const TInstallRecord& r)
{
    // Unlike the local insert, this one names USE_YN and SEND_YN and sets both to 'Y'. Its twelve
    // values match its twelve columns.
    return QStringLiteral("INSERT INTO ") + table("SS_MASTER", r.serverDblink)
        + QStringLiteral("(STORE_IDX,POS_NO,AFF_NM,ERP_USE_YN,SPAD_USE_YN,VAN_GB,TM_NO,POS_NM,STORE_CD,IP_ADDR,USE_YN,"
                         "SEND_YN) VALUES (")
        + quotedList({r.storeIdx, r.posNo, r.storeNm, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("NONE"),
                      QString(), r.computerName, r.storeIdx, r.ipAddress, QStringLiteral("Y"), QStringLiteral("Y")})
        + QLatin1Char(')');
}

QString PosActivate(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE ") + table("SS_MASTER", r.serverDblink) + QStringLiteral("SET USE_YN='Y', SEND_YN='Y' ")
        + posKey(QStringLiteral("STORE_IDX"), r);
}

QString StoreRelease(const TInstallRecord& r)
{
    // Releasing on the ERP side clears USE_YN but still sets SEND_YN to 'Y', as every ERP write
    // here does.
    return QStringLiteral("UPDATE ") + table("CM_STORE", r.serverDblink)
        + QStringLiteral("SET USE_YN='N', SEND_YN='Y' WHERE STORE_IDX=") + SqlQuote(r.storeIdx);
}

QString PosRelease(const TInstallRecord& r)
{
    return QStringLiteral("UPDATE ") + table("SS_MASTER", r.serverDblink) + QStringLiteral("SET USE_YN='N', SEND_YN='Y' ")
        + posKey(QStringLiteral("STORE_IDX"), r);
}

QString OtherPosInUse(const TInstallRecord& r)
{
    return QStringLiteral("SELECT COUNT(*) CNT FROM ") + table("SS_MASTER", r.serverDblink) + QStringLiteral("WHERE STORE_IDX=")
        + SqlQuote(r.storeIdx) + QStringLiteral(" AND POS_NO<>") + SqlQuote(r.posNo) + QStringLiteral(" AND USE_YN='Y'");
}

} // namespace ErpSql
