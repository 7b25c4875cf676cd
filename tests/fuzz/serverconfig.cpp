// The server configuration document: the XML reader and what the component
// takes from the element tree, on any bytes received over HTTP.
#include "support/KXServerConfig.h"
#include "support/ServerConfigXml.h"

#include <QBuffer>
#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv); // the component's network client wants one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer document(&bytes);
    document.open(QIODevice::ReadOnly);
    static TKXServerConfig config;
    config.XMLParser(&document);
    return 0;
}
