#include "headoffice/server/DemoWorld.h"

#include "headoffice/schema/DemoWorld.h"
#include "headoffice/server/WorldManifest.h"

#include <QDir>
#include <QHostInfo>

#include <exception>

namespace headoffice {

namespace {

// The name the console reports for this computer: the host name up to its
// first dot, at most 15 characters.
QString thisComputer()
{
    QString name = QHostInfo::localHostName();
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    return name.left(15);
}

} // namespace

bool createDemoWorldIn(const QString& givenDir, const QString& computerName, int largeSlots, QString* error)
{
    // world.ini names the files relative to the folder; a folder given relative
    // to the working directory would have them written relative to that.
    const QString dir = QDir(givenDir).absolutePath();
    const QString computer = computerName.trimmed().isEmpty() ? thisComputer() : computerName.trimmed();
    try {
        const StoreConfig store = largeSlots > 0 ? createLargeWorld(dir, largeSlots, computer)
                                                 : createDemoWorld(dir, computer);
        return writeWorldManifest(dir, store, error);
    } catch (const OraError& e) {
        *error = e.text();
    } catch (const std::exception& e) {
        *error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace headoffice
