/*
 * Registers the driver's factory with Qt SQL under HeadOfficeDriverName, once per process through
 * a function-local static. It also forwards control tokens to the driver behind an open
 * connection.
 */
#include "headoffice/driver/RegisterDriver.h"

#include "headoffice/driver/HeadOfficeDriver.h"

#include <QSqlDatabase>

void registerHeadOfficeDriver()
{
    static const bool done = [] {
        QSqlDatabase::registerSqlDriver(QString::fromLatin1(HeadOfficeDriverName),
                                        new QSqlDriverCreator<headoffice::HeadOfficeDriver>);
        return true;
    }();
    Q_UNUSED(done);
}

bool sendHeadOfficeControl(const QSqlDatabase& db, const QStringList& tokens, QString* error)
{
    // qobject_cast gives null when the connection uses another driver, so such a database is
    // refused with a message.
    auto* driver = qobject_cast<headoffice::HeadOfficeDriver*>(db.driver());
    if (!driver) {
        if (error) {
            *error = QStringLiteral("not a head-office stand-in connection");
        }
        return false;
    }
    return driver->control(tokens, error);
}
