#include "support/ServerConfigXml.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {
// Root, its children, their children. Deeper elements only add their text to the
// deepest kept ancestor, so no input can build an arbitrarily deep tree.
constexpr int kKeptDepth = 3;
} // namespace

const ServerConfigElement* ServerConfigElement::findChild(const QString& childName) const
{
    for (const ServerConfigElement& child : children) {
        if (child.name.compare(childName, Qt::CaseInsensitive) == 0)
            return &child;
    }
    return nullptr;
}

bool parseServerConfigXml(QIODevice* document, ServerConfigElement& root)
{
    root = ServerConfigElement();
    if (!document)
        return false;

    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);

    ServerConfigElement parsed;
    // Open kept elements, outermost first; deeper levels are only counted.
    QList<ServerConfigElement*> open;
    int depth = 0;
    bool sawRoot = false;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            if (depth > kKeptDepth)
                break;
            ServerConfigElement* element = nullptr;
            if (depth == 1) {
                sawRoot = true;
                element = &parsed;
            } else {
                open.last()->children.append(ServerConfigElement());
                element = &open.last()->children.last();
            }
            element->name = xml.qualifiedName().toString();
            open.append(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth <= kKeptDepth)
                open.removeLast();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Text is only read from the elements below the root's children.
            if (depth >= kKeptDepth)
                open.last()->text += xml.text();
            break;
        default:
            break;
        }
    }

    if (xml.hasError() || !sawRoot)
        return false;
    root = std::move(parsed);
    return true;
}
