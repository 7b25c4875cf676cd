// CAB packages made by gcab, unpacked through libmspack.
#include "UpdateTestSupport.h"
#include "update/CabArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace updatetest;

// Tests for TCabArchive, each building a CAB in a temporary folder, unpacking it into a target
// folder and checking the files, their times and the error text.
class TestCabArchive : public QObject
{
    Q_OBJECT

private slots:
    void unpacksTheTreeWithItsDates()
    {
        // At 300000 bytes this entry runs over many of the CAB format's 32 KiB data blocks, so
        // unpacking has to join blocks instead of reading one.
        const QByteArray big(300000, 'z');
        // Every time has an even second because CAB entries keep DOS dates, which count seconds in
        // steps of two; odd seconds would not come back unchanged.
        const QByteArray cab = makeCab({{"readme.txt", "new readme", localTime(2023, 6, 20, 18, 0, 2)},
                                        {"Data/forms/store.xml", "<store/>", localTime(2022, 1, 2, 3, 4, 6)},
                                        {"Data/big.bin", big, localTime(2021, 12, 31, 23, 59, 58)}});
        QVERIFY(!cab.isEmpty());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("pkg.cab"), cab));
        // The old file is 25 bytes and the new one 10, so a leftover tail would show if unpacking
        // overwrote without truncating.
        QVERIFY(writeFile(dir.filePath("target/readme.txt"), "old readme that is longer"));

        TCabArchive archive;
        archive.setArchiveFile(dir.filePath("pkg.cab"));
        archive.setTargetFolder(dir.filePath("target"));
        QVERIFY2(archive.ExtractAll(), qPrintable(archive.errorString()));

        QCOMPARE(readFile(dir.filePath("target/readme.txt")), QByteArray("new readme"));
        QCOMPARE(readFile(dir.filePath("target/Data/forms/store.xml")), QByteArray("<store/>"));
        QCOMPARE(readFile(dir.filePath("target/Data/big.bin")), big);
        QCOMPARE(QFileInfo(dir.filePath("target/readme.txt")).lastModified(), localTime(2023, 6, 20, 18, 0, 2));
        QCOMPARE(QFileInfo(dir.filePath("target/Data/forms/store.xml")).lastModified(), localTime(2022, 1, 2, 3, 4, 6));
        QCOMPARE(QFileInfo(dir.filePath("target/Data/big.bin")).lastModified(), localTime(2021, 12, 31, 23, 59, 58));
        // Three entries went in, so extractedFiles must list exactly three.
        QCOMPARE(archive.extractedFiles().size(), 3);
    }

    // gcab stores "aa/evil.txt" as "aa\evil.txt"; the name is then changed
    // in place to one that would leave the folder or is no name at all.
    void namesLeavingTheFolderOrNotInTheCodePageRefuseThePackage_data()
    {
        // Each row is an 11-byte replacement name, the length of "aa\evil.txt", and the text the
        // error must contain.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("why");
        const QString leaves = QStringLiteral("would leave");
        QTest::newRow("parent") << QByteArray("..\\evil.txt") << leaves;
        QTest::newRow("parent with slash") << QByteArray("../evil.txt") << leaves;
        QTest::newRow("absolute") << QByteArray("\\a\\evil.txt") << leaves;
        // The length is given because the literal holds a NUL that a plain char pointer would end
        // at.
        QTest::newRow("drive letter") << QByteArray("C:evil.txt\0", 11) << leaves;
        QTest::newRow("climbing later") << QByteArray("a\\..\\..\\e.t") << leaves;
        QTest::newRow("dots Windows drops") << QByteArray("...\\evil.tx") << leaves;
        QTest::newRow("empty part") << QByteArray("a\\\\evil.txt") << leaves;
        // 0xC7 0xD1 is one Korean character (see koreanNamesKeepTheirFolders), so the 0x5C after
        // it is a real separator and the ".." still climbs.
        QTest::newRow("Korean name climbing") << QByteArray("\xC7\xD1\\..\\evilx") << leaves;
        // Code page 949 has no character 0x81 0x5C (0x5C is never a second
        // byte), nor one that ends after its first byte.
        const QString notInCodePage = QStringLiteral("not valid in the code page");
        // 0x81 is a lead byte here and 0x5C cannot follow it, so the name must be refused instead
        // of being read as "aa", an odd byte and a folder break.
        QTest::newRow("no such pair") << QByteArray("aa\x81\\evil.tx") << notInCodePage;
        // 0xB1 is a lead byte with only NUL padding after it, so the last character is cut in
        // half.
        QTest::newRow("half a character at the end") << QByteArray("evil.txt\xB1\0\0", 11) << notInCodePage;
    }

    void namesLeavingTheFolderOrNotInTheCodePageRefuseThePackage()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, why);
        const QDateTime when = localTime(2023, 1, 1, 0, 0, 0);
        // The harmless entry comes first: it must not be unpacked either.
        QByteArray cab = makeCab({{"first.txt", "harmless", when}, {"aa/evil.txt", "evil", when}});
        QVERIFY(!cab.isEmpty());
        // left(11) and leftJustified make the new name exactly 11 bytes (longer names cut, shorter
        // ones padded with NULs), so the in-place change keeps every other offset in the cabinet.
        cab = renameCabEntry(cab, QByteArray("aa\\evil.txt", 11), name.left(11).leftJustified(11, '\0'));
        QVERIFY(!cab.isEmpty());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("pkg.cab"), cab));
        // Making the target two levels deep lets the checks below see a file that escaped to
        // "inner" or to the temporary folder itself.
        QVERIFY(QDir().mkpath(dir.filePath("inner/target")));

        TCabArchive archive;
        archive.setArchiveFile(dir.filePath("pkg.cab"));
        archive.setTargetFolder(dir.filePath("inner/target"));
        QVERIFY(!archive.ExtractAll());
        QVERIFY2(archive.errorString().contains(why), qPrintable(archive.errorString()));
        // The target must stay empty, hidden entries included, so "first.txt" was not written
        // before the bad name was found.
        QVERIFY(QDir(dir.filePath("inner/target")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(!QFileInfo::exists(dir.filePath("inner/evil.txt")));
        QVERIFY(!QFileInfo::exists(dir.filePath("evil.txt")));
    }

    // Names made on Korean Windows: code page 949, where 0x5C separates folders.
    void koreanNamesKeepTheirFolders()
    {
        QByteArray cab = makeCab({{"aa/evil.txt", "contents", localTime(2023, 1, 1, 0, 0, 0)}});
        // The replacement is cut to 11 bytes, the length of the name it replaces, keeping the
        // entry's size in the cabinet unchanged.
        cab = renameCabEntry(cab, QByteArray("aa\\evil.txt"), QByteArray("\xC7\xD1\\\xB1\xDB.txt\0\0\0", 11));
        QVERIFY(!cab.isEmpty());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("pkg.cab"), cab));
        TCabArchive archive;
        archive.setArchiveFile(dir.filePath("pkg.cab"));
        archive.setTargetFolder(dir.filePath("target"));
        QVERIFY2(archive.ExtractAll(), qPrintable(archive.errorString()));
        // The 949 pairs decode to 한 and 글 and the 0x5C between them became a folder, so the file
        // lands one folder deep under a Unicode name.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("target/한/글.txt"))), QByteArray("contents"));
    }

    void damagedArchivesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a cab") << QByteArray("MZ this is an executable");
        QTest::newRow("empty") << QByteArray();
        const QByteArray cab = makeCab({{"a.bin", QByteArray(100000, 'a'), localTime(2023, 1, 1, 0, 0, 0)}});
        // The 100000-byte entry makes half the cabinet end inside the compressed data, not inside
        // the header.
        QTest::newRow("truncated") << cab.left(cab.size() / 2);
    }

    void damagedArchivesFail()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("pkg.cab"), bytes));
        TCabArchive archive;
        archive.setArchiveFile(dir.filePath("pkg.cab"));
        archive.setTargetFolder(dir.filePath("target"));
        QVERIFY(!archive.ExtractAll());
        // Every failure must come with some error text as well as the false result.
        QVERIFY(!archive.errorString().isEmpty());
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestCabArchive)
#include "tst_cabarchive.moc"
