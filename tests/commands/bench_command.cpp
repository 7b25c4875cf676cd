// Benchmark (not a test): one command's own work, from the OK on the store
// confirmation to the refreshed grid, against the same statements run
// directly on a head-office connection and a local connection. Both sides run
// reinstall and re-remove in turn on a slot of their own, on the demo world.
//
//   bench_command [ROUNDS]     prints the medians and their ratio
#include "CommandWorld.h"

#include "BenchSupport.h"

#include "LocalServer.h"
#include "app/U_Main.h"
#include "commands/InstallRecord.h"
#include "commands/ProvisioningStatements.h"
#include "records/OraQuery.h"
#include "records/RecordsController.h"
#include "records/U_AuthInfoCheck.h"
#include "support/ByteDelay.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/OraStoredProc.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>

namespace {

// All rows are fetched, so the time includes reading the results as well as running the statement.
// Failures print the first 60 characters of the SQL.
bool run(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(60)), qPrintable(q.lastError().text()));
        return false;
    }
    while (q.next()) {
    }
    return true;
}

// The statements of one command, as the console sends them, timed on their own.
struct DirectCommand
{
    TOraSession* ho = nullptr;
    QString listSql;
    // The connection under this name is registered in main and opened fresh in every round.
    QString localName = QUuid::createUuid().toString();

    // Times one command: the head-office stored procedure, the ERP statements, the local
    // statements in their own committed transaction, the head-office commit, then the list query.
    // The result is in milliseconds.
    double once(const TInstallRecord& r, int state, const QString& employee)
    {
        // The command code follows from the slot's current state, and IsInstallCommand then picks
        // the install or the release statements.
        const int code = CommandCode(state);
        QElapsedTimer t;
        t.start();
        ho->StartTransaction();
        TOraStoredProc sp(QStringLiteral("SP"));
        sp.setSession(ho);
        sp.setStoredProcName(QStringLiteral("AUTHCODE_INSTALL2"));
        for (const char* in : {"ARG_AUTHCONFIRM_IDX", "ARG_STATE", "ARG_EMPLOYEE_IDX", "ARG_AUTH_STORE_IDX",
                               "ARG_OWNER_COMPUTER_OLD", "ARG_COMMAND", "ARG_VERSION"}) {
            sp.addInParam(QLatin1String(in));
        }
        sp.addOutParam(QStringLiteral("ARG_RETURN"));
        sp.addOutParam(QStringLiteral("ARG_RETURN_MSG"));
        sp.setParam(QStringLiteral("ARG_AUTHCONFIRM_IDX"), r.authConfirmIdx);
        sp.setParam(QStringLiteral("ARG_STATE"), state);
        sp.setParam(QStringLiteral("ARG_EMPLOYEE_IDX"), employee);
        sp.setParam(QStringLiteral("ARG_AUTH_STORE_IDX"), r.storeIdx);
        sp.setParam(QStringLiteral("ARG_OWNER_COMPUTER_OLD"), r.computerName);
        sp.setParam(QStringLiteral("ARG_COMMAND"), code);
        sp.setParam(QStringLiteral("ARG_VERSION"), QStringLiteral("23.6.1.24"));
        // A refusal is reported but the round still runs its statements, so the timing covers the
        // full sequence either way.
        if (!sp.ExecProc() || sp.ParamByName(QStringLiteral("ARG_RETURN")).toInt() != 1) {
            std::fprintf(stderr, "direct: head office refused: %s\n",
                         qPrintable(sp.ParamByName(QStringLiteral("ARG_RETURN_MSG")).toString()));
        }
        QSqlQuery q(ho->database());
        const bool install = IsInstallCommand(code);
        QStringList erp;
        QStringList local;
        // Install also runs both count queries, on head office and on the local database, before
        // activating.
        if (install) {
            run(q, ErpSql::StoreCount(r));
            run(q, ErpSql::PosCount(r));
            erp = {ErpSql::StoreActivate(r), ErpSql::PosActivate(r)};
            local = {LocalSql::StoreActivate(r), LocalSql::PosActivate(r)};
        } else {
            erp = {ErpSql::StoreRelease(r), ErpSql::PosRelease(r)};
            local = {LocalSql::StoreRelease(r), LocalSql::PosRelease(r)};
        }
        for (const QString& sql : erp) {
            run(q, sql);
        }
        {
            // The local connection is opened and closed each round, so connecting is part of the
            // measured time.
            QSqlDatabase db = QSqlDatabase::database(localName, false);
            db.open();
            QSqlQuery lq(db);
            if (install) {
                run(lq, LocalSql::StoreCount(r));
                run(lq, LocalSql::PosCount(r));
            }
            db.transaction();
            for (const QString& sql : local) {
                run(lq, sql);
            }
            db.commit();
            lq.finish();
            db.close();
        }
        // Head office commits only after the local transaction has committed.
        ho->Commit();
        run(q, listSql);
        return t.nsecsElapsed() / 1e6;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Rounds default to 20 and never fall below 2. A non-numeric argument gives 0 from atoi and so
    // becomes 2.
    const int rounds = argc > 1 ? qMax(2, atoi(argv[1])) : 20;

    CommandWorld world;
    // Both slots start removed and bound to this computer: each side runs
    // reinstall and re-remove in turn.
    const QString prep = QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE=3, OWNER_COMPUTER='%1' WHERE AUTHCONFIRM_IDX='%2'");
    // Slot A0001 serves the direct side and A0012 the console. Both start in state 3 and bound to
    // kComputer.
    if (!world.start() || !world.hoExec(prep.arg(CommandWorld::kComputer, QStringLiteral("A0001")))
        || !world.hoExec(prep.arg(CommandWorld::kComputer, QStringLiteral("A0012"))) || !world.login()) {
        std::fprintf(stderr, "bench_command: cannot set up the demo world: %s\n", qPrintable(world.reason()));
        return 2;
    }
    TfmTallyraAuthService& w = world.window();
    w.ByteDelay1->setDuration(0); // the pause after a dialog is not the command's work
    TMessageBox::setAutoAnswer(true);

    QElapsedTimer clock;
    qint64 okAt = 0;
    // okAt records when OK is clicked, so the console time runs from that moment until the click
    // on the install button returns.
    TfmAuthInfoCheck::setShownHook([&](TfmAuthInfoCheck& d) {
        d.EditStoreNMV->setText(d.EditStoreNM->text());
        d.EditCeoNmV->setText(d.EditCeoNm->text());
        d.EditBizNo1V->setText(d.EditBizNo1->text());
        d.EditBizNo2V->setText(d.EditBizNo2->text());
        d.EditBizNo3V->setText(d.EditBizNo3->text());
        okAt = clock.nsecsElapsed();
        d.BtnOK->click();
    });

    // The reference: its own connections, the same list statement.
    auto ho = world.ho().newSession(QStringLiteral("bench-direct"));
    DirectCommand direct;
    direct.ho = ho.get();
    direct.listSql = w.Records->OraQuery2->SQL();
    {
        // This connection goes through the TYRA_SVR alias, not the file path that localExec uses.
        // It is only registered here; once() opens it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), direct.localName);
        db.setDatabaseName(QStringLiteral("LOCALHOST:TYRA_SVR"));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(LocalServer::sysdbaPassword());
    }
    if (!world.select(QStringLiteral("A0001"))) {
        std::fprintf(stderr, "bench_command: slot A0001 not listed\n");
        return 2;
    }
    // The record is taken from the A0001 row only when w.Commands is set; otherwise an empty
    // record is used. The computer name and address are then overridden to match the window's
    // identity.
    TInstallRecord directRecord = w.Commands ? TInstallRecord::fromCurrentRow(*w.Records->OraQuery2) : TInstallRecord();
    directRecord.computerName = CommandWorld::kComputer;
    directRecord.ipAddress = QStringLiteral("192.168.77.10");

    QList<double> console;
    QList<double> statements;
    int directState = 3;
    // Two extra rounds run first and are discarded, because they warm caches and create rows.
    for (int i = 0; i < rounds + 2; ++i) {
        if (!world.select(QStringLiteral("A0012"))) {
            std::fprintf(stderr, "bench_command: slot A0012 not listed\n");
            return 2;
        }
        clock.start();
        w.Records->BtnInstall->click();
        const double consoleMs = (clock.nsecsElapsed() - okAt) / 1e6;
        const QStringList shown = TMessageBox::shownTexts();
        TMessageBox::clearShown();
        // A round counts only if the last message box ends with the completion suffix. Otherwise
        // all shown texts are printed and the program exits.
        if (shown.isEmpty() || !shown.last().endsWith(QStringLiteral(" 완료"))) {
            std::fprintf(stderr, "bench_command: the command did not complete: %s\n", qPrintable(shown.join(QLatin1Char('|'))));
            return 2;
        }
        const double directMs = direct.once(directRecord, directState, w.LoginEmployeeIdx);
        // The direct state flips 3, 4, 3, 4…, so the direct side alternates reinstall and
        // re-remove as the console does.
        directState = directState == 3 ? 4 : 3;
        if (i >= 2) { // the first rounds warm caches and make the rows
            console << consoleMs;
            statements << directMs;
        }
    }
    TfmAuthInfoCheck::setShownHook(nullptr);
    bench::printRow(QStringLiteral("command, OK to refreshed grid (its statements alone)"), bench::median(console),
                    bench::median(statements), "ms", QStringLiteral("(no target)"));
    return 0;
}
