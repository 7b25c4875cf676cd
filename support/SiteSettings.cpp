#include "support/SiteSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString SiteSettings::defaultPath()
{
    const QString env = qEnvironmentVariable("TALLYRA_SITE_SETTINGS");
    if (!env.isEmpty()) {
        return env;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TallyraAuth.site"));
}

bool SiteSettings::load(const QString& path, QString* error)
{
    m_path = path;
    m_loaded = false;
    m_values.clear();

    QFile file(path);
    if (!file.exists()) {
        if (error) {
            *error = QStringLiteral("사이트 설정 파일이 없습니다.\r%1\r관리자에게 설정 파일을 받아 이 위치에 두십시오.")
                         .arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("사이트 설정 파일을 읽을 수 없습니다.\r%1\r(%2)")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        }
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) {
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        const QString key = QString::fromUtf8(line.left(eq)).trimmed();
        m_values.insert(key, QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    m_loaded = true;
    return true;
}

QString SiteSettings::value(const char* key) const
{
    return m_values.value(QString::fromLatin1(key));
}

SiteSettings& SiteSettings::instance()
{
    static SiteSettings settings;
    return settings;
}
