// The installation check's handler, published on the main window; the view
// and the check live with the check subsystem.
#include "app/U_Main.h"

#include "check/CheckRepair.h"
#include "check/U_InstallCheck.h"
#include "support/KXServerConfig.h"
#include "support/VelComputerInfo.h"

#include <QFileInfo>

#include <exception>

void TfmTallyraAuthService::BtnInstallCheckClick()
{
    const auto context = [this] {
        TCheckContext ctx;
        try {
            GetLocalIdentity(ctx.computerName, ctx.ipAddress);
        } catch (const std::exception&) {
            // No address: the check still runs; only an inserted POS row would carry it.
            ctx.computerName = TVelComputerInfo().GetComputerName();
        }
        ctx.appVersion = AppVersion;
        ctx.session = ServerSession;
        ctx.configStatus = ServerConfig->LoadStatus();
        ctx.serverNo = ServerConfig->ServerNo();
        return ctx;
    };
    TfmInstallCheck view(context, CheckRepair::LogPath(QFileInfo(executablePath()).absolutePath()), this);
    view.exec();
}
