/*
 * Turns one tokenized Oracle statement into SQLite text. An empty statement, a trailing semicolon
 * and a few lock and transaction verbs are refused first. CREATE and DROP are then copied token by
 * token through ddl(). Every other statement is parsed with parseStatement and passed to
 * translate(). rewrite() turns the caller's RewriteContext into a TranslateContext, supplying
 * defaults for the column and bind-type callbacks, and copies the Translation's SQL, links, local
 * names, sequence flag and columns into the Rewritten result; every refusal is a thrown OraError.
 */
#include "headoffice/engine/SqlRewriter.h"

#include "headoffice/engine/Engine.h"
#include "headoffice/engine/SqlParser.h"

namespace headoffice::sql {

namespace {

// Builds ORA-03001 from the form alone, so a caller passes text such as "LOCK statements" and the
// fixed prefix is added here.
OraError unimplemented(const QString& what)
{
    return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
}

// CREATE TABLE / [UNIQUE] INDEX and DROP TABLE / INDEX, as written: Oracle's
// types are SQLite's too. Unquoted names are upper case, as Oracle keeps them.
QString ddl(const QList<Token>& tokens)
{
    // Index of the object keyword: 2 after CREATE UNIQUE (CREATE UNIQUE INDEX i ...), otherwise 1.
    // The size test guarantees tokens[1] exists before it is read.
    const int object = tokens.size() > 2 && tokens[1].isWord("UNIQUE") ? 2 : 1;
    // DROP must have its object at index 1, so DROP UNIQUE INDEX is refused along with every
    // verb/object pair not listed here.
    const bool ok = tokens.size() > object
        && ((tokens[0].isWord("CREATE") && (tokens[object].isWord("TABLE") || tokens[object].isWord("INDEX")))
            || (tokens[0].isWord("DROP") && object == 1 && (tokens[1].isWord("TABLE") || tokens[1].isWord("INDEX"))));
    // The message names the verb and, when present, the object word: CREATE VIEW v gives
    // "unimplemented feature: CREATE VIEW".
    if (!ok)
        throw unimplemented(QStringLiteral("%1 %2").arg(tokens[0].upper, tokens.size() > object ? tokens[object].upper : QString()));
    // Spacing as written: a column's type (VARCHAR2(12)) is read back from it.
    QString out;
    for (const Token& t : tokens) {
        QString text = t.text;
        switch (t.kind) {
        // A bind anywhere in DDL is ORA-01027, checked token by token while the text is built.
        case TokKind::Bind:
            throw OraError{1027, QStringLiteral("bind variables not allowed for data definition operations")};
        case TokKind::String:
            // An empty literal becomes NULL, as Oracle treats '' as null; the spaces around it
            // keep it apart from its neighbours.
            if (t.text == QLatin1String("''"))
                text = QStringLiteral(" NULL ");
            break;
        case TokKind::Word:
            // Unquoted names are emitted upper case; quoted identifiers fall to the default case
            // and keep their text and case.
            text = t.upper;
            break;
        case TokKind::Op:
            // A database link (table@LINK) in DDL is ORA-02021.
            if (t.isOp("@"))
                throw OraError{2021, QStringLiteral("DDL operations are not allowed on a remote database")};
            if (t.isOp(";"))
                throw OraError{911, QStringLiteral("invalid character")};
            break;
        default:
            break;
        }
        // At most one space is written where the source had any, and never before the first token,
        // so VARCHAR2(12) stays in one piece.
        if (t.spaceBefore && !out.isEmpty())
            out += QLatin1Char(' ');
        out += text;
    }
    return out;
}

} // namespace

// The checks run in order: empty input, then a trailing ';', then the refused verbs. So "LOCK
// TABLE t;" reports ORA-00911, not the unimplemented verb.
Rewritten rewrite(const QList<Token>& tokens, const RewriteContext& ctx)
{
    if (tokens.isEmpty())
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    if (tokens.last().isOp(";"))
        throw OraError{911, QStringLiteral("invalid character")};
    const QString& verb = tokens.first().upper;
    // Oracle statements about locks and transactions the stand-in does not imitate.
    if (verb == QLatin1String("LOCK") || verb == QLatin1String("SET") || verb == QLatin1String("SAVEPOINT")
        || verb == QLatin1String("MERGE") || verb == QLatin1String("ALTER") || verb == QLatin1String("TRUNCATE"))
        throw unimplemented(QStringLiteral("%1 statements").arg(verb));
    Rewritten r;
    // DDL skips parsing and translation; links, columns and the flags of Rewritten keep their
    // defaults.
    if (verb == QLatin1String("CREATE") || verb == QLatin1String("DROP")) {
        r.kind = StatementKind::Ddl;
        r.sql = ddl(tokens);
        return r;
    }
    const Statement st = parseStatement(tokens, ctx.hasLink);
    TranslateContext tc;
    // A typed column callback is used as given. Otherwise names from columnsOf are wrapped with
    // Type::Unknown, and with neither callback every table has no columns. ctx is captured by
    // reference, which holds only while tc does not outlive this call.
    if (ctx.columnTypesOf) {
        tc.columnsOf = ctx.columnTypesOf;
    } else {
        tc.columnsOf = [&ctx](const QString& schema, const QString& table) {
            QList<ColumnInfo> columns;
            if (ctx.columnsOf)
                for (const QString& n : ctx.columnsOf(schema, table))
                    columns << ColumnInfo{n, Type::Unknown};
            return columns;
        };
    }
    // Without bindType every bind is Unknown, so translation adds no conversion around it.
    tc.bindType = ctx.bindType ? ctx.bindType : [](const QString&) { return Type::Unknown; };
    tc.tableSql = ctx.tableSql;
    const Translation t = translate(st, tokens, tc);
    // Only a SELECT is a Query; every other parsed statement, UPDATE included, is Dml.
    r.kind = st.kind == Statement::Select ? StatementKind::Query : StatementKind::Dml;
    r.isUpdate = st.kind == Statement::UpdateTable;
    r.sql = t.sql;
    r.links = t.links;
    r.localNames = t.localNames;
    r.usesSequence = t.usesSequence;
    r.columns = t.columns;
    return r;
}

} // namespace headoffice::sql
