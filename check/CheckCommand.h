#pragma once

// `TallyraAuth --check`: the installation check without a window, with the
// console's own site settings. Prints the report (UTF-8) and returns the exit
// code: 0 all is well, 1 something is wrong, 2 the check could not run.
// Needs a QCoreApplication; opens no window and changes nothing.
int RunInstallCheckCommand();
