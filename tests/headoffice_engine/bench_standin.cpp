// Benchmark (not a test) of the stand-in's own side, on a generated world:
//
//   bench_standin --world DIR [--computer NAME] [--server PROGRAM] [--rounds N] [--seconds S]
//                 [--only engine|wire|throughput] [--profile engine|wire|onerow]
//
// - engine: the record list's statement (the demo installer's default view)
//   run by a Session in this process, as any caller of the engine gets it;
// - wire: a one-row query sent by a client that only reads the answer's bytes
//   (the server's share of a round trip) against a raw loopback TCP round trip
//   of as many bytes, taken in turn;
// - throughput: the record list on 8 connections at once against 1 connection,
//   in queries a second, the clients reading the answers' bytes only.
//
// The server is the built tallyra-headoffice, started on a copy-free
// configuration over DIR. With --profile only one load runs, over and over,
// for a profiler to watch: the engine alone, the record list on 8
// connections, or the one-row query on one (--seconds long).

#include "ConsoleStatements.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/schema/DemoWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace headoffice;

QString argValue(const QStringList& args, const QString& key, const QString& fallback = {})
{
    const qsizetype i = args.indexOf(key);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void printRow(const char* what, double figure, double reference, const char* unit)
{
    std::printf("%-62s %10.1f %s %10.1f %s %7.2fx\n", what, figure, unit, reference, unit,
                reference > 0 ? figure / reference : 0.0);
    std::fflush(stdout);
}

bool sendAll(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, size_t(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

bool recvAll(int fd, char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, size_t(n), 0);
        if (r <= 0)
            return false;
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

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int connectTo(quint16 port)
{
    const int fd = tcpSocket();
    const sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 freePort()
{
    const int fd = tcpSocket();
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A client of the wire protocol that reads each answer's frame and decodes nothing.
class FrameClient
{
public:
    ~FrameClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool login(quint16 port, const QString& password)
    {
        m_fd = connectTo(port);
        protocol::Message m;
        m.type = protocol::Type::Login;
        m.login.account = QStringLiteral("BENCH");
        m.login.password = password;
        m.login.sid = QStringLiteral("BENCHHO");
        return m_fd >= 0 && exchange(protocol::frame(protocol::encode(m))) == protocol::Type::Ok;
    }
    protocol::Type exchange(const QByteArray& frame)
    {
        char head[4];
        if (!sendAll(m_fd, frame.constData(), frame.size()) || !recvAll(m_fd, head, 4))
            return protocol::Type::Close;
        m_buffer.resize(qFromBigEndian<quint32>(head));
        if (m_buffer.isEmpty() || !recvAll(m_fd, m_buffer.data(), m_buffer.size()))
            return protocol::Type::Close;
        return protocol::Type(quint8(m_buffer.at(0)));
    }
    qsizetype lastSize() const { return m_buffer.size() + 4; }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

// A thread on loopback answering each request-sized message with a reply-sized one.
class Echo
{
public:
    Echo(qsizetype requestBytes, qsizetype replyBytes) : m_out(requestBytes, 'q'), m_in(replyBytes, '\0')
    {
        const int listener = tcpSocket();
        sockaddr_in a = loopback(0);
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
        m_fd = connectTo(ntohs(a.sin_port));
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

// The built server over the world, on a free port, for as long as this object lives.
class Server
{
public:
    bool start(const QString& program, const QString& world)
    {
        m_port = freePort();
        m_password = QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid());
        const QString conf = QDir(m_dir.path()).filePath(QStringLiteral("bench.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(QStringLiteral("Address=127.0.0.1\nPort=%1\nSid=BENCHHO\nAccount=BENCH\nPassword=%2\nWorld=%3\nWebPort=0\n")
                    .arg(m_port)
                    .arg(m_password, QDir(world).absolutePath())
                    .toUtf8());
        f.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("--config"), conf, QStringLiteral("--exit-with-parent")});
        if (!m_process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            FrameClient probe;
            if (probe.login(m_port, m_password))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~Server()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    quint16 port() const { return m_port; }
    const QString& password() const { return m_password; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_password;
};

template <typename F>
double microseconds(F&& f)
{
    QElapsedTimer t;
    t.start();
    return f() ? t.nsecsElapsed() / 1e3 : -1;
}

// Queries a second of `connections` clients sending `request` in a loop for `seconds`.
double throughput(int connections, double seconds, const Server& server, const QByteArray& request)
{
    std::atomic<int> done{0};
    std::atomic<int> ready{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&] {
            FrameClient client;
            if (!client.login(server.port(), server.password()))
                failed = true;
            ++ready;
            while (!go)
                std::this_thread::yield();
            while (!failed && clock.elapsed() < seconds * 1000) {
                if (client.exchange(request) != protocol::Type::Result) {
                    failed = true;
                    return;
                }
                ++done;
            }
        });
    }
    while (ready < connections)
        QThread::msleep(10);
    clock.start();
    go = true;
    for (std::thread& t : threads)
        t.join();
    return failed ? -1 : done / (clock.elapsed() / 1000.0);
}

QByteArray executeFrame(const QString& sql)
{
    protocol::Message m;
    m.type = protocol::Type::Execute;
    m.execute.sql = sql;
    return protocol::frame(protocol::encode(m));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString world = argValue(args, QStringLiteral("--world"));
    const QString computer = argValue(args, QStringLiteral("--computer"), QStringLiteral("BENCH-POS"));
    const QString program = argValue(args, QStringLiteral("--server"),
                                     QDir(QCoreApplication::applicationDirPath())
                                         .filePath(QStringLiteral("../../headoffice/server/tallyra-headoffice")));
    const int rounds = qMax(1, argValue(args, QStringLiteral("--rounds"), QStringLiteral("15")).toInt());
    const double seconds = argValue(args, QStringLiteral("--seconds"), QStringLiteral("3")).toDouble();
    const QString only = argValue(args, QStringLiteral("--only"));
    const QString profile = argValue(args, QStringLiteral("--profile"));
    if (world.isEmpty() || !QFile::exists(QDir(world).filePath(QStringLiteral("world.ini")))) {
        std::fprintf(stderr, "bench_standin: --world DIR must name a world (tallyra-headoffice --init-demo)\n");
        return 2;
    }

    consolesql::RecordFilter filter;
    filter.vendorIdx = QStringLiteral("V0100");
    filter.computer = computer;
    const QString list = consolesql::recordQuery(filter);
    const QString oneRow = QStringLiteral("SELECT SYSDATE FROM DUAL");

    if (only.isEmpty() || only == QLatin1String("engine") || profile == QLatin1String("engine")) {
        Session engine(worldConfig(world));
        qsizetype rows = 0;
        if (profile == QLatin1String("engine")) {
            for (int i = 0; i < rounds; ++i)
                engine.execute(list);
            return 0;
        }
        QList<double> ms;
        for (int i = 0; i < rounds + 2; ++i) {
            QElapsedTimer t;
            t.start();
            rows = engine.execute(list).rows.size();
            if (i >= 2)
                ms << t.nsecsElapsed() / 1e6;
        }
        QList<double> one;
        for (int i = 0; i < 2000; ++i)
            one << microseconds([&] { return engine.execute(oneRow).rows.size() == 1; });
        std::printf("engine, record list: %lld rows, median of %d runs %.1f ms (target <= 150 ms); one-row query %.1f us\n",
                    qlonglong(rows), rounds, median(ms), median(one));
        std::fflush(stdout);
    }
    if (only == QLatin1String("engine"))
        return 0;

    Server server;
    if (!server.start(program, world)) {
        std::fprintf(stderr, "bench_standin: the server %s did not start\n", qPrintable(program));
        return 2;
    }
    if (profile == QLatin1String("wire")) {
        // The record list on 8 connections, for a profiler attached to the server.
        throughput(8, seconds, server, executeFrame(list));
        return 0;
    }
    if (profile == QLatin1String("onerow")) {
        throughput(1, seconds, server, executeFrame(oneRow));
        return 0;
    }
    if (only.isEmpty() || only == QLatin1String("wire")) {
        const QByteArray request = executeFrame(oneRow);
        FrameClient client;
        if (!client.login(server.port(), server.password()) || client.exchange(request) != protocol::Type::Result) {
            std::fprintf(stderr, "bench_standin: the one-row query failed\n");
            return 2;
        }
        Echo echo(request.size(), client.lastSize());
        QList<double> bare;
        QList<double> raw;
        for (int i = 0; i < 3000; ++i) {
            const double b = microseconds([&] { return client.exchange(request) == protocol::Type::Result; });
            const double r = microseconds([&] { return echo.roundTrip(); });
            if (b < 0 || r < 0) {
                std::fprintf(stderr, "bench_standin: a round trip failed\n");
                return 2;
            }
            if (i >= 100) {
                bare << b;
                raw << r;
            }
        }
        printRow("one-row query by a bare client (raw loopback round trip)", median(bare), median(raw), "us");
    }
    if (only.isEmpty() || only == QLatin1String("throughput")) {
        const QByteArray request = executeFrame(list);
        const double one = throughput(1, seconds, server, request);
        const double eight = throughput(8, seconds, server, request);
        if (one <= 0 || eight <= 0) {
            std::fprintf(stderr, "bench_standin: the record list failed on the wire\n");
            return 2;
        }
        printRow("record list, 8 connections (1 connection), queries/s", eight, one, "/s");
    }
    return 0;
}
