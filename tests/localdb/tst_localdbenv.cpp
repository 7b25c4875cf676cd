// The local database environment against the machine's Firebird server: the read of
// the server's identity, the two searches with their connection test, and the
// saved alias as the server then resolves it.
#include "LocalServer.h"

#include "localdb/LocalDbEnvironment.h"
#include "localdb/LocalDbPanel.h"
#include "localdb/OpenFileDialog.h"
#include "support/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every read failure message must start with this text. readFails also requires more than five
// characters after it, so the message carries the error itself and not just the prefix.
const QString ReadFailed = QStringLiteral("로컬 데이터베이스 환경 읽기 실패:");

// The panel is declared before env, so it is constructed first and env can take its address. Each
// test builds a fresh pair with its own console folder and SYSDBA password.
struct Fixture
{
    TLocalDbPanel panel;
    TLocalDbEnvironment env;
    Fixture(const QString& consoleDir, const QString& password)
        : env(&panel, nullptr, consoleDir, password)
    {
    }
};

// Keeps the server's alias file and writes its content back in place (same file,
// same owner), whatever the test did to it.
struct AliasFileGuard
{
    QString path;
    QByteArray content;
    // Reads the whole file once, at construction. If the file cannot be opened, content stays
    // empty.
    explicit AliasFileGuard(const QString& p) : path(p)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            content = f.readAll();
        }
    }
    // Writes through a truncating open rather than removing and recreating the file, so the same
    // file with its group and permissions stays in place. If the open fails, the file keeps
    // whatever the test left in it.
    ~AliasFileGuard()
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(content);
        }
    }
};

// Returns true only if the open succeeds and every byte is written, so QVERIFY around a call also
// catches short writes.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TestLocalDbEnvironment : public QObject
{
    Q_OBJECT

private:
    // The temporary root holding the Console, Other Pos and pick folders. It is removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_password;
    QString m_console;   // the console's folder, its default database in Data
    QString m_serviceDb; // restaurant division
    QString m_otherDb;   // another division, in a folder with a blank and mixed case
    QString m_notDb;     // a file that is no database
    // Alias-file candidates are written here for the dialog stub to return. Unlike the other
    // folders, it is not opened to the server.
    QString m_pickDir;

    // What Firebird's own tool reports of the server, to compare with the fields.
    QMap<QString, QString> serviceManagerReport()
    {
        // The SYSDBA login reaches fbsvcmgr through the ISC_USER and ISC_PASSWORD environment
        // variables, so the password never appears on the command line.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), m_password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("fbsvcmgr"), {QStringLiteral("localhost:service_mgr"), QStringLiteral("info_server_version"),
                                             QStringLiteral("info_implementation"), QStringLiteral("info_version"),
                                             QStringLiteral("info_get_env")});
        // Waits at most 30 s. If the tool fails or times out, the output is empty and so is the
        // map, which readFillsFields catches by requiring "Server version".
        p.waitForFinished(30000);
        QMap<QString, QString> report;
        for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // Each line is split at its first ": ". Lines without one, or starting with it, are
            // skipped. For example, "  Server version: V" becomes the key "Server version" with
            // the value "V". A repeated key keeps its last value, because QMap::insert replaces.
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            if (colon > 0) {
                report.insert(line.left(colon).trimmed(), line.mid(colon + 2).trimmed());
            }
        }
        return report;
    }

private slots:
    void initTestCase();
    void init();

    void aliasIncludeIsAddedOnce();
    void panelFitsItsPlace();
    void readFails_data();
    void readFails();
    void readFillsFields();
    void readWithoutDefaultDatabase();
    void aliasesSearch_data();
    void aliasesSearch();
    void aliasesDialogFolder_data();
    void aliasesDialogFolder();
    void databaseSearch_data();
    void databaseSearch();
    void saveMakesServerResolveAlias();
    void saveNeedsBothPaths_data();
    void saveNeedsBothPaths();
};

void TestLocalDbEnvironment::initTestCase()
{
    // Both dialog stubs are set to answer without a user before any test can open one.
    TMessageBox::setAutoAnswer(true);
    TOpenFileDialog::setAutoCancel(true);

    QString reason;
    if (!LocalServer::bringUp(reason)) {
        QFAIL(qPrintable(QStringLiteral("local Firebird server not available: ") + reason));
    }
    m_password = LocalServer::sysdbaPassword();
    // Tries a real login on localhost with the same SYSDBA credentials the Fixture uses. A later
    // failure in a test then cannot be a plain refused connection.
    TServerProperties probe;
    // The handler appends the login parameters to the list that fetch hands it.
    probe.setLoginHandler([this](QStringList& p) {
        p << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=") + m_password;
    });
    TServerInfo info;
    QString error;
    if (!probe.fetch(info, error)) {
        QFAIL(qPrintable(QStringLiteral("local Firebird server unreachable on localhost: ") + error));
    }

    QVERIFY(m_dir.isValid());
    // The server's process must be able to pass through every folder on the way to the databases.
    // So the root and each database folder are opened to it, and pick is left out.
    LocalServer::openToServer(m_dir.path());
    QDir root(m_dir.path());
    QVERIFY(root.mkpath(QStringLiteral("Console/Data")));
    QVERIFY(root.mkpath(QStringLiteral("Other Pos")));
    QVERIFY(root.mkpath(QStringLiteral("pick")));
    for (const QString& d : {QStringLiteral("Console"), QStringLiteral("Console/Data"), QStringLiteral("Other Pos")}) {
        LocalServer::openToServer(root.filePath(d));
    }
    m_console = root.filePath(QStringLiteral("Console"));
    // The console's default database, under its Data folder. readFillsFields expects to find it in
    // Info6.
    m_serviceDb = root.filePath(QStringLiteral("Console/Data/TYRA_SVR.FDB"));
    m_otherDb = root.filePath(QStringLiteral("Other Pos/Retail_Db.fdb"));
    m_notDb = root.filePath(QStringLiteral("Other Pos/notes.fdb"));
    m_pickDir = root.filePath(QStringLiteral("pick"));
    // The second argument is the division that LocalServer::division later reads back through the
    // alias. It tells which of the two databases TYRA_SVR resolves to.
    QVERIFY(LocalServer::createPosDatabase(m_serviceDb, QStringLiteral("SERVICE")));
    QVERIFY(LocalServer::createPosDatabase(m_otherDb, QStringLiteral("RETAIL")));
    // 200 copies of a 20-byte line make 4000 bytes. The file carries a database extension but is
    // not a database.
    QVERIFY(writeFile(m_notDb, QByteArray("this is no database\n").repeated(200)));
}

void TestLocalDbEnvironment::init()
{
    // Clears the recorded message boxes and dialogs before every test function and every data row.
    // Counts such as shownTexts().size() then see only that row's own calls.
    TMessageBox::clearShown();
    TOpenFileDialog::clear();
}

// The server reads aliases.conf through one include line, however often the
// script runs; the file stays readable for the server's user.
void TestLocalDbEnvironment::aliasIncludeIsAddedOnce()
{
    QVERIFY(LocalServer::script({QStringLiteral("ensure-alias-include")}));
    QVERIFY(LocalServer::script({QStringLiteral("ensure-alias-include")}));
    // The server's main alias configuration, which must include the alias file.
    QFile conf(QStringLiteral("/etc/firebird/3.0/databases.conf"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    // Lines are compared after trimming, so indentation or a trailing CR still counts as the same
    // include.
    const QByteArray include = "include " + QFile::encodeName(LocalServer::aliasFile());
    int count = 0;
    for (const QByteArray& line : conf.readAll().split('\n')) {
        count += line.trimmed() == include ? 1 : 0;
    }
    QCOMPARE(count, 1);
    const QFileInfo aliases(LocalServer::aliasFile());
    QVERIFY(aliases.isFile());
    // The firebird group with group read permission lets the server's process read the aliases.
    QCOMPARE(aliases.group(), QStringLiteral("firebird"));
    QVERIFY(aliases.permissions() & QFileDevice::ReadGroup);
}

// The panel goes into the right half of an 881 x 173 group; nothing in it may be
// squeezed below what it needs.
void TestLocalDbEnvironment::panelFitsItsPlace()
{
    TLocalDbPanel panel;
    // The panel must fit in 881/2 = 440 pixels of width (integer division) and 173 − 20 = 153
    // pixels of height.
    QVERIFY(panel.width() <= 881 / 2 && panel.height() <= 173 - 20);
    // Equal minimum and maximum sizes mean the panel has a fixed size.
    QVERIFY(panel.minimumSize() == panel.maximumSize());
    // The layout's own minimum must fit inside that fixed size, otherwise some widget would be
    // squeezed.
    const QSize needed = panel.layout()->minimumSize();
    QVERIFY2(needed.width() <= panel.width() && needed.height() <= panel.height(),
             qPrintable(QStringLiteral("layout needs %1x%2").arg(needed.width()).arg(needed.height())));

    // Each of Info1 to Info6 must exist and be read-only, so only the environment's reads and
    // searches change them.
    for (const char* name : {"Info1", "Info2", "Info3", "Info4", "Info5", "Info6"}) {
        auto* e = panel.findChild<QLineEdit*>(QLatin1String(name));
        QVERIFY2(e && e->isReadOnly(), name);
    }
    QCOMPARE(panel.findChild<QPushButton*>(QStringLiteral("BtnAliasesSearch"))->text(), QStringLiteral("찾기"));
    QCOMPARE(panel.findChild<QPushButton*>(QStringLiteral("BtnDBPathSearch"))->text(), QStringLiteral("찾기"));
    QCOMPARE(panel.findChild<QPushButton*>(QStringLiteral("BtnDataBaseSave"))->text(), QStringLiteral("저장"));
}

void TestLocalDbEnvironment::readFails_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("wrongPassword");
    // Port 1 on loopback: nothing listens, as on a computer without a running server.
    QTest::newRow("no server listening") << QStringLiteral("127.0.0.1/1") << false;
    // The right server, but the Fixture is built with a wrong password.
    QTest::newRow("login refused") << QStringLiteral("localhost") << true;
}

// A failed read names the error, leaves the fields alone and switches searching and
// saving off for good: a later successful read does not bring them back.
void TestLocalDbEnvironment::readFails()
{
    QFETCH(QString, server);
    QFETCH(bool, wrongPassword);

    Fixture f(m_console, wrongPassword ? QStringLiteral("not-the-password") : m_password);
    f.panel.Info5->setText(QStringLiteral("/kept/aliases.conf"));
    // The server name is set on the environment's properties object before the read, overriding
    // where the read connects.
    f.env.pFIBServerProperties1().setServerName(server);
    f.env.ReadLocalDBEnvironment();

    // Exactly one message box per failed read.
    QCOMPARE(TMessageBox::shownTexts().size(), 1);
    const QString text = TMessageBox::shownTexts().first();
    QVERIFY2(text.startsWith(ReadFailed) && text.size() > ReadFailed.size() + 5, qPrintable(text));
    QCOMPARE(TMessageBox::shownKinds().first(), 1);
    QVERIFY(f.env.readFailed());
    QVERIFY(!f.panel.BtnAliasesSearch->isEnabled());
    QVERIFY(!f.panel.BtnDBPathSearch->isEnabled());
    QVERIFY(!f.panel.BtnDataBaseSave->isEnabled());
    QCOMPARE(f.panel.Info1->text(), QString());
    // Info5 still holds the text set before the read, so a failed read writes no field.
    QCOMPARE(f.panel.Info5->text(), QStringLiteral("/kept/aliases.conf"));

    // A disabled button does nothing, even when clicked.
    TOpenFileDialog::setNextFile(m_otherDb);
    // QAbstractButton::click does nothing on a disabled button, so no dialog may be recorded.
    f.panel.BtnDBPathSearch->click();
    QCOMPARE(TOpenFileDialog::shownDirs().size(), 0);
    TOpenFileDialog::clear();

    TMessageBox::clearShown();
    f.env.pFIBServerProperties1().setServerName(QStringLiteral("localhost"));
    // Only the unreachable-server row retries. In the other row the environment still holds the
    // wrong password.
    if (!wrongPassword) {
        f.env.ReadLocalDBEnvironment();
        QCOMPARE(TMessageBox::shownTexts(), QStringList());
        QVERIFY(!f.panel.Info1->text().isEmpty());
        // The fields are filled now, but the buttons stay off because readFailed stays set.
        QVERIFY(!f.panel.BtnAliasesSearch->isEnabled());
        QVERIFY(!f.panel.BtnDBPathSearch->isEnabled());
        QVERIFY(!f.panel.BtnDataBaseSave->isEnabled());
    }
}

void TestLocalDbEnvironment::readFillsFields()
{
    // The report is taken first, independently of the environment under test.
    const QMap<QString, QString> report = serviceManagerReport();
    QVERIFY2(report.contains(QStringLiteral("Server version")), "fbsvcmgr gave no report");

    Fixture f(m_console, m_password);
    f.env.ReadLocalDBEnvironment();

    QCOMPARE(TMessageBox::shownTexts(), QStringList());
    QCOMPARE(f.panel.Info1->text(), report.value(QStringLiteral("Server version")));
    QCOMPARE(f.panel.Info2->text(), report.value(QStringLiteral("Server implementation")));
    QCOMPARE(f.panel.Info3->text(), report.value(QStringLiteral("Service Manager Version")));
    // Info3 is centred horizontally.
    QCOMPARE(f.panel.Info3->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The root directory as the server reports it, closing separator and case kept.
    const QString root = report.value(QStringLiteral("Server root"));
    QVERIFY(root.endsWith(QLatin1Char('/')));
    QCOMPARE(f.panel.Info4->text(), root);
    // Info5 is the root with the file name appended directly, which works only because the root
    // ends in '/'.
    QCOMPARE(f.panel.Info5->text(), root + QStringLiteral("aliases.conf"));
    QCOMPARE(f.panel.Info5->text(), LocalServer::aliasFile());
    QCOMPARE(f.panel.Info6->text(), QDir::toNativeSeparators(m_serviceDb));
    QVERIFY(f.panel.BtnAliasesSearch->isEnabled() && f.panel.BtnDBPathSearch->isEnabled()
            && f.panel.BtnDataBaseSave->isEnabled());
}

// The alias file itself cannot be taken away here: the server includes it and
// refuses every login while it is missing.
void TestLocalDbEnvironment::readWithoutDefaultDatabase()
{
    // An empty console folder, with no Data/TYRA_SVR.FDB inside.
    QTemporaryDir console;
    Fixture f(console.path(), m_password);
    // Info6 starts empty, so an empty result shows the read put nothing there.
    f.panel.Info6->setText(QString());
    f.env.ReadLocalDBEnvironment();
    QCOMPARE(TMessageBox::shownTexts(), QStringList());
    QVERIFY(!f.panel.Info4->text().isEmpty());
    QCOMPARE(f.panel.Info6->text(), QString());
}

void TestLocalDbEnvironment::aliasesSearch_data()
{
    QTest::addColumn<QString>("fileName"); // empty: the installer cancels
    QTest::addColumn<bool>("accepted");
    // Only the exact name aliases.conf is accepted, in any letter case. Names that merely contain
    // it are refused.
    QTest::newRow("aliases.conf") << QStringLiteral("aliases.conf") << true;
    QTest::newRow("ALIASES.CONF") << QStringLiteral("ALIASES.CONF") << true;
    QTest::newRow("Aliases.Conf") << QStringLiteral("Aliases.Conf") << true;
    QTest::newRow("aliases.conf.bak") << QStringLiteral("aliases.conf.bak") << false;
    QTest::newRow("old_aliases.conf") << QStringLiteral("old_aliases.conf") << false;
    QTest::newRow("cancelled") << QString() << false;
}

void TestLocalDbEnvironment::aliasesSearch()
{
    QFETCH(QString, fileName);
    QFETCH(bool, accepted);

    Fixture f(m_console, m_password);
    f.panel.Info5->setText(QStringLiteral("/before/aliases.conf"));
    const QString chosen = QDir(m_pickDir).filePath(fileName);
    if (fileName.isEmpty()) {
        TOpenFileDialog::setNextCancel();
    } else {
        // The chosen file must exist and hold an alias line for the dialog stub to return it.
        QVERIFY(writeFile(chosen, "A=/a\n"));
        TOpenFileDialog::setNextFile(chosen);
    }
    f.panel.BtnAliasesSearch->click();

    // Exactly one dialog opens in every row, including the cancelled one.
    QCOMPARE(TOpenFileDialog::shownDirs().size(), 1);
    if (fileName.isEmpty()) {
        QCOMPARE(TMessageBox::shownTexts(), QStringList());
        QCOMPARE(f.panel.Info5->text(), QStringLiteral("/before/aliases.conf"));
    } else if (accepted) {
        QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Aliases 찾기 성공")});
        QCOMPARE(f.panel.Info5->text(), QDir::toNativeSeparators(chosen));
    } else {
        QCOMPARE(TMessageBox::shownTexts(), QStringList{QStringLiteral("Aliases 를 확인해주십시오.")});
        QCOMPARE(f.panel.Info5->text(), QStringLiteral("/before/aliases.conf"));
    }
}

void TestLocalDbEnvironment::aliasesDialogFolder_data()
{
    QTest::addColumn<QString>("info4");
    QTest::addColumn<bool>("opensThere");
    // rootDirectory has no closing '/', so one is added to match Info4 as a read leaves it.
    QTest::newRow("server's root directory") << LocalServer::rootDirectory() + QLatin1Char('/') << true;
    QTest::newRow("empty after a failed read") << QString() << false;
    QTest::newRow("folder gone") << QStringLiteral("/no/such/folder/") << false;
}

void TestLocalDbEnvironment::aliasesDialogFolder()
{
    QFETCH(QString, info4);
    QFETCH(bool, opensThere);
    Fixture f(m_console, m_password);
    f.panel.Info4->setText(info4);
    TOpenFileDialog::setNextCancel();
    // Called as a slot, with no read beforehand.
    f.env.BtnAliasesSearchClick();
    // The dialog opens in Info4 when Info4 names an existing folder, and in the console folder
    // otherwise.
    QCOMPARE(TOpenFileDialog::shownDirs(), QStringList{opensThere ? info4 : QDir::toNativeSeparators(m_console)});
}

void TestLocalDbEnvironment::databaseSearch_data()
{
    QTest::addColumn<QString>("chosen"); // empty: cancelled
    QTest::addColumn<QString>("message");
    QTest::newRow("a database the server opens") << QStringLiteral("other") << QStringLiteral("데이터베이스 검사 성공");
    QTest::newRow("a file that is no database") << QStringLiteral("notdb") << QStringLiteral("데이터베이스 검사 실패");
    QTest::newRow("cancelled") << QString() << QString();
}

void TestLocalDbEnvironment::databaseSearch()
{
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    // The tags "other" and "notdb" map to the files made in initTestCase. Any other tag maps to an
    // empty path, which selects the cancel branch.
    const QString path = chosen == QLatin1String("other") ? m_otherDb : chosen == QLatin1String("notdb") ? m_notDb : QString();

    Fixture f(m_console, m_password);
    // The folder /before does not exist, so the dialog has to fall back to the console's database
    // folder.
    f.panel.Info6->setText(QStringLiteral("/before/TYRA_SVR.FDB"));
    if (path.isEmpty()) {
        TOpenFileDialog::setNextCancel();
    } else {
        TOpenFileDialog::setNextFile(path);
    }
    f.panel.BtnDBPathSearch->click();

    // The folder of the path in force is gone: the console's database folder.
    QCOMPARE(TOpenFileDialog::shownDirs(), QStringList{QDir::toNativeSeparators(m_console + QStringLiteral("/Data"))});
    // A single dialog with two filters: databases first, then all files.
    QCOMPARE(TOpenFileDialog::shownFilters(),
             (QList<QStringList>{{QStringLiteral("Firebird 데이터베이스 (*.fdb *.FDB)"), QStringLiteral("모든 파일 (*)")}}));
    QCOMPARE(TMessageBox::shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    const bool passed = chosen == QLatin1String("other");
    // The path picked by hand keeps its case: upper-cased it would name no file here.
    QCOMPARE(f.panel.Info6->text(), passed ? QDir::toNativeSeparators(m_otherDb) : QStringLiteral("/before/TYRA_SVR.FDB"));
    // The test connection is gone once the test is over.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList());
}

// Saving points TYRA_SVR at the chosen database, and the server follows every change
// of the file without a restart.
void TestLocalDbEnvironment::saveMakesServerResolveAlias()
{
    const QString aliasFile = LocalServer::aliasFile();
    // The guard is created before the overwrite. Its destructor then restores the real file even
    // when a failed QCOMPARE returns early.
    AliasFileGuard guard(aliasFile);
    // An LF file with a comment and another alias. Both must survive the saves.
    QVERIFY(writeFile(aliasFile, "# aliases of this computer\nSPARE_DB = /var/lib/spare.fdb\n"));

    Fixture f(m_console, m_password);
    // The read fills Info5 with the server's alias file and switches the buttons on. Saving relies
    // on both.
    f.env.ReadLocalDBEnvironment();
    QCOMPARE(f.panel.Info5->text(), aliasFile);

    TOpenFileDialog::setNextFile(m_otherDb);
    f.panel.BtnDBPathSearch->click();
    f.panel.BtnDataBaseSave->click();
    // The test connection's message comes first, then the save's message.
    QCOMPARE(TMessageBox::shownTexts(), (QStringList{QStringLiteral("데이터베이스 검사 성공"), QStringLiteral("저장성공")}));

    QString error;
    // Asks the server itself through the alias. RETAIL proves TYRA_SVR now resolves to m_otherDb.
    QCOMPARE(LocalServer::division(QStringLiteral("LOCALHOST:TYRA_SVR"), &error), QStringLiteral("RETAIL"));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    TMessageBox::clearShown();
    TOpenFileDialog::setNextFile(m_serviceDb);
    f.panel.BtnDBPathSearch->click();
    f.panel.BtnDataBaseSave->click();
    QCOMPARE(TMessageBox::shownTexts(), (QStringList{QStringLiteral("데이터베이스 검사 성공"), QStringLiteral("저장성공")}));
    // The second save replaces the alias rather than adding another.
    QCOMPARE(LocalServer::division(QStringLiteral("LOCALHOST:TYRA_SVR"), &error), QStringLiteral("SERVICE"));

    QFile file(aliasFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is rewritten with CRLF endings. The earlier lines are kept, followed by
    // exactly one TYRA_SVR line with no blanks around '='.
    QCOMPARE(file.readAll(), QByteArray("# aliases of this computer\r\nSPARE_DB = /var/lib/spare.fdb\r\nTYRA_SVR=")
                                 + QFile::encodeName(QDir::toNativeSeparators(m_serviceDb)) + "\r\n");
}

void TestLocalDbEnvironment::saveNeedsBothPaths_data()
{
    QTest::addColumn<QString>("info5");
    QTest::addColumn<QString>("info6");
    QTest::newRow("no alias file") << QString() << QStringLiteral("/x/TYRA_SVR.FDB");
    // "alias" only marks Info5 as non-empty. The test turns it into the real file path.
    QTest::newRow("no database") << QStringLiteral("alias") << QString();
}

void TestLocalDbEnvironment::saveNeedsBothPaths()
{
    QFETCH(QString, info5);
    QFETCH(QString, info6);
    const QString file = QDir(m_pickDir).filePath(QStringLiteral("save/aliases.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QVERIFY(writeFile(file, "A=/a\n"));

    Fixture f(m_console, m_password);
    f.panel.Info5->setText(info5.isEmpty() ? QString() : file);
    f.panel.Info6->setText(info6);
    // With either path empty, saving shows no message and leaves the file unchanged, byte for
    // byte.
    f.panel.BtnDataBaseSave->click();
    QCOMPARE(TMessageBox::shownTexts(), QStringList());
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("A=/a\n"));
}

QTEST_MAIN(TestLocalDbEnvironment)
#include "tst_localdbenv.moc"
