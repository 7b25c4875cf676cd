#pragma once

// A small HTTP/1.0 file server for the stand-in's web root: GET and HEAD of
// regular files below the root, 404 for anything missing, no directory
// listings, and no path that leads outside the root (".." segments, or links
// pointing elsewhere, are refused).
//
// Each connection is served on a thread of its own with plain blocking socket
// calls, a file's body straight from the file to the socket (sendfile), so a
// large release goes out as fast as the client takes it and never waits for
// the stand-in's event loop. A request head must arrive within 10 s; a client
// that takes no data for 30 s is dropped; nothing bounds a transfer that moves.

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace headoffice {

class WebRootServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit WebRootServer(const QString& root, QObject* parent = nullptr);
    // Stops listening, ends every open connection and waits for their threads.
    ~WebRootServer() override;

    bool start(const QHostAddress& address, quint16 port, QString* error);

    // The status and body for a request path; exposed for tests.
    struct Response
    {
        int status = 404;
        QByteArray contentType;
        QByteArray body;
    };
    Response respond(const QByteArray& method, const QByteArray& target) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // What a request gets: an answer in memory, or a file below the root.
    struct Answer
    {
        Answer(Response r, QString f = QString()) // NOLINT: a plain response is an answer
            : response(std::move(r))
            , file(std::move(f))
        {
        }
        Response response;
        QString file; // its body comes from this file when not empty
    };
    Answer answer(const QByteArray& method, const QByteArray& target) const;
    void serve(int fd) const;

    QString m_root;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<int> m_open; // connections being served
    bool m_stopping = false;
};

} // namespace headoffice
