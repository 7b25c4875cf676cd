// The installer login and the session journal, against the head-office stand-in
// and its demo world.
#include "app/LoginPanel.h"
#include "app/RecordPanel.h"
#include "app/U_Main.h"
#include "records/RecordsController.h"
#include "support/AwayTimer.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "WaitRecorder.h"
#include "HeadOfficeFixture.h"
#include "LocalServer.h"
#include "VersionFixtures.h"

#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Computer name handed to each head-office fixture that init builds.
const QString kComputer = QStringLiteral("POS-LOGIN");
// Must match the version record written for the main TallyraAuth in initTestCase, since the
// journal test compares the stored APP_VERSION with it.
const QString kVersion = QStringLiteral("23.6.1.24");
// The common answer to an ID and password pair that matches no one, malformed pairs included.
const QString kOk = QStringLiteral("ID 또는 비밀번호를 확인해주십시오.");
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        writeConsole(QStringLiteral("TallyraAuth"), {23, 6, 1, 24});
        writeConsole(QStringLiteral("old/TallyraAuth"), {23, 6, 1, 23});
        // A login also reads the local database environment.
        QString reason;
        QVERIFY2(LocalServer::bringUp(reason), qPrintable(reason));
        SiteSettings::instance().setValue(SiteSettings::LocalDBAdminPassword, LocalServer::sysdbaPassword());
    }

    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_ho = std::make_unique<HeadOfficeFixture>(kComputer, m_failures);
        // The fixture is built from m_failures before they are cleared, so a list set by a test
        // applies to the fixture that test rebuilds and to no later test.
        m_failures.clear();
        QVERIFY2(m_ho->start(), qPrintable(m_ho->errorString()));
        m_window = std::make_unique<TfmTallyraAuthService>();
        m_window->setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
    }

    void cleanup()
    {
        // The window is destroyed before the fixture its session was connected to.
        m_window.reset();
        m_ho.reset();
    }

    void messagesInTheirOrder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row expects exactly one message and, where one is named, the widget left with
        // focus. A blank-only ID or password has its own message. Unknown IDs and wrong passwords
        // share one message. Inactive vendors or employees get messages of their own, and there
        // focus is not checked.
        QTest::newRow("empty ID") << "   " << "demo1234" << "ID를 확인해주십시오." << "EditID";
        QTest::newRow("empty password") << "SEOUL01" << " " << "비밀번호를 확인해주십시오." << "EditPassword";
        QTest::newRow("unknown ID") << "NOBODY" << "demo1234" << kOk << "EditPassword";
        QTest::newRow("wrong password") << "SEOUL01" << "demo12345" << kOk << "EditPassword";
        QTest::newRow("leading blank") << " SEOUL01" << "demo1234" << kOk << "EditPassword";
        QTest::newRow("vendor and employee inactive") << "CLOSED02" << "demo1234" << "관할센터에 문의해주십시오." << "";
        QTest::newRow("vendor inactive") << "CLOSED01" << "demo1234" << "관할센터에 문의해주십시오." << "";
        QTest::newRow("employee inactive") << "RETIRED01" << "demo1234" << "관리자에게 문의해주십시오." << "";
        // An ID written to make the comparison always true must still just fail to match.
        QTest::newRow("quote breaks nothing") << "X' OR '1'='1" << "demo1234" << kOk << "EditPassword";
        // Sent without them, the ID or password would match one that differs.
        const QString refused = QStringLiteral("ID 또는 비밀번호에 사용할 수 없는 문자가 있습니다.");
        // NUL and escape are control characters that quoting would drop; the login refuses them
        // instead and puts focus on the field that held them.
        QTest::newRow("NUL in the ID") << QStringLiteral("SEOUL01") + QChar(0) << "demo1234" << refused << "EditID";
        QTest::newRow("NUL in the password") << "SEOUL01" << QStringLiteral("demo") + QChar(0) + QStringLiteral("1234")
                                             << refused << "EditPassword";
        QTest::newRow("escape in the password") << "SEOUL01" << "demo1234\x1b" << refused << "EditPassword";
        // A line break is not a dropped character, so the password is sent as typed and simply
        // matches nothing.
        QTest::newRow("line break: sent, no match") << "SEOUL01" << "demo\n1234" << kOk << "EditPassword";
    }

    void messagesInTheirOrder()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        showConnected();
        login(id, password);
        QCOMPARE(TMessageBox::shownTexts(), QStringList{message});
        QVERIFY(!m_window->LoggedIn);
        QVERIFY(m_window->PanelLogin->isVisible());
        // An empty focus column means the row does not check focus.
        if (!focus.isEmpty()) {
            QCOMPARE(m_window->focusWidget() ? m_window->focusWidget()->objectName() : QString(), focus);
        }
        // Whatever the refusal, the head-office connection stays up.
        QVERIFY(m_window->IsServerActive(false));
    }

    void versionThatMayNotLogIn()
    {
        m_window->setExecutablePath(m_dir.filePath(QStringLiteral("old/TallyraAuth")));
        showConnected();
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QCOMPARE(TMessageBox::shownTexts(),
                 QStringList{QStringLiteral("김서울님,\r\r23.6.1.23 버젼은 지원하지 않습니다.\r\r관리자에게 문의하여 주시기 바랍니다.")});
        QVERIFY(!m_window->LoggedIn);
    }

    void twoPermissionRowsFailEveryLogin()
    {
        showConnected();
        QSqlQuery q(m_ho->session()->database());
        // A second permission row (LOGIN_TYPE 9) for the same version makes every login end with
        // the common no-match message.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO EDM_LOGIN_MANAGER (LOGIN_TYPE, APP_VERSION, LOGIN_ALLOW) "
                                      "VALUES (9, '23.6.1.24', 'Y')")));
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QCOMPARE(TMessageBox::shownTexts(), QStringList{kOk});
    }

    void successfulLoginIsJournalledAndClosedOnExit()
    {
        showConnected();
        // ID and password are compared without regard to case; an ID with a
        // quote is matched literally.
        login(QStringLiteral("o'neil"), QStringLiteral("DEMO1234"));
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
        QVERIFY(m_window->LoggedIn);
        // Employee, vendor and names come from the fixture's demo data for this ID.
        QCOMPARE(m_window->LoginEmployeeIdx, QStringLiteral("E0008"));
        QCOMPARE(m_window->LoginVendorIdx, QStringLiteral("V0111"));
        QCOMPARE(m_window->EditEmployeeNM->text(), QStringLiteral("오닐"));
        QCOMPARE(m_window->EditVendorNM->text(), QStringLiteral("역삼대리점"));
        QVERIFY(m_window->PanelList->isVisible());
        // After a login the window shows the list panel at 881 by 636, with the auto-close armed
        // at ten minutes.
        QCOMPARE(m_window->size(), QSize(881, 636));
        QVERIFY(m_window->AutoSleep->Active());
        QCOMPARE(m_window->AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:10:00"));
        QVERIFY(!m_window->LoginIdx.isEmpty());

        // The journal row carries login type 2, this version, this computer's name and address, a
        // login time and no logout time yet.
        QSqlRecord row = journalRow(m_window->LoginIdx);
        QCOMPARE(row.value("EMPLOYEE_IDX").toString(), QStringLiteral("E0008"));
        QCOMPARE(row.value("LOGIN_TYPE").toInt(), 2);
        QCOMPARE(row.value("APP_VERSION").toString(), kVersion);
        QCOMPARE(row.value("COMPUTER_NAME").toString(), m_window->GetLocalComputerName());
        QCOMPARE(row.value("IP_ADDRESS").toString(), m_window->GetLocalIPAddress());
        QVERIFY(!row.value("LOGIN_DATE").isNull());
        QVERIFY(row.value("LOGOUT_DATE").isNull());

        const QString loginIdx = m_window->LoginIdx;
        // Closing the window writes the logout time and turns the server status off.
        QVERIFY(m_window->close());
        QVERIFY(!journalRow(loginIdx).value("LOGOUT_DATE").isNull());
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
    }

    void journalFailureDoesNotStopTheLogin()
    {
        // The fixture is rebuilt to refuse the journal insert. The login must still finish with no
        // message and a live connection, and the LoginIdx it chose must find no row.
        m_failures = {QStringLiteral("fail-on=INSERT INTO EDM_LOGIN")};
        cleanup();
        init();
        showConnected();
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QVERIFY(m_window->LoggedIn);
        QVERIFY(m_window->PanelList->isVisible());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(m_window->IsServerActive(false));
        // The journal row really was refused.
        QVERIFY(!m_window->LoginIdx.isEmpty());
        QVERIFY(journalRow(m_window->LoginIdx).isEmpty());
    }

    // Each wait of a login says what it waits for, under a busy cursor, in the
    // status bar; nothing is left of them afterwards.
    void loginSaysWhatItWaitsFor()
    {
        showConnected();
        WaitRecorder waits;
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QVERIFY(m_window->LoggedIn);
        // The texts are the waits for the login, the local database information, the choice items
        // and the install list. Each must have been shown under a busy cursor, and ended()
        // confirms no indicator is left.
        for (const QString& text : {QStringLiteral("로그인하는 중입니다..."), QStringLiteral("로컬 데이터베이스 정보를 읽는 중입니다..."),
                                    QStringLiteral("선택 항목을 불러오는 중입니다..."), QStringLiteral("설치 목록을 불러오는 중입니다...")}) {
            QVERIFY2(waits.shownBusy(text), qPrintable(text));
        }
        QVERIFY(waits.ended());
    }

    void enterMovesOnThenLogsIn()
    {
        showConnected();
        // Return in the ID field moves focus to the password, and Return there logs in; the
        // lower-case ID still finds its employee.
        m_window->EditID->setFocus();
        QTest::keyClicks(m_window->EditID, QStringLiteral("gangnam01"));
        QTest::keyClick(m_window->EditID, Qt::Key_Return);
        QCOMPARE(m_window->focusWidget(), m_window->EditPassword);
        QTest::keyClicks(m_window->EditPassword, QStringLiteral("demo1234"));
        QTest::keyClick(m_window->EditPassword, Qt::Key_Return);
        QVERIFY(m_window->LoggedIn);
        QCOMPARE(m_window->EditEmployeeNM->text(), QStringLiteral("이강남"));
    }

    // Head office lost before a login: the status says so, and the offer to
    // connect again comes once the login has unwound, on every later press too.
    void lostConnectionBeforeLoginOffersToConnectAgain()
    {
        showConnected();
        // With the fixture stopped, the login fails. The reconnect offer, answered Cancel, appears
        // only after the login has unwound, hence QTRY_COMPARE. A second press must show the same
        // offer once more and leave the window open.
        m_ho->stop();
        TMessageBox::setNextAnswer(TMessageBox::Cancel);
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QTRY_COMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(!m_window->LoggedIn);
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(!m_window->IsServerActive(false));
        QCOMPARE(m_window->notConnectedReason(), TfmTallyraAuthService::NotConnected::Lost);
        QVERIFY(m_window->StatusMessagePanel->text().startsWith(QStringLiteral("본사 서버 연결 끊김")));
        const auto offered = [] {
            const QString text = TMessageBox::shownTexts().value(0);
            return text.startsWith(QStringLiteral("서버가 연결되지 않았습니다.\r본사 서버와의 연결이 끊어졌습니다."))
                && text.endsWith(QStringLiteral("지금 다시 연결하시겠습니까?")) && TMessageBox::shownKinds() == QList<int>{2};
        };
        QVERIFY2(offered(), qPrintable(TMessageBox::shownTexts().join('|')));
        TMessageBox::clearShown();
        TMessageBox::setNextAnswer(TMessageBox::Cancel);
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY2(offered(), qPrintable(TMessageBox::shownTexts().join('|')));
        QVERIFY(m_window->isVisible());
    }

    void serverLostAfterLoginClearsTheDetails()
    {
        showConnected();
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QVERIFY(m_window->LoggedIn);
        QVERIFY(m_window->RecordListCount() > 0);
        QVERIFY(!m_window->Records->EditComputer->text().isEmpty());
        QVERIFY(!m_window->Records->EditStoreIdx->text().isEmpty());
        // Once the server stops, the refresh button finds the connection gone: the status turns
        // off and the record details are emptied while the list panel stays.
        m_ho->stop();
        m_window->Records->bsSkinButton1->click(); // "갱신" finds the connection gone
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(m_window->Records->EditComputer->text().isEmpty());
        QVERIFY(m_window->Records->EditStoreIdx->text().isEmpty());
        QVERIFY(m_window->PanelList->isVisible());
    }

    // The auto-close writes the logout time before it closes the session (closed
    // first, the row would stay open for ever); closing the window afterwards
    // writes nothing and asks nothing.
    void autoCloseWritesTheLogoutFirst()
    {
        showConnected();
        login(QStringLiteral("SEOUL01"), QStringLiteral("demo1234"));
        QVERIFY(m_window->LoggedIn);
        const QString loginIdx = m_window->LoginIdx;
        QVERIFY(journalRow(loginIdx).value("LOGOUT_DATE").isNull());
        // The auto-close handler is called directly instead of waiting for the timer.
        m_window->AutoSleepSleep();
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(!m_window->AutoSleep->Active());
        QVERIFY(m_window->PanelList->isVisible());
        const QVariant logout = journalRow(loginIdx).value("LOGOUT_DATE");
        QVERIFY(!logout.isNull());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(m_window->close());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        // An unchanged logout time shows the close wrote nothing more.
        QCOMPARE(journalRow(loginIdx).value("LOGOUT_DATE"), logout);
    }

private:
    void writeConsole(const QString& name, fixtures::Version v)
    {
        // The folder is made first so that old/TallyraAuth can be written.
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(name)).path());
        // A minimal ELF carrying a version record is enough for the window to read its own version
        // from it.
        QVERIFY(fixtures::writeFile(m_dir.filePath(name), fixtures::elfWithRecord(fixtures::versionRecord(v))));
    }

    void showConnected()
    {
        m_window->show();
        // The window's head-office session is pointed at the fixture before connecting. Messages
        // from connecting are cleared so each test sees only its own.
        m_ho->configure(m_window->ServerSession, 5000);
        QVERIFY(m_window->ServerSession->Connect());
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 ON"));
        TMessageBox::clearShown();
    }

    void login(const QString& id, const QString& password)
    {
        m_window->EditID->setText(id);
        m_window->EditPassword->setText(password);
        // The button's handler is called directly. Work it posts for later, such as the reconnect
        // offer, happens only when events are processed.
        m_window->BtnLoginClick();
    }

    QSqlRecord journalRow(const QString& loginIdx)
    {
        QSqlQuery q(m_ho->session()->database());
        // An empty record means either a failed query or no row with that LOGIN_IDX; callers read
        // both as no row.
        if (!q.exec(QStringLiteral("SELECT * FROM EDM_LOGIN WHERE LOGIN_IDX='%1'").arg(loginIdx)) || !q.next()) {
            return {};
        }
        return q.record();
    }

    // Holds the console files written by initTestCase for the whole test case.
    QTemporaryDir m_dir;
    QStringList m_failures;
    std::unique_ptr<HeadOfficeFixture> m_ho;
    std::unique_ptr<TfmTallyraAuthService> m_window;
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
