#include "headoffice/engine/EngineCore.h"

#include "headoffice/engine/ResultRows.h"
#include "headoffice/engine/SqlTokens.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <mutex>
#include <utility>

namespace headoffice {

namespace {

// SQLite's authorizer callback. While authorizing is set, it records every table a statement reads
// and refuses the tables the session may not touch. SQLITE_DENY makes the prepare fail with
// SQLITE_AUTH, which prepare() retries once and lastError maps to ORA-00942; deniedTable keeps the
// name that was refused.
int authorizer(void* p, int action, const char* a1, const char*, const char* dbName, const char* inside)
{
    auto* core = static_cast<EngineCore*>(p);
    if (!core->authorizing)
        return SQLITE_OK;
    // Reads are recorded as "SCHEMA.TABLE" in upper case, before any denial, so a read inside a
    // trigger or view is recorded too.
    if (action == SQLITE_READ && a1) {
        const QString table = sql::asciiUpper(QString::fromUtf8(a1));
        if (dbName) {
            core->preparedReads.insert(sql::asciiUpper(QString::fromUtf8(dbName)) + QLatin1Char('.') + table);
        } else {
            // Without its schema: every table of that name it may be.
            core->preparedReads.insert(QStringLiteral("MAIN.") + table);
            core->preparedReads.insert(QStringLiteral("TEMP.") + table);
            for (const QString& link : core->linkSchemas)
                core->preparedReads.insert(link + QLatin1Char('.') + table);
        }
    }
    // Actions coded inside a trigger or view are allowed; only the statement's own references are
    // checked below.
    if (inside)
        return SQLITE_OK;
    // The engine's record of commits is no table of head office's.
    if ((action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && a1
        && qstrnicmp(a1, "SYS_TX_", 7) == 0
        && !(action == SQLITE_READ && core->overlayReading && qstrnicmp(a1, "SYS_TX_OVL_", 11) == 0)) {
        core->deniedTable = QString::fromUtf8(a1);
        return SQLITE_DENY;
    }
    if (!dbName) {
        // A table read for its rows alone (COUNT(*)) comes without its schema.
        if (action != SQLITE_READ || !a1)
            return SQLITE_OK;
        const QString table = sql::asciiUpper(QString::fromUtf8(a1));
        // A table with no schema passes when it is in main or temp (the empty-string key), is a
        // local name, or is in a link schema the session may use.
        if (core->tablesBySchema.value(QString()).contains(table) || core->localNames.contains(table))
            return SQLITE_OK;
        for (const QString& schema : core->allowedSchemas)
            if (core->tablesBySchema.value(schema).contains(table))
                return SQLITE_OK;
        core->deniedTable = table;
        return SQLITE_DENY;
    }
    switch (action) {
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        const QString schema = sql::asciiUpper(QString::fromUtf8(dbName));
        // Any read or write in a link schema missing from allowedSchemas is refused; main and temp
        // pass here.
        if (core->linkSchemas.contains(schema) && !core->allowedSchemas.contains(schema)) {
            core->deniedTable = QString::fromUtf8(a1 ? a1 : "");
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    default:
        return SQLITE_OK;
    }
}

// How a bound value goes to SQLite; the translator types binds by the same rule.
enum class BindKind { Null, Integer, Real, Date, Blob, Text };

// Decides how a value is bound. Bool and all integer types are Integer, and QDate and QDateTime
// are Date. An empty byte array or an empty string is Null, so QString("") binds as NULL.
BindKind kindOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return BindKind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return BindKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return BindKind::Real;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return BindKind::Date;
    case QMetaType::QByteArray:
        return v.toByteArray().isEmpty() ? BindKind::Null : BindKind::Blob;
    default:
        // Oracle: the empty string is NULL
        return v.toString().isEmpty() ? BindKind::Null : BindKind::Text;
    }
}

int bindRaw(sqlite3_stmt* st, int index, const QVariant& v)
{
    switch (kindOf(v)) {
    case BindKind::Null:
        return sqlite3_bind_null(st, index);
    case BindKind::Integer:
        // A Bool binds as 1 or 0.
        return sqlite3_bind_int64(st, index, v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong());
    case BindKind::Real:
        return sqlite3_bind_double(st, index, v.toDouble());
    case BindKind::Date: {
        // A QDate binds as midnight wall-clock time; every date binds as the text dateText gives.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? wallClock(v.toDate(), QTime(0, 0)) : v.toDateTime();
        return sqlite3_bind_text(st, index, dateText(dt).toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    case BindKind::Blob: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case BindKind::Text: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

// Binds one value. A value the engine will not hold (over kMaxValueBytes) is
// refused as Oracle refuses a bind it cannot convert, never passed on as NULL.
void bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    // SQLITE_TOOBIG comes from the length limit open() sets with kMaxValueBytes.
    const int rc = bindRaw(st, index, v);
    if (rc == SQLITE_TOOBIG)
        throw OraError{1460, QStringLiteral("unimplemented or unreasonable conversion requested")};
    if (rc != SQLITE_OK)
        throw OraError{1460, QStringLiteral("unimplemented or unreasonable conversion requested (%1)")
                                 .arg(QString::fromUtf8(sqlite3_errstr(rc)))};
}

// True when the column's declared type begins with DATE or TIMESTAMP in any case. An expression
// column has no declared type, so it gives false.
bool isDateType(sqlite3_stmt* st, int i)
{
    const char* decl = sqlite3_column_decltype(st, i);
    if (!decl)
        return false;
    const QByteArray d = QByteArray(decl).toUpper();
    return d.startsWith("DATE") || d.startsWith("TIMESTAMP");
}

// Called by SQLite every few hundred virtual-machine steps: a statement over
// its time limit, or of a stopped session, is interrupted (ORA-01013).
int progress(void* p)
{
    return static_cast<const EngineCore*>(p)->timeIsUp() ? 1 : 0;
}

// Finalizes its statement when it goes out of scope; finalizing a null statement does nothing.
struct Stmt
{
    sqlite3_stmt* st = nullptr;
    ~Stmt() { sqlite3_finalize(st); }
};

} // namespace

// The translator's type for a bind, derived from kindOf. Integers and reals are both Number; a
// blob has no type there.
sql::Type bindType(const QVariant& v)
{
    switch (kindOf(v)) {
    case BindKind::Null:
        return sql::Type::Null;
    case BindKind::Integer:
    case BindKind::Real:
        return sql::Type::Number;
    case BindKind::Date:
        return sql::Type::Date;
    case BindKind::Text:
        return sql::Type::Text;
    case BindKind::Blob:
        break;
    }
    return sql::Type::Unknown;
}

// Cached statements go first, and the change log goes before the connection closes, because its
// destructor still uses db to finalize overlay statements and remove its hook.
EngineCore::~EngineCore()
{
    cache.clear();
    if (locks) {
        locks->release(sessionId);
        locks->releaseWriter(sessionId);
    }
    changes.reset();
    if (db)
        sqlite3_close_v2(db);
}

void EngineCore::open(const StoreConfig& cfg)
{
    // SQLite counts its memory under one lock the whole process shares, for
    // every allocation: sessions on several threads would queue there. The
    // count is of no use here. (Too late once SQLite started; then it stays.)
    static std::once_flag noMemoryCount;
    std::call_once(noMemoryCount, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    config = cfg;
    const QByteArray path = cfg.mainDatabase.toUtf8();
    // One thread uses a session at a time (Session::stop() only interrupts,
    // which SQLite allows from any thread): no lock around every call.
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw OraError{12154, QStringLiteral("TNS:could not resolve the connect identifier specified (%1)")
                                  .arg(QString::fromUtf8(sqlite3_errstr(rc)))};
    // Extended result codes let lastError tell SQLITE_BUSY_SNAPSHOT apart from other busy codes.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 10000);
    // Room for up to 125 attached link files.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 125);
    // No value an Oracle statement makes comes near this; it bounds the memory
    // one statement can take.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    // The progress handler runs every 200 virtual-machine steps, so a statement stops soon after
    // its deadline or after stop().
    sqlite3_progress_handler(db, 200, progress, this);
    // A double-quoted name is a name, never a string: an unknown one is an error.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // A sort or a grouping larger than the page cache goes on in temporary
    // files (owner-only, deleted as they are opened) rather than memory, so
    // one statement's memory stays bounded; smaller ones never leave memory.
    exec(QStringLiteral("PRAGMA temp_store=FILE"));
    // Room for a world's pages (a large one is a few MiB), taken only as they are read:
    // a list read again comes from memory, not from the file once more.
    exec(QStringLiteral("PRAGMA cache_size=-32768"));
    for (auto it = cfg.links.cbegin(); it != cfg.links.cend(); ++it) {
        const QString name = sql::asciiUpper(it.key());
        // A link named MAIN or TEMP, or with no name, would clash with SQLite's own schema names.
        if (name.isEmpty() || name == QLatin1String("MAIN") || name == QLatin1String("TEMP"))
            throw OraError{2019, QStringLiteral("connection description for remote database not found")};
        if (!QFileInfo(it.value()).isFile())
            throw OraError{2019, QStringLiteral("connection description for remote database not found (%1)").arg(name)};
        // The file path goes in as a bound parameter, so the path itself needs no quoting.
        exec(QStringLiteral("ATTACH DATABASE ? AS \"%1\"").arg(name), {it.value()});
        linkSchemas.insert(name);
        query(QStringLiteral("PRAGMA \"%1\".journal_mode=WAL").arg(name));
    }
    // Sequences live in main as one row per kind and name; nextSequence and the sequence functions
    // below count there.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS main.SQL_SEQUENCE (SEQ_KIND VARCHAR2(1) NOT NULL, "
                        "SEQ_NAME VARCHAR2(40) NOT NULL, SEQ_VALUE NUMBER NOT NULL, PRIMARY KEY (SEQ_KIND, SEQ_NAME))"));
    // The engine's own record of commits over several files (Transaction.cpp).
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS main.SYS_TX_PENDING (ID INTEGER PRIMARY KEY, REDO BLOB NOT NULL)"));
    // Every file, main and each link, gets its own SYS_TX_APPLIED table.
    for (const QString& file : QStringList{QStringLiteral("main")} + QStringList(linkSchemas.cbegin(), linkSchemas.cend()))
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\".SYS_TX_APPLIED (ID INTEGER PRIMARY KEY)").arg(file));
    // DUAL is a temporary table per connection with exactly one 'X' row; the row is added only
    // when the table is empty, so a repeated open adds no second one.
    exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR2(1))"));
    exec(QStringLiteral("INSERT INTO temp.DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM temp.DUAL)"));
    // Table names are loaded before the authorizer is installed, because the authorizer decides on
    // schema-less reads from them.
    loadTableNames();
    sqlite3_set_authorizer(db, authorizer, this);
    registerFunctions(*this);
    locks = RowLocks::forWorld(cfg.mainDatabase);
    sessionId = RowLocks::newSessionId();
    changes = std::make_unique<ChangeLog>(db);
    // A commit a killed server left between files is finished before this
    // session reads anything; the writer's turn keeps live commits out (and
    // is only asked for when there is a record: a session opens without
    // waiting for another's writing statement).
    if (!query(QStringLiteral("SELECT 1 FROM main.SYS_TX_PENDING LIMIT 1")).isEmpty()
        && locks->acquireWriter(sessionId, QDeadlineTimer(qMax(1, limits.lockWaitMs)), [] { return false; })) {
        try {
            recoverCommits();
        } catch (const OraError&) {
            locks->releaseWriter(sessionId);
            throw;
        }
        locks->releaseWriter(sessionId);
    }
}

// Refuses every statement after stop(). Otherwise it sets the deadline (at least 1 ms) and fixes
// the statement's current time and its text form once, at the start.
void EngineCore::startStatement()
{
    if (stopped.load())
        throw OraError{1013, QStringLiteral("user requested cancel of current operation")};
    deadline = QDeadlineTimer(qMax(1, limits.statementMs));
    now = wallClockNow();
    nowText = dateText(now).toUtf8();
}

// Table and view names of main and temp share the empty-string key; each link's names go under its
// upper-case schema name.
void EngineCore::loadTableNames()
{
    tablesBySchema.clear();
    for (const char* schema : {"main", "temp"})
        for (const QVariantList& r : query(QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type IN ('table','view')").arg(QLatin1String(schema))))
            tablesBySchema[QString()].insert(sql::asciiUpper(r.first().toString()));
    for (const QString& link : linkSchemas)
        for (const QVariantList& r : query(QStringLiteral("SELECT name FROM \"%1\".sqlite_master WHERE type IN ('table','view')").arg(link)))
            tablesBySchema[link].insert(sql::asciiUpper(r.first().toString()));
}

// Adds BEFORE INSERT and BEFORE UPDATE triggers that call ORA_VALUE_TOO_LARGE when a sized
// column's value is too long. The sized types are CHAR(n), CHAR2(n), VARCHAR(n) and VARCHAR2(n),
// and the length is counted in bytes through CAST AS BLOB. For NAME VARCHAR2(40), a 41-byte UTF-8
// value fails, and so do 21 two-byte characters. The triggers are named LEN_<table>_INSERT and
// LEN_<table>_UPDATE; a table with no sized column gets none.
void addLengthChecks(sqlite3* db, const QString& schema, const QString& table)
{
    const QRegularExpression sized(QStringLiteral("^(?:VAR)?CHAR2?\\((\\d+)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    auto fail = [&] { return OraError{600, QStringLiteral("internal error code, arguments: [length checks], [%1]")
                                               .arg(QString::fromUtf8(sqlite3_errmsg(db)))}; };
    const QString prefix = schema.isEmpty() ? QString() : QStringLiteral("\"%1\".").arg(schema);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, QStringLiteral("PRAGMA %1table_info(\"%2\")").arg(prefix, table).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw fail();
    QStringList checks;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString col = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).trimmed();
        const auto m = sized.match(type);
        if (m.hasMatch())
            checks << QStringLiteral("SELECT ORA_VALUE_TOO_LARGE('%1', '%2', length(CAST(NEW.\"%2\" AS BLOB)), %3) "
                                     "WHERE length(CAST(NEW.\"%2\" AS BLOB)) > %3;")
                          .arg(table, col, m.captured(1));
    }
    sqlite3_finalize(st);
    if (checks.isEmpty())
        return;
    for (const char* when : {"INSERT", "UPDATE"}) {
        const QString ddl = QStringLiteral("CREATE TRIGGER %1\"LEN_%2_%3\" BEFORE %3 ON \"%2\" BEGIN %4 END")
                                .arg(prefix, table, QLatin1String(when), checks.join(QLatin1Char(' ')));
        if (sqlite3_exec(db, ddl.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw fail();
    }
}

// Maps a SQLite failure to an Oracle error, in order. First a message already in "ORA-nnnnn: text"
// form keeps its code and text. Next the primary codes for authorization, busy and constraints are
// checked, then specific message texts, then the remaining primary codes. Anything else becomes
// ORA-00600 with the code and message.
OraError EngineCore::lastError(int rc) const
{
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    const QRegularExpression ora(QStringLiteral("^ORA-(\\d{5}): (.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const auto m = ora.match(msg);
    if (m.hasMatch())
        return OraError{m.captured(1).toInt(), m.captured(2)};
    const int primary = rc & 0xff;
    // The trimmed text after the first occurrence of prefix; "UNIQUE constraint failed: T.A" with
    // "failed:" gives "T.A".
    auto after = [&](const char* prefix) { return msg.mid(msg.indexOf(QLatin1String(prefix)) + int(strlen(prefix))).trimmed(); };
    if (primary == SQLITE_AUTH)
        return OraError{942, QStringLiteral("table or view does not exist")};
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        if (rc == SQLITE_BUSY_SNAPSHOT)
            return OraError{8177, QStringLiteral("can't serialize access for this transaction")};
        return OraError{54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
    }
    if (primary == SQLITE_CONSTRAINT) {
        if (msg.contains(QLatin1String("NOT NULL constraint failed"))) {
            // Each part of "T.C" is quoted, giving "T"."C" in the message.
            QStringList parts = after("failed:").split(QLatin1Char('.'));
            for (QString& p : parts)
                p = QLatin1Char('"') + p + QLatin1Char('"');
            return OraError{1400, QStringLiteral("cannot insert NULL into (\"TALLYRA\".%1)").arg(parts.join(QLatin1Char('.')))};
        }
        if (msg.contains(QLatin1String("UNIQUE constraint failed")) || msg.contains(QLatin1String("PRIMARY KEY")))
            return OraError{kUniqueViolationCode,
                            QStringLiteral("unique constraint (TALLYRA.%1) violated").arg(after("failed:"))};
        return OraError{2290, QStringLiteral("check constraint violated (%1)").arg(msg)};
    }
    if (msg.startsWith(QLatin1String("no such table")))
        return OraError{942, QStringLiteral("table or view does not exist")};
    if (msg.startsWith(QLatin1String("no such column")))
        return OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(sql::asciiUpper(after("column:")))};
    if (msg.contains(QLatin1String("has no column named")))
        return OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(sql::asciiUpper(after("column named")))};
    if (msg.startsWith(QLatin1String("no such function")))
        return OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(sql::asciiUpper(after("function:")))};
    if (msg.startsWith(QLatin1String("unknown database")))
        return OraError{942, QStringLiteral("table or view does not exist")};
    if (msg.startsWith(QLatin1String("sub-select returns")))
        return OraError{913, QStringLiteral("too many values")};
    if (msg.contains(QLatin1String("row value misused")))
        return OraError{907, QStringLiteral("missing right parenthesis")};
    if (msg.contains(QLatin1String("no tables specified")))
        return OraError{923, QStringLiteral("FROM keyword not found where expected")};
    if (msg.startsWith(QLatin1String("ambiguous column name")))
        return OraError{918, QStringLiteral("column ambiguously defined")};
    if (msg.startsWith(QLatin1String("wrong number of arguments")))
        return OraError{909, QStringLiteral("invalid number of arguments")};
    // A message containing "has " gives 913; the other value-count messages give 947.
    if (msg.contains(QLatin1String("values were supplied")) || msg.contains(QLatin1String("values for")))
        return OraError{msg.contains(QLatin1String("has ")) ? 913 : 947, QStringLiteral("too many values")};
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input")))
        return OraError{933, QStringLiteral("SQL command not properly ended (%1)").arg(msg)};
    if (msg.contains(QLatin1String("misuse of aggregate")))
        return OraError{934, QStringLiteral("group function is not allowed here")};
    // Checked after the specific texts above, so a message that also names GROUP BY but matched
    // earlier keeps that earlier mapping.
    if (msg.contains(QLatin1String("GROUP BY")))
        return OraError{979, QStringLiteral("not a GROUP BY expression")};
    if (primary == SQLITE_READONLY)
        return OraError{16000, QStringLiteral("database open for read-only access")};
    if (primary == SQLITE_NOMEM)
        return OraError{4030, QStringLiteral("out of process memory when trying to allocate memory")};
    if (primary == SQLITE_FULL)
        return OraError{1652, QStringLiteral("unable to extend temp segment")};
    if (primary == SQLITE_TOOBIG)
        return OraError{1489, QStringLiteral("result of string concatenation is too long")};
    if (primary == SQLITE_INTERRUPT)
        return OraError{1013, QStringLiteral("user requested cancel of current operation")};
    return OraError{600, QStringLiteral("internal error code, arguments: [sqlite %1], [%2]").arg(rc).arg(msg)};
}

// Runs one of the engine's own statements and returns all of its rows as QVariants. The authorizer
// is off while preparing, so the engine's SYS_TX_ tables pass, and is restored afterwards. Date
// columns are decided once from the declared types.
QList<QVariantList> EngineCore::query(const QString& sqlText, const QVariantList& args)
{
    Stmt s;
    const QByteArray text = sqlText.toUtf8();
    const bool wasAuthorizing = authorizing;
    authorizing = false;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s.st, nullptr);
    authorizing = wasAuthorizing;
    if (rc != SQLITE_OK)
        throw lastError(rc);
    for (int i = 0; i < args.size(); ++i)
        bindValue(s.st, i + 1, args[i]);
    QList<QVariantList> rows;
    const int n = sqlite3_column_count(s.st);
    QList<bool> dates;
    for (int i = 0; i < n; ++i)
        dates << isDateType(s.st, i);
    ValueRef value;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            readValue(s.st, i, dates[i], &value);
            row << toVariant(value);
        }
        rows << row;
    }
    if (rc != SQLITE_DONE)
        throw lastError(rc);
    return rows;
}

qint64 EngineCore::exec(const QString& sqlText, const QVariantList& args)
{
    // sqlite3_changes64 counts the rows changed by the last INSERT, UPDATE or DELETE, so the
    // result means something only after one of those.
    query(sqlText, args);
    return sqlite3_changes64(db);
}

ExecResult EngineCore::run(const QString& sqlText, const QList<Bind>& binds, RowSink* sink, const QList<bool>& dateColumns)
{
    Stmt s;
    // The statement is finalized by Stmt when run returns or throws.
    s.st = prepare(sqlText);
    return step(s.st, binds, sink, dateColumns);
}

sqlite3_stmt* EngineCore::prepare(const QString& sqlText)
{
    Stmt s;
    const QByteArray text = sqlText.toUtf8();
    const char* tail = nullptr;
    // Cleared before each prepare so they describe only this statement.
    deniedTable.clear();
    preparedReads.clear();
    authorizing = true;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s.st, &tail);
    authorizing = false;
    // A denial may come from names read before another connection created the table, so the names
    // are read again and the statement is prepared once more.
    if ((rc & 0xff) == SQLITE_AUTH) {
        // Another connection may have created the table since the names were read.
        loadTableNames();
        deniedTable.clear();
        authorizing = true;
        rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s.st, &tail);
        authorizing = false;
    }
    if (rc != SQLITE_OK)
        throw lastError(rc);
    // Text that holds no statement, such as whitespace or only a comment, compiles to a null
    // statement.
    if (!s.st)
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    // Text left after the first statement means more than one statement was sent.
    if (tail && QByteArray(tail).trimmed().size() > 0)
        throw OraError{933, QStringLiteral("SQL command not properly ended")};
    // Ownership passes to the caller, which must finalize the statement.
    return std::exchange(s.st, nullptr);
}

// Binds by name, sends the rows to the sink (or into result.rows), and fills rowsAffected. When
// cached is given, a statement SQLite prepared again, or a failure after the schema changed,
// throws kStaleStatementCode instead of the result.
ExecResult EngineCore::step(sqlite3_stmt* st, const QList<Bind>& binds, RowSink* sink, const QList<bool>& dateColumns,
                            CachedQuery* cached)
{
    // A statement is reset whatever happens: one left open would hold its
    // read transaction, and the session would go on seeing an old state.
    struct Reset
    {
        sqlite3_stmt* st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};

    const int params = sqlite3_bind_parameter_count(st);
    QVarLengthArray<bool, 16> used(binds.size());
    std::fill(used.begin(), used.end(), false);
    for (int i = 1; i <= params; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        // SQLite gives the parameter's name with its prefix character, which is skipped; ":ID" is
        // matched by a bind named "id", since bind names are compared in upper case.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        qsizetype found = -1;
        for (qsizetype b = 0; b < binds.size(); ++b)
            if (sql::asciiUpper(binds[b].name) == name)
                found = b;
        if (found < 0)
            throw OraError{1008, QStringLiteral("not all variables bound")};
        // Every bind of that name is used (the last one gives the value).
        for (qsizetype b = 0; b < binds.size(); ++b)
            if (sql::asciiUpper(binds[b].name) == name)
                used[b] = true;
        bindValue(st, i, binds[found].value);
    }
    // A bind that matches no parameter of the statement is an error, as on Oracle.
    for (bool u : used)
        if (!u)
            throw OraError{1036, QStringLiteral("illegal variable name/number")};

    ExecResult result;
    const int n = sqlite3_column_count(st);
    QVarLengthArray<bool, 64> dates(n);
    for (int i = 0; i < n; ++i) {
        result.columns << QString::fromUtf8(sqlite3_column_name(st, i));
        // The caller's date flags are used only when there is one per column; otherwise they come
        // from the declared types.
        dates[i] = dateColumns.size() == n ? dateColumns[i] : isDateType(st, i);
    }
    ResultRows own(result.rows);
    RowSink& rows = sink ? *sink : own;
    // Only a statement with columns starts a result; DML gives the sink nothing.
    if (n > 0)
        rows.start(result.columns);
    QVarLengthArray<ValueRef, 64> values(n);
    // Every row goes to the client in one answer: a result larger than the
    // session may hold is refused rather than built (and the answer with it).
    qint64 bytes = 0;
    int rc = sqlite3_step(st);
    if (cached) {
        const OraError stale{kStaleStatementCode, QStringLiteral("statement prepared again")};
        // The reprepare count of a cached statement changes when SQLite compiles it again, for
        // instance after another connection changed the schema.
        if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != cached->reprepares)
            throw stale;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const OraError failed = lastError(rc);  // before other statements replace SQLite's message
            throw schemaVersions() != cached->schemaVersions ? stale : failed;
        }
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        // The byte count covers every row so far, and is checked before the row reaches the sink,
        // so an oversized result fails before its last row is handed on.
        for (int i = 0; i < n; ++i)
            bytes += readValue(st, i, dates[i], &values[i]);
        if (bytes > limits.resultBytes)
            throw OraError{4030, QStringLiteral("out of process memory when trying to allocate %1 bytes (a result over %2 bytes)")
                                     .arg(bytes)
                                     .arg(limits.resultBytes)};
        rows.row(values.data(), n);
    }
    if (rc != SQLITE_DONE)
        throw lastError(rc);
    // A statement without columns reports its changed row count. A writing statement with columns
    // (RETURNING) and a query keep -1.
    if (n == 0 || !sqlite3_stmt_readonly(st))
        result.rowsAffected = n == 0 ? sqlite3_changes64(db) : -1;
    return result;
}

// One schema version per attached database, in list order; step compares them with the versions
// stored when a statement was cached.
QList<int> EngineCore::schemaVersions()
{
    QList<int> versions;
    for (const QVariantList& r : query(QStringLiteral("SELECT name FROM pragma_database_list ORDER BY seq")))
        versions << query(QStringLiteral("PRAGMA \"%1\".schema_version").arg(r.first().toString())).value(0).value(0).toInt();
    return versions;
}

qint64 EngineCore::nextSequence(const QString& kind, const QString& name)
{
    // A single upsert: the first call for a kind and name gives 1 and each later call one more,
    // read back through RETURNING.
    const auto rows = query(QStringLiteral("INSERT INTO main.SQL_SEQUENCE (SEQ_KIND,SEQ_NAME,SEQ_VALUE) VALUES (?,?,1) "
                                           "ON CONFLICT (SEQ_KIND,SEQ_NAME) DO UPDATE SET SEQ_VALUE=SEQ_VALUE+1 "
                                           "RETURNING SEQ_VALUE"),
                            {kind, name});
    return rows.isEmpty() ? 0 : rows.first().first().toLongLong();
}

namespace {
OraError noSequence()
{
    return OraError{2289, QStringLiteral("sequence does not exist")};
}
} // namespace

qint64 EngineCore::sequenceNextValue(const QString& name)
{
    // Only an existing sequence row of kind 'S' is advanced. No row means no such sequence; the
    // new value is kept for CURRVAL in this session.
    const auto rows = query(QStringLiteral("UPDATE main.SQL_SEQUENCE SET SEQ_VALUE=SEQ_VALUE+1 "
                                           "WHERE SEQ_KIND='S' AND SEQ_NAME=? RETURNING SEQ_VALUE"),
                            {name});
    if (rows.isEmpty())
        throw noSequence();
    const qint64 value = rows.first().first().toLongLong();
    sequenceValues.insert(name, value);
    return value;
}

qint64 EngineCore::sequenceCurrentValue(const QString& name)
{
    // The existence check comes first, so an unknown sequence gives ORA-02289 before the
    // not-yet-defined ORA-08002.
    if (query(QStringLiteral("SELECT 1 FROM main.SQL_SEQUENCE WHERE SEQ_KIND='S' AND SEQ_NAME=?"), {name}).isEmpty())
        throw noSequence();
    const auto it = sequenceValues.constFind(name);
    if (it == sequenceValues.constEnd())
        throw OraError{8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(name)};
    return *it;
}

QList<sql::ColumnInfo> EngineCore::columnsOf(const QString& schema, const QString& table)
{
    // The engine's own tables (records of commits, a transaction's overlays) are no one's to name.
    if (table.startsWith(QLatin1String("SYS_TX_"), Qt::CaseInsensitive))
        return {};
    // Without a schema, main is tried before temp, and the first one with any columns wins.
    const QStringList schemas = schema.isEmpty() ? QStringList{QStringLiteral("main"), QStringLiteral("temp")} : QStringList{schema};
    for (const QString& s : schemas) {
        QList<sql::ColumnInfo> cols;
        // Double quotes in the table name are doubled before it is quoted.
        for (const QVariantList& row : query(QStringLiteral("PRAGMA \"%1\".table_info(\"%2\")").arg(s, QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")))))
            cols << sql::ColumnInfo{row.value(1).toString(), sql::typeOfDeclaration(row.value(2).toString())};
        if (!cols.isEmpty())
            return cols;
    }
    return {};
}

} // namespace headoffice
