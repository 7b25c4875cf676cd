// Which errors the head-office session counts as a lost connection.
#include "support/OraSession.h"

#include <QTest>

class TestOraSession : public QObject
{
    Q_OBJECT

private slots:
    void lostConnectionCodes_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fatal");
        QTest::newRow("stand-in, lost") << "QTALLYRAHO" << "1" << true;
        QTest::newRow("stand-in, refused statement") << "QTALLYRAHO" << "20001" << false;
        QTest::newRow("stand-in, no code") << "QTALLYRAHO" << "" << false;
        QTest::newRow("oracle, unique key") << "QOCI" << "1" << false;
        QTest::newRow("oracle, end of file on channel") << "QOCI" << "3113" << true;
        QTest::newRow("oracle, not connected") << "QOCI" << "3114" << true;
        QTest::newRow("oracle, table missing") << "QOCI" << "942" << false;
    }

    void lostConnectionCodes()
    {
        QFETCH(QString, driver);
        QFETCH(QString, code);
        QFETCH(bool, fatal);
        TOraSession session(QStringLiteral("fatal-codes"));
        session.setDriverName(driver);
        QCOMPARE(session.isFatal(QSqlError(QString(), QStringLiteral("ORA-x"), QSqlError::StatementError, code)), fatal);
    }

    void badServerTextIsAnErrorNotACrash()
    {
        TOraSession session(QStringLiteral("bad-server"));
        session.setDriverName(QStringLiteral("QSQLITE")); // any driver Qt has
        session.setServer(QStringLiteral("127.0.0.1:port:SID"));
        QVERIFY(!session.Connect());
        QVERIFY(!session.Connected());
        QVERIFY(!session.lastError().text().isEmpty());
    }
};

QTEST_MAIN(TestOraSession)
#include "tst_OraSession.moc"
