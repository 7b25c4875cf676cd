/*
 * Serialises the connection details into the XML document a console reads, and saves it with
 * QSaveFile. The document has one HOST root holding a name-server list with one entry, the element
 * that entry names (database name, version, SID, address and port), and two web endpoints that
 * share the address and web port but have their own directories.
 */
#include "headoffice/server/ServerConfigDocument.h"

#include <QDir>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace headoffice {

namespace {

// Writes one endpoint element with IP, PORT and DIR children; the port goes out as decimal text.
void endpoint(QXmlStreamWriter& w, const QString& name, const QString& ip, quint16 port, const QString& dir)
{
    w.writeStartElement(name);
    w.writeTextElement(QStringLiteral("IP"), ip);
    w.writeTextElement(QStringLiteral("PORT"), QString::number(port));
    w.writeTextElement(QStringLiteral("DIR"), dir);
    w.writeEndElement();
}

} // namespace

QByteArray ServerConfigDocument::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Indents the output so the file stays readable by hand.
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("HOST"));

    // One name server only: the console's second choice stays empty.
    w.writeStartElement(QStringLiteral("NAMESERVER"));
    // Its text is the name of the element written next, which holds the database details; renaming
    // one without the other breaks that link.
    w.writeTextElement(QStringLiteral("SERVER1"), QStringLiteral("HEADOFFICE1"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("HEADOFFICE1"));
    w.writeTextElement(QStringLiteral("DBNAME"), dbName);
    w.writeTextElement(QStringLiteral("VERSION"), version);
    w.writeTextElement(QStringLiteral("SID"), sid);
    w.writeTextElement(QStringLiteral("IP"), address);
    w.writeTextElement(QStringLiteral("PORT"), QString::number(databasePort));
    w.writeEndElement();

    endpoint(w, QStringLiteral("LEDGROVE"), address, webPort, ledgroveDir);
    endpoint(w, QStringLiteral("TALLYRA"), address, webPort, tallyraDir);

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ServerConfigDocument::writeTo(const QString& root, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier ServerConfig1.xml in place.
    QSaveFile file(QDir(root).filePath(QStringLiteral("ServerConfig1.xml")));
    // Each step runs only if the one before succeeded; the message comes from whichever step
    // failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml()) < 0 || !file.commit()) {
        if (error) {
            *error = QStringLiteral("cannot write ServerConfig1.xml: %1").arg(file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace headoffice
