// The main window's cache of this computer's name and address.
#include "app/U_Main.h"

#include "support/VelComputerInfo.h"

void TfmTallyraAuthService::GetLocalIdentity(QString& computerName, QString& ipAddress)
{
    if (!m_identityRead) {
        // Both values are read anew; a failure (it raises) leaves the cache unread
        // so the next request tries again.
        const auto [name, address] = m_identityReader ? m_identityReader() : [] {
            TVelComputerInfo info;
            const QString n = info.GetComputerName();
            return std::pair<QString, QString>(n, info.GetIPAddress());
        }();
        m_computerName = name;
        m_ipAddress = address;
        m_identityRead = true;
    }
    computerName = m_computerName;
    ipAddress = m_ipAddress;
}

QString TfmTallyraAuthService::GetLocalComputerName()
{
    QString name, address;
    GetLocalIdentity(name, address);
    return name;
}

QString TfmTallyraAuthService::GetLocalIPAddress()
{
    QString name, address;
    GetLocalIdentity(name, address);
    return address;
}
