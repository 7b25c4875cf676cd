/*
 * Checks that the version reader finds a file-version record in raw bytes and in files built by
 * the fixtures: bare records, a false bare key ahead of a real one, damaged or truncated records,
 * PE and ELF files, and records lying across a read seam. versionOf and readsFiles both reduce the
 * optional result to dotted text or "none", so each data row compares one string. readsFiles and
 * recordAcrossReadChunks write their bytes into the shared temporary folder and go through
 * readFileVersion rather than the in-memory scanner.
 */
#include "platform/VersionResource.h"
#include "VersionFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using fixtures::Version;

namespace {

// An absent result becomes "none"; otherwise formatFileVersion gives the dotted four-part text.
QString versionOf(const QByteArray& bytes)
{
    const auto v = platform::findFileVersion(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                             std::size_t(bytes.size()));
    return v ? QString::fromStdString(platform::formatFileVersion(*v)) : QStringLiteral("none");
}

} // namespace

class TestVersionResource : public QObject
{
    Q_OBJECT

private slots:
    void findsRecordInBytes_data();
    void findsRecordInBytes();
    void readsFiles_data();
    void readsFiles();
    void recordAcrossReadChunks();

private:
    QTemporaryDir m_dir;
};

void TestVersionResource::findsRecordInBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // The record most rows embed; rows that build their own state the version they expect.
    const QByteArray rec = fixtures::versionRecord({23, 6, 1, 24});
    QTest::newRow("record alone") << rec << "23.6.1.24";
    QTest::newRow("record at odd offset") << QByteArray(13, 'x') + rec << "23.6.1.24";
    // A string constant holding the key (as the reader's own binary may) is
    // passed over and the real record further on is found.
    QTest::newRow("bare key first") << QByteArray(3, 'x') + fixtures::bareKey() + QByteArray(200, 'y') + rec
                                    << "23.6.1.24";
    // Only the first 20 bytes of the key come first, so a scan must not treat a partial match as
    // failure and must still reach the whole record after it.
    QTest::newRow("partial key before a record")
        << fixtures::bareKey().left(20) + fixtures::versionRecord({1, 2, 3, 4}) << "1.2.3.4";
    QTest::newRow("first of two records") << rec + fixtures::versionRecord({1, 0, 0, 0}) << "23.6.1.24";
    // The same record with its signature value changed is rejected outright, not read with other
    // parts.
    QTest::newRow("wrong signature")
        << fixtures::versionRecord({1, 2, 3, 4}, {9, 9, 9, 9}, 52, 0xFEEF04BEu) << "none";
    QTest::newRow("no fixed info (value length 0)")
        << fixtures::versionRecord({1, 2, 3, 4}, {9, 9, 9, 9}, 0) << "none";
    // The record is found once its first 92 bytes are present; with 91 it is not.
    QTest::newRow("record cut short") << rec.left(40 + 51) << "none";
    QTest::newRow("record complete up to fixed info") << rec.left(40 + 52) << "23.6.1.24";
    QTest::newRow("empty") << QByteArray() << "none";
    QTest::newRow("no key") << QByteArray(4096, 'V') << "none";
}

void TestVersionResource::findsRecordInBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(versionOf(bytes), expected);
}

void TestVersionResource::readsFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // The second version is the product version; the reader must report the file version instead.
    QTest::newRow("PE resource, file version not product version")
        << fixtures::peWithVersionResource(fixtures::versionRecord({23, 6, 1, 24}, {23, 0, 0, 0}))
        << "23.6.1.24";
    QTest::newRow("ELF with record") << fixtures::elfWithRecord(fixtures::versionRecord({1, 0, 0, 0}))
                                     << "1.0.0.0";
    // Each part reaches 65535 and prints in decimal without wrapping.
    QTest::newRow("largest parts")
        << fixtures::elfWithRecord(fixtures::versionRecord({65535, 65535, 65535, 65535}))
        << "65535.65535.65535.65535";
    QTest::newRow("without record") << fixtures::elfWithRecord(fixtures::bareKey()) << "none";
    QTest::newRow("empty file") << QByteArray() << "none";
}

void TestVersionResource::readsFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QVERIFY(m_dir.isValid());
    // Each row gets a file of its own in the shared m_dir, named after its data tag with spaces
    // replaced.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(fixtures::writeFile(path, bytes));
    const auto v = platform::readFileVersion(path.toStdString());
    QCOMPARE(v ? QString::fromStdString(platform::formatFileVersion(*v)) : QStringLiteral("none"),
             expected);
}

// The file is read in pieces of 64 KiB, so 1 MiB is one of their seams; a
// record lying across a seam, or a false key there, must be handled as
// anywhere else.
void TestVersionResource::recordAcrossReadChunks()
{
    QVERIFY(m_dir.isValid());
    const int seam = 1 << 20;
    const QByteArray rec = fixtures::versionRecord({4, 3, 2, 1});
    // Each offset starts the bare key that many bytes ahead of the seam, so the key or the record
    // after it crosses the seam at a different point.
    for (int before : {1, 6, 30, 41, 91}) {
        QByteArray bytes(seam - before, 'z');
        bytes += fixtures::bareKey(); // false hit right at the seam
        bytes += rec;
        bytes += QByteArray(seam, 'z');
        const QString path = m_dir.filePath(QStringLiteral("big%1").arg(before));
        QVERIFY(fixtures::writeFile(path, bytes));
        const auto v = platform::readFileVersion(path.toStdString());
        QVERIFY2(v, qPrintable(QStringLiteral("record at seam - %1 not found").arg(before)));
        QCOMPARE(QString::fromStdString(platform::formatFileVersion(*v)), QStringLiteral("4.3.2.1"));
    }

    // Missing files and folders have no version.
    QVERIFY(!platform::readFileVersion(m_dir.filePath(QStringLiteral("absent")).toStdString()));
    // A folder is passed as the path here.
    QVERIFY(!platform::readFileVersion(m_dir.path().toStdString()));
}

QTEST_GUILESS_MAIN(TestVersionResource)
#include "tst_VersionResource.moc"
