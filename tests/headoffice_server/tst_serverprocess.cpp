// The built server as a process: killed (SIGKILL) while clients commit, every
// transaction over head office and its links is found whole or not at all
// afterwards, and none that was acknowledged is lost; three hostile sorts at
// once keep its resident memory within the budget, and give it back.

#include "StandInFixture.h"

#include "headoffice/driver/RegisterDriver.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void commitsSurviveAKillWholeOrNotAtAll();
    void hostileSortsStayWithinTheMemoryBudget();

private:
    bool startServer();
    QSqlDatabase connect(const QString& name);
    QStringList keys(QSqlDatabase db, const QString& sql);

    QTemporaryDir m_dir;
    QString m_config;
    quint16 m_port = 0;
    QProcess m_server;
};

void TestServerProcess::initTestCase()
{
    const QString server = QDir(qEnvironmentVariable("TALLYRA_BINARY_DIR")).filePath(QStringLiteral("headoffice/server/tallyra-headoffice"));
    if (!QFile::exists(server)) {
        QSKIP("the server is not built");
    }
    registerHeadOfficeDriver();
    headoffice::StoreConfig store;
    QString error;
    QVERIFY2(StandInFixture::createWorld(m_dir.filePath(QStringLiteral("world")), &store, &error), qPrintable(error));
    m_port = freePort();
    m_config = m_dir.filePath(QStringLiteral("headoffice.conf"));
    QFile f(m_config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    f.write("Address=127.0.0.1\nPort=" + QByteArray::number(m_port) + "\nSid=" + StandInFixture::Sid + "\nAccount="
            + StandInFixture::Account + "\nPassword=" + StandInFixture::Password + "\nWorld="
            + m_dir.filePath(QStringLiteral("world")).toUtf8() + "\nWebPort=0\nStatementLimitMs=6000\n");
    f.close();
    m_server.setProgram(server);
    m_server.setArguments({QStringLiteral("--config"), m_config, QStringLiteral("--exit-with-parent")});
}

void TestServerProcess::cleanup()
{
    for (const QString& name : QSqlDatabase::connectionNames()) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool TestServerProcess::startServer()
{
    m_server.start();
    if (!m_server.waitForStarted(5000)) {
        return false;
    }
    QByteArray out;
    while (!out.contains('\n') && m_server.waitForReadyRead(10000)) {
        out += m_server.readAllStandardOutput();
    }
    return out.startsWith("head-office stand-in: database");
}

QSqlDatabase TestServerProcess::connect(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(HeadOfficeDriverName), name);
    db.setDatabaseName(QStringLiteral("127.0.0.1:%1:%2").arg(m_port).arg(QString::fromLatin1(StandInFixture::Sid)));
    db.setUserName(QString::fromLatin1(StandInFixture::Account));
    db.setPassword(QString::fromLatin1(StandInFixture::Password));
    db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=10000"));
    db.open();
    return db;
}

QStringList TestServerProcess::keys(QSqlDatabase db, const QString& sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning() << q.lastError().text();
        return {QStringLiteral("<error>")};
    }
    while (q.next()) {
        out << q.value(0).toString();
    }
    return out;
}

// Each transaction writes a row to head office and a store to two ERP
// databases behind links (three files); two clients commit at once until the
// server is killed at a random moment. After a restart the three key sets
// are the same, and hold every transaction whose commit was answered.
void TestServerProcess::commitsSurviveAKillWholeOrNotAtAll()
{
    QVERIFY(startServer());
    {
        QSqlDatabase db = connect(QStringLiteral("setup"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE KILL_TX (K VARCHAR2(13) PRIMARY KEY)")), qPrintable(q.lastError().text()));
        db.close();
    }
    const QString insertStore = QStringLiteral(
        "INSERT INTO CM_STORE@%1 (STORE_IDX, STORE_CD, STORE_NM, CEO_NM, USE_YN, SEND_YN) VALUES (:K, :K, '킬 테스트 매장', '김', 'Y', 'N')");
    int next = 0;
    QSet<QString> acknowledged;
    const int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            QVERIFY(startServer());
        }
        const qint64 pid = m_server.processId();
        const int killAfterMs = 150 + QRandomGenerator::global()->bounded(400);
        std::thread killer([pid, killAfterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            ::kill(pid_t(pid), SIGKILL);
        });
        // Two clients, each on a thread of its own with its own connection.
        QMutex mutex;
        auto client = [&](int which) {
            const QString name = QStringLiteral("c%1-%2").arg(which).arg(round);
            {
                QSqlDatabase db = connect(name);
                while (db.isOpen()) {
                    QString key;
                    {
                        QMutexLocker lock(&mutex);
                        key = QStringLiteral("K%1").arg(next++, 8, 10, QLatin1Char('0'));
                    }
                    if (!db.transaction()) {
                        break;
                    }
                    QSqlQuery q(db);
                    bool ok = true;
                    for (const QString& sql : {QStringLiteral("INSERT INTO KILL_TX (K) VALUES (:K)"), insertStore.arg(QStringLiteral("ERP_SEOUL")),
                                               insertStore.arg(QStringLiteral("ERP_BUSAN"))}) {
                        ok = ok && q.prepare(sql);
                        q.bindValue(QStringLiteral(":K"), key);
                        ok = ok && q.exec();
                    }
                    if (!ok || !db.commit()) {
                        break;
                    }
                    QMutexLocker lock(&mutex);
                    acknowledged.insert(key);
                }
            }
            QSqlDatabase::removeDatabase(name);
        };
        std::thread second(client, 2);
        client(1);
        second.join();
        killer.join();
        QVERIFY(m_server.waitForFinished(5000));
        QCOMPARE(m_server.exitStatus(), QProcess::CrashExit);
    }

    QVERIFY(startServer());
    QSqlDatabase db = connect(QStringLiteral("check"));
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    const QStringList headOffice = keys(db, QStringLiteral("SELECT K FROM KILL_TX ORDER BY K"));
    const QStringList seoul = keys(db, QStringLiteral("SELECT STORE_IDX FROM CM_STORE@ERP_SEOUL WHERE STORE_IDX LIKE 'K%' ORDER BY 1"));
    const QStringList busan = keys(db, QStringLiteral("SELECT STORE_IDX FROM CM_STORE@ERP_BUSAN WHERE STORE_IDX LIKE 'K%' ORDER BY 1"));
    QVERIFY2(acknowledged.size() > rounds, qPrintable(QString::number(acknowledged.size())));
    QCOMPARE(seoul, headOffice);
    QCOMPARE(busan, headOffice);
    for (const QString& k : std::as_const(acknowledged)) {
        QVERIFY2(headOffice.contains(k), qPrintable(k));
    }
    // The engine's record of commits is left empty and stays its own.
    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM SYS_TX_PENDING")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("942"));
}

namespace {

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when unreadable.
qint64 statusKiB(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// Three clients sort a cartesian product at once (the sort must end before a
// row goes out). The server spills what does not fit its page cache to
// temporary files, or stops the statement at its limits (ORA-01013 time,
// ORA-04030 result size): its resident size never passes 400 MiB, and once
// the statements ended it is back within 64 MiB of where it started.
void TestServerProcess::hostileSortsStayWithinTheMemoryBudget()
{
    constexpr qint64 BudgetKiB = 400 * 1024;
    constexpr qint64 LeftAfterKiB = 64 * 1024;
    QVERIFY(startServer());
    const qint64 pid = m_server.processId();
    {
        QSqlDatabase warm = connect(QStringLiteral("warm"));
        QVERIFY(warm.isOpen());
        keys(warm, QStringLiteral("SELECT COUNT(*) FROM ECM_AUTH_CONFIRM"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("warm"));
    const qint64 before = statusKiB(pid, "VmRSS");
    QVERIFY(before > 0);
    const QString sort = QStringLiteral(
        "SELECT A.*, B.*, C.STORE_NM S2 FROM ECM_AUTH_CONFIRM A, ECM_STORE_INFO B, ECM_STORE_INFO C, ECM_AUTH_CONFIRM D, "
        "EDM_VENDOR_LINK E ORDER BY B.STORE_NM || C.ADDR || A.AUTHCONFIRM_IDX DESC, D.POS_NO");
    QList<int> codes(3, -1);
    std::atomic_int running{3};
    auto client = [&](int which) {
        const QString name = QStringLiteral("sort%1").arg(which);
        {
            QSqlDatabase db = connect(name);
            QSqlQuery q(db);
            codes[which] = q.exec(sort) ? 0 : q.lastError().nativeErrorCode().toInt();
        }
        QSqlDatabase::removeDatabase(name);
        --running;
    };
    std::thread a(client, 0), b(client, 1), c(client, 2);
    qint64 highest = 0;
    while (running > 0) {
        highest = qMax(highest, statusKiB(pid, "VmRSS"));
        QThread::msleep(50);
    }
    a.join();
    b.join();
    c.join();
    const qint64 peak = qMax(highest, statusKiB(pid, "VmHWM"));
    qInfo("resident size: %lld MiB before, %lld MiB at the peak", before / 1024, peak / 1024);
    for (int code : codes)
        QVERIFY2(code == 1013 || code == 4030, qPrintable(QString::number(code)));
    QVERIFY2(peak < BudgetKiB, qPrintable(QString::number(peak / 1024)));
    QTRY_VERIFY2_WITH_TIMEOUT(statusKiB(pid, "VmRSS") < before + LeftAfterKiB,
                              qPrintable(QString::number(statusKiB(pid, "VmRSS") / 1024)), 5000);
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
