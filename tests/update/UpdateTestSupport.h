#pragma once

// Real releases for the update tests: key pairs made per run, information
// files signed with them, CAB packages made by gcab, and a console folder
// holding an installed release.

#include "update/ReleaseSignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QUrl>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class HttpTestServer;
class TacAutoUpgrader;

namespace updatetest {

// Receives what the upgrader hands to the system's browser.
class BrowserStub : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// One file of a release: its name on the server and its bytes.
struct ReleaseFile
{
    QString name;
    QByteArray bytes;
};

// The maker's key pair and another one, made for this test run.
const ReleaseSignature::KeyPair& makerKey();
const ReleaseSignature::KeyPair& strangerKey();

// What binds an information file to the console's TallyraAuth.inf, and the
// same for the distribution's.
inline const QByteArray kConsoleBinding = "#product=console\r\n#infofile=TallyraAuth.inf\r\n";
inline const QByteArray kDistributionBinding = "#product=distribution\r\n#infofile=TallyraAuthDistrib.inf\r\n";

// Which hashes an information file lists for each file: both, as the release
// tool writes them, or one (a file of an older release tool lists only the
// whole file's).
enum class Hashes { Both, WholeOnly, TreeOnly };

// The tree hash of `bytes` as the release tool's documentation defines it,
// piece by piece on one thread.
QByteArray treeHashOf(const QByteArray& bytes);

// The text of an information file offering `files` from `baseUrl` as
// `version`, with each file's length and hashes; unsigned.
QByteArray infoText(const QString& version, const QString& baseUrl, const QList<ReleaseFile>& files,
                    const QByteArray& binding = kConsoleBinding, Hashes hashes = Hashes::Both);
QByteArray signedInfo(const QByteArray& text, const ReleaseSignature::KeyPair& key = makerKey());

// Serves a signed release at <dir>/TallyraAuth.inf and its files beside it;
// returns the information file's address.
QString serveRelease(HttpTestServer& server, const QString& dir, const QString& version,
                     const QList<ReleaseFile>& files, Hashes hashes = Hashes::Both);

// A CAB package made by gcab from `files` (relative paths with '/', each file
// dated as given); empty with a failure when gcab cannot make it.
struct CabEntry
{
    QString path;
    QByteArray bytes;
    QDateTime modified;
};
QByteArray makeCab(const QList<CabEntry>& entries);

// Replaces the first occurrence of `from` in a CAB's bytes by `to` (same
// length): entry names are stored as plain bytes outside the data blocks.
QByteArray renameCabEntry(QByteArray cab, const QByteArray& from, const QByteArray& to);

// Every file below `dir` (relative path with '/', bytes), the update's own
// work folder left out.
using Tree = QMap<QString, QByteArray>;
Tree treeOf(const QString& dir);

// A local date and time, as file dates and CAB entries hold them.
QDateTime localTime(int year, int month, int day, int hour, int minute, int second);

// The upgrader of a console of release 24 living in `dir` (executable
// TallyraAuth), trusting the maker's key, with both messages on; its restart
// requests are recorded in `restarts` instead.
std::unique_ptr<TacAutoUpgrader> consoleUpgrader(const QString& dir, QStringList* restarts);

// Reads a whole file; null when it cannot be read.
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace updatetest
Q_DECLARE_METATYPE(updatetest::Hashes)
