// Benchmark (not a test): head office over the wire, on a generated world.
//
//   bench_headoffice --world DIR [--computer NAME] [--seconds S] [--rounds N]
//
// - A one-row query through the console's driver against a raw round trip of
//   the same bytes over a loopback TCP connection (an echo thread), and the
//   engine's own execution of that statement, which the figure includes.
// - The stand-in's throughput: the record list on 8 connections at once over 1
//   connection, in queries a second. The clients only read the answers'
//   frames, so the figure is the server's.
#include "BenchSupport.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/schema/DemoWorld.h"
#include "records/RecordStatement.h"
#include "support/OraSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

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

bool sendAll(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

bool recvAll(int fd, char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, size_t(n), 0);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= r;
    }
    return true;
}

int tcpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int connectLoopback(quint16 port)
{
    const int fd = tcpSocket();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Round trips of request-sized messages answered with reply-sized messages by
// an echo thread on loopback: what any request and answer cost on this machine.
QList<double> rawRoundTrips(qsizetype requestBytes, qsizetype replyBytes, int count)
{
    const int listener = tcpSocket();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread echo([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        QByteArray in(requestBytes, '\0');
        const QByteArray out(replyBytes, 'r');
        while (recvAll(fd, in.data(), in.size()) && sendAll(fd, out.constData(), out.size())) {
        }
        ::close(fd);
    });
    const int fd = connectLoopback(ntohs(a.sin_port));
    const QByteArray out(requestBytes, 'q');
    QByteArray in(replyBytes, '\0');
    QList<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer t;
        t.start();
        if (!sendAll(fd, out.constData(), out.size()) || !recvAll(fd, in.data(), in.size())) {
            break;
        }
        times << t.nsecsElapsed() / 1e3;
    }
    ::close(fd);
    echo.join();
    ::close(listener);
    return times;
}

// A client that speaks the protocol and reads each answer's frame whole without
// decoding it.
class FrameClient
{
public:
    bool login(quint16 port, const QString& account, const QString& password)
    {
        m_fd = connectLoopback(port);
        protocol::Message m;
        m.type = protocol::Type::Login;
        m.login.account = account;
        m.login.password = password;
        m.login.sid = QStringLiteral("TYRAHO");
        return m_fd >= 0 && exchange(m) == protocol::Type::Ok;
    }
    // The type of the answer, or Close when the connection failed.
    protocol::Type exchange(const protocol::Message& request)
    {
        const QByteArray frame = protocol::frame(protocol::encode(request));
        char head[4];
        if (!sendAll(m_fd, frame.constData(), frame.size()) || !recvAll(m_fd, head, 4)) {
            return protocol::Type::Close;
        }
        m_buffer.resize(qFromBigEndian<quint32>(head));
        if (m_buffer.isEmpty() || !recvAll(m_fd, m_buffer.data(), m_buffer.size())) {
            return protocol::Type::Close;
        }
        return protocol::Type(quint8(m_buffer.at(0)));
    }
    ~FrameClient()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

// Queries a second of `connections` clients running `sql` in a loop for `seconds`.
double throughput(int connections, double seconds, quint16 port, const QString& account, const QString& password,
                  const QString& sql)
{
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&] {
            FrameClient client;
            if (!client.login(port, account, password)) {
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

    // One row through the driver, the way the console runs its statements.
    const QString oneRow = QStringLiteral("SELECT SYSDATE FROM DUAL");
    TOraSession* session = ho->session();
    QList<double> driver;
    for (int i = 0; i < rounds + 50; ++i) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(session->database());
        if (!session->exec(q, oneRow) || !q.next() || q.value(0).isNull()) {
            std::fprintf(stderr, "bench_headoffice: the one-row query failed\n");
            return 2;
        }
        if (i >= 50) {
            driver << t.nsecsElapsed() / 1e3;
        }
    }
    protocol::Message request;
    request.type = protocol::Type::Execute;
    request.execute.sql = oneRow;
    headoffice::Session engine(worldConfig(ho->worldDir()));
    protocol::Message reply;
    reply.type = protocol::Type::Result;
    QList<double> alone;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const ExecResult r = engine.execute(oneRow);
        alone << t.nsecsElapsed() / 1e3;
        reply.result.columns = r.columns;
        reply.result.rows = r.rows;
    }
    // The same request by a client that only reads the answer's frame: what the
    // server side takes, apart from the driver.
    QList<double> bare;
    {
        FrameClient client;
        if (!client.login(ho->port(), QStringLiteral("TALLYRA"), bench::standInPassword(*ho))) {
            std::fprintf(stderr, "bench_headoffice: the bare client could not log in\n");
            return 2;
        }
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            client.exchange(request);
            bare << t.nsecsElapsed() / 1e3;
        }
    }
    const QList<double> raw = rawRoundTrips(protocol::frame(protocol::encode(request)).size(),
                                            protocol::frame(protocol::encode(reply)).size(), rounds);
    bench::printRow(QStringLiteral("one-row query through the driver (raw loopback TCP round trip)"),
                    bench::median(driver), bench::median(raw), "us", QStringLiteral("<= 3.00"));
    bench::printInfo(QStringLiteral("  the same request by a bare protocol client; the engine alone"),
                     QStringLiteral("%1 us; %2 us").arg(bench::median(bare), 0, 'f', 1).arg(bench::median(alone), 0, 'f', 1));

    // Throughput of the record list, as the demo installer's default view sends it.
    RecordStatement::Filters f;
    f.vendorIdx = QStringLiteral("V0100");
    f.computerName = computer;
    const QString list = RecordStatement::RecordList(f);
    const QString account = QStringLiteral("TALLYRA");
    const QString password = bench::standInPassword(*ho);
    const double one = throughput(1, seconds, ho->port(), account, password, list);
    const double eight = throughput(8, seconds, ho->port(), account, password, list);
    if (one <= 0 || eight <= 0) {
        std::fprintf(stderr, "bench_headoffice: the record list failed on the wire\n");
        return 2;
    }
    bench::printRow(QStringLiteral("stand-in, record list, 8 connections (1 connection), queries/s"), eight, one, "/s",
                    QStringLiteral(">= 5.00"));
    return 0;
}
