/*
 * Builds the SQL text the installation check sends: fixed queries for the local POS tables, a
 * head-office round trip, and two head-office slot queries that share one WHERE clause, so
 * SlotKeys and Slots select the same slots. Values are passed through SqlQuote; the ERP link name
 * is spliced in as given, so the caller checks it first (the reader uses ErpSql::IsPlainLinkName).
 * Each function only returns text; the caller's session runs it.
 */
#include "check/CheckStatements.h"

#include "support/SqlText.h"

namespace {

// Ors the owner condition with one (store, POS) condition per extra pair and wraps the whole in
// parentheses, so the AND joins that Slots appends apply to every alternative and not only to the
// last OR branch. With computer PC1 and one pair (A, 01) it yields ((OWNER_COMPUTER=PC1) OR
// (AUTH_STORE_IDX=A AND POS_NO=01)), each value quoted by SqlQuote; with no pairs only the owner
// condition remains.
QString slotFilter(const QString& computer, const QList<QPair<QString, QString>>& extra)
{
    QString where = QStringLiteral("(EAC.OWNER_COMPUTER=") + SqlQuote(computer) + QLatin1Char(')');
    for (const auto& [store, pos] : extra) {
        where += QStringLiteral(" OR (EAC.AUTH_STORE_IDX=") + SqlQuote(store) + QStringLiteral(" AND EAC.POS_NO=")
            + SqlQuote(pos) + QLatin1Char(')');
    }
    // The trailing space lets callers append "AND …" or "ORDER BY …" directly.
    return QLatin1Char('(') + where + QStringLiteral(") ");
}

} // namespace

namespace CheckSql {

QString LocalStores()
{
    return QStringLiteral("SELECT STORE_CD, USE_YN, SEND_YN FROM CM_STORE");
}

QString LocalPoses()
{
    return QStringLiteral("SELECT STORE_CD, POS_NO, USE_YN, SEND_YN FROM SS_MASTER");
}

QString HeadOfficePing()
{
    return QStringLiteral("SELECT SYSDATE FROM DUAL");
}

// Inner joins over store, brand, franchise and name server, so a slot missing any of them yields
// no row here. Both slot queries order by AUTHCONFIRM_IDX.
QString Slots(const QString& computer, const QList<QPair<QString, QString>>& extra)
{
    return QStringLiteral(
               "SELECT EAC.AUTHCONFIRM_IDX, EAC.STATE, EAC.OWNER_COMPUTER, EAC.POS_NO, EAC.POS_VERSION_MAJOR, "
               "ESI.STORE_IDX, ESI.STORE_NM, ESI.CEO_NM, ESI.BIZ_NO, ESI.TEL_NO, ESI.CP_NO, ESI.ZIP_NO, ESI.ADDR, "
               "ESI.EMAIL_ADDR, ESI.HOME_PAGE, ESI.VAN_ID, EB.BRAND_IDX, EB.BRAND_NM, EF.FRANCHISE_IDX, "
               "EN.SERVER_IDX, EN.SERVER_IP, EN.SERVER_ID, EN.SERVER_PWD, EN.SERVER_DBLINK "
               "FROM ECM_AUTH_CONFIRM EAC, ECM_STORE_INFO ESI, ECM_BRAND EB, ECM_FRANCHISE EF, ECM_NAMESERVER EN "
               "WHERE ")
        + slotFilter(computer, extra)
        + QStringLiteral("AND ESI.STORE_IDX=EAC.AUTH_STORE_IDX AND EB.BRAND_IDX=ESI.BRAND_IDX "
                         "AND EF.FRANCHISE_IDX=EB.FRANCHISE_IDX AND EN.SERVER_IDX=EF.BRAND_NAMESERVER "
                         "ORDER BY EAC.AUTHCONFIRM_IDX");
}

QString SlotKeys(const QString& computer, const QList<QPair<QString, QString>>& extra)
{
    return QStringLiteral("SELECT EAC.AUTHCONFIRM_IDX, EAC.STATE, EAC.OWNER_COMPUTER, EAC.AUTH_STORE_IDX, EAC.POS_NO, "
                          "EAC.POS_VERSION_MAJOR "
                          "FROM ECM_AUTH_CONFIRM EAC WHERE ")
        + slotFilter(computer, extra) + QStringLiteral("ORDER BY EAC.AUTHCONFIRM_IDX");
}

// A UNION ALL of the store row and the POS row, tagged 'S' or 'P' in KIND; a row absent from the
// ERP side simply produces no line of that kind. The quoted store key is built once and used in
// both halves.
QString ErpRows(const QString& link, const QString& storeIdx, const QString& posNo)
{
    const QString store = SqlQuote(storeIdx);
    return QStringLiteral("SELECT 'S' KIND, USE_YN, SEND_YN FROM CM_STORE@") + link + QStringLiteral(" WHERE STORE_IDX=")
        + store + QStringLiteral(" UNION ALL SELECT 'P' KIND, USE_YN, SEND_YN FROM SS_MASTER@") + link
        + QStringLiteral(" WHERE STORE_IDX=") + store + QStringLiteral(" AND POS_NO=") + SqlQuote(posNo);
}

} // namespace CheckSql
