/*
 * Holds pure text helpers for the detail panel, with no state between calls. The business number
 * is cut at fixed positions. The telephone number turns its dashes into commas and goes through
 * the same comma-separated splitter that the console's string lists use. A record's state picks
 * the command word on the button, and a hardware-type code picks a registry key.
 */
#include "records/RecordDetails.h"

namespace RecordDetails {

// QString::mid yields an empty string past the end. For example, "1234567890" gives "123", "45"
// and "67890", and "1234" gives "123", "4" and "".
QStringList SplitBizNo(const QString& bizNo)
{
    return {bizNo.mid(0, 3), bizNo.mid(3, 2), bizNo.mid(5, 5)};
}

QStringList SplitCommaText(const QString& text)
{
    constexpr QChar delimiter = QLatin1Char(',');
    constexpr QChar quote = QLatin1Char('"');
    // A blank is any character from U+0001 to U+0020. NUL is not a blank: the outer loop stops at
    // a NUL, so text after one is dropped.
    const auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; };
    QStringList out;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Reading past the end yields a null QChar, so the doubled-quote check at p + 1 is safe on the
    // last character.
    const auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(); };
    while (p < n && blank(at(p))) {
        ++p;
    }
    while (p < n && !at(p).isNull()) {
        QString part;
        if (at(p) == quote) {
            // A quoted part runs to the closing quote; a doubled quote is one quote.
            ++p;
            while (p < n) {
                if (at(p) == quote) {
                    if (at(p + 1) == quote) {
                        part += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += at(p);
                ++p;
            }
        } else {
            // An unquoted part ends at any character up to U+0020 or at a comma, so "a b" yields
            // two parts, "a" and "b".
            const qsizetype start = p;
            while (p < n && at(p).unicode() > 0x20 && at(p) != delimiter) {
                ++p;
            }
            part = text.mid(start, p - start);
        }
        out << part;
        while (p < n && blank(at(p))) {
            ++p;
        }
        // The comma is consumed along with the blanks after it. A comma that ends the text adds an
        // empty final part, because the loop would otherwise stop with nothing to add. In
        // mid-text, ",," gives an empty part through the unquoted branch, which stops at once. An
        // empty input gives an empty list.
        if (p < n && at(p) == delimiter) {
            if (p + 1 >= n) {
                out << QString();
            }
            do {
                ++p;
            } while (p < n && blank(at(p)));
        }
    }
    return out;
}

// For example, "02-123-4567" becomes "02,123,4567", which gives "02", "123" and "4567". value()
// pads a shorter result with empty strings and drops any fourth part.
QStringList SplitTelNo(const QString& telNo)
{
    QString t = telNo;
    t.replace(QLatin1Char('-'), QLatin1Char(','));
    const QStringList parts = SplitCommaText(t);
    return {parts.value(0), parts.value(1), parts.value(2)};
}

QString CommandWord(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral(" 설치 ");
    case 2:
        return QStringLiteral(" 제거 ");
    case 3:
        return QStringLiteral(" 재설치 ");
    case 4:
        return QStringLiteral(" 재제거 ");
    case 9:
        return QStringLiteral(" 반품제거 ");
    default:
        return {};
    }
}

// Only a state with a command word replaces the caption. For example, state 5 returns `previous`
// unchanged.
QString InstallCaption(const QString& hardwareType, int state, const QString& previous)
{
    const QString word = CommandWord(state);
    if (word.isEmpty()) {
        return previous;
    }
    return hardwareType + QStringLiteral("\r\r") + QStringLiteral("외식") + word;
}

// Any code other than 3 or 4 gets the default key. This includes the 0 that the controller passes
// when the list is empty.
QString RegistryKeyFor(int posVersionMajor)
{
    switch (posVersionMajor) {
    case 3:
        return QStringLiteral("CompanyName\\ProgramName\\Kds");
    case 4:
        return QStringLiteral("CompanyName\\ProgramName\\Did");
    default:
        return QStringLiteral("CompanyName\\ProgramName\\Default");
    }
}

} // namespace RecordDetails
