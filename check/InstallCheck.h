#pragma once

#include "check/CheckReport.h"
#include "check/HeadOfficeReader.h"
#include "check/LocalPosDatabase.h"

#include <QHash>
#include <QString>

class TOraSession;

// What the check is given: this computer, and head office as the caller has
// it (the console's own session, or one the command line opened).
struct TCheckContext
{
    QString computerName;
    QString ipAddress;   // written into a POS row a repair inserts
    QString appVersion;
    TOraSession* session = nullptr;
    int configStatus = -1; // LoadStatus of the server configuration document
    int serverNo = 0;      // which name server the session was pointed at
    QString sessionError;  // why the session is not open, when the caller knows
};

// What the local side showed, for the slot items.
struct TLocalFindings
{
    bool serverUp = false;
    QString rootDirectory;
    bool databaseOpen = false;
    bool restaurant = false; // the division says SERVICE
    bool rowsRead = false;
    QString rowsError;
    TLocalRows rows;
};

// What head office showed, for the slot items.
struct THeadOfficeFindings
{
    bool available = false; // the slots are known
    QString reason;         // why not
    QHash<int, QString> stateNames;
    QList<THoSlot> posSlots;
    QHash<QString, TErpRows> erp; // by slot
};

namespace InstallCheck {

// Sections of the report.
QString ServerSection();
QString AliasSection();
QString HeadOfficeSection();

// The whole check of this computer. Never throws; reads only.
TCheckReport Run(const TCheckContext& context);

// The parts, in the order Run calls them.
TLocalFindings CheckLocal(TCheckReport& report);
THeadOfficeFindings CheckHeadOffice(TCheckReport& report, const TCheckContext& context, const TLocalFindings& local,
                                    qint64& headOfficeMs);
void CheckSlots(TCheckReport& report, const TCheckContext& context, const TLocalFindings& local,
                const THeadOfficeFindings& headOffice);

} // namespace InstallCheck
