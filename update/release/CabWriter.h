#pragma once

#include <QList>
#include <QString>

// Writes a CAB package the console's updater unpacks (libmspack reads it):
// one folder, stored without compression, names in UTF-8 with '\' between
// their parts, each file dated as it is on disk. Stored, because the release
// tool has no compressor of its own and the console's libraries are what
// the packages carry; the transfer's speed, not the size, is what counts.
struct CabEntry
{
    QString name;   // relative path below the release's folder, '/' between parts
    QString source; // the file on disk
};

bool writeCabinet(const QString& path, const QList<CabEntry>& entries, QString& error);
