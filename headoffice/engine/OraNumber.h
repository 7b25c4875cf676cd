#pragma once

// Oracle's NUMBER: a decimal, not a binary fraction. 0.1 + 0.2 is 0.3 and
// ROUND(1.005, 2) is 1.01, because the digits are the value. Values are exact
// rationals (GMP) brought back after every operation to what a NUMBER holds:
// twenty base-100 digits (so 38 to 40 significant decimal digits, as Oracle
// keeps them), rounded half away from zero; below 1E-130 is zero, from 1E126
// on an overflow (ORA-01426).

#include <QByteArray>
#include <QString>

#include <gmpxx.h>

namespace headoffice::ora {

class Number
{
public:
    Number() = default;  // zero
    explicit Number(qint64 v);

    // The decimal that reads back as d: the shortest one (0.1, not
    // 0.1000000000000000055511151231257827). Throws ORA-01426 on NaN or infinity.
    static Number fromDouble(double d);
    // Text as Oracle reads a number: blanks around, a sign, digits with one
    // point, an exponent (1E3, 2.5e-1). False for anything else; ORA-01426
    // when the value is beyond a NUMBER's range.
    static bool parse(const char* utf8, qsizetype size, Number* out);
    // The same, ORA-01722 for text that is no number.
    static Number parse(const QString& text);

    Number operator+(const Number& o) const;
    Number operator-(const Number& o) const;
    Number operator*(const Number& o) const;
    Number operator-() const;
    // ORA-01476 for a zero divisor.
    Number dividedBy(const Number& o) const;
    // MOD(m, n): m - n * TRUNC(m / n), exactly; MOD(m, 0) is m.
    Number mod(const Number& n) const;

    int compare(const Number& o) const { return cmp(m_q, o.m_q); }
    bool operator==(const Number& o) const { return m_q == o.m_q; }
    int sign() const { return sgn(m_q); }
    Number abs() const;

    // Places after the point (negative: before it), halves away from zero.
    Number rounded(qint64 places) const;
    Number truncated(qint64 places) const;
    Number ceiling() const;
    Number floor() const;

    bool isInteger() const { return m_q.get_den() == 1; }
    // The value as a 64-bit integer, when it is a whole number that fits.
    bool toInt64(qint64* out) const;
    // The double that reads back as exactly this value, when there is one
    // (0.5, 0.3, 1.01; not 1/3 to 40 digits, nor 20 significant digits).
    bool toExactDouble(double* out) const;

    // As Oracle writes a number without a format: 5, 1.5, .25, -.5,
    // 12345678901234567890.
    QString text() const;
    // The digits of |value| rounded (halves away from zero) to `places`
    // digits after the point, without the point: what a format model shows.
    QByteArray scaledDigits(int places) const;

private:
    friend QByteArray longForm(const Number& n);

    // Back to what a NUMBER holds: precision and range as above.
    static Number held(mpq_class q);

    mpq_class m_q;
};

// SQLite holds a NUMBER as an INTEGER when it is a whole number that fits in
// 64 bits, as a REAL when it is a fraction that a double holds exactly (its
// shortest form), and otherwise (40 digits of 1/3, twenty significant digits)
// as a BLOB: a tag, a key whose bytes sort as the numbers do, and the
// number's text. Which form a value takes follows from the value alone, so
// equal numbers always have the same form and SQLite's own equality (=, IN,
// DISTINCT, GROUP BY, unique keys) stays exact; BLOBs sort among themselves
// by value, though after every INTEGER and REAL.
QByteArray longForm(const Number& n);
// The text of a BLOB in that form; false for any other BLOB.
bool readLongForm(const char* bytes, qsizetype size, const char** text, qsizetype* textSize);

} // namespace headoffice::ora
