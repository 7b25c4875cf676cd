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
    ExecResult execute(const QString& text, const QList<Bind>& binds);
};

ExecResult Session::Impl::execute(const QString& text, const QList<Bind>& binds)
{
    startStatement();
    const QList<sql::Token> tokens = sql::tokenize(text);
    if (tokens.isEmpty())
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    const sql::Token& verb = tokens.first();
    if (verb.isWord("BEGIN") || verb.isWord("DECLARE"))
        return runPlsqlBlock(*this, tokens, binds);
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
    sql::RewriteContext ctx;
    ctx.hasLink = [this](const QString& l) { return linkSchemas.contains(l); };
    ctx.columnTypesOf = [this](const QString& s, const QString& t) { return columnsOf(s, t); };
    ctx.bindType = [&binds](const QString& name) {
        for (const Bind& b : binds)
            if (sql::asciiUpper(b.name) == name)
                return bindType(b.value);
        return sql::Type::Unknown;
    };
    ctx.now = now;
    const sql::Rewritten rw = sql::rewrite(tokens, ctx);
    allowedSchemas = rw.links;
    localNames = rw.localNames;
    if (rw.kind != sql::StatementKind::Ddl) {
        QList<bool> dates;
        for (const sql::ColumnInfo& c : rw.columns)
            dates << (c.type == sql::Type::Date);
        const bool writes = rw.kind == sql::StatementKind::Dml || rw.usesSequence;
        try {
            return runStatement(writes ? Mode::Write : Mode::Read, [&] { return run(rw.sql, binds, dates); });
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
    // is committed at once.
    if (txOpen)
        commitTransaction();
    ExecResult result = runStatement(Mode::WriteNow, [&] {
        ExecResult r = run(rw.sql, binds);
        if (tokens.size() > 2 && tokens[0].isWord("CREATE") && tokens[1].isWord("TABLE"))
            addLengthChecks(db, QString(), tokens[2].kind == sql::TokKind::QuotedIdent ? sql::unquote(tokens[2].text) : tokens[2].text);
        return r;
    });
    loadTableNames();
    result.rowsAffected = 0;
    return result;
}

Session::Session(const StoreConfig& config) : d(std::make_unique<Impl>())
{
    try {
        d->open(config);
    } catch (const OraError&) {
        throw;
    } catch (const std::exception& e) {
        throw OraError{600, QStringLiteral("internal error code, arguments: [open], [%1]").arg(QString::fromUtf8(e.what()))};
    }
}

Session::~Session() = default;

ExecResult Session::execute(const QString& sql, const QList<Bind>& binds)
{
    struct Running
    {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(d->statementRunning);
    try {
        return d->execute(sql, binds);
    } catch (const OraError&) {
        throw;
    } catch (const std::exception& e) {
        throw OraError{600, QStringLiteral("internal error code, arguments: [execute], [%1]").arg(QString::fromUtf8(e.what()))};
    }
}

void Session::begin()
{
    if (d->txOpen)
        throw OraError{1453, QStringLiteral("SET TRANSACTION must be first statement of transaction")};
    d->txOpen = true;
}

void Session::commit()
{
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
    sqlite3_interrupt(d->db);
    d->locks->wakeAll();
}

} // namespace headoffice
