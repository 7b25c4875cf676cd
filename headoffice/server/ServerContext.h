#pragma once

// What every connection of the stand-in shares: the data it serves, the one
// account it accepts and the failures it has been told to produce.

#include "headoffice/engine/Engine.h"
#include "headoffice/server/FailurePlan.h"

#include <atomic>
#include <functional>

namespace headoffice {

struct ServerContext
{
    StoreConfig store;
    QString sid;
    QString account;
    QString password;
    FailurePlan failures;
    std::atomic_bool stopping{false};
    // An idle connection that has not logged in within this time is closed.
    int loginTimeoutMs = 5000;
    // The longest a statement may run, and wait for another session's lock;
    // shortened for a client that waits less (see limitsFor).
    SessionLimits limits;
    // Called (from a connection thread) after a control request changed the
    // failures; returns once the listener follows the new rules.
    std::function<void()> failuresChanged;

    // True when account and password are the configured ones.
    bool checkLogin(const QString& account, const QString& password) const;

    // The limits of a session whose client waits clientTimeoutMs for an answer
    // (0: not said): every statement is answered, or failed, before the client
    // gives up on the connection.
    SessionLimits limitsFor(quint32 clientTimeoutMs) const;
};

} // namespace headoffice
