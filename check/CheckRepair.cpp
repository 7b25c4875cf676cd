/*
 * Carries out one repair offered by the check report. A repair either brings the local store and
 * POS rows in line or writes or erases the POS configuration registry key; Apply picks which by
 * the repair's kind. Each path returns a TOutcome holding the slot, success and a Korean text
 * naming what changed. The local path re-reads the rows and writes only those that still differ,
 * as one batch through writeTogether. Log appends each outcome as a single line.
 */
#include "check/CheckRepair.h"

#include "check/LocalPosDatabase.h"
#include "check/RegistryValues.h"
#include "commands/KXRegEdit.h"
#include "commands/LocalWork.h"
#include "commands/PosConfiguration.h"
#include "commands/ProvisioningStatements.h"
#include "support/SiteSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <memory>

namespace {

using Outcome = CheckRepair::TOutcome;

// With no row before, the text is "<row> 추가". Otherwise it shows the old and new USE_YN and the
// old SEND_YN going to N: useYn N, sendYn Y and use Y give "… USE_YN N→Y, SEND_YN Y→N".
QString flagChange(const QString& row, const std::optional<TRowFlags>& before, const QString& use)
{
    if (!before) {
        return row + QStringLiteral(" 추가");
    }
    return QStringLiteral("%1 USE_YN %2→%3, SEND_YN %4→N").arg(row, before->useYn, use, before->sendYn);
}

// Reads the rows and writes what still differs, on the connection given.
Outcome localOn(TLocalPosDatabase& db, const TCheckRepair& repair, const QString& storePassword)
{
    Outcome out{repair.slot, false, {}};
    TLocalRows rows;
    QString error;
    if (!db.readRows(rows, error)) {
        out.text = QStringLiteral("로컬 데이터베이스 수리 실패: ") + error;
        return out;
    }
    const TInstallRecord& r = repair.record;
    const QString storeRow = QStringLiteral("CM_STORE ") + r.storeIdx;
    const QString posRow = QStringLiteral("SS_MASTER %1/%2").arg(r.storeIdx, r.posNo);
    const auto store = rows.store(r.storeIdx);
    const auto pos = rows.pos(r.storeIdx, r.posNo);

    QStringList statements;
    QStringList changes;
    // Registering activates an existing store or POS row that is not in use, or inserts a missing
    // one; only the store insert needs the password. Releasing turns the POS row off first, and
    // the store row only when releaseStore is set.
    if (repair.kind == TCheckRepair::RegisterLocal) {
        if (!InUse(store)) {
            statements << (store ? LocalSql::StoreActivate(r) : LocalSql::StoreInsert(r, storePassword));
            changes << flagChange(storeRow, store, QStringLiteral("Y"));
        }
        if (!InUse(pos)) {
            statements << (pos ? LocalSql::PosActivate(r) : LocalSql::PosInsert(r));
            changes << flagChange(posRow, pos, QStringLiteral("Y"));
        }
    } else {
        if (InUse(pos)) {
            statements << LocalSql::PosRelease(r);
            changes << flagChange(posRow, pos, QStringLiteral("N"));
        }
        if (repair.releaseStore && InUse(store)) {
            statements << LocalSql::StoreRelease(r);
            changes << flagChange(storeRow, store, QStringLiteral("N"));
        }
    }
    // When every row already matches, the result is a success with no write, so running the same
    // repair twice changes nothing the second time.
    if (statements.isEmpty()) {
        out.ok = true;
        out.text = QStringLiteral("로컬 행: 이미 맞아 바꾼 것이 없습니다.");
        return out;
    }
    // All the statements go to writeTogether in one call. On failure, the text reports that
    // nothing was changed.
    out.ok = db.writeTogether(statements, error);
    out.text = out.ok ? QStringLiteral("로컬 행: ") + changes.join(QStringLiteral("; "))
                      : QStringLiteral("로컬 행 수리 실패 (바뀐 것 없음): ") + error;
    return out;
}

// The local repair runs off the window thread, bounded like a command's local
// work: a row another program holds makes it fail instead of freezing the view.
Outcome local(const TCheckRepair& repair)
{
    const QString password = SiteSettings::instance().value(SiteSettings::DefaultStorePassword);
    auto result = std::make_shared<Outcome>();
    // The result is held by a shared pointer and the lambda captures the repair and password by
    // value. A run that is abandoned therefore writes into an object it co-owns, not into this
    // function's frame.
    const LocalWork::TOutcome run = LocalWork::Run([result, repair, password](LocalWork::TContext& ctx) {
        TLocalPosDatabase db(ctx.db.connectionName());
        *result = localOn(db, repair, password);
    });
    // Only a connected, unabandoned and successful run returns its own outcome directly. For the
    // rest, a timeout message comes first, then the connection error, and otherwise the run's own
    // failure text.
    if (run.connected && !run.abandoned && result->ok) {
        return *result;
    }
    Outcome out{repair.slot, false, {}};
    // The limit is shown in whole seconds by integer division, so a LimitMs of 30000 prints 30.
    if (run.timedOut) {
        out.text = QStringLiteral("로컬 데이터베이스 수리 실패 (바뀐 것 없음): 로컬 데이터베이스가 %1초 안에 응답하지 "
                                  "않았습니다. 다른 프로그램(POS 프로그램 등)이 매장 정보를 사용하고 있으면 그 프로그램을 "
                                  "닫은 뒤 다시 수리해 주십시오.")
                       .arg(LocalWork::LimitMs() / 1000);
    } else if (!run.connected) {
        out.text = QStringLiteral("로컬 데이터베이스 수리 실패: ") + run.connectError;
    } else {
        out = *result;
    }
    return out;
}

Outcome registry(const TCheckRepair& repair)
{
    Outcome out{repair.slot, false, {}};
    TKXRegEdit reg;
    reg.setREGKEY(repair.registryKey);
    const QString name = RegistryValues::ShortName(repair.registryKey);
    // Erasing removes the whole key. The failure text for either operation points to administrator
    // rights.
    if (repair.kind == TCheckRepair::EraseRegistry) {
        out.ok = PosConfiguration::Erase(reg);
        out.text = out.ok ? QStringLiteral("레지스트리 키 %1 삭제").arg(name)
                          : QStringLiteral("레지스트리 키 %1을 삭제하지 못했습니다 (관리자 권한이 필요합니다).").arg(name);
        return out;
    }
    // The differing values are read before Write, so the text lists what the write replaced, or
    // "없음" when nothing differed.
    const QStringList differing = RegistryValues::Differing(RegistryValues::Read(repair.registryKey), repair.record);
    out.ok = PosConfiguration::Write(reg, repair.record);
    out.text = out.ok ? QStringLiteral("레지스트리 키 %1에 POS 설정 기록 (바뀐 값: %2)")
                            .arg(name, differing.isEmpty() ? QStringLiteral("없음") : differing.join(QStringLiteral(", ")))
                      : QStringLiteral("레지스트리 키 %1에 기록하지 못했습니다 (관리자 권한이 필요합니다).").arg(name);
    return out;
}

} // namespace

namespace CheckRepair {

TOutcome Apply(const TCheckRepair& repair)
{
    switch (repair.kind) {
    case TCheckRepair::RegisterLocal:
    case TCheckRepair::ReleaseLocal:
        return local(repair);
    case TCheckRepair::WriteRegistry:
    case TCheckRepair::EraseRegistry:
        return registry(repair);
    }
    // Reached only for a kind outside the four cases; it gives an empty slot and ok false.
    return {};
}

QString LogPath(const QString& consoleDir)
{
    return QDir(consoleDir).filePath(QStringLiteral("TallyraAuth.Repair.log"));
}

// Fails when the file cannot be opened for appending, when fewer bytes are written than encoded,
// or when the flush fails.
bool Log(const QString& logPath, const TOutcome& outcome)
{
    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return false;
    }
    // The line is tab-separated: time, slot, "수리" or "실패", then the outcome text, for example
    // "2024-01-02 09:30:00\tPOS\t수리\t…".
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    line += QLatin1Char('\t') + outcome.slot + QLatin1Char('\t')
        + (outcome.ok ? QStringLiteral("수리") : QStringLiteral("실패")) + QLatin1Char('\t') + outcome.text
        + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    return log.write(bytes) == bytes.size() && log.flush();
}

} // namespace CheckRepair
