/*
 * Runs the whole installation check: fills the report's header, refuses to start without the
 * Firebird driver or a computer name, then calls CheckLocal, CheckHeadOffice and CheckSlots in
 * that order, each given the findings of those before it. A std::exception from any part becomes
 * fatalError, keeping the items already added. The elapsed time is recorded however the run ends.
 */
#include "check/InstallCheck.h"

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <exception>

namespace InstallCheck {

TCheckReport Run(const TCheckContext& context)
{
    TCheckReport report;
    report.computerName = context.computerName;
    report.appVersion = context.appVersion;
    report.startedAt = QDateTime::currentDateTime();
    QElapsedTimer clock;
    clock.start();
    try {
        // QIBASE is the Qt driver for the local Firebird database; without it, or without a
        // computer name, no item is added and only fatalError is set.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
            report.fatalError = QStringLiteral("Firebird 데이터베이스 드라이버(QIBASE)를 찾을 수 없습니다.");
        } else if (context.computerName.isEmpty()) {
            report.fatalError = QStringLiteral("이 컴퓨터의 이름을 알 수 없습니다.");
        } else {
            const TLocalFindings local = CheckLocal(report);
            // Head office's waiting time is written straight into the report's headOfficeMs.
            const THeadOfficeFindings headOffice = CheckHeadOffice(report, context, local, report.headOfficeMs);
            CheckSlots(report, context, local, headOffice);
        }
    } catch (const std::exception& e) {
        // what() is decoded with the local 8-bit code page.
        report.fatalError = QString::fromLocal8Bit(e.what());
    }
    report.elapsedMs = clock.elapsed();
    return report;
}

} // namespace InstallCheck
