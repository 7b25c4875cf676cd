#pragma once

#include "commands/InstallRecord.h"
#include "commands/LocalPos.h"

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

// Whether a command may touch the POS configuration key of its hardware type
// (see KeyOwnership in the installation check, which knows whose values a key
// holds).
struct TKeyVerdict
{
    enum Kind {
        Proceed, // the key is empty or holds this slot's values alone
        KeepKey, // a removal goes ahead but leaves the key: another slot installed here uses the same values
        Refuse,  // the key is another slot's: nothing is changed
    };
    Kind kind = Proceed;
    QString text;   // Refuse: the message; KeepKey: the note for the outcome
    QString detail; // behind the details button
};

// What the command flow needs of the main window.
struct TCommandsContext
{
    TOraSession* session = nullptr;          // ServerSession
    TRecordsController* records = nullptr;   // the record query, detail panel and store confirmation
    TKXRegEdit* authReg = nullptr;           // AuthReg
    TIniInfo* iniInfo = nullptr;             // the settings file (trace keys)
    std::function<int(const QString& text, int kind, const QString& detail)> showMessageBox;
    std::function<bool(bool showMessage)> isServerActive;
    std::function<bool(const QString&, const QString&, const QString&, const QString&)> confirmStore;
    std::function<QString()> loginEmployeeIdx;
    std::function<QString()> appVersion;
    std::function<QString()> localIPAddress;
    // Read before head office is asked (and before a return-removal's erase):
    // whose configuration the key `regKey` holds, against what the command on
    // `record` (command code `code`) would leave there.
    std::function<TKeyVerdict(const TInstallRecord& record, int code, const QString& regKey)> guardKey;
};

// One command on the selected installation record: install, remove,
// reinstall, re-remove or return-removal. Head office records it through
// AUTHCODE_INSTALL2; then the ERP database behind the link, the local POS
// database and the registry follow, in that order. Head office's call and the
// ERP statements share ServerTransaction and are committed together only when
// both provisioning steps succeeded; the local database commits its own
// transaction first; the registry comes last.
//
// No command changes another slot's POS configuration: before head office is
// asked, the hardware type's key is compared with what the command would leave
// (TCommandsContext::guardKey); a key another slot uses is not touched.
//
// Every outcome is said to the installer in one message box, in the console's
// words, with the database's own text behind the details button: a refusal, a
// failed step (with what was undone), a commit that failed after the local
// database was already changed, a registry that refused its values (the
// installation check's repair writes them from head office's record), and a
// list that could not be read again after a committed command.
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
    void runCommand(const TInstallRecord& record, int code, const QString& caption, const TKeyVerdict& key);
    void returnRemoval(const QString& caption, const TKeyVerdict& key);
    // Provisioning after head office accepted; false with what failed.
    bool provision(const TInstallRecord& record, int code, TStepFailure& failed, bool& localCommitted);
    // The registry after the commit; empty when it did what was asked, else the note.
    QString configure(const TInstallRecord& record, int code, const TKeyVerdict& key);
    // Reads the list again; false when it could not.
    bool refresh();
    int message(const QString& text, int kind = 1, const QString& detail = QString());
    // The error the session saw last, marked when it means the connection is gone.
    EOraError sessionError(const QString& text) const;

    TCommandsContext m_ctx;
};
