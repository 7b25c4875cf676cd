/*
 * Carries out the command behind the install button on the selected record. First it checks the
 * local database, the server, the list, the command code, the local division and the registry key
 * verdict, then asks the installer. Return-removal goes to returnRemoval, which only erases or
 * keeps the registry key. Every other command goes to runCommand, which owns ServerTransaction: it
 * calls the stored procedure, runs provision for the ERP and local databases, commits, runs
 * configure for the registry, and rereads the list with refresh. All texts go through message,
 * which answers 1 when the context has no message box.
 */
#include "commands/CommandsController.h"

#include "commands/ErpProvisioning.h"
#include "commands/KXRegEdit.h"
#include "commands/LocalPos.h"
#include "commands/PosConfiguration.h"
#include "commands/ProvisioningStatements.h"
#include "records/OraQuery.h"
#include "records/RecordsController.h"
#include "support/OraSession.h"
#include "support/OraStoredProc.h"
#include "support/OraTransaction.h"
#include "support/WaitIndicator.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
// A lost head office has been worded by the window already (with its offer to
// start again); the command says only that it did not finish.
const QString kConnectionLost = QStringLiteral("본사 서버와의 연결이 끊어져 작업을 마치지 못하였습니다.");
// Appended to refusals that stop before anything was changed.
const QString kNothingChanged = QStringLiteral("바뀐 것은 없습니다.");

// Takes the last backslash-separated part of the key path; for example, A\B\C gives C. A path
// without a backslash is returned whole, and a null key gives an empty name.
QString keyName(const TKXRegEdit* reg)
{
    return reg ? reg->REGKEY().section(QLatin1Char('\\'), -1) : QString();
}

// Why head office did not take the command, in the console's words.
QString headOfficeReason(const std::exception& e)
{
    // A lost connection gets the fixed short text. Otherwise the error text is searched for
    // ORA-00054 (resource busy) or ORA-00060 (deadlock), which map to the message that another
    // console is working on the same POS. Any other error gets the generic retry text.
    if (IsConnectionLost(e)) {
        return kConnectionLost;
    }
    const QString text = ErrorText(e);
    if (text.contains(QLatin1String("ORA-00054")) || text.contains(QLatin1String("ORA-00060"))) {
        return QStringLiteral("다른 콘솔이 같은 POS를 작업하고 있어 본사에서 처리하지 못하였습니다. 잠시 뒤 목록을 "
                              "갱신하고 다시 진행해 주십시오.");
    }
    return QStringLiteral("본사에서 작업을 처리하지 못하였습니다. 잠시 뒤 다시 진행하고, 같은 일이 되풀이되면 "
                          "관할센터에 문의해 주십시오.");
}
} // namespace

TCommandsController::TCommandsController(const TCommandsContext& context, QObject* parent)
    : QObject(parent)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("Commands"));
    // The helpers share this one lambda, so all their boxes go through the same context callback.
    const auto box = [this](const QString& text, int kind, const QString& detail) { return message(text, kind, detail); };
    LocalPos = new TLocalPos(box, this);
    Erp = new TErpProvisioning(m_ctx.session, m_ctx.iniInfo, box, this);
    // The transaction, the stored procedure and the ERP helper all receive the same head-office
    // session.
    ServerTransaction = new TOraTransaction(QStringLiteral("ServerTransaction"), m_ctx.session, this);
    SP_AuthcodeInstall2 = new TOraStoredProc(QStringLiteral("SP_AuthcodeInstall2"), this);
    SP_AuthcodeInstall2->setSession(m_ctx.session);
    SP_AuthcodeInstall2->setStoredProcName(QStringLiteral("AUTHCODE_INSTALL2"));
    // The seven inputs are registered by name before the two outputs; runCommand sets each input
    // by the same name on every call.
    for (const char* in : {"ARG_AUTHCONFIRM_IDX", "ARG_STATE", "ARG_EMPLOYEE_IDX", "ARG_AUTH_STORE_IDX",
                           "ARG_OWNER_COMPUTER_OLD", "ARG_COMMAND", "ARG_VERSION"}) {
        SP_AuthcodeInstall2->addInParam(QLatin1String(in));
    }
    SP_AuthcodeInstall2->addOutParam(QStringLiteral("ARG_RETURN"));
    SP_AuthcodeInstall2->addOutParam(QStringLiteral("ARG_RETURN_MSG"));
}

TCommandsController::~TCommandsController() = default;

// With no showMessageBox callback the answer is 1, which BtnInstallClick takes as consent to its
// question.
int TCommandsController::message(const QString& text, int kind, const QString& detail)
{
    return m_ctx.showMessageBox ? m_ctx.showMessageBox(text, kind, detail) : 1;
}

// Reads the current row of the records query, then overrides four fields from the detail panel and
// the context. The records controller must be set, and a missing localIPAddress callback leaves
// the address empty.
TInstallRecord TCommandsController::SelectedRecord() const
{
    TRecordsController* rc = m_ctx.records;
    TInstallRecord r = TInstallRecord::fromCurrentRow(*rc->OraQuery2);
    r.authConfirmIdx = rc->EditConfirmIdx->text();
    r.storeIdx = rc->EditStoreIdx->text();
    r.computerName = rc->EditComputer->text();
    r.ipAddress = m_ctx.localIPAddress ? m_ctx.localIPAddress() : QString();
    return r;
}

void TCommandsController::BtnInstallClick()
{
    TRecordsController* rc = m_ctx.records;
    bool localActive = false;
    {
        TWaitIndicator wait(QStringLiteral("로컬 데이터베이스를 확인하는 중입니다..."));
        // The block closes the wait indicator before the failure message appears.
        localActive = LocalPos->IsLocalDBActive();
    }
    if (!localActive) {
        message(rc->EditComputer->text() + QStringLiteral("에 설치된 데이터베이스 검색에 실패하였습니다."));
        return;
    }
    // A missing isServerActive callback also stops silently. Otherwise it is asked with
    // showMessage true, so any message comes from that callback.
    if (!m_ctx.isServerActive || !m_ctx.isServerActive(true)) {
        return;
    }
    // An empty list, or a state whose command code is 0, ends the click without a message.
    if (rc->RecordListCount() <= 0) {
        return;
    }
    const TInstallRecord record = SelectedRecord();
    const int code = CommandCode(record.state);
    if (code == 0) {
        return;
    }
    QString division;
    {
        TWaitIndicator wait(QStringLiteral("로컬 데이터베이스를 확인하는 중입니다..."));
        LocalPos->ReadLocalDivision(division);
    }
    // Only a division of exactly SERVICE continues. Any other value, including the initial empty
    // string if the read leaves it unset, returns silently.
    if (division != QLatin1String("SERVICE")) {
        return;
    }
    const QString caption = rc->BtnInstall->text();
    // Before anything is asked: a key another slot uses is left alone, and a
    // link name that could change a statement never reaches head office.
    TKeyVerdict key;
    // Without a guardKey callback or an authReg, key keeps its default of Proceed.
    if (m_ctx.guardKey && m_ctx.authReg) {
        TWaitIndicator wait(QStringLiteral("POS 설정을 확인하는 중입니다..."));
        key = m_ctx.guardKey(record, code, m_ctx.authReg->REGKEY());
    }
    if (key.kind == TKeyVerdict::Refuse) {
        message(caption + QStringLiteral(" 실패:") + key.text, 1, key.detail);
        return;
    }
    // The link name is not checked for return-removal, which never reaches the ERP database; the
    // raw link name goes behind the details button.
    if (code != ReturnRemovalCommand && !ErpSql::IsPlainLinkName(record.serverDblink)) {
        message(caption + QStringLiteral(" 실패:본사에 등록된 이 매장의 ERP 데이터베이스 링크 이름이 올바르지 않아 작업을 "
                                         "시작하지 않았습니다. ")
                    + kNothingChanged + QStringLiteral("\r관할센터에 문의해 주십시오."),
                1, QStringLiteral("SERVER_DBLINK: ") + record.serverDblink);
        return;
    }
    // Every refusal above comes before this question, so the installer is asked only once nothing
    // more stands in the way; 1 counts as consent.
    if (message(caption + QStringLiteral("작업을 진행하시겠습니까?"), 2) != 1) {
        return;
    }
    // Return-removal skips the store confirmation and head office, and acts only on the registry
    // key.
    if (code == ReturnRemovalCommand) {
        returnRemoval(caption, key);
        return;
    }
    // The callback receives the store index, store name, CEO name and business number; a missing
    // callback cancels.
    if (!m_ctx.confirmStore || !m_ctx.confirmStore(record.storeIdx, record.storeNm, record.ceoNm, record.bizNo)) {
        return;
    }
    runCommand(record, code, caption, key);
}

void TCommandsController::returnRemoval(const QString& caption, const TKeyVerdict& key)
{
    const QString name = keyName(m_ctx.authReg);
    // KeepKey reports the removal as done with the verdict's note and does not touch the registry.
    if (key.kind == TKeyVerdict::KeepKey) {
        message(caption + QStringLiteral(" 완료\r") + key.text);
        return;
    }
    // authReg is dereferenced here, so it must be set. Exists is read before Erase so that the
    // success message can say whether there was anything to delete.
    const bool existed = PosConfiguration::Exists(*m_ctx.authReg);
    if (!PosConfiguration::Erase(*m_ctx.authReg)) {
        message(caption + QStringLiteral(" 실패:POS 설정(레지스트리 키 %1)을 삭제하지 못하였습니다.\r관리자 권한으로 콘솔을 "
                                         "다시 실행한 뒤 다시 진행해 주십시오.")
                              .arg(name));
        return;
    }
    message(caption
            + (existed ? QStringLiteral(" 완료\rPOS 설정(레지스트리 키 %1)을 삭제하였습니다.")
                       : QStringLiteral(" 완료\r지울 POS 설정(레지스트리 키 %1)이 없었습니다. 바뀐 것은 없습니다."))
                  .arg(name));
}

bool TCommandsController::provision(const TInstallRecord& record, int code, TStepFailure& failed, bool& localCommitted)
{
    // ERP comes first, then local; a failed ERP step means the local database is never touched.
    // localCommitted reports whether the local step returned true, so the caller knows the local
    // database already differs if the head-office commit fails later.
    localCommitted = false;
    const bool install = IsInstallCommand(code);
    const bool erp = install ? Erp->RegisterERPStore(record, &failed) : Erp->ReleaseERPStore(record, &failed);
    if (!erp) {
        // The cancel reason goes on a new line after the step's own text.
        failed.text += QLatin1Char('\r')
            + (install ? QStringLiteral("ERP 데이터베이스에 매장을 등록하지 못하여 작업을 취소하였습니다.")
                       : QStringLiteral("ERP 데이터베이스에서 매장을 해제하지 못하여 작업을 취소하였습니다."));
        return false;
    }
    localCommitted = install ? LocalPos->RegisterLocalStore(record, &failed) : LocalPos->ReleaseLocalStore(record, &failed);
    if (!localCommitted) {
        failed.text += QLatin1Char('\r')
            + (install ? QStringLiteral("로컬 데이터베이스에 매장을 등록하지 못하여 작업을 취소하였습니다.")
                       : QStringLiteral("로컬 데이터베이스에서 매장을 해제하지 못하여 작업을 취소하였습니다."));
        return false;
    }
    return true;
}

QString TCommandsController::configure(const TInstallRecord& record, int code, const TKeyVerdict& key)
{
    // Runs only after head office committed, so a failure here becomes a note beside done and
    // nothing is undone. Install commands write the record's values, every other command erases
    // the key, and KeepKey returns its note and leaves the key as it is.
    const QString name = keyName(m_ctx.authReg);
    if (key.kind == TKeyVerdict::KeepKey) {
        return key.text;
    }
    if (IsInstallCommand(code)) {
        if (m_ctx.authReg && PosConfiguration::Write(*m_ctx.authReg, record)) {
            return {};
        }
        return QStringLiteral("단, POS 설정(레지스트리 키 %1)을 기록하지 못하였습니다. 본사와 데이터베이스에는 작업이 "
                              "반영되었습니다.\r관리자 권한으로 콘솔을 다시 실행한 뒤 '설치 점검'에서 수리하면 본사의 "
                              "기록대로 POS 설정을 기록합니다.")
            .arg(name);
    }
    if (m_ctx.authReg && PosConfiguration::Erase(*m_ctx.authReg)) {
        return {};
    }
    return QStringLiteral("단, POS 설정(레지스트리 키 %1)을 삭제하지 못하였습니다. 본사와 데이터베이스에는 작업이 "
                          "반영되었습니다.\r관리자 권한으로 콘솔을 다시 실행한 뒤 '설치 점검'에서 수리하면 남은 "
                          "설정을 삭제합니다.")
        .arg(name);
}

bool TCommandsController::refresh()
{
    // Any std::exception counts as not reread; success also requires the query to be active
    // afterwards.
    try {
        m_ctx.records->OraQuery2->Refresh();
        return m_ctx.records->OraQuery2->Active();
    } catch (const std::exception&) {
        return false;
    }
}

EOraError TCommandsController::sessionError(const QString& text) const
{
    // Marked fatal when the session classifies its last error as fatal; a null session is never
    // fatal.
    return EOraError(text, m_ctx.session && m_ctx.session->isFatal(m_ctx.session->lastError()));
}

void TCommandsController::runCommand(const TInstallRecord& record, int code, const QString& caption,
                                     const TKeyVerdict& key)
{
    if (IsInstallCommand(code)) {
        // Refused before head office is asked, so nothing is left half done.
        if (const QString refusal = PosConfiguration::Unwritable(record); !refusal.isEmpty()) {
            message(caption + QStringLiteral(" 실패:") + refusal);
            return;
        }
    }
    // The indicator is destroyed only when runCommand returns, after the final message box.
    TWaitIndicator wait(QStringLiteral("설치 명령을 처리하는 중입니다..."));
    bool localCommitted = false;
    QString outcome;
    QString detail;
    bool done = false;
    bool reread = false;
    try {
        // A failed start is thrown, so it takes the same rollback and wording as any other
        // head-office failure.
        if (!ServerTransaction->StartTransaction()) {
            throw sessionError(ServerTransaction->lastErrorText());
        }
        // The procedure is closed before its parameters are set and again after the call, on the
        // refusal path as well as the normal one.
        SP_AuthcodeInstall2->Close();
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_AUTHCONFIRM_IDX"), record.authConfirmIdx);
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_STATE"), record.state);
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_EMPLOYEE_IDX"),
                                      m_ctx.loginEmployeeIdx ? m_ctx.loginEmployeeIdx() : QString());
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_AUTH_STORE_IDX"), record.storeIdx);
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_OWNER_COMPUTER_OLD"), record.computerName);
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_COMMAND"), code);
        SP_AuthcodeInstall2->setParam(QStringLiteral("ARG_VERSION"), m_ctx.appVersion ? m_ctx.appVersion() : QString());
        if (!SP_AuthcodeInstall2->ExecProc()) {
            throw sessionError(SP_AuthcodeInstall2->lastErrorText());
        }
        bool isNumber = false;
        // ARG_RETURN is read as text and converted, and only exactly 1 is accepted: 1 or 1.0 pass,
        // while 0, -1, an empty or a non-numeric value roll back. A blank ARG_RETURN_MSG is
        // replaced by the generic refusal text.
        const double answer = SP_AuthcodeInstall2->ParamByName(QStringLiteral("ARG_RETURN")).toString().toDouble(&isNumber);
        if (!isNumber || answer != 1.0) {
            ServerTransaction->Rollback();
            QString reason = SP_AuthcodeInstall2->ParamByName(QStringLiteral("ARG_RETURN_MSG")).toString();
            if (reason.trimmed().isEmpty()) {
                reason = QStringLiteral("본사에서 작업을 거절하였습니다.");
            }
            message(caption + QStringLiteral(" 실패:") + reason);
            SP_AuthcodeInstall2->Close();
            // This path returns before reread is set, so the list is not read again.
            return;
        }

        TStepFailure failed;
        const bool provisioned = provision(record, code, failed, localCommitted);
        // Once provisioning has run, the list is reread whatever follows, including a rollback or
        // a commit that throws; failures before this point do not refresh.
        reread = true;
        if (provisioned) {
            // A failed commit throws while localCommitted is still true, so the catch adds the
            // note that the local database already differs from head office.
            if (!ServerTransaction->Commit()) {
                throw sessionError(ServerTransaction->lastErrorText());
            }
            localCommitted = false; // head office agrees with it now
            done = true;
            outcome = caption + QStringLiteral(" 완료");
            // The registry is touched only after the commit; its note is added to the outcome but
            // never turns done back to false.
            const QString note = configure(record, code, key);
            if (!note.isEmpty()) {
                outcome += QLatin1Char('\r') + note;
            }
        } else {
            ServerTransaction->Rollback();
            // A step that failed undid the command: saying "done" would tell the
            // installer the POS is set up when head office still has it as before.
            outcome = caption + QStringLiteral(" 실패: ") + failed.text;
            detail = failed.detail;
            // A session that dropped during provisioning adds the lost-connection line to the
            // step's text.
            if (m_ctx.session && !m_ctx.session->Connected()) {
                outcome += QLatin1Char('\r') + kConnectionLost;
            }
        }
    } catch (const std::exception& e) {
        // Rollback is attempted for every exception, including those from StartTransaction and
        // Commit.
        ServerTransaction->Rollback();
        outcome = caption + QStringLiteral(" 실패:") + headOfficeReason(e);
        // The raw error goes behind the details button unless the connection was lost.
        detail = IsConnectionLost(e) ? QString() : ErrorText(e);
        if (localCommitted) {
            outcome += QStringLiteral("\r로컬 데이터베이스에는 이미 반영되어 본사와 다릅니다. '설치 점검'으로 확인하고 "
                                      "관할센터에 문의해주십시오.");
        }
    }
    SP_AuthcodeInstall2->Close();
    // The list shows head office's state after the command (also after a step
    // that failed, as before the press); a committed command stays committed
    // when the list cannot be read again.
    if (reread) {
        // A failed refresh is mentioned only when the command committed.
        if (!refresh() && done) {
            outcome += QStringLiteral("\r목록을 다시 읽지 못하였습니다. 작업은 본사에 반영되었으니 '갱신'을 눌러 확인해 "
                                      "주십시오.");
        }
    }
    // One box for every path that reaches here; detail stays empty unless a caught error or a
    // failed step supplied one.
    message(outcome, 1, detail);
}
