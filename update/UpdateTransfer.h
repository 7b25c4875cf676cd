#pragma once

#include "update/ReleaseSignature.h"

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

// How slow a transfer may be before it counts as a lost connection: fewer
// than minBytesPerSecond on average over any windowMs. A byte now and then
// does not keep a dead transfer alive; a pause of a few seconds on a working
// link does not end it.
struct ProgressBound
{
    int windowMs = 30000;
    qint64 minBytesPerSecond = 1024;
};

struct Download
{
    enum Outcome {
        Done,          // the whole body arrived and was written
        HttpError,     // the server answered with an error status (errorNumber)
        ConnectionLost,// refused, dropped, too slow or cut short
        TooLong,       // more bytes than announced for the file
        WrongLength,   // the server announced another length than the file's
        WriteFailed,   // the local file cannot be written
        Cancelled
    } outcome = Done;
    int errorNumber = 0;
    QString error;
    qint64 received = 0;
    QByteArray hash; // the body's hash of the role asked for, when Done
};

// Streams `url` into the file `path` (created anew), hashing on the way (a
// whole file's hash or its tree hash, as `hash` says). The
// transfer counts as lost when it falls below `bound`; it stops once more
// than `length` bytes arrived, or at once when the server announces another
// length (uncompressed). `progress` is called with the bytes received so far
// as data arrives.
Download downloadFile(QNetworkAccessManager& client, const QUrl& url, const QString& path, qint64 length,
                      ReleaseSignature::HashRole hash, const ProgressBound& bound, const std::atomic<bool>& cancel,
                      const std::function<void(qint64)>& progress);

} // namespace UpdateTransfer
