// The release tool as the maker runs it: a key pair, then releases published
// by the convention, each one fetched and checked by the console's upgrader.
#include "HttpTestServer.h"
#include "UpdateTestSupport.h"
#include "VersionFixtures.h"
#include "support/MessageBox.h"
#include "update/AutoUpgrader.h"
#include "update/InfoFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace updatetest;

// m_dir lasts the whole case, so the keys and the web folder carry over between tests and their
// declaration order matters: release 25 is published first, then 26, then 27, and the refusals are
// judged against what is already published.
class TestReleaseTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // keygen writes the secret and public key files into keys/.
        QCOMPARE(run({"keygen", key("secret"), key("public")}), 0);
        // The secret key file must not be readable by group or others.
        QCOMPARE(QFileInfo(key("secret")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // The public key is read back from its text form and must have the full key length.
        m_public = ReleaseSignature::keyFromText(readFile(key("public")), ReleaseSignature::PublicKeyBytes);
        QCOMPARE(m_public.size(), ReleaseSignature::PublicKeyBytes);
        // A release key is never overwritten.
        QVERIFY(run({"keygen", key("secret"), key("other")}) != 0);
    }

    void publishesByTheConvention()
    {
        QVERIFY(writeConsole("build25/TallyraAuth", 25));
        QVERIFY(writeFile(m_dir.filePath("build25/Pkg.cab"),
                          makeCab({{"Forms/a.xml", "<a/>", QDateTime::currentDateTime()}})));
        QCOMPARE(publish({"build25/TallyraAuth", "build25/Pkg.cab"}), 0);

        const QDir web(m_dir.filePath("web"));
        // Publishing one console and one package yields five files: the console, a byte-for-byte
        // copy as the distribution, the package, and one information file for each program.
        for (const char* name : {"TallyraAuth", "TallyraAuthDistrib", "Pkg.cab", "TallyraAuth.inf",
                                 "TallyraAuthDistrib.inf"})
            QVERIFY2(web.exists(QLatin1String(name)), name);
        QCOMPARE(readFile(web.filePath("TallyraAuthDistrib")), readFile(web.filePath("TallyraAuth")));
        const TUpdateInfo info = published("TallyraAuth.inf");
        QCOMPARE(info.version, QStringLiteral("25"));
        QCOMPARE(info.files.size(), 2);
        // A file's address is the --url prefix followed by its name.
        QCOMPARE(info.files[0].url, QStringLiteral("http://127.0.0.1:3030/tallyra/TallyraAuth"));
        QCOMPARE(published("TallyraAuthDistrib.inf").version, QStringLiteral("25"));
        QCOMPARE(published("TallyraAuthDistrib.inf").files[0].url,
                 QStringLiteral("http://127.0.0.1:3030/tallyra/TallyraAuthDistrib"));

        // The console of release 24 is offered exactly this release.
        HttpTestServer server;
        // Every published file is served under /tallyra/ as the upgrader would find it.
        for (const QString& name : web.entryList(QDir::Files))
            server.serve("/tallyra/" + name, readFile(web.filePath(name)), 200, "application/octet-stream");
        TacAutoUpgrader up;
        up.setVersionControl(TacAutoUpgrader::byNumber);
        up.setVersionNumber(QStringLiteral("24"));
        up.setTrustedKey(m_public);
        up.setInfoFileURL(server.url("/tallyra/TallyraAuth.inf"));
        // Release 25 is offered to build 24, but not to build 25 itself.
        QVERIFY(up.CheckUpdate());
        up.setVersionNumber(QStringLiteral("25"));
        QVERIFY(!up.CheckUpdate());

        // Each file is signed for its own program and name: the distribution's,
        // served in place of the console's, offers the console nothing.
        QCOMPARE(published("TallyraAuth.inf").product, InfoProduct::Console);
        QCOMPARE(published("TallyraAuthDistrib.inf").product, InfoProduct::Distribution);
        // The distribution's information file, served at the console's address, is signed for the
        // other product, so even build 24 is offered nothing.
        server.serve("/tallyra/TallyraAuth.inf", readFile(web.filePath("TallyraAuthDistrib.inf")), 200,
                     "application/octet-stream");
        up.setVersionNumber(QStringLiteral("24"));
        QVERIFY(!up.CheckUpdate());
    }

    void theNextReleaseTakesTheNextNumber()
    {
        // Only the console is published, and the information file lists just it, carrying none of
        // release 25's files forward.
        QVERIFY(writeConsole("build26/TallyraAuth", 26));
        QCOMPARE(publish({"build26/TallyraAuth"}), 0);
        QCOMPARE(published("TallyraAuth.inf").version, QStringLiteral("26"));
        QCOMPARE(published("TallyraAuth.inf").files.size(), 1);
    }

    void refusesWhatBreaksTheConvention_data()
    {
        QTest::addColumn<QStringList>("args");
        // After 26, a console built as 25 does not match the next number; --number 26 is not newer
        // than 26; the last names a missing file.
        QTest::newRow("an executable of another number") << QStringList{"build25/TallyraAuth"};
        QTest::newRow("a number not newer") << QStringList{"--number", "26", "build25/Pkg.cab"};
        QTest::newRow("a file that is not there") << QStringList{"build25/none"};
    }

    void refusesWhatBreaksTheConvention()
    {
        QFETCH(QStringList, args);
        // A refused publish must leave the published information file byte for byte as it was.
        const QByteArray before = readFile(m_dir.filePath("web/TallyraAuth.inf"));
        QVERIFY(publish(args) != 0);
        QCOMPARE(readFile(m_dir.filePath("web/TallyraAuth.inf")), before);
    }

    void refusesASecretKeyOthersMayRead()
    {
        // With read for others added the tool refuses; with owner read and write only, the same
        // build publishes as 27.
        QFile::setPermissions(key("secret"), QFile::permissions(key("secret")) | QFileDevice::ReadOther);
        QVERIFY(writeConsole("build27/TallyraAuth", 27));
        QVERIFY(publish({"build27/TallyraAuth"}) != 0);
        QFile::setPermissions(key("secret"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(publish({"build27/TallyraAuth"}), 0);
    }

    // The Windows package's folder as one release: its own files one by one,
    // its sub-folders in one package, and a console of the last release ends
    // up with exactly that folder (the package crosses a data block's end and
    // holds a Korean name).
    void publishesAFolderLaidOutAsThePackage()
    {
        // Build 28 follows release 27 published by the test before.
        QVERIFY(writeConsole("tree/TallyraAuth", 28));
        QByteArray plugin(70000, '\0');
        // Byte i holds the low 8 bits of i*7, so byte 37 holds 259 mod 256 = 3, and the file's
        // content is not one repeated byte.
        for (int i = 0; i < plugin.size(); ++i)
            plugin[i] = char(i * 7);
        QVERIFY(writeFile(m_dir.filePath("tree/Qt6Core.dll"), "library"));
        QVERIFY(writeFile(m_dir.filePath("tree/platforms/qwindows.dll"), plugin));
        QVERIFY(writeFile(m_dir.filePath("tree/translations/번역.qm"), "ko"));
        QVERIFY(writeFile(m_dir.filePath("tree/empty/none.txt"), ""));
        // Published where a test server serves it.
        HttpTestServer server;
        const QDir web(m_dir.filePath("web-tree"));
        // The server is made first so that its own address is the published prefix.
        QCOMPARE(run({"publish", "--key", key("secret"), "--url", server.url("/tallyra"), "--out", web.path(),
                      "--tree", m_dir.filePath("tree")}),
                 0);
        for (const QString& name : web.entryList(QDir::Files))
            server.serve("/tallyra/" + name, readFile(web.filePath(name)), 200, "application/octet-stream");
        QByteArray body;
        // The signature is checked with the maker's public key, and only the signed body is
        // parsed.
        QCOMPARE(ReleaseSignature::verifyInfoFile(readFile(web.filePath("TallyraAuth.inf")), m_public, &body),
                 ReleaseSignature::InfoCheck::Valid);
        const TUpdateInfo info = ParseInfoFile(QString::fromUtf8(body));
        QCOMPARE(info.version, QStringLiteral("28"));
        QStringList names;
        for (const TUpdateFile& f : info.files)
            names << f.url.section('/', -1);
        // Top-level files are listed one by one and all sub-folders travel in one package.
        QCOMPARE(names, (QStringList{"Qt6Core.dll", "TallyraAuth", "TallyraAuthFolders.cab"}));

        TMessageBox::setAutoAnswer(true); // a failure is told, not waited on
        // The console starts at release 27 with a site file the release does not contain.
        QTemporaryDir console;
        QVERIFY(writeFile(console.filePath("TallyraAuth"), "release 27"));
        QVERIFY(writeFile(console.filePath("TallyraAuth.site"), "settings"));
        QStringList restarts;
        const auto up = consoleUpgrader(console.path(), &restarts);
        up->setVersionNumber(QStringLiteral("27"));
        up->setTrustedKey(m_public);
        up->setInfoFileURL(server.url("/tallyra/TallyraAuth.inf"));
        // The spy is attached before Upgrade starts so that the finish signal cannot be missed.
        QSignalSpy done(up.get(), &TacAutoUpgrader::UpgradeFinished);
        up->Upgrade();
        QVERIFY(done.wait(30000));
        // The signal's first argument is the outcome, and it must be Installed.
        QCOMPARE(done.first().first().toInt(), int(TacAutoUpgrader::Installed));
        // The console must end with exactly the published folder, plus its own site file, which
        // the upgrade keeps.
        Tree expected = treeOf(m_dir.filePath("tree"));
        expected.insert("TallyraAuth.site", "settings");
        QCOMPARE(treeOf(console.path()), expected);
    }

private:
    QString key(const QString& name) const { return m_dir.filePath("keys/" + name); }

    // The build number goes into the fourth part of 23.6.1.x, which the tool reads as the release
    // number.
    bool writeConsole(const QString& rel, int build)
    {
        QDir().mkpath(QFileInfo(m_dir.filePath(rel)).path());
        return fixtures::writeFile(m_dir.filePath(rel),
                                   fixtures::elfWithRecord(fixtures::versionRecord({23, 6, 1, std::uint16_t(build)})));
    }

    // The tool runs from TALLYRA_BINARY_DIR with m_dir as working folder, so relative paths
    // resolve there; a timeout or crash gives -1, so only a normal exit's code is compared.
    int run(const QStringList& args)
    {
        QDir().mkpath(m_dir.filePath("keys"));
        QProcess tool;
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QDir(qEnvironmentVariable("TALLYRA_BINARY_DIR")).filePath("tallyra-release"), args);
        if (!tool.waitForFinished(30000))
            return -1;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    int publish(const QStringList& files)
    {
        // Every release goes to the same prefix and web folder, so later tests build on what
        // earlier ones published.
        return run(QStringList{"publish", "--key", key("secret"), "--url", "http://127.0.0.1:3030/tallyra/", "--out",
                               m_dir.filePath("web")}
                   + files);
    }

    TUpdateInfo published(const QString& name)
    {
        QByteArray body;
        // A file that fails the signature check yields an empty TUpdateInfo, so a failed
        // comparison shows up on its fields.
        if (ReleaseSignature::verifyInfoFile(readFile(m_dir.filePath("web/" + name)), m_public, &body)
            != ReleaseSignature::InfoCheck::Valid)
            return {};
        return ParseInfoFile(QString::fromUtf8(body));
    }

    QTemporaryDir m_dir;
    QByteArray m_public;
};

QTEST_MAIN(TestReleaseTool)
#include "tst_releasetool.moc"
