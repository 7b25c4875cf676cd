/*
 * Keeps a session's prepared queries under a key of SQL text plus each bind's name and type. Both
 * lookup and insertion first compare the caller's schema generation with the stored one and empty
 * the cache on any difference. Each hit or insert stamps the entry from a rising use counter, and
 * a full cache evicts the entry with the lowest stamp.
 */
#include "headoffice/engine/StatementCache.h"

#include "headoffice/engine/EngineCore.h"

#include <sqlite3.h>

namespace headoffice {

CachedQuery::~CachedQuery()
{
    sqlite3_finalize(statement);
}

QString StatementCache::keyOf(const QString& sql, const QList<Bind>& binds)
{
    QString key = sql;
    for (const Bind& b : binds) {
        // The NUL separator keeps the SQL text apart from the bind names that follow it.
        key += QChar(0);
        key += b.name;
        key += QChar(u'0' + int(bindType(b.value)));
        if (b.out)
            key += QLatin1Char('>');
    }
    return key;
}

CachedQuery* StatementCache::find(const QString& key, quint64 schemaGeneration)
{
    if (schemaGeneration != m_generation) {
        clear();
        m_generation = schemaGeneration;
        // After a generation change even a key that was present misses, so the caller prepares the
        // query afresh.
        return nullptr;
    }
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return nullptr;
    it.value()->lastUse = ++m_uses;
    return it.value().get();
}

CachedQuery* StatementCache::insert(const QString& key, std::unique_ptr<CachedQuery> query, quint64 schemaGeneration)
{
    if (schemaGeneration != m_generation) {
        clear();
        m_generation = schemaGeneration;
    }
    // Re-inserting an existing key evicts nothing, because QHash::insert replaces that key's
    // entry.
    if (m_entries.size() >= Capacity && !m_entries.contains(key)) {
        auto oldest = m_entries.begin();
        // A linear scan is enough, since the cache never holds more than Capacity (32) entries.
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it.value()->lastUse < oldest.value()->lastUse)
                oldest = it;
        m_entries.erase(oldest);
    }
    query->lastUse = ++m_uses;
    std::shared_ptr<CachedQuery> entry(std::move(query));
    m_entries.insert(key, entry);
    return entry.get();
}

void StatementCache::clear()
{
    m_entries.clear();
}

} // namespace headoffice
