#pragma once

// Creates head office's stand-in world: the SQLite files of head office and of
// every database link, with the schema and the demo rows (or a large generated
// data set for benchmarks). Each call starts afresh, removing earlier files.

#include "headoffice/engine/Engine.h"

namespace headoffice {

inline const QString kDemoComputerName = QStringLiteral("DEMO-POS");

// The files of a world in dir: headoffice.sqlite and <LINK>.sqlite per link.
StoreConfig worldConfig(const QString& dir);

// Schema only, no rows. Throws OraError.
StoreConfig createEmptyWorld(const QString& dir);

// The name the demo slots are bound to: the host name up to its first dot, at
// most 15 characters (as the console reads its computer name); empty gives
// kDemoComputerName.
QString demoComputerName(const QString& hostName);

// The demo world; its bound slots are bound to demoComputerName(computerName). Throws OraError.
StoreConfig createDemoWorld(const QString& dir, const QString& computerName = kDemoComputerName);

// The demo world plus `slotCount` generated slots (four per store, every state,
// mostly in the Seoul vendor tree), for benchmarks. Throws OraError.
StoreConfig createLargeWorld(const QString& dir, int slotCount, const QString& computerName = kDemoComputerName);

// The statements of a script, split at the semicolons that end them.
QStringList splitScript(const QString& script);

} // namespace headoffice
