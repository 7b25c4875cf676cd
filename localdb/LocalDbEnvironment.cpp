/*
 * Reads the local Firebird server's identity into the panel and answers the panel's three buttons,
 * each click running inside guarded() so an exception becomes a message box.
 * ReadLocalDBEnvironment asks TServerProperties::fetch, which gets its SYSDBA login from
 * pFIBServerProperties1Login, and fills Info1 to Info6. The two search buttons replace Info5
 * (alias file) and Info6 (database) by hand. Saving takes whatever text those two fields hold and
 * passes it to AliasFile::save, so the fields are the only state shared between searching and
 * saving.
 */
#include "localdb/LocalDbEnvironment.h"

#include "localdb/AliasFile.h"
#include "localdb/LocalDbPanel.h"
#include "localdb/LocalPaths.h"
#include "localdb/OpenFileDialog.h"
#include "support/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>

#include <exception>

namespace {
// The one account used both for the service-manager login and for the test connection to a chosen
// database.
const QString AdminUser = QStringLiteral("SYSDBA");

// At a handler's edge an unexpected error becomes a message, never an escape
// into Qt's event loop.
template<typename F>
void guarded(QWidget* parent, F&& body)
{
    // std::exception texts are read as local 8-bit; anything else thrown gets a fixed text, and in
    // both cases the handler returns normally.
    try {
        body();
    } catch (const std::exception& e) {
        TMessageBox::show(parent, QString::fromLocal8Bit(e.what()), 1);
    } catch (...) {
        TMessageBox::show(parent, QStringLiteral("알 수 없는 오류"), 1);
    }
}
} // namespace

// The test connection's name carries this object's address in hex (an object at 0x1a2b uses
// "TestDatabase-1a2b"), so two environments never share one Qt connection name.
TLocalDbEnvironment::TLocalDbEnvironment(TLocalDbPanel* panel, QWidget* dialogParent,
                                         const QString& consoleDir, const QString& adminPassword,
                                         QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_dialogParent(dialogParent)
    , m_consoleDir(QDir::toNativeSeparators(consoleDir))
    , m_adminPassword(adminPassword)
    , m_testConnectionName(QStringLiteral("TestDatabase-%1").arg(quintptr(this), 0, 16))
{
    // fetch calls this handler on every read to get a fresh parameter list, so the password is
    // read at that moment from m_adminPassword.
    m_serverProperties.setLoginHandler([this](QStringList& params) { pFIBServerProperties1Login(params); });

    // The three buttons are wired once, here; the handlers themselves can also be called directly.
    connect(panel->BtnAliasesSearch, &QPushButton::clicked, this,
            [this] { guarded(m_dialogParent, [this] { BtnAliasesSearchClick(); }); });
    connect(panel->BtnDBPathSearch, &QPushButton::clicked, this,
            [this] { guarded(m_dialogParent, [this] { BtnDBPathSearchClick(); }); });
    connect(panel->BtnDataBaseSave, &QPushButton::clicked, this,
            [this] { guarded(m_dialogParent, [this] { BtnDataBaseSaveClick(); }); });
}

TLocalDbEnvironment::~TLocalDbEnvironment()
{
    m_adminPassword.fill(QLatin1Char('\0'));
}

void TLocalDbEnvironment::showMessage(const QString& text)
{
    TMessageBox::show(m_dialogParent, text, 1);
}

void TLocalDbEnvironment::disableButtons()
{
    m_panel->BtnAliasesSearch->setEnabled(false);
    m_panel->BtnDBPathSearch->setEnabled(false);
    m_panel->BtnDataBaseSave->setEnabled(false);
}

// The role is sent empty on purpose: fetch skips an empty sql_role_name, so no role item reaches
// the server.
void TLocalDbEnvironment::pFIBServerProperties1Login(QStringList& params) const
{
    params.clear();
    params << QStringLiteral("user_name=") + AdminUser
           << QStringLiteral("password=") + m_adminPassword
           << QStringLiteral("sql_role_name=");
}

// Info5 and Info6 are set only when their files exist; otherwise they keep whatever text they had
// before.
void TLocalDbEnvironment::ReadLocalDBEnvironment()
{
    TServerInfo info;
    QString error;
    // On failure no field is touched, so earlier values stay on screen next to disabled buttons.
    if (!m_serverProperties.fetch(info, error)) {
        // Once failed, searching and saving stay off until the console starts again:
        // without the server's answer the fields may name the wrong files.
        m_readFailed = true;
        disableButtons();
        showMessage(QStringLiteral("로컬 데이터베이스 환경 읽기 실패:") + error);
        return;
    }

    m_panel->Info1->setText(info.serverVersion);
    m_panel->Info2->setText(info.implementation);
    m_panel->Info3->setText(QString::number(info.serviceVersion));
    m_panel->Info4->setText(LocalPaths::display(info.rootDirectory));

    const QString aliasFile = LocalPaths::aliasFile(info.rootDirectory);
    if (QFileInfo(aliasFile).isFile()) {
        m_panel->Info5->setText(LocalPaths::display(aliasFile));
    }

    const QString database = LocalPaths::defaultDatabase(m_consoleDir);
    if (QFileInfo(database).isFile()) {
        // The default database is shown as built, without display()'s upper-casing.
        m_panel->Info6->setText(database);
    }
}

void TLocalDbEnvironment::BtnAliasesSearchClick()
{
    // Info4 holds the root directory as shown, possibly upper-cased, which still names the same
    // folder where case is ignored.
    QString dir = m_panel->Info4->text();
    if (dir.isEmpty() || !QDir(dir).exists()) {
        dir = m_consoleDir;
    }
    const QString chosen = QDir::toNativeSeparators(TOpenFileDialog::run(m_dialogParent, dir));
    if (chosen.isEmpty()) {
        return;
    }
    // The name is compared case-insensitively: "ALIASES.CONF" is accepted, "aliases.txt" is
    // refused and Info5 stays as it was.
    if (QFileInfo(chosen).fileName().toUpper() != QString::fromLatin1(LocalPaths::AliasFileName).toUpper()) {
        showMessage(QStringLiteral("Aliases 를 확인해주십시오."));
        return;
    }
    m_panel->Info5->setText(LocalPaths::display(chosen));
    showMessage(QStringLiteral("Aliases 찾기 성공"));
}

void TLocalDbEnvironment::BtnDBPathSearchClick()
{
    const QString chosen = QDir::toNativeSeparators(
        TOpenFileDialog::run(m_dialogParent, LocalPaths::databaseDialogDir(m_panel->Info6->text(), m_consoleDir),
                             {LocalPaths::databaseNameFilter()}));
    if (chosen.isEmpty()) {
        return;
    }
    // Stored before the test because TestDatabaseBeforeConnect reads it to build the connection's
    // database name.
    m_chosenDatabase = chosen;

    bool ok = false;
    {
        m_testDatabase = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_testConnectionName);
        TestDatabaseBeforeConnect();
        ok = m_testDatabase.open();
        m_testDatabase.close();
        // The handle is dropped before removeDatabase, which Qt requires: no QSqlDatabase may
        // still refer to a connection when it is removed.
        m_testDatabase = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(m_testConnectionName);

    // Info6 changes only when the attach succeeded; after a failed test it keeps the previous path
    // while m_chosenDatabase already holds the new one.
    if (ok) {
        showMessage(QStringLiteral("데이터베이스 검사 성공"));
        m_panel->Info6->setText(LocalPaths::display(chosen));
    } else {
        showMessage(QStringLiteral("데이터베이스 검사 실패"));
    }
}

void TLocalDbEnvironment::TestDatabaseBeforeConnect()
{
    // Through the local server over TCP, as the POS reaches its database. The test
    // only attaches; no statement runs, so the SQL dialect plays no part in it.
    m_testDatabase.setHostName(QString());
    // A chosen "D:\Data\X.FDB" becomes "LOCALHOST:D:\Data\X.FDB", so the attach goes through the
    // server rather than opening the file directly.
    m_testDatabase.setDatabaseName(QStringLiteral("LOCALHOST:") + m_chosenDatabase);
    m_testDatabase.setUserName(AdminUser);
    m_testDatabase.setPassword(m_adminPassword);
    m_testDatabase.setConnectOptions(QString()); // no SQL role
}

void TLocalDbEnvironment::BtnDataBaseSaveClick()
{
    const QString aliasFile = m_panel->Info5->text();
    const QString database = m_panel->Info6->text();
    // With either field empty the click does nothing and shows no message.
    if (aliasFile.isEmpty() || database.isEmpty()) {
        return;
    }
    QString message;
    // The bool result is not needed here: the message covers both success and failure.
    SaveDBAlias(aliasFile, database, message);
    showMessage(message);
}

bool TLocalDbEnvironment::SaveDBAlias(const QString& aliasFile, const QString& databasePath, QString& message)
{
    return AliasFile::save(aliasFile, databasePath, message);
}
