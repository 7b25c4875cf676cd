#pragma once

#include <QObject>
#include <QString>

// The console's settings-file component. It reads or writes one value of a
// profile (INI) file per call and keeps nothing open between calls, so each
// call sees what other programs changed in the file meanwhile.
//
// Reading a key that is not in the file writes its default there, so after a
// first start the file lists every key the console reads, ready to be edited
// by hand. Errors never reach the caller: a read that cannot be done gives
// the default, a write that cannot be done returns false and leaves the file
// as it was. The file is UTF-8; see platform/ProfileFile.h for its rules.
class TIniInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FilePath READ FilePath WRITE setFilePath)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE setIniSection)
    Q_PROPERTY(QString IniIdent READ IniIdent WRITE setIniIdent)
    Q_PROPERTY(QString IniValue READ IniValue WRITE setIniValue)
    Q_PROPERTY(QString ReturnValue READ ReturnValue WRITE setReturnValue)

public:
    explicit TIniInfo(QObject* parent = nullptr);

    // Folder of the file with its closing separator; the file's full name is
    // FilePath followed directly by FileName.
    QString FilePath() const { return m_filePath; }
    void setFilePath(const QString& v) { m_filePath = v; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& v) { m_fileName = v; }
    // Section and key of the last read or write.
    QString IniSection() const { return m_iniSection; }
    void setIniSection(const QString& v) { m_iniSection = v; }
    QString IniIdent() const { return m_iniIdent; }
    void setIniIdent(const QString& v) { m_iniIdent = v; }
    // Value of the last write (also the default a read wrote).
    QString IniValue() const { return m_iniValue; }
    void setIniValue(const QString& v) { m_iniValue = v; }
    // Value found by the last read.
    QString ReturnValue() const { return m_returnValue; }
    void setReturnValue(const QString& v) { m_returnValue = v; }

    // value = the stored value of key in section (possibly empty), or
    // defaultValue when the key is absent (then written to the file) or the
    // file cannot be read.
    void ReadString(const QString& section, const QString& key, QString& value,
                    const QString& defaultValue);

    // True when value was stored under section and key.
    bool WriteString(const QString& section, const QString& key, const QString& value);

private:
    std::string fullPath() const;
    bool writeIniValue();

    QString m_filePath;
    QString m_fileName;
    QString m_iniSection;
    QString m_iniIdent;
    QString m_iniValue;
    QString m_returnValue;
};
