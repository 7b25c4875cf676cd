#pragma once

#include <QHash>
#include <QString>

// The console's site settings: where head office and its documents are, and the
// accounts and passwords the console uses. They live apart from TallyraAuth.Ini
// in one file readable by its owner only, and no value of it is ever shown,
// logged or written anywhere else.
//
// File format: one "Key=Value" a line; blank lines and lines starting with '#'
// or ';' are ignored; keys are case-sensitive.
class SiteSettings
{
public:
    static constexpr const char* ServerConfigUrl = "ServerConfigUrl";
    static constexpr const char* FallbackServerAddress = "FallbackServerAddress";
    static constexpr const char* HeadOfficeUser = "HeadOfficeUser";
    static constexpr const char* HeadOfficePassword = "HeadOfficePassword";
    static constexpr const char* LocalDBAdminPassword = "LocalDBAdminPassword";
    static constexpr const char* DefaultStorePassword = "DefaultStorePassword";
    // Which Qt SQL driver reaches head office: the stand-in's for demos and tests,
    // "QOCI" at a real head office. Not a secret.
    static constexpr const char* HeadOfficeDriver = "HeadOfficeDriver";
    // Where the file-backed registry lives on systems without a registry (the
    // folder "registry" beside the executable when unset). Not a secret.
    static constexpr const char* RegistryRoot = "RegistryRoot";

    // $TALLYRA_SITE_SETTINGS when set, else TallyraAuth.site in the console's folder.
    static QString defaultPath();

    // Reads the file. On failure returns false with a Korean explanation for the
    // installer in *error (which never quotes a value of the file). A file that
    // others than its owner may read or change (group or other permission bits)
    // is refused.
    bool load(const QString& path, QString* error);

    bool isLoaded() const { return m_loaded; }
    QString path() const { return m_path; }
    QString value(const char* key) const;
    void setValue(const char* key, const QString& value) { m_values.insert(QString::fromLatin1(key), value); }

    // The settings of this run of the console.
    static SiteSettings& instance();

private:
    QHash<QString, QString> m_values;
    QString m_path;
    bool m_loaded = false;
};
