// The stand-in's web root: the server configuration document it writes, files
// served, and requests that must not reach anything outside the root.

#include "StandInFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QTcpSocket>
#include <QtTest>

class TestWebRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverConfigNamesTheStandIn();
    void requests_data();
    void requests();

private:
    QByteArray get(const QByteArray& requestLine, QByteArray* body = nullptr);

    StandInFixture m_fixture;
};

void TestWebRoot::initTestCase()
{
    QString error;
    QVERIFY2(m_fixture.start(&error), qPrintable(error));
    QDir root(m_fixture.webRoot());
    QVERIFY(root.mkpath(QStringLiteral("tallyra")));
    QFile inf(root.filePath(QStringLiteral("tallyra/TallyraAuth.inf")));
    QVERIFY(inf.open(QIODevice::WriteOnly));
    inf.write("#VERSION=23.6.1.25\r\n");
    inf.close();
    // A secret beside the root, and a link inside the root pointing at it.
    QFile secret(QDir(m_fixture.webRoot()).filePath(QStringLiteral("../secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    QVERIFY(QFile::link(QFileInfo(secret).absoluteFilePath(), root.filePath(QStringLiteral("link.txt"))));
}

void TestWebRoot::cleanupTestCase()
{
    m_fixture.stop();
}

QByteArray TestWebRoot::get(const QByteArray& requestLine, QByteArray* body)
{
    // A raw socket: an HTTP client library would clean "../" out of the path.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_fixture.webPort());
    if (!s.waitForConnected(2000)) {
        return {};
    }
    s.write(requestLine + "\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray all;
    while (s.waitForReadyRead(2000)) {
        all += s.readAll();
    }
    all += s.readAll();
    const qsizetype split = all.indexOf("\r\n\r\n");
    if (body) {
        *body = split < 0 ? QByteArray() : all.mid(split + 4);
    }
    return all.left(all.indexOf("\r\n"));
}

void TestWebRoot::serverConfigNamesTheStandIn()
{
    QByteArray body;
    QCOMPARE(get("GET /ServerConfig1.xml HTTP/1.1", &body), QByteArray("HTTP/1.0 200 OK"));
    QDomDocument doc;
    QVERIFY(doc.setContent(body));
    const QDomElement host = doc.documentElement();
    QCOMPARE(host.tagName(), QStringLiteral("HOST"));
    const QDomElement names = host.firstChildElement(QStringLiteral("NAMESERVER"));
    QCOMPARE(names.childNodes().count(), 1); // the second name server stays empty
    const QDomElement server = host.firstChildElement(names.firstChildElement().text());
    QCOMPARE(server.firstChildElement(QStringLiteral("IP")).text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(server.firstChildElement(QStringLiteral("PORT")).text().toUInt(), uint(m_fixture.port()));
    QCOMPARE(server.firstChildElement(QStringLiteral("SID")).text(), QString::fromLatin1(StandInFixture::Sid));
    for (const QString& endpoint : {QStringLiteral("LEDGROVE"), QStringLiteral("TALLYRA")}) {
        const QDomElement e = host.firstChildElement(endpoint);
        QCOMPARE(e.firstChildElement(QStringLiteral("IP")).text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(e.firstChildElement(QStringLiteral("PORT")).text().toUInt(), uint(m_fixture.webPort()));
        QVERIFY(!e.firstChildElement(QStringLiteral("DIR")).text().isEmpty());
    }
}

void TestWebRoot::requests_data()
{
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<int>("status");

    QTest::newRow("file in a folder") << QByteArray("GET /tallyra/TallyraAuth.inf HTTP/1.1") << 200;
    QTest::newRow("query string ignored") << QByteArray("GET /ServerConfig1.xml?x=1 HTTP/1.1") << 200;
    QTest::newRow("missing file") << QByteArray("GET /ServerConfig2.xml HTTP/1.1") << 404;
    QTest::newRow("no listing of the root") << QByteArray("GET / HTTP/1.1") << 404;
    QTest::newRow("no listing of a folder") << QByteArray("GET /tallyra/ HTTP/1.1") << 404;
    QTest::newRow("parent") << QByteArray("GET /../secret.txt HTTP/1.1") << 403;
    QTest::newRow("parent inside") << QByteArray("GET /tallyra/../../secret.txt HTTP/1.1") << 403;
    QTest::newRow("encoded parent") << QByteArray("GET /%2e%2e/secret.txt HTTP/1.1") << 403;
    QTest::newRow("link out of the root") << QByteArray("GET /link.txt HTTP/1.1") << 403;
    QTest::newRow("not a path") << QByteArray("GET secret.txt HTTP/1.1") << 400;
    QTest::newRow("other method") << QByteArray("DELETE /ServerConfig1.xml HTTP/1.1") << 405;
}

void TestWebRoot::requests()
{
    QFETCH(QByteArray, requestLine);
    QFETCH(int, status);
    QByteArray body;
    const QByteArray statusLine = get(requestLine, &body);
    QCOMPARE(statusLine.split(' ').value(1).toInt(), status);
    QVERIFY(!body.contains("secret"));
}

QTEST_GUILESS_MAIN(TestWebRoot)
#include "tst_webroot.moc"
