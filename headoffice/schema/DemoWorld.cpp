#include "headoffice/schema/DemoWorld.h"

#include "headoffice/engine/EngineCore.h"
#include "headoffice/engine/SqlTokens.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace headoffice {

const QMap<QString, QString>& schemaScripts();  // generated from the *.sql files

namespace {

// Links of the demo world and the schema script of the database behind each.
const QList<QPair<QString, QString>>& demoLinks()
{
    // The three ERP links share erp.sql, so their files start with identical schemas.
    static const QList<QPair<QString, QString>> links = {
        {QStringLiteral("ERP_SEOUL"), QStringLiteral("erp.sql")},
        {QStringLiteral("ERP_BUSAN"), QStringLiteral("erp.sql")},
        {QStringLiteral("ERP_RETAIL"), QStringLiteral("erp.sql")},
        {QStringLiteral("LEDGROVEUSER"), QStringLiteral("ledgrove.sql")},
    };
    return links;
}

// Owns one SQLite connection for the build steps that bypass the engine; the destructor closes it
// even when a method throws.
class Db
{
public:
    explicit Db(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail();
        registerLengthCheck(m_db);
    }
    ~Db() { sqlite3_close_v2(m_db); }
    // On failure the SQLite message is copied and freed before the throw, so the error buffer does
    // not outlive the call.
    void exec(const QString& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            throw OraError{600, QStringLiteral("internal error code, arguments: [schema], [%1]").arg(msg)};
        }
    }
    // Every column comes back as text, and stepping stops at the first result that is not a row.
    QList<QStringList> rows(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            fail();
        QList<QStringList> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList r;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << r;
        }
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail() const
    {
        throw OraError{600, QStringLiteral("internal error code, arguments: [schema], [%1]")
                                .arg(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "open failed"))};
    }

private:
    sqlite3* m_db = nullptr;
};

// Lists every user table, skipping SQLite's own sqlite_ tables, and hands each to the engine's
// addLengthChecks; the qualified name reaches that function instead of this local overload.
void addLengthChecks(Db& db)
{
    const auto tables = db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    for (const QStringList& t : tables)
        headoffice::addLengthChecks(db.handle(), QString(), t.first());
}

void createFile(const QString& path, const QString& scriptName)
{
    // Removing the WAL, shared-memory and journal companions too keeps an earlier database's
    // leftovers from being applied to the new file.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    Db db(path);
    // WAL mode is set before the schema, and the checks are added only after the script has
    // created the tables.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.exec(schemaScripts().value(scriptName));
    addLengthChecks(db);
}

// COMPUTER_NAME is bound only for statements whose text mentions :COMPUTER_NAME, so other
// statements get no unused bind.
void runScript(Session& s, const QString& script, const QString& computerName)
{
    for (const QString& stmt : splitScript(script)) {
        QList<Bind> binds;
        if (stmt.contains(QLatin1String(":COMPUTER_NAME")))
            binds << Bind{QStringLiteral("COMPUTER_NAME"), computerName};
        s.execute(stmt, binds);
    }
}

} // namespace

// Only semicolon tokens from the tokenizer split the script, and each statement runs from its
// first token up to its semicolon. For "A; B" the result is "A" and "B", because the last
// statement has no semicolon and runs to the end. Two semicolons in a row give an empty entry.
QStringList splitScript(const QString& script)
{
    QStringList out;
    const QList<sql::Token> tokens = sql::tokenize(script);
    int start = -1;
    for (const sql::Token& t : tokens) {
        if (start < 0)
            start = t.pos;
        if (t.isOp(";")) {
            out << script.mid(start, t.pos - start).trimmed();
            start = -1;
        }
    }
    if (start >= 0)
        out << script.mid(start).trimmed();
    return out;
}

StoreConfig worldConfig(const QString& dir)
{
    StoreConfig c;
    c.mainDatabase = QDir(dir).filePath(QStringLiteral("headoffice.sqlite"));
    for (const auto& link : demoLinks())
        c.links.insert(link.first, QDir(dir).filePath(link.first + QStringLiteral(".sqlite")));
    return c;
}

StoreConfig createEmptyWorld(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw OraError{600, QStringLiteral("internal error code, arguments: [schema], [cannot create %1]").arg(dir)};
    const StoreConfig c = worldConfig(dir);
    // Each file is recreated from scratch, so calling this on an existing world discards that
    // world's data.
    createFile(c.mainDatabase, QStringLiteral("headoffice.sql"));
    for (const auto& link : demoLinks())
        createFile(c.links.value(link.first), link.second);
    return c;
}

QString demoComputerName(const QString& hostName)
{
    // The console knows its computer by the host name up to the first dot, at
    // most 15 characters; bind the demo slots to that same name.
    const QString name = hostName.trimmed().section(QLatin1Char('.'), 0, 0).left(15);
    // For example, " pos7.branch.local" gives "pos7", while a blank name or one starting with a
    // dot gives kDemoComputerName.
    return name.isEmpty() ? kDemoComputerName : name;
}

StoreConfig createDemoWorld(const QString& dir, const QString& computerName)
{
    const StoreConfig c = createEmptyWorld(dir);
    // The demo rows go through an engine Session in one transaction, so a failing statement throws
    // before commit is reached.
    Session s(c);
    s.begin();
    runScript(s, schemaScripts().value(QStringLiteral("demo.sql")), demoComputerName(computerName));
    s.commit();
    return c;
}

StoreConfig createLargeWorld(const QString& dir, int slotCount, const QString& computerName)
{
    const StoreConfig c = createDemoWorld(dir, computerName);
    // Generated rows skip the engine. They go straight into the main file in one SQLite
    // transaction, and two prepared statements are reused for every row.
    Db db(c.mainDatabase);
    db.exec(QStringLiteral("BEGIN"));
    static const char* const vendors[] = {"V0100", "V0110", "V0111", "V0112", "V0120", "V0210"};
    static const char* const brands[] = {"B001", "B003", "B004", "B006"};
    static const int states[] = {1, 2, 3, 4, 9};
    sqlite3_stmt* store = nullptr;
    sqlite3_stmt* slot = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO ECM_STORE_INFO (STORE_IDX, STORE_CD, STORE_NM, VENDOR_IDX, BRAND_IDX, CEO_NM, BIZ_NO, "
                       "TEL_NO, ZIP_NO, ADDR, STORE_USE, MNG_EMPLOYEE_IDX, VAN_ID, CREATE_DATE, MNG_VENDOR_IDX, DELETE_YN) "
                       "VALUES (?1, ?1, ?2, ?3, ?4, '대량주', ?5, '02-000-0000', '06000', '서울특별시 강남구 대량로 1', "
                       "'Y', 'E0007', 'VAN999', '2024-01-01 09:00:00', ?6, ?7)",
                       -1, &store, nullptr);
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO ECM_AUTH_CONFIRM (AUTHCONFIRM_IDX, CREATE_DATE, STATE, CREATE_SEQ, EMPLOYEE_IDX, "
                       "AUTH_STORE_IDX, OWNER_COMPUTER, POS_NO, POS_VERSION, POS_VERSION_MAJOR, POS_VERSION_MINOR, UPDATE_DATE) "
                       "VALUES (?1, '2024-01-02 09:00:00', ?2, ?3, 'E0002', ?4, ?5, ?6, 'POS 5.3', ?7, 3, '2024-01-02 09:00:00')",
                       -1, &slot, nullptr);
    if (!store || !slot) {
        sqlite3_finalize(store);
        sqlite3_finalize(slot);
        db.fail();
    }
    const QByteArray computer = demoComputerName(computerName).toUtf8();
    // Stores hold four slots each, rounded up. A slotCount of 10 gives 3 stores, and the third
    // store gets only slots 8 and 9 because the inner loop stops at slotCount.
    const int stores = (slotCount + 3) / 4;
    bool ok = true;
    for (int i = 0; i < stores && ok; ++i) {
        const QByteArray idx = QStringLiteral("L%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray name = QStringLiteral("대량매장 %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray biz = QStringLiteral("%1").arg(1000000000 + i).toUtf8();
        sqlite3_bind_text(store, 1, idx.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(store, 2, name.constData(), -1, SQLITE_TRANSIENT);
        // Vendor, brand and deleted flag cycle with the store number. Store 13 gets vendor V0110,
        // brand B003 and managing vendor V0111 ((13/6)%6 = 2), and stores 49, 99 and so on are
        // marked deleted.
        sqlite3_bind_text(store, 3, vendors[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(store, 4, brands[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(store, 5, biz.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(store, 6, vendors[(i / 6) % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(store, 7, i % 50 == 49 ? "Y" : "N", -1, SQLITE_STATIC);
        ok = sqlite3_step(store) == SQLITE_DONE;
        sqlite3_reset(store);
        for (int p = 0; p < 4 && ok && i * 4 + p < slotCount; ++p) {
            const int n = i * 4 + p;
            const QByteArray sidx = QStringLiteral("L%1").arg(n, 8, 10, QLatin1Char('0')).toUtf8();
            const QByteArray pos = QStringLiteral("%1").arg(p + 1, 2, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_text(slot, 1, sidx.constData(), -1, SQLITE_TRANSIENT);
            // Slot 7 gets state states[2] = 3 and major version 2; POS numbers run from 01 to 04
            // within each store.
            sqlite3_bind_int(slot, 2, states[n % 5]);
            sqlite3_bind_int(slot, 3, p + 1);
            sqlite3_bind_text(slot, 4, idx.constData(), -1, SQLITE_TRANSIENT);
            // The owner cycles with n % 3: no owner, this computer's name, or COUNTER-2.
            if (n % 3 == 0)
                sqlite3_bind_null(slot, 5);
            else
                sqlite3_bind_text(slot, 5, n % 3 == 1 ? computer.constData() : "COUNTER-2", -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(slot, 6, pos.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(slot, 7, n % 5);
            ok = sqlite3_step(slot) == SQLITE_DONE;
            sqlite3_reset(slot);
        }
    }
    sqlite3_finalize(store);
    sqlite3_finalize(slot);
    // A failed step ends both loops, and the throw comes before COMMIT, so the transaction is left
    // uncommitted when the Db closes.
    if (!ok)
        db.fail();
    db.exec(QStringLiteral("COMMIT"));
    return c;
}

} // namespace headoffice
