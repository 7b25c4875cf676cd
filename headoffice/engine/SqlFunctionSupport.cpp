#include "headoffice/engine/SqlFunctionSupport.h"

#include "headoffice/engine/OracleFormat.h"

#include <cmath>

namespace headoffice::fn {

EngineCore& core(sqlite3_context* ctx) { return *static_cast<EngineCore*>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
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
    default:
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
bool plainInteger(const char* p, int n, double* out)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int i = 0;
    while (i < n && space(p[i]))
        ++i;
    while (n > i && space(p[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    if (i == n || n - i > 15)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = negative ? -double(v) : double(v);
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
        if (!std::isfinite(d))
            throw OraError{1426, QStringLiteral("numeric overflow")};
        return d;
    }
    if (t == SQLITE_TEXT) {
        double d = 0;
        if (plainInteger(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), &d))
            return d;
    }
    bool ok = false;
    const QString s = text(v).trimmed();
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw OraError{1722, QStringLiteral("invalid number")};
    return d;
}

qint64 whole(double d)
{
    return qint64(std::trunc(qBound(-1e15, d, 1e15)));
}

bool anyNull(int argc, sqlite3_value** a)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i]))
            return true;
    return false;
}

void resultNumber(sqlite3_context* ctx, double d)
{
    if (!std::isfinite(d))
        throw OraError{1426, QStringLiteral("numeric overflow")};
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

} // namespace headoffice::fn
