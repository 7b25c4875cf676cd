#pragma once

// A world folder holds the stand-in's SQLite files and world.ini, which says
// which file is head office and which file stands behind each database link:
//
//   Main=headoffice.sqlite
//   Link.LEDGROVEUSER=ledgrove.sqlite
//   Link.ERP01=erp01.sqlite
//
// Paths are relative to the folder (absolute ones are taken as they are).

#include "headoffice/engine/Engine.h"

namespace headoffice {

bool loadWorldManifest(const QString& dir, StoreConfig* store, QString* error);
bool writeWorldManifest(const QString& dir, const StoreConfig& store, QString* error);

} // namespace headoffice
