/*
 * Builds the environment one command test drives and takes it down again. It brings up the local
 * database server, creates a fresh POS database, points the alias file at it, starts a head-office
 * fixture, and sets up the main window with a temporary registry store and executable. start()
 * must succeed before login(), filterState(), select() and press(), which drive the window as an
 * installer would. The ho* helpers query head office through the fixture's session, while the
 * local* helpers open a short-lived connection to the POS file. The destructor releases any held
 * lock, drops the window and fixture, and puts back the saved alias file.
 */
#include "CommandWorld.h"

#include "LocalServer.h"
#include "VersionFixtures.h"
#include "app/U_Main.h"
#include "commands/KXRegEdit.h"
#include "localdb/AliasFile.h"
#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/RecordsController.h"
#include "records/U_AuthInfoCheck.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>

const QString CommandWorld::kComputer = QStringLiteral("POS-CMD");
const QString CommandWorld::kStorePassword = QStringLiteral("st0re-Secret!");

namespace {

// Runs body on a new QIBASE connection named by a fresh UUID, so each call has its own connection
// name, and returns body's result. If the open fails, the error is logged, body is not run and the
// result is false.
template <typename F>
bool withLocal(const QString& database, F&& body)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(QStringLiteral("LOCALHOST:") + database);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(LocalServer::sysdbaPassword());
        if (db.open()) {
            ok = body(db);
            db.close();
        } else {
            qWarning("local database: %s", qPrintable(db.lastError().text()));
        }
    }
    // The inner scope destroys the QSqlDatabase handle first, because Qt removes a connection
    // cleanly only once no handle to it remains.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

// Each failing step stores its text in m_reason and returns false at once. A half-built world is
// then left for the destructor to undo.
bool CommandWorld::start(const QStringList& failureTokens)
{
    if (!m_dir.isValid() || !m_registry.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return false;
    }
    if (!LocalServer::bringUp(m_reason)) {
        return false;
    }
    SiteSettings& site = SiteSettings::instance();
    site.setValue(SiteSettings::LocalDBAdminPassword, LocalServer::sysdbaPassword());
    site.setValue(SiteSettings::DefaultStorePassword, kStorePassword);

    // A fresh POS database, and the alias pointing at it.
    LocalServer::openToServer(m_dir.path());
    m_posDb = QDir(m_dir.path()).filePath(QStringLiteral("TYRA_SVR.FDB"));
    if (!LocalServer::createPosDatabase(m_posDb, QStringLiteral("SERVICE"))) {
        m_reason = QStringLiteral("could not create the POS database");
        return false;
    }
    // The old aliases are kept only when the file is readable. Otherwise m_aliasesSaved stays
    // false and the destructor leaves in place whatever pointAliasAt wrote.
    QFile aliases(LocalServer::aliasFile());
    if (aliases.open(QIODevice::ReadOnly)) {
        m_savedAliases = aliases.readAll();
        m_aliasesSaved = true;
    }
    if (!pointAliasAt(m_posDb)) {
        return false;
    }

    // The window takes its registry store from the environment.
    qputenv("TALLYRA_REGISTRY_ROOT", QFile::encodeName(m_registry.path()));
    // The store root is also handed to TKXRegEdit directly, alongside the environment variable.
    TKXRegEdit::useStoreRoot(m_registry.path());
    m_ho = std::make_unique<HeadOfficeFixture>(kComputer, failureTokens);
    if (!m_ho->start()) {
        m_reason = m_ho->errorString();
        return false;
    }
    // The file at the window's executable path is an ELF holding just a version record, so reading
    // its version gives 23.6.1.24. The benchmark sends that same string as ARG_VERSION.
    if (!fixtures::writeFile(m_dir.filePath(QStringLiteral("TallyraAuth")),
                             fixtures::elfWithRecord(fixtures::versionRecord({23, 6, 1, 24})))) {
        m_reason = QStringLiteral("could not write the console's stand-in executable");
        return false;
    }
    m_window = std::make_unique<TfmTallyraAuthService>();
    m_window->setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
    // The identity reader always returns kComputer, which matches the computer the fixture binds
    // its slots to.
    m_window->setIdentityReader([] { return std::make_pair(kComputer, QStringLiteral("192.168.77.10")); });
    return true;
}

// The lock is released and the dialog hook cleared before the window goes, and the window is
// dropped before the fixture whose session it may use.
CommandWorld::~CommandWorld()
{
    releaseLocalLock();
    TfmAuthInfoCheck::setShownHook(nullptr);
    m_window.reset();
    m_ho.reset();
    if (m_aliasesSaved) {
        // The old contents go to a sibling ".restore" file that takes the live file's permissions.
        // The rename then swaps it in whole, so the server never reads a half-written alias file.
        QFile f(LocalServer::aliasFile() + QStringLiteral(".restore"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(m_savedAliases);
            f.close();
            QFile::setPermissions(f.fileName(), QFileInfo(LocalServer::aliasFile()).permissions());
            if (::rename(QFile::encodeName(f.fileName()).constData(),
                         QFile::encodeName(LocalServer::aliasFile()).constData())
                == 0) {
                // The file is stamped only after a successful rename, so the server reloads the
                // restored aliases.
                stampAliasFile();
            }
        }
    }
}

bool CommandWorld::pointAliasAt(const QString& path)
{
    QString message;
    // An AliasFile failure is reported as "alias: " plus its message. On success the new time
    // stamp makes the server notice the change.
    if (!AliasFile::save(LocalServer::aliasFile(), path, message)) {
        m_reason = QStringLiteral("alias: ") + message;
        return false;
    }
    return stampAliasFile();
}

bool CommandWorld::stampAliasFile()
{
    // Each process starts from a fixed base plus (pid % 100000) * 1000 seconds, so processes get
    // separate runs of 1000 stamps. For example, pid 4321 gives base + 4,321,000 for the first
    // call and one second more for each later call.
    static qint64 next = QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toSecsSinceEpoch()
        + qint64(QCoreApplication::applicationPid() % 100000) * 1000;
    QFile f(LocalServer::aliasFile());
    // The file is opened read-only only because setFileTime needs an open file. Nothing is read
    // from it.
    return f.open(QIODevice::ReadOnly)
        && f.setFileTime(QDateTime::fromSecsSinceEpoch(next++), QFileDevice::FileModificationTime);
}

QString CommandWorld::iniPath() const
{
    return m_dir.filePath(QStringLiteral("TallyraAuth.Ini"));
}

bool CommandWorld::login()
{
    m_window->show();
    // The fixture configures the session only when it is not yet connected, so a second login
    // reuses the existing connection.
    if (!m_window->ServerSession->Connected()) {
        m_ho->configure(m_window->ServerSession, 10000);
        if (!m_window->ServerSession->Connect()) {
            return false;
        }
    }
    m_window->EditID->setText(QStringLiteral("SEOUL01"));
    m_window->EditPassword->setText(QStringLiteral("demo1234"));
    m_window->BtnLoginClick();
    // Boxes shown during login are cleared so they do not appear in later shownTexts().
    TMessageBox::clearShown();
    // Login counts only when the window reports it is logged in and the record list actually
    // opened.
    return m_window->LoggedIn && m_window->IsRecordListOpen();
}

bool CommandWorld::filterState(const QString& code)
{
    QComboBox* box = m_window->Records->OptionAuthState;
    for (int i = 0; i < box->count(); ++i) {
        // Entries are matched by their option code, not their display text. An unknown code leaves
        // the filter untouched and returns false.
        if (OptionCodes::CodeAt(box, i) == code) {
            box->setCurrentIndex(i);
            return m_window->IsRecordListOpen();
        }
    }
    return false;
}

bool CommandWorld::select(const QString& authConfirmIdx)
{
    TOraQuery* q = m_window->Records->OraQuery2;
    const int field = q->fieldIndex(QStringLiteral("AUTHCONFIRM_IDX"));
    for (int row = 0; row < q->RecordCount(); ++row) {
        if (q->value(row, field).toString() == authConfirmIdx) {
            // Rows are matched on raw values, and the record pointer is then moved. The check that
            // follows confirms that the current row really reports that index.
            q->setRecNo(row);
            return q->FieldText(QStringLiteral("AUTHCONFIRM_IDX")) == authConfirmIdx;
        }
    }
    return false;
}

QStringList CommandWorld::press()
{
    TMessageBox::clearShown();
    TMessageBox::setAutoAnswer(true);
    // The hook copies each shown store field into its confirmation twin and clicks OK, so the
    // check dialog always passes with the data as displayed.
    TfmAuthInfoCheck::setShownHook([](TfmAuthInfoCheck& d) {
        d.EditStoreNMV->setText(d.EditStoreNM->text());
        d.EditCeoNmV->setText(d.EditCeoNm->text());
        d.EditBizNo1V->setText(d.EditBizNo1->text());
        d.EditBizNo2V->setText(d.EditBizNo2->text());
        d.EditBizNo3V->setText(d.EditBizNo3->text());
        d.BtnOK->click();
    });
    m_window->Records->BtnInstall->click();
    // The hook is cleared right after the click, so later dialogs in the test behave normally.
    TfmAuthInfoCheck::setShownHook(nullptr);
    return TMessageBox::shownTexts();
}

bool CommandWorld::hoExec(const QString& sql)
{
    QSqlQuery q(m_ho->session()->database());
    if (!q.exec(sql)) {
        qWarning("head office: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// A failed query and an empty result both give an empty record.
QSqlRecord CommandWorld::hoRow(const QString& sql)
{
    QSqlQuery q(m_ho->session()->database());
    if (!q.exec(sql)) {
        qWarning("head office: %s", qPrintable(q.lastError().text()));
        return {};
    }
    return q.next() ? q.record() : QSqlRecord();
}

int CommandWorld::hoCount(const QString& sql)
{
    // On an empty record value(0) converts to 0, so a failed query reads the same as a count of
    // zero.
    return hoRow(sql).value(0).toInt();
}

bool CommandWorld::localExec(const QString& sql)
{
    return withLocal(m_posDb, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            qWarning("local: %s", qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    });
}

bool CommandWorld::holdLocalLock(const QString& sql)
{
    // Only one lock is held at a time: a previous one is rolled back first.
    releaseLocalLock();
    m_lockConnection = QUuid::createUuid().toString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_lockConnection);
    db.setDatabaseName(QStringLiteral("LOCALHOST:") + m_posDb);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(LocalServer::sysdbaPassword());
    if (!db.open() || !db.transaction()) {
        qWarning("local lock: %s", qPrintable(db.lastError().text()));
        return false;
    }
    QSqlQuery q(db);
    // The statement must touch at least one row to count as holding a lock. On failure the
    // connection stays registered and releaseLocalLock() later rolls it back.
    if (!q.exec(sql) || q.numRowsAffected() < 1) {
        qWarning("local lock: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

void CommandWorld::releaseLocalLock()
{
    if (m_lockConnection.isEmpty()) {
        return;
    }
    {
        // Passing false fetches the connection without reopening it. The rollback then discards
        // whatever the held transaction changed.
        QSqlDatabase db = QSqlDatabase::database(m_lockConnection, false);
        db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_lockConnection);
    m_lockConnection.clear();
}

QSqlRecord CommandWorld::localRow(const QString& sql)
{
    QSqlRecord row;
    // The lambda always reports success. A failed or empty query simply leaves row empty, and
    // nothing is logged.
    withLocal(m_posDb, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(sql) && q.next()) {
            row = q.record();
        }
        return true;
    });
    return row;
}
