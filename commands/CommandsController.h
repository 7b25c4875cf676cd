#pragma once

#include "commands/InstallRecord.h"

#include <QObject>
#include <QString>

#include <functional>

class EOraError;
class TErpProvisioning;
class TIniInfo;
class TKXRegEdit;
class TLocalPos;
class TOraSession;
class TOraStoredProc;
class TOraTransaction;
class TRecordsController;

// What the command flow needs of the main window.
struct TCommandsContext
{
    TOraSession* session = nullptr;          // ServerSession
    TRecordsController* records = nullptr;   // the record query, detail panel and store confirmation
    TKXRegEdit* authReg = nullptr;           // AuthReg
    TIniInfo* iniInfo = nullptr;             // the settings file (trace keys)
    std::function<int(const QString&, int)> showMessageBox;
    std::function<bool(bool showMessage)> isServerActive;
    std::function<bool(const QString&, const QString&, const QString&, const QString&)> confirmStore;
    std::function<QString()> loginEmployeeIdx;
    std::function<QString()> appVersion;
    std::function<QString()> localIPAddress;
};

// One command on the selected installation record: install, remove,
// reinstall, re-remove or return-removal. Head office records it through
// AUTHCODE_INSTALL2; then the ERP database behind the link, the local POS
// database and the registry follow, in that order. Head office's call and the
// ERP statements share ServerTransaction and are committed together only when
// both provisioning steps succeeded; the local database commits its own
// transaction first; the registry comes last.
//
// Every outcome is said to the installer: a refusal, a failed step (with what
// was undone), a commit that failed after the local database was already
// changed, and a registry that refused its values.
class TCommandsController : public QObject
{
    Q_OBJECT

public:
    TCommandsController(const TCommandsContext& context, QObject* parent = nullptr);
    ~TCommandsController() override;

    void BtnInstallClick();

    // The selected record as of now, with the keys of the detail panel's hidden
    // fields, its computer name and this computer's address.
    TInstallRecord SelectedRecord() const;

    TLocalPos* LocalPos = nullptr;
    TErpProvisioning* Erp = nullptr;
    TOraTransaction* ServerTransaction = nullptr;
    TOraStoredProc* SP_AuthcodeInstall2 = nullptr;

private:
    void runCommand(const TInstallRecord& record, int code, const QString& caption);
    // Provisioning after head office accepted; false with what failed.
    bool provision(const TInstallRecord& record, int code, QString& failed, bool& localCommitted);
    int message(const QString& text, int kind = 1);
    // The error the session saw last, marked when it means the connection is gone.
    EOraError sessionError(const QString& text) const;

    TCommandsContext m_ctx;
};
