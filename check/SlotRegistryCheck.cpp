// The registry side of the slots: the key of an installed slot's hardware
// type must hold the seven values as head office has them; a key no slot
// installed here owns must be gone. Keys follow the hardware type, so a slot
// not installed here leaves alone a key an installed slot of this computer owns.
#include "check/SlotJudge.h"

#include "check/RegistryValues.h"
#include "records/RecordDetails.h"

namespace {
using V = CheckVerdict;
} // namespace

void SlotJudge::registry(const THoSlot& s, bool installed)
{
    // The key follows the hardware type, so slots of the same type share one key.
    const QString regKey = RecordDetails::RegistryKeyFor(s.hardwareType);
    const QString title = QStringLiteral("레지스트리 ") + RegistryValues::ShortName(regKey);
    const RegistryValues::TKeyState state = RegistryValues::Read(regKey);
    QStringList evidence{QStringLiteral("키: HKEY_LOCAL_MACHINE\\Software\\") + regKey
                         + (state.exists ? QString() : QStringLiteral(" (없음)"))};
    const QStringList owners = m_keyOwners.value(regKey);
    // A slot not installed here never gets a write repair. The key is Ok when an installed slot
    // owns it or when it is absent; otherwise it is a problem with at most one erase repair.
    if (!installed) {
        if (!owners.isEmpty()) {
            m_report.add(key(s, "registry"), m_section, title, V::Ok,
                         QStringLiteral("이 키는 이 컴퓨터에 설치된 POS %1의 것입니다.").arg(owners.join(QStringLiteral(", "))),
                         evidence);
        } else if (!state.exists) {
            m_report.add(key(s, "registry"), m_section, title, V::Ok,
                         QStringLiteral("설정 키가 없습니다. 설치되지 않은 POS에 맞습니다."), evidence);
        } else {
            m_report.add(key(s, "registry"), m_section, title, V::Problem,
                         QStringLiteral("이 컴퓨터에 설치되지 않은 POS의 설정 키가 남아 있습니다."),
                         evidence + RegistryValues::Evidence(state, nullptr), eraseRepair(regKey, s.idx));
        }
        return;
    }
    // An installed slot without details is shown but not compared.
    if (!s.detailed) {
        m_report.add(key(s, "registry"), m_section, title, V::Unchecked,
                     QStringLiteral("본사 정보가 모자라 값을 맞춰 보지 못했습니다."),
                     evidence + RegistryValues::Evidence(state, nullptr));
        return;
    }
    // owners includes this slot, since it is installed, so more than one owner means another
    // installed slot shares the key.
    if (owners.size() > 1) {
        // Several slots installed here read this key. When they would all write
        // the same values the key is theirs alike; otherwise it can hold one of
        // them, and writing another's values would take it from that one.
        bool alike = true;
        const THoSlot* holder = nullptr;
        for (const THoSlot& o : m_ho.posSlots) {
            if (!owners.contains(o.idx) || o.idx == s.idx) {
                continue;
            }
            // alike stays true only if every other owner is detailed and its record yields the
            // same bytes as this one.
            alike &= o.detailed && RegistryValues::SameValues(o.record, s.record);
            // holder becomes the last other owner whose values the key holds exactly, if there is
            // one.
            if (o.detailed && state.exists && RegistryValues::Differing(state, o.record).isEmpty()) {
                holder = &o;
            }
        }
        // Example: slots 1 and 2 are both installed, share a hardware type and have records that
        // yield different values. If the key matches slot 1, slot 1 is Ok and slot 2 is a problem
        // naming holder 1. Neither gets a repair, because writing either slot's values would
        // overwrite the other's.
        if (!alike) {
            const bool mine = state.exists && RegistryValues::Differing(state, s.record).isEmpty();
            QString summary;
            if (mine) {
                summary = QStringLiteral("POS 설정 7개 값이 본사와 같습니다. 같은 키를 쓰는 다른 POS(%1)도 이 컴퓨터에 설치되어 "
                                         "있습니다.")
                              .arg(owners.join(QStringLiteral(", ")));
            } else if (holder) {
                summary = QStringLiteral("이 키에는 같은 키를 쓰는 POS %1의 설정이 들어 있습니다. 이 POS의 값으로 고치면 그 "
                                         "POS가 설정을 잃으므로 수리하지 않습니다. 둘 중 하나를 제거하도록 관할센터에 "
                                         "문의하십시오.")
                              .arg(holder->idx);
            } else {
                summary = QStringLiteral("같은 키를 쓰는 POS(%1)가 이 컴퓨터에 둘 이상 설치되어 있습니다. 어느 것을 쓸지 "
                                         "정할 수 없어 수리하지 않습니다. 본사에 문의하십시오.")
                              .arg(owners.join(QStringLiteral(", ")));
            }
            m_report.add(key(s, "registry"), m_section, title, mine ? V::Ok : V::Problem, summary,
                         evidence + RegistryValues::Evidence(state, &s.record));
            return;
        }
    }
    // When the owners are alike, or this slot is the only owner, the usual comparison runs, and a
    // write repair is offered for any difference.
    const QStringList differing = RegistryValues::Differing(state, s.record);
    evidence << RegistryValues::Evidence(state, &s.record);
    if (differing.isEmpty()) {
        m_report.add(key(s, "registry"), m_section, title, V::Ok,
                     QStringLiteral("POS 설정 7개 값이 본사와 같습니다."), evidence);
        return;
    }
    // The repair carries this slot's record and key. The summary tells a missing key apart from
    // values that differ.
    TCheckRepair r;
    r.kind = TCheckRepair::WriteRegistry;
    r.slot = s.idx;
    r.record = s.record;
    r.registryKey = regKey;
    r.description = QStringLiteral("레지스트리 키 %1에 본사의 POS 설정 7개 값을 기록").arg(RegistryValues::ShortName(regKey));
    m_report.add(key(s, "registry"), m_section, title, V::Problem,
                 state.exists ? QStringLiteral("POS 설정 값이 본사와 다릅니다: ") + differing.join(QStringLiteral(", "))
                              : QStringLiteral("POS 설정 키가 없습니다. POS 프로그램이 설정을 읽지 못합니다."),
                 evidence, r);
}

std::optional<TCheckRepair> SlotJudge::eraseRepair(const QString& regKey, const QString& slot)
{
    // Only the first item to find a key gets its erase repair; later items report the same problem
    // without one.
    if (m_erased.contains(regKey)) {
        return std::nullopt;
    }
    m_erased.insert(regKey);
    TCheckRepair r;
    r.kind = TCheckRepair::EraseRegistry;
    r.slot = slot;
    r.registryKey = regKey;
    r.description = QStringLiteral("레지스트리 키 %1 삭제").arg(RegistryValues::ShortName(regKey));
    return r;
}

void SlotJudge::leftovers()
{
    // judged holds the key of every head office slot, installed or not, since registry() already
    // covered those keys. known holds every head office store and POS pair.
    QSet<QString> judged;
    QSet<QPair<QString, QString>> known;
    for (const THoSlot& s : m_ho.posSlots) {
        judged.insert(RecordDetails::RegistryKeyFor(s.hardwareType));
        known.insert({s.storeIdx, s.posNo});
    }
    const QString keysSection = QStringLiteral("그 밖의 레지스트리 키");
    for (const QString& key : RegistryValues::Keys()) {
        const RegistryValues::TKeyState state = RegistryValues::Read(key);
        // Only keys that exist and that no head office slot's hardware type uses are reported,
        // each with an erase repair.
        if (judged.contains(key) || !state.exists) {
            continue;
        }
        m_report.add(QStringLiteral("registry.") + RegistryValues::ShortName(key), keysSection,
                     RegistryValues::ShortName(key), V::Problem,
                     QStringLiteral("이 컴퓨터에 설치된 POS가 없는 설정 키가 남아 있습니다."),
                     QStringList{QStringLiteral("키: HKEY_LOCAL_MACHINE\\Software\\") + key}
                         + RegistryValues::Evidence(state, nullptr),
                     eraseRepair(key, QStringLiteral("키 ") + RegistryValues::ShortName(key)));
    }
    // Without local rows only the registry part runs.
    if (!m_local.rowsRead) {
        return;
    }
    for (auto it = m_local.rows.poses.cbegin(); it != m_local.rows.poses.cend(); ++it) {
        // Only in-use POS rows with no matching head office slot are listed, as notes without a
        // repair.
        if (it.value().useYn != QLatin1String("Y") || known.contains(it.key())) {
            continue;
        }
        m_report.add(QStringLiteral("local.%1/%2").arg(it.key().first, it.key().second),
                     QStringLiteral("그 밖의 로컬 POS"), QStringLiteral("%1 POS %2").arg(it.key().first, it.key().second),
                     V::Note, QStringLiteral("본사에 없는 POS가 로컬 데이터베이스에서 사용 중입니다. 확인하십시오."),
                     {flagsText(QStringLiteral("SS_MASTER"), it.value())});
    }
}
