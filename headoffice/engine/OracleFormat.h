#pragma once

// Oracle's conversions between dates, numbers and text (TO_CHAR, TO_DATE),
// with the format elements the console and head office's own data use.

#include <QDateTime>
#include <QString>

namespace headoffice::ora {

// Throw OraError on a format they do not know or a value that does not fit.
QString formatDate(const QDateTime& dt, const QString& format);
QString formatNumber(double value, const QString& format);
QDateTime parseDate(const QString& text, const QString& format);  // empty format: ISO forms

// TO_CHAR of a number without a format: "5", "1.25", ".5", "-.5".
QString numberText(double value);

} // namespace headoffice::ora
