// The head-office driver as a Qt SQL driver plugin: the console names it in
// its site settings ("QTALLYRAHO") and Qt loads it from the sqldrivers folder
// beside the console, as it loads QIBASE or QOCI. The console itself carries
// none of it.
#include "headoffice/driver/HeadOfficeDriver.h"
#include "headoffice/driver/RegisterDriver.h"

#include <QSqlDriverPlugin>

class HeadOfficeDriverPlugin : public QSqlDriverPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QSqlDriverFactoryInterface_iid FILE "tallyraho.json")

public:
    QSqlDriver* create(const QString& name) override
    {
        if (name == QLatin1String(HeadOfficeDriverName)) {
            return new headoffice::HeadOfficeDriver;
        }
        return nullptr;
    }
};

#include "DriverPlugin.moc"
