// The switch from the installed release to a staged one: all of it or none,
// whenever it is interrupted.
#include "UpdateTestSupport.h"
#include "platform/ReleaseSwitch.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace updatetest;

namespace {

// The data file is absent from the new release, so a switch must leave it as it is.
const Tree kOld{{"TallyraAuth", "old console"}, {"readme.txt", "old readme"}, {"Data/TYRA_SVR.FDB", "pos data"}};
const Tree kNew{{"TallyraAuth", "new console"}, {"readme.txt", "new readme"}, {"Forms/store/main.xml", "<form/>"},
                {"Forms/list.xml", "<list/>"}};

// base is taken by value and over's entries replace equal keys: merged(kOld, kNew) has 5 entries,
// "TallyraAuth" is "new console" and the data file is kept.
Tree merged(Tree base, const Tree& over)
{
    for (auto it = over.begin(); it != over.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// The journal, 2 folders, the backup's folder, 2 replaced files (a link and a
// rename each), 2 new files, the journal again.
constexpr std::size_t kSteps = 11;

// Thrown from the move hook to stand for the process dying mid-switch; it is the only exception
// the test catches.
struct Crash : std::runtime_error
{
    Crash()
        : std::runtime_error("killed")
    {
    }
};

} // namespace

class TestReleaseSwitch : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh directory, with the old release installed at its root and the new one
    // staged under TallyraAuth.update/stage.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        for (auto it = kOld.begin(); it != kOld.end(); ++it)
            QVERIFY(writeFile(install(it.key()), it.value()));
        for (auto it = kNew.begin(); it != kNew.end(); ++it)
            QVERIFY(writeFile(install("TallyraAuth.update/stage/" + it.key()), it.value()));
    }

    void switchesAndKeepsTheOldUntilTheNewStarted()
    {
        std::string error;
        std::vector<std::string> moved;
        // moved receives one entry per staged file, four here.
        QVERIFY2(platform::switchRelease(folders(), error, &moved), error.c_str());
        // This holds while the backup still holds the old console, so treeOf leaves the update's
        // folder out of the tree it returns.
        QCOMPARE(treeOf(m_dir->path()), merged(kOld, kNew));
        QCOMPARE(moved.size(), size_t(kNew.size()));
        // The replaced files wait in the backup until the new release confirms.
        QCOMPARE(readFile(install("TallyraAuth.update/backup/TallyraAuth")), QByteArray("old console"));
        // The next start, finding the switch complete, confirms it, which deletes backup and
        // journal; a second recovery then has nothing to do and changes nothing.
        QCOMPARE(platform::recoverRelease(folders()), platform::ReleaseRecovery::Confirmed);
        QVERIFY(!QFileInfo::exists(install("TallyraAuth.update/backup")));
        QVERIFY(!QFileInfo::exists(install("TallyraAuth.update/journal.txt")));
        QCOMPARE(platform::recoverRelease(folders()), platform::ReleaseRecovery::None);
        QCOMPARE(treeOf(m_dir->path()), merged(kOld, kNew));
    }

    // Each step of the switch in turn fails, or the process dies there.
    void interruptedAtEveryStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("crash");
        // 11 steps, each failing and each killed, give 22 rows.
        for (int step = 0; step < int(kSteps); ++step) {
            QTest::addRow("step %d fails", step) << step << false;
            QTest::addRow("killed at step %d", step) << step << true;
        }
    }

    void interruptedAtEveryStep()
    {
        QFETCH(int, step);
        QFETCH(bool, crash);
        std::size_t moves = 0;
        // The hook is asked before each move with its zero-based index; moves records the last
        // index plus one so the test can prove the switch stopped there and asked nothing more.
        const platform::ReleaseMoveHook hook = [&](std::size_t move) {
            moves = move + 1;
            if (int(move) == step) {
                if (crash)
                    throw Crash();
                return false;
            }
            return true;
        };
        std::string error;
        bool switched = false;
        try {
            // A refused step must make switchRelease undo its own work and return false; after a
            // Crash, switched stays false.
            switched = platform::switchRelease(folders(), error, nullptr, hook);
        } catch (const Crash&) {
            // As after a power cut: the next start finds the journal.
            // (Before the journal is written nothing has changed.)
            QCOMPARE(platform::recoverRelease(folders()),
                     step == 0 ? platform::ReleaseRecovery::None : platform::ReleaseRecovery::RolledBack);
        }
        QVERIFY(!switched);
        // For step 3 the hook saw indices 0 to 3 and none after.
        QCOMPARE(int(moves), step + 1);
        // Failed or killed, the old tree is back, the new-only Forms folder is gone, no journal
        // remains, and a later start finds nothing to recover.
        QCOMPARE(treeOf(m_dir->path()), kOld);
        QVERIFY(!QFileInfo::exists(install("Forms")));
        QVERIFY(!QFileInfo::exists(install("TallyraAuth.update/journal.txt")));
        QCOMPARE(platform::recoverRelease(folders()), platform::ReleaseRecovery::None);
    }

    void theLastStepCompletesTheSwitch()
    {
        std::string error;
        // The hook allows indices 0 to 10, so the switch completes only if it asks about no more
        // than kSteps moves.
        QVERIFY(platform::switchRelease(folders(), error, nullptr, [](std::size_t move) { return move < kSteps; }));
        QCOMPARE(treeOf(m_dir->path()), merged(kOld, kNew));
    }

    void aNewReleaseThatCannotStartIsUndone()
    {
        std::string error;
        QVERIFY(platform::switchRelease(folders(), error));
        // After a successful switch, undo restores the old tree from the backup.
        QVERIFY(platform::undoRelease(folders()));
        QCOMPARE(treeOf(m_dir->path()), kOld);
    }

    void refusesWhatCannotBeInstalled_data()
    {
        QTest::addColumn<QString>("staged");
        // A staged file at the installed data folder's path, a staged path through the installed
        // data file, and a file inside the update's own work folder.
        QTest::newRow("a file where a folder is") << "Data";
        QTest::newRow("a folder where a file is") << "Data/TYRA_SVR.FDB/x";
        QTest::newRow("the update's own folder") << "TallyraAuth.update/journal.txt";
    }

    void refusesWhatCannotBeInstalled()
    {
        QFETCH(QString, staged);
        QVERIFY(writeFile(install("TallyraAuth.update/stage/" + staged), "x"));
        std::string error;
        // The switch is refused before any change: error text set, tree untouched, no journal
        // written.
        QVERIFY(!platform::switchRelease(folders(), error));
        QVERIFY(!error.empty());
        QCOMPARE(treeOf(m_dir->path()), kOld);
        QVERIFY(!QFileInfo::exists(install("TallyraAuth.update/journal.txt")));
    }

    void aBrokenJournalIsLeftAlone()
    {
        QVERIFY(writeFile(install("TallyraAuth.update/journal.txt"), "something else\n"));
        // A journal it cannot read is reported as Failed and left in place, and the switch refuses
        // to run while it is there.
        QCOMPARE(platform::recoverRelease(folders()), platform::ReleaseRecovery::Failed);
        std::string error;
        QVERIFY(!platform::switchRelease(folders(), error));
        QCOMPARE(treeOf(m_dir->path()), kOld);
    }

private:
    QString install(const QString& rel) const { return m_dir->filePath(rel); }

    // The root, stage, backup and journal, with the last three under TallyraAuth.update inside the
    // root.
    platform::ReleaseFolders folders() const
    {
        const QString work = install("TallyraAuth.update");
        return {m_dir->path().toStdString(), (work + "/stage").toStdString(), (work + "/backup").toStdString(),
                (work + "/journal.txt").toStdString()};
    }

    // Held by pointer so init can replace it; the previous test's directory is removed when it is.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestReleaseSwitch)
#include "tst_releaseswitch.moc"
