/*
 * Checks that TVelUtils::GetVersion joins the four parts of a version record with dots, in PE and
 * ELF images built by the fixtures. A file with no record, an empty file, a missing file, a folder
 * and an empty path each give 0.0.0.0. Two more cases read real binaries: the built console and
 * this test's own executable.
 */
#include "support/VelUtils.h"
#include "VersionFixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestVelUtils : public QObject
{
    Q_OBJECT

private slots:
    void versionOfFiles_data();
    void versionOfFiles();
    void consoleExecutable();
    void readerOwnBinaryHasNoVersion();
};

void TestVelUtils::versionOfFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("PE") << fixtures::peWithVersionResource(fixtures::versionRecord({23, 6, 1, 24}, {1, 1, 1, 1}))
                        << "23.6.1.24";
    QTest::newRow("ELF 1.0.0.0") << fixtures::elfWithRecord(fixtures::versionRecord({1, 0, 0, 0})) << "1.0.0.0";
    QTest::newRow("largest parts")
        << fixtures::elfWithRecord(fixtures::versionRecord({65535, 65535, 65535, 65535}))
        << "65535.65535.65535.65535";
    // An ELF image with bytes but no record still reads as 0.0.0.0.
    QTest::newRow("no record") << fixtures::elfWithRecord(QByteArray("no version here")) << "0.0.0.0";
    QTest::newRow("empty file") << QByteArray() << "0.0.0.0";
}

void TestVelUtils::versionOfFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TallyraAuth.exe"));
    QVERIFY(fixtures::writeFile(path, bytes));
    TVelUtils utils;
    QCOMPARE(utils.GetVersion(path), expected);

    QCOMPARE(utils.GetVersion(dir.filePath(QStringLiteral("missing.exe"))), QStringLiteral("0.0.0.0"));
    QCOMPARE(utils.GetVersion(dir.path()), QStringLiteral("0.0.0.0"));
    QCOMPARE(utils.GetVersion(QString()), QStringLiteral("0.0.0.0"));
}

// The build stamps the console's own executable; its version is the console's.
void TestVelUtils::consoleExecutable()
{
    // The path is built from TALLYRA_BINARY_DIR; if no regular file is there, the test is skipped
    // rather than failed.
    const QString exe = qEnvironmentVariable("TALLYRA_BINARY_DIR") + QStringLiteral("/TallyraAuth");
    if (!QFileInfo(exe).isFile())
        QSKIP("the console executable has not been built");
    QCOMPARE(TVelUtils().GetVersion(exe), QStringLiteral("23.6.1.24"));
}

// This test links the reader; nothing in it may pass for a record.
void TestVelUtils::readerOwnBinaryHasNoVersion()
{
    // The running test binary links the reader, so it holds the reader's code and constants but
    // must still read as having no version.
    QCOMPARE(TVelUtils().GetVersion(QCoreApplication::applicationFilePath()), QStringLiteral("0.0.0.0"));
}

QTEST_GUILESS_MAIN(TestVelUtils)
#include "tst_VelUtils.moc"
