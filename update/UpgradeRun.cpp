#include "update/UpgradeRun.h"

#include "platform/ReleaseHandOver.h"
#include "support/Clock.h"
#include "update/CabArchive.h"
#include "update/UpdateRelease.h"
#include "update/UpdateTransfer.h"
#include "update/UpgradeLog.h"
#include "update/UpgradeMessages.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QSemaphore>

#include <memory>

namespace {

constexpr int ProgressIntervalMs = 100;
constexpr int WaitSliceMs = 20;

// A call handed to the user-interface thread. It runs there unless the run
// gave it up first, once the run was cancelled.
struct HandOver
{
    enum { Pending, Running, Abandoned };
    std::atomic<int> state{Pending};
    QSemaphore done;
};

int percent(qint64 part, qint64 whole)
{
    return whole <= 0 ? 100 : int(qBound(qint64(0), part * 100 / whole, qint64(100)));
}

} // namespace

TUpgradeRun::TUpgradeRun(Settings settings, QObject* context, TUpgradeUi* ui, const std::atomic<bool>& cancel)
    : m_settings(std::move(settings))
    , m_context(context)
    , m_ui(ui)
    , m_cancel(cancel)
{
}

bool TUpgradeRun::onUi(const std::function<void()>& call)
{
    if (m_cancel.load())
        return false;
    auto handOver = std::make_shared<HandOver>();
    QMetaObject::invokeMethod(
        m_context,
        [handOver, call] {
            int expected = HandOver::Pending;
            if (!handOver->state.compare_exchange_strong(expected, HandOver::Running))
                return;
            call();
            handOver->done.release();
        },
        Qt::QueuedConnection);
    while (!handOver->done.tryAcquire(1, WaitSliceMs)) {
        int expected = HandOver::Pending;
        if (m_cancel.load() && handOver->state.compare_exchange_strong(expected, HandOver::Abandoned))
            return false;
    }
    return true;
}

// For what the run need not wait for (progress): the transfer goes on while
// the window is busy. Calls keep their order with the waited-for ones, so the
// window sees a file's last progress before its end; none runs once the run
// was cancelled or its context is gone.
void TUpgradeRun::postToUi(std::function<void()> call)
{
    if (m_cancel.load())
        return;
    QMetaObject::invokeMethod(
        m_context,
        [cancel = &m_cancel, call = std::move(call)] {
            if (!cancel->load())
                call();
        },
        Qt::QueuedConnection);
}

int TUpgradeRun::tell(const QString& text, int kind)
{
    int answer = 0;
    onUi([&] { answer = m_ui->message(text, kind); });
    return answer;
}

TUpgradeRun::Result TUpgradeRun::discard(Result result)
{
    const UpdateRelease::Folders folders(m_settings.installFolder);
    platform::removeTree(folders.incoming().toStdString());
    platform::removeTree(folders.stage().toStdString());
    QDir().rmdir(folders.work()); // only when nothing else is left there
    return result;
}

TUpgradeRun::Result TUpgradeRun::run()
{
    const std::unique_ptr<QNetworkAccessManager> client(UpdateTransfer::newClient());
    QByteArray signedInfo;
    QString error;
    if (!UpdateTransfer::fetchDocument(*client, m_settings.infoUrl, m_settings.infoTimeoutMs,
                                       UpdateRelease::MaxInfoFileBytes, signedInfo, error, &m_cancel)) {
        qCInfo(lcUpgrade) << "no update: the information file cannot be fetched:" << error;
        return NoUpdate;
    }
    const UpdateRelease::Offer offer =
        UpdateRelease::evaluate(signedInfo, m_settings.publicKey, m_settings.versionNumber, InfoProduct::Console,
                                UpdateRelease::infoFileName(m_settings.infoUrl));
    if (!offer.available) {
        qCWarning(lcUpgrade) << "no update:" << offer.reason;
        return NoUpdate;
    }
    const TUpdateInfo& info = offer.info;
    if (info.opensInBrowser()) {
        // Only a web address is ever handed to the system; nothing else is opened or run.
        const QUrl first(info.files.first().url);
        if (!UpdateTransfer::isWebAddress(first)) {
            qCWarning(lcUpgrade) << "not opened, not a web address:" << first.toString();
            return NoUpdate;
        }
        onUi([&] { m_ui->openInBrowser(first); });
        return OpenedInBrowser;
    }

    const UpdateRelease::Folders folders(m_settings.installFolder);
    discard(NoUpdate);
    if (!QDir().mkpath(folders.incoming())) {
        tell(UpgradeMessages::notInstalled());
        return Stopped;
    }

    qint64 totalBytes = 0;
    for (const TUpdateFile& f : info.files)
        totalBytes += f.size;
    const qint64 started = Clock::msecs();
    qint64 finishedBytes = 0; // of the files before the current one
    qint64 receivedBytes = 0; // over the wire in this run
    bool missing = false;
    bool packageFailed = false;

    for (const TUpdateFile& file : info.files) {
        const QString name = UpdateRelease::installName(file.url);
        const QString local = folders.localName(name);
        if (!onUi([&] { m_ui->fileStart(file.url); }))
            return discard(Stopped);

        qint64 lastReport = -ProgressIntervalMs;
        qint64 receivedBefore = receivedBytes;
        const auto report = [&](qint64 received, bool force) {
            const qint64 now = Clock::msecs();
            receivedBytes = receivedBefore + received;
            if (!force && now - lastReport < ProgressIntervalMs)
                return;
            lastReport = now;
            const qint64 elapsedMs = qMax<qint64>(1, now - started);
            const qint64 rate = receivedBytes * 1000 / elapsedMs;
            const qint64 left = qMax<qint64>(0, totalBytes - finishedBytes - received);
            const int remaining = rate > 0 ? int(left / rate) : 0;
            postToUi([ui = m_ui, elapsed = int(elapsedMs / 1000), remaining, filePercent = percent(received, file.size),
                      totalPercent = percent(finishedBytes + received, totalBytes), rate] {
                ui->progress(elapsed, remaining, filePercent, totalPercent, rate);
            });
        };
        // Both hashes are signed alike; the tree hash is the one that can keep
        // pace with a fast link (update/README.md).
        const bool tree = !file.treeHash.isEmpty();
        const UpdateTransfer::Download d = UpdateTransfer::downloadFile(
            *client, QUrl(file.url), local, file.size,
            tree ? ReleaseSignature::HashRole::Tree : ReleaseSignature::HashRole::File, m_settings.progressBound,
            m_cancel, [&](qint64 received) { report(received, false); });

        const bool authentic = d.outcome == UpdateTransfer::Download::Done && d.received == file.size
            && d.hash == (tree ? file.treeHash : file.hash);
        if (!authentic)
            QFile::remove(local);
        switch (d.outcome) {
        case UpdateTransfer::Download::Cancelled:
            return discard(Stopped);
        case UpdateTransfer::Download::HttpError:
            qCWarning(lcUpgrade) << "cannot fetch" << file.url << d.error;
            if (m_settings.askLostFile
                && tell(UpgradeMessages::fileNotFetched(d.errorNumber, UrlFileName(file.url)), 2) == 1) {
                missing = true;
                finishedBytes += file.size;
                continue;
            }
            return discard(Stopped);
        case UpdateTransfer::Download::ConnectionLost:
            qCWarning(lcUpgrade) << "connection lost while fetching" << file.url << d.error;
            if (m_settings.tellConnectionLost)
                tell(UpgradeMessages::connectionLost());
            return discard(Stopped);
        case UpdateTransfer::Download::WriteFailed:
            qCWarning(lcUpgrade) << "cannot store" << local << d.error;
            tell(UpgradeMessages::notInstalled());
            return discard(Stopped);
        case UpdateTransfer::Download::TooLong:
        case UpdateTransfer::Download::WrongLength:
        case UpdateTransfer::Download::Done:
            break;
        }
        if (!authentic) {
            // A body cut before its announced end is a lost connection (above);
            // one that ended as its server meant it to, at another length or
            // with another hash, is not the signed file.
            qCWarning(lcUpgrade) << "discarded, not the signed file:" << file.url << d.error;
            tell(UpgradeMessages::notAuthentic(UrlFileName(file.url)));
            return discard(Stopped);
        }
        report(d.received, true);

        bool handled = true;
        if (!onUi([&] { handled = m_ui->fileDone(local); }))
            return discard(Stopped);
        packageFailed = packageFailed || !handled;
        if (QFile::exists(local)) {
            if (UpdateRelease::isPackage(local)) {
                // The notice was closed meanwhile: the package is unpacked all the same.
                TCabArchive cab;
                cab.setArchiveFile(local);
                cab.setTargetFolder(folders.stage());
                if (!cab.ExtractAll()) {
                    qCWarning(lcUpgrade) << "package not unpacked:" << cab.errorString();
                    packageFailed = true;
                }
                QFile::remove(local);
            } else if (!UpdateRelease::stageFile(folders, local, name)) {
                tell(UpgradeMessages::notInstalled());
                return discard(Stopped);
            }
        }
        finishedBytes += file.size;
    }

    if (missing || packageFailed) {
        tell(missing ? UpgradeMessages::notApplied() : UpgradeMessages::packageNotApplied());
        return discard(NotApplied);
    }
    // Switched here, or staged for the helper that switches once the console has ended.
    std::string switchError;
    const bool placed = m_settings.handOver
        ? platform::prepareHandOver(folders.releaseFolders(), switchError)
        : platform::switchRelease(folders.releaseFolders(), switchError, nullptr, m_settings.moveHook);
    if (!placed) {
        qCWarning(lcUpgrade) << "release" << info.version << "not installed:" << switchError.c_str();
        tell(UpgradeMessages::notInstalled());
        return discard(NotApplied);
    }
    platform::removeTree(folders.incoming().toStdString());
    qCInfo(lcUpgrade) << "release" << info.version
                      << (m_settings.handOver ? "staged; the switch helper puts it in place" : "installed");
    return Installed;
}
