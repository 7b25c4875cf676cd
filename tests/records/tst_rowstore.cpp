// The compact rows of a query: every value reads back as it was added, of the
// same type, NULLs with theirs, whatever sits before it in its row.
#include "records/RowStore.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <limits>

Q_DECLARE_METATYPE(QVariant)

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesReadBackAsAdded_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("ascii text") << QVariant(QStringLiteral("L00000001"));
        QTest::newRow("latin-1 text") << QVariant(QStringLiteral("Café ÿ"));
        QTest::newRow("korean text") << QVariant(QStringLiteral("한솥도시락 강남점"));
        QTest::newRow("mixed text") << QVariant(QStringLiteral("Pizza House 종로점"));
        QTest::newRow("outside the BMP") << QVariant(QStringLiteral("emoji \U0001F600"));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("zero") << QVariant(qlonglong(0));
        QTest::newRow("negative") << QVariant(qlonglong(-12345678901));
        QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("int") << QVariant(int(-7));
        QTest::newRow("double") << QVariant(1.5);
        QTest::newRow("negative double") << QVariant(-0.25e-300);
        QTest::newRow("local date-time") << QVariant(QDateTime(QDate(2024, 1, 2), QTime(9, 0, 0, 123)));
        QTest::newRow("utc date-time") << QVariant(QDateTime(QDate(1899, 12, 31), QTime(23, 59, 59), Qt::UTC));
        QTest::newRow("date-time with zone")
            << QVariant(QDateTime(QDate(2023, 7, 2), QTime(9, 0), QTimeZone(QByteArrayLiteral("Asia/Seoul"))));
        QTest::newRow("date") << QVariant(QDate(2021, 1, 5));
        QTest::newRow("bool kept as it is") << QVariant(true);
        QTest::newRow("bytes kept as they are") << QVariant(QByteArray("\x00\xff", 2));
        QTest::newRow("null text column") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null number column") << QVariant(QMetaType::fromType<qlonglong>());
        QTest::newRow("null date column") << QVariant(QMetaType::fromType<QDateTime>());
        QTest::newRow("invalid") << QVariant();
    }
    void valuesReadBackAsAdded()
    {
        QFETCH(QVariant, value);
        // Each value as the only one, and behind values of every kind.
        const QVariantList before{QVariant(QStringLiteral("앞")), QVariant(qlonglong(300)), QVariant(2.0),
                                  QVariant(QMetaType::fromType<QString>()),
                                  QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), QVariant(QString())};
        // The first row holds only value, at field 0; the second holds the six values of before,
        // then value at field 6, then a trailing text at field 7, so value is read both at the
        // start of a row and after a value of every kind.
        TRowStore store;
        store.startRow();
        store.add(value);
        store.startRow();
        for (const QVariant& v : before) {
            store.add(v);
        }
        store.add(value);
        store.add(QVariant(QStringLiteral("뒤")));
        // All reads happen after squeeze, so the values must survive whatever squeeze does to the
        // storage.
        store.squeeze();

        QCOMPARE(store.rowCount(), 2);
        // Field 0 of row 0 and field before.size() (6) of row 1 are the two places where value was
        // added.
        for (const QVariant& read : {store.value(0, 0), store.value(1, int(before.size()))}) {
            QCOMPARE(read.metaType(), value.metaType());
            QCOMPARE(read.isNull(), value.isNull());
            QCOMPARE(read, value);
            // Empty and null text would compare equal as QVariants, so the string's isNull is
            // checked on its own to keep the empty and null text rows apart.
            if (value.typeId() == QMetaType::QString) {
                QCOMPARE(read.toString().isNull(), value.toString().isNull());
            }
            // Equal QDateTimes only need to be the same instant, so the time spec and the
            // milliseconds in the ISO text are checked separately.
            if (value.typeId() == QMetaType::QDateTime) {
                QCOMPARE(read.toDateTime().timeSpec(), value.toDateTime().timeSpec());
                QCOMPARE(read.toDateTime().toString(Qt::ISODateWithMs), value.toDateTime().toString(Qt::ISODateWithMs));
            }
        }
        // A correct read of the text at field 7 shows that adding value did not disturb the field
        // after it.
        QCOMPARE(store.value(1, int(before.size()) + 1), QVariant(QStringLiteral("뒤")));
    }

    // Fields and rows that do not exist read as invalid values, never as a
    // neighbour's.
    void outOfRangeReadsInvalid()
    {
        TRowStore store;
        // An empty store has no row 0 to read.
        QVERIFY(!store.value(0, 0).isValid());
        store.startRow();
        store.add(QVariant(qlonglong(1)));
        store.add(QVariant(QStringLiteral("a")));
        store.startRow();
        store.add(QVariant(qlonglong(2)));
        // Row 0 has fields 0 and 1, so field 2 lies past its end and must not run into row 1.
        QVERIFY(!store.value(0, 2).isValid());
        // Row 1 has only field 0, although row 0 has a field 1.
        QVERIFY(!store.value(1, 1).isValid());
        QVERIFY(!store.value(2, 0).isValid());
        // Negative row and field indices are refused as well.
        QVERIFY(!store.value(-1, 0).isValid());
        QVERIFY(!store.value(0, -1).isValid());
        QCOMPARE(store.value(1, 0), QVariant(qlonglong(2)));
        store.clear();
        // clear removes every row, and reads afterwards are invalid again.
        QCOMPARE(store.rowCount(), 0);
        QVERIFY(!store.value(0, 0).isValid());
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
