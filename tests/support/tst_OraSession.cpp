// Which errors the head-office session counts as a lost connection, and how
// its calls wait: on the session's own thread, whatever the driver does there.
#include "support/OraSession.h"

#include <QSemaphore>
#include <QSqlError>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// A driver whose statements block their thread outright, as Qt's Oracle
// driver does while the server is silent: no event loop, no cancel. A
// statement waits for the gate and answers "released", or gives up after
// heldMs and answers "bound".
struct Held
{
    static inline QSemaphore gate{0};
    static inline int heldMs = 5000;
    static inline QThread* openedOn = nullptr;
    static inline QThread* ranOn = nullptr;

    static void reset(int ms)
    {
        gate.acquire(gate.available());
        heldMs = ms;
        openedOn = ranOn = nullptr;
    }
};

class HeldResult : public QSqlResult
{
public:
    explicit HeldResult(const QSqlDriver* driver)
        : QSqlResult(driver)
    {
    }

protected:
    bool reset(const QString&) override
    {
        Held::ranOn = QThread::currentThread();
        m_value = Held::gate.tryAcquire(1, Held::heldMs) ? QStringLiteral("released") : QStringLiteral("bound");
        setSelect(true);
        setActive(true);
        setAt(QSql::BeforeFirstRow);
        return true;
    }
    bool fetch(int i) override
    {
        if (i != 0) {
            return false;
        }
        setAt(0);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return fetch(0); }
    QVariant data(int) override { return m_value; }
    bool isNull(int) override { return false; }
    int size() override { return 1; }
    int numRowsAffected() override { return 0; }

private:
    QString m_value;
};

class HeldDriver : public QSqlDriver
{
public:
    bool hasFeature(DriverFeature f) const override { return f == QuerySize; }
    bool open(const QString&, const QString&, const QString&, const QString&, int, const QString&) override
    {
        Held::openedOn = QThread::currentThread();
        setOpen(true);
        setOpenError(false);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult* createResult() const override { return new HeldResult(this); }
};

const QString HeldDriverName = QStringLiteral("TALLYRA_TEST_HELD");

std::unique_ptr<TOraSession> heldSession(const QString& name, bool handleEvents)
{
    auto session = std::make_unique<TOraSession>(name);
    session->setDriverName(HeldDriverName);
    session->setServer(QStringLiteral("127.0.0.1:1521:HELD"));
    session->setKeepsHandlingEvents(handleEvents);
    return session;
}

// The value the statement answered, or the error text.
QString heldValue(TOraSession& session)
{
    QSqlQuery q(session.database());
    if (!session.exec(q, QStringLiteral("SELECT 1 FROM DUAL"))) {
        return QStringLiteral("failed: ") + q.lastError().text();
    }
    return q.next() ? q.value(0).toString() : QStringLiteral("no row");
}

} // namespace

class TestOraSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QSqlDatabase::registerSqlDriver(HeldDriverName, new QSqlDriverCreator<HeldDriver>);
    }
    void lostConnectionCodes_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fatal");
        // Both drivers give Oracle's own numbers: one table for both.
        for (const char* driver : {"QOCI", "QTALLYRAHO"}) {
            auto row = [&](const char* what, const char* code, bool fatal) {
                QTest::addRow("%s, %s", driver, what) << QString::fromLatin1(driver) << QString::fromLatin1(code) << fatal;
            };
            row("unique key", "1", false);
            row("end of file on channel", "3113", true);
            row("not connected", "3114", true);
            row("connection closed", "3135", true);
            row("error sending", "12571", true);
            row("session killed", "28", true);
            row("not logged on", "1012", true);
            row("table missing", "942", false);
            row("application error", "20001", false);
            row("no code", "", false);
        }
    }

    void lostConnectionCodes()
    {
        QFETCH(QString, driver);
        QFETCH(QString, code);
        QFETCH(bool, fatal);
        TOraSession session(QStringLiteral("fatal-codes"));
        session.setDriverName(driver);
        QCOMPARE(session.isFatal(QSqlError(QString(), QStringLiteral("ORA-x"), QSqlError::StatementError, code)), fatal);
    }

    void serverText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("valid");
        QTest::newRow("address") << "10.0.0.5:4602:orcl" << true;
        QTest::newRow("host name") << "ho-db.example:1521:TYRAHO" << true;
        QTest::newRow("blanks around parts") << " 10.0.0.5 : 1521 : ORCL " << true;
        QTest::newRow("no SID") << "10.0.0.5:1521:" << false;
        QTest::newRow("port not a number") << "10.0.0.5:15x1:ORCL" << false;
        QTest::newRow("port out of range") << "10.0.0.5:70000:ORCL" << false;
        QTest::newRow("descriptor text in SID") << "10.0.0.5:1521:X)(HOST=evil" << false;
        QTest::newRow("extra colon") << "::1:1521:ORCL" << false;
    }

    void serverText()
    {
        QFETCH(QString, server);
        QFETCH(bool, valid);
        QString host, sid;
        int port = 0;
        QCOMPARE(TOraSession::splitServer(server, host, port, sid), valid);
    }

    void oracleDescriptorCarriesTheBound()
    {
        QCOMPARE(TOraSession::oracleDescriptor(QStringLiteral("10.0.0.5"), 4602, QStringLiteral("orcl"), 30000),
                 QStringLiteral("(DESCRIPTION=(CONNECT_TIMEOUT=30)(TRANSPORT_CONNECT_TIMEOUT=30)"
                                "(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=4602))(CONNECT_DATA=(SID=orcl)))"));
    }

    void badServerTextIsAnErrorNotACrash()
    {
        TOraSession session(QStringLiteral("bad-server"));
        session.setDriverName(QStringLiteral("QSQLITE")); // any driver Qt has
        session.setServer(QStringLiteral("127.0.0.1:port:SID"));
        QVERIFY(!session.Connect());
        QVERIFY(!session.Connected());
        QVERIFY(!session.lastError().text().isEmpty());
    }

    // With events handled, the call runs on the session's thread and the
    // caller's timers fire meanwhile (here, one of them is what lets the
    // statement go); without, the caller just waits and nothing else runs.
    void blockedCallKeepsTheCallersEventsGoing_data()
    {
        QTest::addColumn<bool>("handleEvents");
        QTest::addColumn<QString>("answer");
        QTest::newRow("events handled") << true << QStringLiteral("released");
        QTest::newRow("plain wait") << false << QStringLiteral("bound");
    }

    void blockedCallKeepsTheCallersEventsGoing()
    {
        QFETCH(bool, handleEvents);
        QFETCH(QString, answer);
        Held::reset(handleEvents ? 10000 : 200);
        auto session = heldSession(QStringLiteral("held-events"), handleEvents);
        QVERIFY(session->Connect());
        QVERIFY(Held::openedOn);
        QCOMPARE(Held::openedOn != QThread::currentThread(), handleEvents);

        int ticks = 0;
        bool waitingSeen = false;
        QTimer tick;
        tick.setInterval(5);
        connect(&tick, &QTimer::timeout, [&] {
            waitingSeen = waitingSeen || session->waiting();
            if (++ticks == 3) {
                Held::gate.release();
            }
        });
        tick.start();
        QSignalSpy started(session.get(), &TOraSession::WaitStarted);
        QSignalSpy ended(session.get(), &TOraSession::WaitEnded);
        QCOMPARE(heldValue(*session), answer);
        QCOMPARE(Held::ranOn, Held::openedOn);
        QCOMPARE(waitingSeen, handleEvents);
        if (!handleEvents) {
            QCOMPARE(ticks, 0);
        }
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!session->waiting());
        QVERIFY(session->Connected());
    }

    // What the window does while head office is silent: a second call fails
    // at once, and a close (Disconnect) with nothing to cancel closes the
    // session as soon as the blocked call has returned with its answer.
    void closingDuringABlockedCallClosesAfterIt()
    {
        Held::reset(10000);
        auto session = heldSession(QStringLiteral("held-close"), true);
        QVERIFY(session->Connect());
        QStringList events;
        connect(session.get(), &TOraSession::WaitStarted, [&] { events << QStringLiteral("started"); });
        connect(session.get(), &TOraSession::WaitEnded, [&] { events << QStringLiteral("ended"); });
        connect(session.get(), &TOraSession::AfterDisconnect, [&] { events << QStringLiteral("disconnected"); });
        connect(session.get(), &TOraSession::Error,
                [&](const QSqlError& e) { events << QStringLiteral("error: ") + e.text(); });
        bool cancelled = true;
        QTimer::singleShot(20, [&] {
            QSqlQuery second(session->database());
            events << QStringLiteral("second %1").arg(session->exec(second, QStringLiteral("SELECT 2 FROM DUAL")));
            cancelled = session->cancelWait();
            session->Disconnect();
            events << QStringLiteral("closed");
            Held::gate.release();
        });
        QCOMPARE(heldValue(*session), QStringLiteral("released"));
        QVERIFY(!cancelled);
        QCOMPARE(events,
                 QStringList({QStringLiteral("started"), QStringLiteral("error: another call waits for head office"),
                              QStringLiteral("second 0"), QStringLiteral("closed"), QStringLiteral("ended"),
                              QStringLiteral("disconnected")}));
        QVERIFY(!session->Connected());
        QVERIFY(!session->waiting());
        // The session takes calls again once it is connected again.
        QVERIFY(session->Connect());
        Held::gate.release();
        QCOMPARE(heldValue(*session), QStringLiteral("released"));
    }

    // The program quits (the window closed) while the driver holds its
    // thread: the caller's event loop ends, the call is still waited for and
    // returns its answer, and the session then goes without a hang.
    void quittingDuringABlockedCallWaitsForIt()
    {
        Held::reset(300);
        auto session = heldSession(QStringLiteral("held-quit"), true);
        QVERIFY(session->Connect());
        QString answer;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
            answer = heldValue(*session);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answer, QStringLiteral("bound"));
        QVERIFY(!session->waiting());
        session.reset();
    }
};

QTEST_MAIN(TestOraSession)
#include "tst_OraSession.moc"
