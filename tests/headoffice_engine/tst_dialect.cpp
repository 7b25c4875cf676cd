// The Oracle forms the console uses, on small fixtures: each case names the
// rows Oracle returns for it.

#include "EngineTestSupport.h"

#include "headoffice/engine/EngineCore.h"
#include "headoffice/schema/DemoWorld.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace headoffice;

// One shared session over an empty world in a temporary directory serves most slots, and they run
// in declaration order, so later cases see the fixture rows from initTestCase. Slots that change
// data undo it afterwards. Slots needing isolation or a second connection open their own Session
// on the same config.
class TestDialect : public QObject
{
    Q_OBJECT

private:
    // Declared first, so it is destroyed last: m_s and m_config are torn down before the directory
    // holding the store's files is removed.
    QTemporaryDir m_dir;
    StoreConfig m_config;
    // Created in initTestCase, which Qt Test runs before every other slot, so every later slot may
    // dereference it.
    std::unique_ptr<Session> m_s;

    // For setup statements only: the result is dropped, and an OraError thrown by execute
    // propagates out of the calling slot.
    void exec(const QString& sql) { m_s->execute(sql); }

private slots:
    void initTestCase()
    {
        // Without a valid temporary directory, createEmptyWorld would have no path to build the
        // store in.
        QVERIFY(m_dir.isValid());
        m_config = createEmptyWorld(m_dir.path());
        m_s = std::make_unique<Session>(m_config);
        // LINKS is a tree from parent M to child S: R, A, B, C, D in a chain, an empty child under
        // A (read back as null, per the empty-string cases), and a separate X to Y pair.
        exec(QStringLiteral("CREATE TABLE LINKS (M VARCHAR2(5) NOT NULL, S VARCHAR2(5))"));
        for (const char* row : {"'R','A'", "'A','B'", "'B','C'", "'A',''", "'X','Y'", "'C','D'"})
            exec(QStringLiteral("INSERT INTO LINKS (M,S) VALUES (%1)").arg(QLatin1String(row)));
        exec(QStringLiteral("CREATE TABLE NAMES (N VARCHAR2(20), K NUMBER)"));
        int k = 0;
        // Names probe LIKE and UPPER with case variants, Korean text, the wildcards _ and % inside
        // data, and an apostrophe. Quotes are doubled before splicing, so O'NEIL is sent as
        // 'O''NEIL'. K numbers the rows 1 to 7 in list order, which fixes every ORDER BY K result.
        for (const char* n : {"Pizza", "pizza", "피자", "P_zza", "P%", "O'NEIL", "Pizza 강남"})
            exec(QStringLiteral("INSERT INTO NAMES (N,K) VALUES ('%1',%2)").arg(QString::fromUtf8(n).replace(QLatin1String("'"), QLatin1String("''"))).arg(++k));
        // A fresh sequence, so the first NEXTVAL in the rows cases returns 1; nothing else may
        // draw from it before then.
        exec(QStringLiteral("CREATE SEQUENCE DIALECT_S"));
        // T1's VARCHAR2(5) widths and primary key are what the "value too long" and "duplicate
        // key" error cases hit. Row a gets an empty V and a time of day, row b gets V='x' and a
        // bare date, which means midnight.
        exec(QStringLiteral("CREATE TABLE T1 (ID VARCHAR2(5) PRIMARY KEY, CREATE_DATE DATE, V VARCHAR2(5))"));
        exec(QStringLiteral("CREATE TABLE T2 (ID VARCHAR2(5), CREATE_DATE DATE, STATE NUMBER)"));
        exec(QStringLiteral("INSERT INTO T1 VALUES ('a', TO_DATE('2023-05-02 10:00:00','YYYY-MM-DD HH24:MI:SS'), '')"));
        exec(QStringLiteral("INSERT INTO T1 VALUES ('b', TO_DATE('2023-05-03','YYYY-MM-DD'), 'x')"));
        // T2 shares ids a and b with T1 for the join cases, and its numeric STATE is compared
        // against text literals.
        exec(QStringLiteral("INSERT INTO T2 VALUES ('a', TO_DATE('2020-01-01','YYYY-MM-DD'), 1)"));
        exec(QStringLiteral("INSERT INTO T2 VALUES ('b', TO_DATE('2020-01-02','YYYY-MM-DD'), 9)"));
    }

    // Each case is a statement plus the row texts rowTexts gives back: columns joined with |,
    // nulls shown as <null>, rows in result order.
    void rows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");

        // The hierarchy is built from every row; WHERE then drops rows, not branches.
        QTest::newRow("connect by, where after")
            << "SELECT L.S FROM LINKS L WHERE L.S IS NOT NULL AND L.S<>'B' START WITH L.M='R' "
               "CONNECT BY PRIOR L.S= L.M ORDER BY 1"
            << QStringList{"A", "C", "D"};
        // Two roots start at M='A': B and the null child, both at level 1. The null child has no
        // children, because PRIOR S=M never matches a null. C and D follow at levels 2 and 3, and
        // at level 1 B sorts before null.
        QTest::newRow("connect by, unqualified and level")
            << "SELECT S, LEVEL FROM LINKS START WITH M='A' CONNECT BY PRIOR S=M ORDER BY 2, 1"
            << QStringList{"B|1", "<null>|1", "C|2", "D|3"};
        // START WITH may follow CONNECT BY. From M='X' only (X,Y) starts, and no row has M='Y', so
        // the count is 1.
        QTest::newRow("connect by, start with after")
            << "SELECT COUNT(*) FROM LINKS CONNECT BY PRIOR S=M START WITH M='X'" << QStringList{"1"};
        // There is no ORDER BY, so the expected order is the first UNION ALL branch, then the
        // hierarchy in walk order; WHERE drops the null child under A.
        QTest::newRow("vendor sub-select shape")
            << "SELECT 'R' VENDOR_SUB FROM DUAL UNION ALL SELECT EVL.S FROM LINKS EVL WHERE EVL.S IS NOT NULL "
               "START WITH EVL.M='R' CONNECT BY PRIOR EVL.S= EVL.M "
            << QStringList{"R", "A", "B", "C", "D"};

        // The match is case-exact, so lowercase pizza and 피자 fail. P_zza and P% match because the
        // pattern's % covers the rest of the text.
        QTest::newRow("like is case-sensitive") << "SELECT N FROM NAMES WHERE N LIKE 'P%' ORDER BY K"
                                                << QStringList{"Pizza", "P_zza", "P%", "Pizza 강남"};
        // Only UPPER folds case here. P_zza fails because its second character is an underscore,
        // not I.
        QTest::newRow("like on upper-cased column") << "SELECT N FROM NAMES WHERE UPPER(N) LIKE '%PIZZA%' ORDER BY K"
                                                    << QStringList{"Pizza", "pizza", "Pizza 강남"};
        // _ stands for exactly one character, so Pizza and pizza match. P_zza has no izza, and
        // Pizza 강남 is too long.
        QTest::newRow("like underscore is one character") << "SELECT N FROM NAMES WHERE N LIKE '_izza' ORDER BY K"
                                                          << QStringList{"Pizza", "pizza"};
        QTest::newRow("like Korean exactly") << "SELECT N FROM NAMES WHERE N LIKE '%강남%'" << QStringList{"Pizza 강남"};
        // The C++ literal reaches SQL as P\_% with escape \, so \_ is a literal underscore: P_zza
        // matches, but P% and Pizza do not.
        QTest::newRow("like escape") << "SELECT N FROM NAMES WHERE N LIKE 'P\\_%' ESCAPE '\\'" << QStringList{"P_zza"};
        // Only ASCII a to z are upper-cased: the Korean letters are unchanged and ß stays a single
        // ß.
        QTest::newRow("upper changes a to z only") << "SELECT UPPER('abc가나ß') FROM DUAL" << QStringList{"ABC가나ß"};
        // Inside a literal, '' is one quote, matching the row setup stored for O'NEIL, which has K
        // 6.
        QTest::newRow("quote doubled in literal") << "SELECT K FROM NAMES WHERE N='O''NEIL'" << QStringList{"6"};

        QTest::newRow("empty string stored as null") << "SELECT ID FROM T1 WHERE V IS NULL" << QStringList{"a"};
        // '' is null, so V='' and ''='' are both unknown, and unknown OR unknown selects nothing.
        QTest::newRow("equal to empty string never true") << "SELECT ID FROM T1 WHERE V='' OR ''=''" << QStringList{};
        QTest::newRow("nvl of empty string") << "SELECT NVL('', 'a') FROM DUAL" << QStringList{"a"};
        // || treats null as empty text: row a with null V gives ab, row b gives axb, and the
        // trailing NULL adds nothing.
        QTest::newRow("concatenation skips null") << "SELECT 'a' || V || 'b' || NULL FROM T1 ORDER BY ID"
                                                  << QStringList{"ab", "axb"};

        // Row a keeps its 10:00 time; row b's bare date formats as 000000.
        QTest::newRow("to_char of a date") << "SELECT TO_CHAR(CREATE_DATE,'YYYY-MM-DD'), TO_CHAR(CREATE_DATE,'YYYYMMDDHH24MISS') FROM T1 ORDER BY ID"
                                           << QStringList{"2023-05-02|20230502100000", "2023-05-03|20230503000000"};
        // A number's text drops the leading zero, so 0.25 gives .25. FM0000 pads 42 to four digits
        // with no leading blank.
        QTest::newRow("to_char of a number") << "SELECT TO_CHAR(STATE), TO_CHAR(1.5), TO_CHAR(0.25), TO_CHAR(42,'FM0000') FROM T2 WHERE ID='b'"
                                             << QStringList{"9|1.5|.25|0042"};
        // The text literals are compared to the numeric STATE as numbers: STATE 1 matches '1', and
        // 9 is not in the list.
        QTest::newRow("number column against text literals") << "SELECT ID FROM T2 WHERE STATE IN ('1','2','3','4')"
                                                             << QStringList{"a"};
        // Both sides become the text 9, so only row b matches.
        QTest::newRow("to_char number equals text code") << "SELECT ID FROM T2 WHERE TO_CHAR(STATE)=TO_CHAR('9')"
                                                         << QStringList{"b"};
        // A simple CASE compares with =, so row a's null V never equals 'x' and falls to ELSE.
        QTest::newRow("simple case with null") << "SELECT CASE V WHEN 'x' THEN '개점' ELSE '폐점' END X FROM T1 ORDER BY ID"
                                               << QStringList{"폐점", "개점"};
        // Unlike CASE, DECODE lets NULL match NULL, so row a gives none. A SUBSTR start of 0 acts
        // as 1, giving AB.
        QTest::newRow("decode and substr from 0") << "SELECT DECODE(V, NULL, 'none', 'x', 'ex', 'other'), SUBSTR('ABCDE',0,2) FROM T1 ORDER BY ID"
                                                  << QStringList{"none|AB", "ex|AB"};
        // This case checks only the ascending half: null sorts after x.
        QTest::newRow("nulls sort last ascending, first descending")
            << "SELECT V FROM T1 ORDER BY V" << QStringList{"x", "<null>"};
        QTest::newRow("nulls first descending") << "SELECT V FROM T1 ORDER BY V DESC" << QStringList{"<null>", "x"};

        // ROWNUM is applied after the subquery's ORDER BY, so the single row is b, the newest
        // CREATE_DATE.
        QTest::newRow("rownum over an ordered subquery")
            << "SELECT LST.* FROM (SELECT ID FROM T1 ORDER BY CREATE_DATE DESC) LST WHERE ROWNUM<2" << QStringList{"b"};
        // ROWNUM counts only rows passing the other conditions. K>2 and K<9 leave K 3 onward, and
        // without ORDER BY the first two in insertion order are 피자 (3) and P_zza (4).
        QTest::newRow("rownum <= with another condition")
            << "SELECT N FROM NAMES WHERE K > 2 AND ROWNUM <= 2 AND K < 9" << QStringList{"피자", "P_zza"};
        // The first candidate gets ROWNUM 1 and fails =2, so the counter never reaches 2 and no
        // row qualifies.
        QTest::newRow("rownum = 2 is never true") << "SELECT N FROM NAMES WHERE ROWNUM = 2" << QStringList{};
        QTest::newRow("sequence nextval") << "SELECT DIALECT_S.NEXTVAL FROM DUAL" << QStringList{"1"};
        // Each UNION ALL branch numbers its own rows, so each branch returns its first row, a.
        QTest::newRow("rownum in a compound")
            << "SELECT ID FROM T1 WHERE ROWNUM <= 1 AND ID IS NOT NULL UNION ALL SELECT ID FROM T2 WHERE ROWNUM = 1"
            << QStringList{"a", "a"};

        // The comma join and the ANSI join mix. The subquery is empty, so X is null for every
        // pair, NVL turns it into N, and the WHERE keeps the matching ids.
        QTest::newRow("comma join with left outer join on 1=1")
            << "SELECT T1.ID, T2.ID, NVL(M.X,'N') FROM T1, T2 LEFT OUTER JOIN (SELECT 'Y' X FROM DUAL WHERE 1=0) M ON 1=1 "
               "WHERE T1.ID=T2.ID ORDER BY 1"
            << QStringList{"a|a|N", "b|b|N"};
        // The expected text is five characters long, matching the 5 passed as the third argument.
        QTest::newRow("sequence function pads") << "SELECT SQL_GET_SEQ('I','TEST_SEQ',5) K FROM DUAL" << QStringList{"00001"};
        // A result shares a column's repeated texts between rows: texts alike
        // at both ends and of one length must still come back as themselves.
        QTest::newRow("repeated texts alike at both ends")
            << "SELECT '가나다라마1바사아자차', 'AAAAAAAA1ZZZZZZZZ' FROM DUAL UNION ALL "
               "SELECT '가나다라마2바사아자차', 'AAAAAAAA2ZZZZZZZZ' FROM DUAL UNION ALL "
               "SELECT '가나다라마1바사아자차', 'AAAAAAAA1ZZZZZZZZ' FROM DUAL UNION ALL SELECT 'ab', 'a' FROM DUAL UNION ALL "
               "SELECT 'ab', 'ab' FROM DUAL"
            << QStringList{"가나다라마1바사아자차|AAAAAAAA1ZZZZZZZZ", "가나다라마2바사아자차|AAAAAAAA2ZZZZZZZZ",
                           "가나다라마1바사아자차|AAAAAAAA1ZZZZZZZZ", "ab|a", "ab|ab"};
        // TRUNC clears the time of day, so 10:00 becomes 00:00.
        QTest::newRow("date arithmetic and trunc")
            << "SELECT TO_CHAR(TRUNC(TO_DATE('2023-05-02 10:00:00','YYYY-MM-DD HH24:MI:SS')),'YYYY-MM-DD HH24:MI') FROM DUAL"
            << QStringList{"2023-05-02 00:00"};
    }

    // The whole list is compared, so row count, order and every column must match.
    void rows()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QCOMPARE(rowTexts(m_s->execute(sql)), expected);
    }

    // Duplicate column names are kept as they come, not renamed. The expression's heading is
    // upper-cased, literal included. Column 1, T1's CREATE_DATE, must arrive as a QDateTime, and
    // column 5, T2's STATE, as a 64-bit integer.
    void columnNamesKeepDuplicatesInOrder()
    {
        const ExecResult r = m_s->execute(QStringLiteral("SELECT T1.*, T2.*, nvl(t1.v,'n') FROM T1, T2 WHERE T1.ID=T2.ID"));
        QCOMPARE(r.columns, (QStringList{"ID", "CREATE_DATE", "V", "ID", "CREATE_DATE", "STATE", "NVL(T1.V,'N')"}));
        QCOMPARE(r.rows.first().at(1).typeId(), QMetaType::QDateTime);
        QCOMPARE(r.rows.first().at(5).typeId(), QMetaType::LongLong);
    }

    // The one-second margin on each side allows for the engine storing whole seconds. SYSDATE+1
    // then adds exactly one calendar day.
    void sysdateIsTheStatementsTime()
    {
        const QDateTime before = localWallClock().addSecs(-1);
        const ExecResult r = m_s->execute(QStringLiteral("SELECT SYSDATE FROM DUAL"));
        QCOMPARE(r.columns, QStringList{"SYSDATE"});
        const QDateTime d = r.rows.first().first().toDateTime();
        QVERIFY(d >= before && d <= localWallClock().addSecs(1));
        const ExecResult tomorrow = m_s->execute(QStringLiteral("SELECT TO_CHAR(SYSDATE+1,'YYYY-MM-DD') D FROM DUAL"));
        QCOMPARE(tomorrow.rows.first().first().toString(), d.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A DATE has no zone: whatever zone the process runs in, its fields stay as
    // written and a day is a day, also across a daylight-saving change (in
    // Berlin 2024-03-31 02:30 does not exist as local time, and that day has 23 hours).
    void datesKeepTheirFieldsInAnyTimeZone()
    {
        // hadTz separates an unset TZ from an empty one, so the guard can restore exactly what was
        // there. tzset makes the C runtime reread TZ.
        const QByteArray oldTz = qgetenv("TZ");
        const bool hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The guard runs on every exit from this slot, including a failed QCOMPARE returning
        // early, so later slots see the original zone.
        const auto restore = qScopeGuard([&] {
            if (hadTz)
                qputenv("TZ", oldTz);
            else
                qunsetenv("TZ");
            tzset();
        });
        // 02:30 on 2024-03-31 does not exist in Berlin, yet it comes back unchanged. Adding 1 to
        // the previous day's 02:30 lands on the same wall time, not 03:30. The two dates around
        // the 23-hour day differ by exactly 1.
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral(
                     "SELECT TO_DATE('2024-03-31 02:30:00','YYYY-MM-DD HH24:MI:SS'), "
                     "TO_DATE('2024-03-30 02:30:00','YYYY-MM-DD HH24:MI:SS') + 1, "
                     "TO_DATE('2024-04-01','YYYY-MM-DD') - TO_DATE('2024-03-31','YYYY-MM-DD'), "
                     "TO_CHAR(TO_DATE('2024-03-31 02:30:00','YYYY-MM-DD HH24:MI:SS'), 'HH24:MI') FROM DUAL"))),
                 QStringList{"2024-03-31 02:30:00|2024-03-31 02:30:00|1|02:30"});
        // Storing and reading back checks that the table keeps the fields too. The row is deleted
        // before the comparisons, so a failure still leaves T2 unchanged for later slots.
        m_s->execute(QStringLiteral("INSERT INTO T2 VALUES ('z', TO_DATE('2024-03-31 02:30:00','YYYY-MM-DD HH24:MI:SS'), 7)"));
        const ExecResult r = m_s->execute(QStringLiteral("SELECT CREATE_DATE FROM T2 WHERE ID='z'"));
        m_s->execute(QStringLiteral("DELETE FROM T2 WHERE ID='z'"));
        const QDateTime v = r.rows.first().first().toDateTime();
        QCOMPARE(v.date(), QDate(2024, 3, 31));
        QCOMPARE(v.time(), QTime(2, 30));
    }

    void bindsAreNamedAndEmptyIsNull()
    {
        // Bind names match placeholders regardless of case: :id takes ID and :State takes state.
        m_s->execute(QStringLiteral("INSERT INTO T2 (ID, STATE) VALUES (:id, :State)"),
                     {Bind{QStringLiteral("ID"), QStringLiteral("c")}, Bind{QStringLiteral("state"), 3}});
        // A null QString binds as null, so the row's ID becomes null and NVL shows -.
        m_s->execute(QStringLiteral("UPDATE T2 SET ID=:ID WHERE STATE=3"), {Bind{QStringLiteral("ID"), QString()}});
        QCOMPARE(rowTexts(m_s->execute(QStringLiteral("SELECT NVL(ID,'-') FROM T2 WHERE STATE=3"))), QStringList{"-"});
        // A placeholder without a bind and a bind without a placeholder each raise their own error
        // number.
        QCOMPARE(oraCode(*m_s, QStringLiteral("SELECT :A FROM DUAL")), 1008);
        QCOMPARE(oraCode(*m_s, QStringLiteral("SELECT 1 FROM DUAL"), {Bind{QStringLiteral("B"), 1}}), 1036);
        // Removes the STATE=3 row so later cases on T2 see only the fixture rows.
        m_s->execute(QStringLiteral("DELETE FROM T2 WHERE STATE=3"));
    }

    // Each case pairs a statement with the Oracle error number oraCode must report for it.
    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown table") << "SELECT * FROM NO_SUCH_TABLE" << 942;
        QTest::newRow("unknown column") << "SELECT NO_COL FROM DUAL" << 904;
        QTest::newRow("unknown function") << "SELECT NO_FUNC(1) FROM DUAL" << 904;
        // CM_STORE is reachable only through a link, and LINKS only without one; the wrong form is
        // reported as an unknown table.
        QTest::newRow("link table without the link") << "SELECT COUNT(*) FROM CM_STORE" << 942;
        QTest::newRow("head office table over a link") << "SELECT COUNT(*) FROM LINKS@ERP_SEOUL" << 942;
        // A link name that does not exist and an empty link name both raise the same error.
        QTest::newRow("unknown link") << "SELECT COUNT(*) CNT FROM CM_STORE@ERP_NOWHERE WHERE STORE_IDX='S1'" << 2019;
        QTest::newRow("empty link name") << "SELECT COUNT(*) CNT FROM CM_STORE@ WHERE STORE_IDX='S1'" << 2019;
        QTest::newRow("trailing semicolon") << "SELECT 1 FROM DUAL;" << 911;
        QTest::newRow("not a statement") << "SELEC 1 FROM DUAL" << 900;
        QTest::newRow("empty statement") << "   " << 900;
        QTest::newRow("unterminated literal") << "SELECT 'abc FROM DUAL" << 1756;
        QTest::newRow("missing parenthesis") << "SELECT (1 FROM DUAL" << 907;
        QTest::newRow("stray parenthesis") << "SELECT 1) FROM DUAL" << 923;
        QTest::newRow("syntax") << "SELECT FROM WHERE" << 936;
        // 'a' is already T1's primary key; the expected code is the support header's constant.
        QTest::newRow("duplicate key") << "INSERT INTO T1 (ID) VALUES ('a')" << kUniqueViolationCode;
        // '' is null, so it violates M's NOT NULL.
        QTest::newRow("null into not null") << "INSERT INTO LINKS (M,S) VALUES ('','x')" << 1400;
        // Six characters do not fit VARCHAR2(5), on INSERT and on UPDATE alike.
        QTest::newRow("value too long") << "INSERT INTO T1 (ID) VALUES ('abcdef')" << 12899;
        QTest::newRow("value too long on update") << "UPDATE T1 SET V='123456' WHERE ID='a'" << 12899;
        QTest::newRow("invalid number") << "SELECT TO_NUMBER('x1') FROM DUAL" << 1722;
        QTest::newRow("bad date") << "SELECT TO_DATE('2023-13-01','YYYY-MM-DD') FROM DUAL" << 1843;
        // The (+) marker raises its own error instead of acting as an outer join.
        QTest::newRow("oracle outer join marker") << "SELECT 1 FROM T1, T2 WHERE T1.ID=T2.ID(+)" << 3001;
        QTest::newRow("unknown procedure") << "BEGIN NO_SUCH_PROC(A => 1); END;" << 6550;
        // A block cut off mid-call fails like an unknown procedure.
        QTest::newRow("block without end") << "BEGIN AUTHCODE_INSTALL2(" << 6550;
    }

    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        QCOMPARE(oraCode(*m_s, sql), code);
    }

    // A separate session and table keep the cycle out of LINKS. Without NOCYCLE the walk from A,
    // B, A raises an error. With NOCYCLE it yields B at level 1, then A at level 2, and stops
    // before repeating B.
    void connectByLoopIsAnError()
    {
        Session s(m_config);
        s.execute(QStringLiteral("CREATE TABLE LOOPY (M VARCHAR2(5), S VARCHAR2(5))"));
        s.execute(QStringLiteral("INSERT INTO LOOPY VALUES ('A','B')"));
        s.execute(QStringLiteral("INSERT INTO LOOPY VALUES ('B','A')"));
        QCOMPARE(oraCode(s, QStringLiteral("SELECT S FROM LOOPY START WITH M='A' CONNECT BY PRIOR S=M")), 1436);
        QCOMPARE(rowTexts(s.execute(QStringLiteral("SELECT S FROM LOOPY START WITH M='A' CONNECT BY NOCYCLE PRIOR S=M"))),
                 (QStringList{"B", "A"}));
    }

    // A statement over a link runs in the connection's transaction: one rollback
    // undoes head office's rows and the link's rows together.
    void linkInsideRolledBackTransaction()
    {
        // A second connection sees only committed data, which is how the test shows what is
        // visible outside the transaction.
        Session other(m_config);
        const QString count = QStringLiteral("SELECT (SELECT COUNT(*) FROM LINKS WHERE M='Q') + "
                                             "(SELECT COUNT(*) FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='Q1') FROM DUAL");
        m_s->begin();
        QVERIFY(m_s->inTransaction());
        m_s->execute(QStringLiteral("INSERT INTO LINKS (M,S) VALUES ('Q','Q')"));
        // Inserting through the link must report one affected row while the head-office insert is
        // still uncommitted.
        const ExecResult ins = m_s->execute(
            QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX,USE_YN,SEND_YN,BIGO) VALUES ('Q1','Y','Y','')"));
        QCOMPARE(ins.rowsAffected, 1);
        // The own session sees both of its uncommitted rows, one in each store, 1 + 1, while other
        // sees neither.
        QCOMPARE(m_s->execute(count).rows.first().first().toInt(), 2);
        QCOMPARE(other.execute(count).rows.first().first().toInt(), 0);
        m_s->rollback();
        QVERIFY(!m_s->inTransaction());
        // One rollback removes the rows on both sides of the link.
        QCOMPARE(m_s->execute(count).rows.first().first().toInt(), 0);

        m_s->begin();
        m_s->execute(QStringLiteral("INSERT INTO LINKS (M,S) VALUES ('Q','Q')"));
        m_s->execute(QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX,USE_YN,SEND_YN) VALUES ('Q1','Y','Y')"));
        m_s->commit();
        // After commit, other sees both rows.
        QCOMPARE(other.execute(count).rows.first().first().toInt(), 2);
        // Outside a transaction each statement commits by itself.
        m_s->execute(QStringLiteral("DELETE FROM LINKS WHERE M='Q'"));
        m_s->execute(QStringLiteral("DELETE FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX='Q1'"));
        // Both autocommitted deletes are already visible to other, without any commit call.
        QCOMPARE(other.execute(count).rows.first().first().toInt(), 0);
    }

    void tableCreatedByAnotherConnection()
    {
        // early is opened before LATE exists. It must still find the table and its VARCHAR2(3)
        // width, so 'abcd' is rejected.
        Session early(m_config);
        Session s(m_config);
        s.execute(QStringLiteral("CREATE TABLE LATE (X VARCHAR2(3))"));
        s.execute(QStringLiteral("INSERT INTO LATE VALUES ('abc')"));
        QCOMPARE(rowTexts(early.execute(QStringLiteral("SELECT COUNT(*) FROM LATE"))), QStringList{"1"});
        QCOMPARE(oraCode(early, QStringLiteral("INSERT INTO LATE VALUES ('abcd')")), 12899);
    }

    // A failed statement neither ends nor rolls back the open transaction: the earlier insert is
    // still counted, and only the explicit rollback removes it.
    void failedStatementLeavesTransactionWhole()
    {
        m_s->begin();
        m_s->execute(QStringLiteral("INSERT INTO LINKS (M,S) VALUES ('W','1')"));
        QCOMPARE(oraCode(*m_s, QStringLiteral("INSERT INTO T1 (ID) VALUES ('a')")), kUniqueViolationCode);
        QVERIFY(m_s->inTransaction());
        QCOMPARE(m_s->execute(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE M='W'")).rows.first().first().toInt(), 1);
        m_s->rollback();
        QCOMPARE(m_s->execute(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE M='W'")).rows.first().first().toInt(), 0);
    }

    void beginTwiceIsRefused()
    {
        // A second begin while one is open throws. The rollback then closes the first transaction,
        // so the commit that follows has none to act on.
        m_s->begin();
        QVERIFY_THROWS_EXCEPTION(OraError, m_s->begin());
        m_s->rollback();
        m_s->commit();  // no transaction: nothing happens
        QVERIFY(!m_s->inTransaction());
    }

    // Mangled statements come back as errors; none may crash the engine.
    void noInputCrashes()
    {
        // Seeds cover connect by, ROWNUM over a subquery, a block call with binds, LIKE with
        // ESCAPE, and an insert over a link.
        const QStringList seeds = {
            QStringLiteral("SELECT L.S FROM LINKS L WHERE L.S IS NOT NULL START WITH L.M='R' CONNECT BY PRIOR L.S= L.M"),
            QStringLiteral("SELECT LST.* FROM (SELECT ID FROM T1 ORDER BY ID DESC) LST WHERE ROWNUM<2"),
            QStringLiteral("BEGIN AUTHCODE_INSTALL2(ARG_STATE => :A, ARG_RETURN => :B); END;"),
            QStringLiteral("SELECT 'a' || N || CASE K WHEN 1 THEN 'x' END FROM NAMES WHERE N LIKE '%z%' ESCAPE 'z'"),
            QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX,USE_YN,SEND_YN) VALUES ('Z1','Y','Y')"),
        };
        // Tokens that unbalance quotes, brackets and blocks, plus a control character.
        const QStringList inserts = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("@"),
                                     QStringLiteral("PRIOR"), QStringLiteral("||"), QStringLiteral("ROWNUM"),
                                     QStringLiteral("CONNECT BY"), QStringLiteral(";"), QStringLiteral(":X"),
                                     QStringLiteral("\""), QStringLiteral("CASE"), QStringLiteral("END"),
                                     QStringLiteral(","), QStringLiteral("SYSDATE -"), QStringLiteral("\x01")};
        // A fixed seed makes the 3000 mangled statements the same on every run, so a failure can
        // be reproduced.
        QRandomGenerator rng(20231);
        // A private session in a transaction: any mangled statement that still succeeds, such as
        // the link insert, is rolled back at the end and never reaches m_s's data.
        Session s(m_config);
        s.begin();
        for (int i = 0; i < 3000; ++i) {
            QString sql = seeds[rng.bounded(int(seeds.size()))];
            // One to three edits, each either inserting a space-padded token at a random position
            // (the end included) or truncating the text there.
            const int edits = 1 + rng.bounded(3);
            for (int e = 0; e < edits; ++e) {
                const int at = rng.bounded(int(sql.size()) + 1);
                if (rng.bounded(2))
                    sql.insert(at, QLatin1Char(' ') + inserts[rng.bounded(int(inserts.size()))] + QLatin1Char(' '));
                else
                    sql.truncate(at);
            }
            try {
                // X is always bound, so inserted :X placeholders can resolve. Statements without a
                // :X placeholder, or with an unbound one such as :A, raise an error instead.
                s.execute(sql, {Bind{QStringLiteral("X"), 1}});
            } catch (const OraError& e) {
                // Only OraError is caught, and its code must be above 1. Any other exception, or a
                // crash, fails the test.
                QVERIFY2(e.code > 1, qPrintable(e.text()));
            }
        }
        s.rollback();
    }
};

// No GUI is needed. The moc include is required because the Q_OBJECT class is defined in this
// .cpp.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
