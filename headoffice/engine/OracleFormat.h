#pragma once

// Oracle's conversions between dates, numbers and text (TO_CHAR, TO_DATE),
// with the format elements the console and head office's own data use.

#include "headoffice/engine/OraNumber.h"

#include <QDateTime>
#include <QString>

namespace headoffice::ora {

// A TO_CHAR format for dates, read once and applied to many dates. Throws
// ORA-01821 on an element it does not know.
class DateFormat
{
public:
    explicit DateFormat(const QString& format);
    QString apply(QDate date, QTime time) const;

private:
    struct Item
    {
        int element;   // -1: text as it is
        QString text;  // the text, or the element as written (its case names the output's)
        bool fill;     // padded (no FM in force before it)
    };
    QList<Item> m_items;
};

// Throw OraError on a format they do not know or a value that does not fit.
QString formatDate(const QDateTime& dt, const QString& format);
QString formatNumber(const Number& value, const QString& format);
QDateTime parseDate(const QString& text, const QString& format);  // empty format: ISO forms

// TO_CHAR of a number without a format: "5", "1.25", ".5", "-.5".
QString numberText(double value);

} // namespace headoffice::ora
