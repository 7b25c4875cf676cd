/*
 * Runs the ERP side of a command on the head-office session. RegisterERPStore reads a store count
 * and a POS count, then inserts or reactivates each row depending on what it found.
 * ReleaseERPStore counts the store's other POS in use, then releases the store and the POS. Every
 * statement goes through execute or readCount, which turn a driver error into the console's text.
 * The TempSQL and ExecSQL children keep the last count statement and the last write statement as
 * an "SQL" property across calls, and a failed registration passes both, with its step, to trace.
 */
#include "commands/ErpProvisioning.h"

#include "commands/ProvisioningStatements.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "support/U_IniInfo.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const QString kTrace = QStringLiteral("TRACE");

// The part is a child of parent, so it is deleted with it; only its objectName and its "SQL"
// property are used.
QObject* namedPart(const char* name, QObject* parent)
{
    auto* part = new QObject(parent);
    part->setObjectName(QLatin1String(name));
    return part;
}

// Step numbers of a registration, as the trace names them.
enum Step { StoreCount = 1, PosCount = 2, StoreInsert = 3, StoreUpdate = 4, PosInsert = 5, PosUpdate = 6 };
} // namespace

TErpProvisioning::TErpProvisioning(TOraSession* session, TIniInfo* iniInfo, MessageBox showMessageBox, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_iniInfo(iniInfo)
    , m_showMessageBox(std::move(showMessageBox))
{
    setObjectName(QStringLiteral("ErpProvisioning"));
    TempSQL = namedPart("TempSQL", this);
    ExecSQL = namedPart("ExecSQL", this);
}

// A given failure record takes the texts and nothing is shown; with neither a record nor a
// callback the failure is silent.
void TErpProvisioning::report(const QString& text, const QString& detail, TStepFailure* failure)
{
    if (failure) {
        *failure = {text, detail};
    } else if (m_showMessageBox) {
        m_showMessageBox(text, 1, detail);
    }
}

QString TErpProvisioning::errorText(const QSqlError& e) const
{
    // A lost connection is worded by the console, never shown as the driver's code.
    return m_session->isFatal(e) ? QStringLiteral("본사 서버와의 연결이 끊어졌습니다.") : SqlErrorText(e);
}

// The statement runs through the session's exec rather than on the query itself; on failure error
// receives the console's wording and false is returned.
bool TErpProvisioning::execute(const QString& sql, QString& error)
{
    QSqlQuery q(m_session->database());
    if (!m_session->exec(q, sql)) {
        error = errorText(q.lastError());
        return false;
    }
    return true;
}

// count is reset first, so it reads 0 both on failure and when the statement returns no row.
bool TErpProvisioning::readCount(const QString& sql, qint64& count, QString& error)
{
    count = 0;
    QSqlQuery q(m_session->database());
    q.setForwardOnly(true);
    if (!m_session->exec(q, sql)) {
        error = errorText(q.lastError());
        return false;
    }
    if (q.next()) {
        count = q.value(0).toLongLong();
    }
    return true;
}

void TErpProvisioning::trace(const QString& result1, const QString& result2, int line)
{
    // Without a settings object nothing is traced.
    if (!m_iniInfo) {
        return;
    }
    QString mode;
    // A missing MSG reads as NORMAL, so tracing stays off until the file says DEBUG.
    m_iniInfo->ReadString(kTrace, QStringLiteral("MSG"), mode, QStringLiteral("NORMAL"));
    if (mode != QLatin1String("DEBUG")) {
        return;
    }
    m_iniInfo->WriteString(kTrace, QStringLiteral("RESULT1"), result1);
    m_iniInfo->WriteString(kTrace, QStringLiteral("RESULT2"), result2);
    m_iniInfo->WriteString(kTrace, QStringLiteral("LINE"), QString::number(line));
}

bool TErpProvisioning::RegisterERPStore(const TInstallRecord& r, TStepFailure* failure)
{
    if (!m_session || !m_session->Connected()) {
        return false;
    }
    // step starts at 1, so a link name that fails the check is traced as the store count step.
    int step = StoreCount;
    // The components keep their last texts between calls, as the trace expects:
    // a count that fails shows the write run before it, even by an earlier call.
    QString tempSql = TempSQL->property("SQL").toString();
    QString execSql = ExecSQL->property("SQL").toString();
    QString error;
    bool ok = false;
    do {
        tempSql = ErpSql::StoreCount(r);
        // The link name comes from head office and stands in the statement as
        // it is: only a plain name may, or it could change what is run.
        if (!ErpSql::IsPlainLinkName(r.serverDblink)) {
            error = QStringLiteral("데이터베이스 링크 이름이 올바르지 않습니다.");
            break;
        }
        qint64 stores = 0;
        if (!readCount(tempSql, stores, error)) {
            break;
        }
        step = PosCount;
        tempSql = ErpSql::PosCount(r);
        qint64 poses = 0;
        if (!readCount(tempSql, poses, error)) {
            break;
        }
        const QString password = SiteSettings::instance().value(SiteSettings::DefaultStorePassword);
        // With stores 0, step is 3 and ExecSQL keeps the insert written with PasswordMask, while
        // the statement actually run carries the site password. With stores 2, step is 4 and the
        // same activate statement is both run and kept.
        step = stores != 0 ? StoreUpdate : StoreInsert;
        execSql = stores != 0 ? ErpSql::StoreActivate(r) : ErpSql::StoreInsert(r, PasswordMask());
        if (!execute(stores != 0 ? execSql : ErpSql::StoreInsert(r, password), error)) {
            break;
        }
        step = poses != 0 ? PosUpdate : PosInsert;
        execSql = poses != 0 ? ErpSql::PosActivate(r) : ErpSql::PosInsert(r);
        if (!execute(execSql, error)) {
            break;
        }
        ok = true;
    } while (false);

    // Both texts are stored on success too, so the next call, and its trace, start from them.
    TempSQL->setProperty("SQL", tempSql);
    ExecSQL->setProperty("SQL", execSql);
    if (!ok) {
        // RESULT1 gets the last write statement and RESULT2 the last count statement, even when
        // the failure came before any write of this call.
        trace(execSql, tempSql, step);
        report(QStringLiteral("Ledgrove 매장정보 등록 실패하였습니다(3)."), error, failure);
    }
    return ok;
}

bool TErpProvisioning::ReleaseERPStore(const TInstallRecord& r, TStepFailure* failure)
{
    if (!m_session || !m_session->Connected()) {
        return false;
    }
    QString error;
    bool ok = false;
    if (!ErpSql::IsPlainLinkName(r.serverDblink)) {
        error = QStringLiteral("데이터베이스 링크 이름이 올바르지 않습니다.");
    } else {
        // The store stays in use while another of its POS does (here or on
        // another computer).
        qint64 othersInUse = 0;
        // If the count fails, ok is false and the loop below stops before any release runs.
        ok = readCount(ErpSql::OtherPosInUse(r), othersInUse, error);
        QStringList releases;
        // Here the store release comes before the POS release.
        if (othersInUse == 0) {
            releases << ErpSql::StoreRelease(r);
        }
        releases << ErpSql::PosRelease(r);
        for (const QString& sql : releases) {
            if (!ok) {
                break;
            }
            // ExecSQL is set before running, so after a failure it holds the statement that
            // failed.
            ExecSQL->setProperty("SQL", sql);
            ok = execute(sql, error);
        }
    }
    if (!ok) {
        report(QStringLiteral("Ledgrove 매장정보 등록 실패하였습니다(4):"), error, failure);
    }
    return ok;
}
