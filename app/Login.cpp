// The installer login and the session journal at head office.
#include "app/U_Main.h"

#include "support/OraSession.h"
#include "support/SecretText.h"
#include "support/SqlText.h"
#include "support/VelUtils.h"
#include "support/WaitIndicator.h"
#include "update/LoginUpdateCheck.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <exception>

namespace {
const QChar CR(QLatin1Char('\r'));
} // namespace

// The server must be active and both boxes must be non-blank after trimming. CheckLogin and the
// journal then run under one wait indicator. Only a successful check goes on to show the record
// panel, read the local environment and lists, run the update check and start the auto-close.
void TfmTallyraAuthService::BtnLoginClick()
{
    if (!IsServerActive(true)) {
        return;
    }
    if (EditID->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("ID를 확인해주십시오."), 1);
        EditID->setFocus();
        return;
    }
    if (EditPassword->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("비밀번호를 확인해주십시오."), 1);
        EditPassword->setFocus();
        return;
    }
    {
        const TWaitIndicator wait(QStringLiteral("로그인하는 중입니다..."));
        // A failed check returns before the journal, so no login row is written for it.
        if (!CheckLogin()) {
            return;
        }
        WriteLoginJournal();
    }
    ShowRecordPanel();
    afterLogin();
    CheckUpdateAtLogin(*AutoUpgrader, *ServerConfig, ServerSession, this);
    SetAutoClose(true);
}

bool TfmTallyraAuthService::CheckLogin()
{
    if (!IsServerActive(true)) {
        return false;
    }
    // The quoting drops control characters; a login must compare what was typed,
    // so such an ID or password is refused here instead of sent altered.
    for (QLineEdit* edit : {EditID, EditPassword}) {
        if (!SqlKeepsEveryCharacter(edit->text())) {
            ShowMessageBox(QStringLiteral("ID 또는 비밀번호에 사용할 수 없는 문자가 있습니다."), 1);
            edit->setFocus();
            return false;
        }
    }
    // ID and password are sent as typed (not trimmed), upper-cased a to z only.
    QString sql = QStringLiteral("SELECT EE.EMPLOYEE_IDX, EE.EMPLOYEE_CD, EE.EMPLOYEE_NM, EMPLOYEE_USE, EV.VENDOR_NM, "
                                 "EV.VENDOR_USE,EV.VENDOR_IDX,NVL(MNG.LOGIN_ALLOW,'N') AS LOGIN_ALLOW "
                                 "FROM ECM_EMPLOYEE EE, ECM_VENDOR EV LEFT OUTER JOIN "
                                 "(SELECT LOGIN_ALLOW FROM EDM_LOGIN_MANAGER WHERE LOGIN_TYPE=")
        + QStringLiteral("9") + QStringLiteral(" ") + QStringLiteral("AND APP_VERSION=") + SqlQuote(AppVersion)
        + QStringLiteral(" ") + QStringLiteral(") MNG ON 1=1 ") + QStringLiteral("WHERE UPPER(EE.EMPLOYEE_CD)=")
        + SqlQuote(SqlUpperAscii(EditID->text())) + QStringLiteral(" ")
        + QStringLiteral("AND UPPER(EE.EMPLOYEE_PWD)=") + SqlQuote(SqlUpperAscii(EditPassword->text()))
        + QStringLiteral(" ") + QStringLiteral("AND EE.VENDOR_IDX=EV.VENDOR_IDX");
    // The statement holds the password: wiped once the query (declared below,
    // so gone first) no longer shares it.
    const auto wipeStatement = qScopeGuard([&sql] { WipeSecret(sql); });

    // The statement joins the permission for this AppVersion and LOGIN_TYPE 9 on 1=1; with no such
    // row, NVL gives 'N' and the version is refused below.
    QSqlQuery OraQuery1(ServerSession->database());
    OraQuery1.setForwardOnly(false);
    if (!ServerSession->exec(OraQuery1, sql)) {
        return false; // a database error fails the login without a message
    }
    // All rows are read first so that exactly one match is required: no match and several matches
    // are both treated as a wrong ID or password.
    QList<QSqlRecord> rows;
    while (OraQuery1.next()) {
        rows << OraQuery1.record();
    }
    if (rows.size() != 1) {
        ShowMessageBox(QStringLiteral("ID 또는 비밀번호를 확인해주십시오."), 1);
        EditPassword->setFocus();
        return false;
    }
    const QSqlRecord& row = rows.first();
    const auto text = [&](const char* column) { return row.value(QLatin1String(column)).toString(); };
    // The checks run vendor, then employee, then version permission; the first value that is not
    // 'Y' shows its message and stops the login.
    if (text("VENDOR_USE") != QLatin1String("Y")) {
        ShowMessageBox(QStringLiteral("관할센터에 문의해주십시오."), 1);
        return false;
    }
    if (text("EMPLOYEE_USE") != QLatin1String("Y")) {
        ShowMessageBox(QStringLiteral("관리자에게 문의해주십시오."), 1);
        return false;
    }
    if (text("LOGIN_ALLOW") != QLatin1String("Y")) {
        ShowMessageBox(text("EMPLOYEE_NM") + QStringLiteral("님,") + CR + CR + AppVersion
                           + QStringLiteral(" 버젼은 지원하지 않습니다.") + CR + CR
                           + QStringLiteral("관리자에게 문의하여 주시기 바랍니다."),
                       1);
        return false;
    }
    // Only a fully accepted login sets these fields and LoggedIn, which the auto-close checks
    // before writing the logout time.
    LoginEmployeeIdx = text("EMPLOYEE_IDX");
    EditVendorNM->setText(text("VENDOR_NM"));
    EditEmployeeNM->setText(text("EMPLOYEE_NM"));
    LoginVendorIdx = text("VENDOR_IDX");
    LoggedIn = true;
    return true;
}

// Takes a new key from the server's sequence function, then inserts the login row with it; a
// failing step, or a result other than exactly one key, leaves the journal unwritten without a
// message.
void TfmTallyraAuthService::WriteLoginJournal()
{
    if (!IsServerActive(false)) {
        return;
    }
    try {
        QSqlQuery OraQuery1(ServerSession->database());
        if (!ServerSession->exec(OraQuery1, QStringLiteral("SELECT SQL_GET_SEQ('I',") + SqlQuote(QStringLiteral("LEDGROVE_LOGIN"))
                                                 + QStringLiteral(",5) LOGONIDX FROM DUAL"))) {
            return;
        }
        QList<QString> keys;
        while (OraQuery1.next()) {
            keys << OraQuery1.value(QStringLiteral("LOGONIDX")).toString();
        }
        if (keys.size() != 1) {
            return;
        }
        // LoginIdx is the key that the logout update later uses to close this row.
        LoginIdx = keys.first();
        // Reading the identity may raise; the journal is then skipped silently.
        const QString computerName = GetLocalComputerName();
        const QString ipAddress = GetLocalIPAddress();
        const QString insert = QStringLiteral("INSERT INTO EDM_LOGIN (LOGIN_IDX,EMPLOYEE_IDX,LOGIN_DATE,LOGIN_TYPE,"
                                              "APP_VERSION,COMPUTER_NAME,IP_ADDRESS) VALUES (")
            + SqlQuote(LoginIdx) + QLatin1Char(',') + SqlQuote(LoginEmployeeIdx) + QLatin1Char(',')
            + QStringLiteral("SYSDATE,") + QStringLiteral("2") + QLatin1Char(',')
            + SqlQuote(MainUtil->GetVersion(executablePath())) + QLatin1Char(',') + SqlQuote(computerName)
            + QLatin1Char(',') + SqlQuote(ipAddress) + QLatin1Char(')');
        runInServerTransaction(insert);
    } catch (const std::exception&) {
        // The journal never stops a login.
    }
}

// Sets the logout time on the row that WriteLoginJournal inserted, in its own transaction; the
// result is not checked.
void TfmTallyraAuthService::WriteLogoutJournal()
{
    runInServerTransaction(QStringLiteral("UPDATE EDM_LOGIN SET LOGOUT_DATE=SYSDATE WHERE LOGIN_IDX=")
                           + SqlQuote(LoginIdx));
}

// Start, execute and commit run in order; a failure at any step rolls back and returns false, so
// callers see one result for the whole statement.
bool TfmTallyraAuthService::runInServerTransaction(const QString& sql)
{
    if (ServerSession->StartTransaction()) {
        QSqlQuery ExecSQL(ServerSession->database());
        if (ServerSession->exec(ExecSQL, sql) && ServerSession->Commit()) {
            return true;
        }
    }
    // This is also reached when StartTransaction itself failed.
    ServerSession->Rollback();
    return false;
}

// Return or Enter in the ID box moves the focus to the password; in the password box it logs in.
void TfmTallyraAuthService::EditIDKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EditPassword->setFocus();
    }
}

void TfmTallyraAuthService::EditPasswordKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BtnLoginClick();
    }
}

// Catches Return and Enter in the two login boxes and routes them to the key handlers. The key is
// consumed even if a handler raised, and the exception's message is then shown. Other events go to
// the base filter.
bool TfmTallyraAuthService::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == EditID || watched == EditPassword)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            try {
                watched == EditID ? EditIDKeyPress(key) : EditPasswordKeyPress(key);
            } catch (const std::exception& e) {
                ShowMessageBox(QString::fromUtf8(e.what()), 1);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// What a successful login sets off once the record panel is shown.
void TfmTallyraAuthService::afterLogin()
{
    // Runs after ShowRecordPanel, so the lists fill a panel that is already shown.
    ReadLocalDBEnvironment();
    LoadFilterOptions();
    RefreshRecordList();
}
