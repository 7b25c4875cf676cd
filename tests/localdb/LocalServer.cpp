#include "LocalServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace LocalServer {

namespace {
QString scriptPath()
{
    return qEnvironmentVariable("TALLYRA_SOURCE_DIR") + QStringLiteral("/scripts/firebird.sh");
}
} // namespace

bool script(const QStringList& args, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{scriptPath()} + args);
    const bool finished = p.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (output) {
        *output = out;
    }
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool bringUp(QString& reason)
{
    QString out;
    if (!script({QStringLiteral("start")}, &out)) {
        reason = QStringLiteral("scripts/firebird.sh start failed: ") + out;
        return false;
    }
    if (!script({QStringLiteral("ensure-alias-include")}, &out)) {
        reason = QStringLiteral("scripts/firebird.sh ensure-alias-include failed: ") + out;
        return false;
    }
    if (sysdbaPassword().isEmpty()) {
        reason = QStringLiteral("no SYSDBA password readable (run the tests as root)");
        return false;
    }
    return true;
}

QString sysdbaPassword()
{
    QString path;
    if (!script({QStringLiteral("sysdba-password-file")}, &path)) {
        return QString();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("ISC_PASSWORD=")) {
            QByteArray value = line.mid(int(qstrlen("ISC_PASSWORD=")));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.mid(1, value.size() - 2);
            }
            return QString::fromLocal8Bit(value);
        }
    }
    return QString();
}

QString rootDirectory()
{
    QString out;
    script({QStringLiteral("root-dir")}, &out);
    return out.section(QLatin1Char('\n'), -1);
}

QString aliasFile()
{
    return rootDirectory() + QStringLiteral("/aliases.conf");
}

bool createPosDatabase(const QString& path, const QString& division)
{
    QString out;
    const bool ok = script({QStringLiteral("create-pos-db"), QStringLiteral("--replace"), path, division}, &out);
    if (!ok) {
        qWarning("%s", qPrintable(out));
    }
    return ok && QFileInfo::exists(path);
}

void openToServer(const QString& dir)
{
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                   | QFileDevice::ExeOther);
}

QString division(const QString& database, QString* error)
{
    const QString name = QUuid::createUuid().toString();
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(sysdbaPassword());
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT DVC_NM FROM SYSTEM_OPTION_LIST WHERE IDX=10025")) && q.next()) {
                result = q.value(0).toString().trimmed();
            } else if (error) {
                *error = q.lastError().text();
            }
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace LocalServer
