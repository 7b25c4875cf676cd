// Benchmark (not a test): the whole installation check on the demo world, as
// the record panel's button runs it, against head office's own answer time
// (the same head-office statements run directly on a connection of their own).
// The second line is the check's time without head office's answers, against
// the one-second budget.
//
//   bench_check [ROUNDS]     prints the medians and their ratios
#include "BenchSupport.h"
#include "CheckWorld.h"

#include "app/U_Main.h"
#include "check/CheckStatements.h"
#include "records/RecordStatement.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

namespace {

bool run(TOraSession& ho, const QString& sql)
{
    QSqlQuery q(ho.database());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(60)), qPrintable(q.lastError().text()));
        return false;
    }
    while (q.next()) {
    }
    return true;
}

// Head office's part of one check, statement for statement.
double headOfficeAlone(TOraSession& ho, const QString& computer, const QList<QPair<QString, QString>>& local,
                       const QStringList& erp)
{
    QElapsedTimer t;
    t.start();
    run(ho, CheckSql::HeadOfficePing());
    run(ho, RecordStatement::AuthStateOptions());
    run(ho, CheckSql::SlotKeys(computer, local));
    run(ho, CheckSql::Slots(computer, local));
    for (const QString& sql : erp) {
        run(ho, sql);
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(2, atoi(argv[1])) : 20;
    TMessageBox::setAutoAnswer(true);

    // One slot installed through the console, two released ones bound here too.
    CheckWorld world;
    const QString bind = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER='%1' WHERE AUTHCONFIRM_IDX IN ('A0005','A0012')")
                             .arg(CommandWorld::kComputer);
    if (!world.start() || !world.installClean() || !world.hoExec(bind)) {
        std::fprintf(stderr, "bench_check: cannot set up the demo world: %s\n", qPrintable(world.reason()));
        return 2;
    }
    const TCheckReport sample = world.check();
    if (sample.exitCode() != 0) {
        std::fprintf(stderr, "bench_check: the demo world does not pass:\n%s", qPrintable(sample.text()));
        return 2;
    }
    auto ho = world.ho().newSession(QStringLiteral("bench-direct"));
    const QList<QPair<QString, QString>> local{{QStringLiteral("S0001"), QStringLiteral("01")}};
    const QStringList erp{CheckSql::ErpRows(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0001"), QStringLiteral("01")),
                          CheckSql::ErpRows(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0001"), QStringLiteral("04")),
                          CheckSql::ErpRows(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0004"), QStringLiteral("02"))};

    QList<double> check, alone, withoutHeadOffice;
    for (int i = 0; i < rounds + 2; ++i) {
        QElapsedTimer t;
        t.start();
        const TCheckReport report = world.check();
        const double ms = t.nsecsElapsed() / 1e6;
        const double hoMs = headOfficeAlone(*ho, CommandWorld::kComputer, local, erp);
        if (i >= 2) { // the first rounds warm caches
            check << ms;
            alone << hoMs;
            withoutHeadOffice << ms - double(report.headOfficeMs);
        }
    }
    bench::printRow(QStringLiteral("installation check (head office's answers alone)"), bench::median(check),
                    bench::median(alone), "ms", QStringLiteral("(no target)"));
    bench::printRow(QStringLiteral("installation check without head office (budget 1 s)"),
                    bench::median(withoutHeadOffice), 1000.0, "ms", QStringLiteral("<= 1"));
    return 0;
}
