/*
 * Reads and writes single profile-file values through the platform layer, recording each call's
 * section, key and values in the member fields that the properties expose. ReadString first takes
 * the default as its answer and replaces it only when the key is found. When the key is absent, it
 * stores the default through writeIniValue, the same path WriteString uses. Any exception becomes
 * the default or false.
 */
#include "support/U_IniInfo.h"

#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>

namespace profile = platform::profile;

TIniInfo::TIniInfo(QObject* parent)
    : QObject(parent)
    , m_fileName(QStringLiteral("Default.Ini"))
{
    // Without an application object the folder stays empty, so fullPath is the bare file name.
    if (QCoreApplication::instance())
        m_filePath = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

std::string TIniInfo::fullPath() const
{
    // The platform layer takes UTF-8 paths (Qt 6 file names on POSIX are UTF-8 too).
    return QDir::fromNativeSeparators(m_filePath + m_fileName).toStdString();
}

void TIniInfo::ReadString(const QString& section, const QString& key, QString& value,
                          const QString& defaultValue)
{
    m_iniSection = section;
    m_iniIdent = key;
    m_returnValue = defaultValue;
    try {
        std::string found;
        switch (profile::readString(fullPath(), section.toStdString(), key.toStdString(), found)) {
        case profile::ReadResult::Found:
            m_returnValue = QString::fromStdString(found);
            break;
        case profile::ReadResult::Absent:
            // writeIniValue sends m_iniValue, so the default must be put there before the write.
            m_iniValue = defaultValue;
            writeIniValue(); // best effort: a folder that cannot be written keeps the file absent
            break;
        case profile::ReadResult::Unreadable:
            break;
        }
    } catch (...) {
        m_returnValue = defaultValue;
    }
    value = m_returnValue;
}

bool TIniInfo::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_iniSection = section;
    m_iniIdent = key;
    m_iniValue = value;
    return writeIniValue();
}

bool TIniInfo::writeIniValue()
{
    try {
        return profile::writeString(fullPath(), m_iniSection.toStdString(), m_iniIdent.toStdString(),
                                    m_iniValue.toStdString());
    } catch (...) {
        return false;
    }
}
