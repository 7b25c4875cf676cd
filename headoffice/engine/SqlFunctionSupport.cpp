/*
 * Converts SQLite argument values into the text, doubles and exact decimals that Oracle would see,
 * and writes results back into the SQLite context. Numbers that fit neither an integer nor an
 * exact double travel as blobs in long form: text() and decimal() unpack them through
 * ora::readLongForm, and resultNumber writes them through ora::longForm. Text that is a plain
 * whole number takes a fast path through plainInteger before the general parsers run. Bad input is
 * thrown as OraError, which callers turn into the function's error through guarded or resultError.
 */
#include "headoffice/engine/SqlFunctionSupport.h"

#include "headoffice/engine/OracleFormat.h"

#include <cmath>

namespace headoffice::fn {

// The pointer is the user data given at registration (&c in registerFunctions). A function
// registered with nullptr, such as ORA_VALUE_TOO_LARGE, must not call this.
EngineCore& core(sqlite3_context* ctx) { return *static_cast<EngineCore*>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    // A zero-length blob is not NULL here; only zero-length text is.
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

QString text(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return ora::numberText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        const char* number = nullptr;
        qsizetype length = 0;
        // A blob is tried as long form first. Any other blob is read as UTF-8 bytes.
        if (ora::readLongForm(bytes, size, &number, &length))
            return QString::fromLatin1(number, length);
        return QString::fromUtf8(bytes, size);
    }
    default:
        // Reached by SQLITE_TEXT. The bytes are taken after the text pointer, so they count its
        // UTF-8 form.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed on return.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const OraError& e)
{
    const QByteArray b = e.text().toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

namespace {

// Text that is a whole number in plain digits ("12", " -05 "), read without
// building a string (codes and keys compared with numbers are such text). Any
// other text takes the general way.
bool plainInteger(const char* p, int n, qint64* out)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int i = 0;
    while (i < n && space(p[i]))
        ++i;
    // Trailing spaces are dropped by shrinking n instead of moving the end pointer.
    while (n > i && space(p[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    // An empty digit run ("-" or blanks) fails. At most 18 digits is below 10^18, which fits
    // qint64, so the loop cannot overflow. Example: " -05 " gives i=1 and n=4, sets negative,
    // reads 05 and yields -5.
    if (i == n || n - i > 18)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

} // namespace

double number(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER)
        return double(sqlite3_value_int64(v));
    if (t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        // Only a non-finite float fails here. Finite floats pass as they are.
        if (!std::isfinite(d))
            throw OraError{1426, QStringLiteral("numeric overflow")};
        return d;
    }
    if (t == SQLITE_TEXT) {
        qint64 i = 0;
        if (plainInteger(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), &i))
            return double(i);
    }
    // Blobs and text that is not a plain integer arrive here. For example, "1.5e3" gives 1500.
    // "abc", or text that parses to infinity or NaN, is ORA-01722.
    bool ok = false;
    const QString s = text(v).trimmed();
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw OraError{1722, QStringLiteral("invalid number")};
    return d;
}

qint64 whole(double d)
{
    // The value is clamped before the conversion so that the cast to qint64 is defined. For
    // example, 1e300 gives 1000000000000000 and -2.7 gives -2.
    return qint64(std::trunc(qBound(-1e15, d, 1e15)));
}

bool anyNull(int argc, sqlite3_value** a)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i]))
            return true;
    return false;
}

ora::Number decimal(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return ora::Number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return ora::Number::fromDouble(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        qint64 i = 0;
        if (plainInteger(bytes, size, &i))
            return ora::Number(i);
        ora::Number n;
        if (!ora::Number::parse(bytes, size, &n))
            throw OraError{1722, QStringLiteral("invalid number")};
        return n;
    }
    // Any other type is read as a long-form blob. A blob that is not one, or that does not parse,
    // is ORA-01722.
    default: {
        const char* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        const char* number = nullptr;
        qsizetype length = 0;
        ora::Number n;
        if (ora::readLongForm(bytes, size, &number, &length) && ora::Number::parse(number, length, &n))
            return n;
        throw OraError{1722, QStringLiteral("invalid number")};
    }
    }
}

void resultNumber(sqlite3_context* ctx, const ora::Number& n)
{
    qint64 i = 0;
    // Order of forms: an int64 when the value is whole and fits; a double only for a fraction that
    // a double holds exactly; otherwise a long-form blob. For example, 0.1, or an integer beyond
    // int64, becomes a blob.
    if (n.toInt64(&i)) {
        sqlite3_result_int64(ctx, i);
        return;
    }
    double d = 0;
    if (!n.isInteger() && n.toExactDouble(&d)) {
        sqlite3_result_double(ctx, d);
        return;
    }
    const QByteArray bytes = ora::longForm(n);
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void resultNumberAtPlaces(sqlite3_context* ctx, int argc, sqlite3_value** a, ora::Number (ora::Number::*at)(qint64) const)
{
    const qint64 places = argc == 2 ? whole(number(a[1])) : 0;
    // A whole number at places after the point is itself.
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && places >= 0) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    resultNumber(ctx, (decimal(a[0]).*at)(places));
}

} // namespace headoffice::fn
