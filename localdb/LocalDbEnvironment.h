#pragma once

#include "localdb/ServerProperties.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

class QWidget;
class TLocalDbPanel;

// The local database environment: reads the local server's identity and folders
// into the panel's fields, lets the installer pick the alias file and the POS
// database by hand (the database is tested by connecting to it through the local
// server), and writes the TYRA_SVR alias into the alias file.
//
// Everything it needs comes in through the constructor: the panel it fills and
// whose buttons it answers, the parent of its message boxes and dialogs, the
// console's folder (where the default database and the dialogs start) and the
// SYSDBA password of the local server.
class TLocalDbEnvironment : public QObject
{
    Q_OBJECT
public:
    TLocalDbEnvironment(TLocalDbPanel* panel, QWidget* dialogParent, const QString& consoleDir,
                        const QString& adminPassword, QObject* parent = nullptr);
    ~TLocalDbEnvironment() override;

    // Called once after each successful login.
    void ReadLocalDBEnvironment();

    void pFIBServerProperties1Login(QStringList& params) const;
    void BtnAliasesSearchClick();
    void BtnDBPathSearchClick();
    void TestDatabaseBeforeConnect();
    void BtnDataBaseSaveClick();
    bool SaveDBAlias(const QString& aliasFile, const QString& databasePath, QString& message);

    // The service manager the read attaches to: "localhost" unless a test says otherwise.
    TServerProperties& pFIBServerProperties1() { return m_serverProperties; }

    // True once a read failed; the three buttons then stay disabled.
    bool readFailed() const { return m_readFailed; }

private:
    void showMessage(const QString& text);
    void disableButtons();

    QPointer<TLocalDbPanel> m_panel;
    QPointer<QWidget> m_dialogParent;
    QString m_consoleDir;
    QString m_adminPassword;

    TServerProperties m_serverProperties;
    bool m_readFailed = false;

    // The test connection exists only while a chosen database is being tested.
    QString m_testConnectionName;
    QSqlDatabase m_testDatabase;
    QString m_chosenDatabase;
};
