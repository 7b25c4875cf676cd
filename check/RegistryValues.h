#pragma once

#include "commands/InstallRecord.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The POS configuration as the registry holds it now, read back for the check.
namespace RegistryValues {

// The keys of the three hardware types, as the commands pick them.
QStringList Keys();
// The key's last component ("Default", "Kds", "Did").
QString ShortName(const QString& key);

struct TKeyState
{
    QString key;
    bool exists = false;
    QHash<QString, QByteArray> values; // the seven values that are there, exact bytes
};

TKeyState Read(const QString& key);

// The value as the report shows it: the text of a plain value without its
// NUL, the decoded text of a hex-split one; the server account and password
// never (a description stands in for them).
QString Display(const QString& name, const QByteArray& stored);

// The names of the seven values whose stored bytes differ from what a
// completed install of `record` leaves (a missing value differs).
QStringList Differing(const TKeyState& state, const TInstallRecord& record);

// Whether installs of the two records leave the same seven values.
bool SameValues(const TInstallRecord& a, const TInstallRecord& b);

// One evidence line a value: what the key holds beside what head office has.
QStringList Evidence(const TKeyState& state, const TInstallRecord* record);

} // namespace RegistryValues
