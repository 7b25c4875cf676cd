#pragma once

// Reads one Oracle statement (SELECT, INSERT, UPDATE, DELETE) into its syntax
// tree. Oracle forms the stand-in does not imitate are refused here with
// ORA-03001 naming the form; text that is no statement gets Oracle's syntax
// errors (ORA-00933, ORA-00936, ORA-00907, ...).

#include "headoffice/engine/SqlAst.h"
#include "headoffice/engine/SqlTokens.h"

namespace headoffice::sql {

// hasLink says whether a database link exists (else ORA-02019). Throws OraError.
Statement parseStatement(const QList<Token>& tokens, const std::function<bool(const QString&)>& hasLink);

// The name Oracle gives a result column of an expression without an alias:
// the text as written, upper case, without blanks.
QString oracleColumnName(const QList<Token>& tokens, int first, int last);

} // namespace headoffice::sql
