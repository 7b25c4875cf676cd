// A session's statements and its transaction against the files shared with
// every other session of the world (see ChangeLog.h and RowLocks.h).
//
// What Oracle's default isolation promises, and this keeps: each statement
// sees what was committed before it began plus its own transaction's
// changes; writers of different rows never wait for each other; a writer of a
// row another open transaction has changed waits for that transaction, then
// runs again on what it left (Oracle restarts such a statement too); no
// statement ever fails because another transaction committed meanwhile.

#include "headoffice/engine/EngineCore.h"

#include <QThread>

#include <sqlite3.h>

namespace headoffice {

namespace {

OraError busy()
{
    return OraError{54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
}

OraError cancelled()
{
    return OraError{1013, QStringLiteral("user requested cancel of current operation")};
}

bool isSnapshotConflict(const OraError& e)
{
    return e.code == 8177;
}

// "unique constraint (TALLYRA.T.C) violated" -> "T"
QString uniqueViolationTable(const OraError& e)
{
    if (e.code != kUniqueViolationCode)
        return {};
    const qsizetype open = e.message.indexOf(QLatin1String("(TALLYRA."));
    if (open < 0)
        return {};
    return e.message.mid(open + 9).section(QLatin1Char('.'), 0, 0).section(QLatin1Char(')'), 0, 0);
}

// Holds the right to write the world's files for one statement.
class Writer
{
public:
    Writer(RowLocks& locks, int session) : m_locks(locks), m_session(session) {}
    ~Writer() { release(); }
    bool acquire(const QDeadlineTimer& deadline, const std::function<bool()>& giveUp)
    {
        m_held = m_locks.acquireWriter(m_session, deadline, giveUp);
        return m_held;
    }
    void release()
    {
        if (m_held)
            m_locks.releaseWriter(m_session);
        m_held = false;
    }

private:
    RowLocks& m_locks;
    int m_session;
    bool m_held = false;
};

} // namespace

ExecResult EngineCore::runStatement(Mode mode, const std::function<ExecResult()>& body)
{
    // A query of a transaction without changes reads what is committed, like
    // any statement outside a transaction: no lock, no wait.
    if (mode == Mode::Read && redo.isEmpty()) {
        rownumAccepted.clear();
        return body();
    }

    const auto giveUp = [this] { return stopped.load(); };
    // Every wait of this statement together stays within the lock-wait limit,
    // and within the statement's own time.
    QDeadlineTimer waitDeadline(qMax(1, limits.lockWaitMs));
    if (deadline.deadlineNSecs() < waitDeadline.deadlineNSecs())
        waitDeadline = deadline;
    QDeadlineTimer rowWaitDeadline = waitDeadline;
    if (rowWaitMs >= 0 && QDeadlineTimer(rowWaitMs).deadlineNSecs() < waitDeadline.deadlineNSecs())
        rowWaitDeadline = QDeadlineTimer(rowWaitMs);
    auto waitForHolder = [&](int holder) {
        switch (locks->waitFor(sessionId, holder, rowWaitDeadline, giveUp)) {
        case RowLocks::Wait::Released:
            return;
        case RowLocks::Wait::Deadlock:
            throw OraError{60, QStringLiteral("deadlock detected while waiting for resource")};
        case RowLocks::Wait::GaveUp:
            throw cancelled();
        case RowLocks::Wait::TimedOut:
            throw busy();
        }
    };

    for (;;) {
        Writer writer(*locks, sessionId);
        if (!writer.acquire(waitDeadline, giveUp))
            throw stopped.load() ? cancelled() : busy();
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        ExecResult result;
        QList<Change> made;
        try {
            changes->replay(redo);
            changes->startRecording();
            rownumAccepted.clear();  // a statement run again counts its rows afresh
            result = body();
            made = changes->stopRecording();
        } catch (const OraError& e) {
            changes->stopRecording();
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (const OraError&) {
            }
            writer.release();
            if (isSnapshotConflict(e)) {
                // Another process wrote meanwhile: run again on what it left.
                if (waitDeadline.hasExpired())
                    throw busy();
                QThread::msleep(10);
                continue;
            }
            // A unique key another open transaction is about to free (by
            // deleting or changing its row): Oracle waits for it too.
            const QString table = uniqueViolationTable(e);
            const int holder = table.isEmpty() ? 0 : locks->holderInTable(table, sessionId);
            if (holder == 0)
                throw;
            waitForHolder(holder);
            continue;
        }

        // Sequences are no part of a transaction: they move on for good.
        QList<Change> sequences;
        for (qsizetype i = made.size() - 1; i >= 0; --i) {
            if (made[i].schema == QLatin1String("main")
                && made[i].table.compare(QLatin1String("SQL_SEQUENCE"), Qt::CaseInsensitive) == 0)
                sequences.prepend(made.takeAt(i));
        }
        const QList<QString> keys = changes->lockKeys(made);
        const int holder = locks->holderOf(keys, sessionId);
        if (holder != 0) {
            // A row another open transaction changed: wait for its end and
            // run again, on what it left.
            exec(QStringLiteral("ROLLBACK"));
            writer.release();
            waitForHolder(holder);
            continue;
        }
        if (mode == Mode::WriteNow || !txOpen) {
            exec(QStringLiteral("COMMIT"));
            return result;
        }
        exec(QStringLiteral("ROLLBACK"));
        if (!sequences.isEmpty()) {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            changes->replay(sequences);
            exec(QStringLiteral("COMMIT"));
        }
        locks->hold(keys, sessionId);
        redo += made;
        return result;
    }
}

void EngineCore::commitTransaction()
{
    if (redo.isEmpty()) {
        rollbackTransaction();
        return;
    }
    Writer writer(*locks, sessionId);
    if (!writer.acquire(QDeadlineTimer(qMax(1, limits.statementMs)), [this] { return stopped.load(); }))
        throw busy();
    try {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        changes->replay(redo);
        exec(QStringLiteral("COMMIT"));
    } catch (const OraError&) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const OraError&) {
        }
        writer.release();
        rollbackTransaction();
        throw;
    }
    writer.release();
    rollbackTransaction();  // the changes are in the files now: forget them and free their locks
}

void EngineCore::rollbackTransaction()
{
    redo.clear();
    changes->reset();
    locks->release(sessionId);
}

} // namespace headoffice
