/*
 * Scans an Oracle statement once, left to right, into Token values: words, quoted identifiers,
 * string and number literals, binds and operators. Whitespace and both comment forms are dropped.
 * Each token records its offset and whether blank space or a comment came before it, and the first
 * token always counts as spaced. quote and unquote undo each other and, with asciiUpper, are used
 * on token text elsewhere. Each error is thrown as an OraError carrying Oracle's error number.
 */
#include "headoffice/engine/SqlTokens.h"

#include "headoffice/engine/Engine.h"

namespace headoffice::sql {

namespace {

// A word starts with a letter or underscore; $ and # count only after the first character.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

// Only ASCII a to z are shifted, by 32, so a letter such as ä is kept and no locale rule can
// change a name.
QString asciiUpper(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 32);
    }
    return r;
}

// The first and last characters are cut off unread, so the caller must pass a quoted literal:
// 'it''s' gives it's.
QString unquote(const QString& literal)
{
    QString inner = literal.mid(1, literal.size() - 2);
    return inner.replace(QLatin1String("''"), QLatin1String("'"));
}

// quote("it's") gives 'it''s', the form unquote reverses.
QString quote(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QList<Token> tokenize(const QString& sql)
{
    // Far above any statement the console sends; it bounds what one statement
    // may cost in tokens.
    if (sql.size() > kMaxStatementChars)
        throw OraError{3001, QStringLiteral("unimplemented feature: a statement longer than %1 characters").arg(kMaxStatementChars)};
    // SQLite's tokenizer would stop at a NUL inside a literal; Oracle's
    // parser takes no NUL anywhere in a statement's text.
    if (sql.contains(QChar(0)))
        throw OraError{911, QStringLiteral("invalid character")};
    QList<Token> out;
    const int n = sql.size();
    int i = 0;
    // Set by whitespace or a comment and consumed by the next token's spaceBefore.
    bool space = false;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        // A -- comment runs up to the newline, which the next pass reads as whitespace; at the end
        // of input the loop simply ends.
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            space = true;
            continue;
        }
        Token t;
        t.pos = i;
        // The first token counts as spaced even with no blank space before it.
        t.spaceBefore = space || out.isEmpty();
        space = false;
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw OraError{1756, QStringLiteral("quoted string not properly terminated")};
                if (sql.at(j) == QLatin1Char('\'')) {
                    // A doubled quote inside a literal is one escaped quote, so 'a''b' stays one
                    // token.
                    if (j + 1 < n && sql.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            t.kind = TokKind::String;
            t.text = sql.mid(i, j - i + 1);
            // The length test that follows skips literals of at most 1333 characters. At three
            // UTF-8 bytes per UTF-16 unit, such a literal cannot exceed 4000 bytes.
            i = j + 1;
            // Oracle's literals hold at most 4000 bytes.
            if (t.text.size() > 4000 / 3 && unquote(t.text).toUtf8().size() > 4000)
                throw OraError{1704, QStringLiteral("string literal too long")};
        } else if (c == QLatin1Char('"')) {
            // A quoted identifier ends at the next double quote; no doubled-quote escape is read,
            // and text and upper both keep the quotes.
            const int j = sql.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                throw OraError{1740, QStringLiteral("missing double quote in identifier")};
            // "" is ORA-01741 rather than an empty name.
            if (j == i + 1)
                throw OraError{1741, QStringLiteral("illegal zero-length identifier")};
            t.kind = TokKind::QuotedIdent;
            t.text = sql.mid(i, j - i + 1);
            t.upper = t.text;
            i = j + 1;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            t.kind = TokKind::Word;
            t.text = sql.mid(i, j - i);
            t.upper = asciiUpper(t.text);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql.at(i + 1).isDigit())) {
            int j = i;
            while (j < n && sql.at(j).isDigit())
                ++j;
            // A dot followed by another dot is left out of the number, so in 1..5 the first token
            // is just 1.
            if (j < n && sql.at(j) == QLatin1Char('.') && !(j + 1 < n && sql.at(j + 1) == QLatin1Char('.'))) {
                ++j;
                while (j < n && sql.at(j).isDigit())
                    ++j;
            }
            // An exponent is taken only when digits follow the optional sign. In 1e the number
            // stops before the e, and the e starts a word.
            if (j < n && (sql.at(j) == QLatin1Char('e') || sql.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (sql.at(k) == QLatin1Char('+') || sql.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && sql.at(k).isDigit()) {
                    j = k;
                    while (j < n && sql.at(j).isDigit())
                        ++j;
                }
            }
            t.kind = TokKind::Number;
            t.text = sql.mid(i, j - i);
            t.upper = t.text;
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && (isIdentPart(sql.at(i + 1)))) {
            int j = i + 1;
            while (j < n && isIdentPart(sql.at(j)))
                ++j;
            t.kind = TokKind::Bind;
            t.text = asciiUpper(sql.mid(i + 1, j - i - 1));
            t.upper = t.text;
            i = j;
        } else {
            // Two-character operators are tried first, so <= is not read as < and then =; the
            // nullptr ends the list.
            static const char* const twoChar[] = {"<=", ">=", "<>", "!=", "^=", "||", "=>", ":=", nullptr};
            t.kind = TokKind::Op;
            QString two = sql.mid(i, 2);
            bool matched = false;
            for (int k = 0; twoChar[k]; ++k) {
                if (two == QLatin1String(twoChar[k])) {
                    t.text = two;
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                // Any other character, such as a lone ! or a ?, is ORA-00911.
                static const QString single = QStringLiteral("()+-*/=<>,.;@%|");
                if (!single.contains(c))
                    throw OraError{911, QStringLiteral("invalid character")};
                t.text = QString(c);
                ++i;
            }
            t.upper = t.text;
        }
        out.append(t);
    }
    return out;
}

} // namespace headoffice::sql
