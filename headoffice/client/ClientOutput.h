#pragma once

#include <QString>
#include <QVariant>

// One value as the client prints it: NULL as nothing, dates as
// "yyyy-MM-dd HH:mm:ss", and tabs, line breaks and backslashes escaped so
// that a row stays one line of tab-separated fields.
QString formatClientValue(const QVariant& value);
