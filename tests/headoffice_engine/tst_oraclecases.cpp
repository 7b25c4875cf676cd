// Oracle's answers, case by case and grouped by topic: each statement gives
// the rows Oracle gives, or the error Oracle raises, or ORA-03001 where the
// stand-in refuses a form it does not imitate. Never another answer.

#include "EngineTestSupport.h"

#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace headoffice;

namespace {

// Adds a row that expects success: the values go in the order columns() declared them (sql, rows,
// code). Code 0 sends check() down the path that compares the rows.
void addCase(const char* name, const QString& sql, const QStringList& rows)
{
    QTest::newRow(name) << sql << rows << 0;
}

// Adds a row that expects an error: check() compares only oraCode's result with code, so the empty
// row list is never looked at. A nonzero code is needed here, since code 0 would instead demand
// that the statement return no rows.
void addError(const char* name, const QString& sql, int code)
{
    QTest::newRow(name) << sql << QStringList() << code;
}

// Every _data function must call this before any addCase or addError, because QTest needs its
// columns declared before newRow can stream values into them.
void columns()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("code");  // 0: the rows
}

} // namespace

// Runs all cases against one session, m_s, over a store built once in initTestCase. Cases that
// write either open their own Session and roll back, or drop what they created, so the fixture
// rows the other cases expect stay in place.
class TestOracleCases : public QObject
{
    Q_OBJECT

private:
    // The store lives in this directory. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Every Session opens the same store through this config. That is why a per-case session such
    // as the one in insertConvertsToTheColumns sees EVENTS, which m_s created.
    StoreConfig m_config;
    // Held by pointer because the Session can only be built once m_config exists, and that happens
    // in initTestCase, after the members are constructed.
    std::unique_ptr<Session> m_s;

    // Shared body of every data-driven case. Each result row is compared as a line from rowTexts,
    // with columns joined by '|' as the expected strings show. When a code is expected, oraCode
    // gives 0 for a statement that succeeds, so an unexpected success fails the comparison.
    void check()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        QFETCH(int, code);
        // A nonzero code means only the error number matters.
        if (code != 0) {
            QCOMPARE(oraCode(*m_s, sql), code);
            return;
        }
        // QCOMPARE returns on a mismatch, so the catch only sees an OraError thrown by execute.
        // That error becomes a failure carrying its own message.
        try {
            QCOMPARE(rowTexts(m_s->execute(sql)), rows);
        } catch (const OraError& e) {
            QFAIL(qPrintable(e.text()));
        }
    }

private slots:
    // Runs once before all cases. EVENTS rows e1 and e2 fall on 2024-01-10 at 12:00 and 18:00, and
    // e3 at midnight on the 11th. e4 is null except CODE. The CODE texts '01', '1', '10' and '007'
    // are equal as numbers (1, 1, 10, 7) but differ as text. TREE holds a loop: B leads to C and C
    // back to B.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config = createEmptyWorld(m_dir.path());
        m_s = std::make_unique<Session>(m_config);
        // The statements run in order on m_s. An error thrown by execute ends the loop, so every
        // later fixture statement is skipped.
        for (const char* sql : {
                 "CREATE TABLE EVENTS (ID VARCHAR2(5) PRIMARY KEY, AT DATE, N NUMBER, CODE VARCHAR2(3))",
                 "INSERT INTO EVENTS VALUES ('e1', TO_DATE('2024-01-10 12:00:00','YYYY-MM-DD HH24:MI:SS'), 1, '01')",
                 "INSERT INTO EVENTS VALUES ('e2', TO_DATE('2024-01-10 18:00:00','YYYY-MM-DD HH24:MI:SS'), 2, '1')",
                 "INSERT INTO EVENTS VALUES ('e3', TO_DATE('2024-01-11','YYYY-MM-DD'), 10, '10')",
                 "INSERT INTO EVENTS VALUES ('e4', NULL, NULL, '007')",
                 "CREATE TABLE WORDS (W VARCHAR2(5))",
                 "INSERT INTO WORDS VALUES ('x')",
                 "CREATE TABLE TREE (M VARCHAR2(5) NOT NULL, S VARCHAR2(5))",
                 "INSERT INTO TREE VALUES ('R', 'A')",
                 "INSERT INTO TREE VALUES ('A', 'B')",
                 "INSERT INTO TREE VALUES ('B', 'C')",
                 "INSERT INTO TREE VALUES ('C', 'B')",
                 // Numbers of every stored form, some a double's width apart (see numbersInOrder).
                 "CREATE TABLE ORDERED (ID VARCHAR2(1), N NUMBER)",
                 "CREATE INDEX ORDERED_N ON ORDERED (N)",
                 "INSERT INTO ORDERED SELECT 'a', 1/3 FROM DUAL UNION ALL SELECT 'b', 0.3333 FROM DUAL "
                 "UNION ALL SELECT 'c', 0.3333333333333333 FROM DUAL UNION ALL SELECT 'd', 0.33333333333333333 FROM DUAL "
                 "UNION ALL SELECT 'e', 0.33333333333333329 FROM DUAL UNION ALL SELECT 'f', 1 FROM DUAL "
                 "UNION ALL SELECT 'g', 1.00000000000000000001 FROM DUAL UNION ALL SELECT 'h', 0.99999999999999999999 FROM DUAL "
                 "UNION ALL SELECT 'i', 9007199254740993 FROM DUAL UNION ALL SELECT 'j', 9007199254740993.5 FROM DUAL "
                 "UNION ALL SELECT 'k', 9007199254740994 FROM DUAL UNION ALL SELECT 'l', 12345678901234567890 FROM DUAL "
                 "UNION ALL SELECT 'm', 1E20 FROM DUAL UNION ALL SELECT 'n', 9223372036854775807 FROM DUAL "
                 "UNION ALL SELECT 'o', 9223372036854775807.5 FROM DUAL UNION ALL SELECT 'p', -9223372036854775808.5 FROM DUAL "
                 "UNION ALL SELECT 'q', -9223372036854775808 FROM DUAL UNION ALL SELECT 'r', -1/3 FROM DUAL "
                 "UNION ALL SELECT 's', -0.3333 FROM DUAL UNION ALL SELECT 't', NULL FROM DUAL "
                 "UNION ALL SELECT 'u', 0 FROM DUAL",
             })
            m_s->execute(QString::fromUtf8(sql));
    }

    // Date arithmetic in days, as Oracle reckons it.
    void dates_data()
    {
        // Declares the sql, rows and code columns before any row is added.
        columns();
        // e1 is 2024-01-10 12:00, and adding one day gives 2024-01-11 12:00.
        addCase("date plus days", "SELECT AT + 1 FROM EVENTS WHERE ID='e1'", {"2024-01-11 12:00:00"});
        addCase("days plus date", "SELECT 1 + AT FROM EVENTS WHERE ID='e1'", {"2024-01-11 12:00:00"});
        // 1/24 of a day is one hour, so 12:00 becomes 11:00.
        addCase("date minus a fraction of a day", "SELECT AT - 1/24 FROM EVENTS WHERE ID='e1'", {"2024-01-10 11:00:00"});
        // From 2024-01-09 00:00 to e1 is one day and twelve hours, which is 1.5 days.
        addCase("date minus date in days", "SELECT AT - TO_DATE('2024-01-09','YYYY-MM-DD') FROM EVENTS WHERE ID='e1'", {"1.5"});
        // The bound is 12:00 plus a quarter day, which is 18:00. The test is strict, so e2 at
        // exactly 18:00 and e3 fail, and e4's null AT never matches. The count is 1.
        addCase("comparison with date arithmetic",
                "SELECT COUNT(*) FROM EVENTS WHERE AT < TO_DATE('2024-01-10 12:00:00','YYYY-MM-DD HH24:MI:SS') + 1/4", {"1"});
        addCase("trunc of a date", "SELECT TRUNC(AT) FROM EVENTS WHERE ID='e2'", {"2024-01-10 00:00:00"});
        addCase("trunc to the month", "SELECT TRUNC(AT, 'MM') FROM EVENTS WHERE ID='e2'", {"2024-01-01 00:00:00"});
        // January 31 plus one month lands on the last day of February, the 29th in 2024.
        addCase("add_months keeps the last day", "SELECT ADD_MONTHS(TO_DATE('2024-01-31','YYYY-MM-DD'), 1) FROM DUAL",
                {"2024-02-29 00:00:00"});
        addCase("last_day", "SELECT LAST_DAY(TO_DATE('2023-02-10','YYYY-MM-DD')) FROM DUAL", {"2023-02-28 00:00:00"});
        // MAX skips e4's null. e3 at midnight on the 11th is later than both times on the 10th.
        addCase("max of dates", "SELECT MAX(AT) FROM EVENTS", {"2024-01-11 00:00:00"});
        addCase("nvl of a date", "SELECT NVL(AT, TO_DATE('2000-01-01','YYYY-MM-DD')) FROM EVENTS WHERE ID='e4'",
                {"2000-01-01 00:00:00"});
        // March 1, 2024 minus one day is February 29.
        addCase("date literal", "SELECT DATE '2024-03-01' - 1 FROM DUAL", {"2024-02-29 00:00:00"});
        // The text is read as a date, 13:00 on the 10th. e2 (18:00) and e3 are later, e1 is not,
        // and e4 is null, so the count is 2.
        addCase("text compared with a date is a date", "SELECT COUNT(*) FROM EVENTS WHERE AT > '2024-01-10 13:00:00'", {"2"});
        // Adding to a null date stays null, so TO_CHAR gives null and NVL supplies 'none'.
        addCase("null date stays null", "SELECT NVL(TO_CHAR(AT + 1), 'none') FROM EVENTS WHERE ID='e4'", {"none"});
        // 12:00 plus half a day is midnight on the 11th.
        addCase("to_char of date arithmetic", "SELECT TO_CHAR(AT + 0.5, 'YYYYMMDDHH24MI') FROM EVENTS WHERE ID='e1'",
                {"202401110000"});
        // Dates only take added or subtracted numbers, or subtraction of another date. The other
        // mixes raise their own codes, while ROUND and MONTHS_BETWEEN on dates are refused with
        // 3001.
        addError("date plus date", "SELECT AT + AT FROM EVENTS", 975);
        addError("date times a number", "SELECT AT * 2 FROM EVENTS", 932);
        addError("number minus a date", "SELECT 1 - AT FROM EVENTS", 932);
        addError("date against a number", "SELECT COUNT(*) FROM EVENTS WHERE AT = 5", 932);
        addError("text that is no date", "SELECT COUNT(*) FROM EVENTS WHERE AT > 'soon'", 1861);
        addError("round of a date is not imitated", "SELECT ROUND(AT) FROM EVENTS", 3001);
        addError("months_between is not imitated", "SELECT MONTHS_BETWEEN(AT, AT) FROM EVENTS", 3001);
    }
    // QTest pairs this slot with dates_data by name and runs check() once per row.
    void dates() { check(); }

    // Numbers divide exactly; text meets numbers as a number.
    void textAndNumbers_data()
    {
        columns();
        // Division is exact: 7/2 keeps its fraction, 3.5, and 6/3 is whole and prints without a
        // point as 2.
        addCase("division is exact", "SELECT 7/2, 6/3, -7/2 FROM DUAL", {"3.5|2|-3.5"});
        // The text column is converted to a number: '01' and '1' become 1, while '10' and '007' do
        // not match.
        addCase("text column equals a number", "SELECT ID FROM EVENTS WHERE CODE = 1 ORDER BY ID", {"e1", "e2"});
        addCase("text column in numbers", "SELECT ID FROM EVENTS WHERE CODE IN (1, 10) ORDER BY ID", {"e1", "e2", "e3"});
        // '10' reads as 10 and '007' as 7, and both exceed 5.
        addCase("text column above a number", "SELECT ID FROM EVENTS WHERE CODE > 5 ORDER BY ID", {"e3", "e4"});
        addCase("number column equals text", "SELECT ID FROM EVENTS WHERE N = '1'", {"e1"});
        addCase("number column in texts", "SELECT ID FROM EVENTS WHERE N IN ('1', '2') ORDER BY ID", {"e1", "e2"});
        addCase("text plus a number", "SELECT CODE + 1 FROM EVENTS WHERE ID='e1'", {"2"});
        // Numbers are written without a zero before the point, so .5 and 0.25 appear as ".5" and
        // ".25".
        addCase("numbers in text as Oracle writes them", "SELECT 'x' || 1.5 || .5 || 0.25 FROM DUAL", {"x1.5.5.25"});
        // Text against text compares the characters, so '01' differs from '1' and only e2 matches.
        addCase("text against text stays text", "SELECT ID FROM EVENTS WHERE CODE = '1'", {"e2"});
        // MOD keeps the dividend's sign, giving -1, and ROUND goes half away from zero: 2.5 to 3,
        // -2.5 to -3, 1.25 to 1.3.
        addCase("mod, ceil, floor, round", "SELECT MOD(-7, 3), CEIL(1.2), FLOOR(-1.2), ROUND(2.5), ROUND(-2.5), ROUND(1.25, 1) FROM DUAL",
                {"-1|2|-2|3|-3|1.3"});
        // With a numeric search value, e1's CODE '01' converts to 1 and matches. With the text '1'
        // in the next row, '01' is compared as text and falls to 'other'.
        addCase("decode compares as its first search value", "SELECT DECODE(CODE, 1, 'one', 'other') FROM EVENTS WHERE ID = 'e1'",
                {"one"});
        addCase("decode of text", "SELECT DECODE(CODE, '1', 'one', 'other') FROM EVENTS WHERE ID = 'e1'", {"other"});
        // A simple CASE converts nothing, so a number tested against the text '1' raises 932.
        addError("simple case converts nothing", "SELECT CASE N WHEN '1' THEN 'one' END FROM EVENTS", 932);
        // Only e1 has N in (1, 3), because N holds 1, 2, 10 and null, so AVG is 1.
        addCase("avg of whole numbers", "SELECT AVG(N) FROM EVENTS WHERE N IN (1, 3)", {"1"});
        // 0.5 is written as ".5", which is two characters.
        addCase("length of a number", "SELECT LENGTH(0.5) FROM DUAL", {"2"});
        addError("number column against text that is no number", "SELECT ID FROM EVENTS WHERE N = 'x'", 1722);
        // WORDS holds only 'x', which cannot be read as a number.
        addError("text that is no number against a number", "SELECT COUNT(*) FROM WORDS WHERE W = 1", 1722);
        addError("text that is no number in arithmetic", "SELECT W + 1 FROM WORDS", 1722);
        addError("division by zero", "SELECT 1/0 FROM DUAL", 1476);
        // The conversion error arises both for a VALUES list and for rows from a query.
        addError("text into a number column", "INSERT INTO EVENTS (ID, N) VALUES ('z', 'abc')", 1722);
        addError("selected text into a number column", "INSERT INTO EVENTS (ID, N) SELECT 'z', W FROM WORDS", 1722);
    }
    // Runs check() for each row of textAndNumbers_data.
    void textAndNumbers() { check(); }

    // ROWNUM numbers the rows as they pass the WHERE clause.
    void rownum_data()
    {
        columns();
        // The ordered subquery fixes the order in which ROWNUM numbers the rows, so the first rows
        // are e1, e2 and so on.
        const QString ordered = QStringLiteral("(SELECT ID FROM EVENTS ORDER BY ID)");
        // The first candidate gets ROWNUM 1 and fails. The next candidate is numbered 1 again, so
        // no row ever passes.
        addCase("greater than 1 is never true", "SELECT ID FROM EVENTS WHERE ROWNUM > 1", {});
        addCase("at least 1 is always true", "SELECT ID FROM EVENTS WHERE ROWNUM >= 1 ORDER BY ID", {"e1", "e2", "e3", "e4"});
        // Every candidate passes ROWNUM > 0, so all four are counted.
        addCase("greater than 0 with a count", "SELECT COUNT(*) FROM EVENTS WHERE ROWNUM > 0", {"4"});
        addCase("a count of the first rows", "SELECT COUNT(*) FROM EVENTS WHERE ROWNUM <= 3", {"3"});
        addCase("first rows of an ordered subquery", "SELECT ID FROM " + ordered + " WHERE ROWNUM <= 2", {"e1", "e2"});
        addCase("reversed bound", "SELECT ID FROM " + ordered + " WHERE 3 > ROWNUM", {"e1", "e2"});
        // Same reasoning as > 1: no row can reach number 2, because row 1 never passed.
        addCase("equal to 2 is never true", "SELECT ID FROM " + ordered + " WHERE ROWNUM = 2", {});
        addCase("between", "SELECT ID FROM " + ordered + " WHERE ROWNUM BETWEEN 1 AND 2", {"e1", "e2"});
        // Rows 1 and 2 pass, and the third fails at number 3. Each later candidate is then
        // numbered 3 again and fails too.
        addCase("not equal stops at the first miss", "SELECT ID FROM " + ordered + " WHERE ROWNUM <> 3", {"e1", "e2"});
        // e3 gets number 3 and fails both tests. e4 is then also numbered 3 but passes on its ID.
        addCase("rownum in an or", "SELECT ID FROM " + ordered + " WHERE ROWNUM < 3 OR ID = 'e4'", {"e1", "e2", "e4"});
        addCase("rownum under not", "SELECT ID FROM " + ordered + " WHERE NOT ROWNUM > 2", {"e1", "e2"});
        // ROWNUM numbers the rows of the descending subquery in the order they arrive.
        addCase("rownum selected", "SELECT ROWNUM RN, ID FROM (SELECT ID FROM EVENTS ORDER BY ID DESC)",
                {"1|e4", "2|e3", "3|e2", "4|e1"});
        addCase("rownum selected and bounded", "SELECT ROWNUM, ID FROM " + ordered + " WHERE ROWNUM < 3", {"1|e1", "2|e2"});
        // The ROWNUM bound applies before the same block's ORDER BY, so two rows remain whatever
        // the order.
        addCase("bound before the block's own order",
                "SELECT COUNT(*) FROM (SELECT ID FROM EVENTS WHERE ROWNUM < 3 ORDER BY ID DESC)", {"2"});
        // Each branch of the compound numbers its own rows: the first keeps e1, and the second
        // adds e4 unbounded.
        addCase("in a compound", "SELECT ID FROM " + ordered + " WHERE ROWNUM = 1 UNION ALL SELECT ID FROM EVENTS WHERE ID = 'e4'",
                {"e1", "e4"});
        // For e1 (N = 1), the subquery looks for N = 2 and finds e2.
        addCase("correlated bound",
                "SELECT E.ID, (SELECT X.ID FROM EVENTS X WHERE X.N = E.N + 1 AND ROWNUM = 1) FROM EVENTS E WHERE E.ID = 'e1'",
                {"e1|e2"});
        // A counted ROWNUM inside a correlated subquery, and ROWNUM in HAVING, are refused with
        // 3001.
        addError("counted rownum in a correlated subquery",
                 "SELECT (SELECT COUNT(*) FROM EVENTS X WHERE X.N < E.N AND ROWNUM < 2) FROM EVENTS E", 3001);
        addError("rownum in having", "SELECT COUNT(*) FROM EVENTS GROUP BY CODE HAVING ROWNUM > 1", 3001);
    }
    // Runs check() for each row of rownum_data.
    void rownum() { check(); }

    // Hierarchies: the WHERE clause filters after the hierarchy is built;
    // loops are found on the PRIOR columns' values.
    void hierarchies_data()
    {
        // Declares the sql, rows and code columns for the hierarchy rows.
        columns();
        // Starting at row (A,B), the walk gives B, then row (B,C) gives C. Row (C,B) would return
        // to B, which is already on the path, so NOCYCLE ends the walk: B, C.
        addCase("nocycle stops where the prior value repeats",
                "SELECT S FROM TREE START WITH M = 'A' CONNECT BY NOCYCLE PRIOR S = M", {"B", "C"});
        // From R the walk goes A, B and C, at levels 1, 2 and 3.
        addCase("level", "SELECT S, LEVEL FROM TREE START WITH M = 'R' CONNECT BY NOCYCLE PRIOR S = M", {"A|1", "B|2", "C|3"});
        // B is removed only after the hierarchy is built, so its child C still appears.
        addCase("where after the hierarchy",
                "SELECT S FROM TREE WHERE S <> 'B' START WITH M = 'R' CONNECT BY NOCYCLE PRIOR S = M", {"A", "C"});
        // LEVEL <= 2 stops the descent before the loop is reached, so no NOCYCLE is needed.
        addCase("level in connect by", "SELECT S FROM TREE START WITH M = 'R' CONNECT BY PRIOR S = M AND LEVEL <= 2", {"A", "B"});
        // The recursive WITH keeps D a date, so D + 1 adds a day on each step.
        addCase("recursive with, typed", "WITH R (N, D) AS (SELECT 1, DATE '2024-01-01' FROM DUAL UNION ALL "
                                          "SELECT N + 1, D + 1 FROM R WHERE N < 3) SELECT N, D FROM R",
                {"1|2024-01-01 00:00:00", "2|2024-01-02 00:00:00", "3|2024-01-03 00:00:00"});
        // With no PRIOR, DUAL yields one row per level until LEVEL passes 3.
        addCase("rows without prior", "SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3", {"1", "2", "3"});
        // The same loop as the NOCYCLE row above, but without NOCYCLE it is an error.
        addError("a loop without nocycle", "SELECT S FROM TREE START WITH M = 'A' CONNECT BY PRIOR S = M", 1436);
        addError("level without connect by", "SELECT LEVEL FROM DUAL", 1788);
        // CONNECT BY over more than one table is refused with 3001.
        addError("connect by over a join", "SELECT 1 FROM TREE A, TREE B CONNECT BY PRIOR A.S = A.M", 3001);
    }
    void hierarchies() { check(); }

    // Names: Oracle's ambiguity and NOT NULL errors.
    void names_data()
    {
        columns();
        // The pair has two columns both named ID. COUNT(*) names neither and counts 4 × 4 = 16
        // rows, while naming either one is ambiguous.
        const QString pair = QStringLiteral("(SELECT A.ID, B.ID FROM EVENTS A, EVENTS B)");
        addCase("a pair's rows counted", "SELECT COUNT(*) FROM " + pair, {"16"});
        addError("star over a subquery with a name twice", "SELECT * FROM " + pair, 918);
        addError("a name twice in a subquery", "SELECT X.ID FROM " + pair + " X", 918);
        addError("a column of two tables", "SELECT ID FROM EVENTS A, EVENTS B", 918);
        addError("an unknown column", "SELECT NOPE FROM EVENTS", 904);
        addError("a qualifier that is not there", "SELECT Z.ID FROM EVENTS E", 904);
        // Once the alias E is given, the table's own name can no longer qualify its columns.
        addError("a table name hidden by its alias", "SELECT EVENTS.ID FROM EVENTS E", 904);
        // The empty string is null, so it breaks TREE's NOT NULL on M: 1407 on update, 1400 on
        // insert.
        addError("update to null", "UPDATE TREE SET M = '' WHERE S = 'A'", 1407);
        addError("insert of null", "INSERT INTO TREE (M) VALUES ('')", 1400);
        // The next rows cover grouping rules: a column outside the groups, beside an aggregate, in
        // ORDER BY, or in a DISTINCT's ORDER BY, and an aggregate in WHERE. Each raises its own
        // code.
        addError("a column outside the groups", "SELECT ID, COUNT(*) FROM EVENTS GROUP BY CODE", 979);
        addError("a column beside an aggregate", "SELECT ID, COUNT(*) FROM EVENTS", 937);
        addError("ordered by what the groups do not show", "SELECT CODE, COUNT(*) FROM EVENTS GROUP BY CODE ORDER BY ID", 979);
        addError("distinct ordered by what it does not show", "SELECT DISTINCT CODE FROM EVENTS ORDER BY N", 1791);
        addError("an aggregate in where", "SELECT ID FROM EVENTS WHERE COUNT(*) > 1", 934);
        // An expression built from the group key is allowed. N < 3 keeps e1 ('01') and e2 ('1'),
        // and '01x' sorts before '1x' as text.
        addCase("an expression of the groups", "SELECT UPPER(CODE) || 'x', COUNT(*) FROM EVENTS WHERE N < 3 GROUP BY CODE ORDER BY 1",
                {"01x|1", "1x|1"});
        // INSERT column lists are checked against themselves and against the number of values.
        addError("duplicate insert column", "INSERT INTO TREE (M, M) VALUES ('a', 'b')", 957);
        addError("too many values", "INSERT INTO TREE (M) VALUES ('a', 'b')", 913);
        addError("not enough values", "INSERT INTO TREE (M, S) VALUES ('a')", 947);
    }
    void names() { check(); }

    // Forms Oracle has and the stand-in does not imitate are refused by
    // name; names Oracle does not know are unknown identifiers.
    void refusals_data()
    {
        // Declares the sql, rows and code columns for the refused forms.
        columns();
        // Oracle forms the engine does not imitate are refused with 3001 rather than run in a
        // different way.
        addError("select for update over a join", "SELECT * FROM EVENTS, WORDS FOR UPDATE", 3001);
        addError("analytic function", "SELECT ROW_NUMBER() OVER (ORDER BY ID) FROM EVENTS", 3001);
        addError("(+) join", "SELECT 1 FROM EVENTS A, EVENTS B WHERE A.ID = B.ID(+)", 3001);
        // IFNULL and zeroblob are SQLite names, not Oracle ones, so they are unknown identifiers
        // (904). LIMIT and a '?' bind meet Oracle's syntax errors instead.
        addError("an SQLite function", "SELECT IFNULL(N, 0) FROM EVENTS", 904);
        addError("an SQLite blob", "SELECT zeroblob(1) FROM DUAL", 904);
        addError("SQLite's LIMIT", "SELECT ID FROM EVENTS LIMIT 1", 933);
        addError("a question-mark bind", "SELECT ID FROM EVENTS WHERE ID = ?", 911);
        addError("lock table", "LOCK TABLE EVENTS IN EXCLUSIVE MODE", 3001);
    }
    void refusals() { check(); }

    // Oracle's own numbers for what it refuses.
    void oracleCodes_data()
    {
        columns();
        // ID is EVENTS' primary key and 'e1' already exists.
        addError("unique key", "INSERT INTO EVENTS (ID) VALUES ('e1')", 1);
        // 2023 is not a leap year, so February has no 29th: 1839. A day outside every month, such
        // as 32 or 00, raises 1847 instead.
        addError("day past the month's last", "SELECT TO_DATE('2023-02-29','YYYY-MM-DD') FROM DUAL", 1839);
        addError("April 31", "SELECT TO_DATE('2024-04-31 10:00:00','YYYY-MM-DD HH24:MI:SS') FROM DUAL", 1839);
        addError("impossible date as text against a date", "SELECT ID FROM EVENTS WHERE AT = '2024-02-30 00:00:00'", 1839);
        addError("day past any month", "SELECT TO_DATE('2024-01-32','YYYY-MM-DD') FROM DUAL", 1847);
        addError("day zero", "SELECT TO_DATE('2024-01-00','YYYY-MM-DD') FROM DUAL", 1847);
        // 2024 is a leap year, so February 29 is accepted.
        addCase("leap day", "SELECT TO_CHAR(TO_DATE('2024-02-29','YYYY-MM-DD'),'MM-DD') FROM DUAL", {"02-29"});
        // Naming a sequence that does not exist raises 2289 for NEXTVAL, CURRVAL and DROP alike. A
        // CREATE SEQUENCE option is refused with 3001.
        addError("next value of no sequence", "SELECT NO_SUCH_SEQ.NEXTVAL FROM DUAL", 2289);
        addError("current value of no sequence", "SELECT NO_SUCH_SEQ.CURRVAL FROM DUAL", 2289);
        addError("dropping no sequence", "DROP SEQUENCE NO_SUCH_SEQ", 2289);
        addError("sequence option not imitated", "CREATE SEQUENCE S2 INCREMENT BY 5", 3001);
        // The NUL character is put in the middle of the statement with QChar(0). The row carries
        // the same three values that addError would add.
        QTest::newRow("NUL in a literal") << QStringLiteral("SELECT 'a") + QChar(0) + QStringLiteral("b' FROM DUAL")
                                          << QStringList() << 911;
        QTest::newRow("NUL in an insert")
            << QStringLiteral("INSERT INTO WORDS VALUES ('") + QChar(0) + QStringLiteral("')") << QStringList() << 911;
    }
    void oracleCodes() { check(); }

    // INSTR in all its forms: from a position (backwards from the end when
    // negative), the n-th occurrence, overlapping matches, characters not bytes.
    void instrForms_data()
    {
        // Declares the sql, rows and code columns for the INSTR forms.
        columns();
        // 'OR' occurs in 'CORPORATE FLOOR' at positions 2, 5 and 14.
        addCase("first", "SELECT INSTR('CORPORATE FLOOR','OR') FROM DUAL", {"2"});
        addCase("from a position", "SELECT INSTR('CORPORATE FLOOR','OR', 3) FROM DUAL", {"5"});
        // Searching from 3, the first match is at 5 and the second at 14.
        addCase("second from a position", "SELECT INSTR('CORPORATE FLOOR','OR', 3, 2) FROM DUAL", {"14"});
        // -3 starts at the third character from the end, position 13, and searches backwards past
        // 5 to 2, the second match.
        addCase("backwards, second", "SELECT INSTR('CORPORATE FLOOR','OR', -3, 2) FROM DUAL", {"2"});
        // Searching backwards from the last character, the c's are at 6 and then 3.
        addCase("backwards from the last", "SELECT INSTR('abcabc','c', -1) || '/' || INSTR('abcabc','c', -1, 2) FROM DUAL", {"6/3"});
        // Matches may overlap: 'aa' starts at 1, 2 and 3, so the third is at 3.
        addCase("overlapping", "SELECT INSTR('aaaa','aa', 1, 3) FROM DUAL", {"3"});
        // '강남점 강남' has 강남 at characters 1–2 and 5–6. Searching from 2 finds character 5, not a
        // byte offset.
        addCase("Korean counts characters", "SELECT INSTR('강남점 강남','강남', 2) FROM DUAL", {"5"});
        // 2.9 is truncated to 2. The b's are at 2 and 4, so the second is 4.
        addCase("position truncated", "SELECT INSTR('abcb','b', 2.9, 2) FROM DUAL", {"4"});
        // The text '3' is read as position 3, and the next b is at 4.
        addCase("position as text", "SELECT INSTR('abcb','b', '3') FROM DUAL", {"4"});
        addCase("none left", "SELECT INSTR('abcb','b', 1, 3) FROM DUAL", {"0"});
        addCase("position zero", "SELECT INSTR('abc','b', 0) FROM DUAL", {"0"});
        // Positions 10 and -10 both lie outside 'abc'. Each gives 0, and the two are joined as
        // "00".
        addCase("position past the end", "SELECT INSTR('abc','b', 10) || INSTR('abc','b', -10) FROM DUAL", {"00"});
        // A null occurrence gives a null result, which NVL turns into -1.
        addCase("null occurrence", "SELECT NVL(INSTR('abc','b', 1, NULL), -1) FROM DUAL", {"-1"});
        // Only '007' has a second '0', and it sits at position 2. The other codes hold at most one
        // zero.
        addCase("on a column", "SELECT ID FROM EVENTS WHERE INSTR(CODE, '0', 1, 2) = 2", {"e4"});
        // Occurrence 0 raises 1428, and a fifth argument raises 909.
        addError("occurrence zero", "SELECT INSTR('abc','b', 1, 0) FROM DUAL", 1428);
        addError("five arguments", "SELECT INSTR('abc','b', 1, 1, 1) FROM DUAL", 909);
    }
    void instrForms() { check(); }

    // VARCHAR2(n) and CHAR(n) hold n bytes of UTF-8, as Oracle's do by
    // default: a Korean syllable takes three. The error names both lengths.
    void lengthsInBytes()
    {
        // Uses its own session and table. LENS is dropped at the end rather than rolled back.
        Session s(m_config);
        s.execute(QStringLiteral("CREATE TABLE LENS (V VARCHAR2(6), C CHAR(3))"));
        // Code 0 means the statement succeeds. The limits are counted in UTF-8 bytes: '가나' is 6
        // bytes and fits VARCHAR2(6); '가나다' is 9 and '가나a' is 7, so both fail. The number 1234567
        // becomes seven characters, and '가a' is 4 bytes, too many for CHAR(3).
        const struct
        {
            const char* sql;
            int code;
        } cases[] = {
            {"INSERT INTO LENS (V) VALUES ('가나')", 0},
            {"INSERT INTO LENS (V) VALUES ('abcdef')", 0},
            {"INSERT INTO LENS (V) VALUES ('가나다')", 12899},
            {"INSERT INTO LENS (V) VALUES ('가나a')", 12899},
            {"INSERT INTO LENS (V) VALUES ('abcdefg')", 12899},
            {"INSERT INTO LENS (V) VALUES (1234567)", 12899},
            {"INSERT INTO LENS (C) VALUES ('가')", 0},
            {"INSERT INTO LENS (C) VALUES ('가a')", 12899},
            {"UPDATE LENS SET V = V || '가' WHERE V = '가나'", 12899},
            {"UPDATE LENS SET V = '다라' WHERE V = '가나'", 0},
            {"INSERT INTO LENS (V) SELECT '마바사' FROM DUAL", 12899},
        };
        // The cases run in order, and the UPDATEs find the '가나' row inserted by the first case.
        // The statement itself is the failure message.
        for (const auto& c : cases)
            QVERIFY2(oraCode(s, QString::fromUtf8(c.sql)) == c.code, c.sql);
        // '가나' was changed to '다라'. The CHAR row has a null V and is filtered out, and 'abcdef'
        // sorts before the Hangul text.
        QCOMPARE(rowTexts(s.execute(QStringLiteral("SELECT V FROM LENS WHERE V IS NOT NULL ORDER BY V"))),
                 (QStringList{"abcdef", "다라"}));
        // Three syllables are 9 bytes against a maximum of 6, and the message names both numbers.
        try {
            s.execute(QStringLiteral("INSERT INTO LENS (V) VALUES ('가나다')"));
            QFAIL("accepted");
        } catch (const OraError& e) {
            QCOMPARE(e.text(), QStringLiteral("ORA-12899: value too large for column \"TALLYRA\".\"LENS\".\"V\" (actual: 9, maximum: 6)"));
        }
        // Drops the table so LENS does not stay in the shared store.
        s.execute(QStringLiteral("DROP TABLE LENS"));
    }

    // Result columns are named as Oracle names them, and dates come back as dates.
    void resultColumns()
    {
        // One row for e1. GROUP BY over ID, AT and e.n lets MAX(AT) sit beside plain columns.
        const ExecResult r = m_s->execute(QStringLiteral(
            "SELECT 1 + 1, NVL('', 'X'), 'a' || ID, ID, SYSDATE, SYSDATE AS NOW, SYSDATE+1, TO_DATE('2024-01-01','YYYY-MM-DD'), "
            "TRUNC(SYSDATE), MAX(AT), NVL(AT, SYSDATE), e.n FROM EVENTS e WHERE ID = 'e1' GROUP BY ID, AT, e.n"));
        // Names are upper-cased with spaces removed, quoted literals included ("'A'||ID"). An
        // alias replaces the expression, and e.n is named N.
        QCOMPARE(r.columns, (QStringList{"1+1", "NVL('','X')", "'A'||ID", "ID", "SYSDATE", "NOW", "SYSDATE+1",
                                         "TO_DATE('2024-01-01','YYYY-MM-DD')", "TRUNC(SYSDATE)", "MAX(AT)", "NVL(AT,SYSDATE)", "N"}));
        const QVariantList& row = r.rows.first();
        // Columns 4 to 10, from SYSDATE through NVL(AT,SYSDATE), all come back as QDateTime.
        for (int i = 4; i <= 10; ++i)
            QVERIFY2(row.at(i).typeId() == QMetaType::QDateTime, qPrintable(r.columns.at(i)));
        // 1 + 1 is a whole number and comes back as LongLong.
        QCOMPARE(row.at(0).typeId(), QMetaType::LongLong);
        const QDateTime now = row.at(4).toDateTime();
        // Requires SYSDATE to have one value within the statement, so SYSDATE+1 is exactly one day
        // after column 4.
        QCOMPARE(row.at(6).toDateTime(), now.addDays(1));
        // TRUNC(SYSDATE) is midnight of the same date, and it is compared as a UTC QDateTime.
        QCOMPARE(row.at(8).toDateTime(), QDateTime(now.date(), QTime(0, 0), Qt::UTC));

        // A selected LEVEL is named LEVEL.
        const ExecResult level = m_s->execute(QStringLiteral("SELECT LEVEL, S FROM TREE START WITH M='R' CONNECT BY NOCYCLE PRIOR S=M"));
        QCOMPARE(level.columns, (QStringList{"LEVEL", "S"}));

        const ExecResult ago = m_s->execute(QStringLiteral("SELECT SYSDATE - 1/24 AS AGO, SYSDATE - SYSDATE AS ZERO FROM DUAL"));
        QCOMPARE(ago.rows.first().at(0).typeId(), QMetaType::QDateTime);
        // SYSDATE minus an hour must lie about 3600 seconds before localWallClock(), within a
        // minute.
        QVERIFY(qAbs(ago.rows.first().at(0).toDateTime().secsTo(localWallClock()) - 3600) < 60);
        // A date minus itself is the whole number 0.
        QCOMPARE(ago.rows.first().at(1).toLongLong(), 0LL);
    }

    // INSERT converts each value to its column's type, from VALUES or from a query.
    void insertConvertsToTheColumns()
    {
        // The transaction is rolled back at the end, so rows 'v' and 'q' never reach the other
        // cases that read EVENTS.
        Session s(m_config);
        s.begin();
        // Each value takes its column's type: '2024-02-01' becomes a date, '5' a number, and 0.5
        // the text '.5'.
        s.execute(QStringLiteral("INSERT INTO EVENTS (ID, AT, N, CODE) VALUES ('v', '2024-02-01', '5', 0.5)"));
        s.execute(QStringLiteral("INSERT INTO EVENTS (ID, AT, N, CODE) SELECT 'q', '2024-02-02', '6', 1.5 FROM DUAL"));
        // N + 1 gives 6 and 7, which shows the '5' and '6' were stored as numbers. ORDER BY AT
        // orders them as dates.
        QCOMPARE(rowTexts(s.execute(QStringLiteral("SELECT ID, AT, N + 1, CODE FROM EVENTS WHERE ID IN ('v','q') ORDER BY AT"))),
                 (QStringList{"v|2024-02-01 00:00:00|6|.5", "q|2024-02-02 00:00:00|7|1.5"}));
        // Rolls back the two inserted rows.
        s.rollback();
    }

    // Dates bound as values are dates; text bound against a date column is read as one.
    void bindsTypedByTheirValues()
    {
        // A QDateTime bind is a date, so :D + 1 adds a day.
        const QList<Bind> date{Bind{QStringLiteral("D"), QDateTime(QDate(2024, 1, 10), QTime(12, 0))}};
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT :D + 1 FROM DUAL"), date)), QStringList{"2024-01-11 12:00:00"});
        // The bound value equals e1's 12:00 timestamp.
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT ID FROM EVENTS WHERE AT = :D"), date)), QStringList{"e1"});
        // Text bound against a date column is read as a date, which matches e2 at 18:00.
        const QList<Bind> text{Bind{QStringLiteral("D"), QStringLiteral("2024-01-10 18:00:00")}};
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT ID FROM EVENTS WHERE AT = :D"), text)), QStringList{"e2"});
        // A numeric bind makes CODE compare as a number: '10' matches, while '01' and '1' give 1
        // and '007' gives 7.
        const QList<Bind> number{Bind{QStringLiteral("N"), 10}};
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT ID FROM EVENTS WHERE CODE = :N"), number)), QStringList{"e3"});
        // A bind can serve as the ROWNUM bound.
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT ID FROM (SELECT ID FROM EVENTS ORDER BY ID) WHERE ROWNUM <= :N"),
                                       {Bind{QStringLiteral("N"), 2}})),
                 (QStringList{"e1", "e2"}));
    }

    // Numbers are decimal, as Oracle's NUMBER: no binary fraction shows
    // through arithmetic, comparison, aggregates, rounding or TO_CHAR.
    void decimalNumbers_data()
    {
        // Declares the sql, rows and code columns for the decimal rows.
        columns();
        // Ten rows of 0.1, one per LEVEL, for the sum and average rows below.
        const QString ten01 = QStringLiteral("(SELECT 0.1 AS X FROM DUAL CONNECT BY LEVEL <= 10)");
        // Rounding works on the decimal value, so 1.005 rounds half up to 1.01 and 2.675 to 2.68.
        addCase("round half away from zero", "SELECT ROUND(1.005, 2), ROUND(0.285, 2), ROUND(-0.285, 2), ROUND(2.675, 2) FROM DUAL",
                {"1.01|0.29|-0.29|2.68"});
        // Negative places round or truncate to hundreds: 1250 becomes 1300, -1250 becomes -1300,
        // and 1299.9 truncates to 1200.
        addCase("round and trunc before the point", "SELECT ROUND(1250, -2), ROUND(-1250, -2), TRUNC(1299.9, -2), TRUNC(-1.99) FROM DUAL",
                {"1300|-1300|1200|-1"});
        // Decimal sums are exact, so 0.1 + 0.2 equals 0.3 and the other pairs match too.
        addCase("sums compare equal", "SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 'y' ELSE 'n' END, CASE WHEN 1.1 * 3 = 3.3 THEN 'y' ELSE 'n' END, "
                "CASE WHEN 0.3 - 0.1 = 0.2 THEN 'y' ELSE 'n' END FROM DUAL", {"y|y|y"});
        addCase("text read as a decimal", "SELECT CASE WHEN '0.1' + '0.2' = 0.3 THEN 'y' ELSE 'n' END, DECODE(0.1 + 0.2, 0.3, 'y', 'n') FROM DUAL",
                {"y|y"});
        // Results that are whole print as integers. MOD(0.3, 0.1) is exactly 0, and MOD(-7.5, 2)
        // keeps the dividend's sign: -1.5.
        addCase("whole results are integers", "SELECT TRUNC(0.29 * 100), CEIL(0.1 * 3 * 10), FLOOR(0.7 * 10), MOD(0.3, 0.1), MOD(-7.5, 2) FROM DUAL",
                {"29|3|7|0|-1.5"});
        // Ten times 0.1 sums to exactly 1, so the average is 0.1 and the sum minus 1 is 0.
        addCase("sum and average of fractions", QStringLiteral("SELECT SUM(X), AVG(X), SUM(X) - 1 FROM %1").arg(ten01), {"1|0.1|0"});
        // The '0.00' format keeps a leading space for the sign, giving " 0.29". FM drops that
        // padding.
        addCase("to_char rounds the decimal", "SELECT TO_CHAR(1.005, 'FM9.00'), TO_CHAR(0.285, '0.00'), TO_CHAR(0.1 + 0.2), TO_CHAR(-0.5) FROM DUAL",
                {"1.01| 0.29|.3|-.5"});
        // All twenty digits are kept through addition and multiplication by ten.
        addCase("twenty digits kept", "SELECT 12345678901234567890, 12345678901234567890 + 1, TO_CHAR(12345678901234567890 * 10) FROM DUAL",
                {"12345678901234567890|12345678901234567891|123456789012345678900"});
        // 9223372036854775807 + 1 passes the 64-bit limit without wrapping, and 2^32 × 2^32 gives
        // 2^64 exactly.
        addCase("past 64 bits", "SELECT 9223372036854775807 + 1, -9223372036854775807 - 2, 4294967296 * 4294967296 FROM DUAL",
                {"9223372036854775808|-9223372036854775809|18446744073709551616"});
        // Three times 9223372036854775807 is 27670116110564327421, and the average returns the
        // original value.
        addCase("sum past 64 bits", "SELECT SUM(X), AVG(X) FROM (SELECT 9223372036854775807 AS X FROM DUAL CONNECT BY LEVEL <= 3)",
                {"27670116110564327421|9223372036854775807"});
        // Fractions keep twenty digits after the point, down to a 1 in the twentieth place.
        addCase("a fraction of many digits", "SELECT 0.12345678901234567891, 1.5 + 0.00000000000000000001 FROM DUAL",
                {".12345678901234567891|1.50000000000000000001"});
        // Twenty base-100 digits: forty decimal ones after a full leading pair, thirty-nine after a single digit.
        addCase("division to Oracle's precision", "SELECT 1/3, 2/3, 10/3, 1/3 * 3 FROM DUAL",
                {".3333333333333333333333333333333333333333|.6666666666666666666666666666666666666667|"
                 "3.33333333333333333333333333333333333333|.9999999999999999999999999999999999999999"});
        // Long decimals compare by value: 1/3 lies between 0.3 and 0.4, so NOT BETWEEN is false.
        addCase("ordered by value", "SELECT CASE WHEN 1/3 < 0.34 THEN 'y' ELSE 'n' END, CASE WHEN -12345678901234567890 < 0 THEN 'y' ELSE 'n' END, "
                "CASE WHEN 1/3 BETWEEN 0.3 AND 0.4 THEN 'y' ELSE 'n' END, CASE WHEN 1/3 NOT BETWEEN 0.3 AND 0.4 THEN 'y' ELSE 'n' END FROM DUAL",
                {"y|y|y|n"});
        // X is 1 and 1.5. MAX(X / 3) is 1.5 / 3 = 0.5, and MIN takes 1.5 × -12345678901234567890 =
        // -18518518351851851835.
        addCase("greatest, least, min and max by value",
                "SELECT GREATEST(1/3, 0.5), LEAST(-12345678901234567890, 1), MAX(X / 3), MIN(-X * 12345678901234567890) "
                "FROM (SELECT 1 AS X FROM DUAL UNION ALL SELECT 1.5 FROM DUAL)",
                {"0.5|-12345678901234567890|0.5|-18518518351851851835"});
        // 12:00 on the 1st to midnight on the 2nd is exactly half a day.
        addCase("date differences in exact days", "SELECT DATE '2024-01-02' - TO_DATE('2024-01-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS') FROM DUAL",
                {"0.5"});
        // 1E125 is accepted as an operand, yet both multiplying it by ten and the literal 1E126
        // raise 1426.
        addError("beyond a number's range", "SELECT 1E125 * 10 FROM DUAL", 1426);
        addError("a literal beyond the range", "SELECT 1E126 FROM DUAL", 1426);
        // A decimal zero divisor raises the same 1476 as an integer zero.
        addError("decimal division by zero", "SELECT 0.5 / 0.0 FROM DUAL", 1476);
    }
    void decimalNumbers() { check(); }

    // Stored numbers order by value whatever form SQLite holds them in: the
    // long form (more digits than a double holds) among the INTEGERs and
    // REALs, also where one rounds to the same double as a REAL next to it.
    // Each row is named by a letter; the expected order is the letters'.
    void numbersInOrder_data()
    {
        // These rows use their own columns, because they compare a string of letters rather than
        // whole rows.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("order");
        // p (-9223372036854775808.5) comes lowest, then q, r and s, then u (0). Then come b
        // (0.3333), e, c, d and a (1/3); then h, f and g around 1; then i, j, k, n, o, l and m
        // (1E20). t, the null, comes last.
        const QString ascending = QStringLiteral("pqrsubecdahfgijknolmt");
        // For descending, t is removed here and placed first in the rows that use it, because
        // nulls come first in descending order.
        QString descending = ascending.chopped(1);
        std::reverse(descending.begin(), descending.end());
        QTest::newRow("column") << "SELECT ID FROM ORDERED ORDER BY N" << ascending;
        QTest::newRow("column, descending") << "SELECT ID FROM ORDERED ORDER BY N DESC" << "t" + descending;
        QTest::newRow("position") << "SELECT ID, N FROM ORDERED ORDER BY 2" << ascending;
        // ORDER BY N means the alias -N, which reverses the values. The negated null stays null
        // and last.
        QTest::newRow("alias hiding the column") << "SELECT ID, -N AS N FROM ORDERED ORDER BY N" << descending + "t";
        // N * 2 + 1 rises with N, so the order is unchanged.
        QTest::newRow("expression") << "SELECT ID FROM ORDERED ORDER BY N * 2 + 1" << ascending;
        // The table is split at 'k' into two branches. Sorting the compound must still interleave
        // the forms by value.
        QTest::newRow("compound") << "SELECT ID, N FROM ORDERED WHERE ID < 'k' UNION ALL SELECT ID, N FROM ORDERED "
                                     "WHERE ID >= 'k' ORDER BY N" << ascending;
        QTest::newRow("compound, position") << "SELECT ID, N FROM ORDERED WHERE ID < 'k' UNION SELECT ID, N FROM ORDERED "
                                               "WHERE ID >= 'k' ORDER BY 2 DESC" << "t" + descending;
        // Every N value, the null included, forms its own group, so MIN(ID) is that row's letter.
        QTest::newRow("grouped") << "SELECT MIN(ID), N FROM ORDERED GROUP BY N ORDER BY N" << ascending;
        QTest::newRow("distinct") << "SELECT DISTINCT ID, N FROM ORDERED ORDER BY N" << ascending;
        QTest::newRow("inline view") << "SELECT ID FROM (SELECT ID, N FROM ORDERED) V ORDER BY V.N" << ascending;
        // N > 0 drops the negatives, u (0) and the null t. The range can use the ORDERED_N index
        // made in initTestCase.
        QTest::newRow("indexed range") << "SELECT ID FROM ORDERED WHERE N > 0 ORDER BY N" << QStringLiteral("becdahfgijknolm");
        // Above c's value, and up to j inclusive: b, e and c are excluded, and d through j remain.
        QTest::newRow("compared by value") << "SELECT ID FROM ORDERED WHERE N > 0.3333333333333333 AND N <= 9007199254740993.5 "
                                              "ORDER BY N" << QStringLiteral("dahfgij");
    }

    void numbersInOrder()
    {
        // Fetches the statement and the expected letter order for this row.
        QFETCH(QString, sql);
        QFETCH(QString, order);
        // Concatenates the first field, the ID, of each row. An extra or missing row changes the
        // string as well as a wrong order.
        QString got;
        for (const QString& row : rowTexts(m_s->execute(sql)))
            got += row.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(got, order);
    }

    // MIN and MAX must pick by value across every stored form of number in ORDERED.
    void numbersMinMax_data()
    {
        // Declares the sql, rows and code columns for the MIN and MAX rows.
        columns();
        // The minimum is p. The maximum is m, 1E20, written out in full.
        addCase("all forms", "SELECT MIN(N), MAX(N) FROM ORDERED", {"-9223372036854775808.5|100000000000000000000"});
        // e (…29) is the lowest of the three and d (…33) the highest, though they lie close enough
        // to round to the same double.
        addCase("one double apart", "SELECT MIN(N), MAX(N) FROM ORDERED WHERE ID IN ('c', 'd', 'e')",
                {".33333333333333329|.33333333333333333"});
        // h is just below 1 and g just above. Both keep all twenty places.
        addCase("about one", "SELECT MIN(N), MAX(N) FROM ORDERED WHERE ID IN ('f', 'g', 'h')",
                {".99999999999999999999|1.00000000000000000001"});
        addCase("past 64 bits", "SELECT MIN(N), MAX(N) FROM ORDERED WHERE ID IN ('n', 'o', 'p', 'q')",
                {"-9223372036854775808.5|9223372036854775807.5"});
        // The negative group holds r (-1/3, lowest) and s (-0.3333). The positive group runs from
        // b (0.3333) to l.
        addCase("by group", "SELECT SIGN(N), MIN(N), MAX(N) FROM ORDERED WHERE ID IN ('a', 'b', 'l', 'r', 's') GROUP BY SIGN(N) ORDER BY 1",
                {"-1|-.3333333333333333333333333333333333333333|-0.3333",
                 "1|0.3333|12345678901234567890"});
    }
    // Runs check() for each row of numbersMinMax_data.
    void numbersMinMax() { check(); }

    // Decimal values stored in a NUMBER column read back, compare, group and
    // add up exactly; whole ones come back as integers.
    void decimalNumbersStored()
    {
        // AMOUNTS is created before begin(), and the rows inserted afterwards are rolled back at
        // the end.
        Session s(m_config);
        s.execute(QStringLiteral("CREATE TABLE AMOUNTS (K VARCHAR2(3), A NUMBER)"));
        s.begin();
        // Ten rows of 0.1 under key 'd', which must sum to exactly 1.
        for (int i = 0; i < 10; ++i)
            s.execute(QStringLiteral("INSERT INTO AMOUNTS VALUES ('d', 0.1)"));
        // The same value from a numeric literal and from text is stored equal. COUNT(DISTINCT) is
        // 1, and the equality count below is 2.
        s.execute(QStringLiteral("INSERT INTO AMOUNTS VALUES ('b', 12345678901234567890.5)"));
        s.execute(QStringLiteral("INSERT INTO AMOUNTS VALUES ('b', '12345678901234567890.5')"));
        // 1/3 is kept at forty digits, so times 3 it becomes .9999… rather than 1.
        s.execute(QStringLiteral("INSERT INTO AMOUNTS VALUES ('t', 1/3)"));
        s.execute(QStringLiteral("UPDATE AMOUNTS SET A = A * 3 WHERE K = 't'"));
        // Helper that runs a query on s, the session that holds the uncommitted rows.
        const auto q = [&](const char* sql) { return rowTexts(s.execute(QString::fromUtf8(sql))); };
        QCOMPARE(q("SELECT K, SUM(A), COUNT(DISTINCT A) FROM AMOUNTS GROUP BY K ORDER BY K"),
                 (QStringList{"b|24691357802469135781|1", "d|1|1", "t|.9999999999999999999999999999999999999999|1"}));
        QCOMPARE(q("SELECT COUNT(*) FROM AMOUNTS WHERE A = 12345678901234567890.5"), QStringList{"2"});
        // 0.3 - 0.2 is exactly 0.1, so all ten 'd' rows match.
        QCOMPARE(q("SELECT COUNT(*) FROM AMOUNTS WHERE A = 0.3 - 0.2"), QStringList{"10"});
        // Converting back to text keeps the .5 of the long value.
        QCOMPARE(q("SELECT A || '' FROM AMOUNTS WHERE K = 'b' AND ROWNUM = 1"), QStringList{"12345678901234567890.5"});
        // Numbers beyond a double's digits sort among themselves by value.
        s.execute(QStringLiteral("INSERT INTO AMOUNTS (K, A) SELECT 'L', X FROM (SELECT 12345678901234567890 AS X FROM DUAL "
                                 "UNION ALL SELECT -123456789012345678901 FROM DUAL UNION ALL SELECT 2/3 FROM DUAL "
                                 "UNION ALL SELECT 123456789012345678901 FROM DUAL UNION ALL SELECT -12345678901234567890 FROM DUAL "
                                 "UNION ALL SELECT -1/3 FROM DUAL UNION ALL SELECT 1/3 FROM DUAL)"));
        // Values beyond a double's digits and long fractions sort among themselves by value.
        QCOMPARE(q("SELECT TO_CHAR(A) FROM AMOUNTS WHERE K = 'L' ORDER BY A"),
                 (QStringList{"-123456789012345678901", "-12345678901234567890", "-.3333333333333333333333333333333333333333",
                              ".3333333333333333333333333333333333333333", ".6666666666666666666666666666666666666667",
                              "12345678901234567890", "123456789012345678901"}));
        QCOMPARE(q("SELECT MIN(A), MAX(A) FROM AMOUNTS WHERE K = 'L'"), QStringList{"-123456789012345678901|123456789012345678901"});
        // Whole decimal results come back as LongLong: the sum of ten 0.1 values and 0.5 × 2 are
        // both 1.
        const ExecResult whole = s.execute(QStringLiteral("SELECT SUM(A), 0.5 * 2 FROM AMOUNTS WHERE K = 'd'"));
        QCOMPARE(whole.rows.first().at(0).typeId(), QMetaType::LongLong);
        QCOMPARE(whole.rows.first().at(1).typeId(), QMetaType::LongLong);
        // Rolls back the rows inserted under 'd', 'b', 't' and 'L'.
        s.rollback();
    }
};

// Generates main() to run every private slot without a GUI application. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOracleCases)
#include "tst_oraclecases.moc"
