// Start-up of the head-office session: what the window does with the server
// configuration document and the settings file before any login.
#include "app/U_Main.h"
#include "support/KXServerConfig.h"
#include "support/MessageBox.h"
#include "support/SiteSettings.h"
#include "HeadOfficeFixture.h"
#include "HttpTestServer.h"

#include "app/LoginPanel.h"
#include "app/StatusBar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
QByteArray document(const QString& sid, quint16 port)
{
    return QStringLiteral("<HOST><NAMESERVER><S1>HO</S1></NAMESERVER>"
                          "<HO><DBNAME>HO</DBNAME><SID>%1</SID><IP>127.0.0.1</IP><PORT>%2</PORT></HO>"
                          "<LEDGROVE><IP>127.0.0.1</IP><PORT>80</PORT><DIR>erp</DIR></LEDGROVE>"
                          "<TALLYRA><IP>127.0.0.1</IP><PORT>80</PORT><DIR>up</DIR></TALLYRA></HOST>")
        .arg(sid)
        .arg(port)
        .toUtf8();
}
} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        SiteSettings& site = SiteSettings::instance();
        site.setValue(SiteSettings::HeadOfficeDriver, QStringLiteral("QTALLYRAHO"));
        site.setValue(SiteSettings::HeadOfficeUser, QStringLiteral("console"));
        site.setValue(SiteSettings::HeadOfficePassword, QStringLiteral("not-the-real-one"));
        site.setValue(SiteSettings::FallbackServerAddress, QStringLiteral("127.0.0.1"));
    }

    void noWebServerMeansNoConnectionAndNoMessage()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl,
                                          QStringLiteral("http://127.0.0.1:%1/ServerConfig1.xml").arg(port));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.show();
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QCOMPARE(w.ServerConfig->ServerNo(), 0);
        // The settings file gained the third server's keys with their defaults.
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("[SERVER3]"));
        QVERIFY(text.contains("IP=0.0.0.0"));
        QVERIFY(text.contains("PORT=0"));
        QVERIFY(text.contains("SID="));

        // Logging in answers the missing connection.
        w.EditID->setText(QStringLiteral("INST01"));
        w.EditPassword->setText(QStringLiteral("pw"));
        w.BtnLoginClick();
        QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("서버가 연결되지 않았습니다.")});
        QVERIFY(!w.IsServerActive(false));
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
    }

    void emptySidFetchesAgainWithoutConnecting()
    {
        HttpTestServer web;
        publish(web, document(QStringLiteral("  "), 1521));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.show();
        QCOMPARE(web.requestCount(QStringLiteral("ServerConfig1.xml")), 2);
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    void listenerThatNeverAnswersFailsWithinTheBound()
    {
        QTcpServer silent; // accepts, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        HttpTestServer web;
        publish(web, document(QStringLiteral("ORCL"), silent.serverPort()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.setServerTimeout(500);
        QElapsedTimer elapsed;
        elapsed.start();
        w.show();
        QVERIFY(elapsed.elapsed() < 20000);
        QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("서버 접속에 실패하였습니다.")});
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
    }

    void documentLeadsToTheFirstNameServer()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        ho.configureSite();
        HttpTestServer web;
        publish(web, document(QStringLiteral("TYRAHO"), ho.port()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.show();
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 ON"));
        QVERIFY(w.IsServerActive(false));
        // Connecting to server 1 leaves the third server's defaults alone.
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n"));
        ini.close();

        // The server going away under the connected console: the next statement
        // finds the connection lost and the window shows it.
        ho.stop();
        QVERIFY(!w.RefreshRecordList() || !w.IsServerActive(false));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(!w.IsServerActive(false));
    }

    // Head office stalls: the window is on screen all the while, saying that
    // head office is being reached, with a busy cursor; then "서버 OFF".
    void windowIsOnScreenWhileHeadOfficeIsReached()
    {
        HttpTestServer web;
        web.stall(QStringLiteral("ServerConfig1.xml"));
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.ServerConfig->setTransferTimeout(1500);
        bool looked = false, exposed = false, busy = false, loginPanel = false;
        QString message, server;
        // A look while the document is on its way.
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, &w, [&] {
            if (looked || web.requestCount(QStringLiteral("ServerConfig1.xml")) == 0) {
                return;
            }
            looked = true;
            exposed = w.windowHandle() && w.windowHandle()->isExposed();
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busy = cursor && cursor->shape() == Qt::WaitCursor;
            loginPanel = w.PanelLogin->isVisible() && w.bsSkinStatusBar1->isVisible();
            message = w.StatusMessagePanel->text();
            server = w.ServerStatusPanel1->text();
        });
        look.start();
        w.show();
        look.stop();
        QVERIFY(looked);
        QVERIFY(exposed);
        QVERIFY(busy);
        QVERIFY(loginPanel);
        QCOMPARE(message, QStringLiteral("본사 서버에 연결하는 중입니다..."));
        QCOMPARE(server, QStringLiteral("서버 OFF"));
        // The fetch gave up: no connection, no message, the wait is over.
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(w.StatusMessagePanel->text().isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void fallbackServerIsRememberedInTheSettings()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        ho.setListen(4602, QStringLiteral("orcl"));
        if (!ho.start()) {
            QSKIP(qPrintable(QStringLiteral("the fallback port 4602 cannot be had here: ") + ho.errorString()));
        }
        ho.configureSite();
        HttpTestServer web;
        publish(web, document(QStringLiteral("NOSUCHSID"), ho.port()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.show();
        TMessageBox::clearShown();

        QVERIFY(w.PrepareServerSession(3));
        QCOMPARE(w.ServerConfig->NameServer3_Port(), 4602);
        QVERIFY(w.ConnectServer());
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 ON"));
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[SERVER3]\r\nIP=127.0.0.1\r\nPORT=4602\r\nSID=orcl\r\n"));
    }

    void closingWhileTheDocumentLoadsOpensNoConnection()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        ho.configureSite();
        HttpTestServer web;
        publish(web, document(QStringLiteral("TYRAHO"), ho.port()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        // The installer closes the window while the document is on its way (the
        // fetch handles events while it waits); the document then loads.
        bool closedDuringFetch = false;
        QTimer::singleShot(0, &w, [&] {
            closedDuringFetch = true;
            w.close();
        });
        w.show();
        QVERIFY(closedDuringFetch);
        QCOMPARE(w.ServerConfig->LoadStatus(), 0);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.IsServerActive(false));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
    }

    void portThatIsNotANumberStopsStartUp()
    {
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[SERVER3]\r\nIP=10.1.1.1\r\nPORT=46O2\r\nSID=orcl\r\n");
        ini.close();
        HttpTestServer web;
        publish(web, document(QStringLiteral("ORCL"), 1));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.show();
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().contains(QStringLiteral("46O2")));
        QCOMPARE(web.requestCount(QStringLiteral("ServerConfig1.xml")), 0);
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(w.PanelLogin->isVisible());
    }

private:
    // Serves the document and points the console's settings at it.
    static void publish(HttpTestServer& web, const QByteArray& body)
    {
        web.serve(QStringLiteral("ServerConfig1.xml"), body);
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
    }

    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
