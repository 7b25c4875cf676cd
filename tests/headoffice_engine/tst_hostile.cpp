// Statements written to hurt the engine: each must end, quickly, in an Oracle
// error, and leave the engine serving the next statement.

#include "EngineTestSupport.h"

#include "headoffice/schema/DemoWorld.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace headoffice;

class TestHostile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    StoreConfig m_config;

    // The engine still answers after a hostile statement.
    static void stillServes(Session& s)
    {
        QCOMPARE(rowTexts(s.execute(QStringLiteral("SELECT 1 FROM DUAL"))), QStringList{"1"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config = createEmptyWorld(m_dir.path());
    }

    // Inputs that crashed the engine or made it read undefined values; each
    // class of cause shares one row per input.
    void refusedInputs_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");

        // Number formats without a digit position.
        QTest::newRow("to_char format '.'") << "SELECT TO_CHAR(0,'.') FROM DUAL" << 3001;
        QTest::newRow("to_char format 'FM'") << "SELECT TO_CHAR(0,'FM') FROM DUAL" << 3001;
        QTest::newRow("to_char format '$'") << "SELECT TO_CHAR(0,'$') FROM DUAL" << 3001;
        QTest::newRow("to_char 0.4 format 'FM'") << "SELECT TO_CHAR(0.4,'FM') FROM DUAL" << 3001;
        QTest::newRow("to_char format ','") << "SELECT TO_CHAR(5,',') FROM DUAL" << 3001;
        QTest::newRow("to_char format 'FM$.'") << "SELECT TO_CHAR(-1,'FM$.') FROM DUAL" << 3001;

        // Text that reads as a number that is none: Oracle's NUMBER has no NaN or infinity.
        QTest::newRow("substr position nan") << "SELECT SUBSTR('abc','nan') FROM DUAL" << 1722;
        QTest::newRow("substr length nan") << "SELECT SUBSTR('abc',1,'nan') FROM DUAL" << 1722;
        QTest::newRow("substr position inf") << "SELECT SUBSTR('abc','inf') FROM DUAL" << 1722;
        QTest::newRow("chr nan") << "SELECT CHR('nan') FROM DUAL" << 1722;
        QTest::newRow("lpad width nan") << "SELECT LPAD('a','nan') FROM DUAL" << 1722;
        QTest::newRow("to_number infinity") << "SELECT TO_NUMBER('-infinity') FROM DUAL" << 1722;
        QTest::newRow("number overflow into substr") << "SELECT SUBSTR('abc', 1e999) FROM DUAL" << 1426;

        // Internal helpers are not Oracle functions; ORA_RAISE(1, ..) would look
        // like a lost connection to the console.
        QTest::newRow("internal raise") << "SELECT ORA_RAISE(1,'x') FROM DUAL" << 904;
        QTest::newRow("internal concat") << "SELECT ora_concat('a','b') FROM DUAL" << 904;
        QTest::newRow("internal sequence") << "SELECT ORA_NEXTVAL('S') FROM DUAL" << 904;

        // Sizes that would only cost memory.
        QTest::newRow("literal over 4000 bytes") << "SELECT '" + QString(4001, QLatin1Char('x')) + "' FROM DUAL" << 1704;
        QTest::newRow("concatenation over 4000 bytes")
            << "SELECT RPAD('x',4000,'x') || 'y' FROM DUAL" << 1489;
        QString nested = QStringLiteral("SELECT 1 X FROM DUAL");
        for (int i = 0; i < 60; ++i)
            nested = QStringLiteral("WITH W%1 (X) AS (SELECT X FROM (%2) UNION ALL SELECT X FROM W%1 WHERE 1 = 0) SELECT X FROM W%1")
                         .arg(i)
                         .arg(nested);
        QTest::newRow("recursive WITH nested 60 deep") << nested << 3001;
        QTest::newRow("statement of a million tokens") << "SELECT 1" + QString(1000000, QLatin1Char('+')) + "1 FROM DUAL"
                                                       << 3001;
    }

    void refusedInputs()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        Session s(m_config);
        QCOMPARE(oraCode(s, sql), code);
        stillServes(s);
    }

    // Statements without an end are stopped by the time limit (ORA-01013),
    // and the engine's own functions have no loop without an end.
    void endlessStatements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<int>>("codes");  // any of these
        QTest::newRow("lpad with empty blob padding") << "SELECT LPAD('a',2,zeroblob(0)) FROM DUAL" << QList<int>{0, 904};
        QTest::newRow("rpad with empty blob padding") << "SELECT RPAD('a',3,zeroblob(0)) FROM DUAL" << QList<int>{0, 904};
        QTest::newRow("recursive with without end")
            << "WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R) SELECT COUNT(*) FROM R" << QList<int>{1013};
        QTest::newRow("runaway join")
            << "WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R WHERE N < 2000) "
               "SELECT COUNT(*) FROM R A, R B, R C"
            << QList<int>{1013};
    }

    void endlessStatements()
    {
        QFETCH(QString, sql);
        QFETCH(QList<int>, codes);
        Session s(m_config);
        s.setLimits(SessionLimits{300, 300});
        QElapsedTimer t;
        t.start();
        const int code = oraCode(s, sql);
        QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        stillServes(s);
    }

    // A result larger than the session may hold is refused, not built.
    void hugeResultRefused()
    {
        Session s(m_config);
        s.setLimits(SessionLimits{20000, 20000, 1024 * 1024});
        QCOMPARE(oraCode(s, QStringLiteral("WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R WHERE N < 300) "
                                           "SELECT A.N, RPAD('x', 100, 'x') FROM R A, R B")),
                 4030);
        stillServes(s);
    }

    // A statement stopped by the time limit inside a write leaves the world to
    // the other sessions: nobody waits for it.
    void stoppedWriteHoldsNoLock()
    {
        Session a(m_config);
        Session b(m_config);
        a.execute(QStringLiteral("CREATE TABLE HOSTILE_T (ID VARCHAR2(5), N NUMBER)"));
        a.setLimits(SessionLimits{300, 300});
        a.begin();
        QCOMPARE(oraCode(a, QStringLiteral("INSERT INTO HOSTILE_T (ID, N) WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL "
                                           "SELECT N + 1 FROM R) SELECT 'x', N FROM R")),
                 1013);
        QVERIFY(a.inTransaction());
        b.setLimits(SessionLimits{2000, 2000});
        QElapsedTimer t;
        t.start();
        b.execute(QStringLiteral("INSERT INTO HOSTILE_T (ID, N) VALUES ('b', 1)"));
        QVERIFY(t.elapsed() < 1500);
        a.rollback();
    }

    // stop() from another thread ends a running statement at once.
    void stopEndsARunningStatement()
    {
        Session s(m_config);
        s.setLimits(SessionLimits{60000, 60000});
        int code = 0;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<QThread> runner(QThread::create([&] {
            code = oraCode(s, QStringLiteral("WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R) "
                                             "SELECT COUNT(*) FROM R"));
        }));
        runner->start();
        QThread::msleep(200);
        s.stop();
        QVERIFY(runner->wait(5000));
        QCOMPARE(code, 1013);
        QVERIFY(t.elapsed() < 5000);
        QCOMPARE(oraCode(s, QStringLiteral("SELECT 1 FROM DUAL")), 1013);
    }
};

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
