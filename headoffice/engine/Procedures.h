#pragma once

// Head office's stored procedures, written in C++ and called from anonymous
// PL/SQL blocks ("BEGIN NAME(ARG => :BIND, ...); END;").

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/SqlTokens.h"

#include <QMap>
#include <QVariant>

#include <functional>

namespace headoffice {

struct ProcParam
{
    QString name;
    bool out = false;
};

struct Procedure
{
    QString name;
    QList<ProcParam> params;
    std::function<void(EngineCore&, const QMap<QString, QVariant>& in, QMap<QString, QVariant>& out)> body;
};

const Procedure* findProcedure(const QString& upperName);

// Runs a block's calls; out values are returned under the bind names used. Throws OraError.
ExecResult runPlsqlBlock(EngineCore& core, const QList<sql::Token>& tokens, const QList<Bind>& binds);

// The installation command procedure.
Procedure authcodeInstall2();

} // namespace headoffice
