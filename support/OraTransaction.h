#pragma once

#include "support/OraSession.h"

#include <QObject>

// The head-office transaction component (ServerTransaction): its default
// session is the one head-office session, and only the command flow and the
// journal end it.
class TOraTransaction : public QObject
{
    Q_OBJECT

public:
    TOraTransaction(const QString& name, TOraSession* session, QObject* parent = nullptr)
        : QObject(parent)
        , m_session(session)
    {
        setObjectName(name);
    }

    bool StartTransaction() { return m_session && m_session->StartTransaction(); }
    bool Commit() { return m_session && m_session->Commit(); }
    // Errors of a rollback are never reported.
    void Rollback()
    {
        if (m_session) {
            m_session->Rollback();
        }
    }
    QString lastErrorText() const
    {
        return m_session ? SqlErrorText(m_session->lastError()) : QString();
    }

private:
    TOraSession* m_session = nullptr;
};
