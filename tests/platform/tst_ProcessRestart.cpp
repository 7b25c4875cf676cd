// Running the program again: the arguments as they were given, and a new run in
// place of this process. The test starts itself as the process to replace
// (TALLYRA_RESTART_PROBE selects what the started copy does).
#include "platform/ProcessRestart.h"

#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
// What the started copy does instead of running the tests.
int probe(const char* what, int argc, char* argv[])
{
    if (std::strcmp(what, "arguments") == 0) {
        // Qt takes its own options out of argv; the arguments as given stay.
        QGuiApplication app(argc, argv);
        for (const std::string& a : platform::ownArguments()) {
            std::printf("%s\n", a.c_str());
        }
        return 0;
    }
    if (std::strcmp(what, "missing") == 0) {
        std::printf("%s\n", platform::replaceProcess("/no/such/program", {}) ? "true" : "false");
        return 0;
    }
    // "replace": leave a blocked and an ignored signal and an inheritable
    // descriptor behind, then become a shell that reports what it got.
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangUp, nullptr);
    std::signal(SIGHUP, SIG_IGN);
    const int leak = ::open("/dev/null", O_RDONLY);
    std::fflush(stdout);
    const std::string script = "echo $$; if [ -e /proc/$$/fd/" + std::to_string(leak)
        + " ]; then echo leaked; else echo closed; fi; kill -HUP $$; echo survived";
    platform::replaceProcess("/bin/sh", {"-c", script});
    std::printf("not replaced\n");
    return 1;
}
} // namespace

class TestProcessRestart : public QObject
{
    Q_OBJECT

private slots:
    void argumentsAsGiven()
    {
        const QStringList given{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("two words"),
                                QStringLiteral("한글"), QString()};
        const QStringList out = runProbe("arguments", given);
        QCOMPARE(out, given);
    }

    void replacesThisProcessWithACleanStart()
    {
        QProcess p;
        const QString out = QString::fromUtf8(start(p, "replace", {}));
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(out));
        // The same process, now the shell.
        QCOMPARE(lines[0].toLongLong(), m_pid);
        QCOMPARE(lines[1], QStringLiteral("closed"));
        // SIGHUP was blocked and ignored before: the new run ends by it.
        QVERIFY2(!out.contains(QStringLiteral("survived")), qPrintable(out));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    }

    void missingProgramLeavesTheProcess()
    {
        QCOMPARE(runProbe("missing", {}), QStringList{QStringLiteral("false")});
    }

private:
    QByteArray start(QProcess& p, const char* what, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALLYRA_RESTART_PROBE"), QString::fromLatin1(what));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), arguments);
        if (!p.waitForStarted()) {
            return {};
        }
        m_pid = p.processId();
        p.waitForFinished(20000);
        return p.readAllStandardOutput();
    }

    QStringList runProbe(const char* what, const QStringList& arguments)
    {
        QProcess p;
        QStringList lines = QString::fromUtf8(start(p, what, arguments)).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        return lines;
    }

    qint64 m_pid = 0;
};

int main(int argc, char* argv[])
{
    if (const char* what = std::getenv("TALLYRA_RESTART_PROBE")) {
        return probe(what, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestProcessRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProcessRestart.moc"
