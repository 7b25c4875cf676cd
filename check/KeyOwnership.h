#pragma once

#include "commands/CommandsController.h"

class TOraSession;

// Whose POS configuration a hardware type's key holds, judged the way the
// installation check judges it: the seven values as they are stored, against
// what a completed install of a slot leaves, for the slots head office has
// installed on this computer (state 2 or 4, bound here) with the same key.
namespace KeyOwnership {

// What the command `code` on `record` may do with the key `regKey`:
// - an install goes ahead into a key without POS values or one that holds
//   this slot's values; any other configuration stays and the command is
//   refused, naming the store and POS it belongs to;
// - a removal or return-removal erases a key that holds this slot's values
//   (or values no slot installed here has), keeps it when another slot
//   installed here has the very same values, and is refused when the key
//   holds another installed slot's values.
// Head office is read only when the key holds POS values.
TKeyVerdict Judge(TOraSession* session, const TInstallRecord& record, int code, const QString& regKey);

} // namespace KeyOwnership
