#pragma once

#include "check/CheckReport.h"

#include <QString>

// Brings the local side in line with head office's committed state: the
// local store and POS rows in one local transaction, or the POS configuration
// key in one registry operation. Head office and the ERP database are never
// written from here. Each repair re-reads what it changes, so it changes only
// what still differs, and says what it changed.
namespace CheckRepair {

struct TOutcome
{
    QString slot;
    bool ok = false;
    QString text; // what changed, or why nothing could
};

TOutcome Apply(const TCheckRepair& repair);

// The repair log beside the console: TallyraAuth.Repair.log in `consoleDir`.
QString LogPath(const QString& consoleDir);

// Appends one line (time, slot, outcome, what changed) to the log; the log
// is only ever appended to. False when it could not be written.
bool Log(const QString& logPath, const TOutcome& outcome);

} // namespace CheckRepair
