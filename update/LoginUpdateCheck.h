#pragma once

#include <QString>

class QWidget;
class TacAutoUpgrader;
class TKXServerConfig;
class TOraSession;

// The update check of a login, after the record panel is ready.

// "http://" + address + ":3030/" + folder + "/TallyraAuth.inf": the port is
// always 3030, whatever the server configuration gives for the update server.
QString UpdateInfoFileAddress(const QString& tallyraIp, const QString& tallyraDir);

// Points the upgrader at the update server the configuration names, asks
// whether a newer release exists (the window keeps handling events while it
// waits) and, when one does, shows the update notice modally over `window`.
// Never throws; the login then arms the auto-close whatever happened here.
void CheckUpdateAtLogin(TacAutoUpgrader& upgrader, const TKXServerConfig& config, TOraSession* session,
                        QWidget* window);
