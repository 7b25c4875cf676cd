// Head office in the check: the configuration document, the session and its
// round trip, then the slots bound to this computer with the ERP rows behind
// their links. Addresses and accounts of head office are settings that are
// never shown, so the evidence names the settings instead.
#include "check/InstallCheck.h"

#include "support/KXServerConfig.h"
#include "support/OraSession.h"

namespace {

constexpr qint64 kSlowMs = 1000;

using V = CheckVerdict;

// The (store, POS) of every active local POS row: head office is asked about
// those too, so a slot it released from this computer is still looked at.
QList<QPair<QString, QString>> activeLocalPoses(const TLocalFindings& local)
{
    QList<QPair<QString, QString>> keys;
    for (auto it = local.rows.poses.cbegin(); it != local.rows.poses.cend(); ++it) {
        if (it.value().useYn == QLatin1String("Y")) {
            keys << it.key();
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

namespace InstallCheck {

QString HeadOfficeSection()
{
    return QStringLiteral("본사");
}

THeadOfficeFindings CheckHeadOffice(TCheckReport& report, const TCheckContext& ctx, const TLocalFindings& local,
                                    qint64& headOfficeMs)
{
    const QString section = HeadOfficeSection();
    THeadOfficeFindings found;

    const bool loaded = ctx.configStatus == TKXServerConfig::Loaded;
    report.add(QStringLiteral("ho.document"), section, QStringLiteral("서버 구성 문서"), loaded ? V::Ok : V::Problem,
               loaded ? QStringLiteral("서버 구성 문서를 받았습니다.")
                      : QStringLiteral("서버 구성 문서를 받지 못했습니다. 네트워크와 ServerConfigUrl 설정을 확인하십시오."),
               {loaded ? QStringLiteral("ServerConfigUrl 설정의 주소에서 받았습니다.")
                : ctx.configStatus == TKXServerConfig::TransferFailed
                    ? QStringLiteral("ServerConfigUrl 설정의 주소에서 내려받지 못했습니다.")
                    : QStringLiteral("받은 문서가 없거나 읽을 수 없습니다.")});

    THeadOfficeReader reader(ctx.session);
    if (!ctx.session || !ctx.session->Connected()) {
        QStringList evidence;
        if (!ctx.sessionError.isEmpty()) {
            evidence << QStringLiteral("오류: ") + ctx.sessionError;
        }
        report.add(QStringLiteral("ho.session"), section, QStringLiteral("세션"), V::Problem,
                   QStringLiteral("본사에 연결되어 있지 않습니다. 설치 명령을 실행할 수 없습니다."), evidence);
        found.reason = QStringLiteral("본사에 연결되어 있지 않아 본사의 기록과 맞춰 보지 못했습니다.");
        return found;
    }
    qint64 ms = 0;
    QString error;
    if (!reader.ping(ms, error)) {
        report.add(QStringLiteral("ho.session"), section, QStringLiteral("세션"), V::Problem,
                   QStringLiteral("본사가 응답하지 않습니다."), {QStringLiteral("오류: ") + error});
        found.reason = QStringLiteral("본사가 응답하지 않아 본사의 기록과 맞춰 보지 못했습니다.");
        headOfficeMs = reader.elapsedMs();
        return found;
    }
    report.add(QStringLiteral("ho.session"), section, QStringLiteral("세션"), ms > kSlowMs ? V::Note : V::Ok,
               ms > kSlowMs ? QStringLiteral("본사에 연결되어 있지만 응답이 느립니다.")
                            : QStringLiteral("본사에 연결되어 있습니다."),
               {QStringLiteral("서버: 구성 문서의 %1번 서버").arg(ctx.serverNo),
                QStringLiteral("계정: HeadOfficeUser 설정의 계정"),
                QStringLiteral("왕복 시간: %1 ms").arg(ms)});

    reader.stateNames(found.stateNames, error); // names only dress the report
    if (!reader.readSlots(ctx.computerName, activeLocalPoses(local), found.posSlots, error)) {
        report.add(QStringLiteral("ho.slots"), section, QStringLiteral("POS 목록"), V::Problem,
                   QStringLiteral("이 컴퓨터의 POS 목록을 본사에서 읽지 못했습니다."), {QStringLiteral("오류: ") + error});
        found.reason = QStringLiteral("본사에서 POS 목록을 읽지 못했습니다.");
        headOfficeMs = reader.elapsedMs();
        return found;
    }
    found.available = true;
    int bound = 0;
    for (const THoSlot& s : found.posSlots) {
        bound += s.owner == ctx.computerName ? 1 : 0;
        if (s.detailed) {
            found.erp.insert(s.idx, reader.erpRows(s));
        }
    }
    report.add(QStringLiteral("ho.slots"), section, QStringLiteral("POS 목록"), bound > 0 ? V::Ok : V::Note,
               bound > 0 ? QStringLiteral("본사가 이 컴퓨터(%1)에 연결한 POS가 %2개 있습니다.").arg(ctx.computerName).arg(bound)
                         : QStringLiteral("본사가 이 컴퓨터(%1)에 연결한 POS가 없습니다.").arg(ctx.computerName));
    headOfficeMs = reader.elapsedMs();
    return found;
}

} // namespace InstallCheck
