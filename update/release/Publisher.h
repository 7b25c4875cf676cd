#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Publishing a release into the update server's folder, by the release
// convention: every release raises the update number by one; the same number
// goes into TallyraAuth.inf and TallyraAuthDistrib.inf; the executable is also
// copied as TallyraAuthDistrib; both information files and both executables
// are put on the server. Both information files are signed and list each
// file's length and hash (see update/README.md).
struct PublishRequest
{
    QString folder;      // served as baseUrl
    QString baseUrl;     // "http://host:3030/dir"
    QStringList files;   // the release's files
    QString number;      // empty: the next one
    QString message;     // the "#message" text; empty: "TallyraAuth <number>"
    QByteArray secretKey;
};

// Publishes; `number` receives the release's update number. Nothing of an
// earlier release is replaced when the request is refused.
bool publishRelease(const PublishRequest& request, QString& number, QString& error);

// A release laid out as a folder, as the Windows package lays the console
// down (its deploy/ folder): the folder's own files are listed one by one (the
// executable among them), and everything in its sub-folders (plugins,
// translations) goes into one package, TallyraAuthFolders.cab, made in
// `workFolder`, which the console unpacks into its folder.
bool collectReleaseTree(const QString& tree, const QString& workFolder, QStringList& files, QString& error);

// Key files: base64 on one line; a secret key file readable by its owner only.
bool writeKeyFile(const QString& path, const QByteArray& text, bool secret, QString& error);
bool readSecretKey(const QString& path, QByteArray& key, QString& error);
