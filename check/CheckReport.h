#pragma once

#include "commands/InstallRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the installation check found, item by item, in the order it looked:
// each item a plain Korean verdict with the evidence behind it, grouped in
// sections (the local server, the alias, head office, one section a slot).
//
// Nothing secret ever enters a report: passwords appear as asterisks and
// accounts by the name of their setting, so the text can go to the support
// desk as it is.

enum class CheckVerdict {
    Ok,        // 정상
    Note,      // 주의: worth knowing, the POS still works
    Problem,   // 이상: the POS will not work as head office has it
    Unchecked  // 확인 불가: something else kept this item from being looked at
};

QString VerdictText(CheckVerdict verdict);

// A change the check can make to bring the local side in line with head
// office's committed state: one local transaction or one registry operation.
struct TCheckRepair
{
    enum Kind {
        RegisterLocal,  // insert or reactivate the store and POS rows
        ReleaseLocal,   // deactivate the POS row (and the store row with it)
        WriteRegistry,  // the seven values of the POS configuration
        EraseRegistry   // the configuration key with all its subkeys
    };
    Kind kind = RegisterLocal;
    QString slot;          // the slot's key at head office, or the registry key for a stale key
    QString description;   // what will change, for the question and the log
    TInstallRecord record; // the slot as head office has it (register, write)
    bool releaseStore = true;
    QString registryKey;   // below Software, for the registry repairs
};

struct TCheckItem
{
    QString key;      // stable name, e.g. "alias.division" or "slot.A0001.local"
    QString section;  // heading the item is listed under
    QString title;
    CheckVerdict verdict = CheckVerdict::Ok;
    QString summary;  // one plain sentence
    QStringList evidence;
    int repair = -1;  // index into TCheckReport::repairs, -1 when none
};

class TCheckReport
{
public:
    QString computerName;
    QString appVersion;
    QDateTime startedAt;
    qint64 elapsedMs = 0;
    qint64 headOfficeMs = 0; // spent waiting for head office's answers
    // Set when the check itself could not run; the items are then incomplete.
    QString fatalError;

    QList<TCheckItem> items;
    QList<TCheckRepair> repairs;

    void add(const QString& key, const QString& section, const QString& title, CheckVerdict verdict,
             const QString& summary, const QStringList& evidence = {},
             const std::optional<TCheckRepair>& repair = std::nullopt);

    const TCheckItem* find(const QString& key) const;
    int count(CheckVerdict verdict) const;

    // 0 when nothing is wrong, 1 when some item is wrong or could not be
    // looked at, 2 when the check itself could not run.
    int exitCode() const;

    // One sentence for the top of the view and the report.
    QString summaryLine() const;
    // "section: title" of every item that is wrong or could not be looked at.
    QStringList wrongItems() const;

    // The report as UTF-8 text, as the support desk gets it.
    QString text() const;
};
