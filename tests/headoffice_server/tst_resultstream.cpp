// The server writes a result into its answer as the engine reads the rows
// (ResultStream): the bytes must be those the whole result encodes to, for
// every kind of value, so that clients see the same answers as ever.

#include "headoffice/engine/Engine.h"
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/schema/DemoWorld.h"
#include "headoffice/server/ResultStream.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace headoffice;

class TestResultStream : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_s;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_s = std::make_unique<Session>(createDemoWorld(m_dir.path()));
        m_s->execute(QStringLiteral("CREATE TABLE V (ID NUMBER, T VARCHAR2(20), D DATE, X VARCHAR2(20))"));
        m_s->execute(QStringLiteral("INSERT INTO V VALUES (1, '가나다', TO_DATE('2024-02-29 23:59:58','YYYY-MM-DD HH24:MI:SS'), 'a')"));
        m_s->execute(QStringLiteral("INSERT INTO V VALUES (2, NULL, NULL, '2024-01-01')"));
        m_s->execute(QStringLiteral("INSERT INTO V VALUES (3, 'tab\there', TO_DATE('0001-01-01','YYYY-MM-DD'), NULL)"));
    }

    void sameBytesAsTheWholeResult_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QList<Bind>>("binds");
        const QList<Bind> none;
        QTest::newRow("every kind of value") << "SELECT ID, T, D, X, ID / 4, D + 1, TO_CHAR(D, 'YYYY') FROM V ORDER BY ID" << none;
        QTest::newRow("no rows") << "SELECT * FROM V WHERE ID = 99" << none;
        QTest::newRow("duplicate names") << "SELECT A.*, B.* FROM V A, V B WHERE A.ID = 1 AND B.ID = 2" << none;
        QTest::newRow("binds") << "SELECT :N + 1, :S FROM DUAL"
                               << QList<Bind>{Bind{QStringLiteral("N"), 41}, Bind{QStringLiteral("S"), QStringLiteral("s")}};
        QTest::newRow("update") << "UPDATE V SET X = X WHERE ID = 1" << none;
        QTest::newRow("out binds") << "BEGIN AUTHCODE_INSTALL2(ARG_AUTHCONFIRM_IDX => 'nope', ARG_STATE => 1, "
                                      "ARG_EMPLOYEE_IDX => 'nobody', ARG_AUTH_STORE_IDX => 'none', ARG_OWNER_COMPUTER_OLD => 'PC', "
                                      "ARG_COMMAND => 5, ARG_VERSION => '23.6.1.24', ARG_RETURN => :R, ARG_RETURN_MSG => :M); END;"
                                   << QList<Bind>{Bind{QStringLiteral("R"), QVariant(), true},
                                                  Bind{QStringLiteral("M"), QVariant(), true}};
        QTest::newRow("demo record list")
            << "SELECT EAC.*, ESI.*, TO_CHAR(EAC.CREATE_DATE,'YYYY-MM-DD') SERVER_DATE FROM ECM_AUTH_CONFIRM EAC, "
               "ECM_STORE_INFO ESI WHERE ESI.STORE_IDX = EAC.AUTH_STORE_IDX ORDER BY EAC.AUTHCONFIRM_IDX"
            << none;
    }

    void sameBytesAsTheWholeResult()
    {
        QFETCH(QString, sql);
        QFETCH(QList<Bind>, binds);
        // Twice: the second run comes from the session's prepared statements.
        for (int round = 0; round < 2; ++round) {
            const ExecResult whole = m_s->execute(sql, binds);
            protocol::Message m;
            m.type = protocol::Type::Result;
            m.result.columns = whole.columns;
            m.result.rows = whole.rows;
            m.result.rowsAffected = whole.rowsAffected;
            for (const Bind& b : whole.outBinds)
                m.result.outBinds.append(protocol::WireBind{b.name, b.value, true});

            ResultStream stream;
            const ExecResult streamed = m_s->execute(sql, binds, stream);
            QVERIFY(streamed.rows.isEmpty());
            const QByteArray frame = stream.finish(streamed);
            QCOMPARE(frame, protocol::frame(protocol::encode(m)));
        }
    }

    // A result started again (a statement run once more after a wait) keeps only its last rows.
    void startingAgainDropsEarlierRows()
    {
        ResultStream stream;
        const ValueRef one{ValueRef::Kind::Integer, 1};
        stream.start({QStringLiteral("N")});
        stream.row(&one, 1);
        stream.row(&one, 1);
        stream.start({QStringLiteral("N")});
        stream.row(&one, 1);
        ExecResult r;
        r.columns = {QStringLiteral("N")};
        protocol::Message m;
        m.type = protocol::Type::Result;
        m.result.columns = r.columns;
        m.result.rows = {{QVariant(qlonglong(1))}};
        QCOMPARE(stream.finish(r), protocol::frame(protocol::encode(m)));
    }
};

QTEST_GUILESS_MAIN(TestResultStream)
#include "tst_resultstream.moc"
