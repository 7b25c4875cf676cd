// The auto-upgrader against real HTTP on loopback, real signatures and real
// CAB packages: the check, the upgrade into a console folder, every way it
// must refuse, and the start after an interrupted switch.
#include "HttpTestServer.h"
#include "UpdateTestSupport.h"
#include "support/MessageBox.h"
#include "update/AutoUpgrader.h"
#include "update/UpdateRelease.h"
#include "update/UpgradeMessages.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <stdexcept>

using namespace updatetest;

namespace {

// The console folder before every test: its executable, a readme, and a data file that no release
// lists, so an upgrade must keep it and every refusal must leave exactly this tree.
const Tree kOld{{"TallyraAuth", "old console"}, {"readme.txt", "old readme"}, {"Data/TYRA_SVR.FDB", "pos data"}};

} // namespace

// Each test gets a fresh console folder, a fresh loopback server and a fresh upgrader from init();
// finish() starts an upgrade and waits for UpgradeFinished, whose integer is compared with the
// upgrader's result values.
class TestAutoUpgrader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Built once with gcab for all tests; the dates use even seconds because a CAB entry's
        // date holds seconds in steps of two, and the upgrade test checks that main.xml keeps its
        // date exactly.
        m_package = makeCab({{"readme.txt", "new readme", localTime(2023, 6, 20, 18, 0, 2)},
                             {"Forms/store/main.xml", "<form/>", localTime(2022, 1, 2, 3, 4, 6)}});
        // An empty package means gcab could not make one, and every upgrade test would be
        // meaningless.
        QVERIFY(!m_package.isEmpty());
        // Large enough to give several progress events.
        m_console = QByteArray(3 * 1024 * 1024, 'n');
        // The served executable starts with "new console" but is longer, so it never equals the
        // old one byte for byte.
        m_console.prepend("new console");
    }

    void init()
    {
        // Shown messages are recorded, not displayed; they are cleared and auto-answered before
        // anything can show one, so each test sees only its own.
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_dir = std::make_unique<QTemporaryDir>();
        for (auto it = kOld.begin(); it != kOld.end(); ++it)
            QVERIFY(writeFile(m_dir->filePath(it.key()), it.value()));
        // The old executable is marked runnable, as an installed console is; the upgrade test
        // later checks that the replacement is runnable too.
        QFile::setPermissions(m_dir->filePath("TallyraAuth"), QFile::permissions(m_dir->filePath("TallyraAuth"))
                                                                   | QFileDevice::ExeOwner);
        m_server = std::make_unique<HttpTestServer>();
        m_restarts.clear();
        m_up = consoleUpgrader(m_dir->path(), &m_restarts);
        // A short check timeout keeps the unreachable and stalled cases well under the 8000 ms
        // bound checked below.
        m_up->setCheckTimeout(2000);
        m_up->setProgressBound({1000, 1024});
        // Replaces the restarter set by consoleUpgrader, so m_restarts holds just the program each
        // restart would start.
        m_up->setRestarter([this](const QString& program, const QStringList&) { m_restarts << program; });
    }

    void cleanup()
    {
        // The upgrader goes first, before the server and the folder it works with.
        m_up.reset();
        m_server.reset();
        m_dir.reset();
    }

    void checkSaysNothingAndOffersOnlyNewerReleases_data()
    {
        // This console is release 24 and compares releases by number, so only a higher number is
        // offered.
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("available");
        QTest::newRow("24 equals this console") << "24" << false;
        QTest::newRow("25 is newer") << "25" << true;
        QTest::newRow("23 is older") << "23" << false;
    }

    void checkSaysNothingAndOffersOnlyNewerReleases()
    {
        QFETCH(QString, version);
        QFETCH(bool, available);
        m_up->setInfoFileURL(serveRelease(*m_server, "/tallyra", version, release()));
        // The check reads the information file exactly once and shows no message whether or not a
        // release is offered.
        QCOMPARE(m_up->CheckUpdate(), available);
        QCOMPARE(m_server->requestCount("/tallyra/TallyraAuth.inf"), 1);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    void unreachableOrBrokenInformationFilesOfferNothing_data()
    {
        // Each row breaks the information file another way; "missing" serves nothing at the path,
        // so the server answers 404.
        QTest::addColumn<QString>("how");
        QTest::newRow("nothing listens") << "closed";
        QTest::newRow("404") << "missing";
        QTest::newRow("never answers") << "stall";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("unsigned") << "unsigned";
        QTest::newRow("signed by another key") << "stranger";
    }

    void unreachableOrBrokenInformationFilesOfferNothing()
    {
        QFETCH(QString, how);
        const QByteArray text = infoText("25", m_server->url("/tallyra"), release());
        QString url = m_server->url("/tallyra/TallyraAuth.inf");
        if (how == "closed") {
            // This server is destroyed at the end of the branch, so its address has nothing
            // listening by the time the check runs.
            auto gone = std::make_unique<HttpTestServer>();
            url = gone->url("/tallyra/TallyraAuth.inf");
        } else if (how == "stall") {
            m_server->stall("/tallyra/TallyraAuth.inf");
        } else if (how == "cut") {
            // Only the first 40 bytes of a correctly signed file arrive.
            m_server->cut("/tallyra/TallyraAuth.inf", signedInfo(text), 40);
        } else if (how == "unsigned") {
            // The right text, but with no signature.
            m_server->serve("/tallyra/TallyraAuth.inf", text);
        } else if (how == "stranger") {
            // Signed, but not with the key the upgrader trusts.
            m_server->serve("/tallyra/TallyraAuth.inf", signedInfo(text, strangerKey()));
        }
        m_up->setInfoFileURL(url);
        // The window keeps handling events while the check waits.
        bool eventHandled = false;
        // The flag is set only if events are handled while CheckUpdate waits; it is checked only
        // for the stalled row, which waits longest.
        QTimer::singleShot(10, this, [&] { eventHandled = true; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_up->CheckUpdate());
        // With the 2000 ms check timeout, any case reaching 8000 ms means a wait that does not end
        // on time.
        QVERIFY(clock.elapsed() < 8000);
        if (how == "stall")
            QVERIFY(eventHandled);
        QVERIFY(TMessageBox::shownTexts().isEmpty());
    }

    void upgradeInstallsTheWholeReleaseAndRestarts_data()
    {
        // Each row lists other hashes for each file; the upgrade must succeed with any of the
        // three.
        QTest::addColumn<Hashes>("hashes");
        QTest::newRow("both hashes, as the release tool lists them") << Hashes::Both;
        QTest::newRow("the whole files' hashes only (an older release tool)") << Hashes::WholeOnly;
        QTest::newRow("the tree hashes only") << Hashes::TreeOnly;
    }

    void upgradeInstallsTheWholeReleaseAndRestarts()
    {
        QFETCH(Hashes, hashes);
        m_up->setInfoFileURL(serveRelease(*m_server, "/tallyra", "25", release(), hashes));
        QStringList events;
        QList<int> totals;
        bool onUiThread = true;
        // Every handler records whether it ran on the application's thread; transfers must report
        // there, not on a worker.
        m_up->OnFileStart = [&](const QString& url) {
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            events << "start " + url.section('/', -1);
        };
        // The fourth argument is an overall total that must only rise and end at 100; the per-file
        // value must stay within 0 to 100 and the rate must not be negative.
        m_up->OnProgress = [&](int, int, int file, int total, qint64 rate) {
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            onUiThread = onUiThread && file >= 0 && file <= 100 && rate >= 0;
            totals << total;
        };
        bool oldWhileArriving = true;
        // A finished file arrives under its name plus ".upd" beside the folder's files, which are
        // checked to still be the old ones.
        m_up->OnFileDone = [&](const QString& local) {
            events << "done " + QFileInfo(local).fileName();
            // Nothing is in place while files still arrive.
            oldWhileArriving = oldWhileArriving && readFile(m_dir->filePath("TallyraAuth")) == "old console"
                && readFile(m_dir->filePath("readme.txt")) == "old readme";
            return true;
        };
        QCOMPARE(finish(), int(TacAutoUpgrader::Installed));

        QVERIFY(onUiThread);
        QVERIFY(oldWhileArriving);
        // Files arrive one after another in the order release() lists them, each started before it
        // is done.
        QCOMPARE(events, (QStringList{"start TallyraAuth", "done TallyraAuth.upd", "start Pkg.cab",
                                      "done Pkg.cab.upd", "start notes.txt", "done notes.txt.upd"}));
        QVERIFY(totals.size() >= 3);
        QVERIFY(std::is_sorted(totals.begin(), totals.end()));
        QCOMPARE(totals.last(), 100);
        QVERIFY(TMessageBox::shownTexts().isEmpty());

        // The package was unpacked although no handler did it.
        const Tree expected{{"TallyraAuth", m_console}, {"readme.txt", "new readme"}, {"notes.txt", "notes"},
                            {"Forms/store/main.xml", "<form/>"}, {"Data/TYRA_SVR.FDB", "pos data"}};
        // The package itself is not installed but unpacked into the folder; notes.txt is added and
        // the data file no release names is kept.
        QCOMPARE(treeOf(m_dir->path()), expected);
        QCOMPARE(QFileInfo(m_dir->filePath("Forms/store/main.xml")).lastModified(), localTime(2022, 1, 2, 3, 4, 6));
        QVERIFY(QFileInfo(m_dir->filePath("TallyraAuth")).isExecutable());
        // Exactly one restart, of the console's own executable.
        QCOMPARE(m_restarts, QStringList{m_dir->filePath("TallyraAuth")});

        // The old executable waits until the new release has started.
        QCOMPARE(readFile(m_dir->filePath("TallyraAuth.update/backup/TallyraAuth")), QByteArray("old console"));
        // A new upgrader given the folder stands for the new release starting: setting the folder
        // clears the work folder with its backup, and leaves the installed files alone.
        TacAutoUpgrader started;
        started.setInstallFolder(m_dir->path());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("TallyraAuth.update")));
        QCOMPARE(treeOf(m_dir->path()), expected);
    }

    void refusalsLeaveTheRunningReleaseIntact_data()
    {
        // Each row: how the release is spoiled, the messages the user must see in order, and the
        // upgrade's result.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("result");
        const int stopped = TacAutoUpgrader::Stopped;
        const int notApplied = TacAutoUpgrader::NotApplied;
        QTest::newRow("tampered file") << "tampered" << QStringList{UpgradeMessages::notAuthentic("Pkg.cab")}
                                       << stopped;
        QTest::newRow("tampered file, whole-file hashes only")
            << "tampered-whole-only" << QStringList{UpgradeMessages::notAuthentic("Pkg.cab")} << stopped;
        QTest::newRow("longer than signed") << "longer" << QStringList{UpgradeMessages::notAuthentic("Pkg.cab")}
                                            << stopped;
        QTest::newRow("truncated transfer") << "cut" << QStringList{UpgradeMessages::connectionLost()} << stopped;
        QTest::newRow("stalled transfer") << "stall" << QStringList{UpgradeMessages::connectionLost()} << stopped;
        // Ten bytes a second never meets the minimum rate, though bytes keep coming.
        QTest::newRow("a byte now and then") << "trickle" << QStringList{UpgradeMessages::connectionLost()}
                                             << stopped;
        QTest::newRow("an error page sent as the file")
            << "html-page" << QStringList{UpgradeMessages::notAuthentic("Pkg.cab")} << stopped;
        QTest::newRow("missing file, stop") << "missing-stop"
                                            << QStringList{UpgradeMessages::fileNotFetched(404, "Pkg.cab")}
                                            << stopped;
        QTest::newRow("missing file, go on")
            << "missing-go-on"
            << QStringList{UpgradeMessages::fileNotFetched(404, "Pkg.cab"), UpgradeMessages::notApplied()}
            << notApplied;
        QTest::newRow("package leaving the folder")
            << "escaping-cab" << QStringList{UpgradeMessages::packageNotApplied()} << notApplied;
        QTest::newRow("switch fails") << "switch-fails" << QStringList{UpgradeMessages::notInstalled()}
                                      << notApplied;
        QTest::newRow("forged information file") << "forged-info" << QStringList{}
                                                 << int(TacAutoUpgrader::NoUpdate);
        QTest::newRow("unsigned information file") << "unsigned-info" << QStringList{}
                                                   << int(TacAutoUpgrader::NoUpdate);
        // The maker's own file for the distribution, served as the console's.
        QTest::newRow("the distribution's information file")
            << "distribution-info" << QStringList{} << int(TacAutoUpgrader::NoUpdate);
    }

    void refusalsLeaveTheRunningReleaseIntact()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        QFETCH(int, result);
        QList<ReleaseFile> files = release();
        if (how == "escaping-cab") {
            // The package is files[1]; the escaping name keeps its length (both 11 bytes), so the
            // CAB stays well formed, and it is set before serveRelease, so the signed hashes match
            // it and only unpacking can refuse it.
            files[1].bytes = renameCabEntry(makeCab({{"aa/evil.txt", "evil", localTime(2023, 1, 1, 0, 0, 0)}}),
                                            QByteArray("aa\\evil.txt"), QByteArray("..\\evil.txt"));
        }
        // serveRelease signs the true files; the branches below then overwrite what the server
        // sends for the package or the information file.
        const QString info = serveRelease(*m_server, "/tallyra", "25", files,
                                          how == "tampered-whole-only" ? Hashes::WholeOnly : Hashes::Both);
        const QString pkg = "/tallyra/Pkg.cab";
        if (how.startsWith("tampered")) {
            QByteArray bytes = files[1].bytes;
            // Flips one bit in the middle of the package, so its length still matches but its hash
            // does not.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            m_server->serve(pkg, bytes, 200, "application/octet-stream");
        } else if (how == "longer") {
            // One byte more than the signed length.
            m_server->serve(pkg, files[1].bytes + "x", 200, "application/octet-stream");
        } else if (how == "cut") {
            // The transfer breaks off halfway through the package.
            m_server->cut(pkg, files[1].bytes, files[1].bytes.size() / 2);
        } else if (how == "stall") {
            m_server->stall(pkg);
        } else if (how == "trickle") {
            m_server->trickle(pkg, files[1].bytes, 100);
        } else if (how == "html-page") {
            m_server->serve(pkg, "<html><body>Service unavailable</body></html>", 200, "text/html");
        } else if (how.startsWith("missing")) {
            m_server->remove(pkg);
            // Cancel to the missing-file message stops the upgrade before notes.txt is requested;
            // Ok goes on to notes.txt and then reports the release as not applied.
            TMessageBox::setNextAnswer(how == "missing-stop" ? TMessageBox::Cancel : TMessageBox::Ok);
        } else if (how == "switch-fails") {
            // Refuses file operation 1 of the switch, so the switch fails after it has begun and
            // must put the old release back.
            m_up->setMoveHook([](std::size_t move) { return move != 1; });
        } else if (how == "forged-info") {
            QByteArray forged = signedInfo(infoText("25", m_server->url("/tallyra"), files));
            // The version is raised after signing, so the signature no longer matches the text.
            forged.replace("#Version=25", "#Version=26");
            m_server->serve("/tallyra/TallyraAuth.inf", forged);
        } else if (how == "distribution-info") {
            // Correctly signed by the maker, but bound to the distribution's information file, not
            // the console's.
            m_server->serve("/tallyra/TallyraAuth.inf",
                            signedInfo(infoText("25", m_server->url("/tallyra"), files, kDistributionBinding)));
        } else if (how == "unsigned-info") {
            m_server->serve("/tallyra/TallyraAuth.inf", infoText("25", m_server->url("/tallyra"), files));
        }
        m_up->setInfoFileURL(info);
        QCOMPARE(finish(), result);
        QCOMPARE(TMessageBox::shownTexts(), messages);
        // Whatever the refusal, the folder holds the old release exactly, nothing restarts and the
        // work folder is gone.
        QCOMPARE(treeOf(m_dir->path()), kOld);
        QVERIFY(m_restarts.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("TallyraAuth.update"))); // nothing of it is kept
        if (how == "missing-go-on")
            QCOMPARE(m_server->requestCount("/tallyra/notes.txt"), 1); // the next file was still fetched
        if (how == "missing-stop")
            QCOMPARE(m_server->requestCount("/tallyra/notes.txt"), 0);
    }

    void failingHandlersAreSwallowed()
    {
        // Handlers that throw at every call must neither stop nor break the upgrade; the unpacked
        // form proves the package was still installed.
        m_up->setInfoFileURL(serveRelease(*m_server, "/tallyra", "25", release()));
        m_up->OnFileStart = [](const QString&) { throw std::runtime_error("handler"); };
        m_up->OnProgress = [](int, int, int, int, qint64) { throw std::runtime_error("handler"); };
        m_up->OnFileDone = [](const QString&) -> bool { throw std::runtime_error("handler"); };
        QCOMPARE(finish(), int(TacAutoUpgrader::Installed));
        QCOMPARE(readFile(m_dir->filePath("Forms/store/main.xml")), QByteArray("<form/>"));
    }

    void methodTwoOpensOnlyWebAddresses_data()
    {
        // Method 2 sends the user to an address in the browser; only http and https addresses may
        // be opened.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://127.0.0.1:9/release.html" << true;
        QTest::newRow("https") << "https://127.0.0.1:9/release.html" << true;
        QTest::newRow("a local program") << "file:///bin/sh" << false;
        QTest::newRow("a bare path") << "/bin/sh" << false;
    }

    void methodTwoOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        BrowserStub browser;
        // The stub takes these schemes, so nothing outside the test is opened and every address
        // the upgrader hands over is recorded.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &browser, "open");
        // A hand-written information file listing no files, only an address and method 2, bound to
        // the console like the others.
        m_server->serve("/tallyra/TallyraAuth.inf",
                        signedInfo("#version=25\r\n#url=" + address.toUtf8() + "\r\n#method=2\r\n" + kConsoleBinding));
        m_up->setInfoFileURL(m_server->url("/tallyra/TallyraAuth.inf"));
        QCOMPARE(finish(), int(opened ? TacAutoUpgrader::OpenedInBrowser : TacAutoUpgrader::NoUpdate));
        QCOMPARE(browser.opened, opened ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
        QCOMPARE(treeOf(m_dir->path()), kOld);
        // The handlers are removed so the stub, which goes at the end of this function, is not
        // used by later tests.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    void aStartAfterAnInterruptedSwitchRestoresTheOldRelease()
    {
        // A staged release with a new executable and a file the old release lacks.
        const QString work = m_dir->filePath("TallyraAuth.update");
        QVERIFY(writeFile(work + "/stage/TallyraAuth", "new console"));
        QVERIFY(writeFile(work + "/stage/Forms/list.xml", "<list/>"));
        const platform::ReleaseFolders folders{m_dir->path().toStdString(), (work + "/stage").toStdString(),
                                               (work + "/backup").toStdString(),
                                               (work + "/journal.txt").toStdString()};
        std::string error;
        const QString console = m_dir->filePath("TallyraAuth");
        // The hook throws once the new executable is in place, so the switch stops midway and the
        // exception leaves switchRelease.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 platform::switchRelease(folders, error, nullptr, [&console](std::size_t) {
                                     // The new executable is in place, the rest not yet.
                                     if (readFile(console) == "new console")
                                         throw std::runtime_error("power cut");
                                     return true;
                                 }));
        QCOMPARE(readFile(console), QByteArray("new console"));

        // The next start's upgrader, given the folder, finds the interrupted switch, restores the
        // old release file for file and removes the work folder.
        TacAutoUpgrader started;
        started.setInstallFolder(m_dir->path());
        QCOMPARE(treeOf(m_dir->path()), kOld);
        QVERIFY(!QFileInfo::exists(work));
    }

    // Where the console cannot replace itself (Windows), the checked release
    // stays staged and the switch helper is copied beside it, ready to be
    // started; without a helper the installer is told and nothing changes.
    void aHandedOverSwitchLeavesTheConsoleFolderAsItIs_data()
    {
        QTest::addColumn<bool>("helperInstalled");
        QTest::newRow("helper installed") << true;
        QTest::newRow("no helper") << false;
    }

    void aHandedOverSwitchLeavesTheConsoleFolderAsItIs()
    {
        QFETCH(bool, helperInstalled);
        Tree before = kOld;
        if (helperInstalled) {
            before.insert("TallyraAuthSwitch", "switch helper");
            QVERIFY(writeFile(m_dir->filePath("TallyraAuthSwitch"), "switch helper"));
        }
        // Makes the upgrader hand the switch over as where the console cannot replace itself,
        // instead of switching itself.
        m_up->setHandsOverSwitch(true);
        m_up->setInfoFileURL(serveRelease(*m_server, "/tallyra", "25", release()));
        const int result = finish();
        QCOMPARE(treeOf(m_dir->path()), before);
        const UpdateRelease::Folders folders(m_dir->path());
        if (helperInstalled) {
            // With a helper, the upgrade counts as installed and asks for one restart, while the
            // console folder is untouched and the helper's copy and the staged release wait in the
            // work folder.
            QCOMPARE(result, int(TacAutoUpgrader::Installed));
            QCOMPARE(readFile(folders.work() + "/TallyraAuthSwitch"), QByteArray("switch helper"));
            QCOMPARE(readFile(folders.stage() + "/TallyraAuth"), m_console);
            QCOMPARE(readFile(folders.stage() + "/Forms/store/main.xml"), QByteArray("<form/>"));
            QCOMPARE(m_restarts.size(), 1);
            QVERIFY(TMessageBox::shownTexts().isEmpty());
        } else {
            // Without a helper nothing is staged, the result is not applied and the one message
            // says the release was not installed.
            QCOMPARE(result, int(TacAutoUpgrader::NotApplied));
            QVERIFY(!QFileInfo::exists(folders.stage()));
            QCOMPARE(TMessageBox::shownTexts().size(), 1);
            QCOMPARE(TMessageBox::shownTexts().first(), UpgradeMessages::notInstalled());
        }
    }

private:
    QList<ReleaseFile> release() const
    {
        // The order here is the order the files are fetched in; refusal rows change the package,
        // files[1].
        return {{"TallyraAuth", m_console}, {"Pkg.cab", m_package}, {"notes.txt", "notes"}};
    }

    int finish()
    {
        // The spy is attached before Upgrade() starts, and the first argument of the first
        // emission is the result; -1 stands for 30 seconds without any.
        QSignalSpy done(m_up.get(), &TacAutoUpgrader::UpgradeFinished);
        m_up->Upgrade();
        if (!done.wait(30000))
            return -1;
        return done.first().first().toInt();
    }

    // Made once in initTestCase and shared by every test.
    QByteArray m_package;
    QByteArray m_console;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TacAutoUpgrader> m_up;
    // Filled by the restarter set in init(), cleared before each test.
    QStringList m_restarts;
};

// Runs every private slot in order, with init() before and cleanup() after each test.
QTEST_MAIN(TestAutoUpgrader)
#include "tst_autoupgrader.moc"
