/*
 * Qt Test cases for the platform computer-information functions. They check how a computer name is
 * derived from a host name: the domain is dropped and the name cut to fifteen characters. They
 * also check which IPv4 address is taken from a hand-made resolver list, what real resolution
 * returns, and that failures throw `std::runtime_error`. Each `_data` slot adds rows that the
 * same-named slot reads through `QFETCH`. `thisMachine` ties the local functions to the same
 * derivations.
 */
#include "platform/ComputerInfo.h"

#include <QHostAddress>
#include <QtTest>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include "ResolverAnswer.h"

#include <stdexcept>

class TestComputerInfo : public QObject
{
    Q_OBJECT

private slots:
    void computerNameFromHostName_data();
    void computerNameFromHostName();
    void firstIPv4InResolverOrder();
    void resolvesLocalhost();
    void resolverFailureThrows_data();
    void resolverFailureThrows();
    void thisMachine();
};

void TestComputerInfo::computerNameFromHostName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << "pos01" << "pos01";
    QTest::newRow("case kept") << "Store-POS1" << "Store-POS1";
    QTest::newRow("domain dropped") << "pos01.store.example" << "pos01";
    QTest::newRow("15 characters whole") << "ABCDEFGHIJKLMNO" << "ABCDEFGHIJKLMNO";
    // Sixteen letters keep the first fifteen.
    QTest::newRow("16 characters cut") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNO";
    // A twenty-letter label loses both the domain and its last five letters.
    QTest::newRow("long label cut, then domain") << "abcdefghijklmnopqrst.example" << "abcdefghijklmno";
    QTest::newRow("empty") << "" << "";
}

void TestComputerInfo::computerNameFromHostName()
{
    QFETCH(QString, host);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(platform::computerNameFromHostName(host.toStdString())), name);
}

// A machine with several adapters: whatever the resolver lists first is
// reported, whatever comes after it and whatever other families come before.
void TestComputerInfo::firstIPv4InResolverOrder()
{
    ResolverAnswer answer;
    QCOMPARE(platform::firstIPv4Address(&answer.ipv6), std::string("192.168.10.7"));
    QCOMPARE(platform::firstIPv4Address(&answer.second), std::string("10.0.0.5"));
    answer.ipv6.ai_next = nullptr;
    QCOMPARE(platform::firstIPv4Address(&answer.ipv6), std::string("0.0.0.0"));
    QCOMPARE(platform::firstIPv4Address(nullptr), std::string("0.0.0.0"));
}

void TestComputerInfo::resolvesLocalhost()
{
    QCOMPARE(platform::resolveFirstIPv4("localhost"), std::string("127.0.0.1"));
    QCOMPARE(platform::resolveFirstIPv4("10.20.30.40"), std::string("10.20.30.40"));
}

void TestComputerInfo::resolverFailureThrows_data()
{
    // Names the resolver refuses without asking any server.
    QTest::addColumn<QString>("host");
    QTest::newRow("empty name") << "";
    QTest::newRow("IPv6 literal") << "::1";
}

void TestComputerInfo::resolverFailureThrows()
{
    QFETCH(QString, host);
    try {
        const std::string got = platform::resolveFirstIPv4(host.toStdString());
        // Reached only when nothing was thrown; the message shows the address returned.
        QFAIL(qPrintable(QStringLiteral("resolved to %1").arg(QString::fromStdString(got))));
    } catch (const std::runtime_error& e) {
        QVERIFY(std::string(e.what()).size() > 0);
    }
}

void TestComputerInfo::thisMachine()
{
    const std::string host = platform::localHostName();
    QVERIFY(!host.empty());
    QCOMPARE(platform::localComputerName(), platform::computerNameFromHostName(host));

    // The machine's own address is its host name's first address.
    std::string expected, got;
    try {
        expected = platform::resolveFirstIPv4(host);
    } catch (const std::runtime_error&) {
        // When the host name does not resolve, `localIPv4Address` must throw as well before the
        // case is skipped.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, platform::localIPv4Address());
        QSKIP("this machine's host name does not resolve");
    }
    got = platform::localIPv4Address();
    QCOMPARE(got, expected);
    // The returned text must parse as an IPv4 address.
    QCOMPARE(QHostAddress(QString::fromStdString(got)).protocol(), QAbstractSocket::IPv4Protocol);
}

QTEST_GUILESS_MAIN(TestComputerInfo)
#include "tst_ComputerInfo.moc"
