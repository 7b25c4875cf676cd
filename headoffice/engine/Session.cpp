/*
 * Runs one SQL text for a session, on top of EngineCore. execute resets the statement state, and
 * runText looks the text up in the translation cache, retrying once after a stale schema.
 * translateAndRun picks the path: PL/SQL blocks, bare COMMIT/ROLLBACK, SELECT ... FOR UPDATE, and
 * sequence DDL get their own handling. Other text is rewritten to SQLite; queries are cached and
 * run through runQuery, which lays the session's uncommitted changes over the tables they read.
 * DML runs as a write, and DDL commits and moves the world's schema generation. The public Session
 * methods turn any other exception into ORA-00600.
 */
#include "headoffice/engine/Engine.h"

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/Procedures.h"
#include "headoffice/engine/SqlRewriter.h"
#include "headoffice/engine/SqlTokens.h"

#include <sqlite3.h>

#include <exception>

namespace headoffice {

struct Session::Impl : EngineCore
{
    ExecResult execute(const QString& text, const QList<Bind>& binds, RowSink* rows);
    // A statement through the cache of translations.
    ExecResult runText(const QString& text, const QList<Bind>& binds, RowSink* rows);
    ExecResult translateAndRun(const QString& text, const QList<Bind>& binds, RowSink* rows, const QString& cacheKey);
    ExecResult runCached(CachedQuery& query, const QList<Bind>& binds, RowSink* rows, const QSet<QString>* reads = nullptr);
    ExecResult runQuery(CachedQuery& query, const QString& text, const QString& key, const QList<Bind>& binds, RowSink* rows);
    sql::Rewritten rewriteText(const QList<sql::Token>& tokens, const QList<Bind>& binds,
                               const std::function<QString(const QString&, const QString&)>& tableSql = {});
    ExecResult sequenceDdl(const QList<sql::Token>& tokens);
    ExecResult selectForUpdate(const QString& text, const QList<sql::Token>& tokens, int forAt,
                               const QList<Bind>& binds, RowSink* rows);
};

namespace {

bool isSequenceDdl(const QList<sql::Token>& tokens)
{
    // Decided by the first two tokens only.
    return tokens.size() > 1 && (tokens[0].isWord("CREATE") || tokens[0].isWord("DROP")) && tokens[1].isWord("SEQUENCE");
}

} // namespace

// The position of a query's closing FOR UPDATE (outside parentheses), or -1.
int forUpdateAt(const QList<sql::Token>& tokens)
{
    int depth = 0;
    // Stops one short of the end, so a FOR that is the last token is never matched; FOR UPDATE
    // inside parentheses (a subquery) is skipped by depth.
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")"))
            --depth;
        else if (depth == 0 && tokens[i].isWord("FOR") && tokens[i + 1].isWord("UPDATE"))
            return i;
    }
    return -1;
}

// CREATE SEQUENCE name [START WITH n] [INCREMENT BY 1] [NOCACHE|CACHE n]
// [NOCYCLE] [ORDER|NOORDER] [NOMINVALUE] [NOMAXVALUE], DROP SEQUENCE name: a
// row of SQL_SEQUENCE, committed at once like other DDL.
// SELECT ... FROM one table [WHERE ...] [ORDER BY ...] FOR UPDATE [OF
// columns] [NOWAIT | WAIT n]. The rows the query selects are locked as an
// UPDATE of them locks them (an UPDATE that sets a column to itself, under
// the query's WHERE): it waits for another transaction's lock on them as long
// as the statement may (NOWAIT: ORA-00054 at once; WAIT n: n seconds at
// most), and the locks stay with the transaction until it ends. Then the
// query runs. Over several tables or a subquery the form is refused.
ExecResult Session::Impl::selectForUpdate(const QString& text, const QList<sql::Token>& tokens, int forAt,
                                          const QList<Bind>& binds, RowSink* rows)
{
    auto unimplemented = [](const QString& what) {
        return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
    };
    const OraError notProperlyEnded{933, QStringLiteral("SQL command not properly ended")};
    // -1 leaves the wait to the statement's own limit; NOWAIT gives 0.
    int waitMs = -1;
    int i = forAt + 2;
    // The OF column list is only checked for form; the lock covers whole rows whichever columns
    // are named.
    if (i < tokens.size() && tokens[i].isWord("OF")) {
        do {
            ++i;
            if (i >= tokens.size() || (tokens[i].kind != sql::TokKind::Word && tokens[i].kind != sql::TokKind::QuotedIdent))
                throw OraError{904, QStringLiteral("invalid identifier")};
            ++i;
            while (i + 1 < tokens.size() && tokens[i].isOp("."))
                i += 2;
        } while (i < tokens.size() && tokens[i].isOp(","));
    }
    if (i < tokens.size() && tokens[i].isWord("NOWAIT")) {
        waitMs = 0;
        ++i;
    } else if (i < tokens.size() && tokens[i].isWord("WAIT")) {
        bool ok = i + 1 < tokens.size() && tokens[i + 1].kind == sql::TokKind::Number;
        const double seconds = ok ? tokens[i + 1].text.toDouble(&ok) : 0;
        if (!ok)
            throw OraError{30005, QStringLiteral("missing or invalid WAIT interval")};
        // Seconds become milliseconds, clamped to 0..1e9: WAIT 2.5 gives 2500.
        waitMs = int(qBound(0.0, seconds * 1000.0, 1e9));
        i += 2;
    } else if (i < tokens.size() && tokens[i].isWord("SKIP")) {
        throw unimplemented(QStringLiteral("FOR UPDATE SKIP LOCKED"));
    }
    if (i != tokens.size())
        throw notProperlyEnded;

    // The query's own clauses, outside parentheses.
    int depth = 0, from = -1, where = -1, tail = forAt;
    // Finds the first FROM at depth 0, the first WHERE after it, and the earliest ORDER, START or
    // CONNECT after FROM as the end of the WHERE text.
    for (int k = 0; k < forAt; ++k) {
        const sql::Token& t = tokens[k];
        if (t.isOp("(")) {
            ++depth;
            continue;
        }
        if (t.isOp(")")) {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        if (t.isWord("DISTINCT") || t.isWord("UNIQUE") || t.isWord("GROUP") || t.isWord("UNION") || t.isWord("INTERSECT")
            || t.isWord("MINUS"))
            throw OraError{1786, QStringLiteral("FOR UPDATE of this query expression is not allowed")};
        if (from < 0 && t.isWord("FROM"))
            from = k;
        else if (from >= 0 && where < 0 && t.isWord("WHERE"))
            where = k;
        else if (from >= 0 && (t.isWord("ORDER") || t.isWord("START") || t.isWord("CONNECT")))
            tail = qMin(tail, k);
    }
    if (from < 0)
        throw OraError{923, QStringLiteral("FROM keyword not found where expected")};
    const int tableEnd = where >= 0 ? where : tail;
    // One table: NAME, NAME ALIAS, NAME@LINK or NAME@LINK ALIAS.
    QString link;
    int k = from + 1;
    // Accepts NAME, NAME ALIAS, NAME@LINK and NAME@LINK ALIAS; anything else between FROM and the
    // end of the table part fails as more than one table.
    const bool named = k < tableEnd && tokens[k].kind == sql::TokKind::Word;
    if (named && k + 2 < tableEnd && tokens[k + 1].isOp("@")) {
        link = tokens[k + 2].upper;
        k += 3;
    } else if (named) {
        ++k;
    }
    if (k < tableEnd && tokens[k].kind == sql::TokKind::Word)
        ++k;
    if (!named || k != tableEnd)
        throw unimplemented(QStringLiteral("SELECT ... FOR UPDATE over more than one table or a subquery"));
    const QString table = tokens[from + 1].upper;
    // A link the session does not know gives no columns, and then no rows are locked before the
    // query runs.
    const QList<sql::ColumnInfo> columns = link.isEmpty() || linkSchemas.contains(link) ? columnsOf(link, table)
                                                                                         : QList<sql::ColumnInfo>{};
    const QString queryText = text.left(tokens[forAt].pos);
    if (!columns.isEmpty()) {
        // The self-assignment uses the table's first column, so the UPDATE changes no value but
        // takes the row locks. Example: "SELECT A FROM T X WHERE ID = :1 ORDER BY A FOR UPDATE"
        // gives "UPDATE T X  SET "A" = "A" WHERE ID = :1 ".
        const QString column = QLatin1Char('"') + columns.first().name + QLatin1Char('"');
        const qsizetype start = tokens[from + 1].pos;
        const qsizetype whereStart = where >= 0 ? tokens[where].pos : (tableEnd < tokens.size() ? tokens[tableEnd].pos : text.size());
        const qsizetype whereEnd = tail < tokens.size() ? tokens[tail].pos : text.size();
        const QString lockText = QStringLiteral("UPDATE %1 SET %2 = %2 %3")
                                     .arg(text.mid(start, whereStart - start), column,
                                          where >= 0 ? text.mid(whereStart, whereEnd - whereStart) : QString());
        // Only binds appearing between FROM and the tail go to the UPDATE, since it contains only
        // that text.
        QSet<QString> bound;
        for (int b = from; b < tail; ++b)
            if (tokens[b].kind == sql::TokKind::Bind)
                bound.insert(tokens[b].upper);
        QList<Bind> lockBinds;
        for (const Bind& b : binds)
            if (bound.contains(sql::asciiUpper(b.name)))
                lockBinds << b;
        // Sets rowWaitMs for the lock statement only; the destructor puts back -1 even when the
        // UPDATE throws.
        struct RowWait
        {
            int& ms;
            RowWait(int& m, int v) : ms(m) { ms = v; }
            ~RowWait() { ms = -1; }
        } rowWait(rowWaitMs, waitMs);
        // An empty cache key: the lock statement is DML, so it is not kept.
        translateAndRun(lockText, lockBinds, nullptr, QString());
    }
    // The query itself runs without its FOR UPDATE clause, through the cache, after the locks are
    // held.
    return runText(queryText, binds, rows);
}

ExecResult Session::Impl::sequenceDdl(const QList<sql::Token>& tokens)
{
    auto unimplemented = [](const QString& what) {
        return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
    };
    // The whole statement is checked first, so a bind, a link or a ';' anywhere fails before the
    // options are read.
    for (const sql::Token& t : tokens) {
        if (t.kind == sql::TokKind::Bind)
            throw OraError{1027, QStringLiteral("bind variables not allowed for data definition operations")};
        if (t.isOp("@"))
            throw OraError{2021, QStringLiteral("DDL operations are not allowed on a remote database")};
        if (t.isOp(";"))
            throw OraError{911, QStringLiteral("invalid character")};
    }
    if (tokens.size() < 3 || (tokens[2].kind != sql::TokKind::Word && tokens[2].kind != sql::TokKind::QuotedIdent))
        throw OraError{2277, QStringLiteral("invalid sequence name")};
    if (tokens.size() > 3 && tokens[3].isOp("."))
        throw unimplemented(QStringLiteral("schema names before sequences"));
    // A quoted name keeps its case without the quotes; an unquoted name is upper-cased.
    const QString name = tokens[2].kind == sql::TokKind::QuotedIdent ? tokens[2].text.mid(1, tokens[2].text.size() - 2)
                                                                    : tokens[2].upper;
    const bool create = tokens[0].isWord("CREATE");
    qint64 start = 1;
    auto wholeNumber = [&](int i, bool* ok) {
        const bool negative = i < tokens.size() && tokens[i].isOp("-");
        const int at = negative ? i + 1 : i;
        *ok = at < tokens.size() && tokens[at].kind == sql::TokKind::Number;
        const qint64 v = *ok ? tokens[at].text.toLongLong(ok) : 0;
        return negative ? -v : v;
    };
    for (int i = 3; i < tokens.size();) {
        const sql::Token& t = tokens[i];
        bool ok = false;
        // DROP SEQUENCE takes nothing after the name.
        if (!create)
            throw OraError{933, QStringLiteral("SQL command not properly ended")};
        if (t.isWord("START") && i + 1 < tokens.size() && tokens[i + 1].isWord("WITH")) {
            start = wholeNumber(i + 2, &ok);
            if (!ok)
                throw OraError{1722, QStringLiteral("invalid number")};
            // Skips START WITH and the number, plus the minus sign when the value is negative.
            i += start < 0 ? 4 : 3;
        } else if (t.isWord("INCREMENT") && i + 1 < tokens.size() && tokens[i + 1].isWord("BY")) {
            if (wholeNumber(i + 2, &ok) != 1 || !ok)
                throw unimplemented(QStringLiteral("sequences with an increment other than 1"));
            i += 3;
        } else if (t.isWord("CACHE")) {
            // CACHE's size must be a whole number but is otherwise unused.
            wholeNumber(i + 1, &ok);
            if (!ok)
                throw OraError{1722, QStringLiteral("invalid number")};
            i += 2;
        } else if (t.isWord("NOCACHE") || t.isWord("NOCYCLE") || t.isWord("ORDER") || t.isWord("NOORDER")
                   || t.isWord("NOMINVALUE") || t.isWord("NOMAXVALUE")) {
            ++i;
        } else {
            throw unimplemented(QStringLiteral("the sequence option %1").arg(t.upper));
        }
    }
    // Like other DDL, the open transaction is committed before the change.
    if (txOpen)
        commitTransaction();
    ExecResult result = runStatement(Mode::WriteNow, [&] {
        if (create) {
            try {
                // The row stores START WITH minus one: START WITH 10 stores 9.
                exec(QStringLiteral("INSERT INTO main.SQL_SEQUENCE (SEQ_KIND,SEQ_NAME,SEQ_VALUE) VALUES ('S',?,?)"),
                     {name, start - 1});
            } catch (const OraError& e) {
                if (e.code == kUniqueViolationCode)
                    throw OraError{955, QStringLiteral("name is already used by an existing object")};
                throw;
            }
        } else if (exec(QStringLiteral("DELETE FROM main.SQL_SEQUENCE WHERE SEQ_KIND='S' AND SEQ_NAME=?"), {name}) == 0) {
            throw OraError{2289, QStringLiteral("sequence does not exist")};
        }
        return ExecResult{};
    });
    // Forgets any value this session keeps for the sequence, whether it was created or dropped.
    sequenceValues.remove(name);
    result.rowsAffected = 0;
    return result;
}

ExecResult Session::Impl::execute(const QString& text, const QList<Bind>& binds, RowSink* rows)
{
    startStatement();
    return runText(text, binds, rows);
}

ExecResult Session::Impl::runText(const QString& text, const QList<Bind>& binds, RowSink* rows)
{
    // The key covers both the text and the binds, so one text with differently typed binds can
    // have several translations.
    const QString key = StatementCache::keyOf(text, binds);
    for (int attempt = 0;; ++attempt) {
        try {
            // An entry from an older schema generation is not returned by find, so the text is
            // translated again.
            if (CachedQuery* cached = cache.find(key, locks->schemaGeneration()))
                return runQuery(*cached, text, key, binds, rows);
            return translateAndRun(text, binds, rows, key);
        } catch (const OraError& e) {
            // The schema changed (another program, or the session's own
            // overlays): every translation may be out of date. A stale query
            // has read no row yet.
            if (e.code != kStaleStatementCode || attempt > 0)
                throw;
            // Only the first stale error clears the cache and retries; a second one is rethrown.
            cache.clear();
        }
    }
}

// A query of tables its open transaction changed runs over them with the
// changes laid over (EngineCore::layOwnChanges): translated once more with
// those tables replaced, and kept under its own key beside the plain one.
// Should a changed table be read where the translation cannot replace it,
// the query runs as a writing statement does, with the changes replayed.
ExecResult Session::Impl::runQuery(CachedQuery& q, const QString& text, const QString& key, const QList<Bind>& binds,
                                   RowSink* rows)
{
    // With nothing in redo there are no own changes to lay over. Otherwise own names the changed
    // tables this query reads.
    const QStringList own = redo.isEmpty() ? QStringList() : layOwnChanges(q.reads);
    if (own.isEmpty())
        return runCached(q, binds, rows);
    struct Flag
    {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    };
    // The list of changed tables is part of the key, so each set of overlaid tables gets its own
    // translation.
    const QString overKey = key + QChar(0x1d) + own.join(QLatin1Char(','));
    CachedQuery* over = cache.find(overKey, locks->schemaGeneration());
    if (!over) {
        const quint64 generation = locks->schemaGeneration();
        QSet<QString> replaced;
        sql::Rewritten rw = rewriteText(sql::tokenize(text), binds, [&](const QString& schema, const QString& table) {
            const QString sql = ownChangesSql(schema, table, own);
            if (!sql.isEmpty())
                replaced.insert(sql);
            return sql;
        });
        // Some changed table was read where tableSql could not replace it, so the plain
        // translation runs with q.reads.
        if (replaced.size() != own.size()) {
            // Prepared afresh: making the overlays may have expired q's statement.
            return runStatement(Mode::Read, [&] { return run(q.rewritten.sql, binds, rows, q.dateColumns); }, &q.reads);
        }
        auto made = std::make_unique<CachedQuery>();
        made->schemaVersions = schemaVersions();
        {
            // Preparation happens with overlayReading set, and the flag is reset before leaving
            // the block.
            Flag reading(overlayReading);
            allowedSchemas = rw.links;
            localNames = rw.localNames;
            made->statement = prepare(rw.sql);
        }
        // The reprepare count is recorded at prepare time, next to the statement.
        made->reprepares = sqlite3_stmt_status(made->statement, SQLITE_STMTSTATUS_REPREPARE, 0);
        made->dateColumns = q.dateColumns;
        made->rewritten = std::move(rw);
        over = cache.insert(overKey, std::move(made), generation);
    }
    // What is committed and the overlays: nothing to replay.
    static const QSet<QString> committedOnly;
    Flag reading(overlayReading);
    // An empty read set: the overlays already show the changes, so none are replayed.
    return runCached(*over, binds, rows, &committedOnly);
}

sql::Rewritten Session::Impl::rewriteText(const QList<sql::Token>& tokens, const QList<Bind>& binds,
                                          const std::function<QString(const QString&, const QString&)>& tableSql)
{
    sql::RewriteContext ctx;
    ctx.hasLink = [this](const QString& l) { return linkSchemas.contains(l); };
    ctx.columnTypesOf = [this](const QString& s, const QString& t) { return columnsOf(s, t); };
    // Bind types come from the values supplied under the upper-cased name; a bind not supplied is
    // Unknown.
    ctx.bindType = [&binds](const QString& name) {
        for (const Bind& b : binds)
            if (sql::asciiUpper(b.name) == name)
                return bindType(b.value);
        return sql::Type::Unknown;
    };
    ctx.tableSql = tableSql;
    return sql::rewrite(tokens, ctx);
}

ExecResult Session::Impl::runCached(CachedQuery& q, const QList<Bind>& binds, RowSink* rows, const QSet<QString>* reads)
{
    // Restored from the cached translation on every run, since another statement may have changed
    // them in between.
    allowedSchemas = q.rewritten.links;
    localNames = q.rewritten.localNames;
    // Should SQLite prepare the statement again, it asks the same questions of
    // the authoriser as at the first time.
    struct Authorizing
    {
        bool& flag;
        explicit Authorizing(bool& f) : flag(f) { flag = true; }
        ~Authorizing() { flag = false; }
    };
    return runStatement(
        Mode::Read,
        [&] {
            Authorizing authorizing(this->authorizing);
            return step(q.statement, binds, rows, q.dateColumns, &q);
        },
        reads ? reads : &q.reads);
}

ExecResult Session::Impl::translateAndRun(const QString& text, const QList<Bind>& binds, RowSink* rows, const QString& cacheKey)
{
    const QList<sql::Token> tokens = sql::tokenize(text);
    if (tokens.isEmpty())
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    const sql::Token& verb = tokens.first();
    // DECLARE goes to the PL/SQL parser too, which refuses it.
    if (verb.isWord("BEGIN") || verb.isWord("DECLARE"))
        return runPlsqlBlock(*this, tokens, binds);
    // Only "COMMIT", "ROLLBACK" or the same followed by WORK; longer forms go on to the rewriter.
    const bool bare = tokens.size() == 1 || (tokens.size() == 2 && tokens[1].isWord("WORK"));
    if (bare && (verb.isWord("COMMIT") || verb.isWord("ROLLBACK"))) {
        if (!binds.isEmpty())
            throw OraError{1036, QStringLiteral("illegal variable name/number")};
        if (verb.isWord("COMMIT"))
            commitTransaction();
        else
            rollbackTransaction();
        txOpen = false;
        ExecResult r;
        r.rowsAffected = 0;
        return r;
    }
    if (verb.isWord("SELECT")) {
        const int forAt = forUpdateAt(tokens);
        if (forAt >= 0)
            return selectForUpdate(text, tokens, forAt, binds, rows);
    }
    if (isSequenceDdl(tokens)) {
        if (!binds.isEmpty())
            throw OraError{1036, QStringLiteral("illegal variable name/number")};
        return sequenceDdl(tokens);
    }
    // The generation is taken before translating, so a DDL of another session in between makes
    // this cache entry stale.
    const quint64 generation = locks->schemaGeneration();
    sql::Rewritten rw = rewriteText(tokens, binds);
    allowedSchemas = rw.links;
    localNames = rw.localNames;
    if (rw.kind != sql::StatementKind::Ddl) {
        // One flag per result column: a DATE column's text is read back as a date.
        QList<bool> dates;
        for (const sql::ColumnInfo& c : rw.columns)
            dates << (c.type == sql::Type::Date);
        // A query that moves no sequence is kept for the next time it is sent.
        if (rw.kind == sql::StatementKind::Query && !rw.usesSequence) {
            auto q = std::make_unique<CachedQuery>();
            q->schemaVersions = schemaVersions();
            q->statement = prepare(rw.sql);
            q->reads = preparedReads;
            q->reprepares = sqlite3_stmt_status(q->statement, SQLITE_STMTSTATUS_REPREPARE, 0);
            q->dateColumns = dates;
            q->rewritten = std::move(rw);
            // Runs through runQuery, so a query of tables this transaction changed sees those
            // changes.
            return runQuery(*cache.insert(cacheKey, std::move(q), generation), text, cacheKey, binds, rows);
        }
        // Using a sequence counts as writing, because it changes the sequence's stored value.
        const bool writes = rw.kind == sql::StatementKind::Dml || rw.usesSequence;
        try {
            return runStatement(writes ? Mode::Write : Mode::Read, [&] { return run(rw.sql, binds, rows, dates); });
        } catch (OraError& e) {
            // Oracle tells an UPDATE to NULL from an INSERT of NULL.
            if (rw.isUpdate && e.code == 1400) {
                e.code = 1407;
                e.message = e.message.replace(QLatin1String("cannot insert NULL into ("), QLatin1String("cannot update ("))
                    + QStringLiteral(" to NULL");
            }
            throw;
        }
    }
    // DDL ends the open transaction with a commit first, as on Oracle, and
    // is committed at once. Every session's translations made before it may
    // be out of date, whether it succeeds or not.
    struct SchemaChanged
    {
        // The destructor moves the generation on even when the DDL throws.
        RowLocks& locks;
        ~SchemaChanged() { locks.schemaChanged(); }
    } schemaChanged{*locks};
    if (txOpen)
        commitTransaction();
    ExecResult result = runStatement(Mode::WriteNow, [&] {
        ExecResult r = run(rw.sql, binds);
        // After CREATE TABLE the new table gets length checks; a quoted name is passed unquoted.
        if (tokens.size() > 2 && tokens[0].isWord("CREATE") && tokens[1].isWord("TABLE"))
            addLengthChecks(db, QString(), tokens[2].kind == sql::TokKind::QuotedIdent ? sql::unquote(tokens[2].text) : tokens[2].text);
        return r;
    });
    // Table names are reloaded after every DDL.
    loadTableNames();
    result.rowsAffected = 0;
    return result;
}

Session::Session(const StoreConfig& config) : d(std::make_unique<Impl>())
{
    try {
        d->open(config);
    } catch (const OraError&) {
        // Oracle errors pass unchanged; any other standard exception becomes ORA-00600 with
        // "[open]".
        throw;
    } catch (const std::exception& e) {
        throw OraError{600, QStringLiteral("internal error code, arguments: [open], [%1]").arg(QString::fromUtf8(e.what()))};
    }
}

Session::~Session() = default;

ExecResult Session::execute(const QString& sql, const QList<Bind>& binds)
{
    return execute(sql, binds, nullptr);
}

ExecResult Session::execute(const QString& sql, const QList<Bind>& binds, RowSink& rows)
{
    return execute(sql, binds, &rows);
}

ExecResult Session::execute(const QString& sql, const QList<Bind>& binds, RowSink* rows)
{
    // statementRunning is true only while execute runs, and is cleared on any exit.
    struct Running
    {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(d->statementRunning);
    try {
        return d->execute(sql, binds, rows);
    } catch (const OraError&) {
        throw;
    } catch (const std::exception& e) {
        throw OraError{600, QStringLiteral("internal error code, arguments: [execute], [%1]").arg(QString::fromUtf8(e.what()))};
    }
}

void Session::begin()
{
    // A second begin() while a transaction is open is refused.
    if (d->txOpen)
        throw OraError{1453, QStringLiteral("SET TRANSACTION must be first statement of transaction")};
    d->txOpen = true;
}

void Session::commit()
{
    // Without an open transaction, commit() and rollback() do nothing.
    if (!d->txOpen)
        return;
    d->commitTransaction();
    d->txOpen = false;
}

void Session::rollback()
{
    if (!d->txOpen)
        return;
    d->rollbackTransaction();
    d->txOpen = false;
}

bool Session::inTransaction() const
{
    return d->txOpen;
}

void Session::setLimits(const SessionLimits& limits)
{
    d->limits = limits;
}

void Session::stop()
{
    d->stopped = true;
    // sqlite3_interrupt aborts the SQLite call now running on this connection; wakeAll makes lock
    // waits recheck their giveUp at once instead of at the next 50 ms slice.
    sqlite3_interrupt(d->db);
    d->locks->wakeAll();
}

} // namespace headoffice
