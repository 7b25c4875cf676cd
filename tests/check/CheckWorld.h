#pragma once

#include "CommandWorld.h"
#include "HttpTestServer.h"
#include "check/InstallCheck.h"

#include <functional>

class TfmInstallCheck;

// The command world with what the installation check looks at beside it: a
// server configuration document naming the stand-in, so the console loads it
// and connects at start-up as it does in a store.
class CheckWorld : public CommandWorld
{
public:
    // Brings the world up; false with reason().
    bool start();
    // Frees every demo slot from this computer, logs in and installs slot
    // A0001 (store S0001, POS 01, the Default key) through the command button:
    // a computer set up right.
    bool installClean();

    // The check as the record panel's button runs it.
    TCheckContext context();
    TCheckReport check();
    // Presses "설치 점검" on the record panel; `act` runs on the view once its
    // first check is done, and the view is closed afterwards.
    void openView(const std::function<void(TfmInstallCheck&)>& act);

    // The alias file without any TYRA_SVR definition; with two of them; with
    // the one pointing at `path`.
    bool removeAlias();
    bool doubleAlias();
    bool pointAliasAway(const QString& path);

    QString consoleDir() const;

private:
    bool rewriteAliases(const std::function<QByteArray(const QByteArray&)>& change);

    HttpTestServer m_web;
};
