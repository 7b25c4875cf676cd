#pragma once

// Turns a request to end the program (SIGTERM, SIGINT, SIGHUP) into a byte on a
// pipe, so the event loop can close the window the normal way and the session
// journal and the head-office session are closed as on a click on the close
// button. Libraries loaded later (the database client among them) may install
// handlers of their own; installTerminationPipe() is then called again to take
// the signals back.
namespace platform {

// Returns the read end of the pipe, or -1 where there is no such signal
// (Windows) or the pipe cannot be made. Safe to call more than once.
int installTerminationPipe();

#ifdef _WIN32
// Windows has no such signals; a request to end the program reaches it as a
// console control event (Ctrl+C, Ctrl+Break, the console closed, logoff,
// shutdown), which sets the returned event (a HANDLE; nullptr when it cannot
// be made). Safe to call more than once. For the events after which the
// system ends the process (the console closed, logoff, shutdown) the handler
// holds the system off until the program has ended by itself or the system's
// own time limit has passed, so the window can close the normal way.
void* installTerminationEvent();
#endif

// Takes the signals back after a library replaced the handlers; does nothing
// unless installTerminationPipe() (on Windows installTerminationEvent()) was
// called before.
void reclaimTerminationSignals();

} // namespace platform
