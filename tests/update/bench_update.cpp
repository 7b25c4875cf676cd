// The self-update's two heavy steps, timed for scripts/bench-update.sh:
//
//   update-bench upgrade <information file address> <public key file> <empty folder>
//       a whole upgrade as the console runs it (information file, signature,
//       download with its hash, staging, the switch); prints the seconds
//   update-bench fetch <address> <file> <length>
//       the download alone with its tree hash, as an upgrade of a release
//       published by the release tool checks it (no signature); prints the seconds
//   update-bench unpack <cab> <empty folder>
//       the CAB component unpacking a package; prints the seconds
#include "update/AutoUpgrader.h"
#include "update/CabArchive.h"
#include "update/ReleaseSignature.h"
#include "update/UpdateTransfer.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <atomic>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace {

int fail(const QString& why)
{
    QTextStream(stderr) << "update-bench: " << why << '\n';
    return 1;
}

int upgrade(const QStringList& args)
{
    QFile keyFile(args[1]);
    if (!keyFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    TacAutoUpgrader up;
    up.setInstallFolder(args[2]);
    up.setExecutablePath(args[2] + QStringLiteral("/TallyraAuth"));
    up.setVersionControl(TacAutoUpgrader::byNumber);
    up.setVersionNumber(QStringLiteral("24"));
    up.setShowMessages(TacAutoUpgrader::mConnLost | TacAutoUpgrader::mLostFile);
    up.setTrustedKey(ReleaseSignature::keyFromText(keyFile.readAll(), ReleaseSignature::PublicKeyBytes));
    up.setInfoFileURL(args[0]);
    up.setRestarter([](const QString&, const QStringList&) {});
    int result = -1;
    QElapsedTimer clock;
    QObject::connect(&up, &TacAutoUpgrader::UpgradeFinished, qApp, [&](int r) {
        result = r;
        qApp->quit();
    });
    QTimer::singleShot(0, qApp, [&] {
        clock.start();
        up.Upgrade();
    });
    qApp->exec();
    if (result != TacAutoUpgrader::Installed)
        return fail(QStringLiteral("the upgrade ended with %1").arg(result));
    QTextStream(stdout) << clock.nsecsElapsed() / 1e9 << '\n';
    return 0;
}

int fetch(const QStringList& args)
{
    std::unique_ptr<QNetworkAccessManager> client(UpdateTransfer::newClient());
    std::atomic<bool> cancel{false};
    QElapsedTimer clock;
    clock.start();
    const auto d = UpdateTransfer::downloadFile(*client, QUrl(args[0]), args[1], args[2].toLongLong(),
                                                ReleaseSignature::HashRole::Tree, {}, cancel, {});
    if (d.outcome != UpdateTransfer::Download::Done)
        return fail(d.error);
    QTextStream(stdout) << clock.nsecsElapsed() / 1e9 << '\n';
    return 0;
}

int unpack(const QStringList& args)
{
    TCabArchive cab;
    cab.setArchiveFile(args[0]);
    cab.setTargetFolder(args[1]);
    QElapsedTimer clock;
    clock.start();
    if (!cab.ExtractAll())
        return fail(cab.errorString());
    QTextStream(stdout) << clock.nsecsElapsed() / 1e9 << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("upgrade") && args.size() == 3)
        return upgrade(args);
    if (command == QLatin1String("fetch") && args.size() == 3)
        return fetch(args);
    if (command == QLatin1String("unpack") && args.size() == 2)
        return unpack(args);
    return fail(QStringLiteral("usage: update-bench upgrade URL KEYFILE FOLDER | fetch URL FILE LENGTH | unpack CAB FOLDER"));
}
