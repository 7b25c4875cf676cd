// tallyra-release: the maker's release tool. Makes the release key pair, and
// publishes a release into the update server's folder: the files, the
// executable's distribution copy, and the two signed information files with
// the next update number.
#include "update/release/Publisher.h"
#include "update/ReleaseSignature.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// One stream over stderr kept for the program's life and shared by every message.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Exit code 2 marks a malformed command line; every other failure returns 1.
int usage()
{
    err() << "usage:\n"
             "  tallyra-release keygen SECRET-KEY-FILE PUBLIC-KEY-FILE\n"
             "  tallyra-release publish --key SECRET-KEY-FILE --url BASE-ADDRESS --out FOLDER\n"
             "                          [--number N] [--message TEXT] [--tree FOLDER] FILE...\n"
             "\n"
             "keygen writes a new Ed25519 key pair (the secret file readable by its owner only;\n"
             "keep it outside any repository). The console is built with the public file\n"
             "(-DTALLYRA_RELEASE_PUBLIC_KEY_FILE=...).\n"
             "publish copies FILE... into FOLDER, copies the executable TallyraAuth[.exe] as\n"
             "TallyraAuthDistrib[.exe], and writes TallyraAuth.inf and TallyraAuthDistrib.inf,\n"
             "signed, with the next update number (the published one plus one; the first\n"
             "release takes the executable's). BASE-ADDRESS is where FOLDER is served.\n"
             "--tree publishes a release laid out as a folder (the Windows package's deploy/):\n"
             "its own files one by one, its sub-folders packed into TallyraAuthFolders.cab.\n";
    return 2;
}

// The secret file is checked and written first; the public file may be overwritten. If writing the
// public file then fails, the new secret file stays, and a rerun is refused until it is removed.
int keygen(const QStringList& args)
{
    if (args.size() != 2)
        return usage();
    const QString secretPath = args[0];
    const QString publicPath = args[1];
    if (QFileInfo::exists(secretPath)) {
        err() << "tallyra-release: " << secretPath << " exists; a release key is never overwritten\n";
        return 1;
    }
    const ReleaseSignature::KeyPair pair = ReleaseSignature::generateKeyPair();
    QString error;
    if (!writeKeyFile(secretPath, ReleaseSignature::keyToText(pair.secretKey), true, error)
        || !writeKeyFile(publicPath, ReleaseSignature::keyToText(pair.publicKey), false, error)) {
        err() << "tallyra-release: " << error << '\n';
        return 1;
    }
    return 0;
}

// An option takes the next argument only when one follows, so a trailing "--key" or any unknown
// "--…" word gives usage; a repeated option keeps its last value, and every other word is a file.
int publish(const QStringList& args)
{
    PublishRequest request;
    QString keyPath;
    QString tree;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--key") && hasValue)
            keyPath = args[++i];
        else if (a == QLatin1String("--url") && hasValue)
            request.baseUrl = args[++i];
        else if (a == QLatin1String("--out") && hasValue)
            request.folder = args[++i];
        else if (a == QLatin1String("--number") && hasValue)
            request.number = args[++i];
        else if (a == QLatin1String("--message") && hasValue)
            request.message = args[++i];
        else if (a == QLatin1String("--tree") && hasValue)
            tree = args[++i];
        else if (a.startsWith(QLatin1String("--")))
            return usage();
        else
            request.files << a;
    }
    QString error;
    // The temporary folder is removed with its contents when publish returns, after publishRelease
    // has copied the cabinet into the output folder.
    QTemporaryDir work;
    if (!tree.isEmpty()) {
        // The tree's files are appended after those named on the command line; an empty error here
        // can only mean the temporary folder failed.
        if (!work.isValid() || !collectReleaseTree(tree, work.path(), request.files, error)) {
            err() << "tallyra-release: " << (error.isEmpty() ? QStringLiteral("no temporary folder") : error) << '\n';
            return 1;
        }
    }
    // Checked after the tree so that --tree alone can supply the files.
    if (keyPath.isEmpty() || request.baseUrl.isEmpty() || request.folder.isEmpty() || request.files.isEmpty())
        return usage();
    if (!readSecretKey(keyPath, request.secretKey, error)) {
        err() << "tallyra-release: " << error << '\n';
        return 1;
    }
    QString number;
    if (!publishRelease(request, number, error)) {
        err() << "tallyra-release: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "published release " << number << " in " << request.folder << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Initialised before any key is generated or anything is signed or verified.
    if (!ReleaseSignature::initialise()) {
        err() << "tallyra-release: the cryptography library cannot be initialised\n";
        return 1;
    }
    // The first argument is the program itself; the next one chooses the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("keygen"))
        return keygen(args);
    if (command == QLatin1String("publish"))
        return publish(args);
    return usage();
}
