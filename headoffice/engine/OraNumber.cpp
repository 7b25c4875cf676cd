#include "headoffice/engine/OraNumber.h"

#include "headoffice/engine/Engine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace headoffice::ora {

namespace {

// A NUMBER's range: magnitudes from 1E-130 up to (not including) 1E126.
constexpr long MaxExponent = 125;
constexpr long MinExponent = -130;
// Digits of a text kept before it is rounded to a NUMBER's 40: the 41st
// alone decides the rounding, so the rest can go.
constexpr qsizetype KeptDigits = 60;

OraError overflow() { return OraError{1426, QStringLiteral("numeric overflow")}; }

mpz_class pow10(unsigned long k)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, k);
    return p;
}

// q * 10^k, exactly.
mpq_class scaled(const mpq_class& q, long k)
{
    mpq_class r = q;
    if (k > 0)
        r.get_num() *= pow10(static_cast<unsigned long>(k));
    else if (k < 0)
        r.get_den() *= pow10(static_cast<unsigned long>(-k));
    r.canonicalize();
    return r;
}

// The whole number nearest to a >= 0, halves up (away from zero).
mpz_class roundHalfUp(const mpq_class& a)
{
    mpz_class twice = 2 * a.get_num() + a.get_den();
    mpz_class out;
    mpz_fdiv_q(out.get_mpz_t(), twice.get_mpz_t(), mpz_class(2 * a.get_den()).get_mpz_t());
    return out;
}

mpq_class magnitude(const mpq_class& q)
{
    mpq_class r;
    mpq_abs(r.get_mpq_t(), q.get_mpq_t());
    return r;
}

// floor(log10(a)) for a > 0.
long exponentOf(const mpq_class& a)
{
    long e = long(mpz_sizeinbase(a.get_num().get_mpz_t(), 10)) - long(mpz_sizeinbase(a.get_den().get_mpz_t(), 10));
    auto power = [](long k) { return k >= 0 ? mpq_class(pow10(static_cast<unsigned long>(k))) : mpq_class(1, pow10(static_cast<unsigned long>(-k))); };
    while (a < power(e))
        --e;
    while (a >= power(e + 1))
        ++e;
    return e;
}

// Round or cut a value at `places` after the point, by `whole` (a function of
// a rational that gives an integer); places far beyond any NUMBER's digits
// change nothing, and far before them leave zero.
template <typename Whole>
mpq_class atPlaces(const mpq_class& q, qint64 places, Whole whole)
{
    const long p = long(qBound(qint64(-140), places, qint64(180)));
    const mpq_class x = scaled(q, p);
    if (x.get_den() == 1)
        return q;
    return scaled(mpq_class(whole(x)), -p);
}

} // namespace

Number::Number(qint64 v) : m_q(mpz_class(static_cast<signed long>(v))) {}

Number Number::held(mpq_class q)
{
    Number n;
    if (sgn(q) == 0)
        return n;
    // A whole number of up to 38 digits is held as it is.
    static const mpz_class small = pow10(38);
    if (q.get_den() == 1 && mpz_cmpabs(q.get_num_mpz_t(), small.get_mpz_t()) < 0) {
        n.m_q = std::move(q);
        return n;
    }
    const mpq_class a = magnitude(q);
    const long e = exponentOf(a);
    if (e > MaxExponent)
        throw overflow();
    if (e < MinExponent)
        return n;
    // Twenty base-100 digits: forty decimal ones when the leading pair is
    // full (10..99 x 100^k), thirty-nine when it holds one digit.
    const long digits = (e & 1) ? 40 : 39;
    const long k = digits - 1 - e;
    const mpq_class x = scaled(a, k);
    if (x.get_den() == 1) {
        n.m_q = std::move(q);
        return n;
    }
    mpq_class r = scaled(mpq_class(roundHalfUp(x)), -k);
    if (exponentOf(r) > MaxExponent)
        throw overflow();
    n.m_q = sgn(q) < 0 ? mpq_class(-r) : r;
    return n;
}

Number Number::fromDouble(double d)
{
    if (!std::isfinite(d))
        throw overflow();
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
    Number n;
    if (!parse(buf, end - buf, &n))
        throw overflow();
    return n;
}

bool Number::parse(const char* p, qsizetype size, Number* out)
{
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype i = 0;
    qsizetype n = size;
    while (i < n && space(p[i]))
        ++i;
    while (n > i && space(p[n - 1]))
        --n;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    std::string digits;
    qint64 exponent = 0;  // of the last digit kept
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        anyDigit = true;
        if (digits.empty() && c == '0') {
            if (point)
                --exponent;
            continue;
        }
        if (qsizetype(digits.size()) < KeptDigits) {
            digits += c;
            if (point)
                --exponent;
        } else if (!point) {
            ++exponent;
        }
    }
    if (!anyDigit)
        return false;
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (p[i] == '+' || p[i] == '-'))
            negativeExponent = p[i++] == '-';
        if (i == n)
            return false;
        qint64 e = 0;
        for (; i < n; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return false;
            e = qMin<qint64>(e * 10 + (p[i] - '0'), qint64(1) << 40);
        }
        exponent += negativeExponent ? -e : e;
    }
    if (i != n)
        return false;
    *out = Number();
    if (digits.empty())
        return true;
    const qint64 leading = exponent + qint64(digits.size()) - 1;
    if (leading > MaxExponent)
        throw overflow();
    if (leading < MinExponent)
        return true;
    mpq_class q{mpz_class(digits, 10)};
    if (negative)
        q = -q;
    *out = held(scaled(q, long(exponent)));
    return true;
}

Number Number::parse(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Number n;
    if (!parse(utf8.constData(), utf8.size(), &n))
        throw OraError{1722, QStringLiteral("invalid number")};
    return n;
}

Number Number::operator+(const Number& o) const { return held(m_q + o.m_q); }
Number Number::operator-(const Number& o) const { return held(m_q - o.m_q); }
Number Number::operator*(const Number& o) const { return held(m_q * o.m_q); }

Number Number::operator-() const
{
    Number n;
    n.m_q = -m_q;
    return n;
}

Number Number::abs() const { return sign() < 0 ? -*this : *this; }

Number Number::dividedBy(const Number& o) const
{
    if (o.sign() == 0)
        throw OraError{1476, QStringLiteral("divisor is equal to zero")};
    return held(m_q / o.m_q);
}

Number Number::mod(const Number& n) const
{
    if (n.sign() == 0)
        return *this;
    const mpq_class ratio = m_q / n.m_q;
    mpz_class whole;
    mpz_tdiv_q(whole.get_mpz_t(), ratio.get_num_mpz_t(), ratio.get_den_mpz_t());
    return held(m_q - n.m_q * mpq_class(whole));
}

Number Number::rounded(qint64 places) const
{
    const mpq_class a = magnitude(m_q);
    const mpq_class r = atPlaces(a, places, roundHalfUp);
    return held(sign() < 0 ? mpq_class(-r) : r);
}

Number Number::truncated(qint64 places) const
{
    return held(atPlaces(m_q, places, [](const mpq_class& x) {
        mpz_class t;
        mpz_tdiv_q(t.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
        return t;
    }));
}

Number Number::ceiling() const
{
    return held(atPlaces(m_q, 0, [](const mpq_class& x) {
        mpz_class t;
        mpz_cdiv_q(t.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
        return t;
    }));
}

Number Number::floor() const
{
    return held(atPlaces(m_q, 0, [](const mpq_class& x) {
        mpz_class t;
        mpz_fdiv_q(t.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
        return t;
    }));
}

bool Number::toInt64(qint64* out) const
{
    if (!isInteger() || !mpz_fits_slong_p(m_q.get_num_mpz_t()))
        return false;
    *out = qint64(mpz_get_si(m_q.get_num_mpz_t()));
    return true;
}

namespace {

// A held value's decimal digits (no leading or trailing zeros) and the power
// of ten of the last: value = ±digits * 10^exponent.
void decimalDigits(const mpq_class& q, std::string* digits, long* exponent)
{
    mpz_class rest = q.get_den();
    const long twos = long(mpz_scan1(rest.get_mpz_t(), 0));
    const long fives = long(mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t()));
    const long k = qMax(twos, fives);
    mpz_class all = magnitude(q).get_num() * pow10(static_cast<unsigned long>(k)) / q.get_den();
    std::string s = all.get_str(10);
    long e = -k;
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
        ++e;
    }
    *digits = std::move(s);
    *exponent = e;
}

std::string scientific(const std::string& digits, long exponent, bool negative)
{
    return (negative ? "-" : "") + digits + 'e' + std::to_string(exponent);
}

} // namespace

bool Number::toExactDouble(double* out) const
{
    std::string digits;
    long exponent = 0;
    decimalDigits(m_q, &digits, &exponent);
    // No double has a shortest form of more than 17 digits; every decimal of
    // up to 15 reads back from its nearest double.
    if (digits.size() > 17)
        return false;
    const double d = std::strtod(scientific(digits, exponent, sign() < 0).c_str(), nullptr);
    if (!std::isfinite(d))
        return false;
    if (digits.size() > 15 && !(fromDouble(d) == *this))
        return false;
    *out = d;
    return true;
}

QString Number::text() const
{
    if (sign() == 0)
        return QStringLiteral("0");
    std::string digits;
    long exponent = 0;
    decimalDigits(m_q, &digits, &exponent);
    std::string out = sign() < 0 ? "-" : "";
    if (exponent >= 0) {
        out += digits;
        out.append(size_t(exponent), '0');
    } else if (long(digits.size()) > -exponent) {
        out += digits.substr(0, digits.size() - size_t(-exponent));
        out += '.';
        out += digits.substr(digits.size() - size_t(-exponent));
    } else {
        out += '.';
        out.append(size_t(-exponent - long(digits.size())), '0');
        out += digits;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

namespace {

constexpr char LongFormTag[4] = {'\0', 'N', 'U', 'M'};
constexpr qsizetype LongFormHead = sizeof LongFormTag + 2;  // the tag, the sign, the exponent

} // namespace

// The key: the sign (1 negative, 2 positive), the exponent (-130..125 as
// 0..255), each digit as 1..10 and a 0 after the last; a negative number's
// exponent and digits turned over (255 - b), so that the larger magnitude
// sorts first, and ended by 255.
QByteArray longForm(const Number& n)
{
    std::string digits;
    long exponent = 0;
    decimalDigits(n.m_q, &digits, &exponent);
    const long leading = exponent + long(digits.size()) - 1;
    const bool negative = n.sign() < 0;
    auto byte = [negative](int b) { return char(negative ? 255 - b : b); };
    QByteArray out(LongFormTag, sizeof LongFormTag);
    out.reserve(LongFormHead + 2 * qsizetype(digits.size()) + 8);
    out += char(negative ? 1 : 2);
    out += byte(int(qBound(MinExponent, leading, MaxExponent) - MinExponent));
    for (const char d : digits)
        out += byte(d - '0' + 1);
    out += byte(0);
    out += n.text().toLatin1();
    return out;
}

bool readLongForm(const char* bytes, qsizetype size, const char** text, qsizetype* textSize)
{
    if (size <= LongFormHead || std::memcmp(bytes, LongFormTag, sizeof LongFormTag) != 0)
        return false;
    const char end = bytes[sizeof LongFormTag] == 1 ? char(255) : char(0);
    const char* at = static_cast<const char*>(std::memchr(bytes + LongFormHead, end, size_t(size - LongFormHead)));
    if (!at)
        return false;
    *text = at + 1;
    *textSize = size - (at + 1 - bytes);
    return true;
}

QByteArray Number::scaledDigits(int places) const
{
    const mpz_class r = roundHalfUp(scaled(magnitude(m_q), places));
    return QByteArray::fromStdString(r.get_str(10));
}

} // namespace headoffice::ora
