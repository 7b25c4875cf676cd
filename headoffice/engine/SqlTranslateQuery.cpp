// Queries, their FROM clauses and result columns, and INSERT, UPDATE, DELETE.

#include "headoffice/engine/SqlParser.h"
#include "headoffice/engine/SqlTranslator.h"

namespace headoffice::sql {

namespace {

// Turns a parsed statement into SQLite text plus its result columns. translate creates one
// Translator per statement. A SELECT goes through query, which registers WITH members in a Scope
// chained by parent and translates each term through block. block resolves FROM through
// tableSource, builds the select list, rewrites ROWNUM in WHERE as a LIMIT or a counter, and
// checks grouping. query then merges the terms' column types and appends orderBy. INSERT, UPDATE
// and DELETE go through dml. All of these add to the shared m_out (links, localNames,
// usesSequence) and draw numbers from m_generated. This helper returns the upper-cased names that
// occur more than once; for example, columns a, A and b give {A}.
QSet<QString> duplicates(const QList<ColumnInfo>& columns)
{
    QSet<QString> seen;
    QSet<QString> twice;
    for (const ColumnInfo& c : columns) {
        const QString n = asciiUpper(c.name);
        if (seen.contains(n))
            twice.insert(n);
        seen.insert(n);
    }
    return twice;
}

// Searches the innermost scope first, so an inner WITH name hides an outer one of the same
// spelling. The name is matched exactly.
const Source* findCte(const Scope& s, const QString& name)
{
    for (const Scope* sc = &s; sc; sc = sc->parent) {
        const auto it = sc->ctes.constFind(name);
        if (it != sc->ctes.cend())
            return &it.value();
    }
    return nullptr;
}

// Matches names case-insensitively and skips names starting with "__". The first match wins.
const ColumnInfo* findColumn(const QList<ColumnInfo>& columns, const QString& name)
{
    for (const ColumnInfo& c : columns)
        if (!c.name.startsWith(QLatin1String("__")) && asciiUpper(c.name) == asciiUpper(name))
            return &c;
    return nullptr;
}

// Gives the quoted name, prefixed by the quoted schema and a dot when a schema is given.
QString tableName(const TableRef& t)
{
    return (t.schema.isEmpty() ? QString() : quoteIdent(t.schema) + QLatin1Char('.')) + quoteIdent(t.name);
}

} // namespace

Translation translate(const Statement& statement, const QList<Token>& tokens, const TranslateContext& ctx)
{
    // A fresh Translator per statement means m_out and the counters start empty.
    Translator t(tokens, ctx);
    return t.statement(statement);
}

Translation Translator::statement(const Statement& st)
{
    if (st.kind != Statement::Select)
        return dml(st);
    const QueryOut q = query(*st.query, nullptr);
    m_out.sql = q.sql;
    m_out.columns = q.columns;
    return m_out;
}

// Returns the source's columns and writes its FROM-clause text into *sql.
Source Translator::tableSource(const TableRef& t, const Scope& s, QString* sql)
{
    Source src;
    if (t.kind == TableRef::Subquery) {
        // An inline view sees the enclosing WITH names, not its neighbours.
        const QueryOut q = query(*t.query, s.parent);
        src.qualifier = t.alias;
        // A subquery without an alias gets a generated name such as "__S3", numbered from
        // m_generated.
        src.sqlRef = quoteIdent(t.alias.isEmpty() ? QStringLiteral("__S%1").arg(++m_generated) : t.alias);
        src.columns = q.columns;
        src.ambiguous = q.ambiguous;
        *sql = QLatin1Char('(') + q.sql + QStringLiteral(") ") + src.sqlRef;
        return src;
    }
    src.qualifier = t.alias.isEmpty() ? t.name : t.alias;
    src.sqlRef = quoteIdent(src.qualifier);
    // A table is taken for a WITH member only when no schema is written.
    if (t.schema.isEmpty()) {
        if (const Source* cte = findCte(s, t.name)) {
            src.columns = cte->columns;
            src.ambiguous = cte->ambiguous;
            *sql = quoteIdent(t.name) + QLatin1Char(' ') + src.sqlRef;
            return src;
        }
    } else {
        // A schema-qualified name is recorded in m_out.links.
        m_out.links.insert(t.schema);
    }
    src.columns = m_ctx.columnsOf(t.schema, t.name);
    // A table the context reports no columns for is treated as missing.
    if (src.columns.isEmpty())
        throw OraError{942, QStringLiteral("table or view does not exist")};
    *sql = tableText(t) + QLatin1Char(' ') + src.sqlRef;
    return src;
}

QString Translator::tableText(const TableRef& t) const
{
    // A non-empty text from the context's tableSql hook replaces the quoted name.
    const QString instead = m_ctx.tableSql ? m_ctx.tableSql(t.schema, t.name) : QString();
    return instead.isEmpty() ? tableName(t) : instead;
}

QString Translator::from(const QList<FromItem>& items, Scope& s)
{
    QStringList parts;
    for (const FromItem& item : items) {
        QString sql;
        // Each source is appended before its ON clause is translated, so the clause resolves
        // against the sources to its left and the joined one itself.
        s.sources << tableSource(item.table, s, &sql);
        for (const Join& j : item.joins) {
            if (!j.using_.isEmpty())
                throw unimplementedForm(QStringLiteral("JOIN ... USING"));
            QString joined;
            s.sources << tableSource(j.table, s, &joined);
            sql += QStringLiteral(" %1 JOIN %2").arg(j.type, joined);
            if (j.on) {
                // The ROWNUM text is emptied while ON is translated, then restored.
                const QString rownum = std::exchange(s.rownumSql, QString());
                sql += QStringLiteral(" ON ") + condition(*j.on, s).sql;
                s.rownumSql = rownum;
            }
        }
        parts << sql;
    }
    return parts.join(QStringLiteral(", "));
}

// Translates one SELECT block and returns its text, columns and duplicated names. The ROWNUM bound
// goes to *limit, and the scope goes to *blockScope for orderBy. FROM is translated first so later
// clauses resolve against its sources.
QueryOut Translator::block(const Block& b, const Scope& outer, const QList<OrderItem>* orderBy, bool positionalNames,
                           QString* limit, std::shared_ptr<Scope>* blockScope)
{
    auto s = std::make_shared<Scope>();
    s->parent = &outer;
    const QString fromSql = b.connectBy ? hierarchy(b, *s) : from(b.from, *s);

    // ROWNUM in WHERE: a plain bound becomes a LIMIT; anything else counts
    // the rows as they pass (see SqlRownum.cpp).
    QList<ExprP> terms;
    // WHERE is split at its top-level AND. For example, a = 1 AND ROWNUM <= 10 gives one ROWNUM
    // term and one other term.
    if (b.where)
        terms = b.where->kind == Expr::And ? b.where->args : QList<ExprP>{b.where};
    QList<ExprP> rownumTerms;
    QList<ExprP> otherTerms;
    for (const ExprP& t : std::as_const(terms))
        (containsRownum(*t) ? rownumTerms : otherTerms) << t;
    // A block counts as grouped when it has DISTINCT, GROUP BY, HAVING, or an aggregate in its
    // select list.
    bool grouped = b.distinct || !b.groupBy.isEmpty() || b.having;
    for (const SelectItem& item : b.items)
        grouped = grouped || (item.expr && containsAggregate(*item.expr));
    const bool ordered = orderBy && !orderBy->isEmpty();
    QString limitSql;
    int counter = 0;
    // A LIMIT is tried only for a block that is neither grouped nor ordered. When rownumLimit
    // gives no text, a counter number from m_generated is used instead.
    if (!rownumTerms.isEmpty()) {
        if (!grouped && !ordered)
            limitSql = rownumLimit(rownumTerms, *s);
        if (limitSql.isEmpty())
            counter = ++m_generated;
    }

    // The select list; ROWNUM there numbers the rows as they come.
    s->rownumSql = QStringLiteral("ROW_NUMBER() OVER ()");
    QStringList itemsSql;
    QList<ColumnInfo> columns;
    // Columns are numbered after they are appended, so positional aliases run __C1, __C2 and so
    // on. Every item's SQL is kept in itemSql for orderBy.
    auto add = [&](const QString& sql, const QString& name, Type type) {
        columns << ColumnInfo{name, type};
        if (b.distinct)
            s->distinctSql << sql;
        s->itemSql << sql;
        itemsSql << sql + QStringLiteral(" AS ")
                + quoteIdent(positionalNames ? QStringLiteral("__C%1").arg(columns.size()) : name);
    };
    for (const SelectItem& item : b.items) {
        // A star skips "__" columns. A source with duplicate column names raises ORA-00918, and a
        // qualifier matching no source raises ORA-00904.
        if (item.star) {
            bool any = false;
            for (const Source& src : std::as_const(s->sources)) {
                if (!item.starQualifier.isEmpty() && src.qualifier != item.starQualifier)
                    continue;
                any = true;
                if (!src.ambiguous.isEmpty())
                    throw OraError{918, QStringLiteral("column ambiguously defined")};
                for (const ColumnInfo& c : src.columns)
                    if (!c.name.startsWith(QLatin1String("__")))
                        add(src.sqlRef + QLatin1Char('.') + quoteIdent(c.name), c.name, c.type);
            }
            if (!any)
                throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(item.starQualifier)};
            continue;
        }
        const R r = value(*item.expr, *s);
        QString name = item.alias;
        // Without an alias, a column or sequence reference is named by the last part of its path,
        // and anything else by its source text from the tokens.
        if (name.isEmpty()) {
            const Expr& e = *item.expr;
            if (e.kind == Expr::Column || e.kind == Expr::Sequence)
                name = e.path.last();
            else
                name = oracleColumnName(m_tokens, item.first, item.last);
        }
        add(r.sql, name, r.type);
    }

    QString whereSql;
    // With a counter, ROWNUM reads ORA_RN_PEEK, and the whole WHERE, including the non-ROWNUM
    // terms, is handed to ORA_RN_ACCEPT.
    if (counter > 0) {
        s->rownumSql = QStringLiteral("ORA_RN_PEEK(%1)").arg(counter);
        whereSql = QStringLiteral("ORA_RN_ACCEPT(%1, CASE WHEN %2 THEN 1 ELSE 0 END)").arg(counter).arg(condition(*b.where, *s).sql);
    } else {
        // Without a counter, the ROWNUM terms are dropped here because limitSql already carries
        // them.
        s->rownumSql.clear();
        QStringList parts;
        for (const ExprP& t : std::as_const(otherTerms))
            parts << condition(*t, *s).sql;
        whereSql = parts.join(QStringLiteral(" AND "));
    }
    s->rownumSql.clear();
    QStringList groupSql;
    for (const ExprP& g : b.groupBy)
        groupSql << value(*g, *s).sql;
    const QString havingSql = b.having ? condition(*b.having, *s).sql : QString();
    // A grouped block shows groups: everything it selects is a group's.
    if (grouped && !b.distinct) {
        for (const SelectItem& item : b.items) {
            if (item.star)
                throw OraError{groupSql.isEmpty() ? 937 : 979, QStringLiteral("not a GROUP BY expression")};
            checkGrouped(*item.expr, *s, groupSql);
        }
        if (b.having)
            checkGrouped(*b.having, *s, groupSql);
    }

    QString sql = QStringLiteral("SELECT ") + (b.distinct ? QStringLiteral("DISTINCT ") : QString())
        + itemsSql.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + fromSql;
    if (!whereSql.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereSql;
    if (!groupSql.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupSql.join(QStringLiteral(", "));
    if (!havingSql.isEmpty())
        sql += QStringLiteral(" HAVING ") + havingSql;

    // LIMIT -1 OFFSET 0 imposes no limit in SQLite but keeps the block a query of its own.
    if (counter > 0) {
        // The counter starts once per statement: a query run again for each
        // row of an enclosing one would go on counting.
        if (s->outerReference)
            throw unimplementedForm(QStringLiteral("ROWNUM in a correlated subquery, other than ROWNUM < n"));
        // Kept a query of its own (no flattening into an enclosing join).
        *limit = QStringLiteral("-1 OFFSET 0");
    } else {
        *limit = limitSql;
    }
    // ORDER BY through blockScope reads ROWNUM as ROW_NUMBER() and gets the grouping state for its
    // own checks.
    s->rownumSql = QStringLiteral("ROW_NUMBER() OVER ()");
    s->grouped = grouped && !b.distinct;
    s->groupSql = groupSql;
    if (blockScope)
        *blockScope = s;
    return QueryOut{sql, columns, duplicates(columns)};
}

void Translator::checkGrouped(const Expr& e, Scope& s, const QStringList& groupSql)
{
    // Constants, binds, sequences, subqueries, EXISTS and aggregate calls are accepted without
    // further checks.
    switch (e.kind) {
    case Expr::String:
    case Expr::Number:
    case Expr::Null:
    case Expr::Bind:
    case Expr::Sysdate:
    case Expr::DateLiteral:
    case Expr::Sequence:
    case Expr::Subquery:
    case Expr::Exists:
        return;
    case Expr::Function:
        if (isAggregateFunction(e.text))
            return;
        break;
    default:
        break;
    }
    // Matching is by translated SQL text. For example, GROUP BY a accepts a selected a, and
    // accepts a+1 when each of its parts passes.
    if (!groupSql.isEmpty() && groupSql.contains(expr(e, s).sql))
        return;
    // A column, ROWNUM or LEVEL that is not grouped raises ORA-00937 when there is no GROUP BY and
    // ORA-00979 otherwise. Other expressions are checked through their arguments.
    if (e.kind == Expr::Column || e.kind == Expr::Rownum || e.kind == Expr::Level)
        throw groupSql.isEmpty() ? OraError{937, QStringLiteral("not a single-group group function")}
                                 : OraError{979, QStringLiteral("not a GROUP BY expression")};
    for (const ExprP& a : e.args)
        checkGrouped(*a, s, groupSql);
}

// Builds the ORDER BY text. It may also wrap *query so that keys over column names can be read
// from an outer SELECT.
QString Translator::orderBy(const QList<OrderItem>& items, const QList<ColumnInfo>& columns, Scope* blockScope, QString* query)
{
    if (items.isEmpty())
        return {};
    QStringList parts;
    bool wrap = false;
    const QSet<QString> twice = duplicates(columns);
    for (const OrderItem& item : items) {
        const Expr& e = *item.expr;
        QString sql;
        int named = 0;
        int column = -1;  // the select item it names, by position or name
        // A quoted name is compared exactly. An unquoted one is compared with the column name
        // upper-cased. Every match is counted, and two or more raise ORA-00960.
        if (e.kind == Expr::Column && e.path.size() == 1)
            for (int c = 0; c < columns.size(); ++c)
                if (e.quoted ? columns[c].name == e.path.first() : asciiUpper(columns[c].name) == e.path.first()) {
                    ++named;
                    column = c;
                }
        // A number is sorted by value: by ORA_ORDER_KEY first (SqlArithmetic.cpp),
        // over the item's expression (a select item's alias inside an
        // expression may name a table's column instead).
        Type type = Type::Unknown;
        QString keySql;
        if (e.kind == Expr::Number) {
            bool ok = false;
            const int pos = e.text.toInt(&ok);
            // With three columns, ORDER BY 2 names column index 1. Values 0, 4 or text that is not
            // an integer raise ORA-01785.
            if (!ok || pos < 1 || pos > columns.size())
                throw OraError{1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression")};
            sql = e.text;
            column = pos - 1;
        } else if (named > 1) {
            throw OraError{960, QStringLiteral("ambiguous column naming in select list")};
        } else if (named == 1) {
            sql = quoteIdent(e.path.first());
        } else if (blockScope) {
            // An expression is translated in the block's own scope. In a DISTINCT block it must
            // equal a selected item's SQL, or ORA-01791 is raised.
            const R r = value(e, *blockScope);
            sql = r.sql;
            type = r.type;
            keySql = sql;
            // Sorting a grouped or DISTINCT block by what it does not show means nothing to Oracle.
            if (blockScope->grouped)
                checkGrouped(e, *blockScope, blockScope->groupSql);
            if (!blockScope->distinctSql.isEmpty() && !blockScope->distinctSql.contains(sql))
                throw OraError{1791, QStringLiteral("not a SELECTed expression")};
        } else {
            throw OraError{1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression")};
        }
        if (column >= 0) {
            type = columns[column].type;
            if (blockScope) {
                // A position or name reuses the select item's expression as the key. In a compound
                // query only a unique column name can be used, and a numeric key then needs the
                // wrapped query.
                keySql = blockScope->itemSql.value(column);
            } else if (!twice.contains(asciiUpper(columns[column].name))) {
                // A compound query's columns are named only outside it.
                keySql = quoteIdent(columns[column].name);
                wrap = wrap || type == Type::Number;
            }
        }
        // Oracle sorts NULL after every value ascending, before every value descending.
        const bool nullsFirst = item.nulls == 1 || (item.nulls == 0 && item.desc);
        const QString direction = (item.desc ? QStringLiteral(" DESC") : QString())
            + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
        // ROWNUM is counted as rows pass: a second reading would count again
        // (and is a whole number, which needs no key).
        if (type == Type::Number && !keySql.isEmpty() && !keySql.contains(QLatin1String("ORA_RN_"))
            && !keySql.contains(QLatin1String("ROW_NUMBER()")))
            parts << QStringLiteral("ORA_ORDER_KEY(%1)").arg(keySql) + direction;
        parts << sql + direction;
    }
    if (wrap)
        *query = QStringLiteral("SELECT * FROM (%1)").arg(*query);
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// Translates a whole query: WITH members, then each term, then the merged column types, ORDER BY
// and any single-term LIMIT.
QueryOut Translator::query(const Query& q, const Scope* parent)
{
    // Some queries are read twice (a recursive WITH's first member, a
    // compound's member with its own limit): nesting them must not multiply
    // the work without bound.
    if (++m_queries > 20000)
        throw unimplementedForm(QStringLiteral("a statement this complex"));
    // WITH members go into their own scope, so each later member and every term can see the
    // earlier ones.
    Scope with;
    with.parent = parent;
    QStringList cteSql;
    for (const Cte& c : q.with) {
        Source src;
        src.qualifier = c.name;
        for (const QString& n : c.columns)
            src.columns << ColumnInfo{n, Type::Unknown};
        // Applies only to a member with a column list, several terms and a block first. Its anchor
        // is translated alone so the recursive term sees typed columns. That extra pass counts
        // against the limit above.
        if (!c.columns.isEmpty() && c.query->terms.size() > 1 && c.query->terms.first().block) {
            // A recursive member reads the columns its first member makes: their types first.
            Query anchor;
            anchor.terms << c.query->terms.first();
            const QueryOut first = query(anchor, &with);
            for (int i = 0; i < src.columns.size() && i < first.columns.size(); ++i)
                src.columns[i].type = first.columns[i].type;
        }
        // Registering the member before its body lets the body refer to itself. It is registered
        // again below with the final columns.
        with.ctes.insert(c.name, src);  // a recursive member reads itself
        const QueryOut body = query(*c.query, &with);
        // A column list whose length differs from the body's raises ORA-32038.
        if (!c.columns.isEmpty() && c.columns.size() != body.columns.size())
            throw OraError{32038, QStringLiteral("number of WITH clause column names does not match number of elements in select list")};
        if (c.columns.isEmpty()) {
            src.columns = body.columns;
            src.ambiguous = body.ambiguous;
        } else {
            for (int i = 0; i < src.columns.size(); ++i)
                src.columns[i].type = body.columns[i].type;
        }
        with.ctes.insert(c.name, src);
        QStringList names;
        for (const QString& n : c.columns)
            names << quoteIdent(n);
        cteSql << quoteIdent(c.name) + (names.isEmpty() ? QString() : QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')'))
                + QStringLiteral(" AS (") + body.sql + QLatin1Char(')');
        // Each WITH name is recorded in m_out.localNames.
        m_out.localNames.insert(c.name);
    }

    const bool compound = q.terms.size() > 1;
    QList<QueryOut> outs;
    QStringList termSql;
    QString soleLimit;
    std::shared_ptr<Scope> firstScope;
    for (int i = 0; i < q.terms.size(); ++i) {
        const Query::Term& t = q.terms[i];
        QueryOut out;
        if (t.block) {
            QString limit;
            std::shared_ptr<Scope> bs;
            // ORDER BY reaches block only for a single-term query, where it prevents the
            // ROWNUM-to-LIMIT rewrite.
            out = block(*t.block, with, compound ? nullptr : &q.orderBy, false, &limit, &bs);
            if (i == 0)
                firstScope = bs;
            // For example, with columns A and B this yields SELECT "__C1" AS "A", "__C2" AS "B"
            // FROM (… LIMIT 10).
            if (compound && !limit.isEmpty()) {
                // A member's own LIMIT needs a query of its own; the names go back on outside.
                const QueryOut inner = block(*t.block, with, nullptr, true, &limit, nullptr);
                QStringList cols;
                for (int c = 0; c < inner.columns.size(); ++c)
                    cols << QStringLiteral("\"__C%1\" AS %2").arg(c + 1).arg(quoteIdent(inner.columns[c].name));
                out.sql = QStringLiteral("SELECT %1 FROM (%2 LIMIT %3)").arg(cols.join(QStringLiteral(", ")), inner.sql, limit);
            } else if (!compound) {
                soleLimit = limit;
            }
        } else {
            // A nested query is wrapped when it is a member of a compound.
            out = query(*t.nested, &with);
            if (compound)
                out.sql = QStringLiteral("SELECT * FROM (%1)").arg(out.sql);
        }
        outs << out;
        termSql << out.sql;
    }
    // Types start from the first term, and later terms fill in unknown types. A different column
    // count raises ORA-01789, and known types that clash raise ORA-01790.
    QList<ColumnInfo> columns = outs.first().columns;
    for (const QueryOut& o : std::as_const(outs)) {
        if (o.columns.size() != columns.size())
            throw OraError{1789, QStringLiteral("query block has incorrect number of result columns")};
        for (int c = 0; c < columns.size(); ++c) {
            const Type a = columns[c].type;
            const Type b = o.columns[c].type;
            if (known(a) && known(b) && a != b)
                throw OraError{1790, QStringLiteral("expression must have same datatype as corresponding expression")};
            if (!known(a) && known(b))
                columns[c].type = b;
        }
    }

    // WITH RECURSIVE is emitted whenever any WITH member exists.
    QString sql = cteSql.isEmpty() ? QString() : QStringLiteral("WITH RECURSIVE ") + cteSql.join(QStringLiteral(", ")) + QLatin1Char(' ');
    sql += termSql.first();
    for (int i = 1; i < termSql.size(); ++i) {
        // MINUS becomes EXCEPT; every other operator is passed through as written.
        const QString op = q.operators[i - 1] == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : q.operators[i - 1];
        sql += QLatin1Char(' ') + op + QLatin1Char(' ') + termSql[i];
    }
    const QString order = orderBy(q.orderBy, columns, compound || !q.terms.first().block ? nullptr : firstScope.get(), &sql);
    sql += order;
    // A single term's ROWNUM bound comes after its ORDER BY.
    if (!soleLimit.isEmpty())
        sql += QStringLiteral(" LIMIT ") + soleLimit;
    return QueryOut{sql, columns, duplicates(columns)};
}

Translation Translator::dml(const Statement& st)
{
    // The statement runs in a fresh scope with no parent.
    Scope s;
    const TableRef& target = st.kind == Statement::InsertInto ? st.insert.table
        : st.kind == Statement::UpdateTable                   ? st.update.table
                                                              : st.del.table;
    QString ignored;
    // The FROM text is discarded. tableSource is used for the columns and for the ORA-00942 check.
    const Source table = tableSource(target, s, &ignored);
    const QString name = tableName(target);
    if (st.kind == Statement::InsertInto) {
        const Insert& ins = st.insert;
        QList<ColumnInfo> columns;
        // Without a column list, every column not starting with "__" is used, in table order.
        if (ins.columns.isEmpty()) {
            for (const ColumnInfo& c : table.columns)
                if (!c.name.startsWith(QLatin1String("__")))
                    columns << c;
        }
        QSet<QString> seen;
        // Listed columns are resolved case-insensitively. An unknown column raises ORA-00904 and a
        // repeated one ORA-00957.
        for (const QString& n : ins.columns) {
            const ColumnInfo* c = findColumn(table.columns, n);
            if (!c)
                throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(n)};
            if (seen.contains(asciiUpper(c->name)))
                throw OraError{957, QStringLiteral("duplicate column name")};
            seen.insert(asciiUpper(c->name));
            columns << *c;
        }
        QStringList names;
        for (const ColumnInfo& c : std::as_const(columns))
            names << quoteIdent(c.name);
        QString source;
        int given = 0;
        if (ins.query) {
            const QueryOut q = query(*ins.query, &s);
            given = int(q.columns.size());
            source = q.sql;
            // Values of another type than their column's are converted, as VALUES are.
            QStringList converted;
            bool any = false;
            // Each selected column is converted to its target column's type. When any conversion
            // changes the SQL, for example text into a number column, the query is wrapped as
            // "__I" and the converted columns are selected from it.
            for (int i = 0; i < q.columns.size() && i < columns.size(); ++i) {
                R r;
                r.sql = QStringLiteral("\"__I\".\"__C%1\"").arg(i + 1);
                r.type = q.columns[i].type;
                const R c = coerce(r, columns[i].type);
                any = any || c.sql != r.sql;
                converted << c.sql;
            }
            if (any) {
                QStringList positional;
                for (int i = 0; i < q.columns.size(); ++i)
                    positional << QStringLiteral("\"__C%1\"").arg(i + 1);
                source = QStringLiteral("WITH \"__I\"(%1) AS (%2) SELECT %3 FROM \"__I\"")
                             .arg(positional.join(QLatin1Char(',')), q.sql, converted.join(QLatin1Char(',')));
                m_out.localNames.insert(QStringLiteral("__I"));
            }
        } else {
            QStringList values;
            given = int(ins.values.size());
            // Each value is converted to its column's type. Values beyond the column count are
            // left out here but still counted.
            for (int i = 0; i < ins.values.size() && i < columns.size(); ++i)
                values << coerce(value(*ins.values[i], s), columns[i].type).sql;
            source = QStringLiteral("VALUES (%1)").arg(values.join(QLatin1Char(',')));
        }
        // The counts are compared only after translation, so a translation error in a value is
        // raised first.
        if (given > columns.size())
            throw OraError{913, QStringLiteral("too many values")};
        if (given < columns.size())
            throw OraError{947, QStringLiteral("not enough values")};
        m_out.sql = QStringLiteral("INSERT INTO %1 (%2) %3").arg(name, names.join(QLatin1Char(',')), source);
        return m_out;
    }
    // The target becomes the only source, so WHERE and SET resolve against it under its alias.
    s.sources << table;
    const QString alias = QStringLiteral(" AS ") + table.sqlRef;
    QString where;
    const ExprP& cond = st.kind == Statement::UpdateTable ? st.update.where : st.del.where;
    if (cond)
        where = QStringLiteral(" WHERE ") + condition(*cond, s).sql;
    if (st.kind == Statement::DeleteFrom) {
        m_out.sql = QStringLiteral("DELETE FROM ") + name + alias + where;
        return m_out;
    }
    QStringList sets;
    for (const auto& [column, expr] : st.update.sets) {
        const ColumnInfo* c = findColumn(table.columns, column);
        if (!c)
            throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(column)};
        // Each SET value is converted to its column's type. A column that is not found raises
        // ORA-00904.
        sets << quoteIdent(c->name) + QLatin1Char('=') + coerce(value(*expr, s), c->type).sql;
    }
    m_out.sql = QStringLiteral("UPDATE ") + name + alias + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) + where;
    return m_out;
}

} // namespace headoffice::sql
