// The information file: entries, addresses, version order, what a signed
// (or not signed) file offers, and the hash that binds the files to it.
#include "UpdateTestSupport.h"
#include "update/InfoFile.h"
#include "update/ReleaseSignature.h"
#include "update/UpdateRelease.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace updatetest;

// Tests for the information file parser, version ordering, the release offer decision, local file
// names and the two file hashes.
class TestInfoFile : public QObject
{
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The rows show the entry rules: the key matches in any case and anywhere in a line, the
        // value stops at a tab or line end with the CR left out, and the first match wins.
        QTest::newRow("as written") << "#Version=25\r\n" << "#version" << "25";
        QTest::newRow("any case") << "#VERSION=26\n" << "#version" << "26";
        QTest::newRow("anywhere in a line") << "junk #method=2 more\n" << "#method" << "2 more";
        QTest::newRow("up to a tab") << "#version=27\tcomment\n" << "#version" << "27";
        QTest::newRow("last line without end") << "x\n#version=28" << "#version" << "28";
        QTest::newRow("first of two") << "#version=1\n#version=2\n" << "#version" << "1";
        // "#versions=" does not count as "#version", so the key has to be followed right away by
        // "=".
        QTest::newRow("absent") << "#versions=3\n" << "#version" << QString();
        QTest::newRow("empty value") << "#version=\r\n" << "#version" << "";
    }

    void entries()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(InfoFileEntry(text, key), value);
        // An absent entry gives a null string while "#version=" gives an empty one, and callers
        // can tell the two apart.
        QCOMPARE(InfoFileEntry(text, key).isNull(), value.isNull());
    }

    void addressesEndAtTheFirstGap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        // Addresses come from #url or #url0 and then #url1, #url2 and so on, with the key in any
        // case.
        QTest::newRow("#url then numbers") << "#url=http://a/0\n#url1=http://a/1\n#url2=http://a/2\n"
                                           << QStringList{"http://a/0", "http://a/1", "http://a/2"};
        QTest::newRow("#url0") << "#URL0=http://a/0\n#Url1=http://a/1\n" << QStringList{"http://a/0", "http://a/1"};
        QTest::newRow("gap") << "#url0=http://a/0\n#url2=http://a/2\n" << QStringList{"http://a/0"};
        // The numbers are matched whole, so #url10 does not fill the #url1 slot and the list stops
        // after #url0.
        QTest::newRow("#url10 is not #url1") << "#url0=http://a/0\n#url10=http://a/10\n" << QStringList{"http://a/0"};
        // Without #url or #url0 the list is empty, even though #url1 is present.
        QTest::newRow("none") << "#version=25\n#url1=http://a/1\n" << QStringList{};
    }

    void addressesEndAtTheFirstGap()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        QStringList got;
        for (const TUpdateFile& f : ParseInfoFile(text).files)
            got << f.url;
        QCOMPARE(got, urls);
    }

    void messageRunsOverLines()
    {
        // Braces let a message run over lines; they are dropped and the CRLF inside is kept.
        const TUpdateInfo info = ParseInfoFile(QStringLiteral("#message={first\r\nsecond}\r\n#method=2\r\n"));
        QCOMPARE(info.message, QStringLiteral("first\r\nsecond"));
        // #method=2 means the release opens in a browser, while 1 or no method does not.
        QVERIFY(info.opensInBrowser());
        QVERIFY(!ParseInfoFile(QStringLiteral("#method=1")).opensInBrowser());
        QVERIFY(!ParseInfoFile(QStringLiteral("")).opensInBrowser());
    }

    void versionsCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("24 = 24") << "24" << "24" << 0;
        QTest::newRow("25 > 24") << "25" << "24" << 1;
        QTest::newRow("9 < 10 as numbers") << "9" << "10" << -1;
        QTest::newRow("parts: 1.10 > 1.9") << "1.10" << "1.9" << 1;
        // Parts are compared as numbers, with missing parts counted as 0, so "24" equals "24.0.0".
        QTest::newRow("missing parts are 0") << "24" << "24.0.0" << 0;
        QTest::newRow("four parts") << "23.6.1.25" << "23.6.1.24" << 1;
        QTest::newRow("leading zeros") << "024" << "24" << 0;
        // When any part is not a number the strings are compared as text: '9' is after '1', so
        // "9a" sorts after "10".
        QTest::newRow("text when a part is no number") << "9a" << "10" << 1;
        // As text "1..2" and "1.1" agree up to the second character, then '.' comes before '1',
        // giving -1.
        QTest::newRow("text for an empty part") << "1..2" << "1.1" << -1;
        // Five parts also fall back to text, so "1.0.0.0.0" sorts before "2".
        QTest::newRow("text for five parts") << "1.0.0.0.0" << "2" << -1;
    }

    void versionsCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int got = CompareVersions(a, b);
        // Only the sign of CompareVersions matters, so it is folded to -1, 0 or 1.
        QCOMPARE(got < 0 ? -1 : got > 0 ? 1 : 0, order);
        const int back = CompareVersions(b, a);
        // Swapping the arguments must turn the sign around, which checks that the order is
        // antisymmetric.
        QCOMPARE(back < 0 ? -1 : back > 0 ? 1 : 0, -order);
    }

    void offers_data()
    {
        const QList<ReleaseFile> one{{QStringLiteral("TallyraAuth"), QByteArrayLiteral("new console")}};
        // offers() runs as version 24 of the console, so this release with version 25 and one file
        // is the case that should be offered.
        const QByteArray base = infoText(QStringLiteral("25"), QStringLiteral("http://127.0.0.1:3030/tallyra"), one);
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<bool>("available");
        QTest::newRow("25 is offered") << signedInfo(base) << true;
        QTest::newRow("24 is not") << signedInfo(infoText("24", "http://h/t", one)) << false;
        QTest::newRow("an older release, signed") << signedInfo(infoText("23", "http://h/t", one)) << false;
        QTest::newRow("no address") << signedInfo(infoText("25", "http://h/t", {})) << false;
        QTest::newRow("unsigned") << base << false;
        QTest::newRow("signed by another key") << signedInfo(base, strangerKey()) << false;
        QByteArray forged = signedInfo(base);
        // The number is changed after signing, so the signature no longer covers the bytes.
        forged.replace("#Version=25", "#Version=95");
        QTest::newRow("number changed after signing") << forged << false;
        QTest::newRow("entry added after the signature") << signedInfo(base) + "#url1=http://evil/x\r\n" << false;
        QByteArray twice = signedInfo(base);
        // A copy of the signature and everything after it is put at the front, so the file carries
        // two signatures.
        twice.prepend(twice.mid(twice.indexOf("#signature=")));
        QTest::newRow("two signatures") << twice << false;
        QByteArray noHash = base;
        // Renaming both hash keys leaves the file listed without any hash while the result is
        // still properly signed.
        noHash.replace("#hash0=", "#hush0=").replace("#treehash0=", "#treehush0=");
        QTest::newRow("a file without its hashes") << signedInfo(noHash) << false;
        QTest::newRow("the tree hash alone")
            << signedInfo(infoText("25", "http://h/t", one, kConsoleBinding, Hashes::TreeOnly)) << true;
        QTest::newRow("the whole file's hash alone")
            << signedInfo(infoText("25", "http://h/t", one, kConsoleBinding, Hashes::WholeOnly)) << true;
        QByteArray badTree = infoText("25", "http://h/t", one, kConsoleBinding, Hashes::TreeOnly);
        // Putting "zz" in front makes the tree hash not hex.
        badTree.replace("#treehash0=", "#treehash0=zz");
        QTest::newRow("a tree hash that is not hex") << signedInfo(badTree) << false;
        QTest::newRow("not an http address") << signedInfo(infoText("25", "file:///etc", one)) << false;
        // "..%2Fx" decodes to "../x", a name that climbs out of the install folder.
        QTest::newRow("a name that climbs") << signedInfo(infoText("25", "http://h/t", {{"..%2Fx", "x"}})) << false;
        // Each program's information file is bound to it inside the signed bytes.
        QTest::newRow("the distribution's file") << signedInfo(infoText("25", "http://h/t", one, kDistributionBinding))
                                                 << false;
        // An empty binding leaves the signed text without a product.
        QTest::newRow("no product named") << signedInfo(infoText("25", "http://h/t", one, "")) << false;
        QTest::newRow("the console's product, another file name")
            << signedInfo(infoText("25", "http://h/t", one, "#product=console\r\n#infofile=Other.inf\r\n")) << false;
        // The information file's name is matched without regard to letter case.
        QTest::newRow("the file name in other letter case")
            << signedInfo(infoText("25", "http://h/t", one, "#product=console\r\n#infofile=tallyraauth.INF\r\n"))
            << true;
        QByteArray swapped = signedInfo(infoText("25", "http://h/t", one, kDistributionBinding));
        // Five trailing spaces keep "console" the same length as "distribution", so only the
        // signed content changes and not the layout.
        swapped.replace("#product=distribution", "#product=console     ");
        QTest::newRow("product changed after signing") << swapped << false;
        // A #method=2 release only points the browser at a page, so it is offered without any file
        // hash.
        QTest::newRow("browser release needs no hash")
            << signedInfo("#version=25\r\n#url=http://h/page.html\r\n#method=2\r\n" + kConsoleBinding) << true;
    }

    void offers()
    {
        QFETCH(QByteArray, info);
        QFETCH(bool, available);
        // The arguments are the file's bytes, the maker's public key, the running version "24",
        // and the product and information file this program expects.
        const UpdateRelease::Offer offer = UpdateRelease::evaluate(info, makerKey().publicKey, QStringLiteral("24"),
                                                                   InfoProduct::Console, InfoProduct::ConsoleInfoFile);
        QVERIFY2(offer.available == available, qPrintable(offer.reason));
        // The reason must be empty exactly when the release is offered, so every refusal explains
        // itself.
        QCOMPARE(offer.reason.isEmpty(), available);
    }

    void aConsoleWithoutKeyAcceptsNothing()
    {
        const QByteArray info = signedInfo(infoText("25", "http://h/t", {{"TallyraAuth", "x"}}));
        // With an empty public key even a properly signed release is refused.
        QVERIFY(!UpdateRelease::evaluate(info, QByteArray(), QStringLiteral("24"), InfoProduct::Console,
                                          InfoProduct::ConsoleInfoFile)
                     .available);
    }

    void localNames()
    {
        // The local name is the last path segment with the query dropped.
        QCOMPARE(UpdateRelease::installName(QStringLiteral("http://h/dir/TallyraAuth.exe?x=1")),
                 QStringLiteral("TallyraAuth.exe"));
        // Percent escapes are decoded as UTF-8, so %ED%95%9C gives 한.
        QCOMPARE(UpdateRelease::installName(QStringLiteral("http://h/dir/%ED%95%9C.txt")), QStringLiteral("한.txt"));
        // Each of these gives an empty name: no last segment, an encoded backslash with "..", an
        // encoded drive colon, "..", or a name ending in ".update".
        for (const char* bad : {"http://h/dir/", "http://h/a%5C..%5Cb", "http://h/C%3Ax", "http://h/..",
                                "http://h/TallyraAuth.update"})
            QVERIFY2(UpdateRelease::installName(QLatin1String(bad)).isEmpty(), bad);
        // A ".cab" name counts as a package in any case, with or without ".upd" after it, while
        // another ".upd" file does not.
        QVERIFY(UpdateRelease::isPackage(QStringLiteral("/x/Pkg.cab.upd")));
        QVERIFY(UpdateRelease::isPackage(QStringLiteral("/x/PKG.CAB")));
        QVERIFY(!UpdateRelease::isPackage(QStringLiteral("/x/TallyraAuth.exe.upd")));
    }

    // The files' hash is the maker's BLAKE2b-256 (libsodium's generichash,
    // which the release tool's hashes have always been) however a transfer
    // cuts the bytes: around the 128-byte blocks, the held-back last block,
    // an empty file, pieces of one byte and pieces larger than the file.
    void fileHashIsLibsodiumsWhateverThePieces()
    {
        QByteArray data(300000, Qt::Uninitialized);
        // A fixed seed gives the same data every run; 300000 bytes are 75000 whole 32-bit words,
        // so fillRange fills every byte.
        QRandomGenerator(22).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        QVERIFY(ReleaseSignature::initialise());
        // The lengths sit around BLAKE2b's 128-byte block, where an incremental hash must hold
        // back the last full block until it knows no more input follows.
        for (const qsizetype length : {0, 1, 127, 128, 129, 255, 256, 257, 1000, 300000}) {
            // The expected value is libsodium's one-shot generichash over the same first bytes.
            QByteArray expected(crypto_generichash_BYTES, '\0');
            crypto_generichash(reinterpret_cast<unsigned char*>(expected.data()), size_t(expected.size()),
                               reinterpret_cast<const unsigned char*>(data.constData()), quint64(length), nullptr, 0);
            for (const qsizetype piece : {1, 7, 127, 128, 129, 1000, 65536, 1 << 20}) {
                ReleaseSignature::FileHash hash;
                // The last piece is cut to what is left by qMin, and a length of 0 calls add
                // never.
                for (qsizetype at = 0; at < length; at += piece)
                    hash.add(data.constData() + at, qMin(piece, length - at));
                QVERIFY2(hash.result() == expected, qPrintable(QStringLiteral("%1 bytes in pieces of %2").arg(length).arg(piece)));
            }
        }
    }

    // The tree hash as update/README.md defines it, computed here with
    // libsodium's one-shot calls: what the release tool lists and what the
    // console's download computes must not drift from it, or releases already
    // published stop installing. Around the piece size, and an empty file.
    void treeHashIsTheDocumentedTree()
    {
        constexpr qsizetype Piece = 1 << 20;
        // The tree piece size must be 1 MiB.
        QCOMPARE(ReleaseSignature::TreePieceBytes, Piece);
        QByteArray data(3 * Piece + 5, Qt::Uninitialized);
        QRandomGenerator(24).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
        QVERIFY(ReleaseSignature::initialise());
        // The personal string is padded with NULs to libsodium's fixed personalisation length.
        const auto personal = [](const char* name) {
            QByteArray p(crypto_generichash_blake2b_PERSONALBYTES, '\0');
            p.replace(0, qsizetype(qstrlen(name)), name);
            return p;
        };
        const QByteArray piecePersonal = personal("TallyraPiece");
        const QByteArray treePersonal = personal("TallyraTree");
        const auto blake = [](const QByteArray& bytes, const QByteArray& personalBytes) {
            QByteArray out(32, '\0');
            // Each tree node is an unkeyed, unsalted 32-byte BLAKE2b with a personal string that
            // keeps piece hashes and root hashes apart.
            crypto_generichash_blake2b_salt_personal(
                reinterpret_cast<unsigned char*>(out.data()), 32, reinterpret_cast<const unsigned char*>(bytes.constData()),
                quint64(bytes.size()), nullptr, 0, nullptr,
                reinterpret_cast<const unsigned char*>(personalBytes.constData()));
            return out;
        };
        QTemporaryDir dir;
        for (const qsizetype length : {qsizetype(0), qsizetype(1), Piece - 1, Piece, Piece + 1, 3 * Piece + 5}) {
            const QByteArray bytes = data.left(length);
            QByteArray rootInput;
            // The root input opens with the file length and then the piece size, each as 8
            // little-endian bytes; a 1-byte file gives 01 and seven zeros, then 00 00 10 00 00 00
            // 00 00.
            for (const quint64 v : {quint64(length), quint64(Piece)})
                for (int i = 0; i < 8; ++i)
                    rootInput.append(char((v >> (8 * i)) & 0xff));
            // The 32-byte hash of each 1 MiB piece follows in order: none for an empty file, and
            // four for 3 MiB + 5 bytes, the last covering 5 bytes.
            for (qsizetype at = 0; at < length; at += Piece)
                rootInput += blake(bytes.mid(at, Piece), piecePersonal);
            const QByteArray expected = blake(rootInput, treePersonal);

            const QString path = dir.filePath(QString::number(length));
            QVERIFY(writeFile(path, bytes));
            const QString what = QStringLiteral("%1 bytes").arg(length);
            // hashFile with the Tree role and the test helper treeHashOf must both match the hash
            // built here.
            QVERIFY2(ReleaseSignature::hashFile(path, ReleaseSignature::HashRole::Tree) == expected, qPrintable(what));
            QVERIFY2(treeHashOf(bytes) == expected, qPrintable(what));
            // The default hashFile must differ from the tree hash.
            QVERIFY2(ReleaseSignature::hashFile(path) != expected, qPrintable(what));
        }
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestInfoFile)
#include "tst_infofile.moc"
