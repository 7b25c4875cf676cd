#pragma once

#include <QString>

namespace headoffice {

// Creates the demo world in dir with the engine's loader and writes world.ini
// beside it. An empty computer name means this computer's.
bool createDemoWorldIn(const QString& dir, const QString& computerName, QString* error);

} // namespace headoffice
