// The update notice: its parts, the release note from head office, when it
// may close, and its progress page during a real transfer.
#include "HeadOfficeFixture.h"
#include "HttpTestServer.h"
#include "UpdateTestSupport.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "update/AutoUpgrader.h"
#include "update/U_Upgrade.h"
#include "update/UpgradeMessages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace updatetest;

namespace {
// Text MemoInfo shows when no release note can be read. The tests below expect it with no session,
// after a failing query, with no matching row, and after the session disconnects.
const QString kDefaultNote = QStringLiteral("필수 개선사항이 적용되었습니다.");

// Delivers pending deleteLater requests at once, so a QPointer to a notice that freed itself reads
// null right away instead of after a later event-loop pass.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With TALLYRA_SHOTS set to a folder: a picture of the screen as it is (on a
// display, e.g. under Xvfb, the whole screen; offscreen, the window alone).
void shot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TALLYRA_SHOTS");
    if (folder.isEmpty())
        return;
    // Gives the window time to paint before the picture is taken.
    QTest::qWait(300);
    const QString file = folder + "/" + name + ".png";
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    else
        window->grab().save(file);
}
} // namespace

// Each test gets a fresh temporary folder holding an old console file and a new upgrader over that
// folder. The upgrader is handed m_restarts, which the tests read as the record of restarts asked
// for.
class TestUpgradeNotice : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Auto-answering keeps any message box from blocking a test, and clearing the record lets
        // a test check that no box was shown.
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_dir = std::make_unique<QTemporaryDir>();
        // The known "old console" content lets stopped upgrades prove the file was left alone, and
        // a finished upgrade prove it was replaced.
        QVERIFY(writeFile(m_dir->filePath("TallyraAuth"), "old console"));
        m_up = consoleUpgrader(m_dir->path(), &m_restarts);
        // Cleared after building the upgrader, so only what a test itself causes is counted.
        m_restarts.clear();
    }

    void cleanup()
    {
        // Deferred deletions run first: a notice still queued for deletion clears the upgrader's
        // callbacks in its destructor, so the upgrader must outlive it. The upgrader then goes
        // before the folder it works in.
        flushDeletes();
        m_up.reset();
        m_dir.reset();
    }

    void partsOfTheNoticePage()
    {
        auto* notice = new TfmUpgrade(m_up.get(), nullptr);
        QCOMPARE(notice->windowTitle(), QStringLiteral("외식 인증 업데이트"));
        QCOMPARE(notice->MsgLabel->text(), QStringLiteral("업데이트가 있습니다."));
        QVERIFY(!notice->UpdateStarted());
        for (const char* name : {"TopPanel", "Image1", "MsgLabel", "ShowPage", "ShowPageBox", "bsSkinTabSheet1",
                                 "bsSkinTabSheet2", "MemoInfo", "MemoFileList", "bsSkinButton1", "PrograssPage",
                                 "MemoFile", "Gauge", "TotalGauge", "ElapsedLabel", "EstimatedLabel",
                                 "TransferRateLabel", "ExecQuery", "UpgradeCABFile"})
            QVERIFY2(notice->findChild<QObject*>(QLatin1String(name)), name);
        // The window is sized to the notice page and the top panel only, so the hidden progress
        // page adds nothing to its height.
        QCOMPARE(notice->size(),
                 QSize(notice->ShowPage->width(), notice->TopPanel->height() + notice->ShowPage->height()));
        QCOMPARE(notice->Image1->size(), QSize(48, 48));
        QCOMPARE(notice->ShowPageBox->currentWidget(), notice->bsSkinTabSheet1);
        QCOMPARE(notice->ShowPageBox->tabText(0), QStringLiteral("업데이트 내용"));
        QCOMPARE(notice->ShowPageBox->tabText(1), QStringLiteral("업데이트 파일"));
        QCOMPARE(notice->bsSkinButton1->text(), QStringLiteral("업데이트 시작"));
        QVERIFY(notice->MemoInfo->isReadOnly() && notice->MemoFileList->isReadOnly() && notice->MemoFile->isReadOnly());
        QVERIFY(notice->MemoFileList->toPlainText().isEmpty()); // the console configures no file list
        for (QProgressBar* g : {notice->Gauge, notice->TotalGauge}) {
            QCOMPARE(g->minimum(), 0);
            QCOMPARE(g->maximum(), 100);
            QVERIFY(g->isTextVisible());
        }
        for (QLabel* l : {notice->ElapsedLabel, notice->EstimatedLabel, notice->TransferRateLabel}) {
            QCOMPARE(l->text(), QStringLiteral("0"));
            QVERIFY(l->alignment() & Qt::AlignRight);
        }
        notice->show();
        QVERIFY(notice->ShowPage->isVisible());
        QVERIFY(!notice->PrograssPage->isVisible());
        // The note is filled in when the notice is shown, which is why it is read only after
        // show().
        QCOMPARE(notice->MemoInfo->toPlainText(), kDefaultNote); // no session: the default note
        if (qEnvironmentVariableIsSet("TALLYRA_SHOTS"))
            notice->grab().save(qEnvironmentVariable("TALLYRA_SHOTS") + "/notice-page.png");
        // While the notice exists it holds the upgrader's three callbacks; its destructor empties
        // them, so the upgrader cannot call into a freed window.
        QVERIFY(bool(m_up->OnFileDone) && bool(m_up->OnFileStart) && bool(m_up->OnProgress));
        delete notice;
        QVERIFY(!m_up->OnFileDone && !m_up->OnFileStart && !m_up->OnProgress);
    }

    void cannotBeClosedBeforeTheStart()
    {
        QPointer<TfmUpgrade> notice = new TfmUpgrade(m_up.get(), nullptr);
        notice->show();
        // Close, Escape and reject are each refused before the start; after flushing deletions the
        // notice must still exist and be visible.
        QVERIFY(!notice->close()); // Alt+F4
        QTest::keyClick(notice, Qt::Key_Escape);
        notice->reject();
        flushDeletes();
        QVERIFY(notice && notice->isVisible());

        // Started (the server is unreachable: nothing happens, nothing is said).
        m_up->setInfoFileURL(QStringLiteral("http://127.0.0.1:1/none.inf"));
        QSignalSpy finished(m_up.get(), &TacAutoUpgrader::UpgradeFinished);
        // Starting switches from the notice page to the progress page and changes the message at
        // once, before the transfer has a result.
        notice->bsSkinButton1->click();
        QCOMPARE(notice->MsgLabel->text(), QStringLiteral("업데이트 진행중입니다. 잠시만 기다리세요."));
        QVERIFY(notice->PrograssPage->isVisible());
        QVERIFY(!notice->ShowPage->isVisible());
        QVERIFY(finished.wait(10000));
        // Once the upgrader reports its finish, closing is accepted and the notice frees itself,
        // as the null QPointer after flushing shows.
        QVERIFY(notice->close());
        flushDeletes();
        QVERIFY(!notice);
        QVERIFY(!m_up->OnFileDone);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    // After any stop the notice says what happened and offers its close
    // button; closing it leaves the running release as it was.
    void neverStuckAfterAStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("said");
        QTest::newRow("tampered file") << "tampered" << UpgradeMessages::notAuthentic("Pkg.cab");
        QTest::newRow("connection lost") << "stall" << UpgradeMessages::connectionLost();
        QTest::newRow("a package that cannot be unpacked") << "broken-cab" << UpgradeMessages::packageNotApplied();
        QTest::newRow("information file gone") << "no-info" << UpgradeMessages::notStarted();
        QTest::newRow("the distribution's information file") << "distribution-info" << UpgradeMessages::notStarted();
        QTest::newRow("browser address that is not opened") << "browser-file" << UpgradeMessages::notStarted();
        QTest::newRow("browser address opened") << "browser-web" << UpgradeMessages::openedInBrowser();
    }

    void neverStuckAfterAStop()
    {
        QFETCH(QString, how);
        QFETCH(QString, said);
        HttpTestServer server;
        // One cabinet with a single form, so unpacking it would create the Forms folder that the
        // end of the test checks for.
        QByteArray package = makeCab({{"Forms/list.xml", "<list/>", QDateTime::currentDateTime()}});
        if (how == "broken-cab")
            package = "MSCF but not a package";
        const QList<ReleaseFile> files{{"TallyraAuth", "new console"}, {"Pkg.cab", package}};
        // Publishes the release as version "25" under /tallyra and returns the URL of its
        // information file. The branches below then change what the server gives.
        const QString info = serveRelease(server, "/tallyra", "25", files);
        if (how == "tampered")
            server.serve("/tallyra/Pkg.cab", QByteArray(package).replace("list", "lost"), 200, "application/octet-stream");
        else if (how == "stall")
            server.stall("/tallyra/Pkg.cab");
        else if (how == "no-info")
            server.remove("/tallyra/TallyraAuth.inf");
        else if (how == "distribution-info")
            server.serve("/tallyra/TallyraAuth.inf",
                         signedInfo(infoText("25", server.url("/tallyra"), files, kDistributionBinding)));
        else if (how.startsWith("browser"))
            server.serve("/tallyra/TallyraAuth.inf",
                         signedInfo("#version=25\r\n#url=" + QByteArray(how == "browser-web" ? "http" : "file")
                                    + "://h/page.html\r\n#method=2\r\n" + kConsoleBinding));
        // Takes every http URL instead of a real browser; it is unregistered as soon as the
        // upgrade finishes.
        BrowserStub browser;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        m_up->setInfoFileURL(info);
        m_up->setProgressBound({500, 1024});

        QPointer<TfmUpgrade> notice = new TfmUpgrade(m_up.get(), nullptr);
        notice->show();
        // The close button is hidden until the upgrade has stopped.
        QVERIFY(!notice->CloseButton->isVisible());
        QSignalSpy finished(m_up.get(), &TacAutoUpgrader::UpgradeFinished);
        notice->bsSkinButton1->click();
        QVERIFY(finished.wait(20000));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // No row may end as Installed, and only the http browser row opens a page.
        QVERIFY(finished.first().first().toInt() != int(TacAutoUpgrader::Installed));
        QCOMPARE(browser.opened.size(), how == "browser-web" ? 1 : 0);

        QCOMPARE(notice->MsgLabel->text(), said.split('\r').first());
        QVERIFY(notice->MemoFile->toPlainText().endsWith(QString(said).replace('\r', '\n')));
        QVERIFY(notice->CloseButton->isVisible());
        shot(notice, "notice-stopped-" + how);
        // After closing, nothing may have changed: the old console is intact, no Forms folder was
        // unpacked, no restart was asked for, and the upgrader is idle with its callbacks cleared.
        QTest::mouseClick(notice->CloseButton, Qt::LeftButton);
        flushDeletes();
        QVERIFY(!notice);
        QVERIFY(!m_up->isUpgrading());
        QVERIFY(!m_up->OnFileDone);
        QCOMPARE(readFile(m_dir->filePath("TallyraAuth")), QByteArray("old console"));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("Forms")));
        QVERIFY(m_restarts.isEmpty());
    }

    // A large package unpacks beside the window: its events go on meanwhile.
    void unpackingLeavesTheWindowRunning()
    {
        // 40 documents of 20000 lines each make unpacking long enough for the event loop to run
        // during it.
        QList<CabEntry> entries;
        for (int i = 0; i < 40; ++i) {
            QByteArray text;
            for (int line = 0; line < 20000; ++line)
                text += "line " + QByteArray::number(line * (i + 1)) + " of release document " + QByteArray::number(i) + "\n";
            entries.append({QStringLiteral("Docs/doc%1.txt").arg(i), text, QDateTime::currentDateTime()});
        }
        // The ".cab" followed by another ending makes the done handler treat the file as a
        // package.
        const QString f = m_dir->filePath("Big.cab.upd");
        QVERIFY(writeFile(f, makeCab(entries)));
        TfmUpgrade notice(m_up.get(), nullptr);
        int ticks = 0;
        QTimer tick;
        // A zero-interval timer ticks only when the event loop runs, so a count above zero after
        // the handler returns shows events were processed while it unpacked.
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(0);
        QVERIFY(notice.AutoUpgraderFileDone(f));
        tick.stop();
        QVERIFY2(ticks > 0, "the window's events waited for the unpacking");
        // doc39 is the last entry written, so its presence shows the whole cabinet was unpacked
        // into UnpackFolder.
        QVERIFY(QFileInfo::exists(m_up->UnpackFolder() + "/Docs/doc39.txt"));
        QCOMPARE(notice.Gauge->maximum(), 100);
    }

    void doubleClickOnThePictureDismisses()
    {
        QPointer<TfmUpgrade> notice = new TfmUpgrade(m_up.get(), nullptr);
        int result = -1;
        // The hook runs once exec() has shown the notice and double-clicks the picture, which must
        // end the dialog as Rejected.
        TfmUpgrade::setShownHook([&](TfmUpgrade& shown) { QTest::mouseDClick(shown.Image1, Qt::LeftButton); });
        result = notice->exec();
        // Reset so later tests do not inherit the double-click.
        TfmUpgrade::setShownHook({});
        QCOMPARE(result, int(QDialog::Rejected));
        // The dismissed notice deletes itself and leaves the upgrader idle with no callbacks set.
        QVERIFY(!notice); // freed itself
        QVERIFY(!m_up->OnFileDone);
        QVERIFY(!m_up->isUpgrading());
    }

    void releaseNoteFromHeadOffice()
    {
        HeadOfficeFixture ho(QStringLiteral("POS-NOTICE"));
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        // The note is built as the version, title and content, each with its label, separated by
        // blank lines.
        QCOMPARE(noteWith(ho.session()), QStringLiteral("Version : 23.6.1.24\n\n제목 : 설치 목록 검색 개선\n\n"
                                                        "내용 : 브랜드 검색이 빨라졌습니다.\n재설치 후 목록이 바로 갱신됩니다."));

        QSqlQuery q(ho.session()->database());
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO ESS_UPGRADE@LEDGROVEUSER (UPGRADE_IDX, UPGRADE_TYPE, UPGRADE_VERSION, UPGRADE_TITLE, "
            "UPGRADE_NOTE, UPGRADE_CREATE_DATE) VALUES ('U0009', '6', '23.6.1.25', '', '새 기능', SYSDATE)")));
        QCOMPARE(noteWith(ho.session()), QStringLiteral("Version : 23.6.1.25\n\n제목 : \n\n내용 : 새 기능"));

        // With no rows of type '6' left, the default note comes back.
        QVERIFY(q.exec(QStringLiteral("DELETE FROM ESS_UPGRADE@LEDGROVEUSER WHERE UPGRADE_TYPE='6'")));
        QCOMPARE(noteWith(ho.session()), kDefaultNote);

        // A disconnected session also gives the default note rather than an error.
        ho.session()->Disconnect();
        QCOMPARE(noteWith(ho.session()), kDefaultNote);
    }

    void aFailingNoteQueryGivesTheDefault()
    {
        // The fixture option makes every query on ESS_UPGRADE fail; the notice must fall back to
        // the default note without showing a message box.
        HeadOfficeFixture ho(QStringLiteral("POS-NOTICE"), {QStringLiteral("fail-on=ESS_UPGRADE")});
        QVERIFY2(ho.start(), qPrintable(ho.errorString()));
        QCOMPARE(noteWith(ho.session()), kDefaultNote);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    void progressPageFollowsTheTransfer()
    {
        HttpTestServer server;
        // A 4 MiB console file makes the transfer run long enough for the gauges to move in
        // several steps.
        const QByteArray console = QByteArray(4 * 1024 * 1024, 'c');
        const QByteArray package = makeCab({{"Forms/list.xml", "<list/>", QDateTime::currentDateTime()}});
        m_up->setInfoFileURL(serveRelease(server, "/tallyra", "25",
                                          {{"TallyraAuth", console}, {"Pkg.cab", package}, {"notes.txt", "n"}}));
        auto* notice = new TfmUpgrade(m_up.get(), nullptr);
        QList<int> totals;
        // Records each TotalGauge value; at least two values show it advanced during the transfer
        // and did not jump straight to its end.
        connect(notice->TotalGauge, &QProgressBar::valueChanged, this, [&](int v) { totals << v; });
        QSignalSpy finished(m_up.get(), &TacAutoUpgrader::UpgradeFinished);
        notice->show();
        notice->bsSkinButton1->click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().first().toInt(), int(TacAutoUpgrader::Installed));

        // Downloads land in the update's incoming folder, each under its own name with ".upd"
        // added.
        const QString local = m_up->InstallFolder() + "/TallyraAuth.update/incoming/";
        // For each file the log gives "Loading" with the remote name and "Download Done" with the
        // local path. Only the package adds "Unzip" and "Deleting", because its file is removed
        // after unpacking.
        QCOMPARE(notice->MemoFile->toPlainText().split('\n'),
                 (QStringList{"TallyraAuth...Loading", local + "TallyraAuth.upd...Download Done", "Pkg.cab...Loading",
                              local + "Pkg.cab.upd...Download Done", local + "Pkg.cab.upd...Unzip",
                              local + "Pkg.cab.upd...Deleting", "notes.txt...Loading",
                              local + "notes.txt.upd...Download Done"}));
        QCOMPARE(notice->Gauge->value(), 100);
        QCOMPARE(notice->TotalGauge->value(), 100);
        QVERIFY(totals.size() >= 2);
        // Both times carry a seconds suffix, and the rate text must contain a comma, which rules
        // out the initial "0".
        QVERIFY(notice->ElapsedLabel->text().endsWith(QStringLiteral("초")));
        QVERIFY(notice->EstimatedLabel->text().endsWith(QStringLiteral("초")));
        QVERIFY(notice->TransferRateLabel->text() != QStringLiteral("0"));
        QVERIFY(notice->TransferRateLabel->text().contains(QLatin1Char(',')));
        // The package's form lands in the install folder, the console file is replaced, and
        // exactly one restart is asked for.
        QCOMPARE(readFile(m_dir->filePath("Forms/list.xml")), QByteArray("<list/>"));
        QCOMPARE(readFile(m_dir->filePath("TallyraAuth")), console);
        QCOMPARE(m_restarts.size(), 1);
        shot(notice, "notice-progress");
        delete notice;
    }

    // A file counts as a package when ".cab", in any case, appears in its name, even with another
    // ending after it. The log column holds the step suffixes expected after the file's path.
    void doneHandlerUnpacksPackagesOnly_data()
    {
        QTest::addColumn<QString>("localName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unpacked");
        QTest::addColumn<QStringList>("log");
        const QByteArray cab = makeCab({{"Forms/a.xml", "<a/>", QDateTime::currentDateTime()}});
        QTest::newRow("a package with an ending after .cab")
            << "Pkg.cab.upd" << cab << true << QStringList{"...Download Done", "...Unzip", "...Deleting"};
        QTest::newRow("upper case") << "PKG.CAB" << cab << true
                                    << QStringList{"...Download Done", "...Unzip", "...Deleting"};
        // Not a package: only the download is logged and the file stays.
        QTest::newRow("a plain executable") << "TallyraAuth.exe.upd" << QByteArray("MZ") << false
                                            << QStringList{"...Download Done"};
        // A package that fails to unpack still logs every step and is deleted, but the handler
        // reports failure.
        QTest::newRow("a package that is not one")
            << "Broken.cab.upd" << QByteArray("not a cab") << false
            << QStringList{"...Download Done", "...Unzip", "...Deleting"};
    }

    void doneHandlerUnpacksPackagesOnly()
    {
        QFETCH(QString, localName);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unpacked);
        QFETCH(QStringList, log);
        const QString f = m_dir->filePath(localName);
        QVERIFY(writeFile(f, bytes));
        TfmUpgrade notice(m_up.get(), nullptr);
        // A package is recognised by its longer log; a plain file has only "Download Done".
        const bool isPackage = log.size() > 1;
        // True for a plain file or a package that unpacked. For "Broken.cab.upd" isPackage is true
        // and unpacked false, so false is expected.
        QCOMPARE(notice.AutoUpgraderFileDone(f), !isPackage || unpacked);
        QStringList expected;
        for (const QString& step : log)
            expected << f + step;
        QCOMPARE(notice.MemoFile->toPlainText().split('\n'), expected);
        // A package file is removed whether or not it unpacked; a plain file is kept.
        QCOMPARE(QFileInfo::exists(f), !isPackage); // a package goes in any case
        QCOMPARE(QFileInfo::exists(m_up->UnpackFolder() + "/Forms/a.xml"), unpacked);
    }

private:
    // Shows a notice built over the given session, returns the note it filled in on show, and
    // frees the notice on return.
    QString noteWith(TOraSession* session)
    {
        TfmUpgrade notice(m_up.get(), session);
        notice.show();
        return notice.MemoInfo->toPlainText();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TacAutoUpgrader> m_up;
    QStringList m_restarts;
};

// QTEST_MAIN creates the application and runs each private slot as a test, with init() before it
// and cleanup() after it.
QTEST_MAIN(TestUpgradeNotice)
#include "tst_upgradenotice.moc"
