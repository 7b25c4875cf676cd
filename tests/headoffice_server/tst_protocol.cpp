// The wire protocol on its own: every value type survives the trip, and no
// damaged frame is taken for a message.

#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"

#include <QDateTime>
#include <QtEndian>
#include <QtTest>

using namespace headoffice::protocol;

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void resultRoundTrip();
    void damagedPayloadsAreRejected();
    void framesSplitAndLimited();
    void countsBoundedBeforeReserving_data();
    void countsBoundedBeforeReserving();
};

void TestProtocol::resultRoundTrip()
{
    Message m;
    m.type = Type::Result;
    m.result.columns = {QStringLiteral("CREATE_DATE"), QStringLiteral("N"), QStringLiteral("CREATE_DATE")};
    const QDateTime when(QDate(2026, 12, 17), QTime(23, 59, 58, 5));
    m.result.rows = {{QVariant(when), QVariant(qlonglong(-7)), QVariant()},
                     {QVariant(QStringLiteral("가나다")), QVariant(0.25), QVariant(QString())}};
    m.result.rowsAffected = 5;
    m.result.outBinds = {{QStringLiteral("ARG_RETURN"), QVariant(qlonglong(1)), true}};

    const std::optional<Message> back = decode(encode(m));
    QVERIFY(back);
    QCOMPARE(back->type, Type::Result);
    QCOMPARE(back->result.columns, m.result.columns);
    QCOMPARE(back->result.rows.size(), 2);
    QCOMPARE(back->result.rows[0][0].toDateTime(), when); // wall-clock fields, no zone shift
    QCOMPARE(back->result.rows[0][1].toLongLong(), -7LL);
    QVERIFY(back->result.rows[0][2].isNull());
    QCOMPARE(back->result.rows[1][0].toString(), QStringLiteral("가나다"));
    QCOMPARE(back->result.rows[1][1].toDouble(), 0.25);
    QCOMPARE(back->result.rowsAffected, 5);
    QCOMPARE(back->result.outBinds.value(0).name, QStringLiteral("ARG_RETURN"));
    QCOMPARE(back->result.outBinds.value(0).value.toLongLong(), 1LL);
}

void TestProtocol::damagedPayloadsAreRejected()
{
    Message m;
    m.type = Type::Execute;
    m.execute.sql = QStringLiteral("SELECT :A FROM DUAL");
    m.execute.binds = {{QStringLiteral("A"), QVariant(QStringLiteral("x")), false}};
    const QByteArray whole = encode(m);
    QVERIFY(decode(whole));
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QVERIFY2(!decode(whole.left(n)), qPrintable(QStringLiteral("prefix of %1 bytes accepted").arg(n)));
    }
    QVERIFY(!decode(whole + '\0'));      // trailing bytes
    QVERIFY(!decode(QByteArray("\x7f"))); // unknown type

    // A result announcing more rows than its bytes can hold is refused before any work.
    QByteArray huge;
    huge.append(char(Type::Result));
    huge.append(QByteArray::fromHex("00000000ffffffff"));
    QVERIFY(!decode(huge));
}

void TestProtocol::framesSplitAndLimited()
{
    const QByteArray one = frame("abc");
    const QByteArray two = frame(QByteArray());
    FrameReader r(16);
    r.append(one.left(2));
    QVERIFY(!r.next());
    r.append(one.mid(2) + two);
    QCOMPARE(r.next().value_or("none"), QByteArray("abc"));
    QCOMPARE(r.next().value_or("none"), QByteArray());
    QVERIFY(!r.next());

    FrameReader limited(16);
    limited.append(frame(QByteArray(17, 'x')));
    QVERIFY(!limited.next());
    QVERIFY(limited.oversized());
}

// Counts that the bytes of the message cannot bound are refused before
// anything is reserved for them.
void TestProtocol::countsBoundedBeforeReserving_data()
{
    QTest::addColumn<QByteArray>("payload");
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    // A result without columns whose rows would be free: rows * 0 bytes.
    QTest::newRow("rows without columns") << QByteArray(1, char(Type::Result)) + u32(0) + u32(1000) + QByteArray(8, '\0') + u32(0);
    // More binds than any statement has, each as small as a bind can be.
    QByteArray binds = QByteArray(1, char(Type::Execute)) + u32(0) + u32(MaxBinds + 1);
    for (quint32 i = 0; i <= MaxBinds; ++i) {
        binds += u32(0) + QByteArray(1, '\0') + QByteArray(1, '\0');
    }
    QTest::newRow("too many binds") << binds;
    QByteArray control = QByteArray(1, char(Type::Control)) + u32(MaxControlTokens + 1);
    for (quint32 i = 0; i <= MaxControlTokens; ++i) {
        control += u32(0);
    }
    QTest::newRow("too many control tokens") << control;
}

void TestProtocol::countsBoundedBeforeReserving()
{
    QFETCH(QByteArray, payload);
    QVERIFY(!decode(payload));
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
