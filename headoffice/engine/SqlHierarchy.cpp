// START WITH ... CONNECT BY [NOCYCLE]: the hierarchy is built first, by a
// recursive query over the one table, depth first; the block's own WHERE then
// filters its rows, as on Oracle.
//
// Loops are found as Oracle finds them: a row whose values of the columns
// named with PRIOR equal those of one of its ancestors closes a loop. Without
// NOCYCLE that is ORA-01436; with it, that row is left out and not followed.
// Without PRIOR there is no loop check (CONNECT BY LEVEL <= n).

#include "headoffice/engine/SqlTranslator.h"

namespace headoffice::sql {

namespace {

// A row's key: its PRIOR columns, each encoded so no value can look like a separator.
QString keyOf(const QString& row, const QStringList& columns)
{
    if (columns.isEmpty())
        return QStringLiteral("''");
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("hex(quote(%1.%2))").arg(row, quoteIdent(c));
    return parts.join(QStringLiteral("||','||"));
}

} // namespace

QString Translator::hierarchy(const Block& b, Scope& s)
{
    if (b.from.size() != 1 || !b.from[0].joins.isEmpty())
        throw unimplementedForm(QStringLiteral("CONNECT BY over a join"));
    const TableRef& t = b.from[0].table;
    if (t.kind != TableRef::Table)
        throw unimplementedForm(QStringLiteral("a hierarchical query over a subquery"));
    QString ignored;
    const Source base = tableSource(t, s, &ignored);
    const QString table = tableText(t);
    const QString h = QStringLiteral("__H%1").arg(++m_generated);
    const QString child = QStringLiteral("\"__T\"");
    m_out.localNames.insert(h);

    QList<ColumnInfo> columns;
    for (const ColumnInfo& c : base.columns)
        if (!c.name.startsWith(QLatin1String("__")))
            columns << c;
    Source row{base.qualifier, child, columns, {}, {}};

    Scope start;
    start.parent = s.parent;
    start.sources << row;
    start.levelSql = QStringLiteral("1");
    const QString startSql = b.startWith ? condition(*b.startWith, start).sql : QString();

    Scope connect;
    connect.parent = s.parent;
    connect.sources << row;
    connect.levelSql = QStringLiteral("(%1.\"__LVL\" + 1)").arg(h);
    QStringList priorKeys;
    connect.priorKeys = &priorKeys;
    connect.priorColumn = [h](const QString& c) { return h + QLatin1Char('.') + quoteIdent(c); };
    const QString connectSql = condition(*b.connectBy, connect).sql;
    priorKeys.removeDuplicates();
    s.outerReference = s.outerReference || start.outerReference || connect.outerReference;

    QStringList names;
    QStringList childColumns;
    for (const ColumnInfo& c : std::as_const(columns)) {
        names << quoteIdent(c.name);
        childColumns << child + QLatin1Char('.') + quoteIdent(c.name);
    }
    const QString key = keyOf(child, priorKeys);
    const QString anchor = QStringLiteral("SELECT %1, 1, '/'||%2||'/', 0 FROM %3 %4%5")
                               .arg(childColumns.join(QLatin1Char(',')), key, table, child,
                                    startSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + startSql);
    const QString cycle = priorKeys.isEmpty()
        ? QStringLiteral("0")
        : QStringLiteral("CASE WHEN INSTR(%1.\"__PATH\", '/'||%2||'/') > 0 THEN 1 ELSE 0 END").arg(h, key);
    const QString step = QStringLiteral("SELECT %1, %2.\"__LVL\" + 1, %2.\"__PATH\"||%3||'/', %4 FROM %5 %6 JOIN %2 ON %7 "
                                        "WHERE %2.\"__CYC\" = 0")
                             .arg(childColumns.join(QLatin1Char(',')), h, key, cycle, table, child, connectSql);
    const QString keep = b.nocycle || priorKeys.isEmpty()
        ? QStringLiteral("\"__CYC\" = 0")
        : QStringLiteral("CASE WHEN \"__CYC\" = 0 THEN 1 ELSE ORA_RAISE(1436, 'CONNECT BY loop in user data') END");

    Source out = base;
    out.columns = columns;
    out.columns << ColumnInfo{QStringLiteral("__LEVEL"), Type::Number};
    out.ambiguous.clear();
    s.sources << out;
    s.levelSql = out.sqlRef + QStringLiteral(".\"__LEVEL\"");
    return QStringLiteral("(WITH RECURSIVE %1(%2, \"__LVL\", \"__PATH\", \"__CYC\") AS (%3 UNION ALL %4 ORDER BY %5 DESC) "
                          "SELECT %2, \"__LVL\" AS \"__LEVEL\" FROM %1 WHERE %6) %7")
        .arg(h, names.join(QLatin1Char(',')), anchor, step, QString::number(columns.size() + 1), keep, out.sqlRef);
}

} // namespace headoffice::sql
