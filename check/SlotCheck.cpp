// Each slot against what a completed command leaves. A slot head office has
// installed on this computer (state 2 or 4, bound here) must have its ERP
// rows in use, its local store and POS rows in use and the seven values of
// its hardware type's key as head office has them. Any other slot must have
// no POS row in use here and no key of its own; its store row stays in use
// only while another slot of the store is installed here.
//
// SEND_YN is shown, not judged: other programs set it once they have sent.
#include "check/SlotJudge.h"

#include "check/RegistryValues.h"
#include "records/RecordDetails.h"

namespace {

using V = CheckVerdict;

// Without head office nothing can be judged: say what is there.
void unjudged(TCheckReport& report, const TLocalFindings& local, const QString& reason)
{
    // Lists the local POS rows marked in use, if they were read, and every existing registry key
    // with its values. Nothing is compared, because no record is known.
    QStringList evidence;
    if (local.rowsRead) {
        for (auto it = local.rows.poses.cbegin(); it != local.rows.poses.cend(); ++it) {
            if (it.value().useYn == QLatin1String("Y")) {
                evidence << QStringLiteral("로컬에서 사용 중: 매장 %1 POS %2").arg(it.key().first, it.key().second);
            }
        }
    }
    for (const QString& key : RegistryValues::Keys()) {
        const RegistryValues::TKeyState state = RegistryValues::Read(key);
        if (state.exists) {
            evidence << QStringLiteral("레지스트리 키 %1:").arg(RegistryValues::ShortName(key));
            for (const QString& line : RegistryValues::Evidence(state, nullptr)) {
                evidence << QStringLiteral("  ") + line;
            }
        }
    }
    // All of this goes into one unchecked item that carries head office's reason.
    report.add(QStringLiteral("slots"), QStringLiteral("POS"), QStringLiteral("POS 설정"), V::Unchecked, reason, evidence);
}


} // namespace

SlotJudge::SlotJudge(TCheckReport& report, const TCheckContext& ctx, const TLocalFindings& local,
                     const THeadOfficeFindings& ho)
    : m_report(report)
    , m_ctx(ctx)
    , m_local(local)
    , m_ho(ho)
{
    // Installed stores and key owners are gathered for all slots before any slot is judged. A slot
    // judged first therefore still sees an installed slot that comes later in the list.
    for (const THoSlot& s : ho.posSlots) {
        if (installedHere(s, ctx.computerName)) {
            m_installedStores.insert(s.storeIdx);
            // Maps each registry key to the indexes of the slots installed here whose hardware
            // type uses that key; registry() treats more than one owner specially.
            m_keyOwners[RecordDetails::RegistryKeyFor(s.hardwareType)] << s.idx;
        }
    }
}

bool SlotJudge::installedHere(const THoSlot& s, const QString& computer)
{
    // Both conditions are needed: a slot bound here in another state, or in state 2 or 4 on
    // another computer, is not installed here.
    return (s.state == 2 || s.state == 4) && s.owner == computer;
}

QString SlotJudge::flagsText(const QString& row, const std::optional<TRowFlags>& flags)
{
    // With flags the text looks like "CM_STORE 12: USE_YN=Y, SEND_YN=N"; without flags it is the
    // row name and a no-row text.
    return flags ? QStringLiteral("%1: USE_YN=%2, SEND_YN=%3").arg(row, flags->useYn, flags->sendYn)
                 : QStringLiteral("%1: 행 없음").arg(row);
}

void SlotJudge::judge(const THoSlot& s)
{
    // The four items below share this section title. The store name is used only when the slot is
    // detailed; otherwise a label with the store index stands in.
    m_section = QStringLiteral("POS %1 — %2 POS %3")
                    .arg(s.idx, s.detailed ? s.record.storeNm : QStringLiteral("매장 ") + s.storeIdx, s.posNo);
    const bool installed = installedHere(s, m_ctx.computerName);
    // Each step adds one item for this slot, and all of them use m_section and the installed flag
    // computed once here.
    headOffice(s, installed);
    erp(s, installed);
    localRows(s, installed);
    registry(s, installed);
}

QString SlotJudge::key(const THoSlot& s, const char* part) const
{
    // For example, slot index "7" and part "erp" give "slot.7.erp".
    return QStringLiteral("slot.%1.%2").arg(s.idx, QLatin1String(part));
}

QString SlotJudge::stateText(int state) const
{
    // A state without a known name gets a generic label, and the number is always appended in
    // parentheses.
    return QStringLiteral("%1(%2)").arg(m_ho.stateNames.value(state, QStringLiteral("상태"))).arg(state);
}

void SlotJudge::headOffice(const THoSlot& s, bool installed)
{
    QString summary;
    // The summary depends only on ownership and installation; the verdict depends on whether head
    // office has full details.
    if (installed) {
        summary = QStringLiteral("이 컴퓨터에 설치된 POS입니다.");
    } else if (s.owner == m_ctx.computerName) {
        summary = QStringLiteral("이 컴퓨터에 연결되어 있지만 설치된 상태가 아닙니다.");
    } else if (s.owner.isEmpty()) {
        summary = QStringLiteral("어느 컴퓨터에도 설치되어 있지 않습니다.");
    } else {
        summary = QStringLiteral("다른 컴퓨터(%1)에 설치된 POS입니다.").arg(s.owner);
    }
    QStringList evidence{QStringLiteral("상태: ") + stateText(s.state),
                         QStringLiteral("연결된 컴퓨터: ") + (s.owner.isEmpty() ? QStringLiteral("없음") : s.owner),
                         QStringLiteral("매장: %1 %2, POS %3").arg(s.storeIdx, s.record.storeNm, s.posNo),
                         QStringLiteral("하드웨어: %1 → 키 %2")
                             .arg(s.hardwareType)
                             .arg(RecordDetails::RegistryKeyFor(s.hardwareType))};
    // Without details the item is a problem, and the brand line is left out.
    if (!s.detailed) {
        m_report.add(key(s, "ho"), m_section, QStringLiteral("본사"), V::Problem,
                     summary + QStringLiteral(" 본사에 매장·브랜드·프랜차이즈·서버 정보가 모자랍니다."), evidence);
        return;
    }
    evidence << QStringLiteral("브랜드: %1 %2, 프랜차이즈 %3, 서버 %4 (ERP 링크 %5)")
                    .arg(s.record.brandIdx, s.record.brandNm, s.record.franchiseIdx, s.record.serverIdx,
                         s.record.serverDblink);
    m_report.add(key(s, "ho"), m_section, QStringLiteral("본사"), V::Ok, summary, evidence);
}

void SlotJudge::erp(const THoSlot& s, bool installed)
{
    const QString title = QStringLiteral("ERP 행");
    // The link details come from the record, so an undetailed slot cannot be checked here.
    if (!s.detailed) {
        m_report.add(key(s, "erp"), m_section, title, V::Unchecked,
                     QStringLiteral("본사에 ERP 링크 정보가 없어 확인하지 못했습니다."));
        return;
    }
    // A slot with no entry gets a default-constructed TErpRows.
    const TErpRows rows = m_ho.erp.value(s.idx);
    if (!rows.read) {
        m_report.add(key(s, "erp"), m_section, title, V::Unchecked,
                     QStringLiteral("ERP 데이터베이스를 읽지 못했습니다."), {QStringLiteral("오류: ") + rows.error});
        return;
    }
    QStringList evidence{QStringLiteral("링크: ") + s.record.serverDblink,
                         flagsText(QStringLiteral("CM_STORE ") + s.storeIdx, rows.store),
                         flagsText(QStringLiteral("SS_MASTER %1/%2").arg(s.storeIdx, s.posNo), rows.pos)};
    V verdict = V::Ok;
    QString summary;
    if (installed) {
        evidence << QStringLiteral("설치 명령 직후: 두 행 모두 USE_YN=Y, SEND_YN=Y (SEND_YN은 참고용)");
        // An installed slot needs both its store row and its POS row in use. Neither row is
        // repaired from here.
        const bool ok = InUse(rows.store) && InUse(rows.pos);
        verdict = ok ? V::Ok : V::Problem;
        summary = ok ? QStringLiteral("ERP에 매장과 POS가 사용 중으로 등록되어 있습니다.")
                     : QStringLiteral("본사는 설치됨인데 ERP에 매장이나 POS가 사용 중이 아닙니다. 이 콘솔에서는 "
                                      "고칠 수 없습니다. 본사에 문의하십시오.");
    } else if (s.state == 3) {
        evidence << QStringLiteral("제거 명령 직후: USE_YN=N, SEND_YN=Y (SEND_YN은 참고용)");
        // In state 3 only the POS row is judged; the store row's flags are shown but not judged.
        verdict = InUse(rows.pos) ? V::Problem : V::Ok;
        summary = InUse(rows.pos) ? QStringLiteral("본사는 제거됨인데 ERP에서 POS가 아직 사용 중입니다. 본사에 "
                                                   "문의하십시오.")
                                  : QStringLiteral("ERP에서 POS가 해제되어 있습니다.");
    } else {
        // Every other state is Ok, with the rows shown as evidence.
        summary = QStringLiteral("이 상태에서는 ERP 행을 따지지 않습니다.");
    }
    m_report.add(key(s, "erp"), m_section, title, verdict, summary, evidence);
}

void SlotJudge::localRows(const THoSlot& s, bool installed)
{
    const QString title = QStringLiteral("로컬 행");
    if (!m_local.rowsRead) {
        m_report.add(key(s, "local"), m_section, title, V::Unchecked,
                     QStringLiteral("로컬 데이터베이스를 읽지 못했습니다."), {m_local.rowsError});
        return;
    }
    const auto store = m_local.rows.store(s.storeIdx);
    const auto pos = m_local.rows.pos(s.storeIdx, s.posNo);
    QStringList evidence{flagsText(QStringLiteral("CM_STORE ") + s.storeIdx, store),
                         flagsText(QStringLiteral("SS_MASTER %1/%2").arg(s.storeIdx, s.posNo), pos)};
    QStringList wrong;
    // A missing row is wrong only when it should be in use. An existing row is wrong when its
    // in-use state differs from `used`.
    const auto expect = [&wrong](const QString& row, const std::optional<TRowFlags>& flags, bool used) {
        if (!flags && used) {
            wrong << row + QStringLiteral(" 행 없음");
        } else if (flags && InUse(flags) != used) {
            wrong << row + (used ? QStringLiteral(" 사용 안 함") : QStringLiteral(" 사용 중"));
        }
    };
    // A store row another installed slot of the store needs is that slot's to judge.
    const bool storeUsed = installed || m_installedStores.contains(s.storeIdx);
    if (installed || !storeUsed) {
        expect(QStringLiteral("CM_STORE"), store, installed);
    }
    expect(QStringLiteral("SS_MASTER"), pos, installed);
    evidence << (installed ? QStringLiteral("설치 명령 직후: 두 행 모두 USE_YN=Y, SEND_YN=N (SEND_YN은 참고용)")
                           : QStringLiteral("이 컴퓨터에 설치되지 않은 POS: SS_MASTER는 USE_YN=N 또는 행 없음, "
                                            "CM_STORE는 같은 매장의 설치된 POS가 있을 때만 사용 중"));
    if (wrong.isEmpty()) {
        m_report.add(key(s, "local"), m_section, title, V::Ok,
                     installed ? QStringLiteral("매장과 POS가 사용 중입니다.")
                               : QStringLiteral("이 POS는 로컬 데이터베이스에서 사용 중이 아닙니다."),
                     evidence);
        return;
    }
    const QString summary = (installed ? QStringLiteral("본사는 설치됨인데 로컬 행이 다릅니다: ")
                                       : QStringLiteral("본사 기록상 이 컴퓨터에 설치되지 않은 POS가 로컬에 남아 있습니다: "))
        + wrong.join(QStringLiteral(", "));
    std::optional<TCheckRepair> repair;
    // Repairs are offered only when m_local.restaurant is set. Registering also needs head
    // office's details; releasing does not.
    if (!m_local.restaurant) {
        evidence << QStringLiteral("구분이 외식이 아닌 데이터베이스라 수리하지 않습니다.");
    } else if (installed && !s.detailed) {
        evidence << QStringLiteral("본사 정보가 모자라 수리할 수 없습니다.");
    } else {
        TCheckRepair r;
        r.kind = installed ? TCheckRepair::RegisterLocal : TCheckRepair::ReleaseLocal;
        r.slot = s.idx;
        r.record = s.record;
        // The repair record takes this computer's name and address from the context rather than
        // from head office.
        r.record.computerName = m_ctx.computerName;
        r.record.ipAddress = m_ctx.ipAddress;
        // For an installed slot storeUsed is true, so releaseStore is false. For a released slot,
        // the store row is released too only when no installed slot of the store remains.
        r.releaseStore = !storeUsed;
        r.description = installed ? QStringLiteral("로컬 데이터베이스의 매장 %1, POS %2 행을 사용 중으로 등록")
                                        .arg(s.storeIdx, s.posNo)
                                  : (r.releaseStore ? QStringLiteral("로컬 데이터베이스의 매장 %1, POS %2 행을 사용 안 함으로")
                                                    : QStringLiteral("로컬 데이터베이스의 POS %2 행을 사용 안 함으로 (매장 %1 행은 그대로)"))
                                        .arg(s.storeIdx, s.posNo);
        repair = r;
    }
    m_report.add(key(s, "local"), m_section, title, V::Problem, summary, evidence, repair);
}

namespace InstallCheck {

void CheckSlots(TCheckReport& report, const TCheckContext& context, const TLocalFindings& local,
                const THeadOfficeFindings& headOffice)
{
    // Without head office there are no slots, so only the unjudged item is added.
    if (!headOffice.available) {
        unjudged(report, local, headOffice.reason);
        return;
    }
    SlotJudge judge(report, context, local, headOffice);
    for (const THoSlot& s : headOffice.posSlots) {
        judge.judge(s);
    }
    // leftovers runs after every slot, so it can skip the keys and rows the slots already covered
    // and reuse m_erased.
    judge.leftovers();
}

} // namespace InstallCheck
