/*
 * Defines the logging category that the header declares for the auto-upgrader's messages.
 */
#include "update/UpgradeLog.h"

Q_LOGGING_CATEGORY(lcUpgrade, "tallyra.update")
