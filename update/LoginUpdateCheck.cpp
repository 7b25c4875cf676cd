#include "update/LoginUpdateCheck.h"

#include "support/KXServerConfig.h"
#include "update/AutoUpgrader.h"
#include "update/U_Upgrade.h"
#include "update/UpgradeLog.h"

#include <QPointer>
#include <QWidget>

#include <exception>

QString UpdateInfoFileAddress(const QString& tallyraIp, const QString& tallyraDir)
{
    return QStringLiteral("http://") + tallyraIp + QStringLiteral(":") + QStringLiteral("3030") + QStringLiteral("/")
        + tallyraDir + QStringLiteral("/") + QStringLiteral("TallyraAuth.inf");
}

void CheckUpdateAtLogin(TacAutoUpgrader& upgrader, const TKXServerConfig& config, TOraSession* session,
                        QWidget* window)
{
    QPointer<QWidget> owner(window);
    QPointer<TfmUpgrade> notice;
    try {
        upgrader.setInfoFileURL(UpdateInfoFileAddress(config.Tallyra_IP(), config.Tallyra_Dir()));
        // The check lets the installer act meanwhile: a window closed in that
        // time gets no notice.
        if (!upgrader.CheckUpdate() || !owner || !owner->isVisible())
            return;
        notice = new TfmUpgrade(&upgrader, session, window);
        notice->exec(); // the notice frees itself when it closes
    } catch (const std::exception& e) {
        qCWarning(lcUpgrade) << "update notice:" << e.what();
    }
    delete notice.data(); // only when an error cut the showing short
}
