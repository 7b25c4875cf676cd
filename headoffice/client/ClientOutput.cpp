/*
 * Turns one query value into a single-line text field for the client's tab-separated output. NULL
 * gives an empty text, and doubles keep up to 15 significant digits.
 */
#include "ClientOutput.h"

#include <QDateTime>

QString formatClientValue(const QVariant& value)
{
    if (value.isNull()) {
        return {};
    }
    QString text;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    case QMetaType::Double:
        text = QString::number(value.toDouble(), 'g', 15);
        break;
    default:
        text = value.toString();
        break;
    }
    if (!text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    // Backslashes are doubled first, so the backslashes added by the later replacements are not
    // doubled again.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return text;
}
