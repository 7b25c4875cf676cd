#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QNetworkAccessManager;

// HTTP transfers of the auto-upgrader (Qt Network, cache bypassed, the
// system's proxy honoured). Both calls wait in a local event loop, so they
// serve the user-interface thread (which keeps handling input meanwhile) and
// the transfer thread alike.
namespace UpdateTransfer {

// Only http and https addresses are fetched (or opened).
bool isWebAddress(const QUrl& url);

// A client for one thread's transfers.
QNetworkAccessManager* newClient();

// Fetches a small document (at most maxBytes) within timeoutMs, connection
// included. False with `error` set when it cannot be had whole, or once
// `cancel` (when given) is set.
bool fetchDocument(QNetworkAccessManager& client, const QUrl& url, int timeoutMs, qint64 maxBytes,
                   QByteArray& body, QString& error, const std::atomic<bool>* cancel = nullptr);

struct Download
{
    enum Outcome {
        Done,          // the whole body arrived and was written
        HttpError,     // the server answered with an error status (errorNumber)
        ConnectionLost,// refused, dropped, stalled or cut short
        TooLong,       // more bytes than announced for the file
        WriteFailed,   // the local file cannot be written
        Cancelled
    } outcome = Done;
    int errorNumber = 0;
    QString error;
    qint64 received = 0;
    QByteArray hash; // BLAKE2b-256 of the body, when Done
};

// Streams `url` into the file `path` (created anew), hashing on the way. The
// transfer counts as lost when no data arrives for stallMs; it stops once
// more than maxBytes arrived. `progress` is called with the bytes received so
// far as data arrives.
Download downloadFile(QNetworkAccessManager& client, const QUrl& url, const QString& path, qint64 maxBytes,
                      int stallMs, const std::atomic<bool>& cancel, const std::function<void(qint64)>& progress);

} // namespace UpdateTransfer
