#pragma once

#include "commands/InstallRecord.h"

#include <QList>
#include <QString>

class TKXRegEdit;

// The POS configuration in the registry key of the record's hardware type
// (the writer's REGKEY, which follows the selected record).
namespace PosConfiguration {

// One of the seven values: its name, whether it is stored in hex-split form,
// and the record's text it holds.
struct Value
{
    QString name;
    bool hexSplit = false;
    QString text;
};

// The seven values in their order: BC, FC and SVC as text with one NUL added,
// then BN, SVR, SVRUR and SVRPD in hex-split form.
QList<Value> Values(const TInstallRecord& record);

// The exact bytes a value is stored with.
QByteArray StoredBytes(const Value& value);

// Empty when the code page of the POS application holds every value's text;
// otherwise the installer's message naming the first value it cannot hold.
QString Unwritable(const TInstallRecord& record);

// Writes the seven values. Every value is attempted; false when any of them
// could not be written, and nothing is written when one of them cannot be
// held by the code page (Unwritable).
bool Write(TKXRegEdit& reg, const TInstallRecord& record);

// Whether the key is there.
bool Exists(const TKXRegEdit& reg);

// The key with all its subkeys; true also when it was not there.
bool Erase(TKXRegEdit& reg);

} // namespace PosConfiguration
