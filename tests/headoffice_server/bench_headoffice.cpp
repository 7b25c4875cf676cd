// Benchmark (not a test): head office over the wire, on a generated world.
//
//   bench_headoffice --world DIR [--computer NAME] [--seconds S] [--rounds N]
//   bench_headoffice --world DIR --profile [--rounds N]   only the one-row query
//                                                        through the driver, for a profiler
//
// - A one-row query through the console's driver against a raw round trip of
//   the same bytes over a loopback TCP connection (an echo thread), and the
//   engine's own execution of that statement, which the figure includes.
// - The stand-in's throughput: the record list on 8 connections at once over 1
//   connection, in queries a second. The clients only read the answers'
//   frames, so the figure is the server's.
#include "BenchSupport.h"
#include "BenchWire.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/schema/DemoWorld.h"
#include "records/RecordStatement.h"
#include "support/OraSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace headoffice;
using namespace bench;

// An echo thread on loopback that answers each request-sized message with a
// reply-sized one: what any request and its answer cost on this machine.
class Echo
{
public:
    Echo(qsizetype requestBytes, qsizetype replyBytes)
        : m_out(requestBytes, 'q')
        , m_in(replyBytes, '\0')
    {
        const int listener = tcpSocket();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_thread = std::thread([listener, requestBytes, replyBytes] {
            const int fd = ::accept(listener, nullptr, nullptr);
            ::close(listener);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            QByteArray in(requestBytes, '\0');
            const QByteArray out(replyBytes, 'r');
            while (recvAll(fd, in.data(), in.size()) && sendAll(fd, out.constData(), out.size())) {
            }
            ::close(fd);
        });
        m_fd = connectLoopback(ntohs(a.sin_port));
    }
    ~Echo()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    bool roundTrip() { return sendAll(m_fd, m_out.constData(), m_out.size()) && recvAll(m_fd, m_in.data(), m_in.size()); }

private:
    QByteArray m_out;
    QByteArray m_in;
    int m_fd = -1;
    std::thread m_thread;
};

template <typename F>
double microseconds(F&& f)
{
    QElapsedTimer t;
    t.start();
    return f() ? t.nsecsElapsed() / 1e3 : -1;
}

// Queries a second of `connections` clients running `sql` in a loop for `seconds`.
double throughput(int connections, double seconds, const HeadOfficeFixture& ho, const QString& sql)
{
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&] {
            FrameClient client;
            if (!client.login(ho)) {
                failed = true;
                return;
            }
            protocol::Message m;
            m.type = protocol::Type::Execute;
            m.execute.sql = sql;
            while (!go) {
                std::this_thread::yield();
            }
            while (clock.elapsed() < seconds * 1000) {
                if (client.exchange(m) != protocol::Type::Result) {
                    failed = true;
                    return;
                }
                ++done;
            }
        });
    }
    QThread::msleep(200); // every client logged in
    clock.start();
    go = true;
    for (std::thread& t : threads) {
        t.join();
    }
    const double elapsed = clock.elapsed() / 1000.0;
    return failed ? -1 : done / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString world = bench::argValue(args, QStringLiteral("--world"));
    const QString computer = bench::argValue(args, QStringLiteral("--computer"), QStringLiteral("BENCH-POS"));
    const double seconds = bench::argValue(args, QStringLiteral("--seconds"), QStringLiteral("3")).toDouble();
    const int rounds = qMax(100, bench::argValue(args, QStringLiteral("--rounds"), QStringLiteral("2000")).toInt());

    QString error;
    auto ho = bench::startStandIn(world, computer, &error);
    if (!ho || !ho->session() || !ho->session()->Connected()) {
        std::fprintf(stderr, "bench_headoffice: %s\n", qPrintable(error.isEmpty() ? ho->errorString() : error));
        return 2;
    }

    // One row through the driver, the way the console runs its statements;
    // beside it, in turn so that all meet the same machine, the same request by
    // a client that only reads the answer's frame (the server's side), the
    // engine alone, and the raw round trip of as many bytes.
    const QString oneRow = QStringLiteral("SELECT SYSDATE FROM DUAL");
    TOraSession* session = ho->session();
    const auto throughDriver = [&] {
        QSqlQuery q(session->database());
        return session->exec(q, oneRow) && q.next() && !q.value(0).isNull();
    };
    if (args.contains(QStringLiteral("--profile"))) {
        for (int i = 0; i < rounds; ++i) {
            throughDriver();
        }
        return 0;
    }
    protocol::Message request;
    request.type = protocol::Type::Execute;
    request.execute.sql = oneRow;
    headoffice::Session engine(worldConfig(ho->worldDir()));
    protocol::Message reply;
    reply.type = protocol::Type::Result;
    const ExecResult sample = engine.execute(oneRow);
    reply.result.columns = sample.columns;
    reply.result.rows = sample.rows;
    FrameClient bareClient;
    Echo echo(protocol::frame(protocol::encode(request)).size(), protocol::frame(protocol::encode(reply)).size());
    if (!bareClient.login(*ho)) {
        std::fprintf(stderr, "bench_headoffice: the bare client could not log in\n");
        return 2;
    }
    QList<double> driver;
    QList<double> bare;
    QList<double> alone;
    QList<double> raw;
    for (int i = 0; i < rounds + 50; ++i) {
        const double d = microseconds(throughDriver);
        const double b = microseconds([&] { return bareClient.exchange(request) == protocol::Type::Result; });
        const double e = microseconds([&] { return engine.execute(oneRow).rows.size() == 1; });
        const double r = microseconds([&] { return echo.roundTrip(); });
        if (d < 0 || b < 0 || e < 0 || r < 0) {
            std::fprintf(stderr, "bench_headoffice: the one-row query failed\n");
            return 2;
        }
        if (i >= 50) { // the first rounds warm the caches
            driver << d;
            bare << b;
            alone << e;
            raw << r;
        }
    }
    bench::printRow(QStringLiteral("one-row query through the driver (raw loopback TCP round trip)"),
                    bench::median(driver), bench::median(raw), "us", QStringLiteral("<= 3.00"));
    bench::printInfo(QStringLiteral("  the same request by a bare protocol client; the engine alone"),
                     QStringLiteral("%1 us; %2 us").arg(bench::median(bare), 0, 'f', 1).arg(bench::median(alone), 0, 'f', 1));

    // Throughput of the record list, as the demo installer's default view sends it.
    RecordStatement::Filters f;
    f.vendorIdx = QStringLiteral("V0100");
    f.computerName = computer;
    const QString list = RecordStatement::RecordList(f);
    const double one = throughput(1, seconds, *ho, list);
    const double eight = throughput(8, seconds, *ho, list);
    if (one <= 0 || eight <= 0) {
        std::fprintf(stderr, "bench_headoffice: the record list failed on the wire\n");
        return 2;
    }
    bench::printRow(QStringLiteral("stand-in, record list, 8 connections (1 connection), queries/s"), eight, one, "/s",
                    QStringLiteral(">= 5.00"));

    // A transaction's query of a table it changed runs with its changes laid
    // over what is committed; beside it the same query in a transaction
    // without changes. The console's case: three slots changed, then one
    // read by its key. A hostile one: one row of a 200,000-row table changed,
    // then a key lookup and a count of every row.
    const auto ownChanges = [&](Session& s, const QStringList& changes, const QString& query, int n) {
        QList<double> with;
        QList<double> without;
        for (int i = 0; i < n + 5; ++i) {
            s.begin();
            const double plain = microseconds([&] { return !s.execute(query).rows.isEmpty(); });
            for (const QString& c : changes)
                s.execute(c);
            const double own = microseconds([&] { return !s.execute(query).rows.isEmpty(); });
            s.rollback();
            if (plain < 0 || own < 0)
                return std::pair<double, double>(-1, -1);
            if (i >= 5) {
                with << own;
                without << plain;
            }
        }
        return std::pair(bench::median(with), bench::median(without));
    };
    QStringList slotIds;
    for (const QVariantList& r : engine.execute(QStringLiteral("SELECT AUTHCONFIRM_IDX FROM ECM_AUTH_CONFIRM WHERE ROWNUM <= 3")).rows)
        slotIds << r.value(0).toString();
    QStringList slotChanges;
    for (const QString& slot : slotIds)
        slotChanges << QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET STATE = 2, UPDATE_DATE = SYSDATE WHERE AUTHCONFIRM_IDX = '%1'").arg(slot);
    const auto console = ownChanges(engine, slotChanges,
                                    QStringLiteral("SELECT STATE, POS_NO FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX = '%1'").arg(slotIds.value(0)),
                                    qMax(100, rounds / 10));
    QTemporaryDir bigDir;
    Session big(createEmptyWorld(bigDir.path()));
    big.execute(QStringLiteral("CREATE TABLE BIG (K NUMBER PRIMARY KEY, V VARCHAR2(20))"));
    big.execute(QStringLiteral("INSERT INTO BIG SELECT LEVEL, 'row ' || LEVEL FROM DUAL CONNECT BY LEVEL <= 200000"));
    const QStringList bigChange{QStringLiteral("UPDATE BIG SET V = 'changed' WHERE K = 100000")};
    const auto lookup = ownChanges(big, bigChange, QStringLiteral("SELECT V FROM BIG WHERE K = 150000"), qMax(100, rounds / 10));
    const auto count = ownChanges(big, bigChange, QStringLiteral("SELECT COUNT(*) FROM BIG"), 20);
    if (console.first < 0 || lookup.first < 0 || count.first < 0) {
        std::fprintf(stderr, "bench_headoffice: a query of a transaction's own changes failed\n");
        return 2;
    }
    bench::printRow(QStringLiteral("query of its own 3 changed slots (same query, no changes), console's"), console.first,
                    console.second, "us", QStringLiteral("<= 3.00"));
    bench::printInfo(QStringLiteral("  the same, one row of 200,000 changed: a key lookup; a count of every row"),
                     QStringLiteral("%1 us (%2 us); %3 ms (%4 ms)")
                         .arg(lookup.first, 0, 'f', 1)
                         .arg(lookup.second, 0, 'f', 1)
                         .arg(count.first / 1000, 0, 'f', 1)
                         .arg(count.second / 1000, 0, 'f', 1));
    return 0;
}
