#pragma once

// Writes the server configuration document (ServerConfig1.xml) that points a
// console at this stand-in: the stand-in is the first and only name server,
// and both web endpoints (LEDGROVE, TALLYRA) are the stand-in's web root.

#include <QByteArray>
#include <QString>

namespace headoffice {

struct ServerConfigDocument
{
    QString address;       // the stand-in's loopback address
    quint16 databasePort = 0;
    QString sid;
    quint16 webPort = 0;
    QString dbName = QStringLiteral("TALLYRA");
    QString version = QStringLiteral("stand-in");
    QString ledgroveDir = QStringLiteral("ledgrove");
    QString tallyraDir = QStringLiteral("tallyra");

    QByteArray toXml() const;
    // Writes root/ServerConfig1.xml atomically.
    bool writeTo(const QString& root, QString* error) const;
};

} // namespace headoffice
