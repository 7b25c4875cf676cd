#pragma once

#include "commands/InstallRecord.h"
#include "commands/LocalPos.h"

#include <QObject>
#include <QString>

#include <functional>

class QSqlError;
class TIniInfo;
class TOraSession;

// The store and its POS in the store's ERP database, reached through head
// office's database link: each table is named "TABLE@" + the record's
// SERVER_DBLINK. The statements run on the head-office session inside the
// command's transaction; this class neither commits nor rolls back.
//
// A failed registration is traced into section TRACE of the settings file when
// its MSG is "DEBUG": the failing statement (RESULT1), the last count query
// (RESULT2) and the step (LINE: 1 store count, 2 POS count, 3 store insert,
// 4 store update, 5 POS insert, 6 POS update). The store password never
// reaches the trace: its value is written as asterisks.
class TErpProvisioning : public QObject
{
    Q_OBJECT

public:
    using MessageBox = std::function<int(const QString& text, int kind, const QString& detail)>;

    TErpProvisioning(TOraSession* session, TIniInfo* iniInfo, MessageBox showMessageBox, QObject* parent = nullptr);

    // Given a TStepFailure, a failure fills it and shows nothing (the command
    // flow shows one message for the whole outcome); without one the failure
    // is shown here.
    bool RegisterERPStore(const TInstallRecord& record, TStepFailure* failure = nullptr);
    // Deactivates the POS row, and the store row when no other POS of the
    // store stays in use.
    bool ReleaseERPStore(const TInstallRecord& record, TStepFailure* failure = nullptr);

    static QString PasswordMask() { return QStringLiteral("********"); }

    // The texts the named statement components held after the last call, for
    // a person looking at the window with a widget inspector.
    QObject* TempSQL = nullptr;
    QObject* ExecSQL = nullptr;

private:
    QString errorText(const QSqlError& e) const;
    void report(const QString& text, const QString& detail, TStepFailure* failure);
    bool execute(const QString& sql, QString& error);
    bool readCount(const QString& sql, qint64& count, QString& error);
    void trace(const QString& result1, const QString& result2, int line);

    TOraSession* m_session = nullptr;
    TIniInfo* m_iniInfo = nullptr;
    MessageBox m_showMessageBox;
};
