#include "headoffice/server/WebRootServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace headoffice {

namespace {

constexpr qsizetype MaxRequestHead = 16 * 1024;
constexpr int IdleMs = 10000;
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return "Internal Server Error";
    }
}

QByteArray contentTypeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xml")) return "text/xml; charset=utf-8";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return "text/html; charset=utf-8";
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("inf")) return "text/plain";
    return "application/octet-stream";
}

WebRootServer::Response plain(int status)
{
    WebRootServer::Response r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = QByteArray::number(status) + ' ' + reason(status) + '\n';
    return r;
}

} // namespace

WebRootServer::WebRootServer(const QString& root, QObject* parent)
    : QTcpServer(parent)
    , m_root(QFileInfo(root).canonicalFilePath())
{
    connect(this, &QTcpServer::newConnection, this, &WebRootServer::onNewConnection);
}

bool WebRootServer::start(const QHostAddress& address, quint16 port, QString* error)
{
    if (m_root.isEmpty() || !QFileInfo(m_root).isDir()) {
        if (error) {
            *error = QStringLiteral("the web root is not a folder");
        }
        return false;
    }
    if (!listen(address, port)) {
        if (error) {
            *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(errorString());
        }
        return false;
    }
    return true;
}

WebRootServer::Response WebRootServer::respond(const QByteArray& method, const QByteArray& target) const
{
    if (method != "GET" && method != "HEAD") {
        return plain(405);
    }
    QByteArray rawPath = target;
    const qsizetype q = rawPath.indexOf('?');
    if (q >= 0) {
        rawPath.truncate(q);
    }
    if (!rawPath.startsWith('/')) {
        return plain(400);
    }
    const QString path = QUrl::fromPercentEncoding(rawPath);
    if (path.contains(QChar(0)) || path.contains(QLatin1Char('\\'))) {
        return plain(400);
    }
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& s : segments) {
        if (s == QLatin1String("..") || s == QLatin1String(".")) {
            return plain(403);
        }
    }
    const QString candidate = QDir(m_root).filePath(segments.join(QLatin1Char('/')));
    const QFileInfo info(candidate);
    if (!info.exists() || !info.isFile()) {
        return plain(404);
    }
    // A link inside the root may point anywhere: only what really lies below the root is served.
    const QString real = info.canonicalFilePath();
    if (!real.startsWith(m_root + QLatin1Char('/'))) {
        return plain(403);
    }
    QFile file(real);
    if (info.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly)) {
        return plain(500);
    }
    Response r;
    r.status = 200;
    r.contentType = contentTypeFor(real);
    r.body = file.readAll();
    return r;
}

void WebRootServer::onNewConnection()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start(IdleMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
    }
}

void WebRootServer::onReadyRead(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll(); // one request per connection; the rest is ignored
        return;
    }
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (head.size() > MaxRequestHead) {
        socket->abort();
        return;
    }
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n") && !head.contains("\n\n")) {
        return;
    }
    socket->setProperty("answered", true);

    const QByteArray requestLine = head.left(head.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    const Response r = parts.size() == 3 ? respond(parts.at(0), parts.at(1)) : plain(400);

    QByteArray out = "HTTP/1.0 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Cache-Control: no-cache\r\nConnection: close\r\n\r\n";
    if (parts.value(0) != "HEAD") {
        out += r.body;
    }
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace headoffice
