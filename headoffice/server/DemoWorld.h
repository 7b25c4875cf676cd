#pragma once

#include <QString>

namespace headoffice {

// Creates the demo world in dir with the engine's loader (plus largeSlots
// generated slots when that is above 0, for benchmarks) and writes world.ini
// beside it. An empty computer name means this computer's.
bool createDemoWorldIn(const QString& dir, const QString& computerName, int largeSlots, QString* error);

} // namespace headoffice
