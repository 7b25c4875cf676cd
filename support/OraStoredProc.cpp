/*
 * Builds and runs a stored-procedure call through the session. ExecProc drops the previous
 * statement, prepares blockText() on the session's connection, binds each declared parameter (an
 * in parameter from the values set, an out parameter as a null Out bind) and runs it through the
 * session's exec. Out values are then read from the kept query by ParamByName until Close or the
 * next ExecProc.
 */
#include "support/OraStoredProc.h"

#include "support/OraSession.h"

#include <QSqlError>

TOraStoredProc::TOraStoredProc(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

TOraStoredProc::~TOraStoredProc() = default;

void TOraStoredProc::setParam(const QString& param, const QVariant& value)
{
    m_values.insert(param, value);
}

QVariant TOraStoredProc::ParamByName(const QString& param) const
{
    for (const Param& p : m_params) {
        // An out parameter is read from the last call's bind and is null after Close; any other
        // name gives the value as set.
        if (p.name == param && p.out) {
            return m_query ? m_query->boundValue(QLatin1Char(':') + param) : QVariant();
        }
    }
    return m_values.value(param);
}

QString TOraStoredProc::blockText() const
{
    QStringList args;
    for (const Param& p : m_params) {
        args << p.name + QStringLiteral(" => :") + p.name;
    }
    return QStringLiteral("BEGIN ") + m_procedure + QLatin1Char('(') + args.join(QStringLiteral(", "))
        + QStringLiteral("); END;");
}

bool TOraStoredProc::ExecProc()
{
    Close();
    if (!m_session) {
        m_error = QStringLiteral("%1: no head-office session").arg(objectName());
        return false;
    }
    m_query = std::make_unique<QSqlQuery>(m_session->database());
    if (!m_query->prepare(blockText())) {
        // prepare does not go through exec, so the error is reported here to let the session still
        // see it first.
        m_session->reportError(m_query->lastError());
        m_error = SqlErrorText(m_query->lastError());
        return false;
    }
    for (const Param& p : m_params) {
        if (p.out) {
            m_query->bindValue(QLatin1Char(':') + p.name, QVariant(), QSql::Out);
        } else {
            m_query->bindValue(QLatin1Char(':') + p.name, m_values.value(p.name));
        }
    }
    if (!m_session->exec(*m_query)) {
        m_error = SqlErrorText(m_query->lastError());
        return false;
    }
    m_error.clear();
    return true;
}

void TOraStoredProc::Close()
{
    m_query.reset();
}
