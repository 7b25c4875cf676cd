// The installation commands' handlers, published on the main window; their
// bodies live with the commands subsystem.
#include "app/U_Main.h"

#include "commands/CommandsController.h"
#include "commands/ErpProvisioning.h"
#include "commands/LocalPos.h"

// Forwards to the commands controller, which holds the installation logic; the main window adds
// nothing of its own.
void TfmTallyraAuthService::BtnInstallClick()
{
    Commands->BtnInstallClick();
}

bool TfmTallyraAuthService::IsLocalDBActive()
{
    return Commands->LocalPos->IsLocalDBActive();
}

void TfmTallyraAuthService::ReadLocalDivision(QString& division)
{
    Commands->LocalPos->ReadLocalDivision(division);
}

// Register and release calls hand over the record the commands controller has selected, so the
// local POS and ERP sides act on that same record; their result passes back unchanged.
bool TfmTallyraAuthService::RegisterLocalStore()
{
    return Commands->LocalPos->RegisterLocalStore(Commands->SelectedRecord());
}

bool TfmTallyraAuthService::ReleaseLocalStore()
{
    return Commands->LocalPos->ReleaseLocalStore(Commands->SelectedRecord());
}

bool TfmTallyraAuthService::RegisterERPStore()
{
    return Commands->Erp->RegisterERPStore(Commands->SelectedRecord());
}

bool TfmTallyraAuthService::ReleaseERPStore()
{
    return Commands->Erp->ReleaseERPStore(Commands->SelectedRecord());
}
