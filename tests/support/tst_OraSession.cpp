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
        // Both drivers give Oracle's own numbers: one table for both.
        for (const char* driver : {"QOCI", "QTALLYRAHO"}) {
            auto row = [&](const char* what, const char* code, bool fatal) {
                QTest::addRow("%s, %s", driver, what) << QString::fromLatin1(driver) << QString::fromLatin1(code) << fatal;
            };
            row("unique key", "1", false);
            row("end of file on channel", "3113", true);
            row("not connected", "3114", true);
            row("connection closed", "3135", true);
            row("error sending", "12571", true);
            row("session killed", "28", true);
            row("not logged on", "1012", true);
            row("table missing", "942", false);
            row("application error", "20001", false);
            row("no code", "", false);
        }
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

    void serverText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address") << "10.0.0.5:4602:orcl" << true;
        QTest::newRow("host name") << "ho-db.example:1521:TYRAHO" << true;
        QTest::newRow("blanks around parts") << " 10.0.0.5 : 1521 : ORCL " << true;
        QTest::newRow("no SID") << "10.0.0.5:1521:" << false;
        QTest::newRow("port not a number") << "10.0.0.5:15x1:ORCL" << false;
        QTest::newRow("port out of range") << "10.0.0.5:70000:ORCL" << false;
        QTest::newRow("descriptor text in SID") << "10.0.0.5:1521:X)(HOST=evil" << false;
        QTest::newRow("extra colon") << "::1:1521:ORCL" << false;
    }

    void serverText()
    {
        QFETCH(QString, server);
        QFETCH(bool, valid);
        QString host, sid;
        int port = 0;
        QCOMPARE(TOraSession::splitServer(server, host, port, sid), valid);
    }

    void oracleDescriptorCarriesTheBound()
    {
        QCOMPARE(TOraSession::oracleDescriptor(QStringLiteral("10.0.0.5"), 4602, QStringLiteral("orcl"), 30000),
                 QStringLiteral("(DESCRIPTION=(CONNECT_TIMEOUT=30)(TRANSPORT_CONNECT_TIMEOUT=30)"
                                "(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=4602))(CONNECT_DATA=(SID=orcl)))"));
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
