#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The update information file (TallyraAuth.inf): text of "#key=value" entries.
// An entry is found anywhere in the text without regard to case, and its value
// runs up to the first control character (the end of its line).
//
//   #Version=25                        update number of the newest release
//   #url0=http://.../TallyraAuth       or #url; then #url1, #url2, ... to the
//   #url1=http://.../Package.cab       first missing number
//   #message={text in braces}          may run over lines; not shown
//   #method=1                          "2": open the first address in the browser
//   #size0=123  #hash0=<hex>           each listed file's length and BLAKE2b-256,
//   #treehash0=<hex>                   and its tree hash (see update/README.md)
//   #product=console                   what the file is for: "console" or
//   #infofile=TallyraAuth.inf          "distribution", and its own name

// The value of `key` (with its "#"), or a null string when the entry is absent.
QString InfoFileEntry(const QString& text, const QString& key);

// Version numbers part by part as decimal numbers, up to four parts separated by
// "."; when a part is not a number the two texts are compared as text.
// Negative, zero or positive as a is less than, equal to or greater than b.
int CompareVersions(const QString& a, const QString& b);

// The two programs a release serves, each with an information file of its own.
namespace InfoProduct {
inline const QString Console = QStringLiteral("console");
inline const QString Distribution = QStringLiteral("distribution");
inline const QString ConsoleInfoFile = QStringLiteral("TallyraAuth.inf");
inline const QString DistributionInfoFile = QStringLiteral("TallyraAuthDistrib.inf");
} // namespace InfoProduct

struct TUpdateFile
{
    QString url;
    qint64 size = -1;  // -1: not listed
    QByteArray hash;     // raw bytes; empty: not listed
    QByteArray treeHash; // the same file's tree hash, when listed: checked in
                         // place of `hash` (the two are signed alike)
};

struct TUpdateInfo
{
    QString version;
    QList<TUpdateFile> files;
    QString message;
    QString method;
    QString product;  // "#product": the program the file is signed for
    QString infoFile; // "#infofile": the name it is signed to be served under

    bool opensInBrowser() const { return method == QLatin1String("2"); }
    // Every listed file names its length and hash, so it can be checked.
    bool filesCheckable() const;
};

TUpdateInfo ParseInfoFile(const QString& text);

// The last part of an address after its last "/", or the whole text without one.
QString UrlFileName(const QString& url);
