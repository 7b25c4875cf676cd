// Start-up of the head-office session: what the window does with the server
// configuration document and the settings file before any login.
#include "app/U_Main.h"
#include "support/KXServerConfig.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "HeadOfficeFixture.h"
#include "HttpTestServer.h"

#include "app/LoginPanel.h"
#include "app/StatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
QByteArray document(const QString& sid, quint16 port)
{
    // The NAMESERVER entry names HO as the first name server, whose section takes the SID and port
    // from the arguments; arg() fills %1 with sid and %2 with port, in that order, and the other
    // sections are fixed.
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
        // Boxes answer themselves so no test blocks; m_dir is shared by every test of this object,
        // so the settings file left by an earlier test is deleted here and each test starts
        // without one.
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        QVERIFY(m_dir.isValid());
        QFile::remove(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        SiteSettings& site = SiteSettings::instance();
        // Head office driver, user, password and fallback address are set before each test, since
        // some tests change site settings and the singleton keeps values between tests.
        site.setValue(SiteSettings::HeadOfficeDriver, QStringLiteral("QTALLYRAHO"));
        site.setValue(SiteSettings::HeadOfficeUser, QStringLiteral("console"));
        site.setValue(SiteSettings::HeadOfficePassword, QStringLiteral("not-the-real-one"));
        site.setValue(SiteSettings::FallbackServerAddress, QStringLiteral("127.0.0.1"));
    }

    void noWebServerMeansNoConnectionAndNoMessage()
    {
        // Listening and then closing gives a local port that has no listener, so the document
        // request is refused at once.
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
        // With no document the window is expected to have no server chosen, reported as server
        // number 0.
        QCOMPARE(w.ServerConfig->ServerNo(), 0);
        // The settings file gained the third server's keys with their defaults.
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("[SERVER3]"));
        QVERIFY(text.contains("IP=0.0.0.0"));
        QVERIFY(text.contains("PORT=0"));
        QVERIFY(text.contains("SID="));

        // The status bar says why and what to do.
        QCOMPARE(w.notConnectedReason(), TfmTallyraAuthService::NotConnected::NoDocument);
        // The status text joins the short reason with a hint to reconnect through the login
        // button.
        QCOMPARE(w.StatusMessagePanel->text(), QStringLiteral("서버 설정 문서를 받지 못함 - [로그인]으로 다시 연결"));

        // Logging in answers the missing connection and offers to try again;
        // accepted, the document is still not there: nothing more is said.
        w.EditID->setText(QStringLiteral("INST01"));
        w.EditPassword->setText(QStringLiteral("pw"));
        // Logging in without a connection shows one question offering to reconnect; auto answer
        // accepts it, the document is still missing, and no second box follows.
        w.BtnLoginClick();
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().startsWith(
            QStringLiteral("서버가 연결되지 않았습니다.\r서버 설정 문서를 받지 못했습니다.")));
        QCOMPARE(TMessageBox::shownKinds(), QList<int>{2});
        // Checking the server with false adds no box, as the unchanged count of one shows.
        QVERIFY(!w.IsServerActive(false));
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
    }

    void emptySidFetchesAgainWithoutConnecting()
    {
        HttpTestServer web;
        // A SID of only spaces counts as empty: the window fetches the document once more (two
        // requests in all), still finds no SID, and neither connects nor shows a message.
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
        // The listener accepts connections but never sends anything, so a connect attempt can only
        // end by the window's own timeout.
        QTcpServer silent; // accepts, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        HttpTestServer web;
        publish(web, document(QStringLiteral("ORCL"), silent.serverPort()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        // With a 500 ms server timeout, start-up must finish well under 20 seconds, show one
        // failure box and record NoAnswer as the reason.
        w.setServerTimeout(500);
        QElapsedTimer elapsed;
        elapsed.start();
        w.show();
        QVERIFY(elapsed.elapsed() < 20000);
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY2(TMessageBox::shownTexts().first().startsWith(QStringLiteral("서버 접속에 실패하였습니다.\r")),
                 qPrintable(TMessageBox::shownTexts().first()));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QCOMPARE(w.notConnectedReason(), TfmTallyraAuthService::NotConnected::NoAnswer);
    }

    void documentLeadsToTheFirstNameServer()
    {
        // The fixture runs a head office the window can really connect to; configureSite points
        // the site settings at it and the document names its port with SID TYRAHO.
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
        // The settings file is compared byte for byte: it holds only the SERVER3 defaults with
        // CRLF line ends, so connecting through server 1 writes nothing of its own.
        QCOMPARE(ini.readAll(), QByteArray("[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n"));
        ini.close();

        // The server going away under the connected console: the next statement
        // finds the connection lost and the window shows it.
        ho.stop();
        // After the server stops, either the refresh itself fails or the connection is found lost
        // right after; the test accepts both, and the status must then show the server as off.
        QVERIFY(!w.RefreshRecordList() || !w.IsServerActive(false));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(!w.IsServerActive(false));
    }

    // Head office stalls: the window is on screen all the while, saying that
    // head office is being reached, with a busy cursor; then "서버 OFF".
    void windowIsOnScreenWhileHeadOfficeIsReached()
    {
        HttpTestServer web;
        // The document request is held open without an answer, and the 1500 ms transfer timeout
        // bounds how long the fetch waits.
        web.stall(QStringLiteral("ServerConfig1.xml"));
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.ServerConfig->setTransferTimeout(1500);
        bool looked = false, exposed = false, busy = false, loginPanel = false;
        QString message, server;
        // A look while the document is on its way.
        QTimer look;
        // The poll runs every 10 ms on the event loop that keeps running inside show(); once the
        // server has seen the request it takes one snapshot of window exposure, cursor, panels and
        // texts, and the looked flag stops any later snapshot.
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
        // show() returns only after the fetch has given up, so the snapshot above was taken while
        // the fetch was still pending.
        look.stop();
        QVERIFY(looked);
        QVERIFY(exposed);
        QVERIFY(busy);
        QVERIFY(loginPanel);
        QCOMPARE(message, QStringLiteral("본사 서버에 연결하는 중입니다..."));
        QCOMPARE(server, QStringLiteral("서버 OFF"));
        // The fetch gave up: no connection, no message, the wait is over and
        // the status says why.
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(w.StatusMessagePanel->text().startsWith(QStringLiteral("서버 설정 문서를 받지 못함")));
        // The busy cursor set for the wait must be removed once it ends.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void fallbackServerIsRememberedInTheSettings()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        // The fixture listens on the fixed port 4602 with SID orcl; if that port is taken here the
        // test is skipped rather than failed.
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
        // Messages from start-up are dropped so the checks below see only what the third-server
        // connection produces.
        TMessageBox::clearShown();

        // The test expects the third server's port to be 4602, the port the fixture listens on;
        // once connected, the settings file holds the address, port and SID of the server reached.
        QVERIFY(w.PrepareServerSession(3));
        QCOMPARE(w.ServerConfig->NameServer3_Port(), 4602);
        QVERIFY(w.ConnectServer());
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 ON"));
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("[SERVER3]\r\nIP=127.0.0.1\r\nPORT=4602\r\nSID=orcl\r\n"));
    }

    // The installer closes the window while the document is on its way: the
    // fetch is not waited for and no connection is opened behind the window.
    void closingWhileTheDocumentLoadsEndsAtOnce()
    {
        HttpTestServer web;
        web.stall(QStringLiteral("ServerConfig1.xml"));
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        QElapsedTimer sinceClose;
        QTimer look;
        look.setInterval(10);
        // As soon as the server has seen the document request, the poll closes the window and
        // starts timing; show() must return within a second of the close instead of waiting out
        // the stalled fetch.
        connect(&look, &QTimer::timeout, &w, [&] {
            if (!sinceClose.isValid() && web.requestCount(QStringLiteral("ServerConfig1.xml")) > 0) {
                sinceClose.start();
                w.close();
            }
        });
        look.start();
        w.show();
        QVERIFY(sinceClose.isValid());
        QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
        // After the aborted fetch the load status is expected to be anything but 0.
        QVERIFY(w.ServerConfig->LoadStatus() != 0);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.IsServerActive(false));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // Head office accepts the connection and never answers. The window keeps
    // what is typed meanwhile, holds back a press of the login button, and
    // closes within a second when asked, well inside the 30-second bound.
    void closingDuringAStalledConnectEndsAtOnce()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        ho.configureSite();
        QString error;
        // The control message puts the fixture into its stall state before the window starts
        // connecting.
        QVERIFY2(sendHeadOfficeControl(ho.session()->database(), {QStringLiteral("stall")}, &error), qPrintable(error));
        HttpTestServer web;
        publish(web, document(QStringLiteral("TYRAHO"), ho.port()));
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        QElapsedTimer sinceClose;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, &w, [&] {
            // Acts once, and only while the session reports that it is waiting on head office.
            if (sinceClose.isValid() || !w.ServerSession->waiting()) {
                return;
            }
            // As the system delivers them: to the window, which passes them on.
            QApplication::setActiveWindow(&w);
            w.EditID->setFocus();
            for (const char c : QByteArray("SEOUL01")) {
                QTest::keyClick(w.windowHandle(), c);
            }
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.BtnLogin->mapTo(&w, w.BtnLogin->rect().center()));
            // The 200 ms wait lets the queued events run; the login press must be held back, shown
            // below by no message box.
            QTest::qWait(200);
            sinceClose.start();
            w.close();
        });
        look.start();
        w.show();
        QVERIFY(sinceClose.isValid());
        QVERIFY2(sinceClose.elapsed() < 1000, qPrintable(QString::number(sinceClose.elapsed())));
        QVERIFY(!w.isVisible());
        // The text typed during the connect must survive it.
        QCOMPARE(w.EditID->text(), QStringLiteral("SEOUL01"));
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
        QVERIFY(!w.IsServerActive(false));
        // After the close the session must no longer be waiting.
        QVERIFY(!w.ServerSession->waiting());
    }

    // Head office not reached at start: the status says why and what to do;
    // once head office is back, the offer of the login button connects
    // without closing the window, and the login goes on.
    void offerConnectsOnceHeadOfficeIsBack_data()
    {
        // Each row holds a start-up failure, the short status-bar text it should leave, and the
        // reason line expected in the message boxes.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no document") << QStringLiteral("document") << QStringLiteral("서버 설정 문서를 받지 못함")
                                     << QStringLiteral("서버 설정 문서를 받지 못했습니다.");
        QTest::newRow("refused") << QStringLiteral("refuse") << QStringLiteral("본사 서버가 접속 거부")
                                 << QStringLiteral("본사 서버가 접속을 거부하였습니다.");
        QTest::newRow("no answer") << QStringLiteral("stall") << QStringLiteral("본사 서버 응답 없음")
                                   << QStringLiteral("본사 서버가 1초 안에 응답하지 않았습니다.");
    }

    void offerConnectsOnceHeadOfficeIsBack()
    {
        QFETCH(QString, failure);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        HeadOfficeFixture ho(QStringLiteral("POS-SESSION"));
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        ho.configureSite();
        HttpTestServer web;
        QString error;
        if (failure == QLatin1String("document")) {
            // A 404 answer with the body "missing" makes the document fetch fail, so start-up has
            // no server to connect to.
            web.serve(QStringLiteral("ServerConfig1.xml"), "missing", 404);
            SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
        } else {
            publish(web, document(QStringLiteral("TYRAHO"), ho.port()));
            // For refuse and stall, the control message puts the fixture into that state before
            // the window starts.
            QVERIFY2(sendHeadOfficeControl(ho.session()->database(), {failure}, &error), qPrintable(error));
        }
        TfmTallyraAuthService w;
        w.setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        w.setServerTimeout(1500);
        w.show();
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        // The status text is the row's short reason followed by the reconnect hint.
        QCOMPARE(w.StatusMessagePanel->text(), status + QStringLiteral(" - [로그인]으로 다시 연결"));
        // The detail of the failure box must be non-empty and contain no Latin letter at all.
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        if (failure == QLatin1String("document")) {
            QVERIFY(TMessageBox::shownTexts().isEmpty()); // no message without a document
        } else {
            // The written text first, then why and what to do; the detail in Korean.
            QCOMPARE(TMessageBox::shownTexts().size(), 1);
            QVERIFY2(TMessageBox::shownTexts().first().startsWith(QStringLiteral("서버 접속에 실패하였습니다.\r") + reason),
                     qPrintable(TMessageBox::shownTexts().first()));
            const QString detail = TMessageBox::shownDetails().first();
            QVERIFY2(!detail.isEmpty() && !detail.contains(latin), qPrintable(detail));
        }

        // Head office is back.
        if (failure == QLatin1String("document")) {
            publish(web, document(QStringLiteral("TYRAHO"), ho.port()));
        } else {
            // The stall state is undone by "answer" and the refuse state by "accept".
            const QString back = failure == QLatin1String("stall") ? QStringLiteral("answer") : QStringLiteral("accept");
            QVERIFY2(sendHeadOfficeControl(ho.session()->database(), {back}, &error), qPrintable(error));
        }
        TMessageBox::clearShown();
        // Auto answer accepts the offer to reconnect; with head office back the connection
        // succeeds, and the login goes on to the ID check, which gives the second box.
        w.BtnLoginClick(); // the boxes are empty: the login stops at the ID, connected
        QCOMPARE(TMessageBox::shownTexts().size(), 2);
        const QString offer = TMessageBox::shownTexts().first();
        QVERIFY2(offer.startsWith(QStringLiteral("서버가 연결되지 않았습니다.\r") + reason), qPrintable(offer));
        QVERIFY(offer.endsWith(QStringLiteral("지금 다시 연결하시겠습니까?")));
        QCOMPARE(TMessageBox::shownKinds().first(), 2);
        QCOMPARE(TMessageBox::shownTexts().last(), QStringLiteral("ID를 확인해주십시오."));
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 ON"));
        // Once connected the status message is cleared and the window stays open.
        QVERIFY(w.StatusMessagePanel->text().isEmpty());
        QVERIFY(w.IsServerActive(false));
        QVERIFY(w.isVisible());
    }

    void portThatIsNotANumberStopsStartUp()
    {
        QFile ini(m_dir.filePath(QStringLiteral("TallyraAuth.Ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The port value has the letter O in place of a digit, which start-up must reject before
        // fetching: one message naming the bad value and no document request.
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
        // Every request for this path gets the same body, so repeated fetches see the same
        // document.
        web.serve(QStringLiteral("ServerConfig1.xml"), body);
        SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, web.url(QStringLiteral("ServerConfig1.xml")));
    }

    // One temporary directory serves every test of this object; init deletes its settings file
    // before each test.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
