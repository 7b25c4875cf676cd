#pragma once

#include <QString>
#include <QStringList>

// What the detail panel derives from a record: the split business and telephone
// numbers, the command on the button and the registry key of the hardware type.
namespace RecordDetails {

// Characters 1-3, 4-5 and 6-10 of a business number; a shorter value gives
// shorter or empty parts.
QStringList SplitBizNo(const QString& bizNo);

// The first three parts of a telephone number: "-" separates parts like a comma
// of comma-separated text (blanks also separate, double quotes keep a part
// whole, two separators in a row give an empty part). Always three entries.
QStringList SplitTelNo(const QString& telNo);

// Comma-separated text as the console's string lists read it.
QStringList SplitCommaText(const QString& text);

// The command word of a state, with one blank before and after; empty for a
// state without a command.
QString CommandWord(int state);

// The caption of the command button for a state: hardware type, two carriage
// returns, "외식" and the command word. A state without a command keeps
// `previous`.
QString InstallCaption(const QString& hardwareType, int state, const QString& previous);

// The registry key of the POS configuration for a hardware-type code.
QString RegistryKeyFor(int posVersionMajor);

} // namespace RecordDetails
