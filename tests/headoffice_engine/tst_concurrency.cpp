// Two sessions at once, one case per rule of Oracle's default isolation that
// the engine keeps (headoffice/README.md, "Concurrent sessions").

#include "ConsoleStatements.h"
#include "EngineTestSupport.h"

#include "headoffice/engine/EngineCore.h"
#include "headoffice/schema/DemoWorld.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace headoffice;

namespace {

// A statement run on a thread of its own; code() waits for its end.
class Background
{
public:
    Background(Session& s, const QString& sql, const QList<Bind>& binds = {})
        : m_thread(QThread::create([this, &s, sql, binds] {
              m_timer.start();
              m_code = oraCode(s, sql, binds);
              m_ms = m_timer.elapsed();
          }))
    {
        m_thread->start();
    }
    ~Background() { m_thread->wait(); }
    bool finishedWithin(int ms) { return m_thread->wait(ms); }
    int code()
    {
        m_thread->wait();
        return m_code;
    }
    qint64 elapsedMs()
    {
        m_thread->wait();
        return m_ms;
    }

private:
    QElapsedTimer m_timer;
    int m_code = -1;
    qint64 m_ms = 0;
    std::unique_ptr<QThread> m_thread;
};

QString value(Session& s, const QString& sql)
{
    return rowTexts(s.execute(sql)).value(0);
}

QList<Bind> commandBinds(const QString& slot, int state, const QString& employee, const QString& store, int command)
{
    return {Bind{QStringLiteral("ARG_AUTHCONFIRM_IDX"), slot},
            Bind{QStringLiteral("ARG_STATE"), state},
            Bind{QStringLiteral("ARG_EMPLOYEE_IDX"), employee},
            Bind{QStringLiteral("ARG_AUTH_STORE_IDX"), store},
            Bind{QStringLiteral("ARG_OWNER_COMPUTER_OLD"), QStringLiteral("DEMO-POS")},
            Bind{QStringLiteral("ARG_COMMAND"), command},
            Bind{QStringLiteral("ARG_VERSION"), QStringLiteral("23.6.1.24")},
            Bind{QStringLiteral("ARG_RETURN"), QVariant(), true},
            Bind{QStringLiteral("ARG_RETURN_MSG"), QVariant(), true}};
}

int returned(const ExecResult& r)
{
    for (const Bind& b : r.outBinds)
        if (b.name == QLatin1String("ARG_RETURN"))
            return b.value.toInt();
    return -1;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    StoreConfig m_config;

    std::unique_ptr<Session> session(int lockWaitMs = 5000)
    {
        auto s = std::make_unique<Session>(m_config);
        s->setLimits(SessionLimits{20000, lockWaitMs});
        return s;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_config = createDemoWorld(m_dir.path(), QStringLiteral("DEMO-POS"));
        Session s(m_config);
        s.execute(QStringLiteral("CREATE TABLE ACCT (ID VARCHAR2(5) PRIMARY KEY, N NUMBER)"));
        s.execute(QStringLiteral("INSERT INTO ACCT VALUES ('a', 1)"));
        s.execute(QStringLiteral("INSERT INTO ACCT VALUES ('b', 1)"));
    }

    // Each statement sees what was committed before it began: a transaction
    // that read before another committed writes afterwards without ORA-08177.
    void readCommittedNeverSerialisationError()
    {
        auto a = session();
        auto b = session();
        a->begin();
        QCOMPARE(value(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='a'")), QStringLiteral("1"));
        b->execute(QStringLiteral("UPDATE ACCT SET N = 5 WHERE ID='a'"));
        QCOMPARE(value(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='a'")), QStringLiteral("5"));
        a->execute(QStringLiteral("UPDATE ACCT SET N = N + 1 WHERE ID='a'"));
        b->execute(QStringLiteral("UPDATE ACCT SET N = 7 WHERE ID='b'"));
        a->execute(QStringLiteral("UPDATE ACCT SET N = N + 1 WHERE ID='b'"));
        a->commit();
        QCOMPARE(rowTexts(b->execute(QStringLiteral("SELECT N FROM ACCT ORDER BY ID"))), (QStringList{"6", "8"}));
    }

    // Uncommitted changes stay the transaction's own.
    void uncommittedChangesAreInvisible()
    {
        auto a = session();
        auto b = session();
        a->begin();
        a->execute(QStringLiteral("UPDATE ACCT SET N = 9 WHERE ID='a'"));
        a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('c', 3)"));
        QCOMPARE(value(*a, QStringLiteral("SELECT SUM(N) FROM ACCT")), QStringLiteral("13"));
        QCOMPARE(value(*b, QStringLiteral("SELECT SUM(N) FROM ACCT")), QStringLiteral("2"));
        a->rollback();
        QCOMPARE(value(*a, QStringLiteral("SELECT SUM(N) FROM ACCT")), QStringLiteral("2"));
    }

    // Writers of different rows never wait for each other, however long the
    // other transaction stays open.
    void differentRowsDoNotWait()
    {
        auto a = session(300);
        auto b = session(300);
        a->begin();
        b->begin();
        a->execute(QStringLiteral("UPDATE ACCT SET N = 2 WHERE ID='a'"));
        QElapsedTimer t;
        t.start();
        b->execute(QStringLiteral("UPDATE ACCT SET N = 3 WHERE ID='b'"));
        b->execute(QStringLiteral("INSERT INTO ACCT VALUES ('d', 4)"));
        QThread::msleep(400);  // longer than any lock wait: nobody waits
        a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('c', 5)"));
        b->commit();
        a->commit();
        QVERIFY(t.elapsed() < 1500);
        QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT ID, N FROM ACCT ORDER BY ID"))),
                 (QStringList{"a|2", "b|3", "c|5", "d|4"}));
    }

    // A row another open transaction changed: the writer waits for its end,
    // then runs on what it left (two increments make two).
    void sameRowWaitsThenSeesTheCommit()
    {
        auto a = session();
        auto b = session();
        a->begin();
        a->execute(QStringLiteral("UPDATE ACCT SET N = N + 1 WHERE ID='a'"));
        Background w(*b, QStringLiteral("UPDATE ACCT SET N = N + 1 WHERE ID='a'"));
        QVERIFY(!w.finishedWithin(300));
        a->commit();
        QCOMPARE(w.code(), 0);
        QCOMPARE(value(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='a'")), QStringLiteral("3"));
    }

    // The wait is bounded by the session's lock-wait limit, then fails as a
    // locked row does on Oracle; the waiting session's own transaction stays.
    void lockWaitIsBounded()
    {
        auto a = session();
        auto b = session(400);
        a->begin();
        a->execute(QStringLiteral("DELETE FROM ACCT WHERE ID='a'"));
        b->begin();
        b->execute(QStringLiteral("UPDATE ACCT SET N = 2 WHERE ID='b'"));
        Background w(*b, QStringLiteral("UPDATE ACCT SET N = 0"));
        QCOMPARE(w.code(), 54);
        QVERIFY(w.elapsedMs() >= 350 && w.elapsedMs() < 3000);
        QVERIFY(b->inTransaction());
        b->commit();
        a->rollback();
        QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT N FROM ACCT ORDER BY ID"))), (QStringList{"1", "2"}));
    }

    // A unique key another open transaction inserted: wait, then a unique
    // violation after its commit, or success after its rollback.
    void sameKeyWaitsForTheOtherTransaction_data()
    {
        QTest::addColumn<bool>("commitFirst");
        QTest::addColumn<int>("code");
        QTest::newRow("other commits") << true << kUniqueViolationCode;
        QTest::newRow("other rolls back") << false << 0;
    }

    void sameKeyWaitsForTheOtherTransaction()
    {
        QFETCH(bool, commitFirst);
        QFETCH(int, code);
        auto a = session();
        auto b = session();
        a->begin();
        a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('k', 1)"));
        Background w(*b, QStringLiteral("INSERT INTO ACCT VALUES ('k', 2)"));
        QVERIFY(!w.finishedWithin(300));
        if (commitFirst)
            a->commit();
        else
            a->rollback();
        QCOMPARE(w.code(), code);
    }

    // A statement run again after its wait counts its ROWNUM afresh.
    void statementRunAgainCountsAfresh()
    {
        auto a = session();
        auto b = session();
        a->begin();
        a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('k', 1)"));
        Background w(*b, QStringLiteral("INSERT INTO ACCT (ID, N) SELECT 'k', 7 FROM ACCT WHERE ROWNUM < 2 OR 1 = 0"));
        QVERIFY(!w.finishedWithin(300));
        a->rollback();
        QCOMPARE(w.code(), 0);
        QCOMPARE(value(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='k'")), QStringLiteral("7"));
    }

    // A circle of waits is found and broken: one of the two gets ORA-00060.
    void deadlockIsDetected()
    {
        auto a = session();
        auto b = session();
        a->begin();
        b->begin();
        a->execute(QStringLiteral("UPDATE ACCT SET N = 10 WHERE ID='a'"));
        b->execute(QStringLiteral("UPDATE ACCT SET N = 20 WHERE ID='b'"));
        Background wa(*a, QStringLiteral("UPDATE ACCT SET N = 11 WHERE ID='b'"));
        QVERIFY(!wa.finishedWithin(200));
        QCOMPARE(oraCode(*b, QStringLiteral("UPDATE ACCT SET N = 21 WHERE ID='a'")), 60);
        b->rollback();
        QCOMPARE(wa.code(), 0);
        a->commit();
        QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT N FROM ACCT ORDER BY ID"))), (QStringList{"10", "11"}));
    }

    // Sequences belong to no transaction: no wait, no number handed out twice,
    // none given back by a rollback.
    void sequencesNeverWait()
    {
        auto a = session(300);
        auto b = session(300);
        const QString next = QStringLiteral("SELECT SQL_GET_SEQ('I','CONC_SEQ',3) K FROM DUAL");
        a->begin();
        QCOMPARE(value(*a, next), QStringLiteral("001"));
        a->execute(QStringLiteral("UPDATE ACCT SET N = 2 WHERE ID='a'"));
        b->begin();
        QCOMPARE(value(*b, next), QStringLiteral("002"));
        QCOMPARE(value(*a, next), QStringLiteral("003"));
        a->rollback();
        b->commit();
        QCOMPARE(value(*b, next), QStringLiteral("004"));
    }

    // A session's slow read (a cartesian sort stopped by its time limit)
    // never holds up another session's write of other rows: outside a
    // transaction, in one without changes, in one whose changes are in
    // tables the read does not read, and in one whose changes are in a table
    // the read reads (the rows the writer writes are in that table too).
    void slowReadDoesNotHoldWriters_data()
    {
        QTest::addColumn<QStringList>("before");  // what the reading session did first in its transaction
        QTest::newRow("no transaction") << QStringList();
        QTest::newRow("transaction without changes") << QStringList{"SELECT COUNT(*) FROM ACCT"};
        QTest::newRow("changes elsewhere") << QStringList{"INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX, USE_YN, SEND_YN) VALUES ('S1', 'Y', 'N')"};
        QTest::newRow("changes in the table read")
            << QStringList{"UPDATE ACCT SET N = 5 WHERE ID='a'", "INSERT INTO ACCT VALUES ('c', 1)"};
        QTest::newRow("changes in every table read")
            << QStringList{"DELETE FROM ACCT WHERE ID='a'", "UPDATE ECM_STORE_INFO SET STORE_NM = STORE_NM || '*'",
                           "INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX, USE_YN, SEND_YN) VALUES ('S1', 'Y', 'N')"};
    }

    void slowReadDoesNotHoldWriters()
    {
        QFETCH(QStringList, before);
        auto a = std::make_unique<Session>(m_config);
        a->setLimits(SessionLimits{1500, 5000});
        // A writer that waited for the read would fail after 300 ms (ORA-00054).
        auto b = session(300);
        if (!before.isEmpty()) {
            a->begin();
            for (const QString& sql : std::as_const(before))
                a->execute(sql);
        }
        // Large enough that its sort outlasts the time limit on an idle machine:
        // a smaller product finishes sorting and then fails on the result's size.
        Background slow(*a, QStringLiteral("SELECT A.*, B.* FROM ECM_AUTH_CONFIRM A, ECM_STORE_INFO B, ECM_STORE_INFO C, "
                                           "ECM_AUTH_CONFIRM D, EDM_VENDOR_LINK E, ECM_STORE_INFO F, ACCT G, "
                                           "CM_STORE@ERP_SEOUL H "
                                           "ORDER BY B.STORE_NM || C.ADDR || F.STORE_NM DESC, D.POS_NO, G.ID"));
        QThread::msleep(200);
        b->execute(QStringLiteral("UPDATE ACCT SET N = 7 WHERE ID='b'"));
        b->execute(QStringLiteral("INSERT INTO ACCT VALUES ('z', 1)"));
        b->execute(QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX, USE_YN, SEND_YN) VALUES ('S2', 'Y', 'N')"));
        QVERIFY2(!slow.finishedWithin(0), "the writes came after the slow read ended");
        QCOMPARE(slow.code(), 1013);
        QVERIFY(slow.elapsedMs() >= 1000);
        if (!before.isEmpty())
            a->rollback();
    }

    // A transaction's queries see its own changes over what others
    // committed, however they read the changed tables; other sessions see
    // none of them, and neither does the transaction after its rollback.
    void queriesSeeTheirOwnChanges_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("own");        // what the transaction sees after its changes
        QTest::addColumn<QStringList>("committed");  // what everyone else sees

        const QString all = QStringLiteral("SELECT ID, N FROM ACCT ORDER BY ID");
        const QStringList before{"a|1", "b|1"};
        QTest::newRow("update") << QStringList{"UPDATE ACCT SET N = 9 WHERE ID='a'"} << all << QStringList{"a|9", "b|1"} << before;
        QTest::newRow("insert, then update it")
            << QStringList{"INSERT INTO ACCT VALUES ('c', 3)", "UPDATE ACCT SET N = N + 1 WHERE ID='c'"} << all
            << QStringList{"a|1", "b|1", "c|4"} << before;
        QTest::newRow("delete, then insert the same key")
            << QStringList{"DELETE FROM ACCT WHERE ID='a'", "INSERT INTO ACCT VALUES ('a', 7)"} << all
            << QStringList{"a|7", "b|1"} << before;
        QTest::newRow("insert, then delete it")
            << QStringList{"INSERT INTO ACCT VALUES ('c', 3)", "DELETE FROM ACCT WHERE ID='c'"} << all << before << before;
        QTest::newRow("update twice, then delete")
            << QStringList{"UPDATE ACCT SET N = 2", "UPDATE ACCT SET N = N * 5 WHERE ID='b'", "DELETE FROM ACCT WHERE ID='a'"}
            << all << QStringList{"b|10"} << before;
        QTest::newRow("key lookup and aggregate")
            << QStringList{"UPDATE ACCT SET N = 4 WHERE ID='b'", "INSERT INTO ACCT VALUES ('c', 3)"}
            << "SELECT COUNT(*), SUM(N) FROM ACCT WHERE ID > 'a'" << QStringList{"2|7"} << QStringList{"1|1"};
        QTest::newRow("join of head office and a link")
            << QStringList{"INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX, STORE_NM, USE_YN, SEND_YN) VALUES ('S1', '새 가게', 'Y', 'N')",
                           "UPDATE ACCT SET N = 2 WHERE ID='a'"}
            << "SELECT A.N, S.STORE_NM FROM ACCT A JOIN CM_STORE@ERP_SEOUL S ON S.STORE_IDX = 'S' || A.N"
            << QStringList{"1|새 가게"} << QStringList{};
        QTest::newRow("subquery and DISTINCT")
            << QStringList{"INSERT INTO ACCT VALUES ('c', 1)", "UPDATE ACCT SET N = 3 WHERE ID='b'"}
            << "SELECT DISTINCT N FROM ACCT WHERE N IN (SELECT N FROM ACCT WHERE ID <> 'a') ORDER BY N"
            << QStringList{"1", "3"} << QStringList{"1"};
        QTest::newRow("hierarchy")
            << QStringList{"INSERT INTO ACCT VALUES ('c', 1)"}
            << "SELECT LEVEL, ID FROM ACCT START WITH ID = 'c' CONNECT BY PRIOR ID = 'c' AND ID = 'a'"
            << QStringList{"1|c", "2|a"} << QStringList{};
    }

    void queriesSeeTheirOwnChanges()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, query);
        QFETCH(QStringList, own);
        QFETCH(QStringList, committed);
        auto a = session();
        auto b = session();
        try {
            a->begin();
            // Once before the changes too: the translation kept from that run
            // must not hide them afterwards.
            QCOMPARE(rowTexts(a->execute(query)), committed);
            for (const QString& sql : std::as_const(changes)) {
                a->execute(sql);
                a->execute(query);
            }
            QCOMPARE(rowTexts(a->execute(query)), own);
            QCOMPARE(rowTexts(b->execute(query)), committed);
            a->rollback();
            QCOMPARE(rowTexts(a->execute(query)), committed);
        } catch (const OraError& e) {
            QFAIL(qPrintable(e.text()));
        }
        // The tables that hold a transaction's changes for its queries are the engine's.
        QCOMPARE(oraCode(*a, QStringLiteral("SELECT * FROM SYS_TX_OVL_1")), 942);
    }

    // A table made again with other columns: the next transaction's queries
    // of it see its changes in the new columns.
    void ownChangesAfterTheTableChanged()
    {
        auto a = session();
        try {
            a->begin();
            a->execute(QStringLiteral("UPDATE ACCT SET N = 2 WHERE ID='a'"));
            QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT ID, N FROM ACCT ORDER BY ID"))), (QStringList{"a|2", "b|1"}));
            a->commit();
            a->execute(QStringLiteral("DROP TABLE ACCT"));
            a->execute(QStringLiteral("CREATE TABLE ACCT (ID VARCHAR2(5) PRIMARY KEY, N NUMBER, NOTE VARCHAR2(10))"));
            a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('a', 1, 'x')"));
            a->begin();
            a->execute(QStringLiteral("UPDATE ACCT SET NOTE = 'y'"));
            a->execute(QStringLiteral("INSERT INTO ACCT VALUES ('b', 3, 'z')"));
            QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT ID, N, NOTE FROM ACCT ORDER BY ID"))),
                     (QStringList{"a|1|y", "b|3|z"}));
            a->rollback();
        } catch (const OraError& e) {
            QFAIL(qPrintable(e.text()));
        }
    }

    // Rows one transaction selected FOR UPDATE: another session's FOR UPDATE
    // of them fails at once with NOWAIT, waits WAIT n seconds at most, or
    // until the lock's transaction ends; its writes wait as for a changed
    // row; other rows and plain reads never wait.
    void selectForUpdate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");      // after the wait, or at once
        QTest::addColumn<int>("minMs");     // the wait at least
        QTest::addColumn<int>("maxMs");     // the wait at most
        QTest::newRow("nowait on the locked row") << "SELECT N FROM ACCT WHERE ID='a' FOR UPDATE NOWAIT" << 54 << 0 << 300;
        QTest::newRow("nowait on every row") << "SELECT N FROM ACCT FOR UPDATE OF N NOWAIT" << 54 << 0 << 300;
        QTest::newRow("nowait on another row") << "SELECT N FROM ACCT WHERE ID='b' FOR UPDATE NOWAIT" << 0 << 0 << 300;
        QTest::newRow("wait n seconds") << "SELECT N FROM ACCT A WHERE A.ID='a' FOR UPDATE WAIT 1" << 54 << 900 << 2500;
        QTest::newRow("waits the lock-wait limit") << "SELECT N FROM ACCT WHERE ID='a' FOR UPDATE" << 54 << 1400 << 3000;
        QTest::newRow("a write waits") << "UPDATE ACCT SET N = 3 WHERE ID='a'" << 54 << 1400 << 3000;
        QTest::newRow("a read does not") << "SELECT N FROM ACCT WHERE ID='a'" << 0 << 0 << 300;
        QTest::newRow("over a join") << "SELECT X.N FROM ACCT X, ACCT Y WHERE X.ID = Y.ID FOR UPDATE" << 3001 << 0 << 300;
        QTest::newRow("distinct") << "SELECT DISTINCT N FROM ACCT FOR UPDATE" << 1786 << 0 << 300;
        QTest::newRow("skip locked") << "SELECT N FROM ACCT FOR UPDATE SKIP LOCKED" << 3001 << 0 << 300;
    }

    void selectForUpdate()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        auto a = session();
        auto b = session(1500);
        a->begin();
        QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT ID, N FROM ACCT WHERE ID = :K FOR UPDATE"),
                                     {Bind{QStringLiteral("K"), QStringLiteral("a")}})),
                 QStringList{"a|1"});
        b->begin();
        Background w(*b, sql);
        QCOMPARE(w.code(), code);
        QVERIFY2(w.elapsedMs() >= minMs && w.elapsedMs() <= maxMs, qPrintable(QString::number(w.elapsedMs())));
        b->rollback();
        a->rollback();
    }

    // A FOR UPDATE that waits goes on when the lock's transaction ends, and
    // reads what it left.
    void selectForUpdateAfterTheCommit()
    {
        auto a = session();
        auto b = session();
        a->begin();
        a->execute(QStringLiteral("SELECT N FROM ACCT WHERE ID='a' FOR UPDATE"));
        a->execute(QStringLiteral("UPDATE ACCT SET N = 7 WHERE ID='a'"));
        b->begin();
        ExecResult seen;
        std::unique_ptr<QThread> t(QThread::create([&] { seen = b->execute(QStringLiteral("SELECT N FROM ACCT WHERE ID='a' FOR UPDATE")); }));
        t->start();
        QVERIFY(!t->wait(300));
        a->commit();
        QVERIFY(t->wait(5000));
        QCOMPARE(rowTexts(seen), QStringList{"7"});
        // Now b holds the row.
        QCOMPARE(oraCode(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='a' FOR UPDATE NOWAIT")), 54);
        b->commit();
        QCOMPARE(value(*a, QStringLiteral("SELECT N FROM ACCT WHERE ID='a' FOR UPDATE NOWAIT")), QStringLiteral("7"));
    }

    // A sequence moves for all, but CURRVAL is each session's own: ORA-08002
    // before the session's first NEXTVAL, then the value it took.
    void currentValueIsTheSessions()
    {
        auto a = session();
        auto b = session();
        a->execute(QStringLiteral("CREATE SEQUENCE CONC_S START WITH 10 NOCACHE"));
        const QString next = QStringLiteral("SELECT CONC_S.NEXTVAL FROM DUAL");
        const QString current = QStringLiteral("SELECT CONC_S.CURRVAL FROM DUAL");
        QCOMPARE(oraCode(*a, current), 8002);
        QCOMPARE(value(*a, next), QStringLiteral("10"));
        QCOMPARE(oraCode(*b, current), 8002);
        b->begin();
        QCOMPARE(value(*b, next), QStringLiteral("11"));
        b->rollback();
        QCOMPARE(value(*a, current), QStringLiteral("10"));
        QCOMPARE(value(*b, current), QStringLiteral("11"));
        QCOMPARE(value(*a, next), QStringLiteral("12"));
        QCOMPARE(oraCode(*b, QStringLiteral("CREATE SEQUENCE CONC_S")), 955);
        b->execute(QStringLiteral("DROP SEQUENCE CONC_S"));
        QCOMPARE(oraCode(*a, next), 2289);
        QCOMPARE(oraCode(*a, current), 2289);
    }

    // Two consoles run their command on different slots at once: procedure
    // call and ERP statements in one transaction each, both complete.
    void twoCommandsAtOnce()
    {
        auto a = session(300);
        auto b = session(300);
        a->begin();
        b->begin();
        QCOMPARE(returned(a->execute(consolesql::authcodeInstallBlock(), commandBinds("A0001", 1, "E0001", "S0001", 5))), 1);
        QCOMPARE(returned(b->execute(consolesql::authcodeInstallBlock(), commandBinds("A0011", 1, "E0003", "S0004", 5))), 1);
        a->execute(consolesql::erpPosUpdate(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0001"), QStringLiteral("2"), QStringLiteral("Y")));
        b->execute(consolesql::erpStoreInsert(QStringLiteral("ERP_SEOUL"),
                                             {"S0004", "S0004", "Pizza House 종로점", "이피자", "1018545678", "", "", "03154", "",
                                              "", "", "pw", "", "Y", "Y", "VAN004"}));
        a->execute(consolesql::erpStoreUpdate(QStringLiteral("ERP_SEOUL"), QStringLiteral("S0001"), QStringLiteral("Y")));
        b->commit();
        a->commit();
        QCOMPARE(rowTexts(a->execute(QStringLiteral("SELECT AUTHCONFIRM_IDX, STATE FROM ECM_AUTH_CONFIRM "
                                                    "WHERE AUTHCONFIRM_IDX IN ('A0001','A0011') ORDER BY 1"))),
                 (QStringList{"A0001|2", "A0011|2"}));
        QCOMPARE(value(*a, QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_HISTORY")), QStringLiteral("2"));
        QCOMPARE(value(*a, QStringLiteral("SELECT COUNT(*) FROM CM_STORE@ERP_SEOUL WHERE SEND_YN='Y'")), QStringLiteral("3"));
    }

    // The same slot from two consoles: the second waits for the first and
    // then finds the state changed, as head office's procedure says.
    void sameSlotTwiceAtOnce()
    {
        auto a = session();
        auto b = session();
        a->begin();
        QCOMPARE(returned(a->execute(consolesql::authcodeInstallBlock(), commandBinds("A0001", 1, "E0001", "S0001", 5))), 1);
        int ret = 0;
        std::unique_ptr<QThread> t(QThread::create([&] {
            ret = returned(b->execute(consolesql::authcodeInstallBlock(), commandBinds("A0001", 1, "E0002", "S0001", 5)));
        }));
        t->start();
        QVERIFY(!t->wait(300));
        a->commit();
        QVERIFY(t->wait(5000));
        QCOMPARE(ret, 7);
    }
};

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
