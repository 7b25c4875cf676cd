#pragma once

// What the sessions of one world share inside the process: the right to write
// the world's files (one statement at a time; SQLite has one writer per file)
// and the row locks of every open transaction, as Oracle keeps them.
//
// A session's uncommitted changes are not in the files between its statements
// (see ChangeLog.h); the row locks stand for them. A statement that changes a
// row another open transaction has changed, or sets a unique key another
// open transaction has set, waits until that transaction ends, as on Oracle;
// a wait that would close a circle of waits is a deadlock (ORA-00060).

#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace headoffice {

class RowLocks
{
public:
    // The registry of the world whose head-office file is mainDatabase.
    static std::shared_ptr<RowLocks> forWorld(const QString& mainDatabase);

    static int newSessionId();

    // Waits for the right to write, until the deadline (then false). giveUp
    // is asked now and then and ends the wait early (a stopped session).
    bool acquireWriter(int session, const QDeadlineTimer& deadline, const std::function<bool()>& giveUp);
    void releaseWriter(int session);

    // The session that holds one of keys, other than session itself; 0 if none.
    int holderOf(const QList<QString>& keys, int session) const;
    // The session, other than session, holding a lock on a row or key of table; 0 if none.
    int holderInTable(const QString& table, int session) const;
    // Records keys as held by session until release().
    void hold(const QList<QString>& keys, int session);
    // The end of session's transaction: its locks go, waiting sessions go on.
    void release(int session);

    enum class Wait { Released, TimedOut, Deadlock, GaveUp };
    // Waits until holder has released its locks. Deadlock when holder waits,
    // directly or through others, for session.
    Wait waitFor(int session, int holder, const QDeadlineTimer& deadline, const std::function<bool()>& giveUp);

    // Wakes every waiting session (so a stopped one notices at once).
    void wakeAll();

    // Moves on with every DDL of a session of this world: statements
    // translated before may name tables that changed (StatementCache.h).
    quint64 schemaGeneration() const { return m_schemaGeneration.load(std::memory_order_acquire); }
    void schemaChanged() { m_schemaGeneration.fetch_add(1, std::memory_order_acq_rel); }

    // Key of a row (by its rowid) and of a unique key's value.
    static QString rowKey(const QString& schema, const QString& table, qint64 rowid);
    static QString uniqueKey(const QString& schema, const QString& table, const QString& index, const QByteArray& value);
    // The table a key belongs to.
    static QString tableOfKey(const QString& key);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_writer = 0;
    QHash<QString, int> m_owner;        // key -> session
    QHash<int, QSet<QString>> m_held;   // session -> keys
    QHash<int, int> m_waitsFor;         // session -> session it waits for
    std::atomic<quint64> m_schemaGeneration{0};
};

} // namespace headoffice
