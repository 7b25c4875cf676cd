#pragma once

#include "check/InstallCheck.h"

#include <QHash>
#include <QSet>

#include <optional>

// Judges the slots head office knows of this computer, one section a slot,
// and what no slot speaks for. Used by InstallCheck::CheckSlots only.
class SlotJudge
{
public:
    SlotJudge(TCheckReport& report, const TCheckContext& ctx, const TLocalFindings& local,
              const THeadOfficeFindings& ho);

    // The slot's items: head office, ERP rows, local rows, registry.
    void judge(const THoSlot& s);
    // Keys no slot spoke for, and local POS rows head office does not know.
    void leftovers();

    // Installed here: state 2 or 4 and bound to this computer.
    static bool installedHere(const THoSlot& s, const QString& computer);
    static QString flagsText(const QString& row, const std::optional<TRowFlags>& flags);

private:
    QString key(const THoSlot& s, const char* part) const;
    QString stateText(int state) const;
    void headOffice(const THoSlot& s, bool installed);
    void erp(const THoSlot& s, bool installed);
    void localRows(const THoSlot& s, bool installed);
    void registry(const THoSlot& s, bool installed);
    // One erase a key, whichever item finds it first.
    std::optional<TCheckRepair> eraseRepair(const QString& regKey, const QString& slot);

    TCheckReport& m_report;
    const TCheckContext& m_ctx;
    const TLocalFindings& m_local;
    const THeadOfficeFindings& m_ho;
    QSet<QString> m_installedStores;
    QHash<QString, QStringList> m_keyOwners;
    QSet<QString> m_erased;
    QString m_section;
};
