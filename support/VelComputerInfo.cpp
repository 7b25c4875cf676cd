/*
 * Thin wrappers that turn the platform layer's computer name and IPv4 address into QStrings on
 * each call.
 */
#include "support/VelComputerInfo.h"

#include "platform/ComputerInfo.h"

TVelComputerInfo::TVelComputerInfo(QObject* parent)
    : QObject(parent)
{
}

QString TVelComputerInfo::GetComputerName() const
{
    return QString::fromStdString(platform::localComputerName());
}

QString TVelComputerInfo::GetIPAddress() const
{
    return QString::fromStdString(platform::localIPv4Address());
}
