// Where the main window hands over to the subsystems that fill its record panel.
#include "app/U_Main.h"

void TfmTallyraAuthService::afterLogin()
{
}

void TfmTallyraAuthService::ClearRecordDetails(bool includeComputer)
{
    Q_UNUSED(includeComputer);
}
