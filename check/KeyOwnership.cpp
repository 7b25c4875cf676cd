/*
 * Decides whether an install or a removal may touch a hardware type's POS registry key, by
 * comparing the key's stored values with the command's slot record and with the slots head office
 * has installed on this computer under the same key. Judge reads the key through RegistryValues
 * and returns early when it holds no values, or when an install finds exactly its own values; only
 * after that does it read head office with THeadOfficeReader. A verdict returned with its default
 * kind lets the command go ahead; KeepKey and Refuse carry a message. slotName and names build the
 * store and POS labels the messages quote.
 */
#include "check/KeyOwnership.h"

#include "check/HeadOfficeReader.h"
#include "check/RegistryValues.h"
#include "check/SlotJudge.h"
#include "records/RecordDetails.h"

namespace {

// Uses the store name with its key only for a detailed slot with a name, otherwise "매장" and the
// key: name X, key A1, POS 01 gives "X(A1) POS 01".
QString slotName(const THoSlot& s)
{
    const QString store = s.detailed && !s.record.storeNm.isEmpty()
        ? QStringLiteral("%1(%2)").arg(s.record.storeNm, s.storeIdx)
        : QStringLiteral("매장 ") + s.storeIdx;
    return QStringLiteral("%1 POS %2").arg(store, s.posNo);
}

QString names(const QList<THoSlot>& slotList)
{
    QStringList list;
    for (const THoSlot& s : slotList) {
        list << slotName(s);
    }
    return list.join(QStringLiteral(", "));
}

} // namespace

namespace KeyOwnership {

TKeyVerdict Judge(TOraSession* session, const TInstallRecord& record, int code, const QString& regKey)
{
    TKeyVerdict verdict;
    const RegistryValues::TKeyState state = RegistryValues::Read(regKey);
    if (state.values.isEmpty()) {
        return verdict; // no POS configuration in it: nobody's
    }
    const QString key = RegistryValues::ShortName(regKey);
    // The key is this slot's when no stored value differs from what its record would leave.
    const bool mine = RegistryValues::Differing(state, record).isEmpty();
    if (mine && IsInstallCommand(code)) {
        return verdict;
    }

    // The other found installed here that read this key.
    QList<THoSlot> found;
    QString error;
    THeadOfficeReader reader(session);
    // Reads only the slots bound to this computer (no extra pairs). Without a session or on a
    // failed read the owner of the values cannot be known, so the command is refused and nothing
    // is changed.
    if (!session || !reader.readSlots(record.computerName, {}, found, error)) {
        verdict.kind = TKeyVerdict::Refuse;
        verdict.text = QStringLiteral("POS 설정(레지스트리 키 %1)이 어느 POS의 것인지 본사에서 확인하지 못하였습니다. ")
                           .arg(key)
            + QStringLiteral("바뀐 것은 없습니다.\r잠시 뒤 다시 진행해 주십시오.");
        verdict.detail = error;
        return verdict;
    }
    QList<THoSlot> users;
    QList<THoSlot> sameValues;
    for (const THoSlot& s : found) {
        // Skips this slot itself, slots SlotJudge does not count as installed here, and slots
        // whose hardware type maps to another key.
        if (s.idx == record.authConfirmIdx || !SlotJudge::installedHere(s, record.computerName)
            || RecordDetails::RegistryKeyFor(s.hardwareType) != regKey) {
            continue;
        }
        users << s;
        // Only detailed slots can be compared value by value; the others have records holding just
        // their keys.
        if (s.detailed && RegistryValues::Differing(state, s.record).isEmpty()) {
            sameValues << s;
        }
    }
    const QStringList evidence = RegistryValues::Evidence(state, nullptr);
    // The detail names the full key path under HKEY_LOCAL_MACHINE followed by the stored values as
    // evidence lines.
    verdict.detail = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\") + regKey + QLatin1Char('\n')
        + evidence.join(QLatin1Char('\n'));

    // Removal: keep the key when this slot's values are also exactly another installed slot's;
    // erase it when they are this slot's or no installed slot uses the key; otherwise refuse,
    // naming the exact matches if any, else every user.
    if (!IsInstallCommand(code)) {
        if (mine && !sameValues.isEmpty()) {
            verdict.kind = TKeyVerdict::KeepKey;
            verdict.text = QStringLiteral("POS 설정(레지스트리 키 %1)은 같은 설정을 쓰는 %2이(가) 이 컴퓨터에서 사용 "
                                          "중이어서 지우지 않았습니다.")
                               .arg(key, names(sameValues));
            return verdict;
        }
        if (mine || users.isEmpty()) {
            // Cleared so that a go-ahead carries no detail.
            verdict.detail.clear();
            return verdict; // this slot's, or left over by no slot installed here
        }
        verdict.kind = TKeyVerdict::Refuse;
        verdict.text = QStringLiteral("POS 설정(레지스트리 키 %1)에는 이 컴퓨터에 설치된 %2의 설정이 들어 있습니다. 그 "
                                      "설정을 지우지 않도록 작업을 진행하지 않았습니다. 바뀐 것은 없습니다.\r'설치 점검'으로 "
                                      "이 컴퓨터의 상태를 확인하고, 이 POS의 제거는 관할센터에 문의해 주십시오.")
                           .arg(key, names(sameValues.isEmpty() ? users : sameValues));
        return verdict;
    }

    // Reached only by an install into a key that holds values other than this slot's, which is
    // always refused; the message depends on whether an installed slot uses the key.
    verdict.kind = TKeyVerdict::Refuse;
    if (!users.isEmpty()) {
        verdict.text = QStringLiteral("POS 설정(레지스트리 키 %1)에는 이 컴퓨터에 설치된 %2의 설정이 들어 있습니다. 그 "
                                      "설정을 덮어쓰지 않도록 작업을 진행하지 않았습니다. 바뀐 것은 없습니다.\r같은 하드웨어 "
                                      "종류의 POS는 한 컴퓨터에 하나만 설치할 수 있습니다. 그 POS를 먼저 제거하거나 이 POS를 "
                                      "다른 컴퓨터에 설치해 주십시오.")
                           .arg(key, names(sameValues.isEmpty() ? users : sameValues));
    } else {
        verdict.text = QStringLiteral("POS 설정(레지스트리 키 %1)에 이 컴퓨터에 설치된 어느 POS와도 맞지 않는 설정이 남아 "
                                      "있습니다. 덮어쓰지 않도록 작업을 진행하지 않았습니다. 바뀐 것은 없습니다.\r'설치 "
                                      "점검'에서 남은 설정을 확인하고 정리한 뒤 다시 진행해 주십시오.")
                           .arg(key);
    }
    return verdict;
}

} // namespace KeyOwnership
