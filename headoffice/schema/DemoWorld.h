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

// The demo world; its bound slotCount are bound to computerName. Throws OraError.
StoreConfig createDemoWorld(const QString& dir, const QString& computerName = kDemoComputerName);

// The demo world plus `slotCount` generated slotCount (four per store) in the Seoul
// vendor tree, for benchmarks. Throws OraError.
StoreConfig createLargeWorld(const QString& dir, int slotCount, const QString& computerName = kDemoComputerName);

// The statements of a script, split at the semicolons that end them.
QStringList splitScript(const QString& script);

} // namespace headoffice
