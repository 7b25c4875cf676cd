#include "headoffice/server/StandInSettings.h"

#include "headoffice/protocol/ControlSocket.h"

#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QHostAddress>

namespace headoffice {

namespace {

// A missing key leaves *port as it was, so the struct's default stands; "Port=0" is accepted,
// while "Port=70000" or "Port=abc" is refused.
bool readPort(const QHash<QString, QString>& v, const QString& key, quint16* port, QString* error)
{
    if (!v.contains(key)) {
        return true;
    }
    bool ok = false;
    const uint n = v.value(key).toUInt(&ok);
    if (!ok || n > 65535) {
        *error = QStringLiteral("%1 is not a port number").arg(key);
        return false;
    }
    *port = quint16(n);
    return true;
}

// Accepts 1 to 86,400,000 ms (one day); an absent key keeps *ms, so 0 (the server's default) can
// only be had by leaving the key out.
bool readMs(const QHash<QString, QString>& v, const QString& key, int* ms, QString* error)
{
    if (!v.contains(key)) {
        return true;
    }
    bool ok = false;
    const int n = v.value(key).toInt(&ok);
    if (!ok || n < 1 || n > 24 * 3600 * 1000) {
        *error = QStringLiteral("%1 is not a time in milliseconds").arg(key);
        return false;
    }
    *ms = n;
    return true;
}

} // namespace

bool StandInSettings::load(const QString& path, QString* error)
{
    // Lets a caller pass null for error, while every failure path below still writes through the
    // pointer.
    QString dummy;
    if (!error) {
        error = &dummy;
    }
    QFile file(path);
    if (!file.exists()) {
        *error = QStringLiteral("configuration file %1 does not exist").arg(path);
        return false;
    }
    // Any group or other read or write bit fails the check, so mode 0640 is refused as well as
    // 0644.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (file.permissions() & others) {
        *error = QStringLiteral("configuration file %1 holds a password and must be readable by its owner only (chmod 600)")
                     .arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read configuration file %1: %2").arg(path, file.errorString());
        return false;
    }
    QHash<QString, QString> v;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) {
            continue;
        }
        // Splits at the first '=', so a value may itself hold '='; a line with no '=' or one
        // starting with '=' is skipped, and a repeated key keeps its last value.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        v.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }

    // Address and Sid fall back to their current values when absent, while the four strings below
    // become empty when their key is missing.
    address = v.value(QStringLiteral("Address"), address);
    sid = v.value(QStringLiteral("Sid"), sid);
    account = v.value(QStringLiteral("Account"));
    password = v.value(QStringLiteral("Password"));
    world = v.value(QStringLiteral("World"));
    webRoot = v.value(QStringLiteral("WebRoot"));
    controlSocket = protocol::controlSocketPath(path, v.value(QStringLiteral("ControlSocket")));
    if (!readPort(v, QStringLiteral("Port"), &port, error)
        || !readPort(v, QStringLiteral("WebPort"), &webPort, error)
        || !readPort(v, QStringLiteral("UpdatePort"), &updatePort, error)
        || !readMs(v, QStringLiteral("StatementLimitMs"), &statementLimitMs, error)
        || !readMs(v, QStringLiteral("LockWaitMs"), &lockWaitMs, error)) {
        return false;
    }
    // A text that is not an address at all, such as "localhost", also fails here, because its
    // QHostAddress is null and so not loopback.
    if (!QHostAddress(address).isLoopback()) {
        *error = QStringLiteral("Address must be a loopback address");
        return false;
    }
    if (account.isEmpty() || password.isEmpty()) {
        *error = QStringLiteral("Account and Password must both be set");
        return false;
    }
    if (sid.trimmed().isEmpty()) {
        *error = QStringLiteral("Sid must be set");
        return false;
    }
    if (world.isEmpty()) {
        *error = QStringLiteral("World must name the folder of the data");
        return false;
    }
    if ((webPort != 0 || updatePort != 0) && webRoot.isEmpty()) {
        *error = QStringLiteral("WebRoot must be set when a web port is");
        return false;
    }
    return true;
}

} // namespace headoffice
