// Clients that do not play by the rules: messages out of turn, idle sockets
// by the dozen, statements without an end. The server answers each within its
// bounds and keeps serving everybody else.

#include "StandInFixture.h"

#include "headoffice/driver/RegisterDriver.h"
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

using namespace headoffice;

namespace {

// Waits for the server to close the socket; true when it did within ms.
bool closedWithin(QTcpSocket& s, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (s.state() == QAbstractSocket::UnconnectedState) {
            return true;
        }
        if (s.waitForReadyRead(50)) {
            s.readAll();
        } else if (s.error() == QAbstractSocket::RemoteHostClosedError) {
            return true;
        }
    }
    return s.state() == QAbstractSocket::UnconnectedState;
}

// The first reply on the socket, if one arrives within ms.
std::optional<protocol::Message> reply(QTcpSocket& s, int ms)
{
    protocol::FrameReader reader(protocol::MaxReplyFrame);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (s.waitForReadyRead(50) || s.bytesAvailable() > 0) {
            reader.append(s.readAll());
        }
        if (auto payload = reader.next()) {
            return protocol::decode(*payload);
        }
    }
    return std::nullopt;
}

protocol::Message loginMessage()
{
    return protocol::makeLogin(QString::fromLatin1(StandInFixture::Account),
                               QString::fromLatin1(StandInFixture::Password),
                               QString::fromLatin1(StandInFixture::Sid), 3000);
}

} // namespace

class TestHostileClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fixture.start(&error), qPrintable(error));
    }
    void cleanupTestCase() { m_fixture.stop(); }
    void cleanup()
    {
        for (const QString& name : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    // Before login only a login is read, and only a small one: a large frame
    // of another type is refused at its header, not after its bytes arrive.
    void messagesOutOfTurn_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("loggedIn");
        QByteArray result(1, char(protocol::Type::Result));
        QTest::newRow("result before login, 16 MiB announced") << QByteArray::fromHex("00fffff0") + result << false;
        QTest::newRow("login of 1 MiB") << QByteArray::fromHex("00100000") + QByteArray(1, char(protocol::Type::Login)) << false;
        QTest::newRow("result after login") << QByteArray() << true;
    }

    void messagesOutOfTurn()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, loggedIn);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_fixture.port());
        QVERIFY(s.waitForConnected(2000));
        if (loggedIn) {
            s.write(protocol::frame(protocol::encode(loginMessage())));
            const auto ok = reply(s, 3000);
            QVERIFY(ok && ok->type == protocol::Type::Ok);
            // A result with no columns and a row count its bytes cannot bound.
            QByteArray bogus(1, char(protocol::Type::Result));
            bogus += QByteArray::fromHex("0000000000ffffff");
            s.write(protocol::frame(bogus + QByteArray(1024, '\0')));
            const auto error = reply(s, 3000);
            QVERIFY(error && error->type == protocol::Type::Error);
            QCOMPARE(error->error.code, 3137);
        } else {
            s.write(header);
        }
        QVERIFY(closedWithin(s, 1000));
        QSqlDatabase db = m_fixture.connection(QStringLiteral("after"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }

    // Idle sockets by the dozen cannot keep a client out: the oldest waiting
    // connection of an address gives way to a new one.
    void idleSocketsDoNotLockOut()
    {
        QList<QTcpSocket*> idle;
        for (int i = 0; i < 80; ++i) {
            auto* s = new QTcpSocket(this);
            s->connectToHost(QHostAddress::LocalHost, m_fixture.port());
            QVERIFY(s->waitForConnected(2000));
            idle << s;
        }
        QElapsedTimer t;
        t.start();
        QSqlDatabase db = m_fixture.connection(QStringLiteral("late"), 3000);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QVERIFY(t.elapsed() < 1500);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")));
        qDeleteAll(idle);
    }

    // A statement without an end is cut by the time limit, which the server
    // sets below the client's own time-out: the client gets ORA-01013, not a
    // lost connection, and the server keeps serving.
    void endlessStatementAnsweredInTime()
    {
        QSqlDatabase db = m_fixture.connection(QStringLiteral("endless"), 2000);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QElapsedTimer t;
        t.start();
        QVERIFY(!q.exec(QStringLiteral("WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R) "
                                       "SELECT COUNT(*) FROM R")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("1013"));
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(db.isOpen());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ITEMS")));
    }

    // Stopping the server ends a running statement at once.
    void stopEndsRunningStatements()
    {
        QSqlDatabase db = m_fixture.connection(QStringLiteral("running"), 60000);
        QVERIFY(db.open());
        QSqlQuery q(db);
        std::unique_ptr<QThread> stopper(QThread::create([this] {
            QThread::msleep(300);
            m_fixture.stop();
        }));
        QElapsedTimer t;
        t.start();
        stopper->start();
        QVERIFY(!q.exec(QStringLiteral("WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R) "
                                       "SELECT COUNT(*) FROM R")));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(stopper->wait(5000));
        QString error;
        QVERIFY2(m_fixture.start(&error), qPrintable(error));
    }

private:
    StandInFixture m_fixture;
};

QTEST_GUILESS_MAIN(TestHostileClients)
#include "tst_hostile_clients.moc"
