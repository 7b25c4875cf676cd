#include "headoffice/engine/SqlRewriter.h"

#include "headoffice/engine/Engine.h"

#include <cmath>

namespace headoffice::sql {

namespace {

OraError unimplemented(const QString& what)
{
    return OraError{3001, QStringLiteral("unimplemented feature: %1").arg(what)};
}

const QSet<QString>& keywords()
{
    static const QSet<QString> k = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("IS"),
        QStringLiteral("NULL"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("EXISTS"),
        QStringLiteral("ON"), QStringLiteral("AS"), QStringLiteral("JOIN"), QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("INNER"), QStringLiteral("OUTER"), QStringLiteral("FULL"),
        QStringLiteral("CROSS"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("MINUS"), QStringLiteral("GROUP"), QStringLiteral("BY"),
        QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("START"), QStringLiteral("WITH"),
        QStringLiteral("CONNECT"), QStringLiteral("PRIOR"), QStringLiteral("NOCYCLE"), QStringLiteral("CASE"),
        QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("END"),
        QStringLiteral("DISTINCT"), QStringLiteral("INSERT"), QStringLiteral("INTO"), QStringLiteral("VALUES"),
        QStringLiteral("UPDATE"), QStringLiteral("SET"), QStringLiteral("DELETE"), QStringLiteral("ASC"),
        QStringLiteral("DESC"), QStringLiteral("NULLS"), QStringLiteral("ESCAPE"), QStringLiteral("ANY"),
        QStringLiteral("SOME"), QStringLiteral("ROWNUM"), QStringLiteral("LEVEL"), QStringLiteral("CREATE"),
        QStringLiteral("TABLE"), QStringLiteral("DROP"), QStringLiteral("ALTER"), QStringLiteral("INDEX"),
        QStringLiteral("PRIMARY"), QStringLiteral("KEY"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
        QStringLiteral("DEFAULT"), QStringLiteral("CONSTRAINT"), QStringLiteral("REFERENCES"),
        QStringLiteral("FOREIGN"), QStringLiteral("USING"), QStringLiteral("RETURNING")};
    return k;
}

struct Unit
{
    enum Kind { Word, Str, Num, Bind, Op, Group, Primary, Table };
    Kind kind = Word;
    QString text;
    QString upper;
    QString lastIdent;  // last name of a dotted path (Primary)
    QString schema;     // Table: the link
    QString table;      // Table: the table name

    bool isWord(const char* w) const { return kind == Word && upper == QLatin1String(w); }
    bool isOp(const char* o) const { return kind == Op && text == QLatin1String(o); }
};

bool isPlainName(const Unit& u)
{
    return (u.kind == Unit::Word && !keywords().contains(u.upper)) || u.kind == Unit::Primary;
}

QString render(const QList<Unit>& units, int b = 0, int e = -1)
{
    if (e < 0)
        e = units.size();
    QString out;
    for (int i = b; i < e; ++i) {
        const Unit& u = units[i];
        if (i > b) {
            const Unit& p = units[i - 1];
            const bool tight = p.isOp("(") || p.isOp(".") || p.isOp(",") || u.isOp(")") || u.isOp(",")
                || u.isOp(".") || (u.kind == Unit::Group && (p.kind == Unit::Primary || p.kind == Unit::Table));
            if (!tight)
                out += QLatin1Char(' ');
        }
        out += u.text;
    }
    return out;
}

class Rewriter
{
public:
    Rewriter(const QList<Token>& t, const RewriteContext& c) : m_t(t), m_ctx(c) {}

    QString range(int b, int e)
    {
        if (++m_depth > 200)
            throw unimplemented(QStringLiteral("nesting deeper than 200 levels"));
        QList<Unit> u = scan(b, e);
        u = mergePrimaries(u);
        u = mergeConcat(u);
        const QString s = transformQuery(u);
        --m_depth;
        return s;
    }

    QSet<QString> links;

private:
    const QList<Token>& m_t;
    const RewriteContext& m_ctx;
    int m_depth = 0;
    int m_cte = 0;

    int matchParen(int i, int e) const
    {
        int depth = 0;
        for (int j = i; j < e; ++j) {
            if (m_t[j].isOp("("))
                ++depth;
            else if (m_t[j].isOp(")") && --depth == 0)
                return j;
        }
        return -1;
    }

    QList<Unit> scan(int b, int e)
    {
        QList<Unit> out;
        for (int i = b; i < e; ++i) {
            const Token& tok = m_t[i];
            Unit u;
            switch (tok.kind) {
            case TokKind::Op:
                if (tok.isOp("(")) {
                    if (i + 2 < e && m_t[i + 1].isOp("+") && m_t[i + 2].isOp(")"))
                        throw unimplemented(QStringLiteral("the (+) outer join; use LEFT OUTER JOIN"));
                    const int j = matchParen(i, e);
                    if (j < 0)
                        throw OraError{907, QStringLiteral("missing right parenthesis")};
                    u.kind = Unit::Group;
                    u.text = QLatin1Char('(') + range(i + 1, j) + QLatin1Char(')');
                    i = j;
                    break;
                }
                if (tok.isOp(")"))
                    throw OraError{933, QStringLiteral("SQL command not properly ended")};
                if (tok.isOp(";"))
                    throw OraError{911, QStringLiteral("invalid character")};
                if (tok.isOp("@"))
                    throw OraError{933, QStringLiteral("SQL command not properly ended")};
                u.kind = Unit::Op;
                u.text = (tok.text == QLatin1String("!=") || tok.text == QLatin1String("^=")) ? QStringLiteral("<>")
                                                                                                 : tok.text;
                break;
            case TokKind::String:
                if (tok.text == QLatin1String("''")) {
                    u.kind = Unit::Word;  // Oracle: the empty string is NULL
                    u.text = u.upper = QStringLiteral("NULL");
                } else {
                    u.kind = Unit::Str;
                    u.text = tok.text;
                }
                break;
            case TokKind::Number:
                u.kind = Unit::Num;
                u.text = tok.text;
                break;
            case TokKind::Bind:
                u.kind = Unit::Bind;
                u.text = QLatin1Char(':') + tok.text;
                break;
            case TokKind::QuotedIdent:
                u.kind = Unit::Word;
                u.text = u.upper = tok.text;
                break;
            case TokKind::Word: {
                const bool afterDot = i > b && m_t[i - 1].isOp(".");
                if (tok.upper == QLatin1String("SYSDATE") && !afterDot && !(i + 1 < e && m_t[i + 1].isOp("("))) {
                    i = sysdate(i, b, e, u);
                    break;
                }
                // The engine's own helpers are no functions of Oracle's.
                if (tok.upper.startsWith(QLatin1String("ORA_")) && i + 1 < e && m_t[i + 1].isOp("("))
                    throw OraError{904, QStringLiteral("\"%1\": invalid identifier").arg(tok.upper)};
                if (i + 1 < e && m_t[i + 1].isOp("@")) {
                    if (afterDot)
                        throw unimplemented(QStringLiteral("a schema name before a database link"));
                    i = linkedTable(i, e, u);
                    break;
                }
                u.kind = Unit::Word;
                u.text = tok.upper == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : tok.text;
                u.upper = asciiUpper(u.text);
                break;
            }
            }
            out.append(u);
        }
        return out;
    }

    // SYSDATE, and SYSDATE plus or minus a number of days, become a date literal.
    int sysdate(int i, int b, int e, Unit& u)
    {
        QDateTime d = m_ctx.now;
        const bool afterSign = i > b && (m_t[i - 1].isOp("-") || m_t[i - 1].isOp("+"));
        if (!afterSign && i + 2 < e && (m_t[i + 1].isOp("+") || m_t[i + 1].isOp("-"))
            && m_t[i + 2].kind == TokKind::Number
            && !(i + 3 < e && (m_t[i + 3].isOp("*") || m_t[i + 3].isOp("/")))) {
            const double days = m_t[i + 2].text.toDouble() * (m_t[i + 1].isOp("-") ? -1 : 1);
            d = d.addMSecs(qint64(std::llround(days * 86400000.0)));
            i += 2;
        }
        u.kind = Unit::Str;
        u.text = quote(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // A bare SYSDATE selected keeps its name, as in Oracle.
        const bool afterSelect = i > b && (m_t[i - 1].isWord("SELECT") || m_t[i - 1].isWord("DISTINCT"));
        const bool afterComma = i > b && m_t[i - 1].isOp(",");
        const bool beforeFrom = i + 1 < e && m_t[i + 1].isWord("FROM");
        const bool selected = (afterSelect && (i + 1 >= e || m_t[i + 1].isOp(",") || beforeFrom)) || (afterComma && beforeFrom);
        if (selected)
            u.text += QLatin1String(" AS SYSDATE");
        return i;
    }

    int linkedTable(int i, int e, Unit& u)
    {
        if (!(i + 2 < e && m_t[i + 2].kind == TokKind::Word && !m_t[i + 2].spaceBefore))
            throw OraError{2019, QStringLiteral("connection description for remote database not found")};
        QString name = m_t[i + 2].upper;
        int k = i + 3;
        while (k + 1 < e && m_t[k].isOp(".") && !m_t[k].spaceBefore && m_t[k + 1].kind == TokKind::Word
               && !m_t[k + 1].spaceBefore) {
            name += QLatin1Char('.') + m_t[k + 1].upper;
            k += 2;
        }
        if (!m_ctx.hasLink(name))
            throw OraError{2019, QStringLiteral("connection description for remote database not found")};
        links.insert(name);
        u.kind = Unit::Table;
        u.schema = name;
        u.table = m_t[i].upper;
        u.text = QLatin1Char('"') + name + QLatin1String("\".") + m_t[i].text;
        u.upper = asciiUpper(u.text);
        return k - 1;
    }

    QList<Unit> mergePrimaries(const QList<Unit>& in)
    {
        QList<Unit> out;
        for (int i = 0; i < in.size();) {
            const Unit& x = in[i];
            if (x.kind == Unit::Word && !keywords().contains(x.upper)) {
                Unit p;
                p.kind = Unit::Primary;
                p.text = x.text;
                p.lastIdent = x.upper;
                int j = i + 1;
                while (j + 1 < in.size() && in[j].isOp(".")
                       && ((in[j + 1].kind == Unit::Word) || in[j + 1].isOp("*"))) {
                    const QString& next = in[j + 1].upper;
                    if (next == QLatin1String("NEXTVAL") || next == QLatin1String("CURRVAL")) {
                        p.text = QStringLiteral("ORA_%1(%2)").arg(next, quote(p.lastIdent));
                        j += 2;
                        break;
                    }
                    p.text += QLatin1Char('.') + in[j + 1].text;
                    p.lastIdent = in[j + 1].upper;
                    j += 2;
                }
                if (j < in.size() && in[j].kind == Unit::Group) {
                    p.text += in[j].text;  // a function call
                    ++j;
                }
                p.upper = asciiUpper(p.text);
                out.append(p);
                i = j;
                continue;
            }
            if (x.isWord("CASE")) {
                int depth = 0;
                int j = i;
                for (; j < in.size(); ++j) {
                    if (in[j].isWord("CASE"))
                        ++depth;
                    else if (in[j].isWord("END") && --depth == 0)
                        break;
                }
                if (j >= in.size())
                    throw OraError{905, QStringLiteral("missing keyword")};
                Unit p;
                p.kind = Unit::Primary;
                p.text = render(in, i, j + 1);
                p.upper = asciiUpper(p.text);
                out.append(p);
                i = j + 1;
                continue;
            }
            out.append(x);
            ++i;
        }
        return out;
    }

    static bool isOperand(const Unit& u)
    {
        return u.kind == Unit::Primary || u.kind == Unit::Str || u.kind == Unit::Num || u.kind == Unit::Bind
            || u.kind == Unit::Group || u.isWord("NULL");
    }

    // Oracle's || ignores NULL operands; SQLite's would make the whole result NULL.
    QList<Unit> mergeConcat(const QList<Unit>& in)
    {
        QList<Unit> out;
        for (int i = 0; i < in.size();) {
            if (in[i].isOp("||"))
                throw OraError{936, QStringLiteral("missing expression")};
            if (i + 1 < in.size() && in[i + 1].isOp("||") && isOperand(in[i])) {
                QStringList args{in[i].text};
                int j = i + 1;
                while (j < in.size() && in[j].isOp("||")) {
                    if (j + 1 >= in.size() || !isOperand(in[j + 1]))
                        throw OraError{936, QStringLiteral("missing expression")};
                    args << in[j + 1].text;
                    j += 2;
                }
                Unit p;
                p.kind = Unit::Primary;
                p.text = QStringLiteral("ORA_CONCAT(%1)").arg(args.join(QLatin1Char(',')));
                p.upper = asciiUpper(p.text);
                out.append(p);
                i = j;
                continue;
            }
            out.append(in[i]);
            ++i;
        }
        return out;
    }

    struct Clauses
    {
        int from = -1, where = -1, start = -1, connect = -1, group = -1, having = -1, order = -1;
        int endOf(int clause, int blockEnd) const
        {
            int end = blockEnd;
            for (int c : {from, where, start, connect, group, having, order})
                if (c > clause && c < end)
                    end = c;
            return end;
        }
    };

    static Clauses findClauses(const QList<Unit>& u)
    {
        Clauses c;
        for (int i = 0; i < u.size(); ++i) {
            const bool byNext = i + 1 < u.size() && u[i + 1].isWord("BY");
            if (u[i].isWord("FROM") && c.from < 0)
                c.from = i;
            else if (u[i].isWord("WHERE") && c.where < 0)
                c.where = i;
            else if (u[i].isWord("START") && i + 1 < u.size() && u[i + 1].isWord("WITH") && c.start < 0)
                c.start = i;
            else if (u[i].isWord("CONNECT") && byNext && c.connect < 0)
                c.connect = i;
            else if (u[i].isWord("GROUP") && byNext && c.group < 0)
                c.group = i;
            else if (u[i].isWord("HAVING") && c.having < 0)
                c.having = i;
            else if (u[i].isWord("ORDER") && byNext && c.order < 0)
                c.order = i;
        }
        return c;
    }

    // Oracle sorts NULL after every value ascending and before every value
    // descending; SQLite the other way round. Each ORDER BY item says so.
    static QList<Unit> nullsLikeOracle(const QList<Unit>& u)
    {
        int order = -1;
        for (int i = 0; i + 1 < u.size(); ++i)
            if (u[i].isWord("ORDER") && u[i + 1].isWord("BY"))
                order = i;  // the last one is the block's own
        if (order < 0)
            return u;
        QList<Unit> out = u.mid(0, order + 2);
        Unit nulls;
        nulls.kind = Unit::Word;
        auto finish = [&](const QList<Unit>& item) {
            out << item;
            if (item.isEmpty())
                return;
            for (const Unit& x : item)
                if (x.isWord("NULLS"))
                    return;
            nulls.text = nulls.upper = item.last().isWord("DESC") ? QStringLiteral("NULLS FIRST") : QStringLiteral("NULLS LAST");
            out << nulls;
        };
        QList<Unit> item;
        for (int i = order + 2; i < u.size(); ++i) {
            if (u[i].isOp(",")) {
                finish(item);
                out << u[i];
                item.clear();
                continue;
            }
            item << u[i];
        }
        finish(item);
        return out;
    }

    QString transformQuery(const QList<Unit>& u)
    {
        bool hierarchical = false;
        bool rownum = false;
        for (int i = 0; i < u.size(); ++i) {
            if (u[i].isWord("CONNECT") && i + 1 < u.size() && u[i + 1].isWord("BY"))
                hierarchical = true;
            if (u[i].isWord("ROWNUM"))
                rownum = true;
        }
        if (!hierarchical && !rownum)
            return render(nullsLikeOracle(u));

        // Split a compound query into its blocks.
        QList<QList<Unit>> blocks;
        QStringList separators;
        QList<Unit> cur;
        for (int i = 0; i < u.size(); ++i) {
            if (u[i].isWord("UNION") || u[i].isWord("INTERSECT") || u[i].isWord("EXCEPT")) {
                QString sep = u[i].text;
                if (i + 1 < u.size() && u[i + 1].isWord("ALL"))
                    sep += QLatin1Char(' ') + u[++i].text;
                blocks << cur;
                separators << sep;
                cur.clear();
                continue;
            }
            cur << u[i];
        }
        blocks << cur;

        QStringList parts;
        for (QList<Unit>& block : blocks) {
            if (block.isEmpty() || !block.first().isWord("SELECT"))
                throw unimplemented(QStringLiteral("CONNECT BY or ROWNUM outside a query block"));
            hierarchy(block);
            block = nullsLikeOracle(block);
            parts << rownumLimit(block, blocks.size() > 1);
        }
        QString out = parts.first();
        for (int i = 1; i < parts.size(); ++i)
            out += QLatin1Char(' ') + separators[i - 1] + QLatin1Char(' ') + parts[i];
        return out;
    }

    void hierarchy(QList<Unit>& block)
    {
        const Clauses c = findClauses(block);
        if (c.connect < 0) {
            if (c.start >= 0)
                throw OraError{905, QStringLiteral("missing keyword")};
            return;
        }
        if (c.from < 0)
            throw OraError{923, QStringLiteral("FROM keyword not found where expected")};
        const int fromEnd = c.endOf(c.from, block.size());
        const int nFrom = fromEnd - c.from - 1;
        if (nFrom < 1 || nFrom > 2)
            throw unimplemented(QStringLiteral("a hierarchical query over more than one table"));
        const Unit tableUnit = block[c.from + 1];
        QString schema;
        QString table;
        if (tableUnit.kind == Unit::Table) {
            schema = tableUnit.schema;
            table = tableUnit.table;
        } else if (tableUnit.kind == Unit::Primary && !tableUnit.text.contains(QLatin1Char('('))) {
            const int dot = tableUnit.upper.lastIndexOf(QLatin1Char('.'));
            schema = dot < 0 ? QString() : tableUnit.upper.left(dot);
            table = tableUnit.lastIdent;
        } else {
            throw unimplemented(QStringLiteral("a hierarchical query over a subquery"));
        }
        QString alias = table;
        if (nFrom == 2) {
            if (!isPlainName(block[c.from + 2]) || block[c.from + 2].text.contains(QLatin1Char('.')))
                throw OraError{933, QStringLiteral("SQL command not properly ended")};
            alias = block[c.from + 2].text;
        }
        const QStringList cols = m_ctx.columnsOf(schema, table);
        if (cols.isEmpty())
            throw OraError{942, QStringLiteral("table or view does not exist")};

        const QString h = QStringLiteral("__H%1").arg(++m_cte);
        QList<Unit> conn = block.mid(c.connect + 2, c.endOf(c.connect, block.size()) - c.connect - 2);
        bool nocycle = false;
        if (!conn.isEmpty() && conn.first().isWord("NOCYCLE")) {
            nocycle = true;
            conn.removeFirst();
        }
        bool prior = false;
        for (int i = 0; i < conn.size(); ++i) {
            if (conn[i].isWord("LEVEL"))
                throw unimplemented(QStringLiteral("LEVEL inside CONNECT BY"));
            if (!conn[i].isWord("PRIOR"))
                continue;
            if (i + 1 >= conn.size() || !isPlainName(conn[i + 1]) || conn[i + 1].text.contains(QLatin1Char('(')))
                throw unimplemented(QStringLiteral("PRIOR of an expression"));
            Unit r;
            r.kind = Unit::Primary;
            r.text = QStringLiteral("%1.\"__P_%2\"").arg(h, conn[i + 1].lastIdent);
            conn[i] = r;
            conn.removeAt(i + 1);
            prior = true;
        }
        if (!prior || conn.isEmpty())
            throw unimplemented(QStringLiteral("CONNECT BY without PRIOR"));
        QList<Unit> start;
        if (c.start >= 0)
            start = block.mid(c.start + 2, c.endOf(c.start, block.size()) - c.start - 2);

        // LEVEL in the block's own clauses reads the depth of each row.
        bool level = false;
        for (int i = 0; i < block.size(); ++i) {
            const bool inHierarchy = (c.start >= 0 && i >= c.start && i < c.endOf(c.start, block.size()))
                || (i >= c.connect && i < c.endOf(c.connect, block.size()));
            if (!inHierarchy && block[i].isWord("LEVEL")) {
                block[i].kind = Unit::Primary;
                block[i].text = alias + QLatin1String(".__LEVEL");
                level = true;
            }
        }

        QStringList qualified;
        QStringList prefixed;
        QStringList exposed;
        for (const QString& col : cols) {
            qualified << QStringLiteral("%1.\"%2\"").arg(alias, col);
            prefixed << QStringLiteral("\"__P_%1\"").arg(col);
            exposed << QStringLiteral("\"__P_%1\" AS \"%1\"").arg(col);
        }
        if (level)
            exposed << QStringLiteral("__LVL AS __LEVEL");
        const QString tableRef = tableUnit.text + QLatin1Char(' ') + alias;
        const QString anchor = QStringLiteral("SELECT %1,1,'/'||%2.ROWID||'/',0 FROM %3%4")
                                   .arg(qualified.join(QLatin1Char(',')), alias, tableRef,
                                        start.isEmpty() ? QString() : QLatin1String(" WHERE ") + render(start));
        const QString step =
            QStringLiteral("SELECT %1,%2.__LVL+1,%2.__PATH||%3.ROWID||'/',"
                           "CASE WHEN INSTR(%2.__PATH,'/'||%3.ROWID||'/')>0 THEN 1 ELSE 0 END "
                           "FROM %4 JOIN %2 ON (%5) WHERE %2.__CYC=0")
                .arg(qualified.join(QLatin1Char(',')), h, alias, tableRef, render(conn));
        const QString keep = nocycle
            ? QStringLiteral("__CYC=0")
            : QStringLiteral("CASE WHEN __CYC=0 THEN 1 ELSE ORA_RAISE(1436,'CONNECT BY loop in user data') END");
        const QString cte =
            QStringLiteral("(WITH RECURSIVE %1(%2,__LVL,__PATH,__CYC) AS (%3 UNION ALL %4 ORDER BY %5 DESC) "
                           "SELECT %6 FROM %1 WHERE %7)")
                .arg(h, prefixed.join(QLatin1Char(',')), anchor, step, QString::number(cols.size() + 1),
                     exposed.join(QLatin1Char(',')), keep);

        // Rebuild the block: FROM the hierarchy, without START WITH and CONNECT BY.
        QList<Unit> rebuilt;
        for (int i = 0; i < block.size(); ++i) {
            if (i == c.from + 1) {
                Unit g;
                g.kind = Unit::Group;
                g.text = cte;
                Unit a;
                a.kind = Unit::Word;
                a.text = a.upper = alias;
                rebuilt << g << a;
                i = fromEnd - 1;
                continue;
            }
            if (c.start >= 0 && i == c.start) {
                i = c.endOf(c.start, block.size()) - 1;
                continue;
            }
            if (i == c.connect) {
                i = c.endOf(c.connect, block.size()) - 1;
                continue;
            }
            rebuilt << block[i];
        }
        block = rebuilt;
    }

    QString rownumLimit(QList<Unit>& block, bool compound)
    {
        bool any = false;
        for (const Unit& x : block)
            any = any || x.isWord("ROWNUM");
        if (!any)
            return render(block);
        const Clauses c = findClauses(block);
        if (c.where < 0)
            throw unimplemented(QStringLiteral("ROWNUM outside the WHERE clause"));
        if (c.group >= 0 || c.having >= 0 || c.order >= 0)
            throw unimplemented(QStringLiteral("ROWNUM in a block that groups or orders; order in a subquery"));
        const int whereEnd = c.endOf(c.where, block.size());
        // Split the WHERE clause into its top-level AND terms.
        QList<QPair<int, int>> terms;
        int termStart = c.where + 1;
        bool between = false;
        for (int i = c.where + 1; i < whereEnd; ++i) {
            if (block[i].isWord("BETWEEN"))
                between = true;
            else if (block[i].isWord("AND")) {
                if (between) {
                    between = false;
                    continue;
                }
                terms << qMakePair(termStart, i);
                termStart = i + 1;
            }
        }
        terms << qMakePair(termStart, whereEnd);

        QString limit;
        int limitTerm = -1;
        for (int t = 0; t < terms.size(); ++t) {
            const int b = terms[t].first;
            const int n = terms[t].second - b;
            bool has = false;
            for (int i = b; i < terms[t].second; ++i)
                has = has || block[i].isWord("ROWNUM");
            if (!has)
                continue;
            if (limitTerm >= 0 || n != 3)
                throw unimplemented(QStringLiteral("this use of ROWNUM"));
            const Unit& l = block[b];
            const Unit& op = block[b + 1];
            const Unit& r = block[b + 2];
            const Unit* value = nullptr;
            QString rel;
            if (l.isWord("ROWNUM") && (r.kind == Unit::Num || r.kind == Unit::Bind)) {
                value = &r;
                rel = op.text;
            } else if (r.isWord("ROWNUM") && (l.kind == Unit::Num || l.kind == Unit::Bind)) {
                value = &l;
                rel = op.text == QLatin1String(">") ? QStringLiteral("<")
                    : op.text == QLatin1String(">=") ? QStringLiteral("<=")
                    : op.text == QLatin1String("=")  ? QStringLiteral("=")
                                                     : QString();
            }
            if (!value)
                throw unimplemented(QStringLiteral("this use of ROWNUM"));
            if (value->kind == Unit::Num) {
                // Row numbers are whole: ROWNUM < 2.5 keeps rows 1 and 2.
                const double n = value->text.toDouble();
                qint64 rows = 0;
                if (rel == QLatin1String("<"))
                    rows = qint64(std::ceil(n)) - 1;
                else if (rel == QLatin1String("<="))
                    rows = qint64(std::floor(n));
                else if (rel == QLatin1String("="))
                    rows = n == 1.0 ? 1 : 0;
                else
                    throw unimplemented(QStringLiteral("this use of ROWNUM"));
                limit = QString::number(qMax<qint64>(0, rows));
            } else if (rel == QLatin1String("<"))
                limit = QStringLiteral("MAX(0,CAST(%1 AS INTEGER)-1)").arg(value->text);
            else if (rel == QLatin1String("<="))
                limit = QStringLiteral("MAX(0,CAST(%1 AS INTEGER))").arg(value->text);
            else if (rel == QLatin1String("="))
                limit = QStringLiteral("CASE WHEN %1=1 THEN 1 ELSE 0 END").arg(value->text);
            else
                throw unimplemented(QStringLiteral("this use of ROWNUM"));
            limitTerm = t;
        }
        // Drop the ROWNUM term with one neighbouring AND; drop WHERE when nothing is left.
        QList<Unit> out = block.mid(0, c.where + 1);
        bool first = true;
        for (int t = 0; t < terms.size(); ++t) {
            if (t == limitTerm)
                continue;
            if (!first)
                out << block[terms[t].first - 1];  // the AND before it
            out << block.mid(terms[t].first, terms[t].second - terms[t].first);
            first = false;
        }
        if (first)
            out.removeLast();
        out << block.mid(whereEnd);
        const QString text = render(out) + QLatin1String(" LIMIT ") + limit;
        return compound ? QStringLiteral("SELECT * FROM (%1)").arg(text) : text;
    }
};

} // namespace

Rewritten rewrite(const QList<Token>& tokens, const RewriteContext& ctx)
{
    if (tokens.isEmpty())
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    if (tokens.last().isOp(";"))
        throw OraError{911, QStringLiteral("invalid character")};
    int first = 0;
    while (first < tokens.size() && tokens[first].isOp("("))
        ++first;
    if (first >= tokens.size())
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    const QString& verb = tokens[first].upper;
    // Oracle statements about locks and transactions the stand-in does not imitate.
    if (first == 0 && (verb == QLatin1String("LOCK") || verb == QLatin1String("SET") || verb == QLatin1String("SAVEPOINT")))
        throw unimplemented(QStringLiteral("%1 statements").arg(verb));
    for (int i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].isWord("FOR") && tokens[i + 1].isWord("UPDATE"))
            throw unimplemented(QStringLiteral("SELECT ... FOR UPDATE"));
    Rewritten r;
    if (verb == QLatin1String("SELECT") || verb == QLatin1String("WITH"))
        r.kind = StatementKind::Query;
    else if (first == 0
             && (verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE")))
        r.kind = StatementKind::Dml;
    else if (first == 0 && (verb == QLatin1String("CREATE") || verb == QLatin1String("DROP")))
        r.kind = StatementKind::Ddl;
    else
        throw OraError{900, QStringLiteral("invalid SQL statement")};
    Rewriter w(tokens, ctx);
    r.sql = w.range(0, tokens.size());
    r.links = w.links;
    for (const Token& t : tokens)
        r.usesSequence = r.usesSequence || t.isWord("SQL_GET_SEQ") || t.isWord("NEXTVAL");
    // WITH name [(columns)] AS (...): the name is the statement's own.
    for (int i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind == TokKind::Word && tokens[i + 1].isWord("AS") && i + 2 < tokens.size() && tokens[i + 2].isOp("("))
            r.localNames.insert(tokens[i].upper);
        if (tokens[i].kind == TokKind::Word && tokens[i + 1].isOp("(")) {
            int j = i + 1;
            while (j < tokens.size() && !tokens[j].isOp(")"))
                ++j;
            if (j + 2 < tokens.size() && tokens[j + 1].isWord("AS") && tokens[j + 2].isOp("("))
                r.localNames.insert(tokens[i].upper);
        }
    }
    return r;
}

} // namespace headoffice::sql
