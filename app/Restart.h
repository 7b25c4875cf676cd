#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starting the console again, for an installer who accepted to after the
// head-office session closed for good: the same executable with the arguments it
// was started with, once the window has closed the normal way.
namespace Restart {

// What the window calls, after it closed, to have the console started again.
using Starter = std::function<void(const QString& program, const QStringList& arguments)>;

// Remembers the request; afterMessageLoop() acts on it. Tests put a starter of
// their own in the window instead and see the request without a new run.
void schedule(const QString& program, const QStringList& arguments);

// The running executable and the arguments it was given.
QString program();
QStringList arguments();

// For main(), after the message loop: runs what was scheduled in place of this
// process (on Windows: as a new process, and this one ends). Returns `exitCode`
// when nothing was scheduled; when the start failed it says so to the installer
// and returns 1.
int afterMessageLoop(int exitCode);

} // namespace Restart
