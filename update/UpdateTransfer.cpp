#include "update/UpdateTransfer.h"

#include "update/ChunkPipe.h"
#include "update/ReleaseSignature.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace UpdateTransfer {

namespace {

constexpr qsizetype ReadChunk = 1 << 20;
constexpr int CancelPollMs = 100;

// The machine's proxy settings for this client only, not the application's.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

QNetworkRequest freshRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Cache-Control", "no-cache");
    return request;
}

int httpStatus(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A connection closed before the announced length arrived is a lost
// connection, even when the client library reports the transfer as finished.
bool endedShort(const QNetworkReply& reply, qint64 received)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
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
    QPointer<QNetworkReply> reply = client.get(freshRequest(url));
    bool tooLong = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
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
        if (cancel && cancel->load() && reply)
            reply->abort();
    });
    bound.start(timeoutMs);
    cancelPoll.start(CancelPollMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply) {
        error = QStringLiteral("the transfer ended unexpectedly");
        return false;
    }
    body += reply->readAll();
    const int status = httpStatus(*reply);
    bool ok = false;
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
    reply->deleteLater();
    if (!ok)
        body.clear();
    return ok;
}

Download downloadFile(QNetworkAccessManager& client, const QUrl& url, const QString& path, qint64 length,
                      const ProgressBound& bound, const std::atomic<bool>& cancel,
                      const std::function<void(qint64)>& progress)
{
    const qint64 maxBytes = length;
    Download d;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        d.outcome = Download::WriteFailed;
        d.error = file.errorString();
        return d;
    }
    if (!isWebAddress(url)) {
        d.outcome = Download::HttpError;
        d.error = QStringLiteral("not an http address");
        return d;
    }

    // Writing and hashing run beside the transfer, each on a thread of its own.
    ReleaseSignature::FileHash hash;
    TChunkPipe writer([&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); });
    TChunkPipe hasher([&hash](const QByteArray& chunk) {
        hash.add(chunk.constData(), chunk.size());
        return true;
    });
    QPointer<QNetworkReply> reply = client.get(freshRequest(url));
    enum { Running, Stalled, Refused, Long, OtherLength, Unwritable, Stopped } stop = Running;
    int refusedStatus = 0;

    QEventLoop loop;
    // Bytes received at moments of the last window, oldest first: the oldest
    // sample at or before the window's start tells what the window delivered.
    QElapsedTimer clock;
    clock.start();
    std::deque<std::pair<qint64, qint64>> samples{{0, 0}};
    const qint64 minPerWindow = bound.minBytesPerSecond * bound.windowMs / 1000;
    QTimer progressCheck;
    QTimer cancelPoll;
    const auto abortWith = [&](decltype(stop) why) {
        stop = why;
        if (reply)
            reply->abort();
    };
    const auto drain = [&] {
        while (stop == Running && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(ReadChunk);
            if (chunk.isEmpty())
                break;
            if (d.received + chunk.size() > maxBytes)
                return abortWith(Long);
            if (!writer.push(chunk))
                return abortWith(Unwritable);
            hasher.push(chunk);
            d.received += chunk.size();
        }
        if (progress)
            progress(d.received);
    };
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const int status = httpStatus(*reply);
        if (status >= 400) {
            refusedStatus = status;
            abortWith(Refused);
            return;
        }
        // Another length announced: not the signed file (an error page sent
        // with status 200, another release's file); no need to fetch it.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (status / 100 == 2 && announced.isValid() && !reply->hasRawHeader("Content-Encoding")
            && announced.toLongLong() != length)
            abortWith(OtherLength);
    });
    QObject::connect(reply.data(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progressCheck, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        samples.emplace_back(now, d.received);
        while (samples.size() > 1 && samples[1].first <= now - bound.windowMs)
            samples.pop_front();
        if (now - samples.front().first >= bound.windowMs && d.received - samples.front().second < minPerWindow)
            abortWith(Stalled);
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel.load())
            abortWith(Stopped);
    });
    progressCheck.start(qBound(10, bound.windowMs / 10, 1000));
    cancelPoll.start(CancelPollMs);
    if (!reply->isFinished())
        loop.exec();
    if (reply && stop == Running && reply->error() == QNetworkReply::NoError)
        drain();

    const bool written = writer.finish() && file.flush();
    hasher.finish();
    const int status = reply ? httpStatus(*reply) : 0;
    if (stop == Stopped || cancel.load()) {
        d.outcome = Download::Cancelled;
    } else if (stop == Unwritable || !written) {
        d.outcome = Download::WriteFailed;
        d.error = file.errorString();
    } else if (stop == Long) {
        d.outcome = Download::TooLong;
        d.error = QStringLiteral("more than %1 bytes").arg(maxBytes);
    } else if (stop == OtherLength) {
        d.outcome = Download::WrongLength;
        d.error = QStringLiteral("the server announced %1 bytes, not %2")
                      .arg(reply ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : -1)
                      .arg(length);
    } else if (stop == Refused || status >= 400) {
        d.outcome = Download::HttpError;
        d.errorNumber = refusedStatus ? refusedStatus : status;
        d.error = QStringLiteral("HTTP status %1").arg(d.errorNumber);
    } else if (stop == Stalled) {
        d.outcome = Download::ConnectionLost;
        d.error = QStringLiteral("fewer than %1 bytes in %2 ms").arg(minPerWindow).arg(bound.windowMs);
    } else if (!reply || reply->error() != QNetworkReply::NoError) {
        d.outcome = Download::ConnectionLost;
        d.errorNumber = reply ? int(reply->error()) : 0;
        d.error = reply ? reply->errorString() : QStringLiteral("the transfer ended unexpectedly");
    } else if (endedShort(*reply, d.received)) {
        d.outcome = Download::ConnectionLost;
        d.error = QStringLiteral("the transfer ended short");
    } else if (status / 100 != 2) {
        d.outcome = Download::HttpError;
        d.errorNumber = status;
        d.error = QStringLiteral("HTTP status %1").arg(status);
    } else {
        d.hash = hash.result();
    }
    if (reply)
        reply->deleteLater();
    file.close();
    return d;
}

} // namespace UpdateTransfer
