// The download's way to the disk: however a server cuts its answer into
// pieces, and whichever of the two readers takes it (the socket of its own
// for a plain body, Qt Network for a chunked one), the file holds the body
// and the hash is the body's, a whole file's hash on one thread or a tree
// hash on several.
#include "update/ReleaseSignature.h"
#include "update/UpdateTransfer.h"
#include "UpdateTestSupport.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

// Answers every connection with the same bytes, written in the pieces given
// and each sent before the next (so the client meets them one by one), then
// closes it. Blocking calls on a thread of its own: the plain reader waits on
// its socket on the test's thread.
class PieceServer
{
public:
    explicit PieceServer(QList<QByteArray> pieces)
    {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([this, pieces = std::move(pieces), &listening] {
            QTcpServer server;
            listening.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
            while (!m_stop) {
                if (!server.waitForNewConnection(50))
                    continue;
                const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
                QByteArray head;
                while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(5000))
                    head += socket->readAll();
                for (const QByteArray& piece : pieces) {
                    socket->write(piece);
                    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(5000)) {
                    }
                }
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(5000);
            }
        });
        m_port = port.get();
    }
    ~PieceServer()
    {
        m_stop = true;
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/TallyraAuth").arg(m_port)); }

private:
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    std::thread m_thread;
};

QList<QByteArray> split(const QByteArray& bytes, qsizetype piece)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        pieces << bytes.mid(at, piece);
    return pieces;
}

} // namespace

Q_DECLARE_METATYPE(ReleaseSignature::HashRole)

class TestUpdateTransfer : public QObject
{
    Q_OBJECT

private slots:
    void theFileAndItsHashAreTheBodyHoweverItArrives_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<ReleaseSignature::HashRole>("role");
        QTest::addColumn<qsizetype>("length");
        // Larger than the receive buffer, the pieces the disk is handed at
        // once and a tree's pieces, a multiple of none of them.
        const qsizetype odd = 3 * 1024 * 1024 + 4321;
        const QList<std::pair<const char*, QString>> ways{
            {"one piece, length announced", "whole"},
            {"many small pieces, length announced", "small"},
            {"no length, ends when the server closes", "unannounced"},
            {"chunked, many small chunks (Qt Network)", "chunked"}};
        for (const auto& [name, how] : ways) {
            QTest::addRow("%s, whole-file hash", name) << how << ReleaseSignature::HashRole::File << odd;
            QTest::addRow("%s, tree hash", name) << how << ReleaseSignature::HashRole::Tree << odd;
        }
        // A tree's pieces hashed by several threads, none of them short.
        QTest::newRow("tree hash, whole pieces only")
            << "small" << ReleaseSignature::HashRole::Tree << qsizetype(4 * ReleaseSignature::TreePieceBytes);
        QTest::newRow("tree hash, one byte past a piece")
            << "whole" << ReleaseSignature::HashRole::Tree << qsizetype(ReleaseSignature::TreePieceBytes + 1);
        QTest::newRow("tree hash, an empty file") << "whole" << ReleaseSignature::HashRole::Tree << qsizetype(0);
        QTest::newRow("whole-file hash, an empty file") << "whole" << ReleaseSignature::HashRole::File << qsizetype(0);
    }

    void theFileAndItsHashAreTheBodyHoweverItArrives()
    {
        QFETCH(QString, how);
        QFETCH(ReleaseSignature::HashRole, role);
        QFETCH(qsizetype, length);
        QByteArray body(length, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
        QByteArray expected(crypto_generichash_BYTES, '\0');
        QVERIFY(ReleaseSignature::initialise());
        crypto_generichash(reinterpret_cast<unsigned char*>(expected.data()), size_t(expected.size()),
                           reinterpret_cast<const unsigned char*>(body.constData()), quint64(body.size()), nullptr, 0);
        if (role == ReleaseSignature::HashRole::Tree)
            expected = updatetest::treeHashOf(body);

        const QByteArray plainHead = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
        const QByteArray announced = plainHead + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        QList<QByteArray> pieces;
        if (how == "whole") {
            pieces = {announced + body};
        } else if (how == "small") {
            pieces = QList<QByteArray>{announced} + split(body, 997);
        } else if (how == "unannounced") {
            pieces = QList<QByteArray>{plainHead + "\r\n"} + split(body, 65521);
        } else {
            pieces << plainHead + "Transfer-Encoding: chunked\r\n\r\n";
            for (const QByteArray& chunk : split(body, 997))
                pieces << QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            pieces << "0\r\n\r\n";
        }
        PieceServer server(pieces);

        QTemporaryDir dir;
        const QString path = dir.filePath("TallyraAuth.upd");
        const std::unique_ptr<QNetworkAccessManager> client(UpdateTransfer::newClient());
        const std::atomic<bool> cancel{false};
        qint64 lastProgress = 0;
        const UpdateTransfer::Download d = UpdateTransfer::downloadFile(
            *client, server.url(), path, body.size(), role, {}, cancel, [&](qint64 received) { lastProgress = received; });

        QCOMPARE(d.outcome, UpdateTransfer::Download::Done);
        QCOMPARE(d.received, body.size());
        QCOMPARE(lastProgress, body.size());
        QCOMPARE(d.hash.toHex(), expected.toHex());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
    }
};

QTEST_GUILESS_MAIN(TestUpdateTransfer)
#include "tst_updatetransfer.moc"
