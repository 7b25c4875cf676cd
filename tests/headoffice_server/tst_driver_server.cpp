// The stand-in server and the console's driver together: login refusals,
// results, binds, separate transactions and every failure on demand, as the
// console's session sees them through Qt SQL.

#include "StandInFixture.h"

#include "headoffice/driver/RegisterDriver.h"
#include "support/OraSession.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QtTest>

class TestDriverServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void login_data();
    void login();
    void resultsArriveWhole();
    void bindsInAndOut();
    void statementErrorKeepsConnection();
    void transactionsAreSeparate();
    void twoConsolesCommandAtOnce();
    void droppedConnectionRollsBack();
    void failureOnDemand_data();
    void failureOnDemand();
    void refusedConnections();
    void badFramesDoNotHurtTheServer();
    void serverGoneIsFatal_data();
    void serverGoneIsFatal();
    void consoleSessionTellsRefusalFromLoss();

private:
    QSqlDatabase open(const QString& name, int timeoutMs = 3000);
    void control(const QStringList& tokens);
    int itemCount(QSqlDatabase db);

    StandInFixture m_fixture;
};

void TestDriverServer::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}

void TestDriverServer::cleanup()
{
    // Passing false to database() fetches each handle without opening it. Each connection is
    // closed before removal, so no handle from one test is still registered under the same name in
    // the next.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // Injected failures outlive the connection that set them, so they are cleared here. The check
    // skips this when the fixture holds no server object.
    if (m_fixture.server()) {
        QString error;
        QVERIFY2(m_fixture.server()->applyFailures({QStringLiteral("clear")}, &error), qPrintable(error));
    }
}

void TestDriverServer::cleanupTestCase()
{
    // Runs once after the last test; tests that stopped the server have already started it again.
    m_fixture.stop();
}

QSqlDatabase TestDriverServer::open(const QString& name, int timeoutMs)
{
    // Returns the handle even when open() fails and only logs a warning. Callers must check
    // isOpen() themselves or let their later queries fail.
    QSqlDatabase db = m_fixture.connection(name, timeoutMs);
    if (!db.open()) {
        qWarning() << "open failed:" << db.lastError().databaseText();
    }
    return db;
}

// Through a logged-in client, as a test of the console would.
void TestDriverServer::control(const QStringList& tokens)
{
    // Uses its own connection named "control" and closes it afterwards; the server keeps the
    // settings that were sent. QVERIFY inside this helper returns only from the helper, so a
    // failed send is recorded but the calling test carries on.
    QSqlDatabase db = open(QStringLiteral("control"));
    QVERIFY(db.isOpen());
    QString error;
    QVERIFY2(sendHeadOfficeControl(db, tokens, &error), qPrintable(error));
    db.close();
}

int TestDriverServer::itemCount(QSqlDatabase db)
{
    // Returns -1 when the query fails or yields no row, so an error cannot pass for an empty
    // table. On the fixture's starting data the count is 3.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")) || !q.next()) {
        return -1;
    }
    return q.value(0).toInt();
}

void TestDriverServer::login_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    // The other rows give the native code, and login() then derives the exact message from it.
    QTest::addColumn<QString>("code"); // empty: accepted

    const QString sid = QString::fromLatin1(StandInFixture::Sid);
    const QString account = QString::fromLatin1(StandInFixture::Account);
    const QString password = QString::fromLatin1(StandInFixture::Password);
    QTest::newRow("right") << sid << account << password << QString();
    // The lowercased account is still accepted, so the server compares account names without
    // regard to case.
    QTest::newRow("account in another case") << sid << account.toLower() << password << QString();
    QTest::newRow("server string as database name") << QStringLiteral("127.0.0.1:%1:%2") << account << password << QString();
    QTest::newRow("wrong account") << sid << QStringLiteral("SCOTT") << password << QStringLiteral("1017");
    QTest::newRow("wrong password") << sid << account << QStringLiteral("pw-fixture-1") << QStringLiteral("1017");
    // A null QString is refused with the same code as a wrong password.
    QTest::newRow("empty password") << sid << account << QString() << QStringLiteral("1017");
    // An unknown SID is refused with a code of its own, distinct from the credential refusals.
    QTest::newRow("unknown SID") << QStringLiteral("ORCL") << account << password << QStringLiteral("12505");
}

void TestDriverServer::login()
{
    QFETCH(QString, database);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, code);

    // The fixture builds the connection from this row's credentials; only the server-string row
    // contains a colon, so only that row takes the branch below.
    QSqlDatabase db = m_fixture.connection(QStringLiteral("login"), 3000, account, password);
    if (database.contains(QLatin1Char(':'))) {
        // With the host cleared and the port set to -1, the database name is the only place the
        // address can come from. This row therefore shows that the driver parses host, port and
        // SID out of it.
        db.setHostName(QString());
        db.setPort(-1);
        database = database.arg(m_fixture.port()).arg(QString::fromLatin1(StandInFixture::Sid));
    }
    db.setDatabaseName(database);
    const bool opened = db.open();
    // Both the return value and isOpen() are checked, so a refused open must not leave a half-open
    // handle.
    QCOMPARE(opened, code.isEmpty());
    QCOMPARE(db.isOpen(), code.isEmpty());
    if (!code.isEmpty()) {
        QCOMPARE(db.lastError().nativeErrorCode(), code);
        QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
        // Only two refusal codes occur in the data, so any code other than 1017 is expected to
        // carry the SID text.
        const QString expected = code == QLatin1String("1017")
            ? QStringLiteral("ORA-01017: invalid username/password; logon denied")
            : QStringLiteral("ORA-12505: TNS:listener does not currently know of SID given in connect descriptor");
        QCOMPARE(db.lastError().databaseText(), expected);
    }
}

void TestDriverServer::resultsArriveWhole()
{
    QSqlDatabase db = open(QStringLiteral("a"));
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral("SELECT ID, NAME, PRICE, NAME FROM ITEMS ORDER BY ID")), qPrintable(q.lastError().text()));
    // size() is already 3 right after exec(), before any next(). The driver therefore knows the
    // full row count up front rather than fetching rows lazily.
    QCOMPARE(q.size(), 3);
    const QSqlRecord rec = q.record();
    QCOMPARE(rec.count(), 4);
    QCOMPARE(rec.fieldName(1), QStringLiteral("NAME"));
    QCOMPARE(rec.fieldName(3), QStringLiteral("NAME")); // duplicates kept in order

    QVERIFY(q.next());
    // Integer columns come back as LongLong and decimal prices as Double, so callers can branch on
    // the meta type.
    QCOMPARE(q.value(0).metaType().id(), QMetaType::LongLong);
    QCOMPARE(q.value(0).toLongLong(), 1LL);
    QCOMPARE(q.value(1).toString(), QStringLiteral("김밥"));
    QCOMPARE(q.value(2).metaType().id(), QMetaType::Double);
    QCOMPARE(q.value(2).toDouble(), 2500.5);
    QVERIFY(q.next());
    // The second row's price is null; both QSqlQuery::isNull and the value's own isNull report it.
    QVERIFY(q.isNull(2));
    QVERIFY(q.value(2).isNull());
    // last(), a failing next() and then first() all work because every row is held on the client.
    QVERIFY(q.last());
    QVERIFY(q.isNull(1));
    QVERIFY(!q.next());
    QVERIFY(q.first()); // every row is already here: any direction works
    QCOMPARE(q.value(0).toInt(), 1);

    // PRICE = PRICE changes nothing, but the count still reports matched rows: IDs 2 and 3 of the
    // three rows give 2.
    QVERIFY(q.exec(QStringLiteral("UPDATE ITEMS SET PRICE = PRICE WHERE ID >= 2")));
    QCOMPARE(q.numRowsAffected(), 2);
    QVERIFY(!q.isSelect());

    // Decimal numbers: a fraction a double holds arrives as that double, one
    // no double holds as its digits, as Oracle writes them.
    QVERIFY2(q.exec(QStringLiteral("SELECT 0.1 + 0.2, 1/3, 12345678901234567890, 0.5 * 2 FROM DUAL")), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).metaType().id(), QMetaType::Double);
    // Decimal addition yields exactly 0.3, whose digits round-trip through a double, so the value
    // arrives as the Double 0.3 rather than 0.30000000000000004.
    QCOMPARE(q.value(0).toDouble(), 0.3);
    // 1/3 carries 40 significant digits, more than a double keeps (about 17). It therefore stays a
    // string, written without a leading zero.
    QCOMPARE(q.value(1).toString(), QStringLiteral(".") + QString(40, QLatin1Char('3')));
    // Twenty digits exceed LongLong's maximum of about 9.22e18, so the number arrives as its
    // digits.
    QCOMPARE(q.value(2).toString(), QStringLiteral("12345678901234567890"));
    // 0.5 * 2 is the whole number 1, so it arrives as LongLong, not Double.
    QCOMPARE(q.value(3).metaType().id(), QMetaType::LongLong);
}

void TestDriverServer::bindsInAndOut()
{
    QSqlDatabase db = open(QStringLiteral("a"));
    QSqlQuery q(db);
    // Row 2 matches on :ID and row 1 on :NAME (row 1's name is the bound string, as checked
    // earlier), so two rows come back.
    QVERIFY(q.prepare(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = :ID OR NAME = :NAME")));
    q.bindValue(QStringLiteral(":ID"), 2);
    q.bindValue(QStringLiteral(":NAME"), QStringLiteral("김밥"));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QCOMPARE(q.size(), 2);

    // Head office's procedure, called as the console calls it: an anonymous
    // block with named arguments and out binds; a slot that does not exist is refused.
    QVERIFY(q.prepare(QStringLiteral(
        "BEGIN AUTHCODE_INSTALL2(ARG_AUTHCONFIRM_IDX => :ARG_AUTHCONFIRM_IDX, ARG_STATE => :ARG_STATE, "
        "ARG_EMPLOYEE_IDX => :ARG_EMPLOYEE_IDX, ARG_AUTH_STORE_IDX => :ARG_AUTH_STORE_IDX, "
        "ARG_OWNER_COMPUTER_OLD => :ARG_OWNER_COMPUTER_OLD, ARG_COMMAND => :ARG_COMMAND, ARG_VERSION => :ARG_VERSION, "
        "ARG_RETURN => :ARG_RETURN, ARG_RETURN_MSG => :ARG_RETURN_MSG); END;")));
    // An input bind, not an out bind. The check after exec() shows it reads back unchanged.
    q.bindValue(QStringLiteral(":ARG_AUTHCONFIRM_IDX"), QStringLiteral("NO-SUCH-SLOT"));
    q.bindValue(QStringLiteral(":ARG_STATE"), 1);
    q.bindValue(QStringLiteral(":ARG_EMPLOYEE_IDX"), QStringLiteral("E0002"));
    q.bindValue(QStringLiteral(":ARG_AUTH_STORE_IDX"), QStringLiteral("S0001"));
    q.bindValue(QStringLiteral(":ARG_OWNER_COMPUTER_OLD"), QStringLiteral("TEST-PC"));
    q.bindValue(QStringLiteral(":ARG_COMMAND"), 5);
    q.bindValue(QStringLiteral(":ARG_VERSION"), QStringLiteral("23.6.1.24"));
    // Out binds start as null QVariants; after exec() the driver fills them from the block's
    // results.
    q.bindValue(QStringLiteral(":ARG_RETURN"), QVariant(), QSql::Out);
    q.bindValue(QStringLiteral(":ARG_RETURN_MSG"), QVariant(), QSql::Out);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    const QVariant ret = q.boundValue(QStringLiteral(":ARG_RETURN"));
    QVERIFY(!ret.isNull());
    // twoConsolesCommandAtOnce shows 1 as this procedure's success value. A slot that does not
    // exist therefore yields some other value together with a non-empty message.
    QVERIFY(ret.toInt() != 1);
    QVERIFY(!q.boundValue(QStringLiteral(":ARG_RETURN_MSG")).toString().isEmpty());
    QCOMPARE(q.boundValue(QStringLiteral(":ARG_AUTHCONFIRM_IDX")).toString(), QStringLiteral("NO-SUCH-SLOT"));

    // Head office's dates arrive as date-times.
    QVERIFY(q.exec(QStringLiteral("SELECT SYSDATE FROM DUAL")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).metaType().id(), QMetaType::QDateTime);
    // The server's SYSDATE must lie within a minute of the client's clock, read as a local
    // QDateTime.
    QVERIFY(qAbs(q.value(0).toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

void TestDriverServer::statementErrorKeepsConnection()
{
    QSqlDatabase db = open(QStringLiteral("a"));
    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")));
    QCOMPARE(q.lastError().type(), QSqlError::StatementError);
    // A failing statement is a StatementError with a native code and ORA- text. The handle stays
    // open, and the count afterwards proves it still works.
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("942"));
    QVERIFY(q.lastError().databaseText().startsWith(QLatin1String("ORA-")));
    QVERIFY(db.isOpen());
    QCOMPARE(itemCount(db), 3);
}

void TestDriverServer::transactionsAreSeparate()
{
    QSqlDatabase a = open(QStringLiteral("a"));
    QSqlDatabase b = open(QStringLiteral("b"));
    // The baseline is measured, not assumed, so every check depends only on the difference of one
    // row.
    const int before = itemCount(b);

    QVERIFY(a.transaction());
    QSqlQuery qa(a);
    // IDs 10 and 11 are outside the starting rows. Row 10 is rolled back and row 11 deleted at the
    // end, so ITEMS returns to its earlier count, which later tests that expect 3 depend on.
    QVERIFY(qa.exec(QStringLiteral("INSERT INTO ITEMS VALUES (10, 'tx', 1)")));
    QCOMPARE(itemCount(a), before + 1);
    QCOMPARE(itemCount(b), before); // not committed: the other connection does not see it
    QVERIFY(a.rollback());
    QCOMPARE(itemCount(a), before);

    QVERIFY(a.transaction());
    QVERIFY(qa.exec(QStringLiteral("INSERT INTO ITEMS VALUES (11, 'tx', 1)")));
    QVERIFY(a.commit());
    QCOMPARE(itemCount(b), before + 1);

    // Outside a transaction a statement commits by itself.
    QVERIFY(qa.exec(QStringLiteral("DELETE FROM ITEMS WHERE ID = 11")));
    // The autocommitted delete is visible to b at once.
    QCOMPARE(itemCount(b), before);
}

// Two consoles run their installation command at once, each in its own
// transaction: the procedure, then the ERP statements, then commit. Neither
// waits for the other, both complete.
void TestDriverServer::twoConsolesCommandAtOnce()
{
    // A two-second bound instead of the default three, so a wait on the other transaction would
    // show up as a failed call rather than a long stall.
    QSqlDatabase a = open(QStringLiteral("a"), 2000);
    QSqlDatabase b = open(QStringLiteral("b"), 2000);
    auto command = [](QSqlDatabase db, const QString& slot, const QString& employee, const QString& store) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "BEGIN AUTHCODE_INSTALL2(ARG_AUTHCONFIRM_IDX => :ARG_AUTHCONFIRM_IDX, ARG_STATE => :ARG_STATE, "
            "ARG_EMPLOYEE_IDX => :ARG_EMPLOYEE_IDX, ARG_AUTH_STORE_IDX => :ARG_AUTH_STORE_IDX, "
            "ARG_OWNER_COMPUTER_OLD => :ARG_OWNER_COMPUTER_OLD, ARG_COMMAND => :ARG_COMMAND, ARG_VERSION => :ARG_VERSION, "
            "ARG_RETURN => :ARG_RETURN, ARG_RETURN_MSG => :ARG_RETURN_MSG); END;"));
        q.bindValue(QStringLiteral(":ARG_AUTHCONFIRM_IDX"), slot);
        q.bindValue(QStringLiteral(":ARG_STATE"), 1);
        q.bindValue(QStringLiteral(":ARG_EMPLOYEE_IDX"), employee);
        q.bindValue(QStringLiteral(":ARG_AUTH_STORE_IDX"), store);
        q.bindValue(QStringLiteral(":ARG_OWNER_COMPUTER_OLD"), QStringLiteral("TEST-PC"));
        q.bindValue(QStringLiteral(":ARG_COMMAND"), 5);
        q.bindValue(QStringLiteral(":ARG_VERSION"), QStringLiteral("23.6.1.24"));
        q.bindValue(QStringLiteral(":ARG_RETURN"), QVariant(), QSql::Out);
        q.bindValue(QStringLiteral(":ARG_RETURN_MSG"), QVariant(), QSql::Out);
        // Returns ARG_RETURN on success, or the negated native code on failure (ORA-20001 would
        // give -20001). A failing call therefore shows its code in the QCOMPARE against 1.
        return q.exec() ? q.boundValue(QStringLiteral(":ARG_RETURN")).toInt() : -q.lastError().nativeErrorCode().toInt();
    };
    auto exec = [](QSqlDatabase db, const QString& sql) {
        QSqlQuery q(db);
        // Empty on success, so a failing QCOMPARE against QString() prints the server's own error
        // text.
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    };
    // Both transactions are open before either command runs, and the statements interleave a, b,
    // a, so the two really overlap.
    QVERIFY(a.transaction());
    QVERIFY(b.transaction());
    QCOMPARE(command(a, QStringLiteral("A0001"), QStringLiteral("E0001"), QStringLiteral("S0001")), 1);
    QCOMPARE(command(b, QStringLiteral("A0011"), QStringLiteral("E0003"), QStringLiteral("S0004")), 1);
    QCOMPARE(exec(a, QStringLiteral("UPDATE SS_MASTER@ERP_SEOUL SET USE_YN='Y', SEND_YN='Y' WHERE STORE_IDX='S0001' AND POS_NO='2'")),
             QString());
    QCOMPARE(exec(b, QStringLiteral("INSERT INTO CM_STORE@ERP_SEOUL (STORE_IDX,USE_YN,SEND_YN) VALUES ('S0004','Y','Y')")), QString());
    QCOMPARE(exec(a, QStringLiteral("UPDATE CM_STORE@ERP_SEOUL SET USE_YN='Y', SEND_YN='Y' WHERE STORE_IDX='S0001'")), QString());
    // b commits first even though a started first, so commit order does not depend on start order.
    QVERIFY(b.commit());
    QVERIFY(a.commit());
    QSqlQuery check(a);
    // Both slots read STATE=2 after the commits, so neither console's change was lost to the
    // other's.
    QVERIFY(check.exec(QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX IN ('A0001','A0011') AND STATE=2")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toInt(), 2);
}

void TestDriverServer::droppedConnectionRollsBack()
{
    QSqlDatabase a = open(QStringLiteral("a"));
    QSqlDatabase b = open(QStringLiteral("b"));
    const int before = itemCount(b);
    // The ^ anchors the pattern to the start of the statement, so the INSERT runs and only the
    // following SELECT triggers the drop.
    control({QStringLiteral("drop-on=^SELECT 'drop me'")});

    QVERIFY(a.transaction());
    QSqlQuery qa(a);
    QVERIFY(qa.exec(QStringLiteral("INSERT INTO ITEMS VALUES (12, 'lost', 1)")));
    QVERIFY(!qa.exec(QStringLiteral("SELECT 'drop me'")));
    // A dropped connection reports native code 3113, and the driver marks the handle closed.
    QCOMPARE(qa.lastError().nativeErrorCode(), QStringLiteral("3113"));
    QVERIFY(!a.isOpen());

    // The server rolled the insert back, and released its lock: b can write.
    QTRY_COMPARE(itemCount(b), before);
    // QTRY_COMPARE above retries the count because the rollback need not be finished when the
    // client sees the failure. This UPDATE on row 1 then succeeds only if the dead transaction
    // left no lock.
    QSqlQuery qb(b);
    QVERIFY2(qb.exec(QStringLiteral("UPDATE ITEMS SET PRICE = PRICE WHERE ID = 1")), qPrintable(qb.lastError().text()));
}

void TestDriverServer::failureOnDemand_data()
{
    QTest::addColumn<QStringList>("tokens");
    // Statement n is "SELECT NAME FROM ITEMS WHERE ID = n", so a row's number also names the ID
    // its failing SELECT asks for.
    QTest::addColumn<int>("failingStatement"); // 0: the connection itself fails
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");         // databaseText expected, or empty
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("stall at connect") << QStringList{QStringLiteral("stall")} << 0 << QStringLiteral("3113") << QString() << false;
    // Counts the SELECTs: the first succeeds and the second is dropped.
    QTest::newRow("drop at 2nd statement") << QStringList{QStringLiteral("drop-at=2")} << 2 << QStringLiteral("3113") << QString() << false;
    // The lowercase pattern still matches the uppercase statement, so patterns ignore case. "ID =
    // 1" and "ID = 2" do not match, so the third statement is the one dropped.
    QTest::newRow("drop on pattern") << QStringList{QStringLiteral("drop-on=from\\s+items\\s+where id = 3")} << 3
                                     << QStringLiteral("3113") << QString() << false;
    // The server stops answering. The client gives up after its timeout and reports the same loss
    // code and a closed handle as a drop.
    QTest::newRow("stall on pattern") << QStringList{QStringLiteral("stall-on=ID = 2")} << 2 << QStringLiteral("3113") << QString()
                                      << false;
    QTest::newRow("injected error")
        << QStringList{QStringLiteral("fail-on=ID = 2"), QStringLiteral("fail-code=20001"),
                       QStringLiteral("fail-text=스토어가 없습니다.")}
        << 2 << QStringLiteral("20001") << QStringLiteral("ORA-20001: 스토어가 없습니다.") << true;
    // The short code 1 is zero-padded to ORA-00001 in the text, while nativeErrorCode stays "1".
    // Injected errors, unlike losses, leave the connection open.
    QTest::newRow("injected unique key")
        << QStringList{QStringLiteral("fail-on=ID = 2"), QStringLiteral("fail-code=1"),
                       QStringLiteral("fail-text=unique constraint (TALLYRA.PK_ITEMS) violated")}
        << 2 << QStringLiteral("1") << QStringLiteral("ORA-00001: unique constraint (TALLYRA.PK_ITEMS) violated") << true;
}

void TestDriverServer::failureOnDemand()
{
    QFETCH(QStringList, tokens);
    QFETCH(int, failingStatement);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, openAfter);

    control(tokens);
    const int timeoutMs = 1000;
    QSqlDatabase db = m_fixture.connection(QStringLiteral("victim"), timeoutMs);
    QElapsedTimer clock;
    clock.start();
    if (failingStatement == 0) {
        QVERIFY(!db.open());
        QCOMPARE(db.lastError().nativeErrorCode(), code);
        QVERIFY(!db.isOpen());
        // A stalled connect must fail within five timeouts, so the open cannot wait without a
        // bound.
        QVERIFY(clock.elapsed() < 5 * timeoutMs);
        return;
    }
    QVERIFY(db.open());
    QSqlQuery q(db);
    // Runs statements 1 to failingStatement-1, each of which must succeed; for failingStatement 3
    // that is IDs 1 and 2.
    for (int n = 1; n < failingStatement; ++n) {
        QVERIFY2(q.exec(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = %1").arg(n)), qPrintable(q.lastError().text()));
    }
    QVERIFY(!q.exec(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = %1").arg(failingStatement)));
    QCOMPARE(q.lastError().nativeErrorCode(), code);
    if (!text.isEmpty()) {
        QCOMPARE(q.lastError().databaseText(), text);
    }
    QCOMPARE(db.isOpen(), openAfter);
    // The whole sequence, including a stall that ends in a timeout, must finish within ten
    // timeouts.
    QVERIFY(clock.elapsed() < 10 * timeoutMs);
    // After an injected error the same query works again; after a loss every later statement keeps
    // failing.
    if (openAfter) {
        QVERIFY(q.exec(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = 1")));
    } else {
        QVERIFY(!q.exec(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = 1")));
    }
}

void TestDriverServer::refusedConnections()
{
    // Unlike control(), this connection stays open, because the refusal below blocks new logins
    // and accept must go through a connection made before it.
    QSqlDatabase ctl = open(QStringLiteral("control"));
    QString error;
    QVERIFY2(sendHeadOfficeControl(ctl, {QStringLiteral("refuse")}, &error), qPrintable(error));

    QSqlDatabase db = m_fixture.connection(QStringLiteral("victim"), 1000);
    QVERIFY(!db.open());
    // While refusing, new connections fail with 12541.
    QCOMPARE(db.lastError().nativeErrorCode(), QStringLiteral("12541"));
    QVERIFY(ctl.isOpen()); // connections already made stay up

    QVERIFY2(sendHeadOfficeControl(ctl, {QStringLiteral("accept")}, &error), qPrintable(error));
    // The same handle that failed to open succeeds once the server accepts again, so a failed
    // open() can be retried.
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));

    // "many" is not a count and "(" is an unbalanced pattern. Both token sets are rejected with
    // false, and the control connection survives the rejection.
    QVERIFY(!sendHeadOfficeControl(ctl, {QStringLiteral("drop-at=many")}, &error));
    QVERIFY(!sendHeadOfficeControl(ctl, {QStringLiteral("fail-on=(")}, &error));
    QVERIFY(ctl.isOpen());
}

void TestDriverServer::badFramesDoNotHurtTheServer()
{
    const QList<QByteArray> garbage = {
        QByteArray::fromHex("ffffffff01"),            // a length far over the limit
        QByteArray::fromHex("0000000563"),            // announced, never completed
        QByteArray::fromHex("00000001") + "\x7f",     // unknown message type
        QByteArray::fromHex("0000000901000000010000ffff"), // login with a string longer than its frame
        QByteArray("GET / HTTP/1.0\r\n\r\n"),
    };
    // Each piece gets a fresh socket. waitForReadyRead gives the server time to react before
    // abort(). Replies are not checked: only that a normal login and query still work afterwards.
    for (const QByteArray& bytes : garbage) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_fixture.port());
        QVERIFY(s.waitForConnected(2000));
        s.write(bytes);
        s.waitForBytesWritten(1000);
        s.waitForReadyRead(300);
        s.abort();
    }
    QSqlDatabase db = open(QStringLiteral("a"));
    QCOMPARE(itemCount(db), 3);
}

// The server goes while the connection idles. When the thread's events saw
// the close before the next statement, that statement still fails at once as
// a loss, not after waiting out the bound for an answer that cannot come.
void TestDriverServer::serverGoneIsFatal_data()
{
    // Appended to the connect options; empty keeps the default blocking waits, and the third row
    // switches to waits driven by the event loop.
    QTest::addColumn<QString>("waits");
    QTest::addColumn<bool>("eventsBetween");
    QTest::newRow("blocking, straight on") << QString() << false;
    QTest::newRow("blocking, events between") << QString() << true;
    QTest::newRow("event waits, events between") << QStringLiteral(";TALLYRA_WAIT=EVENTS") << true;
}

void TestDriverServer::serverGoneIsFatal()
{
    QFETCH(QString, waits);
    QFETCH(bool, eventsBetween);
    QSqlDatabase db = m_fixture.connection(QStringLiteral("a"), 3000);
    // The leading ';' in the data separates the added option from those the fixture already set.
    db.setConnectOptions(db.connectOptions() + waits);
    QVERIFY2(db.open(), qPrintable(db.lastError().databaseText()));
    // The transaction is open when the server stops, so the loss arrives in the middle of it.
    QVERIFY(db.transaction());
    m_fixture.stop();
    if (eventsBetween) {
        // Processes events for 200 ms so the socket's close is seen before the statement; the
        // first row skips this and meets the close during the exec itself.
        QTest::qWait(200);
    }
    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("3113"));
    QVERIFY2(q.lastError().databaseText().contains(QLatin1String("closed the connection")),
             qPrintable(q.lastError().databaseText()));
    QVERIFY(!db.isOpen());
    // Once the loss has closed the handle, rollback() fails too.
    QVERIFY(!db.rollback());

    QString error;
    // Restarted so later tests and cleanup find a running server; the count of 3 on a new
    // connection shows the restarted server serves its starting rows.
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    QSqlDatabase again = open(QStringLiteral("b"));
    QCOMPARE(itemCount(again), 3);
}

QTEST_GUILESS_MAIN(TestDriverServer)
#include "tst_driver_server.moc"

// The console's session decides from Oracle's codes alone: a unique-key
// violation (ORA-00001) leaves it open, the server's loss (ORA-03113) ends it.
void TestDriverServer::consoleSessionTellsRefusalFromLoss()
{
    // Set up like the login row with a server string: host, port and SID all come from the
    // address, with the fixture's credentials.
    TOraSession session(QStringLiteral("console"));
    session.setDriverName(QString::fromLatin1(HeadOfficeDriverName));
    session.setServer(QStringLiteral("127.0.0.1:%1:%2").arg(m_fixture.port()).arg(QString::fromLatin1(StandInFixture::Sid)));
    session.setUsername(QString::fromLatin1(StandInFixture::Account));
    session.setPassword(QString::fromLatin1(StandInFixture::Password));
    session.setConnectionTimeout(3000);
    QVERIFY2(session.Connect(), qPrintable(session.lastError().text()));
    QSqlQuery q(session.database());
    // Created and filled outside a transaction, so row 'a' is committed before the duplicate is
    // tried.
    QVERIFY(session.exec(q, QStringLiteral("CREATE TABLE UQ (K VARCHAR2(5) PRIMARY KEY)")));
    QVERIFY(session.exec(q, QStringLiteral("INSERT INTO UQ VALUES ('a')")));

    QVERIFY(session.StartTransaction());
    // The duplicate 'a' inside the transaction fails with native code "1", the ORA-00001 case.
    QVERIFY(!session.exec(q, QStringLiteral("INSERT INTO UQ VALUES ('a')")));
    QCOMPARE(session.lastError().nativeErrorCode(), QStringLiteral("1"));
    QVERIFY2(session.lastError().databaseText().startsWith(QLatin1String("ORA-00001: unique constraint")),
             qPrintable(session.lastError().databaseText()));
    // isFatal decides from the code alone. A unique-key refusal is not fatal, and the same
    // transaction goes on to insert 'b' and commit.
    QVERIFY(!session.isFatal(session.lastError()));
    QVERIFY(session.Connected());
    QVERIFY(session.exec(q, QStringLiteral("INSERT INTO UQ VALUES ('b')")));
    QVERIFY(session.Commit());

    m_fixture.stop();
    // With the server stopped, the statement fails with 3113, which isFatal treats as the end of
    // the session.
    QVERIFY(!session.exec(q, QStringLiteral("SELECT COUNT(*) FROM UQ")));
    QCOMPARE(session.lastError().nativeErrorCode(), QStringLiteral("3113"));
    QVERIFY(session.isFatal(session.lastError()));
    // The session drops its dead handle before the server restarts, so cleanup and cleanupTestCase
    // find a running server.
    session.Disconnect();
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
}
