#pragma once

// The queries a session ran lately, translated and prepared, by their text and
// the types of their binds: a query sent again (the console refreshing its
// list, a client polling) is neither tokenised, translated nor prepared again.
//
// A translation depends on the tables it names (their columns and types).
// The cache is emptied whenever a session of the world runs DDL (the world's
// schema generation, RowLocks.h); a change of schema by another process shows
// as SQLite preparing a cached statement again, and the session then
// translates afresh (see Session.cpp).

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/SqlRewriter.h"

#include <QHash>
#include <QSet>

#include <memory>

struct sqlite3_stmt;

namespace headoffice {

struct CachedQuery
{
    sql::Rewritten rewritten;
    QList<bool> dateColumns;  // by position
    sqlite3_stmt* statement = nullptr;
    int reprepares = 0;       // SQLite's count when the statement was prepared
    QList<int> schemaVersions;  // of the databases when it was translated
    // The tables it reads ("SCHEMA.TABLE", upper case; a table SQLite named
    // without its schema under every schema), as its preparation showed them.
    QSet<QString> reads;
    quint64 lastUse = 0;

    CachedQuery() = default;
    ~CachedQuery();
    CachedQuery(const CachedQuery&) = delete;
    CachedQuery& operator=(const CachedQuery&) = delete;
};

class StatementCache
{
public:
    static constexpr int Capacity = 32;

    // The key of a statement with these binds: the text and each bind's name and type.
    static QString keyOf(const QString& sql, const QList<Bind>& binds);

    // The cached query, or null. Entries made under another schema generation are dropped first.
    CachedQuery* find(const QString& key, quint64 schemaGeneration);
    // Takes the query (its statement is finalised with it); the least recently used goes when full.
    CachedQuery* insert(const QString& key, std::unique_ptr<CachedQuery> query, quint64 schemaGeneration);
    void clear();

private:
    QHash<QString, std::shared_ptr<CachedQuery>> m_entries;
    quint64 m_generation = 0;
    quint64 m_uses = 0;
};

} // namespace headoffice
