#include "commands/PosConfiguration.h"

#include "commands/KXRegEdit.h"

namespace PosConfiguration {

bool Write(TKXRegEdit& reg, const TInstallRecord& r)
{
    const QChar nul(u'\0');
    bool ok = true;
    ok &= reg.ExecWriteString(QStringLiteral("BC"), r.brandIdx + nul);
    ok &= reg.ExecWriteString(QStringLiteral("FC"), r.franchiseIdx + nul);
    ok &= reg.ExecWriteString(QStringLiteral("SVC"), r.serverIdx + nul);
    ok &= reg.ExecHexWriteString(QStringLiteral("BN"), r.brandNm);
    ok &= reg.ExecHexWriteString(QStringLiteral("SVR"), r.serverIp);
    ok &= reg.ExecHexWriteString(QStringLiteral("SVRUR"), r.serverId);
    ok &= reg.ExecHexWriteString(QStringLiteral("SVRPD"), r.serverPwd);
    return ok;
}

bool Erase(TKXRegEdit& reg)
{
    return reg.ExecEraseKey(true);
}

} // namespace PosConfiguration
