/*
 * Reads head office for the check through a borrowed TOraSession: a round trip, the slot state
 * names, the slots in two passes (keys, then details), and each slot's ERP rows over its database
 * link. Each method times its own statements and adds the nanoseconds to m_elapsedNs, which
 * elapsedMs reports as the total waited across all calls. erpRows takes its link from a slot's
 * record, which only readSlots fills, and only for detailed slots. Failures come back as false or
 * an error string holding SqlErrorText of the query's last error; only ping tests the session
 * first.
 */
#include "check/HeadOfficeReader.h"

#include "check/CheckStatements.h"
#include "commands/ProvisioningStatements.h"
#include "records/RecordStatement.h"
#include "support/OraSession.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// Maps SQL NULL to a null QString, so an absent value reads as empty text.
QString text(const QSqlQuery& q, const char* column)
{
    const QVariant v = q.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

THeadOfficeReader::THeadOfficeReader(TOraSession* session)
    : m_session(session)
{
}

// Succeeds only when the statement runs and returns a row; ms is this call's own time, while the
// total also grows.
bool THeadOfficeReader::ping(qint64& ms, QString& error)
{
    if (!m_session || !m_session->Connected()) {
        error = QStringLiteral("본사 세션이 열려 있지 않습니다.");
        return false;
    }
    QElapsedTimer t;
    t.start();
    QSqlQuery q(m_session->database());
    const bool ok = m_session->exec(q, CheckSql::HeadOfficePing()) && q.next();
    m_elapsedNs += t.nsecsElapsed();
    ms = t.elapsed();
    if (!ok) {
        error = SqlErrorText(q.lastError());
    }
    return ok;
}

// Inserts code-to-name pairs from columns 0 and 1 without clearing `names`; a failed statement
// leaves it as it was.
bool THeadOfficeReader::stateNames(QHash<int, QString>& names, QString& error)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(m_session->database());
    q.setForwardOnly(true);
    const bool ok = m_session->exec(q, RecordStatement::AuthStateOptions());
    while (ok && q.next()) {
        names.insert(q.value(0).toInt(), q.value(1).toString());
    }
    m_elapsedNs += t.nsecsElapsed();
    if (!ok) {
        error = SqlErrorText(q.lastError());
    }
    return ok;
}

// First pass lists every slot from SlotKeys, including those whose store, brand, franchise or name
// server is missing; the second pass fills details from Slots into the slots with the same idx and
// marks them detailed. A slot absent from the second pass keeps detailed false and a record
// holding only keys.
bool THeadOfficeReader::readSlots(const QString& computer, const QList<QPair<QString, QString>>& extra,
                              QList<THoSlot>& result, QString& error)
{
    QElapsedTimer t;
    t.start();
    // Cleared first, so a failure in either pass leaves whatever was read before it.
    result.clear();
    QSqlQuery q(m_session->database());
    q.setForwardOnly(true);
    bool ok = m_session->exec(q, CheckSql::SlotKeys(computer, extra));
    while (ok && q.next()) {
        THoSlot s;
        s.idx = text(q, "AUTHCONFIRM_IDX");
        s.state = q.value(QStringLiteral("STATE")).toInt();
        // Trimmed, so the owner compares equal to the plain computer name.
        s.owner = text(q, "OWNER_COMPUTER").trimmed();
        s.storeIdx = text(q, "AUTH_STORE_IDX");
        s.posNo = text(q, "POS_NO");
        s.hardwareType = q.value(QStringLiteral("POS_VERSION_MAJOR")).toInt();
        s.record.authConfirmIdx = s.idx;
        s.record.state = s.state;
        s.record.storeIdx = s.storeIdx;
        s.record.posNo = s.posNo;
        result << s;
    }
    // The second statement runs on the same query object only after the first succeeded, so
    // lastError reports whichever one failed.
    if (ok) {
        ok = m_session->exec(q, CheckSql::Slots(computer, extra));
    }
    while (ok && q.next()) {
        const QString idx = text(q, "AUTHCONFIRM_IDX");
        // Every slot with this idx gets the details; the loop does not stop at the first match.
        for (THoSlot& s : result) {
            if (s.idx != idx) {
                continue;
            }
            TInstallRecord& r = s.record;
            s.detailed = true;
            r.storeNm = text(q, "STORE_NM");
            r.ceoNm = text(q, "CEO_NM");
            r.bizNo = text(q, "BIZ_NO");
            r.telNo = text(q, "TEL_NO");
            r.cpNo = text(q, "CP_NO");
            r.zipNo = text(q, "ZIP_NO");
            r.addr = text(q, "ADDR");
            r.emailAddr = text(q, "EMAIL_ADDR");
            r.homePage = text(q, "HOME_PAGE");
            r.vanId = text(q, "VAN_ID");
            r.serverDblink = text(q, "SERVER_DBLINK");
            r.brandIdx = text(q, "BRAND_IDX");
            r.franchiseIdx = text(q, "FRANCHISE_IDX");
            r.serverIdx = text(q, "SERVER_IDX");
            r.brandNm = text(q, "BRAND_NM");
            r.serverIp = text(q, "SERVER_IP");
            r.serverId = text(q, "SERVER_ID");
            r.serverPwd = text(q, "SERVER_PWD");
        }
    }
    m_elapsedNs += t.nsecsElapsed();
    if (!ok) {
        error = SqlErrorText(q.lastError());
    }
    return ok;
}

// Checks the link before any SQL: empty after trimming, or not a plain name, sets the error and
// leaves read false. Otherwise each returned row lands in store when KIND is 'S' and in pos
// otherwise, a later row of a kind replacing an earlier one; a kind with no row stays an empty
// optional.
TErpRows THeadOfficeReader::erpRows(const THoSlot& slot)
{
    TErpRows rows;
    const QString link = slot.record.serverDblink;
    if (link.trimmed().isEmpty() || !ErpSql::IsPlainLinkName(link)) {
        rows.error = link.trimmed().isEmpty() ? QStringLiteral("본사에 ERP 데이터베이스 링크 이름이 없습니다.")
                                              : QStringLiteral("데이터베이스 링크 이름이 올바르지 않습니다.");
        return rows;
    }
    QElapsedTimer t;
    t.start();
    QSqlQuery q(m_session->database());
    q.setForwardOnly(true);
    rows.read = m_session->exec(q, CheckSql::ErpRows(link, slot.storeIdx, slot.posNo));
    while (rows.read && q.next()) {
        // Both flags are trimmed before they are stored.
        const TRowFlags flags{text(q, "USE_YN").trimmed(), text(q, "SEND_YN").trimmed()};
        (text(q, "KIND") == QLatin1String("S") ? rows.store : rows.pos) = flags;
    }
    m_elapsedNs += t.nsecsElapsed();
    if (!rows.read) {
        rows.error = SqlErrorText(q.lastError());
    }
    return rows;
}
