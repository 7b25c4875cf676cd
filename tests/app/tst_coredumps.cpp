// The console program itself: no core file, whatever limit it was started with.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

namespace {
// The soft and hard core-size limits of a running process, as the kernel lists them.
QString coreLimits(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("Max core file size")) {
            return QString::fromLatin1(line.mid(26)).simplified().section(QLatin1Char(' '), 0, 1);
        }
    }
    return {};
}
} // namespace

class TestCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void consoleTurnsThemOff()
    {
        // Started the way a shell with "ulimit -c unlimited" would start it.
        struct rlimit lim {};
        QVERIFY(::getrlimit(RLIMIT_CORE, &lim) == 0);
        if (lim.rlim_max == 0) {
            QSKIP("core files are already off for every process here");
        }
        const struct rlimit old = lim;
        lim.rlim_cur = lim.rlim_max;
        QVERIFY(::setrlimit(RLIMIT_CORE, &lim) == 0);

        QTemporaryDir dir;
        QProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No site settings: the console stops at its message and waits there.
        env.insert(QStringLiteral("TALLYRA_SITE_SETTINGS"), dir.filePath(QStringLiteral("missing.site")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        console.setProcessEnvironment(env);
        console.start(QDir(qEnvironmentVariable("TALLYRA_BINARY_DIR")).filePath(QStringLiteral("TallyraAuth")), {});
        const bool started = console.waitForStarted(10000);
        ::setrlimit(RLIMIT_CORE, &old);
        QVERIFY2(started, qPrintable(console.errorString()));

        QTRY_COMPARE_WITH_TIMEOUT(coreLimits(console.processId()), QStringLiteral("0 0"), 10000);
        console.kill();
        console.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TestCoreDumps)
#include "tst_coredumps.moc"
