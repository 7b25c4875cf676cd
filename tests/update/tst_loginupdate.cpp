// The update check of a login: the address built from the server
// configuration, the notice when a newer release exists, and the auto-close
// armed whatever the check found.
#include "HeadOfficeFixture.h"
#include "HttpTestServer.h"
#include "LocalServer.h"
#include "UpdateTestSupport.h"
#include "VersionFixtures.h"
#include "app/U_Main.h"
#include "support/AwayTimer.h"
#include "support/KXServerConfig.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "update/AutoUpgrader.h"
#include "update/LoginUpdateCheck.h"
#include "update/U_Upgrade.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace updatetest;

namespace {

// The update server always listens on port 3030; a loopback address of this
// test's own keeps it apart from anything else on the machine.
std::unique_ptr<HttpTestServer> updateServerOnPort3030()
{
    // Up to 20 random loopback addresses are tried, each with a fresh server, and a server is kept
    // only when its port() reports 3030; any other server is destroyed when the loop moves on.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto* rng = QRandomGenerator::global();
        const QString address = QStringLiteral("127.%1.%2.%3")
                                    .arg(rng->bounded(100, 250))
                                    .arg(rng->bounded(1, 250))
                                    .arg(rng->bounded(1, 250));
        auto server = std::make_unique<HttpTestServer>(address, 3030);
        if (server->port() == 3030)
            return server;
    }
    // After 20 misses the null result makes init fail with its own message instead of a connection
    // error later.
    return nullptr;
}

} // namespace

// The head office fixture and local server are brought up once for the whole case, while init
// gives each test a fresh update server, login window and message box state, and cleanup tears
// them down in reverse.
class TestLoginUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The console's version, which head office allows to log in.
        QVERIFY(fixtures::writeFile(m_consoleDir.filePath("TallyraAuth"),
                                    fixtures::elfWithRecord(fixtures::versionRecord({23, 6, 1, 24}))));
        // bringUp fills reason only on failure, and it becomes the test's failure message.
        QString reason;
        QVERIFY2(LocalServer::bringUp(reason), qPrintable(reason));
        SiteSettings::instance().setValue(SiteSettings::LocalDBAdminPassword, LocalServer::sysdbaPassword());
        m_ho = std::make_unique<HeadOfficeFixture>(QStringLiteral("POS-UPDATE"));
        QVERIFY2(m_ho->start(), qPrintable(m_ho->errorString()));
    }

    void cleanupTestCase()
    {
        // The head office fixture is stopped here, at the end of the case, not left to the test
        // object's destruction.
        m_ho.reset();
    }

    void init()
    {
        // Boxes from an earlier test must not count, since loginWentOn requires that none was
        // shown, and auto-answer keeps any box from blocking.
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_server = updateServerOnPort3030();
        QVERIFY2(m_server, "no loopback address with port 3030 free");
        m_window = std::make_unique<TfmTallyraAuthService>();
        m_window->setExecutablePath(m_consoleDir.filePath("TallyraAuth"));
        m_window->show();
        m_ho->configure(m_window->ServerSession, 5000);
        QVERIFY(m_window->ServerSession->Connect());
        // As the server configuration document gives them.
        m_window->ServerConfig->setTallyra_IP(m_server->url("/").section('/', 2, 2).section(':', 0, 0));
        // The configured port never reaches the update address, which always uses 3030, so the
        // update server had to be on 3030.
        m_window->ServerConfig->setTallyra_Port(8080);
        m_window->ServerConfig->setTallyra_Dir(QStringLiteral("tallyra"));
        // Only information files signed with this key are accepted; the forged case signs with
        // another key.
        m_window->AutoUpgrader->setTrustedKey(makerKey().publicKey);
        // This bound keeps the stalled-server case within the time limit the test checks.
        m_window->AutoUpgrader->setCheckTimeout(1500);
        m_shown.clear();
    }

    void cleanup()
    {
        // The hook captures this test, so it is removed before the window goes and cannot fire in
        // the next test.
        TfmUpgrade::setShownHook({});
        m_window.reset();
        m_server.reset();
    }

    void theConsoleIsConfiguredAsItsForm()
    {
        TacAutoUpgrader* up = m_window->AutoUpgrader;
        QCOMPARE(up->objectName(), QStringLiteral("AutoUpgrader"));
        // Before any login the address is only the scheme; login fills in the rest.
        QCOMPARE(up->InfoFileURL(), QStringLiteral("http://"));
        QCOMPARE(up->VersionControl(), TacAutoUpgrader::byNumber);
        QCOMPARE(up->VersionNumber(), QStringLiteral("24")); // the build part of 23.6.1.24
        QCOMPARE(up->ShowMessages(), TacAutoUpgrader::mConnLost | TacAutoUpgrader::mLostFile);
        QVERIFY(!up->WizardEnabled());
        // The address is built from host and folder alone, with port 3030 and the file name fixed.
        QCOMPARE(UpdateInfoFileAddress(QStringLiteral("10.1.2.3"), QStringLiteral("auth")),
                 QStringLiteral("http://10.1.2.3:3030/auth/TallyraAuth.inf"));
    }

    void aNewerReleaseShowsTheNotice()
    {
        // Release 25 is newer than the console's build 24, so the check must offer it.
        serveRelease(*m_server, "/tallyra", "25", {{"TallyraAuth", "new console"}});
        // The hook records the notice's text, tries to close it, records whether it is still
        // visible, then dismisses it by a double click on the picture.
        TfmUpgrade::setShownHook([this](TfmUpgrade& notice) {
            m_shown << notice.MemoInfo->toPlainText();
            // Alt+F4 does nothing before the start; a double click on the picture dismisses.
            notice.close();
            m_shown << (notice.isVisible() ? "still shown" : "closed");
            QTest::mouseDClick(notice.Image1, Qt::LeftButton);
        });
        login();
        QCOMPARE(m_window->AutoUpgrader->InfoFileURL(), m_server->url("/tallyra/TallyraAuth.inf"));
        // The check fetches the information file exactly once per login.
        QCOMPARE(m_server->requestCount("/tallyra/TallyraAuth.inf"), 1);
        QCOMPARE(m_shown.size(), 2);
        // The notice opens with the running console's version, not the offered release's number.
        QVERIFY(m_shown[0].startsWith(QStringLiteral("Version : 23.6.1.24\n\n제목 : 설치 목록 검색 개선")));
        QCOMPARE(m_shown[1], QStringLiteral("still shown"));
        // Dismissing the notice does not start an upgrade.
        QVERIFY(!m_window->AutoUpgrader->isUpgrading());
        loginWentOn();
    }

    // Each row is a way the check ends with nothing to offer: same number, no file, no answer, no
    // listener, or a bad signature.
    void noNoticeWithoutANewerRelease_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same release") << "24";
        QTest::newRow("no information file") << "404";
        QTest::newRow("server never answers") << "stall";
        QTest::newRow("nothing listens") << "closed";
        QTest::newRow("forged information file") << "forged";
    }

    void noNoticeWithoutANewerRelease()
    {
        QFETCH(QString, how);
        // The "404" row matches no branch, so the server has nothing registered for the
        // information file.
        if (how == "24")
            serveRelease(*m_server, "/tallyra", "24", {{"TallyraAuth", "same console"}});
        else if (how == "stall")
            m_server->stall("/tallyra/TallyraAuth.inf");
        else if (how == "closed")
            m_server.reset();
        else if (how == "forged")
            m_server->serve("/tallyra/TallyraAuth.inf",
                            signedInfo(infoText("25", "http://x/tallyra", {{"TallyraAuth", "x"}}), strangerKey()));
        // Any notice is recorded and dismissed so that login can still finish and the test can
        // report it.
        TfmUpgrade::setShownHook([this](TfmUpgrade& notice) {
            m_shown << QStringLiteral("notice");
            QTest::mouseDClick(notice.Image1, Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        login();
        // A server that never answers or never listens must not hold the login past 15 seconds.
        QVERIFY(clock.elapsed() < 15000);
        QVERIFY(m_shown.isEmpty());
        loginWentOn();
    }

private:
    void login()
    {
        m_window->EditID->setText(QStringLiteral("SEOUL01"));
        m_window->EditPassword->setText(QStringLiteral("demo1234"));
        // The update check runs inside this click, so everything the tests check about it is
        // settled when it returns.
        m_window->BtnLoginClick();
        QVERIFY(m_window->LoggedIn);
    }

    // Whatever the check found, the auto-sleep timer must be armed with its panel text, no message
    // box shown and the window still open.
    void loginWentOn()
    {
        QVERIFY(m_window->AutoSleep->Active());
        QCOMPARE(m_window->AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:10:00"));
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(m_window->isVisible());
    }

    // Holds the console executable for the whole case; the path is handed to each new window.
    QTemporaryDir m_consoleDir;
    std::unique_ptr<HeadOfficeFixture> m_ho;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmTallyraAuthService> m_window;
    // Collects what the notice hook saw, in order; cleared by init.
    QStringList m_shown;
};

QTEST_MAIN(TestLoginUpdate)
#include "tst_loginupdate.moc"
