// The main window shell: start-up values, panels, message box and auto-close.
#include "app/LoginPanel.h"
#include "app/RecordPanel.h"
#include "app/StatusBar.h"
#include "app/U_Main.h"
#include "support/AwayTimer.h"
#include "support/Clock.h"
#include "support/MessageBox.h"
#include "support/U_IniInfo.h"
#include "VersionFixtures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        Clock::setInstance(&m_clock);
    }
    void cleanup() { Clock::setInstance(nullptr); }

    void showsLoginPanelWithVersionInTitle()
    {
        // The directory and the fake executable inside it are removed when the test ends, so the
        // settings file path checked below is unique to this run.
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("TallyraAuth"));
        // The version in the title is read from a version record inside the executable file
        // itself; the fixture writes an ELF image holding the four parts 1, 2, 3, 4, which the
        // window is expected to join with dots.
        QVERIFY(fixtures::writeFile(exe, fixtures::elfWithRecord(fixtures::versionRecord({1, 2, 3, 4}))));

        TfmTallyraAuthService w;
        w.setExecutablePath(exe);
        // Text put in the ID box before showing must be gone after show(), as the empty-text check
        // below proves, so each showing starts with a blank login.
        w.EditID->setText(QStringLiteral("left over"));
        w.show();

        QCOMPARE(w.windowTitle(), QStringLiteral("Tallyra 외식 인증 - Ver 1.2.3.4"));
        QCOMPARE(w.AppVersion, QStringLiteral("1.2.3.4"));
        QCOMPARE(w.LblPosDivision->text(), QStringLiteral("구분 : 외식 인증"));
        // 421 by 365 is the login layout; switching to the record panel gives 881 by 636, as the
        // next tests expect.
        QCOMPARE(w.size(), QSize(421, 365));
        QVERIFY(w.PanelLogin->isVisible());
        QVERIFY(!w.PanelList->isVisible());
        QVERIFY(w.EditID->text().isEmpty());
        QCOMPARE(w.EditPassword->echoMode(), QLineEdit::Password);
        QVERIFY(w.FilterEventsEnabled);
        QVERIFY(!w.LoggedIn);
        // The settings file takes the executable's base name plus ".Ini" and sits in the
        // executable's directory; both paths go through absolutePath so differences in spelling of
        // the same directory do not fail the comparison.
        QCOMPARE(w.IniInfo->FileName(), QStringLiteral("TallyraAuth.Ini"));
        QCOMPARE(QDir(w.IniInfo->FilePath()).absolutePath(), QDir(dir.path()).absolutePath());
        QCOMPARE(w.ServerStatusPanel1->text(), QStringLiteral("서버 OFF"));
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:00:00"));
        // The server state is in sight on the login panel: the status bar lies
        // over its bottom edge, below the login button, without the countdown.
        QVERIFY(w.ServerStatusPanel1->isVisible());
        // The status bar is 21 pixels tall and pinned to the bottom edge: y = 365 - 21 = 344, full
        // window width.
        QCOMPARE(w.bsSkinStatusBar1->geometry(), QRect(0, 365 - 21, 421, 21));
        QVERIFY(!w.AutoSleepPanel->isVisible());
        QVERIFY(w.StatusMessagePanel->isVisible());
        // The login button's bottom edge, mapped into window coordinates, must be at or above y =
        // 344, so the status bar never covers the button.
        QVERIFY(w.BtnLogin->mapTo(&w, QPoint(0, w.BtnLogin->height())).y() <= 365 - 21);
        // Window flags: close button only, fixed size.
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what make the window fixed size.
        QCOMPARE(w.minimumSize(), w.maximumSize());
    }

    void missingVersionRecordGivesZeros()
    {
        TfmTallyraAuthService w;
        // No file at this path means no version record can be read, and each of the four parts is
        // expected to fall back to 0.
        w.setExecutablePath(QStringLiteral("/nonexistent/TallyraAuth"));
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Tallyra 외식 인증 - Ver 0.0.0.0"));
    }

    void controlsCarryTheirNames()
    {
        TfmTallyraAuthService w;
        // Every control must be reachable by object name, so these names are part of the window's
        // contract; QVERIFY2 prints the name that was not found.
        for (const char* name : {"PanelLogin", "PanelList", "LblPosDivision", "EditID", "EditPassword", "BtnLogin",
                                 "bsSkinStatusBar1", "ServerStatusPanel1", "AutoSleepPanel", "StatusMessagePanel",
                                 "IniInfo", "MainUtil",
                                 "ByteDelay1", "AutoSleep"}) {
            QVERIFY2(w.findChild<QObject*>(QLatin1String(name)), name);
        }
        QCOMPARE(w.BtnLogin->text(), QStringLiteral("로그인"));
        QCOMPARE(w.BtnLogin->size(), QSize(75, 45));
        QCOMPARE(w.EditID->size(), QSize(121, 20));
        QCOMPARE(w.EditPassword->size(), QSize(121, 21));
        QCOMPARE(w.ServerStatusPanel1->width(), 64);
        QCOMPARE(w.AutoSleepPanel->width(), 128);
        QCOMPARE(w.PanelList->GroupInstaller->title(), QStringLiteral("설치자 정보"));
        QCOMPARE(w.PanelList->GroupInstaller->height(), 173);
        QCOMPARE(w.PanelList->GroupAuthInfo->title(), QStringLiteral("인증 정보"));
        QCOMPARE(w.PanelList->GroupInstallInfo->title(), QStringLiteral("설치 정보"));
        QCOMPARE(w.PanelList->GroupInstallInfo->height(), 197);
    }

    void switchesToRecordPanel()
    {
        TfmTallyraAuthService w;
        w.show();
        // ShowRecordPanel hides the login panel, puts the record panel at the origin and resizes
        // the window; the status bar follows to the new bottom, y = 636 - 21 = 615, and only now
        // shows the countdown.
        w.ShowRecordPanel();
        QVERIFY(!w.PanelLogin->isVisible());
        QVERIFY(w.PanelList->isVisible());
        QCOMPARE(w.PanelList->pos(), QPoint(0, 0));
        QCOMPARE(w.size(), QSize(881, 636));
        QCOMPARE(w.bsSkinStatusBar1->geometry(), QRect(0, 636 - 21, 881, 21));
        QVERIFY(w.AutoSleepPanel->isVisible());
        // Showing the window again opens it on the login panel.
        w.hide();
        w.show();
        QVERIFY(w.PanelLogin->isVisible());
        QCOMPARE(w.size(), QSize(421, 365));
        QCOMPARE(w.bsSkinStatusBar1->geometry(), QRect(0, 365 - 21, 421, 21));
    }

    void messageBoxOnlyOkGivesOne_data()
    {
        // kind 2 is a question with OK and Cancel, kind 1 a notice with OK only; only the OK
        // button yields 1, while Cancel and Escape both yield 2.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::newRow("question, OK") << 2 << "ok" << 1;
        QTest::newRow("question, Cancel") << 2 << "cancel" << 2;
        QTest::newRow("question, Escape") << 2 << "escape" << 2;
        QTest::newRow("notice, OK") << 1 << "ok" << 1;
    }

    void messageBoxOnlyOkGivesOne()
    {
        QFETCH(int, kind);
        QFETCH(QString, press);
        QFETCH(int, expected);
        // Auto answer is switched off here so a real modal QMessageBox runs and the timer below
        // has a box to press.
        TMessageBox::setAutoAnswer(false);
        QStringList buttons;
        QString shown;
        // ShowMessageBox blocks in the box's own event loop, so the press must be scheduled before
        // the call; 50 ms later the timer records the text and button labels of the active modal
        // box and then presses. If no box is modal yet it records nothing and the comparisons
        // fail.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            shown = box->text();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            if (press == QLatin1String("escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(press == QLatin1String("ok") ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            }
        });
        TfmTallyraAuthService w;
        // A carriage return separates the two lines in the argument; the box is expected to show
        // it as a newline.
        const int result = w.ShowMessageBox(QStringLiteral("첫째 줄\r둘째 줄"), kind);
        QCOMPARE(result, expected);
        QCOMPARE(shown, QStringLiteral("첫째 줄\n둘째 줄"));
        // The button count confirms the kind: two for a question, one for a notice.
        QCOMPARE(buttons.size(), kind == 2 ? 2 : 1);
    }

    void autoCloseCountsDownAndFires()
    {
        TfmTallyraAuthService w;
        QPoint cursor(10, 10);
        // The cursor position comes from a local point the test assigns to; the lambda captures it
        // by reference, which holds because cursor and window live in the same scope.
        w.AutoSleep->setCursorSource([&] { return cursor; });
        w.show();
        w.ShowRecordPanel();

        // Arming sets a sleep interval of 600000 ms (ten minutes) checked every 60000 ms (one
        // minute); the panel shows the time left as hours, minutes and seconds.
        w.SetAutoClose(true);
        QVERIFY(w.AutoSleep->Active());
        QCOMPARE(w.AutoSleep->SleepInterval(), 600000);
        QCOMPARE(w.AutoSleep->MonitorInterval(), 60000);
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:10:00"));

        // One idle minute on the manual clock leaves 600000 - 60000 = 540000 ms, shown as
        // 00:09:00; check() is called directly instead of waiting for the monitor timer.
        m_clock.advance(60000);
        w.AutoSleep->check();
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:09:00"));

        // A cursor move, noticed at the next check, restarts the idle clock.
        cursor = QPoint(200, 40);
        // The cursor now differs from where the previous check saw it, so this check counts as
        // activity and the remaining time is back at the full ten minutes.
        m_clock.advance(60000);
        w.AutoSleep->check();
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:10:00"));

        // A key press anywhere restarts it at once.
        m_clock.advance(300000);
        // Five idle minutes passed, but the key press restarts the idle clock before the check, so
        // the check again sees the full ten minutes.
        QTest::keyClick(w.EditID, Qt::Key_A);
        w.AutoSleep->check();
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:10:00"));

        // Exactly ten idle minutes is not yet past the limit.
        m_clock.advance(600000);
        // With 600000 ms idle the remaining time is zero yet the timer stays armed: it fires only
        // once idle time is strictly beyond the interval.
        w.AutoSleep->check();
        QVERIFY(w.AutoSleep->Active());
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 00:00:00"));

        // The spy is attached only now so it counts just the firing below.
        QSignalSpy sleeps(w.AutoSleep, &TAwayTimer::Sleep);
        // 660000 ms idle is past the limit: Sleep is emitted exactly once and the timer disarms
        // itself, while the record panel stays shown.
        m_clock.advance(60000);
        w.AutoSleep->check();
        QCOMPARE(sleeps.count(), 1);
        QVERIFY(!w.AutoSleep->Active());
        QVERIFY(w.PanelList->isVisible());
        // No frozen time beside the closed session: the panel says it ended.
        QCOMPARE(w.AutoSleepPanel->text(), QStringLiteral("자동종료 : 연결 종료됨"));
        // The ended-session text must fit inside the panel's contents rectangle, measured with the
        // panel's own font, so it is not clipped.
        QVERIFY(w.AutoSleepPanel->fontMetrics().horizontalAdvance(w.AutoSleepPanel->text())
                <= w.AutoSleepPanel->contentsRect().width());
        // A screenshot of the status bar is saved only when this environment variable names a
        // directory.
        if (!qEnvironmentVariableIsEmpty("TALLYRA_SCREENSHOT_DIR")) {
            w.bsSkinStatusBar1->grab().save(
                QDir(qEnvironmentVariable("TALLYRA_SCREENSHOT_DIR")).filePath(QStringLiteral("statusbar-autoclosed.png")));
        }

        // Disarmed: later checks do nothing.
        m_clock.advance(600000);
        // After disarming, even ten more idle minutes emit nothing: the count stays at 1.
        w.AutoSleep->check();
        QCOMPARE(sleeps.count(), 1);
    }

    void identityIsReadOncePerShowing()
    {
        TfmTallyraAuthService w;
        int reads = 0;
        bool fail = true;
        // The reader counts its calls and throws while fail is true; each successful value carries
        // the read number, so the test can tell which read a name or address came from.
        w.setIdentityReader([&] {
            ++reads;
            if (fail) {
                throw std::runtime_error("resolver down");
            }
            return std::pair<QString, QString>(QStringLiteral("POS-%1").arg(reads), QStringLiteral("10.0.0.%1").arg(reads));
        });
        w.show();
        // A failed read leaves the cache unread: the next request reads again.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.GetLocalComputerName());
        fail = false;
        // The second read succeeds and supplies both the name and the address, so the address
        // request below reads nothing and reads stays at 2.
        QCOMPARE(w.GetLocalComputerName(), QStringLiteral("POS-2"));
        QCOMPARE(w.GetLocalIPAddress(), QStringLiteral("10.0.0.2"));
        QCOMPARE(reads, 2);
        // Showing the window again makes the next request read anew.
        w.hide();
        w.show();
        // After a new showing the cached pair is dropped; the first request, here the address,
        // performs read 3 and the name comes from the same read.
        QCOMPARE(w.GetLocalIPAddress(), QStringLiteral("10.0.0.3"));
        QCOMPARE(w.GetLocalComputerName(), QStringLiteral("POS-3"));
        QCOMPARE(reads, 3);
    }

    void closingDisarmsTheTimer()
    {
        TfmTallyraAuthService w;
        w.show();
        w.SetAutoClose(true);
        // close() returns true when the window accepted the close, and accepting it must disarm
        // the auto-close timer.
        QVERIFY(w.close());
        QVERIFY(!w.AutoSleep->Active());
    }

private:
    // Installed as the clock in init and detached in cleanup; idle time moves only through
    // advance().
    ManualClock m_clock;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
