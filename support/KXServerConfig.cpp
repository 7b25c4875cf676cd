#include "support/KXServerConfig.h"

#include "support/ServerConfigXml.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {
const QString kFallbackSid = QStringLiteral("orcl");

// Honours the machine's proxy settings for every request of this component,
// without changing the application-wide proxy.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return QNetworkProxyFactory::systemProxyForQuery(query);
    }
};

// A connection closed before the announced length arrived is a lost connection,
// even when the client library reports the transfer as finished.
bool endedShort(const QNetworkReply& reply)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!announced.isValid() || reply.hasRawHeader("Content-Encoding"))
        return false;
    return reply.bytesAvailable() < announced.toLongLong();
}

bool readDecimal(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}
} // namespace

TKXServerConfig::TKXServerConfig(QObject* parent)
    : QObject(parent)
    , m_http(new QNetworkAccessManager(this))
{
    m_http->setProxyFactory(new SystemProxyFactory);
}

TKXServerConfig::~TKXServerConfig()
{
    // Detach and free the client first, so that no reply reaches a half-destroyed
    // component; a transfer still waiting ends as cancelled.
    m_http->disconnect(this);
    const auto replies = m_http->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies)
        reply->abort();
    delete m_http;
    m_http = nullptr;
}

void TKXServerConfig::clear()
{
    for (NameServer& ns : m_ns) {
        ns.db.clear();
        ns.ver.clear();
        ns.sid.clear();
        ns.ip.clear();
        ns.port = 0;
    }
    for (Endpoint* ep : {&m_ledgrove, &m_tallyra}) {
        ep->ip.clear();
        ep->port = 0;
        ep->dir.clear();
    }
}

int TKXServerConfig::Execute(const QString& address)
{
    // The wait below processes events; a second fetch started from one of them
    // would clear the values the first one is about to fill.
    if (m_busy)
        return NotLoaded;

    clear();
    m_loadStatus = NotLoaded;

    if (!address.trimmed().isEmpty()) {
        m_busy = true;
        if (!fetch(address.trimmed()))
            return TransferFailed; // destroyed while waiting: touch nothing
        m_busy = false;
    }

    const int status = m_loadStatus;
    emit OnDone(this, status);
    return status;
}

bool TKXServerConfig::fetch(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The document comes by an HTTP GET only; any other kind of address would
    // read something else (a local file, for one).
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        m_loadStatus = TransferFailed;
        return true;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QPointer<TKXServerConfig> self(this);
    QPointer<QNetworkReply> reply = m_http->get(request);

    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(&bound, &QTimer::timeout, &loop, [&reply] {
        if (reply)
            reply->abort();
    });
    bound.start(m_transferTimeoutMs);
    m_reply = reply;
    if (!reply->isFinished())
        loop.exec();

    if (!self)
        return false;
    if (!reply || reply->error() != QNetworkReply::NoError || endedShort(*reply)) {
        m_loadStatus = TransferFailed;
    } else {
        XMLParser(reply.data());
    }
    if (reply)
        reply->deleteLater();
    return true;
}

void TKXServerConfig::XMLParser(QIODevice* document)
{
    ServerConfigElement root;
    const bool parsed = parseServerConfigXml(document, root);
    clear();
    m_loadStatus = NotLoaded;
    if (!parsed || root.name != QLatin1String("HOST"))
        return;
    if (!applyDocument(root)) {
        // A document that names something it does not hold loads nothing.
        clear();
        return;
    }
    m_ns3Ip = m_fallbackAddress;
    m_ns3Port = kFallbackPort;
    m_ns3Sid = kFallbackSid;
    m_loadStatus = Loaded;
}

bool TKXServerConfig::applyDocument(const ServerConfigElement& root)
{
    const ServerConfigElement* nameServers = root.findChild(QStringLiteral("NAMESERVER"));
    if (!nameServers)
        return false;

    for (qsizetype i = 0; i < nameServers->children.size(); ++i) {
        const ServerConfigElement* server = root.findChild(nameServers->children[i].text);
        if (!server)
            return false;
        // Only two name servers are kept; further ones are still checked.
        NameServer scratch;
        NameServer& target = i < 2 ? m_ns[i] : scratch;
        for (const ServerConfigElement& item : server->children) {
            const QString name = item.name.toUpper();
            if (name == QLatin1String("DBNAME"))
                target.db = item.text;
            else if (name == QLatin1String("VERSION"))
                target.ver = item.text;
            else if (name == QLatin1String("SID"))
                target.sid = item.text;
            else if (name == QLatin1String("IP"))
                target.ip = item.text;
            else if (name == QLatin1String("PORT") && !readDecimal(item.text, target.port))
                return false;
        }
    }

    const std::pair<const char*, Endpoint*> endpoints[] = {{"LEDGROVE", &m_ledgrove},
                                                           {"TALLYRA", &m_tallyra}};
    for (const auto& [elementName, endpoint] : endpoints) {
        const ServerConfigElement* element = root.findChild(QLatin1String(elementName));
        if (!element)
            return false;
        for (const ServerConfigElement& item : element->children) {
            const QString name = item.name.toUpper();
            if (name == QLatin1String("IP"))
                endpoint->ip = item.text;
            else if (name == QLatin1String("DIR"))
                endpoint->dir = item.text;
            else if (name == QLatin1String("PORT") && !readDecimal(item.text, endpoint->port))
                return false;
        }
    }
    return true;
}

bool TKXServerConfig::Cancel()
{
    if (!m_reply || m_reply->isFinished())
        return false;
    m_reply->abort();
    return true;
}

bool FetchServerConfig(TKXServerConfig& config)
{
    return config.Execute(config.ServerConfigUrl()) == TKXServerConfig::Loaded;
}
