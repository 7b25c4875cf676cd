// Benchmark (not a test) of the stand-in's engine, and loads of the stand-in
// server for a profiler:
//
//   bench_standin --world DIR [--rounds N]
//       the record list's statement (the demo installer's default view) and a
//       one-row query, run by a Session in this process, as any caller of the
//       engine gets them: medians
//   bench_standin --world DIR --profile engine [--rounds N]
//       the engine alone, over and over
//   bench_standin --world DIR --profile list|onerow [--connections C] [--seconds S]
//       the built server over a copy of the world, sent the record list (or a
//       one-row query) by C clients (default 8, or 1) that only read the
//       answers' bytes, for a profiler attached to the server
//
// The server's figures against their references (a raw loopback round trip,
// one connection) are bench_headoffice's (scripts/bench.sh).

#include "BenchSupport.h"
#include "BenchWire.h"
#include "ConsoleStatements.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/schema/DemoWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace headoffice;

double msSince(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

// `connections` clients sending `sql` until `seconds` have passed; false when one failed.
bool load(const HeadOfficeFixture& ho, int connections, double seconds, const QString& sql)
{
    protocol::Message request;
    request.type = protocol::Type::Execute;
    request.execute.sql = sql;
    std::atomic<bool> failed{false};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back([&] {
            bench::FrameClient client;
            if (!client.login(ho)) {
                failed = true;
                return;
            }
            while (!failed && clock.elapsed() < seconds * 1000) {
                if (client.exchange(request) != protocol::Type::Result)
                    failed = true;
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    return !failed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString world = bench::argValue(args, QStringLiteral("--world"));
    const QString computer = bench::argValue(args, QStringLiteral("--computer"), QStringLiteral("BENCH-POS"));
    const int rounds = qMax(1, bench::argValue(args, QStringLiteral("--rounds"), QStringLiteral("15")).toInt());
    const QString profile = bench::argValue(args, QStringLiteral("--profile"));
    if (world.isEmpty() || !QFile::exists(QDir(world).filePath(QStringLiteral("world.ini")))) {
        std::fprintf(stderr, "bench_standin: --world DIR must name a world (tallyra-headoffice --init-demo)\n");
        return 2;
    }

    consolesql::RecordFilter filter;
    filter.vendorIdx = QStringLiteral("V0100");
    filter.computer = computer;
    const QString list = consolesql::recordQuery(filter);
    const QString oneRow = QStringLiteral("SELECT SYSDATE FROM DUAL");

    if (profile == QLatin1String("list") || profile == QLatin1String("onerow")) {
        const bool many = profile == QLatin1String("list");
        const int connections = bench::argValue(args, QStringLiteral("--connections"), many ? QStringLiteral("8") : QStringLiteral("1")).toInt();
        const double seconds = bench::argValue(args, QStringLiteral("--seconds"), QStringLiteral("10")).toDouble();
        // The server of this build, found as the test fixture finds it.
        if (!qEnvironmentVariableIsSet("TALLYRA_BINARY_DIR"))
            qputenv("TALLYRA_BINARY_DIR", QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath().toUtf8());
        QString error;
        const auto ho = bench::startStandIn(world, computer, &error);
        if (!ho) {
            std::fprintf(stderr, "bench_standin: %s\n", qPrintable(error));
            return 2;
        }
        return load(*ho, qMax(1, connections), seconds, many ? list : oneRow) ? 0 : 2;
    }

    Session engine(worldConfig(world));
    if (profile == QLatin1String("engine")) {
        for (int i = 0; i < rounds; ++i)
            engine.execute(list);
        return 0;
    }
    qsizetype rows = 0;
    QList<double> ms;
    for (int i = 0; i < rounds + 2; ++i) {
        QElapsedTimer t;
        t.start();
        rows = engine.execute(list).rows.size();
        if (i >= 2)  // the first runs translate and warm the caches
            ms << msSince(t);
    }
    QList<double> us;
    for (int i = 0; i < 2100; ++i) {
        QElapsedTimer t;
        t.start();
        engine.execute(oneRow);
        if (i >= 100)
            us << msSince(t) * 1000;
    }
    std::printf("engine alone: record list %lld rows %.1f ms (median of %d); one-row query %.1f us\n", qlonglong(rows),
                bench::median(ms), rounds, bench::median(us));
    return 0;
}
