#pragma once

#include <QList>
#include <QString>

class QIODevice;

// The element tree of a server configuration document, kept only as deep as the
// document is read: the root, its children and their children. Attributes are
// dropped; an element's text is all character content inside it, entities decoded.
struct ServerConfigElement
{
    QString name;
    QString text;
    QList<ServerConfigElement> children;

    // First child whose name matches without regard to case, or nullptr.
    const ServerConfigElement* findChild(const QString& childName) const;
};

// Reads the whole document. False when it is not well-formed XML (an empty
// document included); `root` is then left empty.
bool parseServerConfigXml(QIODevice* document, ServerConfigElement& root);
