#pragma once

#include <QObject>
#include <QString>

// Utility component. The console uses one operation of it: the file version
// of an executable as dotted text.
class TVelUtils : public QObject
{
    Q_OBJECT

public:
    explicit TVelUtils(QObject* parent = nullptr);

    // "major.minor.release.build" from the fixed file-information record of
    // the file, each part in decimal without padding; "0.0.0.0" for a missing
    // file, a file without a record or one that cannot be read. Never throws.
    QString GetVersion(const QString& fileName) const;
};
