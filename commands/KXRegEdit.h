#pragma once

#include <QObject>
#include <QString>

// The registry writer of the POS configuration. It knows one key path below
// HKEY_LOCAL_MACHINE\Software (32-bit view), REGKEY, which follows the hardware
// type of the selected record.
class TKXRegEdit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString REGKEY READ REGKEY WRITE setREGKEY)

public:
    static QString DefaultRegKey() { return QStringLiteral("CompanyName\\ProgramName\\Default"); }

    explicit TKXRegEdit(QObject* parent = nullptr);

    QString REGKEY() const { return m_regKey; }
    void setREGKEY(const QString& key) { m_regKey = key; }

private:
    QString m_regKey;
};
