// The driver's side of the wire: requests and answers larger than the
// socket's buffers pass whole and leave the connection usable, and a NULL
// carries the type of its column.
#include "StandInFixture.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

class TestDriverWire : public QObject
{
    Q_OBJECT

    StandInFixture m_fixture;

    QSqlDatabase open()
    {
        QSqlDatabase db = m_fixture.connection(QStringLiteral("wire"), 20000);
        if (!db.open()) {
            qWarning("open failed: %s", qPrintable(db.lastError().databaseText()));
        }
        return db;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fixture.start(&error), qPrintable(error));
    }
    void cleanup()
    {
        QSqlDatabase::database(QStringLiteral("wire"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("wire"));
    }
    void cleanupTestCase() { m_fixture.stop(); }

    void largeRequestAndAnswerPassWhole_data()
    {
        QTest::addColumn<QString>("text");
        // Below the 4 MiB the stand-in holds in one value, far above one read.
        QTest::newRow("3.9 MB of ASCII") << QString(3'900'000, QLatin1Char('x'));
        // Three bytes a character: reads end inside characters.
        QTest::newRow("3.9 MB of Korean") << QString(1'300'000, QChar(0xAC00));
    }
    void largeRequestAndAnswerPassWhole()
    {
        QFETCH(QString, text);
        QSqlDatabase db = open();
        QVERIFY(db.isOpen());
        {
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("SELECT :TEXT AS TEXT FROM DUAL")));
            q.bindValue(QStringLiteral(":TEXT"), text);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString().size(), text.size());
            QVERIFY(q.value(0).toString() == text);
        }
        QSqlQuery after(db);
        QVERIFY2(after.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), qPrintable(after.lastError().text()));
        QVERIFY(after.next());
        QCOMPARE(after.value(0).toInt(), 3);
    }

    // A value larger than the stand-in holds is refused with an error, never
    // answered as NULL; the connection goes on.
    void oversizedValueIsRefused()
    {
        QSqlDatabase db = open();
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("SELECT :TEXT AS TEXT FROM DUAL")));
        q.bindValue(QStringLiteral(":TEXT"), QString(6'000'000, QLatin1Char('x')));
        QVERIFY(!q.exec());
        QVERIFY2(q.lastError().databaseText().startsWith(QLatin1String("ORA-01460")), qPrintable(q.lastError().text()));
        QSqlQuery after(db);
        QVERIFY2(after.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), qPrintable(after.lastError().text()));
    }

    // A NULL has the type of the column's other values, or text in a column of
    // NULLs only; record() says the same.
    void nullsCarryTheirColumnsType()
    {
        QSqlDatabase db = open();
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("SELECT ID, PRICE, NAME, NULL AS NOVALUE FROM ITEMS ORDER BY ID")),
                 qPrintable(q.lastError().text()));
        const QSqlRecord rec = q.record();
        QCOMPARE(rec.field(1).metaType().id(), QMetaType::Double);
        QCOMPARE(rec.field(3).metaType().id(), QMetaType::QString);
        QVERIFY(q.seek(1));
        QVERIFY(q.value(1).isNull());
        QCOMPARE(q.value(1).metaType().id(), QMetaType::Double);
        QVERIFY(q.value(3).isNull());
        QCOMPARE(q.value(3).metaType().id(), QMetaType::QString);
        QVERIFY(q.seek(2));
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(2).metaType().id(), QMetaType::QString);
        QVERIFY(!q.value(4).isValid());
    }
};

QTEST_GUILESS_MAIN(TestDriverWire)
#include "tst_driver_wire.moc"
