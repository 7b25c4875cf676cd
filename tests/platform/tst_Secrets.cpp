// Secrets kept out of core files and freed memory.
#include "platform/Secrets.h"

#include <QtTest>

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    // In a child, so this test process keeps its own settings. The child first
    // allows cores as far as its hard limit does, as a shell with "ulimit -c
    // unlimited" would hand them down.
    void coreDumpsOff()
    {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            struct rlimit lim {};
            ::getrlimit(RLIMIT_CORE, &lim);
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_CORE, &lim);
            platform::disableCoreDumps();
            int failed = 0;
            ::getrlimit(RLIMIT_CORE, &lim);
            failed |= lim.rlim_cur != 0 ? 1 : 0;
            failed |= lim.rlim_max != 0 ? 2 : 0; // the process cannot raise it again
            failed |= ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0 ? 4 : 0;
            ::_exit(failed);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void wipesBytes()
    {
        char buffer[] = "marker-secret";
        platform::wipeMemory(buffer, sizeof buffer - 1);
        QCOMPARE(QByteArray(buffer, sizeof buffer - 1), QByteArray(sizeof buffer - 1, '\0'));
        platform::wipeMemory(nullptr, 4); // nothing to wipe is no fault
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_Secrets.moc"
