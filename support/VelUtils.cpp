#include "support/VelUtils.h"

#include "platform/VersionResource.h"

#include <QFileInfo>

TVelUtils::TVelUtils(QObject* parent)
    : QObject(parent)
{
}

QString TVelUtils::GetVersion(const QString& fileName) const
{
    const QString none = QStringLiteral("0.0.0.0");
    try {
        if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
            return none;
        const auto v = platform::readFileVersion(fileName.toStdString());
        return v ? QString::fromStdString(platform::formatFileVersion(*v)) : none;
    } catch (...) {
        return none;
    }
}
