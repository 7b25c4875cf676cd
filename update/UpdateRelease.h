#pragma once

#include "platform/ReleaseSwitch.h"
#include "update/InfoFile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What the auto-upgrader decides about a fetched information file, and where
// it keeps a release on its way in.
namespace UpdateRelease {

// The largest information file the upgrader reads.
constexpr qint64 MaxInfoFileBytes = 1 << 20;

struct Offer
{
    bool available = false; // a newer release that can be fetched and checked
    TUpdateInfo info;
    QString reason;         // why not, for the log
};

// Checks the signature with `publicKey`, parses the signed text and compares
// its number with `versionNumber`. An unsigned or forged file offers nothing,
// nor one signed for another program than `product` or to be served under
// another name than `infoFileName` (the name the file was fetched as; letter
// case aside, as web servers on Windows ignore it).
Offer evaluate(const QByteArray& signedInfo, const QByteArray& publicKey, const QString& versionNumber,
               const QString& product, const QString& infoFileName);

// The decoded last part of an information file's address.
QString infoFileName(const QUrl& infoUrl);

// The name a listed file is installed under: the last part of its address,
// decoded; empty when that is no plain file name.
QString installName(const QString& url);

// A package (CAB) by the console's rule: ".CAB" anywhere in the upper-cased
// local name, since local names carry an ending of their own.
bool isPackage(const QString& localName);

// The folder below the console's folder that holds a release on its way in:
// arriving files, the new release's tree, the replaced files and the journal.
class Folders
{
public:
    explicit Folders(const QString& installFolder);

    QString install() const { return m_install; }
    QString work() const;
    QString incoming() const;
    QString stage() const;
    // Where an arriving file is stored until it has been checked and placed.
    QString localName(const QString& installName) const;
    // The switch's folders (platform::releaseFoldersBelow lays them out).
    platform::ReleaseFolders releaseFolders() const { return m_release; }

private:
    QString m_install;
    platform::ReleaseFolders m_release;
};

// Puts a checked plain file into the new release's tree under its install
// name, with the permissions of the file it replaces (an executable stays
// executable). False when it cannot be moved.
bool stageFile(const Folders& folders, const QString& localName, const QString& installName);

} // namespace UpdateRelease
