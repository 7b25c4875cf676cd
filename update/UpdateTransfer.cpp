/*
 * Fetches the update's documents and files over http or https. fetchDocument reads a small
 * document whole into memory within a time and a size bound. downloadFile streams a listed file to
 * disk through a Sink that writes and hashes each piece, using a raw socket when the address is
 * plain http with no proxy, and Qt Network otherwise or when the socket path hands back
 * Stop::Fallback before any body was taken. Both download paths share one ProgressWatch that stops
 * a stalled transfer, a cancel flag polled every CancelPollMs, and the signed length, which a
 * longer body or another announced length breaks. The Stop a path ends with is mapped to one
 * Download outcome.
 */
#include "update/UpdateTransfer.h"

#include "update/FileHasher.h"
#include "update/ReleaseSignature.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#  include <winsock2.h>
#else
#  include <poll.h>
#  include <sys/socket.h>
#endif
#include <deque>
#include <memory>
#include <utility>

namespace UpdateTransfer {

namespace {

// How often, in ms, the waiting loops look at the cancel flag; it also bounds each slice of socket
// waiting in direct.
constexpr int CancelPollMs = 100;

// The machine's proxy settings for this client only, not the application's.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    // Set on each client made by newClient, so the system proxy applies to these requests without
    // changing the application-wide factory.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

QNetworkRequest freshRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // Neither read from nor stored in the cache, and a redirect from https to http is not
    // followed, so each fetch sees what the server serves now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Cache-Control", "no-cache");
    return request;
}

int httpStatus(const QNetworkReply& reply)
{
    // 0 when no HTTP status arrived, which every 2xx check here treats as a failure.
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A connection closed before the announced length arrived is a lost
// connection, even when the client library reports the transfer as finished.
bool endedShort(const QNetworkReply& reply, qint64 received)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    // No announced length, or a compressed body whose decoded size differs from the header, cannot
    // be compared, so neither counts as short.
    if (!announced.isValid() || reply.hasRawHeader("Content-Encoding"))
        return false;
    return received < announced.toLongLong();
}

} // namespace

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager* newClient()
{
    auto* client = new QNetworkAccessManager;
    // The caller owns the client; the client takes ownership of the factory.
    client->setProxyFactory(new SystemProxyFactory);
    return client;
}

bool fetchDocument(QNetworkAccessManager& client, const QUrl& url, int timeoutMs, qint64 maxBytes,
                   QByteArray& body, QString& error, const std::atomic<bool>* cancel)
{
    body.clear();
    if (!isWebAddress(url)) {
        error = QStringLiteral("not an http address");
        return false;
    }
    // Held in a QPointer so each handler can tell that the reply has been deleted.
    QPointer<QNetworkReply> reply = client.get(freshRequest(url));
    bool tooLong = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The body is taken as it arrives so the size bound is checked during the transfer; abort then
    // brings finished, which ends the loop.
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        if (reply)
            reply->abort();
    });
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        // cancel may be null, in which case only the time bound or the size bound ends the
        // transfer early.
        if (cancel && cancel->load() && reply)
            reply->abort();
    });
    bound.start(timeoutMs);
    cancelPoll.start(CancelPollMs);
    // A reply already finished would never emit finished into this loop, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec();
    if (!reply) {
        error = QStringLiteral("the transfer ended unexpectedly");
        return false;
    }
    // Picks up whatever arrived after the last readyRead.
    body += reply->readAll();
    const int status = httpStatus(*reply);
    bool ok = false;
    // Causes are checked in this order, so a timeout or size abort is reported as such rather than
    // as the abort error the reply also carries.
    if (timedOut)
        error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    else if (tooLong)
        error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    else if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else if (status / 100 != 2)
        error = QStringLiteral("HTTP status %1").arg(status);
    else if (endedShort(*reply, body.size()))
        error = QStringLiteral("the transfer ended short");
    else
        ok = true;
    // The reply is freed later by the event loop; on failure the caller gets an empty body with
    // the error.
    reply->deleteLater();
    if (!ok)
        body.clear();
    return ok;
}

namespace {

// Bytes received at moments of the last window, oldest first: the oldest
// sample at or before the window's start tells what the window delivered.
class ProgressWatch
{
public:
    // Example: minBytesPerSecond 1000 and windowMs 5000 require 5000 bytes in each window.
    explicit ProgressWatch(const ProgressBound& bound)
        : m_bound(bound)
        , m_minPerWindow(bound.minBytesPerSecond * bound.windowMs / 1000)
    {
        m_clock.start();
    }
    // False once the last window delivered too little.
    bool moving(qint64 received)
    {
        const qint64 now = m_clock.elapsed();
        m_samples.emplace_back(now, received);
        // Drops the front while the second sample is at or before the window's start, so the front
        // stays the newest sample no later than that start.
        while (m_samples.size() > 1 && m_samples[1].first <= now - m_bound.windowMs)
            m_samples.pop_front();
        // Example, window 5000 ms needing 5000 bytes: samples (0,0) and (2000,1000), then 3000
        // bytes at 6000 ms; the front stays (0,0), 6000 ms have passed and 3000 < 5000, so the
        // transfer has stalled.
        return now - m_samples.front().first < m_bound.windowMs || received - m_samples.front().second >= m_minPerWindow;
    }
    // Ten checks per window, held between 10 and 1000 ms: a 5000 ms window is checked every 500
    // ms.
    int checkEveryMs() const { return qBound(10, m_bound.windowMs / 10, 1000); }
    QString why() const
    {
        return QStringLiteral("fewer than %1 bytes in %2 ms").arg(m_minPerWindow).arg(m_bound.windowMs);
    }

private:
    ProgressBound m_bound;
    qint64 m_minPerWindow;
    QElapsedTimer m_clock;
    // Begins with a zero sample at time 0, so the first window is measured from the start of the
    // watch.
    std::deque<std::pair<qint64, qint64>> m_samples{{0, 0}};
};

// One download's way from the wire to the disk: the receiving thread writes
// each piece as it comes, from one buffer small enough to stay in the
// processor's cache between the receive and the write, as a plain download
// tool does; the hash follows on a thread of its own.
class Sink
{
public:
    Sink(QFile& file, ReleaseSignature::HashRole hash)
        : m_file(file)
        , m_buffer(new char[BufferBytes])
        , m_hasher(file.fileName(), hash)
    {
    }

    char* buffer() { return m_buffer.get(); }
    // The file is opened unbuffered, so a short write means the write failed; the hasher is told
    // the total written so far, not the piece's size.
    bool push(const char* data, qint64 size)
    {
        if (m_file.write(data, size) != size)
            return false;
        m_received += size;
        m_hasher.written(m_received);
        return true;
    }
    bool finish()
    {
        // Both the hash and the flush run even when one fails; the result is false if either did.
        const bool hashed = m_hasher.finish();
        return m_file.flush() && hashed;
    }
    qint64 received() const { return m_received; }
    QByteArray hash() { return m_hasher.result(); }

    static constexpr qint64 BufferBytes = 256 << 10;

private:
    QFile& m_file;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_received = 0;
    FileHasher m_hasher;
};

#ifdef _WIN32
using pollRecord = WSAPOLLFD;
// Shims that let direct read the same on Winsock and POSIX; on POSIX an interrupted call counts as
// would-block and is retried after a wait.
SOCKET socketOf(qintptr fd) { return SOCKET(fd); }
int pollSocket(pollRecord* p, int ms) { return WSAPoll(p, 1, ms); }
bool wouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
bool interrupted() { return WSAGetLastError() == WSAEINTR; }
int lastSocketError() { return WSAGetLastError(); }
#else
using pollRecord = pollfd;
int socketOf(qintptr fd) { return int(fd); }
int pollSocket(pollRecord* p, int ms) { return ::poll(p, 1, ms); }
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
bool interrupted() { return errno == EINTR; }
int lastSocketError() { return errno; }
#endif

// Running while the transfer goes on; every other value says where it ended and becomes a Download
// outcome in downloadFile. Only direct returns Fallback.
enum class Stop { Running, Stalled, Refused, Long, OtherLength, Unwritable, Cancelled, Lost, Short, Fallback };

struct Transfer
{
    Stop stop = Stop::Running;
    int status = 0;
    QString error;
};

// A length announced for the body that is not the signed file's: an error
// page sent with status 200, another release's file.
bool otherLength(qint64 announced, qint64 length)
{
    // An unknown length, given as -1, never counts as another.
    return announced >= 0 && announced != length;
}

// Through Qt Network: https, a proxy, a redirect or a chunked answer.
Transfer viaClient(QNetworkAccessManager& client, const QUrl& url, qint64 length, ProgressWatch& watch,
                   const std::atomic<bool>& cancel, Sink& sink, const std::function<void(qint64)>& progress)
{
    Transfer t;
    QPointer<QNetworkReply> reply = client.get(freshRequest(url));
    QEventLoop loop;
    // The cause is set before the abort, so the finished that abort brings finds t.stop already
    // decided and the cause is kept.
    const auto abortWith = [&](Stop why) {
        t.stop = why;
        if (reply)
            reply->abort();
    };
    const auto drain = [&] {
        while (t.stop == Stop::Running && reply->bytesAvailable() > 0) {
            // Reads at most one buffer at a time and refuses a read that would pass the signed
            // length before writing it. Example: length 1000, 900 received, 200 available: 1100 >
            // 1000 gives Stop::Long.
            const qint64 want = qMin<qint64>(reply->bytesAvailable(), Sink::BufferBytes);
            if (sink.received() + want > length)
                return abortWith(Stop::Long);
            const qint64 got = reply->read(sink.buffer(), want);
            if (got <= 0)
                break;
            if (!sink.push(sink.buffer(), got))
                return abortWith(Stop::Unwritable);
        }
        if (progress)
            progress(sink.received());
    };
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &loop, [&] {
        t.status = httpStatus(*reply);
        // An error status stops the reply as soon as its headers come, before any body reaches the
        // file.
        if (t.status >= 400)
            return abortWith(Stop::Refused);
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // Only a 2xx answer with a plain body has its announced length compared, so a redirect's
        // own length is ignored.
        if (t.status / 100 == 2 && announced.isValid() && !reply->hasRawHeader("Content-Encoding")
            && otherLength(announced.toLongLong(), length))
            abortWith(Stop::OtherLength);
    });
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer progressCheck;
    QObject::connect(&progressCheck, &QTimer::timeout, &loop, [&] {
        if (!watch.moving(sink.received()))
            abortWith(Stop::Stalled);
    });
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel.load())
            abortWith(Stop::Cancelled);
    });
    progressCheck.start(watch.checkEveryMs());
    cancelPoll.start(CancelPollMs);
    if (!reply->isFinished())
        loop.exec();
    // Takes bytes left after the last readyRead.
    if (reply && t.stop == Stop::Running && reply->error() == QNetworkReply::NoError)
        drain();
    if (t.stop != Stop::Running) {
        // decided above
    } else if (!reply || reply->error() != QNetworkReply::NoError) {
        t.stop = Stop::Lost;
        t.error = reply ? reply->errorString() : QStringLiteral("the transfer ended unexpectedly");
    } else {
        t.status = httpStatus(*reply);
        // A final 1xx or 3xx status is refused as well; a 2xx answer that ends under its announced
        // length is short.
        if (t.status >= 400 || t.status / 100 != 2)
            t.stop = Stop::Refused;
        else if (endedShort(*reply, sink.received()))
            t.stop = Stop::Short;
    }
    if (reply)
        reply->deleteLater();
    return t;
}

// Plain http with no proxy: one GET on a socket of its own, read in large
// pieces straight into the sink's buffers. Stop::Fallback (nothing taken in)
// for what Qt Network handles better: a redirect, a chunked or compressed body.
Transfer direct(const QUrl& url, qint64 length, ProgressWatch& watch, const std::atomic<bool>& cancel, Sink& sink,
                const std::function<void(qint64)>& progress)
{
    Transfer t;
    QTcpSocket socket;
    // Port 80 when the address gives none.
    socket.connectToHost(url.host(), quint16(url.port(80)));
    // Waits in CancelPollMs slices, so cancel and the stall check are looked at least that often
    // while connecting.
    const auto waiting = [&](bool (QTcpSocket::*wait)(int)) {
        // One slice of waiting for the connection; false once the transfer must end.
        (socket.*wait)(CancelPollMs);
        if (cancel.load())
            t.stop = Stop::Cancelled;
        else if (!watch.moving(sink.received()))
            t.stop = Stop::Stalled;
        return t.stop == Stop::Running;
    };
    // The socket falling back to unconnected, for instance when the lookup or the connection
    // fails, ends the transfer as Lost.
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            t.stop = Stop::Lost;
            t.error = socket.errorString();
            return t;
        }
        if (!waiting(&QTcpSocket::waitForConnected))
            return t;
    }
    // From here on the socket is read and written by its descriptor: Qt's
    // buffer would take every piece into new memory first.
    const qintptr fd = socket.socketDescriptor();
    const auto waitFor = [&](short events) {
        // One slice of waiting; false once the transfer must end.
        pollRecord p{socketOf(fd), events, 0};
        // A poll interrupted by a signal is not a loss; the slice ends and the other checks run.
        if (pollSocket(&p, CancelPollMs) < 0 && !interrupted())
            t.stop = Stop::Lost;
        else if (cancel.load())
            t.stop = Stop::Cancelled;
        else if (!watch.moving(sink.received()))
            t.stop = Stop::Stalled;
        return t.stop == Stop::Running;
    };
    // Bytes read into `into`; 0 at the end of the stream; -1 on an error
    // (`t` says which), after waiting for data as the bound allows.
    const auto receive = [&](char* into, qint64 room) -> qint64 {
        for (;;) {
            // The descriptor is non-blocking as Qt left it, so recv fails with would-block when no
            // data is there; only other errors end the transfer.
            const auto n = ::recv(socketOf(fd), into, int(room), 0);
            if (n >= 0)
                return n;
            if (!wouldBlock()) {
                t.stop = Stop::Lost;
                t.error = QStringLiteral("the connection failed (%1)").arg(lastSocketError());
                return -1;
            }
            if (!waitFor(POLLIN))
                return -1;
        }
    };

    // An IPv6 host goes in brackets and an explicit port is kept, e.g. "[::1]:8080".
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());
    // Identity encoding and Connection: close let the body be read raw until the stream ends; the
    // query keeps its encoded form.
    const QByteArray request = "GET " + url.path(QUrl::FullyEncoded).toUtf8()
        + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toUtf8() : QByteArray()) + " HTTP/1.1\r\nHost: " + host
        + "\r\nAccept-Encoding: identity\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    // send may take only part of the request; the loop goes on from where it stopped.
    for (qsizetype sent = 0; sent < request.size();) {
        const auto n = ::send(socketOf(fd), request.constData() + sent, int(request.size() - sent), 0);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && wouldBlock()) {
            if (!waitFor(POLLOUT))
                return t;
        } else {
            t.stop = Stop::Lost;
            t.error = QStringLiteral("the request cannot be sent (%1)").arg(lastSocketError());
            return t;
        }
    }

    // The answer's head.
    QByteArray head;
    qsizetype headEnd = -1;
    char piece[16 * 1024];
    while ((headEnd = head.indexOf("\r\n\r\n")) < 0) {
        // A head past 64 KiB with no blank line ends the transfer.
        if (head.size() > 64 * 1024) {
            t.stop = Stop::Lost;
            t.error = QStringLiteral("an answer head without end");
            return t;
        }
        const qint64 n = receive(piece, sizeof piece);
        if (n < 0)
            return t;
        if (n == 0) {
            t.stop = Stop::Lost;
            t.error = QStringLiteral("the connection closed before an answer");
            return t;
        }
        head.append(piece, n);
    }
    // Body bytes that came in the same reads as the head.
    const QByteArray early = head.mid(headEnd + 4);
    const QList<QByteArray> lines = head.left(headEnd).split('\n');
    // "HTTP/1.1 200 OK" splits into version, status and text; a status that is not a number or a
    // version other than HTTP/1.x ends as Lost.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool statusOk = false;
    t.status = statusLine.value(1).toInt(&statusOk);
    if (!statusOk || !statusLine.value(0).startsWith("HTTP/1.")) {
        t.stop = Stop::Lost;
        t.error = QStringLiteral("not an HTTP answer");
        return t;
    }
    qint64 announced = -1;
    bool plainBody = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            announced = value.toLongLong();
        else if (name == "transfer-encoding" || (name == "content-encoding" && value.toLower() != "identity"))
            plainBody = false;
    }
    // An error status is final; a redirect, another non-2xx status or an encoded body falls back
    // below, and nothing has been written to the sink yet.
    if (t.status >= 400) {
        t.stop = Stop::Refused;
        return t;
    }
    if (t.status / 100 != 2 || !plainBody) {
        t.stop = Stop::Fallback;
        return t;
    }
    if (otherLength(announced, length)) {
        t.stop = Stop::OtherLength;
        return t;
    }

    // The body, each buffer filled as far as the socket gives at once.
    if (!early.isEmpty()) {
        // Early bytes already longer than the file mean the body is wrong.
        if (early.size() > length) {
            t.stop = Stop::Long;
            return t;
        }
        if (!sink.push(early.constData(), early.size())) {
            t.stop = Stop::Unwritable;
            return t;
        }
    }
    bool ended = false;
    // Reads until the stream ends or the announced length is reached; without a length only the
    // end of the stream stops it.
    while (!ended && !(announced >= 0 && sink.received() >= announced)) {
        // One byte more than may come shows a body longer than the file.
        const qint64 room = qMin<qint64>(Sink::BufferBytes, length - sink.received() + 1);
        const qint64 n = receive(sink.buffer(), room);
        if (n < 0)
            return t;
        ended = n == 0;
        if (n == 0)
            break;
        if (sink.received() + n > length) {
            t.stop = Stop::Long;
            return t;
        }
        if (!sink.push(sink.buffer(), n)) {
            t.stop = Stop::Unwritable;
            return t;
        }
        if (progress)
            progress(sink.received());
    }
    // A stream closed before its announced length is short.
    if (announced >= 0 && sink.received() < announced)
        t.stop = Stop::Short;
    return t;
}

// Plain http that no proxy stands in front of.
bool directReach(const QUrl& url)
{
    // Only plain http; https always goes through Qt Network.
    if (url.scheme().toLower() != QLatin1String("http"))
        return false;
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    // The system proxy for this address decides: none, or NoProxy first, lets the socket connect
    // straight.
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

} // namespace

Download downloadFile(QNetworkAccessManager& client, const QUrl& url, const QString& path, qint64 length,
                      ReleaseSignature::HashRole hash, const ProgressBound& bound, const std::atomic<bool>& cancel,
                      const std::function<void(qint64)>& progress)
{
    Download d;
    QFile file(path);
    // Unbuffered: each piece goes to the file in one write, not in pieces of
    // Qt's buffer size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        d.outcome = Download::WriteFailed;
        d.error = file.errorString();
        return d;
    }
    // The file is already opened and truncated here, so a bad address still leaves an empty file
    // at path.
    if (!isWebAddress(url)) {
        d.outcome = Download::HttpError;
        d.error = QStringLiteral("not an http address");
        return d;
    }

    ProgressWatch watch(bound);
    Sink sink(file, hash);
    Transfer t;
    const bool useDirect = directReach(url);
    if (useDirect)
        t = direct(url, length, watch, cancel, sink, progress);
    // A Fallback has written nothing to the sink, so viaClient continues with the same sink and
    // the same stall watch.
    if (!useDirect || t.stop == Stop::Fallback)
        t = viaClient(client, url, length, watch, cancel, sink, progress);
    // One last report with the final count, however the transfer ended.
    if (progress)
        progress(sink.received());

    // finish runs on every path, so the hasher is finished before any outcome is chosen.
    const bool written = sink.finish();
    d.received = sink.received();
    // Cancel wins over any other cause, even when it is set after the transfer stopped; a write
    // failure comes next. Only a transfer that ran to its end with no cause gets d.hash.
    if (t.stop == Stop::Cancelled || cancel.load()) {
        d.outcome = Download::Cancelled;
    } else if (t.stop == Stop::Unwritable || !written) {
        d.outcome = Download::WriteFailed;
        d.error = file.errorString();
    } else if (t.stop == Stop::Long) {
        d.outcome = Download::TooLong;
        d.error = QStringLiteral("more than %1 bytes").arg(length);
    } else if (t.stop == Stop::OtherLength) {
        d.outcome = Download::WrongLength;
        d.error = QStringLiteral("the server announced another length than %1 bytes").arg(length);
    } else if (t.stop == Stop::Refused) {
        d.outcome = Download::HttpError;
        d.errorNumber = t.status;
        d.error = QStringLiteral("HTTP status %1").arg(t.status);
    } else if (t.stop == Stop::Stalled) {
        d.outcome = Download::ConnectionLost;
        d.error = watch.why();
    } else if (t.stop == Stop::Lost) {
        d.outcome = Download::ConnectionLost;
        d.error = t.error;
    } else if (t.stop == Stop::Short) {
        d.outcome = Download::ConnectionLost;
        d.error = QStringLiteral("the transfer ended short");
    } else {
        d.hash = sink.hash();
    }
    file.close();
    return d;
}

} // namespace UpdateTransfer
