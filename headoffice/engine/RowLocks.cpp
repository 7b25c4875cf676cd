/*
 * Coordinates the sessions of one database world inside the process: one writer at a time, row and
 * unique-key locks held until a transaction ends, and waits between sessions with deadlock
 * detection. forWorld hands every session opened on the same file one shared RowLocks. All state
 * sits behind m_mutex. Each change that can end a wait (writer released, locks released, wakeAll)
 * notifies m_changed, and the waiters recheck their condition each time they wake.
 */
#include "headoffice/engine/RowLocks.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>

namespace headoffice {

namespace {

// Separates the fields of a lock key; uniqueKey hex-encodes the value, so this byte cannot appear
// inside the value field.
constexpr char Sep = '\x1f';

// How often a waiting session looks at its giveUp question.
constexpr auto Slice = std::chrono::milliseconds(50);

// Sleeps in slices of at most 50 ms, so giveUp is asked regularly even when nobody notifies. A
// negative remainingTime means the deadline never expires; zero means it has passed. Returns true
// only once done() holds.
template <typename Pred>
bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, const QDeadlineTimer& deadline,
               const std::function<bool()>& giveUp, bool* gaveUp, Pred done)
{
    *gaveUp = false;
    while (!done()) {
        if (giveUp && giveUp()) {
            *gaveUp = true;
            return false;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            return false;
        }
        const auto slice = left < 0 ? Slice : std::min<std::chrono::milliseconds>(Slice, std::chrono::milliseconds(left));
        cv.wait_for(lock, slice);
    }
    return true;
}

} // namespace

std::shared_ptr<RowLocks> RowLocks::forWorld(const QString& mainDatabase)
{
    static std::mutex registryMutex;
    static QHash<QString, std::weak_ptr<RowLocks>> registry;
    // canonicalFilePath is empty for a file that does not exist yet; the absolute path is the key
    // then, so paths to one file share a registry.
    const QString canonical = QFileInfo(mainDatabase).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QFileInfo(mainDatabase).absoluteFilePath() : canonical;
    std::lock_guard<std::mutex> lock(registryMutex);
    // The registry holds weak pointers: once the last session drops its RowLocks, the next
    // forWorld makes a fresh one.
    std::shared_ptr<RowLocks> locks = registry.value(key).lock();
    if (!locks) {
        locks = std::make_shared<RowLocks>();
        registry.insert(key, locks);
    }
    return locks;
}

int RowLocks::newSessionId()
{
    static std::atomic_int next{0};
    // Ids start at 1, so 0 can mean "no session" in m_writer, m_owner and holderOf.
    return ++next;
}

bool RowLocks::acquireWriter(int session, const QDeadlineTimer& deadline, const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool gaveUp = false;
    // A session that already holds the writer right gets it again at once.
    if (!waitUntil(m_changed, lock, deadline, giveUp, &gaveUp, [&] { return m_writer == 0 || m_writer == session; })) {
        return false;
    }
    m_writer = session;
    return true;
}

void RowLocks::releaseWriter(int session)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A release by a session that is not the writer changes nothing.
        if (m_writer != session) {
            return;
        }
        m_writer = 0;
    }
    m_changed.notify_all();
}

int RowLocks::holderOf(const QList<QString>& keys, int session) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QString& k : keys) {
        const int owner = m_owner.value(k);
        if (owner != 0 && owner != session) {
            return owner;
        }
    }
    return 0;
}

int RowLocks::holderInTable(const QString& table, int session) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A linear scan over every held key, comparing the table field without regard to case.
    for (auto it = m_owner.cbegin(); it != m_owner.cend(); ++it) {
        if (it.value() != session && tableOfKey(it.key()).compare(table, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return 0;
}

void RowLocks::hold(const QList<QString>& keys, int session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QSet<QString>& mine = m_held[session];
    for (const QString& k : keys) {
        // Overwrites any current owner of the key.
        m_owner.insert(k, session);
        mine.insert(k);
    }
}

void RowLocks::release(int session)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const QString& k : m_held.take(session)) {
            // Only keys still owned by this session are removed, because hold may have moved a key
            // to another session.
            if (m_owner.value(k) == session) {
                m_owner.remove(k);
            }
        }
        m_waitsFor.remove(session);
    }
    m_changed.notify_all();
}

RowLocks::Wait RowLocks::waitFor(int session, int holder, const QDeadlineTimer& deadline, const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Oracle finds a circle of waits and fails the statement that would close it.
    for (int h = holder, steps = 0; h != 0 && steps < 10000; h = m_waitsFor.value(h), ++steps) {
        if (h == session) {
            return Wait::Deadlock;
        }
    }
    m_waitsFor.insert(session, holder);
    bool gaveUp = false;
    // The wait ends when holder has no m_held entry left, which only release() removes.
    const bool released = waitUntil(m_changed, lock, deadline, giveUp, &gaveUp, [&] { return !m_held.contains(holder); });
    m_waitsFor.remove(session);
    if (released) {
        return Wait::Released;
    }
    return gaveUp ? Wait::GaveUp : Wait::TimedOut;
}

void RowLocks::wakeAll()
{
    m_changed.notify_all();
}

QString RowLocks::rowKey(const QString& schema, const QString& table, qint64 rowid)
{
    // Layout: R, table, schema and rowid, separated by Sep; tableOfKey relies on the table being
    // the second field.
    return QString(QLatin1Char('R')) + QLatin1Char(Sep) + table + QLatin1Char(Sep) + schema + QLatin1Char(Sep) + QString::number(rowid);
}

QString RowLocks::uniqueKey(const QString& schema, const QString& table, const QString& index, const QByteArray& value)
{
    return QString(QLatin1Char('U')) + QLatin1Char(Sep) + table + QLatin1Char(Sep) + schema + QLatin1Char(Sep) + index
        + QLatin1Char(Sep) + QString::fromLatin1(value.toHex());
}

QString RowLocks::tableOfKey(const QString& key)
{
    return key.section(QLatin1Char(Sep), 1, 1);
}

} // namespace headoffice
