#include "support/SiteSettings.h"

#include "support/SecretText.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// Whether anyone but the file's owner may read or change it. Windows keeps
// access in lists that the mode bits do not show; only POSIX is checked.
bool othersHaveAccess(const QFile& file)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    return ::fstat(file.handle(), &st) != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
#else
    Q_UNUSED(file);
    return false;
#endif
}
} // namespace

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
    // The passwords are read where others could read them too: refuse the file
    // rather than use (and so endorse) it.
    if (othersHaveAccess(file)) {
        if (error) {
            *error = QStringLiteral("사이트 설정 파일을 소유자가 아닌 사용자도 읽거나 바꿀 수 있어 사용하지 않았습니다.\r%1\r"
                                    "소유자만 읽고 쓸 수 있도록 권한을 바꾸십시오 (chmod 600).")
                         .arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
    // Lines are read as views of the one buffer, which is wiped afterwards: only
    // the values kept below hold the secrets.
    QByteArray raw = file.readAll();
    for (QByteArrayView rest(raw); !rest.isEmpty();) {
        const qsizetype lf = rest.indexOf('\n');
        const QByteArrayView line = (lf < 0 ? rest : rest.first(lf)).trimmed();
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) {
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        QString value = QString::fromUtf8(line.sliced(eq + 1));
        m_values.insert(QString::fromUtf8(line.first(eq)).trimmed(), value.trimmed());
        WipeSecret(value); // a copy only when trimming made one
    }
    WipeSecret(raw);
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
