/*
 * Checks that TVelComputerInfo gives this machine's name as the first label of the local host
 * name, cut to 15 characters and also readable as the ComputerName property, and its address as
 * IPv4 dotted-decimal text.
 */
#include "support/VelComputerInfo.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QtTest>

#include <stdexcept>

class TestVelComputerInfo : public QObject
{
    Q_OBJECT

private slots:
    void nameAndAddressOfThisMachine();
};

void TestVelComputerInfo::nameAndAddressOfThisMachine()
{
    TVelComputerInfo info;
    const QString host = QHostInfo::localHostName();
    QCOMPARE(info.GetComputerName(), host.section(QLatin1Char('.'), 0, 0).left(15));
    QCOMPARE(info.property("ComputerName").toString(), info.GetComputerName());

    QString ip;
    try {
        ip = info.GetIPAddress();
    } catch (const std::runtime_error& e) {
        // When the host name does not resolve, GetIPAddress throws, and the test is skipped rather
        // than failed.
        QSKIP(qPrintable(QStringLiteral("this machine's host name does not resolve: %1").arg(e.what())));
    }
    QCOMPARE(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol);
    QCOMPARE(QHostAddress(ip).toString(), ip); // dotted decimal, no padding
}

QTEST_GUILESS_MAIN(TestVelComputerInfo)
#include "tst_VelComputerInfo.moc"
