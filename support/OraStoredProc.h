#pragma once

#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TOraSession;

// A head-office stored procedure with named parameters, called as an anonymous
// block "BEGIN NAME(P => :P, ...); END;" with in and out binds: the form Qt's
// Oracle driver and the stand-in's driver both take. Parameters are declared
// once; their values are set before each ExecProc and the out values read after.
class TOraStoredProc : public QObject
{
    Q_OBJECT

public:
    TOraStoredProc(const QString& name, QObject* parent = nullptr);
    ~TOraStoredProc() override;

    void setSession(TOraSession* session) { m_session = session; }
    void setStoredProcName(const QString& procedure) { m_procedure = procedure; }
    QString StoredProcName() const { return m_procedure; }

    void addInParam(const QString& param) { m_params << Param{param, false}; }
    void addOutParam(const QString& param) { m_params << Param{param, true}; }

    // Sets an in parameter's value for the next call.
    void setParam(const QString& param, const QVariant& value);
    // An out parameter's value after the call (or an in parameter's as set);
    // null when unknown.
    QVariant ParamByName(const QString& param) const;

    // The block as it is sent.
    QString blockText() const;

    // Runs the procedure through the session (which sees any error first).
    // False with lastErrorText() on failure.
    bool ExecProc();
    // Forgets the last call: its out values and the statement.
    void Close();
    bool Active() const { return m_query != nullptr; }
    QString lastErrorText() const { return m_error; }

private:
    struct Param
    {
        QString name;
        bool out;
    };

    TOraSession* m_session = nullptr;
    QString m_procedure;
    QList<Param> m_params;
    QVariantMap m_values;
    std::unique_ptr<QSqlQuery> m_query;
    QString m_error;
};
