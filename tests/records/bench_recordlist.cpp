// Benchmark (not a test): the record list on a generated world, as the demo
// installer's default view lists it.
//
//   bench_recordlist --world DIR --computer NAME [--rounds N] [--label TEXT] [--all]
//   bench_recordlist --world DIR --profile console|engine [--rounds N]
//
// Always: the console's path (driver, TOraQuery, model, grid, details: from
// the list's refresh to the grid painted) against the stand-in's engine
// running the same statement in this process. With --all also the engine's
// time against its target, the heap the listed rows hold against their raw
// value bytes, and a grid row change. With --profile only one side runs, over
// and over, for a profiler to watch.
#include "BenchSupport.h"
#include "BenchWire.h"
#include "RecordsTestPanel.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/schema/DemoWorld.h"
#include "records/OraQuery.h"
#include "records/QueryTableModel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>

#include <cstdio>
#include <malloc.h>

namespace {

// Bytes of the values as they are, without any container: text as UTF-8,
// numbers and dates as 8 bytes, NULL as nothing.
qint64 rawValueBytes(const headoffice::ExecResult& r)
{
    qint64 bytes = 0;
    for (const QVariantList& row : r.rows) {
        for (const QVariant& v : row) {
            if (v.isNull()) {
                continue;
            }
            bytes += v.typeId() == QMetaType::QString ? v.toString().toUtf8().size() : 8;
        }
    }
    return bytes;
}

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString world = bench::argValue(args, QStringLiteral("--world"));
    const QString computer = bench::argValue(args, QStringLiteral("--computer"), QStringLiteral("BENCH-POS"));
    const int rounds = qMax(1, bench::argValue(args, QStringLiteral("--rounds"), QStringLiteral("10")).toInt());
    const QString label = bench::argValue(args, QStringLiteral("--label"), world);
    const bool all = args.contains(QStringLiteral("--all"));

    QString error;
    auto ho = bench::startStandIn(world, computer, &error);
    if (!ho || !ho->session() || !ho->session()->Connected()) {
        std::fprintf(stderr, "bench_recordlist: %s\n", qPrintable(error.isEmpty() ? ho->errorString() : error));
        return 2;
    }
    RecordsTestPanel panel(ho->session());
    panel.computer = computer;
    TRecordsController& records = *panel.records;
    headoffice::Session engine(headoffice::worldConfig(world));

    const auto consoleList = [&] {
        QElapsedTimer t;
        t.start();
        if (!records.RefreshRecordList()) {
            return -1.0;
        }
        QCoreApplication::processEvents();
        records.DBAdvGrid1->viewport()->repaint();
        return msSince(t);
    };
    // The first list also gives the statement the engine runs alone.
    if (consoleList() < 0 || records.RecordListCount() <= 0) {
        std::fprintf(stderr, "bench_recordlist: the record list did not open\n");
        return 2;
    }
    const QString sql = records.OraQuery2->SQL();
    const int rows = records.RecordListCount();
    headoffice::ExecResult result;
    const auto engineRun = [&] {
        QElapsedTimer t;
        t.start();
        result = engine.execute(sql);
        return msSince(t);
    };
    engineRun();

    const QString profile = bench::argValue(args, QStringLiteral("--profile"));
    if (!profile.isEmpty()) {
        for (int i = 0; i < rounds; ++i) {
            profile == QLatin1String("engine") ? engineRun() : consoleList();
        }
        return 0;
    }
    // The server's answer alone: the same statement by a client that reads the
    // answer's bytes and decodes nothing.
    bench::FrameClient wire;
    if (!wire.login(*ho)) {
        std::fprintf(stderr, "bench_recordlist: the bare client could not log in\n");
        return 2;
    }
    headoffice::protocol::Message request;
    request.type = headoffice::protocol::Type::Execute;
    request.execute.sql = sql;
    const auto serverAnswer = [&] {
        QElapsedTimer t;
        t.start();
        return wire.exchange(request) == headoffice::protocol::Type::Result ? msSince(t) : -1.0;
    };

    QList<double> console;
    QList<double> alone;
    QList<double> answer;
    for (int i = 0; i < rounds; ++i) {
        console << consoleList();
        result = {};
        alone << engineRun();
        answer << serverAnswer();
    }
    if (result.rows.size() != rows) {
        std::fprintf(stderr, "bench_recordlist: the engine listed %lld rows, the console %d\n",
                     qlonglong(result.rows.size()), rows);
        return 2;
    }
    const double c = bench::median(console);
    const double e = bench::median(alone);
    bench::printRow(QStringLiteral("record list, %1 rows, %2: console path (engine alone)").arg(rows).arg(label), c, e,
                    "ms", QStringLiteral("<= 1.30"));
    const double a = bench::median(answer);
    bench::printInfo(QStringLiteral("  per row: console path, server's answer (bare client), engine alone"),
                     QStringLiteral("%1 us, %2 us, %3 us")
                         .arg(c * 1000 / rows, 0, 'f', 1)
                         .arg(a * 1000 / rows, 0, 'f', 1)
                         .arg(e * 1000 / rows, 0, 'f', 1));
    if (!all) {
        return 0;
    }

    bench::printRow(QStringLiteral("engine's own execution of that statement (target)"), e, 150, "ms",
                    QStringLiteral("<= 1.00"));

    // Memory: the heap the open list holds over what it held closed.
    const qint64 raw = rawValueBytes(result);
    result = {};
    QList<double> held;
    for (int i = 0; i < 3; ++i) {
        records.CloseRecordList();
        QCoreApplication::processEvents();
        malloc_trim(0);
        const qint64 before = bench::heapInUse();
        consoleList();
        held << double(bench::heapInUse() - before);
    }
    const int columns = int(records.OraQuery2->fieldNames().size());
    bench::printRow(QStringLiteral("memory with %1 rows listed (the rows' raw value bytes)").arg(rows),
                    bench::median(held) / 1e6, raw / 1e6, "MB", QStringLiteral("<= 3.00"));
    bench::printInfo(QStringLiteral("  per row: held, raw (%1 columns)").arg(columns),
                     QStringLiteral("%1 B, %2 B").arg(bench::median(held) / rows, 0, 'f', 0).arg(double(raw) / rows, 0, 'f', 0));

    // A row change in the grid, as the installer's click makes it.
    QTableView* grid = records.DBAdvGrid1;
    QList<double> moves;
    for (int i = 0; i < 400; ++i) {
        const int row = int((qint64(i) * 7919) % rows);
        QElapsedTimer t;
        t.start();
        grid->selectionModel()->setCurrentIndex(records.OraDataSource1->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        moves << msSince(t);
    }
    if (records.OraQuery2->RecNo() != int((qint64(399) * 7919) % rows)) {
        std::fprintf(stderr, "bench_recordlist: the query did not follow the grid\n");
        return 2;
    }
    bench::printRow(QStringLiteral("grid row change, handler, %1 rows (target)").arg(rows), bench::median(moves), 0.5,
                    "ms", QStringLiteral("<= 1.00"));
    return 0;
}
