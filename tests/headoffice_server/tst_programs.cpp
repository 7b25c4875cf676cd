// The programs as people and scripts run them: tallyra-headoffice with its
// configuration file, tallyra-ho-client against it, and a killed server seen
// by a connected driver.

#include "StandInFixture.h"

#include "headoffice/driver/RegisterDriver.h"
#include "headoffice/server/WorldManifest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The account password written into every configuration; several tests search server, client and
// script output for these exact bytes to show the secret never leaves the file.
const QByteArray Password = "pw-Programs-7731";

// Asks the system for an unused local port by listening on port 0, then returns that number; the
// probe stops listening when it goes out of scope, so the port is free for the server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// Runs the real server and client binaries as separate processes. initTestCase builds a world
// folder and an owner-only configuration on a port chosen once, and startServer launches m_server
// from that configuration and waits for its banner. cleanup stops any running server after each
// test, so each test starts its own. Tests that rewrite the configuration with other permissions
// or extra keys write the owner-only default back at their end, because the tests after them still
// read the same file.
class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void configReadableByOthersIsRefused();
    void clientRunsOneStatement();
    void clientReportsRefusal();
    void killedServerIsFatal();
    void startScriptKeepsThePasswordToItself();
    void serverEndsWithItsParent();
    void terminateStopsABusyServer();
    void secretsStayOnDisk();
    void refusalLiftedFromTheCommandLine();
    void initDemoWithRelativeFolder();

private:
    // True only when the process starts and its first stdout line is the banner naming this test's
    // port.
    bool startServer();
    QString bin(const QString& relative) const;
    // Returns the client's exit code, or -1 when it hangs past 15 s or does not exit normally.
    int runClient(const QStringList& args, const QByteArray& password, QByteArray* out, QByteArray* err);
    // Rewrites the whole configuration; extra lines go after the standard keys.
    void writeConfig(QFileDevice::Permissions permissions, const QByteArray& extra = QByteArray());

    // Holds the world folder, the configuration and the script's state folder; all are removed
    // with it.
    QTemporaryDir m_dir;
    QString m_config;
    quint16 m_port = 0;
    // Reused by every test; cleanup stops it, so a test may leave it running.
    QProcess m_server;
};

QString TestPrograms::bin(const QString& relative) const
{
    // Paths are relative to TALLYRA_BINARY_DIR; an unset variable gives an empty path, which QDir
    // resolves against the current directory.
    return QDir(qEnvironmentVariable("TALLYRA_BINARY_DIR")).filePath(relative);
}

void TestPrograms::writeConfig(QFileDevice::Permissions permissions, const QByteArray& extra)
{
    QFile f(m_config);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Narrowed to owner-only before the password is written, so the file never holds the secret
    // with wider permissions; the requested permissions are applied only after closing.
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // With m_port 40123 this writes "Port=40123", the password line and the absolute world path;
    // WebPort=0 is passed to the server as given.
    f.write("# test stand-in\nAddress=127.0.0.1\nPort=" + QByteArray::number(m_port) + "\nSid=TESTSID\nAccount=TESTER\n"
            "Password=" + Password + "\nWorld=" + m_dir.filePath(QStringLiteral("world")).toUtf8() + "\nWebPort=0\n"
            + extra);
    f.close();
    QVERIFY(f.setPermissions(permissions));
}

void TestPrograms::initTestCase()
{
    if (!QFile::exists(bin(QStringLiteral("headoffice/server/tallyra-headoffice")))
        || !QFile::exists(bin(QStringLiteral("headoffice/client/tallyra-ho-client")))) {
        // Without both binaries there is nothing to run, so the whole class is skipped instead of
        // failing.
        QSKIP("tallyra-headoffice or tallyra-ho-client is not built");
    }
    QVERIFY(m_dir.isValid());
    QString error;
    headoffice::StoreConfig store;
    // The world must exist before any server start, since the configuration's World key points at
    // it.
    QVERIFY2(StandInFixture::createWorld(m_dir.filePath(QStringLiteral("world")), &store, &error), qPrintable(error));
    m_config = m_dir.filePath(QStringLiteral("headoffice.conf"));
    m_port = freePort();
    writeConfig(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestPrograms::cleanup()
{
    // SIGTERM first, with 5 s to finish; only a server that ignores it is killed.
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    // Drops the driver connection killedServerIsFatal adds, so the name can be added again.
    QSqlDatabase::removeDatabase(QStringLiteral("programs"));
}

bool TestPrograms::startServer()
{
    m_server.setProgram(bin(QStringLiteral("headoffice/server/tallyra-headoffice")));
    // --exit-with-parent lets the server end with the test process if the test aborts;
    // serverEndsWithItsParent checks this.
    m_server.setArguments({QStringLiteral("--config"), m_config, QStringLiteral("--exit-with-parent")});
    m_server.start();
    if (!m_server.waitForStarted(5000)) {
        return false;
    }
    QByteArray out;
    // Reads accumulate until a newline arrives or 5 s pass without data, since the banner may come
    // in several pieces.
    while (!out.contains('\n') && m_server.waitForReadyRead(5000)) {
        out += m_server.readAllStandardOutput();
    }
    return out.startsWith("head-office stand-in: database 127.0.0.1:" + QByteArray::number(m_port));
}

int TestPrograms::runClient(const QStringList& args, const QByteArray& password, QByteArray* out, QByteArray* err)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The account and password reach the client through its environment rather than its arguments.
    env.insert(QStringLiteral("TALLYRA_HO_ACCOUNT"), QStringLiteral("TESTER"));
    env.insert(QStringLiteral("TALLYRA_HO_PASSWORD"), QString::fromUtf8(password));
    client.setProcessEnvironment(env);
    client.start(bin(QStringLiteral("headoffice/client/tallyra-ho-client")),
                 QStringList{QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1:TESTSID").arg(m_port),
                             QStringLiteral("--timeout"), QStringLiteral("3000")}
                     + args);
    if (!client.waitForFinished(15000)) {
        client.kill();
        client.waitForFinished();
        return -1;
    }
    *out = client.readAllStandardOutput();
    *err = client.readAllStandardError();
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

void TestPrograms::configReadableByOthersIsRefused()
{
    // Adding group and other read must make the server exit with code 2 and a message containing
    // "owner only", without echoing the password.
    writeConfig(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QProcess server;
    server.start(bin(QStringLiteral("headoffice/server/tallyra-headoffice")), {QStringLiteral("--config"), m_config});
    QVERIFY(server.waitForFinished(10000));
    QCOMPARE(server.exitCode(), 2);
    const QByteArray all = server.readAllStandardOutput() + server.readAllStandardError();
    QVERIFY(all.contains("owner only"));
    QVERIFY(!all.contains(Password));
    // Restores the owner-only file, otherwise startServer in later tests would be refused.
    writeConfig(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestPrograms::clientRunsOneStatement()
{
    QVERIFY(startServer());
    QByteArray out, err;
    QCOMPARE(runClient({QStringLiteral("SELECT ID, NAME FROM ITEMS ORDER BY ID")}, Password, &out, &err), 0);
    // Output is tab-separated with a header line; the third item's NULL NAME prints as an empty
    // field.
    QCOMPARE(QString::fromUtf8(out), QStringLiteral("ID\tNAME\n1\t김밥\n2\tramen\n3\t\n"));

    // --bind ID=2 binds the value to :ID, so only one row comes back.
    QCOMPARE(runClient({QStringLiteral("--bind"), QStringLiteral("ID=2"),
                        QStringLiteral("SELECT NAME FROM ITEMS WHERE ID = :ID")},
                       Password, &out, &err),
             0);
    QCOMPARE(out, QByteArray("NAME\nramen\n"));

    // Stopped here, rather than in cleanup, so its whole output can be read and searched for the
    // password.
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(5000));
    const QByteArray logged = m_server.readAllStandardOutput() + m_server.readAllStandardError();
    QVERIFY(!logged.contains(Password));
}

void TestPrograms::clientReportsRefusal()
{
    QVERIFY(startServer());
    QByteArray out, err;
    // A wrong password gives exit code 1, ORA-01017 on stderr and nothing on stdout.
    QCOMPARE(runClient({QStringLiteral("SELECT 1 FROM ITEMS")}, "wrong", &out, &err), 1);
    QCOMPARE(err.trimmed(), QByteArray("ORA-01017: invalid username/password; logon denied"));
    QVERIFY(out.isEmpty());

    // Control tokens passed by the client make the server fail statements on ITEMS with the code
    // asked for, 20002 here.
    QCOMPARE(runClient({QStringLiteral("--control"), QStringLiteral("fail-on=ITEMS"), QStringLiteral("--control"),
                        QStringLiteral("fail-code=20002"), QStringLiteral("SELECT 1 FROM ITEMS")},
                       Password, &out, &err),
             1);
    QCOMPARE(err.trimmed(), QByteArray("ORA-20002: failure on demand"));
}

void TestPrograms::killedServerIsFatal()
{
    QVERIFY(startServer());
    registerHeadOfficeDriver();
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(HeadOfficeDriverName), QStringLiteral("programs"));
    db.setDatabaseName(QStringLiteral("127.0.0.1:%1:TESTSID").arg(m_port));
    db.setUserName(QStringLiteral("TESTER"));
    db.setPassword(QString::fromUtf8(Password));
    db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=3000"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // An open transaction is pending when the server dies, so the lost connection cannot be hidden
    // by a silent reconnect.
    QVERIFY(db.transaction());

    m_server.kill();
    QVERIFY(m_server.waitForFinished(5000));

    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")));
    // After the kill the driver reports 3113 and closes its connection instead of staying open.
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("3113"));
    QVERIFY(!db.isOpen());
}

void TestPrograms::startScriptKeepsThePasswordToItself()
{
    // The script comes from the source tree and keeps its configuration, log and process state in
    // the state folder.
    const QString script = QDir(qEnvironmentVariable("TALLYRA_SOURCE_DIR")).filePath(QStringLiteral("scripts/headoffice.sh"));
    const QString state = m_dir.filePath(QStringLiteral("state"));
    const quint16 dbPort = freePort();
    const quint16 webPort = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALLYRA_BUILD_DIR"), qEnvironmentVariable("TALLYRA_BINARY_DIR"));
    env.insert(QStringLiteral("HO_PORT"), QString::number(dbPort));
    env.insert(QStringLiteral("HO_WEB_PORT"), QString::number(webPort));
    env.insert(QStringLiteral("HO_COMPUTER"), QStringLiteral("SCRIPT-PC"));
    // A marker account name that must not appear in anything the script prints.
    env.insert(QStringLiteral("HO_ACCOUNT"), QStringLiteral("ACCT_MARKER_71"));
    // Runs one script command with stdout and stderr merged; returns its exit code, or -1 after 60
    // s.
    auto run = [&](const QString& command, QByteArray* output) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {script, command, state});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *output = p.readAll();
        return p.exitCode();
    };

    QByteArray output;
    QCOMPARE(run(QStringLiteral("start"), &output), 0);
    QVERIFY2(output.contains("127.0.0.1:" + QByteArray::number(dbPort)), output.constData());
    QFile conf(QDir(state).filePath(QStringLiteral("headoffice.conf")));
    // The generated configuration must grant neither group nor others read access.
    QCOMPARE(conf.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QByteArray password;
    for (const QByteArray& line : conf.readAll().split('\n')) {
        if (line.startsWith("Password=")) {
            // mid(9) skips the nine characters of "Password=".
            password = line.mid(9).trimmed();
        }
    }
    // A generated password of at least 16 bytes keeps the searches below meaningful; a very short
    // value could occur in output by chance.
    QVERIFY(password.size() >= 16);
    QVERIFY(!output.contains(password));
    QVERIFY2(!output.contains("ACCT_MARKER_71"), output.constData());

    QByteArray status;
    QCOMPARE(run(QStringLiteral("status"), &status), 0);
    QVERIFY(status.startsWith("running"));
    QVERIFY(!status.contains(password));
    QVERIFY(!status.contains("ACCT_MARKER_71"));

    // The demo world answers through the client, with the account from the configuration.
    QProcess client;
    // Only --config is given: account, password and address all come from the generated file.
    client.start(bin(QStringLiteral("headoffice/client/tallyra-ho-client")),
                 {QStringLiteral("--config"), conf.fileName(),
                  QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_CONFIRM WHERE OWNER_COMPUTER = 'SCRIPT-PC'")});
    QVERIFY(client.waitForFinished(15000));
    QCOMPARE(client.exitCode(), 0);
    // The second output line is the count; value(1) yields an empty line when it is missing, which
    // reads as 0 and fails.
    QVERIFY(client.readAllStandardOutput().split('\n').value(1).toInt() > 0);

    QCOMPARE(run(QStringLiteral("stop"), &output), 0);
    QVERIFY(!output.contains(password));
    // After stop, status reports exit code 3 rather than 0.
    QCOMPARE(run(QStringLiteral("status"), &output), 3);
    // A missing log reads as empty, which passes the check below.
    const QByteArray log = [&] {
        QFile f(QDir(state).filePath(QStringLiteral("headoffice.log")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!log.contains(password));
}

void TestPrograms::serverEndsWithItsParent()
{
    // A shell starts the server and ends: the server must not outlive it.
    QProcess shell;
    // $0 and $1 are the binary and the configuration; the server runs in the background, its pid
    // is echoed, and the shell exits after one second.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" --config \"$1\" --exit-with-parent >/dev/null 2>&1 & echo $!; sleep 1"),
                 bin(QStringLiteral("headoffice/server/tallyra-headoffice")), m_config});
    QVERIFY(shell.waitForFinished(10000));
    const QByteArray pid = shell.readAllStandardOutput().trimmed();
    QVERIFY(!pid.isEmpty());
    auto alive = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray line = stat.readAll();
        // The state letter follows the ") " after the command name; lastIndexOf is used because
        // the name may itself contain ')'. A zombie ("Z") or a missing /proc entry counts as gone.
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    };
    QTRY_VERIFY_WITH_TIMEOUT(!alive(), 10000);
}

// SIGTERM stops the server within its bound, even while a statement runs
// that would never end by itself.
void TestPrograms::terminateStopsABusyServer()
{
    // A ten-minute statement limit, matched by the client's time-out, so only the SIGTERM can end
    // the endless query.
    writeConfig(QFileDevice::ReadOwner | QFileDevice::WriteOwner, "StatementLimitMs=600000\n");
    QVERIFY(startServer());
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALLYRA_HO_ACCOUNT"), QStringLiteral("TESTER"));
    env.insert(QStringLiteral("TALLYRA_HO_PASSWORD"), QString::fromUtf8(Password));
    client.setProcessEnvironment(env);
    client.start(bin(QStringLiteral("headoffice/client/tallyra-ho-client")),
                 {QStringLiteral("--server"), QStringLiteral("127.0.0.1:%1:TESTSID").arg(m_port), QStringLiteral("--timeout"),
                  QStringLiteral("600000"),
                  QStringLiteral("WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R) SELECT COUNT(*) FROM R")});
    QVERIFY(client.waitForStarted(5000));
    // Gives the query time to be running in the server before the signal.
    QThread::msleep(1000);
    QVERIFY(client.state() == QProcess::Running);
    QElapsedTimer t;
    t.start();
    m_server.terminate();
    QVERIFY(m_server.waitForFinished(15000));
    QVERIFY2(t.elapsed() < 10000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(client.waitForFinished(10000));
    // The client must see its statement fail, not succeed.
    QVERIFY(client.exitCode() != 0);
    writeConfig(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The world's files hold passwords: owner-only, and no core file of the server.
void TestPrograms::secretsStayOnDisk()
{
    QTemporaryDir dir;
    QProcess init;
    init.start(bin(QStringLiteral("headoffice/server/tallyra-headoffice")),
               {QStringLiteral("--init-demo"), dir.filePath(QStringLiteral("w")), QStringLiteral("--computer"), QStringLiteral("PC")});
    QVERIFY(init.waitForFinished(60000));
    QCOMPARE(init.exitCode(), 0);
    const QFileInfoList files = QDir(dir.filePath(QStringLiteral("w"))).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(files.size() >= 5);
    for (const QFileInfo& f : files) {
        // Each file and subfolder must deny group and others read, and others write.
        QVERIFY2(!(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)),
                 qPrintable(f.fileName()));
    }
    // Others may neither list nor enter the world folder.
    QVERIFY(!(QFileInfo(dir.filePath(QStringLiteral("w"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther)));

    QVERIFY(startServer());
    QFile limits(QStringLiteral("/proc/%1/limits").arg(m_server.processId()));
    QVERIFY(limits.open(QIODevice::ReadOnly));
    const QByteArray all = limits.readAll();
    // Takes 80 bytes from the limits line; simplified collapses the column padding, so soft and
    // hard limits of 0 read as "Max core file size 0 0".
    const QByteArray core = all.mid(all.indexOf("Max core file size"), 80);
    QVERIFY2(core.simplified().startsWith("Max core file size 0 0"), core.constData());
}

// "refuse" closes the database port; "accept" still gets through, over the
// server's local control socket.
void TestPrograms::refusalLiftedFromTheCommandLine()
{
    QVERIFY(startServer());
    // The configuration named as given, or relative to the folder above it.
    const QFileInfo configFile(m_config);
    // The folder above the configuration's folder, used as working directory for the relative
    // runs.
    const QString above = QFileInfo(configFile.absolutePath()).absolutePath();
    auto client = [&](const QStringList& args, QByteArray* err, bool relative = false) {
        QProcess p;
        if (relative)
            p.setWorkingDirectory(above);
        // E.g. config /tmp/a/headoffice.conf with above /tmp gives "a/headoffice.conf".
        const QString config = relative ? QDir(above).relativeFilePath(configFile.absoluteFilePath()) : m_config;
        p.start(bin(QStringLiteral("headoffice/client/tallyra-ho-client")),
                QStringList{QStringLiteral("--config"), config, QStringLiteral("--timeout"), QStringLiteral("3000")} + args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        *err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray err;
    QCOMPARE(client({QStringLiteral("--control"), QStringLiteral("refuse")}, &err), 0);
    QCOMPARE(client({QStringLiteral("SELECT COUNT(*) FROM ITEMS")}, &err), 1);
    // While refusing, a statement over the database port fails with ORA-12541.
    QVERIFY2(err.startsWith("ORA-12541"), err.constData());
    // accept still succeeds while the port refuses, since it travels over the local control
    // socket; the relative path checks the client resolves it from its working directory.
    QCOMPARE(client({QStringLiteral("--control"), QStringLiteral("accept")}, &err, true), 0);
    QCOMPARE(client({QStringLiteral("SELECT COUNT(*) FROM ITEMS")}, &err, true), 0);

    // The control socket is the owner's, and wants the account like the port does.
    const QString socket = m_config + QStringLiteral(".control");
    // Neither group nor others may write to the control socket.
    QVERIFY(!(QFileInfo(socket).permissions() & (QFileDevice::WriteOther | QFileDevice::WriteGroup)));
    QString error;
    QVERIFY(!sendHeadOfficeControlLocal(socket, QStringLiteral("TESTER"), QStringLiteral("wrong"), QStringLiteral("TESTSID"),
                                        {QStringLiteral("refuse")}, 3000, &error));
    // A wrong password on the control socket is refused with 1017, as on the database port.
    QVERIFY2(error.contains(QLatin1String("1017")), qPrintable(error));
}

// world.ini names files relative to the world folder, also when the folder
// was given relative to the working directory.
void TestPrograms::initDemoWithRelativeFolder()
{
    QTemporaryDir cwd;
    QProcess init;
    init.setWorkingDirectory(cwd.path());
    init.start(bin(QStringLiteral("headoffice/server/tallyra-headoffice")),
               {QStringLiteral("--init-demo"), QStringLiteral("state/world"), QStringLiteral("--computer"), QStringLiteral("PC")});
    QVERIFY(init.waitForFinished(60000));
    QCOMPARE(init.exitCode(), 0);
    headoffice::StoreConfig store;
    QString error;
    QVERIFY2(headoffice::loadWorldManifest(cwd.filePath(QStringLiteral("state/world")), &store, &error), qPrintable(error));
    // Canonical paths compare equal even when one side holds symbolic links or relative parts.
    QCOMPARE(QFileInfo(store.mainDatabase).canonicalFilePath(),
             QFileInfo(cwd.filePath(QStringLiteral("state/world/headoffice.sqlite"))).canonicalFilePath());
    // The demo world lists four linked files, and each must exist on disk.
    QCOMPARE(store.links.size(), 4);
    for (const QString& f : std::as_const(store.links)) {
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    }
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
