// A query sent again is run from its first translation (StatementCache.h):
// its answers must be those of a statement translated afresh, whatever
// changed in between — the schema, the binds' types, the time, the data.

#include "EngineTestSupport.h"

#include "headoffice/schema/DemoWorld.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <memory>

using namespace headoffice;

// Sessions m_a and m_b share one database for the whole run; init gives each test function a fresh
// two-row table T and cleanup drops it, so no function sees another's rows or schema.
class TestStatementCache : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    StoreConfig m_config;
    std::unique_ptr<Session> m_a;
    std::unique_ptr<Session> m_b;

    // A change of schema by another program: SQLite alone, no session of this process.
    void changeOutsideTheEngine(const char* sql)
    {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(m_config.mainDatabase.toUtf8().constData(), &db), SQLITE_OK);
        // A session of this process may hold a lock, so this waits up to five seconds for it
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // The message is copied before sqlite3_free releases it, and it is empty when SQLite set
        // no error text.
        const QString text = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        // The connection is closed before the check, so a failed exec still leaves the file free
        // for the sessions.
        QVERIFY2(rc == SQLITE_OK, qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config = createEmptyWorld(m_dir.path());
        m_a = std::make_unique<Session>(m_config);
        m_b = std::make_unique<Session>(m_config);
    }

    void init()
    {
        m_a->execute(QStringLiteral("CREATE TABLE T (A NUMBER, B VARCHAR2(5))"));
        m_a->execute(QStringLiteral("INSERT INTO T (A, B) VALUES (1, 'x')"));
        m_a->execute(QStringLiteral("INSERT INTO T (A, B) VALUES (2, 'y')"));
    }

    void cleanup()
    {
        // A test that failed between begin and rollback would leave m_a's transaction open, and
        // the DROP would then run inside it.
        if (m_a->inTransaction())
            m_a->rollback();
        m_a->execute(QStringLiteral("DROP TABLE T"));
    }

    // SELECT * names the table's columns as they are when it runs.
    void translationFollowsTheSchema_data()
    {
        QTest::addColumn<QString>("by");
        // "a" has m_a change the table it queries, "b" has the other session change it, and
        // "sqlite" uses a raw connection that no session is aware of.
        QTest::newRow("own DDL") << "a";
        QTest::newRow("another session's DDL") << "b";
        QTest::newRow("another program") << "sqlite";
    }

    void translationFollowsTheSchema()
    {
        QFETCH(QString, by);
        const QString all = QStringLiteral("SELECT * FROM T ORDER BY A");
        // This first run translates the text with columns A and B; the second run of the identical
        // text must not reuse that translation.
        ExecResult r = m_a->execute(all);
        QCOMPARE(r.columns, (QStringList{"A", "B"}));
        if (by == QLatin1String("sqlite")) {
            // The raw insert stores the date as text; the check at the end requires it to come
            // back as QDateTime because C is declared DATE.
            changeOutsideTheEngine("DROP TABLE T; CREATE TABLE T (A NUMBER, C DATE); "
                                   "INSERT INTO T VALUES (3, '2024-05-06 07:08:09')");
        } else {
            Session& s = by == QLatin1String("a") ? *m_a : *m_b;
            s.execute(QStringLiteral("DROP TABLE T"));
            s.execute(QStringLiteral("CREATE TABLE T (A NUMBER, C DATE)"));
            s.execute(QStringLiteral("INSERT INTO T (A, C) VALUES (3, TO_DATE('2024-05-06 07:08:09','YYYY-MM-DD HH24:MI:SS'))"));
        }
        // If a stale translation still asks for column B, the test fails with the engine's message
        // instead of an uncaught exception.
        try {
            r = m_a->execute(all);
        } catch (const OraError& e) {
            QFAIL(qPrintable(e.text()));
        }
        QCOMPARE(r.columns, (QStringList{"A", "C"}));
        QCOMPARE(rowTexts(r), QStringList{"3|2024-05-06 07:08:09"});
        QCOMPARE(r.rows.first().at(1).typeId(), QMetaType::QDateTime);  // typed by the new column
    }

    // The same text with binds of other types is another statement.
    void bindTypesChooseTheTranslation()
    {
        // A date bind adds one day (2024-01-10 12:00 gives 2024-01-11 12:00) and a number bind
        // adds one (5 gives 6); the third run checks that the number's translation did not replace
        // the date's.
        const QString sql = QStringLiteral("SELECT :V + 1 FROM DUAL");
        const QList<Bind> date{Bind{QStringLiteral("V"), QDateTime(QDate(2024, 1, 10), QTime(12, 0), Qt::UTC)}};
        const QList<Bind> number{Bind{QStringLiteral("V"), 5}};
        QCOMPARE(rowTexts(m_a->execute(sql, date)), QStringList{"2024-01-11 12:00:00"});
        QCOMPARE(rowTexts(m_a->execute(sql, number)), QStringList{"6"});
        QCOMPARE(rowTexts(m_a->execute(sql, date)), QStringList{"2024-01-11 12:00:00"});
        // Running without V must raise 1008, and adding an unknown bind W must raise 1036.
        QCOMPARE(oraCode(*m_a, sql), 1008);
        QCOMPARE(oraCode(*m_a, sql, {Bind{QStringLiteral("V"), 1}, Bind{QStringLiteral("W"), 1}}), 1036);
    }

    // SYSDATE is the time of each run, not of the first.
    void sysdateMovesOn()
    {
        const QString sql = QStringLiteral("SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), SYSDATE FROM DUAL");
        const ExecResult first = m_a->execute(sql);
        // The sleep is just over a second, so SYSDATE must differ between runs even at
        // whole-second precision.
        QThread::msleep(1100);
        const ExecResult second = m_a->execute(sql);
        QVERIFY(second.rows[0][1].toDateTime() > first.rows[0][1].toDateTime());
        // The text column and the date column must describe the same instant, both taken from the
        // second run.
        QCOMPARE(second.rows[0][0].toString(), second.rows[0][1].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // Each run sees what was committed before it began, and its own transaction's changes.
    void eachRunSeesItsMoment()
    {
        const QString count = QStringLiteral("SELECT COUNT(*) FROM T");
        QCOMPARE(rowTexts(m_a->execute(count)), QStringList{"2"});
        // m_b has no transaction open, so its insert is committed at once and m_a's next run of
        // the cached text counts 3.
        m_b->execute(QStringLiteral("INSERT INTO T (A, B) VALUES (3, 'z')"));
        QCOMPARE(rowTexts(m_a->execute(count)), QStringList{"3"});
        m_a->begin();
        m_a->execute(QStringLiteral("DELETE FROM T WHERE A = 1"));
        // Inside its transaction m_a sees its own delete (2), while m_b still counts the committed
        // 3.
        QCOMPARE(rowTexts(m_a->execute(count)), QStringList{"2"});
        QCOMPARE(rowTexts(m_b->execute(count)), QStringList{"3"});
        m_a->rollback();
        QCOMPARE(rowTexts(m_a->execute(count)), QStringList{"3"});
    }

    // Sent twice, a statement answers alike: rows, counters, errors.
    void sentTwiceAnswersAlike_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("code");
        QTest::newRow("rownum limit") << "SELECT ROWNUM, B FROM T WHERE ROWNUM <= 1" << QStringList{"1|x"} << 0;
        // x passes by ROWNUM 1 and y by A = 2; if the row counter carried over from the first
        // round, x would fail ROWNUM < 2.
        QTest::newRow("rownum counted") << "SELECT B FROM T WHERE ROWNUM < 2 OR A = 2 ORDER BY B"
                                        << QStringList{"x", "y"} << 0;
        QTest::newRow("date format") << "SELECT TO_CHAR(DATE '2024-02-29', 'DD MON YYYY') FROM DUAL"
                                     << QStringList{"29 FEB 2024"} << 0;
        // The text '01' compared with the NUMBER column A is read as the number 1.
        QTest::newRow("number read from text") << "SELECT A FROM T WHERE B = 'x' AND A = '01'" << QStringList{"1"} << 0;
        // The error comes while rows are being fetched, since TO_NUMBER('x') fails on data; the
        // next row fails at translation because 'XX' is not a valid format.
        QTest::newRow("error while running") << "SELECT TO_NUMBER(B) FROM T" << QStringList{} << 1722;
        QTest::newRow("bad format") << "SELECT TO_CHAR(SYSDATE, 'XX') FROM DUAL" << QStringList{} << 1821;
    }

    void sentTwiceAnswersAlike()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        QFETCH(int, code);
        // The first round translates and the second runs from the cache, so both rounds must give
        // the same rows or the same error code.
        for (int round = 0; round < 2; ++round) {
            if (code != 0) {
                QCOMPARE(oraCode(*m_a, sql), code);
                continue;
            }
            QCOMPARE(rowTexts(m_a->execute(sql)), rows);
        }
    }
};

QTEST_GUILESS_MAIN(TestStatementCache)
#include "tst_statementcache.moc"
