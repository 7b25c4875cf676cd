#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// One piece of work on the local POS database, run on a thread of its own so
// that a lock held by another program (the POS application keeps rows locked
// while it edits them) never freezes the window: the window thread keeps
// painting while it waits, and user input waits until the work is over.
//
// The work gets a connection of its own to "LOCALHOST:TYRA_SVR" as SYSDBA,
// made, used and closed on the worker thread. When it has not finished after
// the limit, the running statement is cancelled through the database client
// (the statement fails, the work rolls back and returns); a worker that still
// does not return (a server that no longer answers) is left to end on its
// own, with nothing of the caller's in its hands.
namespace LocalWork {

struct TContext
{
    QSqlDatabase db;
    // Set once the limit has passed; work that runs several statements looks
    // at it between them.
    const std::atomic<bool>* cancelled = nullptr;
    bool isCancelled() const { return cancelled && cancelled->load(); }
};

struct TOutcome
{
    bool connected = false;
    QString connectError; // the driver's text when connecting failed
    bool timedOut = false;  // the limit passed before the work was done
    bool abandoned = false; // the work had not even returned after its cancel
};

// The limit on one piece of work, connecting included: 10 s.
int LimitMs();
// For tests: a shorter limit; 0 restores the standard one.
void setLimitMs(int ms);

// Runs `work` with the open connection; `work` must not touch anything of the
// caller's except through what it captured by value (it may outlive the call
// when abandoned). Returns once the work is done or given up.
TOutcome Run(std::function<void(TContext&)> work);

} // namespace LocalWork
