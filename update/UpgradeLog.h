#pragma once

#include <QLoggingCategory>

// The auto-upgrader's log: what it decided without telling the installer (no
// update, an unsigned or forged information file, a package not unpacked).
Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)
