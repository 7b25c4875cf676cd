#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The CAB package component: unpacks every entry of a Microsoft Cabinet
// archive into a target folder (libmspack), recreating the archive's
// sub-folders, replacing files that exist and giving each file the date and
// time the archive stores for it.
//
// Every entry's path is checked before anything is written: an absolute path,
// a drive letter or any other colon, a "." or ".." part, an empty part or a
// control character refuses the whole package, and nothing of it is unpacked.
class TCabArchive : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ArchiveFile READ ArchiveFile WRITE setArchiveFile)
    Q_PROPERTY(QString TargetFolder READ TargetFolder WRITE setTargetFolder)

public:
    explicit TCabArchive(QObject* parent = nullptr);

    QString ArchiveFile() const { return m_archive; }
    void setArchiveFile(const QString& path) { m_archive = path; }
    QString TargetFolder() const { return m_target; }
    void setTargetFolder(const QString& path) { m_target = path; }

    // Unpacks all entries; false (see errorString) when the archive cannot be
    // read, an entry is refused, or an entry cannot be written.
    bool ExtractAll();
    QString errorString() const { return m_error; }
    // Relative paths (with '/') of the files the last ExtractAll wrote.
    QStringList extractedFiles() const { return m_extracted; }

    // An entry's name split into the folder parts and file name it unpacks to;
    // false when the name could lead anywhere but below the target folder.
    static bool entryPath(const QString& name, QStringList& parts);

private:
    bool fail(const QString& error);

    QString m_archive;
    QString m_target;
    QString m_error;
    QStringList m_extracted;
};
