#include "commands/CommandsController.h"

#include "commands/ErpProvisioning.h"
#include "commands/KXRegEdit.h"
#include "commands/LocalPos.h"
#include "commands/PosConfiguration.h"
#include "records/OraQuery.h"
#include "records/RecordsController.h"
#include "support/OraSession.h"
#include "support/OraStoredProc.h"
#include "support/OraTransaction.h"
#include "support/WaitIndicator.h"

#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kRegistryWriteFailed =
    QStringLiteral("POS 설정(레지스트리)을 기록하지 못하였습니다.\r본사와 데이터베이스에는 작업이 반영되었습니다.\r"
                   "관리자 권한으로 콘솔을 다시 실행한 뒤 같은 작업을 다시 진행해 주십시오.");
// A lost head office has been worded by the window already (with its offer to
// start again); the command says only that it did not finish.
const QString kConnectionLost = QStringLiteral("본사 서버와의 연결이 끊어져 작업을 마치지 못하였습니다.");
const QString kRegistryEraseFailed =
    QStringLiteral("POS 설정(레지스트리)을 삭제하지 못하였습니다.\r"
                   "관리자 권한으로 콘솔을 다시 실행한 뒤 같은 작업을 다시 진행해 주십시오.");
} // namespace

TCommandsController::TCommandsController(const TCommandsContext& context, QObject* parent)
    : QObject(parent)
    , m_ctx(context)
{
    setObjectName(QStringLiteral("Commands"));
    const auto box = [this](const QString& text, int kind) { return message(text, kind); };
    LocalPos = new TLocalPos(box, this);
    Erp = new TErpProvisioning(m_ctx.session, m_ctx.iniInfo, box, this);
    ServerTransaction = new TOraTransaction(QStringLiteral("ServerTransaction"), m_ctx.session, this);
    SP_AuthcodeInstall2 = new TOraStoredProc(QStringLiteral("SP_AuthcodeInstall2"), this);
    SP_AuthcodeInstall2->setSession(m_ctx.session);
    SP_AuthcodeInstall2->setStoredProcName(QStringLiteral("AUTHCODE_INSTALL2"));
    for (const char* in : {"ARG_AUTHCONFIRM_IDX", "ARG_STATE", "ARG_EMPLOYEE_IDX", "ARG_AUTH_STORE_IDX",
                           "ARG_OWNER_COMPUTER_OLD", "ARG_COMMAND", "ARG_VERSION"}) {
        SP_AuthcodeInstall2->addInParam(QLatin1String(in));
    }
    SP_AuthcodeInstall2->addOutParam(QStringLiteral("ARG_RETURN"));
    SP_AuthcodeInstall2->addOutParam(QStringLiteral("ARG_RETURN_MSG"));
}

TCommandsController::~TCommandsController() = default;

int TCommandsController::message(const QString& text, int kind)
{
    return m_ctx.showMessageBox ? m_ctx.showMessageBox(text, kind) : 1;
}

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
        localActive = LocalPos->IsLocalDBActive();
    }
    if (!localActive) {
        message(rc->EditComputer->text() + QStringLiteral("에 설치된 데이터베이스 검색에 실패하였습니다."));
        return;
    }
    if (!m_ctx.isServerActive || !m_ctx.isServerActive(true)) {
        return;
    }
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
    if (division != QLatin1String("SERVICE")) {
        return;
    }
    const QString caption = rc->BtnInstall->text();
    if (message(caption + QStringLiteral("작업을 진행하시겠습니까?"), 2) != 1) {
        return;
    }
    if (code == ReturnRemovalCommand) {
        if (!m_ctx.authReg || !PosConfiguration::Erase(*m_ctx.authReg)) {
            message(kRegistryEraseFailed);
        }
        return;
    }
    if (!m_ctx.confirmStore || !m_ctx.confirmStore(record.storeIdx, record.storeNm, record.ceoNm, record.bizNo)) {
        return;
    }
    runCommand(record, code, caption);
}

bool TCommandsController::provision(const TInstallRecord& record, int code, QString& failed, bool& localCommitted)
{
    localCommitted = false;
    const bool install = IsInstallCommand(code);
    const bool erp = install ? Erp->RegisterERPStore(record) : Erp->ReleaseERPStore(record);
    if (!erp) {
        failed = install ? QStringLiteral("ERP 데이터베이스에 매장을 등록하지 못하여 작업을 취소하였습니다.")
                         : QStringLiteral("ERP 데이터베이스에서 매장을 해제하지 못하여 작업을 취소하였습니다.");
        return false;
    }
    localCommitted = install ? LocalPos->RegisterLocalStore(record) : LocalPos->ReleaseLocalStore(record);
    if (!localCommitted) {
        failed = install ? QStringLiteral("로컬 데이터베이스에 매장을 등록하지 못하여 작업을 취소하였습니다.")
                         : QStringLiteral("로컬 데이터베이스에서 매장을 해제하지 못하여 작업을 취소하였습니다.");
        return false;
    }
    return true;
}

EOraError TCommandsController::sessionError(const QString& text) const
{
    return EOraError(text, m_ctx.session && m_ctx.session->isFatal(m_ctx.session->lastError()));
}

void TCommandsController::runCommand(const TInstallRecord& record, int code, const QString& caption)
{
    if (IsInstallCommand(code)) {
        // Refused before head office is asked, so nothing is left half done.
        if (const QString refusal = PosConfiguration::Unwritable(record); !refusal.isEmpty()) {
            message(caption + QStringLiteral(" 실패:") + refusal);
            return;
        }
    }
    TWaitIndicator wait(QStringLiteral("설치 명령을 처리하는 중입니다..."));
    bool localCommitted = false;
    try {
        if (!ServerTransaction->StartTransaction()) {
            throw sessionError(ServerTransaction->lastErrorText());
        }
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
        const double answer = SP_AuthcodeInstall2->ParamByName(QStringLiteral("ARG_RETURN")).toString().toDouble(&isNumber);
        if (!isNumber || answer != 1.0) {
            ServerTransaction->Rollback();
            QString reason = SP_AuthcodeInstall2->ParamByName(QStringLiteral("ARG_RETURN_MSG")).toString();
            if (reason.trimmed().isEmpty()) {
                reason = QStringLiteral("본사에서 작업을 거절하였습니다.");
            }
            message(caption + QStringLiteral(" 실패:") + reason);
            SP_AuthcodeInstall2->Close();
            return;
        }

        QString failed;
        const bool provisioned = provision(record, code, failed, localCommitted);
        bool registryOk = true;
        if (provisioned) {
            if (!ServerTransaction->Commit()) {
                throw sessionError(ServerTransaction->lastErrorText());
            }
            localCommitted = false; // head office agrees with it now
            registryOk = m_ctx.authReg
                && (IsInstallCommand(code) ? PosConfiguration::Write(*m_ctx.authReg, record)
                                           : PosConfiguration::Erase(*m_ctx.authReg));
        } else {
            ServerTransaction->Rollback();
        }
        if (!registryOk) {
            message(IsInstallCommand(code) ? kRegistryWriteFailed : kRegistryEraseFailed);
        }
        // A step that failed undid the command: saying "done" would tell the
        // installer the POS is set up when head office still has it as before.
        message(provisioned ? caption + QStringLiteral(" 완료") : caption + QStringLiteral(" 실패: ") + failed);
        m_ctx.records->OraQuery2->Refresh();
    } catch (const std::exception& e) {
        ServerTransaction->Rollback();
        QString text = caption + QStringLiteral(" 실패:") + (IsConnectionLost(e) ? kConnectionLost : ErrorText(e));
        if (localCommitted) {
            text += QStringLiteral("\r로컬 데이터베이스에는 이미 반영되어 본사와 다릅니다. 관할센터에 문의해주십시오.");
        }
        message(text);
    }
    SP_AuthcodeInstall2->Close();
}
