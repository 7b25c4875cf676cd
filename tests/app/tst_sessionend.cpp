// A head-office session that closes for good under a logged-in installer: the
// lost connection and the auto-close are said in the console's own words, with
// the offer to start again, and the controls that need head office are off.
#include "app/RecordPanel.h"
#include "app/U_Main.h"
#include "records/RecordsController.h"
#include "records/U_BrandSelect.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "HeadOfficeFixture.h"
#include "LocalServer.h"
#include "VersionFixtures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>

namespace {
const QString kLost = QStringLiteral("본사 서버와의 연결이 끊어졌습니다.");
const QString kIdle = QStringLiteral("10분 동안 사용하지 않아 본사 서버와의 연결을 종료하였습니다.");
} // namespace

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(fixtures::writeFile(m_dir.filePath(QStringLiteral("TallyraAuth")),
                                    fixtures::elfWithRecord(fixtures::versionRecord({23, 6, 1, 24}))));
        QString reason;
        QVERIFY2(LocalServer::bringUp(reason), qPrintable(reason));
        SiteSettings::instance().setValue(SiteSettings::LocalDBAdminPassword, LocalServer::sysdbaPassword());
    }

    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true, TMessageBox::Cancel);
        m_restarts.clear();
        m_ho = std::make_unique<HeadOfficeFixture>(QStringLiteral("POS-END"));
        QVERIFY2(m_ho->start(), qPrintable(m_ho->errorString()));
        m_window = std::make_unique<TfmTallyraAuthService>();
        m_window->setExecutablePath(m_dir.filePath(QStringLiteral("TallyraAuth")));
        m_window->setRestartStarter([this](const QString& program, const QStringList& arguments) {
            m_restarts << (QStringList{program} + arguments);
        });
        m_window->show();
        m_ho->configure(m_window->ServerSession, 5000);
        QVERIFY(m_window->ServerSession->Connect());
        m_window->EditID->setText(QStringLiteral("SEOUL01"));
        m_window->EditPassword->setText(QStringLiteral("demo1234"));
        m_window->BtnLoginClick();
        QVERIFY(m_window->LoggedIn);
        QVERIFY(m_window->RecordListCount() > 0);
        QVERIFY2(TMessageBox::shownTexts().isEmpty(), qPrintable(TMessageBox::shownTexts().join('|')));
    }

    void cleanup()
    {
        TfmBrandSelect::setShownHook(nullptr);
        m_window.reset();
        m_ho.reset();
    }

    void lostConnectionIsSaidOnceInTheConsolesWords()
    {
        m_ho->stop();
        // The box itself, as the installer sees it; declined.
        TMessageBox::setAutoAnswer(false);
        QString statusDuringBox, boxDetail;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            statusDuringBox = m_window->StatusMessagePanel->text();
            boxDetail = box->detailedText();
            box->button(QMessageBox::Cancel)->click();
        });
        m_window->Records->bsSkinButton1->click(); // "갱신"
        // While the box is up the status bar says why, not what was waited for.
        QCOMPARE(statusDuringBox, QStringLiteral("본사 서버 연결 끊김 - 다시 시작해 주십시오."));
        QCOMPARE(boxDetail, TMessageBox::shownDetails().value(0));

        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        const QString text = TMessageBox::shownTexts().first();
        QVERIFY2(text.startsWith(kLost), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("다시 시작")));
        QCOMPARE(TMessageBox::shownKinds(), QList<int>{2});
        // The detail is in the console's words too: no driver text, no English,
        // no stand-in number that reads as Oracle's unique-key error.
        const QString detail = TMessageBox::shownDetails().first();
        QCOMPARE(detail, kLost);
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));

        QCOMPARE(m_window->sessionEnd(), TfmTallyraAuthService::SessionEnd::ConnectionLost);
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(m_window->StatusMessagePanel->text().contains(QStringLiteral("다시 시작")));
        for (QWidget* control : m_window->Records->headOfficeControls()) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        // Declined: the window stays as it is.
        QApplication::processEvents();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_restarts.isEmpty());

        // The countdown runs on and expires: the reason stays the lost connection.
        m_window->AutoSleepSleep();
        QCOMPARE(m_window->sessionEnd(), TfmTallyraAuthService::SessionEnd::ConnectionLost);
        QCOMPARE(m_window->StatusMessagePanel->text(), statusDuringBox);
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
    }

    // A press on a control that is off says it again; OK closes the window
    // the normal way and starts the same executable with the same arguments.
    void pressAfterTheLossOffersTheRestart_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("refresh") << "bsSkinButton1";
        QTest::newRow("command") << "BtnInstall";
        QTest::newRow("brand pick") << "BtnBrandSelect";
        QTest::newRow("state filter") << "OptionAuthState";
    }

    void pressAfterTheLossOffersTheRestart()
    {
        QFETCH(QString, control);
        m_ho->stop();
        m_window->Records->bsSkinButton1->click();
        TMessageBox::clearShown();

        auto* pressed = m_window->findChild<QWidget*>(control);
        QVERIFY(pressed);
        QVERIFY(!pressed->isEnabled());
        TMessageBox::setNextAnswer(TMessageBox::Ok);
        QTest::mouseClick(pressed, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().startsWith(kLost));

        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(m_restarts.size(), 1);
        QCOMPARE(m_restarts.first(), QStringList{QCoreApplication::applicationFilePath()} + QCoreApplication::arguments().mid(1));
        // The window closed the normal way: the session is closed, nothing else asked.
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(!m_window->IsServerActive(false));
    }

    // The loss met inside a dialog: accepting closes the dialog first, then the
    // window, and the handler that opened the dialog unwinds quietly.
    void restartFromInsideADialog()
    {
        bool searched = false;
        TfmBrandSelect::setShownHook([&](TfmBrandSelect& d) {
            m_ho->stop();
            TMessageBox::setNextAnswer(TMessageBox::Ok);
            d.OptionFranchise->setText(QStringLiteral("한솥"));
            d.BtnSearch->click();
            searched = true;
        });
        m_window->Records->BtnBrandSelect->click();
        QVERIFY(searched);
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().startsWith(kLost));
        QCOMPARE(m_restarts.size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void autoCloseSaysWhyOnTheNextPress()
    {
        const QString loginIdx = m_window->LoginIdx;
        m_window->AutoSleepSleep();
        // Nothing pops up for an installer who is away; the status bar says it.
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QCOMPARE(m_window->sessionEnd(), TfmTallyraAuthService::SessionEnd::Inactivity);
        QCOMPARE(m_window->ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QVERIFY(m_window->StatusMessagePanel->text().startsWith(QStringLiteral("10분 동안 사용하지 않아")));
        QVERIFY(!m_window->Records->bsSkinButton1->isEnabled());
        QVERIFY(!journalRow(loginIdx).value(QStringLiteral("LOGOUT_DATE")).isNull());

        QTest::mouseClick(m_window->Records->bsSkinButton1, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(TMessageBox::shownTexts().size(), 1);
        QVERIFY(TMessageBox::shownTexts().first().startsWith(kIdle));
        QCOMPARE(TMessageBox::shownKinds(), QList<int>{2});
        QVERIFY(TMessageBox::shownDetails().first().isEmpty());
        QApplication::processEvents();
        QVERIFY(m_window->isVisible());
        QVERIFY(m_restarts.isEmpty());
    }

    // The stand-in gone while the auto-close writes the logout: the reason stays
    // inactivity and nobody is asked anything meanwhile.
    void lossDuringTheAutoCloseIsNotAnnounced()
    {
        m_ho->stop();
        m_window->AutoSleepSleep();
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QCOMPARE(m_window->sessionEnd(), TfmTallyraAuthService::SessionEnd::Inactivity);
        QVERIFY(!m_window->IsServerActive(false));
        QVERIFY(m_window->close());
        QVERIFY(TMessageBox::shownTexts().isEmpty());
        QVERIFY(m_restarts.isEmpty());
    }

private:
    QSqlRecord journalRow(const QString& loginIdx)
    {
        auto reader = m_ho->newSession(QStringLiteral("journal"));
        QSqlQuery q(reader->database());
        if (!q.exec(QStringLiteral("SELECT * FROM EDM_LOGIN WHERE LOGIN_IDX='%1'").arg(loginIdx)) || !q.next()) {
            return {};
        }
        return q.record();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<HeadOfficeFixture> m_ho;
    std::unique_ptr<TfmTallyraAuthService> m_window;
    QList<QStringList> m_restarts;
};

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
