#include "platform/FileContents.h"
#include "platform/ProfileFile.h"
#include "ProfileFileCases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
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

// Root ignores permission bits; permission tests cannot show anything then.
bool permissionsBind(const QString& dir)
{
    const QString probe = dir + QStringLiteral("/probe");
    QDir().mkpath(probe);
    ::chmod(QFile::encodeName(probe).constData(), 0555);
    const bool denied = !write(probe + QStringLiteral("/x"), "x");
    ::chmod(QFile::encodeName(probe).constData(), 0755);
    QDir(probe).removeRecursively();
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

    // Nothing but the file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TallyraAuth.Ini")});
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

    if (!permissionsBind(dir.path()))
        QSKIP("running as a user that permission bits do not stop (root): the read-only cases cannot be shown");

    // A read-only file keeps its contents; an unreadable one is not replaced.
    const QString ro = dir.filePath(QStringLiteral("ro.ini"));
    QVERIFY(write(ro, "[S]\r\nA=1\r\n"));
    ::chmod(QFile::encodeName(ro).constData(), 0444);
    QVERIFY(!profile::writeString(ro.toStdString(), "S", "A", "2"));
    QCOMPARE(readAll(ro), QByteArray("[S]\r\nA=1\r\n"));
    ::chmod(QFile::encodeName(ro).constData(), 0200);
    QCOMPARE(profile::readString(ro.toStdString(), "S", "A", value), profile::ReadResult::Unreadable);
    QVERIFY(!profile::writeString(ro.toStdString(), "S", "B", "2"));
    ::chmod(QFile::encodeName(ro).constData(), 0644);
    QCOMPARE(readAll(ro), QByteArray("[S]\r\nA=1\r\n"));

    // A read-only folder: no file appears, and no temporary file either.
    const QString roDir = dir.filePath(QStringLiteral("rodir"));
    QVERIFY(QDir().mkpath(roDir));
    ::chmod(QFile::encodeName(roDir).constData(), 0555);
    QVERIFY(!profile::writeString((roDir + QStringLiteral("/x.ini")).toStdString(), "S", "K", "v"));
    QVERIFY(QDir(roDir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ::chmod(QFile::encodeName(roDir).constData(), 0755);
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
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_ProfileFile.moc"
