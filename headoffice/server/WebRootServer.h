#pragma once

// A small HTTP/1.0 file server for the stand-in's web root: GET and HEAD of
// regular files below the root, 404 for anything missing, no directory
// listings, and no path that leads outside the root (".." segments, or links
// pointing elsewhere, are refused).

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace headoffice {

class WebRootServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit WebRootServer(const QString& root, QObject* parent = nullptr);

    bool start(const QHostAddress& address, quint16 port, QString* error);

    // The status and body for a request path; exposed for tests.
    struct Response
    {
        int status = 404;
        QByteArray contentType;
        QByteArray body;
    };
    Response respond(const QByteArray& method, const QByteArray& target) const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QString m_root;
};

} // namespace headoffice
