/*
 * Tests TKXServerConfig, which fetches an XML document over HTTP, here from a local
 * HttpTestServer, and fills named properties with two name servers and two endpoints. Every call
 * of Execute goes through the execute helper, which also checks that OnDone fired once with the
 * component and the same status. A status of 0 means the document was loaded, -1 that it was
 * refused or the address was empty, and -2 that the transfer failed. A failed load clears what an
 * earlier load set but keeps the third name server the settings gave. The fallback third server is
 * applied only by a successful load.
 */
#include "HttpTestServer.h"
#include "support/KXServerConfig.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Passed as the fallback server address; after a successful load it is expected back as
// NameServer3_IP (see kFallbackThirdServer).
const QString kFallback = QStringLiteral("10.20.30.40");

// Both endpoints, in every document that should load.
const QByteArray kEndpoints =
    "<LEDGROVE><IP>10.0.0.5</IP><PORT>8080</PORT><DIR>erp</DIR></LEDGROVE>"
    "<TALLYRA><IP>10.0.0.6</IP><PORT>3030</PORT><DIR>/upgrade</DIR></TALLYRA>";

// Server elements are looked up by the text of the NAMESERVER children, so A and B here only
// become name servers when a NAMESERVER entry names them.
const QByteArray kServerA = "<A><DBNAME>HQ1</DBNAME><VERSION>11g</VERSION><SID>hq1</SID>"
                            "<IP>192.168.0.1</IP><PORT>1521</PORT></A>";
const QByteArray kServerB = "<B><DBNAME>HQ2</DBNAME><VERSION>12c</VERSION><SID>hq2</SID>"
                            "<IP>192.168.0.2</IP><PORT>1522</PORT></B>";
// C has no DBNAME or VERSION; it is only ever named third, and the third name server is not
// stored.
const QByteArray kServerC = "<C><SID>hq3</SID><IP>192.168.0.3</IP><PORT>1523</PORT></C>";

// Wraps the content in an XML declaration and an upper-case HOST root; the root name must match
// exactly, as the lower-case root row of refusesDocument shows.
QByteArray hostDoc(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HOST>" + inner + "</HOST>";
}

// The reference valid document: S1 names A and S2 names B, so it loads as serverA() merged with
// serverBAsSecond().
const QByteArray kTwoServers = hostDoc("<NAMESERVER><S1>A</S1><S2>B</S2></NAMESERVER>"
                                       + kServerA + kServerB + kEndpoints);

const QStringList kNameServerProps = {
    "NameServer1_DB", "NameServer1_Ver", "NameServer1_Sid", "NameServer1_IP", "NameServer1_Port",
    "NameServer2_DB", "NameServer2_Ver", "NameServer2_Sid", "NameServer2_IP", "NameServer2_Port"};
const QStringList kEndpointProps = {"Ledgrove_IP", "Ledgrove_Port", "Ledgrove_Dir",
                                    "Tallyra_IP", "Tallyra_Port", "Tallyra_Dir"};

// What a cleared component reads as: every name-server and endpoint string empty and every port 0,
// unlike a fresh component, whose ports read 81. The NameServer3 properties are not in this map,
// so comparisons against it alone ignore them.
QVariantMap clearedValues()
{
    QVariantMap m;
    for (const QString& p : kNameServerProps + kEndpointProps)
        m.insert(p, p.endsWith("_Port") ? QVariant(0) : QVariant(QString()));
    return m;
}

QVariantMap endpointValues()
{
    return {{"Ledgrove_IP", "10.0.0.5"}, {"Ledgrove_Port", 8080}, {"Ledgrove_Dir", "erp"},
            {"Tallyra_IP", "10.0.0.6"}, {"Tallyra_Port", 3030}, {"Tallyra_Dir", "/upgrade"}};
}

QVariantMap serverA()
{
    return {{"NameServer1_DB", "HQ1"}, {"NameServer1_Ver", "11g"}, {"NameServer1_Sid", "hq1"},
            {"NameServer1_IP", "192.168.0.1"}, {"NameServer1_Port", 1521}};
}

QVariantMap serverBAsSecond()
{
    return {{"NameServer2_DB", "HQ2"}, {"NameServer2_Ver", "12c"}, {"NameServer2_Sid", "hq2"},
            {"NameServer2_IP", "192.168.0.2"}, {"NameServer2_Port", 1522}};
}

// Entries of over replace those of base with the same key; base is taken by value, so the caller's
// maps stay unchanged.
QVariantMap merged(QVariantMap base, const QVariantMap& over)
{
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Checks only the keys of expected and compares through toString, so an int 1521 and the text
// "1521" count as equal; a property that does not exist reads as an invalid QVariant and fails
// with its name.
void compareProperties(const TKXServerConfig& config, const QVariantMap& expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = config.property(it.key().toLatin1());
        QVERIFY2(actual.isValid(), qPrintable("no property " + it.key()));
        QVERIFY2(actual.toString() == it.value().toString(),
                 qPrintable(it.key() + ": \"" + actual.toString() + "\", expected \""
                            + it.value().toString() + "\""));
    }
}

// Runs Execute and checks that OnDone reported exactly its result, once.
int execute(TKXServerConfig& config, const QString& address)
{
    // The spy is attached before the call, so an emission made while Execute runs is counted.
    QSignalSpy done(&config, &TKXServerConfig::OnDone);
    const int status = config.Execute(address);
    // The values 99, 98 and 97 lie outside the statuses 0, -1 and -2, so a failed QCOMPARE shows
    // which of these checks broke.
    if (done.size() != 1) {
        qWarning("OnDone fired %d times", int(done.size()));
        return 99;
    }
    // The first signal argument must be the emitting component and the second the status that
    // Execute returned.
    if (done[0][0].value<TKXServerConfig*>() != &config || done[0][1].toInt() != status) {
        qWarning("OnDone reported %d for a result of %d", done[0][1].toInt(), status);
        return 98;
    }
    if (status != config.LoadStatus())
        return 97;
    return status;
}

// Called after a first successful load, so a later failed load can be seen to keep these values
// and not fall back.
void setSettingsThirdServer(TKXServerConfig& config)
{
    config.setNameServer3_IP("172.16.0.9");
    config.setNameServer3_Port(1600);
    config.setNameServer3_Sid("keep");
}

const QVariantMap kSettingsThirdServer = {
    {"NameServer3_IP", "172.16.0.9"}, {"NameServer3_Port", 1600}, {"NameServer3_Sid", "keep"}};
const QVariantMap kFallbackThirdServer = {
    {"NameServer3_IP", kFallback}, {"NameServer3_Port", 4602}, {"NameServer3_Sid", "orcl"}};
} // namespace

class TestServerConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void propertiesInOrderWithDefaults();
    void loadsDocument_data();
    void loadsDocument();
    void refusesDocument_data();
    void refusesDocument();
    void transferFailure_data();
    void transferFailure();
    void stalledServerEndsWithinBound();
    void componentDestroyedWhileWaiting();
    void emptyAddressFetchesNothing();
    void everyLoadStartsCleared();
    void fallbackServerOnlyAfterLoad();
    void fetchServerConfigUsesConfiguredUrl();

private:
    // One server for the whole run, made in initTestCase; each test replaces the documents it
    // needs with serve, remove, stall or cut.
    std::unique_ptr<HttpTestServer> m_http;
};

void TestServerConfig::initTestCase()
{
    // Loopback must never be sent to a proxy from the environment of the run.
    for (const char* var : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                            "ALL_PROXY"})
        qunsetenv(var);
    m_http = std::make_unique<HttpTestServer>();
    // A port of 0 means the server is not listening, and every fetch below would then fail.
    QVERIFY(m_http->port() != 0);
}

void TestServerConfig::propertiesInOrderWithDefaults()
{
    // The properties this class declares itself must come first in exactly this order;
    // propertyOffset skips those inherited from QObject.
    const QStringList order = kNameServerProps
        + QStringList{"NameServer3_Sid", "NameServer3_IP", "NameServer3_Port"} + kEndpointProps
        + QStringList{"ServerNo"};
    const QMetaObject* meta = &TKXServerConfig::staticMetaObject;
    const int first = meta->propertyOffset();
    QVERIFY(meta->propertyCount() - first >= order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(QString::fromLatin1(meta->property(first + i).name()), order[i]);

    TKXServerConfig config;
    QVariantMap defaults;
    for (const QString& p : order)
        defaults.insert(p, p.endsWith("_Port") ? QVariant(81) : QVariant(QString()));
    defaults.insert("ServerNo", 1);
    compareProperties(config, defaults);
    QCOMPARE(config.LoadStatus(), -1);
    QCOMPARE(config.transferTimeout(), 30000);
}

void TestServerConfig::loadsDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QVariantMap>("expected");

    // Every successful row starts from this: cleared values, the endpoints of kEndpoints and the
    // fallback third server; each row then merges its own name-server values on top.
    const QVariantMap loaded = merged(merged(clearedValues(), endpointValues()), kFallbackThirdServer);

    // The tag of a NAMESERVER child (here X) does not matter; only its text, which names the
    // server element, counts.
    QTest::newRow("one name server: the second stays empty")
        << hostDoc("<NAMESERVER><X>A</X></NAMESERVER>" + kServerA + kEndpoints)
        << merged(loaded, serverA());
    // The order of the NAMESERVER entries picks the slot, so B becomes NameServer1 although A
    // comes first in the document.
    QTest::newRow("two name servers, in NAMESERVER order")
        << hostDoc("<NAMESERVER><S1>B</S1><S2>A</S2></NAMESERVER>" + kServerA + kServerB
                   + kEndpoints)
        << merged(loaded,
                  {{"NameServer1_DB", "HQ2"}, {"NameServer1_Ver", "12c"}, {"NameServer1_Sid", "hq2"},
                   {"NameServer1_IP", "192.168.0.2"}, {"NameServer1_Port", 1522},
                   {"NameServer2_DB", "HQ1"}, {"NameServer2_Ver", "11g"}, {"NameServer2_Sid", "hq1"},
                   {"NameServer2_IP", "192.168.0.1"}, {"NameServer2_Port", 1521}});
    QTest::newRow("three name servers: the third is not stored")
        << hostDoc("<NAMESERVER><S1>A</S1><S2>B</S2><S3>C</S3></NAMESERVER>" + kServerA + kServerB
                   + kServerC + kEndpoints)
        << merged(merged(loaded, serverA()), serverBAsSecond());
    // Below the root, names are matched without regard to case, and so is the element text: "a"
    // finds the element <a>.
    QTest::newRow("lower-case names below the root")
        << hostDoc("<nameserver><s1>a</s1></nameserver>"
                   "<a><sid>low</sid><ip>10.1.1.1</ip><Port>1530</Port><dbname>db</dbname></a>"
                   "<ledgrove><ip>10.0.0.5</ip><port>8080</port><dir>erp</dir></ledgrove>"
                   "<Tallyra><Ip>10.0.0.6</Ip><pORT>3030</pORT><dir>/upgrade</dir></Tallyra>")
        << merged(loaded, {{"NameServer1_Sid", "low"}, {"NameServer1_IP", "10.1.1.1"},
                           {"NameServer1_Port", 1530}, {"NameServer1_DB", "db"}});
    // A PORT that is absent leaves the cleared 0, not the fresh default of 81.
    QTest::newRow("missing PORT leaves 0, not 81")
        << hostDoc("<NAMESERVER><X>A</X></NAMESERVER><A><SID>s</SID><IP>10.1.1.1</IP></A>"
                   + kEndpoints)
        << merged(loaded, {{"NameServer1_Sid", "s"}, {"NameServer1_IP", "10.1.1.1"}});
    // The upper-case NAMESERVER comes first and is the one used; of the two A elements the first
    // is used, and within it the second SID replaces the first. It has no IP, so that stays empty.
    QTest::newRow("first match of an element, last of a repeated child, attributes ignored")
        << hostDoc("<NAMESERVER><X>A</X></NAMESERVER><NameServer><X>B</X></NameServer>"
                   "<A kind=\"main\"><SID>first</SID><SID>last</SID><PORT>1</PORT></A>"
                   "<A><SID>other</SID></A>" + kServerB + kEndpoints)
        << merged(loaded, {{"NameServer1_Sid", "last"}, {"NameServer1_Port", 1}});
    // 20000 nested levels inside an element the loader does not read; the load must still succeed
    // with the values that follow.
    QTest::newRow("deeply nested content is skipped")
        << hostDoc("<NAMESERVER><X>A</X></NAMESERVER><DEEP>" + QByteArray("<D>").repeated(20000)
                   + QByteArray("</D>").repeated(20000) + "</DEEP>" + kServerA + kEndpoints)
        << merged(loaded, serverA());
    // The character reference &#65; gives the text A, entity references are decoded in SID, CDATA
    // is read as text, and the unknown NOTE child changes nothing.
    QTest::newRow("entities decoded, unknown children ignored")
        << hostDoc("<NAMESERVER><X>&#65;</X></NAMESERVER>"
                   "<A><SID>s&lt;1&gt;</SID><NOTE>x</NOTE><IP><![CDATA[10.1.1.1]]></IP></A>"
                   + kEndpoints)
        << merged(loaded, {{"NameServer1_Sid", "s<1>"}, {"NameServer1_IP", "10.1.1.1"}});
}

void TestServerConfig::loadsDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QVariantMap, expected);
    m_http->serve("ServerConfig1.xml", document);
    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    // Set before the load and checked after it: a load must not touch ServerNo.
    config.setServerNo(2);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    compareProperties(config, expected);
    QCOMPARE(config.ServerNo(), 2);
}

void TestServerConfig::refusesDocument_data()
{
    QTest::addColumn<QByteArray>("document");

    // A valid NAMESERVER and A, so each row below is refused for its own one reason.
    const QByteArray ns = "<NAMESERVER><X>A</X></NAMESERVER>" + kServerA;
    QTest::newRow("lower-case root") << QByteArray("<host>" + ns + kEndpoints + "</host>");
    QTest::newRow("other root") << QByteArray("<CONFIG>" + ns + kEndpoints + "</CONFIG>");
    // The IP element is closed by the LEDGROVE end tag, so the document is not well formed.
    QTest::newRow("malformed XML") << QByteArray("<HOST>" + ns + "<LEDGROVE><IP>1</LEDGROVE></HOST>");
    QTest::newRow("cut-off document") << kTwoServers.left(kTwoServers.size() / 2);
    QTest::newRow("empty body") << QByteArray();
    QTest::newRow("an HTML page") << QByteArray("<html><body>maintenance</body></html>");
    QTest::newRow("undeclared entity") << hostDoc(ns + "<LEDGROVE><IP>&nope;</IP></LEDGROVE>"
                                                  + kEndpoints);
    QTest::newRow("no NAMESERVER") << hostDoc(kServerA + kEndpoints);
    QTest::newRow("no LEDGROVE")
        << hostDoc(ns + "<TALLYRA><IP>1</IP><PORT>2</PORT><DIR>d</DIR></TALLYRA>");
    QTest::newRow("no TALLYRA")
        << hostDoc(ns + "<LEDGROVE><IP>1</IP><PORT>2</PORT><DIR>d</DIR></LEDGROVE>");
    // A NAMESERVER entry that names an absent element refuses the whole document.
    QTest::newRow("name server names a missing element")
        << hostDoc("<NAMESERVER><X>A</X><Y>NOPE</Y></NAMESERVER>" + kServerA + kEndpoints);
    // This holds for the third entry too, although the third name server is not stored.
    QTest::newRow("third name server names a missing element")
        << hostDoc("<NAMESERVER><X>A</X><Y>A</Y><Z>NOPE</Z></NAMESERVER>" + kServerA + kEndpoints);
    // PORT must be decimal; a hexadecimal value is refused, not read as a number.
    QTest::newRow("name server PORT not decimal")
        << hostDoc("<NAMESERVER><X>A</X></NAMESERVER><A><SID>s</SID><PORT>0x5F1</PORT></A>"
                   + kEndpoints);
    // An empty PORT is refused, while an absent PORT leaves 0.
    QTest::newRow("empty PORT") << hostDoc("<NAMESERVER><X>A</X></NAMESERVER><A><PORT/></A>"
                                           + kEndpoints);
    QTest::newRow("endpoint PORT not decimal")
        << hostDoc(ns + "<LEDGROVE><PORT>eighty</PORT></LEDGROVE>"
                   "<TALLYRA><IP>1</IP><PORT>2</PORT><DIR>d</DIR></TALLYRA>");
}

void TestServerConfig::refusesDocument()
{
    QFETCH(QByteArray, document);

    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    // A good load comes first, so the check below shows that the refused load cleared its values.
    m_http->serve("ServerConfig1.xml", kTwoServers);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);

    // A refused document leaves nothing of the previous load behind and keeps
    // the third server the settings gave.
    setSettingsThirdServer(config);
    m_http->serve("ServerConfig1.xml", document);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), -1);
    compareProperties(config, merged(clearedValues(), kSettingsThirdServer));
}

void TestServerConfig::transferFailure_data()
{
    QTest::addColumn<QString>("setup");

    QTest::newRow("404") << "404";
    QTest::newRow("500 with a valid document") << "500";
    QTest::newRow("no web server") << "closed";
    QTest::newRow("connection lost midway") << "cut";
    QTest::newRow("not an HTTP address") << "file";
    QTest::newRow("unusable address") << "garbage";
}

void TestServerConfig::transferFailure()
{
    QFETCH(QString, setup);

    QString address;
    // Declared outside the branches so that the file written for the file row still exists when
    // Execute runs.
    QTemporaryDir dir;
    if (setup == "404") {
        m_http->remove("missing.xml");
        address = m_http->url("missing.xml");
    } else if (setup == "500") {
        m_http->serve("broken.xml", kTwoServers, 500);
        address = m_http->url("broken.xml");
    } else if (setup == "closed") {
        QTcpServer probe;
        // Port 0 gives a free port; closing the probe leaves nothing listening there, so the
        // connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        address = QString("http://127.0.0.1:%1/ServerConfig1.xml").arg(probe.serverPort());
        probe.close();
    } else if (setup == "cut") {
        m_http->cut("cut.xml", kTwoServers, kTwoServers.size() - 20);
        address = m_http->url("cut.xml");
    } else if (setup == "file") {
        QFile file(dir.filePath("ServerConfig1.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTwoServers);
        file.close();
        // A file URL of a valid document still fails with -2, so only HTTP addresses are fetched.
        address = QUrl::fromLocalFile(file.fileName()).toString();
    } else {
        // An IPv6 host whose bracket is never closed, which does not parse as a usable URL.
        address = "http://[::1";
    }

    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    m_http->serve("ServerConfig1.xml", kTwoServers);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    setSettingsThirdServer(config);

    QCOMPARE(execute(config, address), -2);
    compareProperties(config, merged(clearedValues(), kSettingsThirdServer));
}

void TestServerConfig::stalledServerEndsWithinBound()
{
    m_http->stall("stall.xml");
    TKXServerConfig config;
    // Set to 300 so the stalled transfer ends early; the 10000 bound checked below leaves a wide
    // margin over it.
    config.setTransferTimeout(300);

    // The wait keeps handling events: a timer fires meanwhile, and a second
    // fetch started from it is turned away instead of clearing the first.
    int ticks = 0;
    int nested = 0;
    QTimer ticker;
    // Only the first tick starts a second Execute, which must be turned away with -1 while the
    // first one is still waiting.
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (++ticks == 1)
            nested = config.Execute(m_http->url("ServerConfig1.xml"));
    });
    ticker.start(20);

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(execute(config, m_http->url("stall.xml")), -2);
    QVERIFY2(elapsed.elapsed() < 10000, "the transfer bound did not end the wait");
    // Two or more ticks show that the event loop kept running during the wait.
    QVERIFY(ticks >= 2);
    QCOMPARE(nested, -1);
    // The stalled address was asked only once: the turned-away call did not restart it.
    QCOMPARE(m_http->requestCount("stall.xml"), 1);
}

void TestServerConfig::componentDestroyedWhileWaiting()
{
    m_http->stall("stall2.xml");
    auto* config = new TKXServerConfig;
    // Deletes the component 50 ms into the wait, while the stalled server has still not answered.
    QTimer::singleShot(50, [config] { delete config; });
    // Must come back without touching the freed component.
    QCOMPARE(config->Execute(m_http->url("stall2.xml")), -2);
}

void TestServerConfig::emptyAddressFetchesNothing()
{
    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    m_http->serve("ServerConfig1.xml", kTwoServers);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    setSettingsThirdServer(config);
    m_http->resetCounts();

    // Both a null and a blank address return -1 without sending a request, as the count of 0
    // shows, and they clear the earlier load as well.
    QCOMPARE(execute(config, QString()), -1);
    QCOMPARE(execute(config, "   "), -1);
    compareProperties(config, merged(clearedValues(), kSettingsThirdServer));
    QCOMPARE(m_http->requestCount("ServerConfig1.xml"), 0);
}

void TestServerConfig::everyLoadStartsCleared()
{
    // Two loads of the same address both reach the server (no cache), and the
    // second document's missing second server and port are not carried over.
    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    m_http->resetCounts();
    m_http->serve("ServerConfig1.xml", kTwoServers);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    compareProperties(config, merged(serverA(), serverBAsSecond()));

    // LEDGROVE is empty and TALLYRA has only DIR, yet the load succeeds; the second name server
    // and every port fall back to the cleared values.
    m_http->serve("ServerConfig1.xml",
                  hostDoc("<NAMESERVER><X>A</X></NAMESERVER><A><SID>new</SID></A>"
                          "<LEDGROVE/><TALLYRA><DIR>d</DIR></TALLYRA>"));
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    compareProperties(config, merged(merged(clearedValues(), kFallbackThirdServer),
                                     {{"NameServer1_Sid", "new"}, {"Tallyra_Dir", "d"}}));
    // Two requests for the same address show that the second load was not answered from a cache.
    QCOMPARE(m_http->requestCount("ServerConfig1.xml"), 2);
}

void TestServerConfig::fallbackServerOnlyAfterLoad()
{
    TKXServerConfig config;
    config.setFallbackServerAddress(kFallback);
    setSettingsThirdServer(config);
    config.setServerNo(3);

    // A lower-case root is refused with -1; with no load before it, the third server from the
    // settings must stay as it was.
    m_http->serve("bad.xml", "<host/>");
    QCOMPARE(execute(config, m_http->url("bad.xml")), -1);
    compareProperties(config, kSettingsThirdServer);
    // missing.xml is never served in this test, so the fetch fails with -2 and the settings' third
    // server again stays.
    QCOMPARE(execute(config, m_http->url("missing.xml")), -2);
    compareProperties(config, kSettingsThirdServer);

    m_http->serve("ServerConfig1.xml", kTwoServers);
    QCOMPARE(execute(config, m_http->url("ServerConfig1.xml")), 0);
    // Only the successful load replaces the third server with the fallback: kFallback, port 4602,
    // SID orcl.
    compareProperties(config, kFallbackThirdServer);
    QCOMPARE(config.ServerNo(), 3);
}

void TestServerConfig::fetchServerConfigUsesConfiguredUrl()
{
    TKXServerConfig config;
    m_http->serve("ServerConfig1.xml", kTwoServers);
    // With no ServerConfigUrl set, FetchServerConfig returns false.
    QVERIFY(!FetchServerConfig(config)); // no address configured
    config.setServerConfigUrl(m_http->url("ServerConfig1.xml"));
    QVERIFY(FetchServerConfig(config));
    QCOMPARE(config.NameServer2_Sid(), QString("hq2"));
    config.setServerConfigUrl(m_http->url("missing.xml"));
    QVERIFY(!FetchServerConfig(config));
}

QTEST_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
