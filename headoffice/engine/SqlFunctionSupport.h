#pragma once

// What the engine's SQL functions share: reading SQLite values as Oracle reads
// them, and answering with values or Oracle errors.

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/OraNumber.h"

#include <sqlite3.h>

namespace headoffice::fn {

EngineCore& core(sqlite3_context* ctx);

// NULL, or the empty text Oracle does not have.
bool isNull(sqlite3_value* v);
bool anyNull(int argc, sqlite3_value** a);
// A value as text; numbers as Oracle writes them.
QString text(sqlite3_value* v);

// A numeric argument; text is converted as Oracle converts it implicitly.
// Oracle's NUMBER holds neither NaN nor infinity: text naming one is not a
// number (ORA-01722), and a value out of range (a literal like 1e999) is an
// overflow (ORA-01426).
double number(sqlite3_value* v);
// A numeric argument as the exact decimal it is; text is read as Oracle
// reads it (ORA-01722 when it is no number).
ora::Number decimal(sqlite3_value* v);
// A whole number for a position or a length; far beyond any text, so
// clamping keeps the meaning and the conversion defined.
qint64 whole(double d);

// Empty text becomes NULL.
void resultText(sqlite3_context* ctx, const QString& s);
// A number in the form SQLite holds it (see OraNumber.h): whole values that
// fit are integers.
void resultNumber(sqlite3_context* ctx, const ora::Number& n);
void resultError(sqlite3_context* ctx, const OraError& e);
// ROUND or TRUNC of a[0] at a[1] places (0 without a[1]); neither is NULL.
void resultNumberAtPlaces(sqlite3_context* ctx, int argc, sqlite3_value** a, ora::Number (ora::Number::*at)(qint64) const);

// Runs f; an OraError (or anything else) becomes the function's error.
template <typename F>
void guarded(sqlite3_context* ctx, F&& f)
{
    try {
        f();
    } catch (const OraError& e) {
        resultError(ctx, e);
    } catch (...) {
        resultError(ctx, OraError{600, QStringLiteral("internal error in a function")});
    }
}

} // namespace headoffice::fn
