// The two checks on the local POS database that run before a command.
#include "commands/LocalPos.h"

#include "commands/LocalWork.h"
#include "commands/ProvisioningStatements.h"
#include "support/OraSession.h"

#include <QSqlQuery>
#include <QVariant>

#include <memory>

bool TLocalPos::IsLocalDBActive()
{
    // The work is empty: opening the connection is the whole test, and an abandoned worker counts
    // as inactive.
    const LocalWork::TOutcome outcome = LocalWork::Run([](LocalWork::TContext&) {});
    return outcome.connected && !outcome.abandoned;
}

void TLocalPos::ReadLocalDivision(QString& division)
{
    division.clear();
    struct Result
    {
        bool found = false;
        QString name;
        QString error; // empty: read
    };
    auto result = std::make_shared<Result>();
    const LocalWork::TOutcome outcome = LocalWork::Run([result](LocalWork::TContext& ctx) {
        QSqlQuery q(ctx.db);
        q.setForwardOnly(true);
        if (!q.exec(LocalSql::Division())) {
            result->error = SqlErrorText(q.lastError());
            // An empty driver text is replaced with "?" so the check below still sees a failure.
            if (result->error.isEmpty()) {
                result->error = QStringLiteral("?");
            }
        } else if (q.next()) {
            result->found = true;
            result->name = q.value(0).toString();
        }
    });
    const QString unanswered = QStringLiteral("로컬 데이터베이스가 %1초 안에 응답하지 않았습니다.").arg(LocalWork::LimitMs() / 1000);
    if (!outcome.connected || outcome.abandoned) {
        m_showMessageBox(QStringLiteral("Tallyra(2) 외식/유통 읽기 작업에 실패하였습니다."), 1,
                         outcome.timedOut ? unanswered : outcome.connectError);
        return;
    }
    // A timeout with no row means the cancel interrupted the read, so it fails even without an
    // error text.
    if (!result->error.isEmpty() || (outcome.timedOut && !result->found)) {
        m_showMessageBox(QStringLiteral("Tallyra(1) 외식/유통 읽기 작업에 실패하였습니다."), 1,
                         outcome.timedOut ? unanswered : result->error);
        return;
    }
    if (result->found) {
        // A row holding no name counts as SERVICE; no row leaves division empty, with no message.
        division = result->name.isEmpty() ? QStringLiteral("SERVICE") : result->name;
    }
    // Any other division is still returned after the message is shown.
    if (!division.isEmpty() && division != QLatin1String("SERVICE")) {
        m_showMessageBox(QStringLiteral("외식 데이터베이스가 아닙니다."), 1, QString());
    }
}
