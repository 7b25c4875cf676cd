#include "platform/FileContents.h"
#include "platform/ProfileFile.h"
#include "ProfileFileCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace profile = platform::profile;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::string str(const QByteArray& b) { return b.toStdString(); }

QByteArray bytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

// Root reads a file without read permission; that case cannot be shown then.
bool readPermissionBinds(const QString& dir)
{
    const QString probe = dir + QStringLiteral("/probe");
    if (!write(probe, "x"))
        return false;
    ::chmod(QFile::encodeName(probe).constData(), 0200);
    QFile f(probe);
    const bool denied = !f.open(QIODevice::ReadOnly);
    QFile::remove(probe);
    return denied;
}

} // namespace

class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void findsValues_data();
    void findsValues();
    void cutsLongValues();
    void setsValues_data();
    void setsValues();
    void rejectsNamesThatCannotReadBack();
    void writesFileAtomically();
    void failedWriteChangesNothing();
    void permissionsAndLinks();
    void concurrentWritersKeepEveryKey();

private:
    QTemporaryDir m_dir;
};

void TestProfileFile::findsValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");
    for (const auto& c : profilecases::kFind)
        QTest::newRow(c.tag) << bytes(c.text) << bytes(c.section) << bytes(c.key) << c.found << bytes(c.value);
}

void TestProfileFile::findsValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    const auto v = profile::findValue(str(text), str(section), str(key));
    QCOMPARE(v.has_value(), found);
    if (found)
        QCOMPARE(QByteArray::fromStdString(*v), value);
}

void TestProfileFile::cutsLongValues()
{
    const QByteArray exact(2047, 'a');
    auto v = profile::findValue(str("[S]\r\nK=" + exact + "bbb\r\n"), "S", "K");
    QCOMPARE(QByteArray::fromStdString(*v), exact);

    // A character that would be split at the limit is left out whole.
    const QByteArray head(2046, 'a');
    v = profile::findValue(str("[S]\r\nK=" + head + "\xEA\xB0\x80\r\n"), "S", "K");
    QCOMPARE(QByteArray::fromStdString(*v), head);
}

void TestProfileFile::setsValues_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    for (const auto& c : profilecases::kSet)
        QTest::newRow(c.tag) << bytes(c.before) << bytes(c.section) << bytes(c.key) << bytes(c.value) << bytes(c.after);
}

void TestProfileFile::setsValues()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const std::string out = profile::setValue(str(before), str(section), str(key), str(value));
    QCOMPARE(QByteArray::fromStdString(out), after);
    // What was written reads back (flattened as written).
    QCOMPARE(QByteArray::fromStdString(profile::findValue(out, str(section), str(key)).value_or("<absent>")),
             QByteArray::fromStdString(profile::flattenValue(str(value))).trimmed());
}

void TestProfileFile::rejectsNamesThatCannotReadBack()
{
    QVERIFY(m_dir.isValid());
    const std::string path = m_dir.filePath(QStringLiteral("names.ini")).toStdString();
    for (const auto& bad : profilecases::kBadNames)
        QVERIFY(!profile::writeString(path, bad.section, bad.key, "v"));
    QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
}

void TestProfileFile::writesFileAtomically()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TallyraAuth.Ini"));
    const std::string p = path.toStdString();

    std::string value = "unchanged";
    QCOMPARE(profile::readString(p, "SERVER3", "IP", value), profile::ReadResult::Absent);
    QCOMPARE(value, std::string("unchanged"));

    QVERIFY(profile::writeString(p, "SERVER3", "IP", "0.0.0.0"));
    QVERIFY(profile::writeString(p, "SERVER3", "PORT", "0"));
    QVERIFY(profile::writeString(p, "SERVER3", "SID", ""));
    QCOMPARE(readAll(path), QByteArray("[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n"));
    QCOMPARE(profile::readString(p, "server3", "sid", value), profile::ReadResult::Found);
    QCOMPARE(value, std::string());

    // Nothing but the file and the writers' lock file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("TallyraAuth.Ini"), QStringLiteral("TallyraAuth.Ini.lock")}));
}

void TestProfileFile::failedWriteChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A regular file where a folder should be: nothing can be created below it,
    // whoever runs the test.
    const QString blocker = dir.filePath(QStringLiteral("notafolder"));
    QVERIFY(write(blocker, "keep"));
    const std::string inside = (blocker + QStringLiteral("/TallyraAuth.Ini")).toStdString();
    std::string value;
    QCOMPARE(profile::readString(inside, "SERVER3", "IP", value), profile::ReadResult::Absent);
    QVERIFY(!profile::writeString(inside, "SERVER3", "IP", "1"));
    QCOMPARE(readAll(blocker), QByteArray("keep"));

    // A folder where the file should be is neither read nor replaced.
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(profile::readString(folder.toStdString(), "S", "K", value), profile::ReadResult::Unreadable);
    QVERIFY(!profile::writeString(folder.toStdString(), "S", "K", "v"));
    QVERIFY(QFileInfo(folder).isDir());

    // A read-only file keeps its contents, for root as well: the write bits say
    // read-only whoever runs the console.
    const QString ro = dir.filePath(QStringLiteral("ro.ini"));
    QVERIFY(write(ro, "[S]\r\nA=1\r\n"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    QVERIFY(!profile::writeString(ro.toStdString(), "S", "A", "2"));
    QVERIFY(!platform::replaceFileContents(ro.toStdString(), "x"));
    QCOMPARE(readAll(ro), QByteArray("[S]\r\nA=1\r\n"));

    // A read-only folder: no file appears, and no temporary or lock file either.
    for (const QString& name : {QStringLiteral("x.ini"), QStringLiteral("kept.ini")}) {
        const QString roDir = dir.filePath(QStringLiteral("rodir"));
        QVERIFY(QDir().mkpath(roDir));
        const QString file = roDir + QLatin1Char('/') + name;
        const bool existing = name == QStringLiteral("kept.ini");
        if (existing)
            QVERIFY(write(file, "[S]\r\nK=1\r\n"));
        ::chmod(QFile::encodeName(roDir).constData(), 0555);
        QVERIFY2(!profile::writeString(file.toStdString(), "S", "K", "v"), qPrintable(name));
        ::chmod(QFile::encodeName(roDir).constData(), 0755);
        QCOMPARE(QDir(roDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 existing ? QStringList{name} : QStringList());
        if (existing)
            QCOMPARE(readAll(file), QByteArray("[S]\r\nK=1\r\n"));
        QDir(roDir).removeRecursively();
    }

    if (!readPermissionBinds(dir.path()))
        QSKIP("running as root, who reads any file: the unreadable case cannot be shown");
    // An unreadable file is not replaced.
    ::chmod(QFile::encodeName(ro).constData(), 0200);
    QCOMPARE(profile::readString(ro.toStdString(), "S", "A", value), profile::ReadResult::Unreadable);
    QVERIFY(!profile::writeString(ro.toStdString(), "S", "B", "2"));
    ::chmod(QFile::encodeName(ro).constData(), 0644);
    QCOMPARE(readAll(ro), QByteArray("[S]\r\nA=1\r\n"));
}

void TestProfileFile::permissionsAndLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString path = dir.filePath(QStringLiteral("mode.ini"));
    QVERIFY(write(path, "[S]\r\nA=1\r\n"));
    ::chmod(QFile::encodeName(path).constData(), 0640);
    QVERIFY(platform::replaceFileContents(path.toStdString(), "[S]\r\nA=2\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);

    // A link is followed: its target gets the new contents, the link stays.
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(path, link));
    QVERIFY(profile::writeString(link.toStdString(), "S", "B", "3"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(path), QByteArray("[S]\r\nA=2\r\nB=3\r\n"));

    // A link that leads nowhere is reported, not replaced by a file of its own;
    // nor is the missing target created behind it.
    const QString gone = dir.filePath(QStringLiteral("gone.ini"));
    const QString loop = dir.filePath(QStringLiteral("loop.ini"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing/x.ini")), gone));
    QVERIFY(QFile::link(loop, loop));
    for (const QString& dangling : {gone, loop}) {
        QVERIFY2(!profile::writeString(dangling.toStdString(), "S", "K", "v"), qPrintable(dangling));
        QVERIFY2(!platform::replaceFileContents(dangling.toStdString(), "x"), qPrintable(dangling));
        QVERIFY(QFileInfo(dangling).isSymLink());
    }
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

// Writers in separate processes, each storing keys of its own as fast as it can:
// every write that returned true is in the file at the end. Without a lock
// across the read-modify-rename, a writer renames its copy over keys that
// another wrote in between.
void TestProfileFile::concurrentWritersKeepEveryKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("shared.ini")).toStdString();
    constexpr int kWriters = 4;
    constexpr int kKeys = 100;

    int start[2];
    QCOMPARE(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // Only the platform layer below here: no Qt in the child.
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) < 0)
                ::_exit(100);
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                const std::string n = std::to_string(w) + "_" + std::to_string(k);
                failures += !profile::writeString(path, w % 2 ? "ODD" : "EVEN", "K" + n, "v" + n);
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]); // every child reads end-of-file at once: they start together

    for (const pid_t pid : children) {
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0); // every write acknowledged
    }

    std::string text;
    QCOMPARE(platform::readWholeFile(path, text), platform::FileRead::Ok);
    QStringList lost;
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string n = std::to_string(w) + "_" + std::to_string(k);
            if (profile::findValue(text, w % 2 ? "ODD" : "EVEN", "K" + n) != "v" + n)
                lost << QString::fromStdString("K" + n);
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 keys lost, e.g. %3")
                                            .arg(lost.size()).arg(kWriters * kKeys).arg(lost.value(0))));
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_ProfileFile.moc"
