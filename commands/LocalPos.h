#pragma once

#include "commands/InstallRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What a provisioning step that failed tells its caller: the reason in the
// console's words and the database's own text, which goes behind the message
// box's details button.
struct TStepFailure
{
    QString text;
    QString detail;
};

// The local POS database as the commands use it: "LOCALHOST:TYRA_SVR" (the
// alias on this computer's Firebird server) as SYSDBA (password: the site
// setting LocalDBAdminPassword), connected by each operation and closed before
// it returns. The work runs off the window thread and is bounded in time
// (LocalWork): a row another program keeps locked makes the operation fail
// after the limit instead of freezing the window. Nothing is ever deleted.
//
// Each operation returns false on failure. Given a TStepFailure it fills it
// and shows nothing (the command flow shows one message for the whole
// outcome); without one it shows its own message.
class TLocalPos : public QObject
{
    Q_OBJECT

public:
    using MessageBox = std::function<int(const QString& text, int kind, const QString& detail)>;

    TLocalPos(MessageBox showMessageBox, QObject* parent = nullptr);
    ~TLocalPos() override;

    // The database the connection names; "LOCALHOST:TYRA_SVR".
    static QString DatabaseName() { return QStringLiteral("LOCALHOST:TYRA_SVR"); }

    // True when the local POS database accepts a connection; silent.
    bool IsLocalDBActive();
    // The division stored in the POS database ("SERVICE" for a restaurant, also
    // when the option row holds no name); empty when it cannot be read.
    void ReadLocalDivision(QString& division);

    // Inserts or reactivates the store and its POS in one local transaction.
    bool RegisterLocalStore(const TInstallRecord& record, TStepFailure* failure = nullptr);
    // Deactivates the POS row, and the store row when no other POS of the
    // store stays in use, in one local transaction.
    bool ReleaseLocalStore(const TInstallRecord& record, TStepFailure* failure = nullptr);

    // Named parts of the connection, found by objectName like the window's controls.
    QObject* IBDatabase1 = nullptr;
    QObject* IBTransaction1 = nullptr;
    QObject* IBQuery1 = nullptr;
    QObject* IBSQL1 = nullptr;

private:
    // One provisioning call on the worker: `writes` builds the statements from
    // the counts it reads (through `count`) and they run in one transaction.
    struct TWriteOutcome;
    bool provision(const QString& connectFailed, const QString& failedText, bool withErrorText,
                   const std::function<bool(const std::function<bool(const QString&, qint64&)>& count,
                                            QStringList& writes)>& plan,
                   TStepFailure* failure);
    void report(const TStepFailure& f, TStepFailure* failure);

    MessageBox m_showMessageBox;
};
