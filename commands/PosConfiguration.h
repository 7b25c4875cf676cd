#pragma once

#include "commands/InstallRecord.h"

class TKXRegEdit;

// The POS configuration in the registry key of the record's hardware type
// (the writer's REGKEY, which follows the selected record).
namespace PosConfiguration {

// The seven values in their order: BC, FC and SVC as text with one NUL added,
// then BN, SVR, SVRUR and SVRPD in hex-split form. Every value is attempted;
// false when any of them could not be written.
bool Write(TKXRegEdit& reg, const TInstallRecord& record);

// The key with all its subkeys; true also when it was not there.
bool Erase(TKXRegEdit& reg);

} // namespace PosConfiguration
