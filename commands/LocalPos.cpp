/*
 * Runs the local POS database work of TLocalPos on a LocalWork worker. provision hands the worker
 * a plan; the plan reads counts and lists the write statements, and writeTogether runs them in one
 * transaction. The worker's result comes back through a shared Result. It is then combined with
 * the LocalWork outcome (connected, timed out, abandoned) to choose the failure text, which report
 * either stores or shows.
 */
#include "commands/LocalPos.h"

#include "commands/LocalWork.h"
#include "support/OraSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QObject* namedPart(const char* name, QObject* parent)
{
    auto* part = new QObject(parent);
    part->setObjectName(QLatin1String(name));
    return part;
}

// The first column of the first row as a number; 0 when there is none.
bool readCount(const QSqlDatabase& db, const QString& sql, qint64& count, QSqlError& error)
{
    count = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A failed statement leaves its error for the caller, with count still 0.
    if (!q.exec(sql)) {
        error = q.lastError();
        return false;
    }
    if (q.next()) {
        count = q.value(0).toLongLong();
    }
    return true;
}

// The writes in one transaction: all or none. `lost` when even the rollback
// failed (the connection is gone).
bool writeTogether(QSqlDatabase& db, const QStringList& writes, const LocalWork::TContext& ctx, QSqlError& error,
                   bool& lost)
{
    // lost is only set when a rollback fails; a transaction that cannot start returns false with
    // lost false.
    lost = false;
    if (!db.transaction()) {
        error = db.lastError();
        return false;
    }
    bool ok = true;
    {
        QSqlQuery q(db);
        for (const QString& sql : writes) {
            // A cancel is checked before each statement, so a cancelled run stops before the next
            // write, and the rollback below undoes the earlier ones.
            if (ctx.isCancelled() || !q.exec(sql)) {
                error = q.lastError();
                ok = false;
                break;
            }
        }
    }
    // A failed commit also goes on to the rollback.
    if (ok && !db.commit()) {
        error = db.lastError();
        ok = false;
    }
    if (!ok && !db.rollback()) {
        lost = true;
    }
    return ok;
}
} // namespace

TLocalPos::TLocalPos(MessageBox showMessageBox, QObject* parent)
    : QObject(parent)
    , m_showMessageBox(std::move(showMessageBox))
{
    setObjectName(QStringLiteral("LocalPos"));
    IBDatabase1 = namedPart("IBDatabase1", this);
    IBTransaction1 = namedPart("IBTransaction1", this);
    IBQuery1 = namedPart("IBQuery1", this);
    IBSQL1 = namedPart("IBSQL1", this);
}

TLocalPos::~TLocalPos() = default;

void TLocalPos::report(const TStepFailure& f, TStepFailure* failure)
{
    if (failure) {
        *failure = f;
    } else if (m_showMessageBox) {
        m_showMessageBox(f.text, 1, f.detail);
    }
}

bool TLocalPos::provision(const QString& connectFailed, const QString& failedText, bool withErrorText,
                          const std::function<bool(const std::function<bool(const QString&, qint64&)>& count,
                                                   QStringList& writes)>& plan,
                          TStepFailure* failure)
{
    // What the worker hands back; it owns its copy until it is done.
    struct Result
    {
        bool ok = false;
        bool lost = false;
        QString error;
    };
    // The result is shared so the worker's copy stays valid if Run abandons the worker and returns
    // while it still runs.
    auto result = std::make_shared<Result>();
    const LocalWork::TOutcome outcome = LocalWork::Run([result, plan](LocalWork::TContext& ctx) {
        QSqlError error;
        // Counts and writes fill the same error, so the detail holds the last failure.
        const auto count = [&](const QString& sql, qint64& n) { return readCount(ctx.db, sql, n, error); };
        QStringList writes;
        // If the plan fails, writeTogether never runs and nothing is written.
        result->ok = plan(count, writes) && writeTogether(ctx.db, writes, ctx, error, result->lost);
        result->error = SqlErrorText(error);
    });
    // A cancel that came after the work had committed still succeeds: timedOut is true, but the
    // work finished with ok true and was not abandoned.
    if (outcome.connected && !outcome.abandoned && result->ok) {
        return true;
    }
    TStepFailure f;
    if (outcome.timedOut) {
        // With the standard 10000 ms limit, the text gives 10 seconds; the lead text is failedText
        // only if the connection had opened.
        f.text = (outcome.connected ? failedText : connectFailed) + QLatin1Char('\r')
            + QStringLiteral("로컬 데이터베이스가 %1초 안에 응답하지 않았습니다. 다른 프로그램(POS 프로그램 등)이 "
                             "매장 정보를 사용하고 있으면 그 프로그램을 닫은 뒤 다시 진행해 주십시오.")
                  .arg(LocalWork::LimitMs() / 1000);
        f.detail = result->error;
    } else if (!outcome.connected) {
        f.text = connectFailed;
        f.detail = outcome.connectError;
    } else if (result->lost) {
        // A failed rollback means the connection is gone, so it is reported as a connection
        // failure.
        f.text = connectFailed;
        f.detail = result->error;
    } else {
        f.text = failedText;
        // withErrorText false hides the database's text.
        f.detail = withErrorText ? result->error : QString();
    }
    report(f, failure);
    return false;
}
