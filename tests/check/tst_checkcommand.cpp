// `TallyraAuth --check`: the console's own executable, no window, its site
// settings from a file; the same report on standard output and the exit code
// (0 all well, 1 something wrong, 2 the check could not run).
#include "CheckWorld.h"

#include "app/U_Main.h"
#include "support/MessageBox.h"
#include "support/SiteSettings.h"
#include "support/VelComputerInfo.h"

#include <QFile>
#include <QProcess>
#include <QTest>

// Runs the console executable as a child process in each case, with a fresh CheckWorld providing
// head office, the local database and the site settings it reads.
class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TMessageBox::clearShown();
        TMessageBox::setAutoAnswer(true);
        m_world = std::make_unique<CheckWorld>();
        // Each case gets its own world, so slot bindings and local rows changed in one case never
        // reach the next.
        QVERIFY2(m_world->start(), qPrintable(m_world->reason()));
    }
    void cleanup() { m_world.reset(); }

    void reportsWithoutWindow();
    void cannotRunGivesTwo_data();
    void cannotRunGivesTwo();

private:
    // The exit code stays -1 when the process crashed or was killed, so that case cannot pass as
    // 0, 1 or 2.
    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList& args, const QString& site)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The site settings reach the executable only through this variable, which holds the path
        // of the file that writeSite() wrote.
        env.insert(QStringLiteral("TALLYRA_SITE_SETTINGS"), site);
        // Removing DISPLAY and QT_QPA_PLATFORM leaves the child no display to use, so a run that
        // tried to open a window would fail.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("TALLYRA_BINARY_DIR") + QStringLiteral("/TallyraAuth"), args);
        // After 60 seconds the process is killed and reaped. It then reports a crash exit, and the
        // code becomes -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // The console's site settings as the world has them, owner-only.
    QString writeSite()
    {
        const SiteSettings& s = SiteSettings::instance();
        QString text;
        // Writes one key=value line for each of the seven settings, each ending in '\n'.
        for (const char* key : {SiteSettings::ServerConfigUrl, SiteSettings::FallbackServerAddress,
                                SiteSettings::HeadOfficeDriver, SiteSettings::HeadOfficeUser,
                                SiteSettings::HeadOfficePassword, SiteSettings::LocalDBAdminPassword,
                                SiteSettings::DefaultStorePassword}) {
            text += QLatin1String(key) + QLatin1Char('=') + s.value(key) + QLatin1Char('\n');
        }
        const QString path = m_world->consoleDir() + QStringLiteral("/TallyraAuth.site");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Permissions are set to owner read and write before the passwords are written into the
        // file.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(text.toUtf8());
        return path;
    }

    std::unique_ptr<CheckWorld> m_world;
};

void TestCheckCommand::reportsWithoutWindow()
{
    QVERIFY(m_world->installClean());
    // The executable reads this machine's own name: head office binds the slot to it.
    const QString computer = TVelComputerInfo().GetComputerName();
    // Without this rebinding the executable would find no slot bound to the name it reads, and the
    // slot checks would differ from those of the window.
    QVERIFY(m_world->hoExec(QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER='%1' WHERE OWNER_COMPUTER='%2'")
                                .arg(computer, CommandWorld::kComputer)));
    const QString site = writeSite();

    Run r = run({QStringLiteral("--check")}, site);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("Tallyra 설치 점검 보고서\n컴퓨터    : ") + computer));
    QVERIFY(r.out.contains(QStringLiteral("결과      : 정상")));
    QVERIFY(r.out.contains(QStringLiteral("[정상] 레지스트리 Default: POS 설정 7개 값이 본사와 같습니다.")));
    const SiteSettings& s = SiteSettings::instance();
    // None of these four setting values may appear anywhere on standard output.
    for (const char* key : {SiteSettings::HeadOfficePassword, SiteSettings::LocalDBAdminPassword,
                            SiteSettings::DefaultStorePassword, SiteSettings::ServerConfigUrl}) {
        QVERIFY2(!r.out.contains(s.value(key)), key);
    }

    // One local flag set to N turns the exit code to 1 and is named as a local-row problem.
    QVERIFY(m_world->localExec(QStringLiteral("UPDATE SS_MASTER SET USE_YN='N'")));
    r = run({QStringLiteral("--check")}, site);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("[이상] 로컬 행: 본사는 설치됨인데 로컬 행이 다릅니다: SS_MASTER 사용 안 함")),
             qPrintable(r.out));
    // The command line only reports: nothing was repaired.
    QCOMPARE(m_world->localRow(QStringLiteral("SELECT USE_YN FROM SS_MASTER")).value(0).toString().trimmed(), QStringLiteral("N"));

    // With head office stopped the check still runs. The exit code is 1, not 2, and the items that
    // need head office are reported as not checkable.
    m_world->ho().stop();
    r = run({QStringLiteral("--check")}, site);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QStringLiteral("[이상] 세션: 본사에 연결되어 있지 않습니다.")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("[확인 불가] POS 설정: 본사에 연결되어 있지 않아")));
}

void TestCheckCommand::cannotRunGivesTwo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("siteFile");
    QTest::addColumn<QString>("says");
    // The first row gives a site path that is never written; the second gives a valid site file
    // with an option the executable rejects.
    QTest::newRow("no site settings") << QStringList{QStringLiteral("--check")} << false
                                      << QStringLiteral("사이트 설정 파일이 없습니다.");
    QTest::newRow("an argument it does not know") << QStringList{QStringLiteral("--check"), QStringLiteral("--fix")}
                                                  << true << QStringLiteral("알 수 없는 옵션입니다: --fix");
}

void TestCheckCommand::cannotRunGivesTwo()
{
    QFETCH(QStringList, args);
    QFETCH(bool, siteFile);
    QFETCH(QString, says);
    const Run r = run(args, siteFile ? writeSite() : m_world->consoleDir() + QStringLiteral("/absent.site"));
    // Both rows exit with 2, print the reason on standard error and leave standard output empty.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"
