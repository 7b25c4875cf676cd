// The two checks on the local POS database that run before a command.
#include "commands/LocalPos.h"

#include "commands/ProvisioningStatements.h"
#include "support/OraSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool TLocalPos::IsLocalDBActive()
{
    disconnectDatabase();
    QString error;
    const bool open = connectDatabase(error);
    disconnectDatabase();
    return open;
}

void TLocalPos::ReadLocalDivision(QString& division)
{
    division.clear();
    QString error;
    if (!connectDatabase(error)) {
        message(QStringLiteral("Tallyra(2) 외식/유통 읽기 작업에 실패하였습니다.") + error);
        return;
    }
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.exec(LocalSql::Division())) {
            message(QStringLiteral("Tallyra(1) 외식/유통 읽기 작업에 실패하였습니다.") + SqlErrorText(q.lastError()));
        } else if (q.next()) {
            division = QStringLiteral("SERVICE");
            const QString name = q.value(0).toString();
            if (!name.isEmpty()) {
                division = name;
            }
        }
    }
    disconnectDatabase();
    if (!division.isEmpty() && division != QLatin1String("SERVICE")) {
        message(QStringLiteral("외식 데이터베이스가 아닙니다."));
    }
}
