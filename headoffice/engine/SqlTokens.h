#pragma once

// Splits an Oracle statement into tokens. Whitespace and comments are dropped;
// each token remembers whether blank space stood before it, which the database
// link syntax (table@LINK) needs.

#include <QList>
#include <QString>

namespace headoffice::sql {

enum class TokKind { Word, QuotedIdent, String, Number, Bind, Op };

struct Token
{
    TokKind kind = TokKind::Op;
    QString text;   // as written; strings keep their quotes, binds are the upper-case name
    QString upper;  // upper-case text (words, operators)
    int pos = 0;    // offset in the statement
    bool spaceBefore = false;

    bool isWord(const char* w) const { return kind == TokKind::Word && upper == QLatin1String(w); }
    bool isOp(const char* o) const { return kind == TokKind::Op && text == QLatin1String(o); }
};

constexpr int kMaxStatementChars = 64 * 1024;

// Throws OraError (ORA-01756 for an unterminated literal, ORA-00911 for a stray
// character, ORA-01704 for a literal over 4000 bytes, ORA-03001 for a statement
// over kMaxStatementChars).
QList<Token> tokenize(const QString& sql);

// The value of a string token: quotes removed, doubled quotes undoubled.
QString unquote(const QString& literal);

// An SQL string literal for a value: single quotes, inner quotes doubled.
QString quote(const QString& value);

// Upper case of the letters a to z only; every other character is kept.
QString asciiUpper(const QString& s);

} // namespace headoffice::sql
