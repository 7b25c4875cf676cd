#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
struct ServerConfigElement;

// Fetches the server configuration document over HTTP and holds what it names:
// two head-office name servers, the head-office ERP endpoint (Ledgrove) and the
// update endpoint (Tallyra). The third name server is the fallback server; it is
// set from the owner's settings and replaced by the fallback address whenever a
// document loads.
class TKXServerConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString NameServer1_DB READ NameServer1_DB WRITE setNameServer1_DB)
    Q_PROPERTY(QString NameServer1_Ver READ NameServer1_Ver WRITE setNameServer1_Ver)
    Q_PROPERTY(QString NameServer1_Sid READ NameServer1_Sid WRITE setNameServer1_Sid)
    Q_PROPERTY(QString NameServer1_IP READ NameServer1_IP WRITE setNameServer1_IP)
    Q_PROPERTY(int NameServer1_Port READ NameServer1_Port WRITE setNameServer1_Port)
    Q_PROPERTY(QString NameServer2_DB READ NameServer2_DB WRITE setNameServer2_DB)
    Q_PROPERTY(QString NameServer2_Ver READ NameServer2_Ver WRITE setNameServer2_Ver)
    Q_PROPERTY(QString NameServer2_Sid READ NameServer2_Sid WRITE setNameServer2_Sid)
    Q_PROPERTY(QString NameServer2_IP READ NameServer2_IP WRITE setNameServer2_IP)
    Q_PROPERTY(int NameServer2_Port READ NameServer2_Port WRITE setNameServer2_Port)
    Q_PROPERTY(QString NameServer3_Sid READ NameServer3_Sid WRITE setNameServer3_Sid)
    Q_PROPERTY(QString NameServer3_IP READ NameServer3_IP WRITE setNameServer3_IP)
    Q_PROPERTY(int NameServer3_Port READ NameServer3_Port WRITE setNameServer3_Port)
    Q_PROPERTY(QString Ledgrove_IP READ Ledgrove_IP WRITE setLedgrove_IP)
    Q_PROPERTY(int Ledgrove_Port READ Ledgrove_Port WRITE setLedgrove_Port)
    Q_PROPERTY(QString Ledgrove_Dir READ Ledgrove_Dir WRITE setLedgrove_Dir)
    Q_PROPERTY(QString Tallyra_IP READ Tallyra_IP WRITE setTallyra_IP)
    Q_PROPERTY(int Tallyra_Port READ Tallyra_Port WRITE setTallyra_Port)
    Q_PROPERTY(QString Tallyra_Dir READ Tallyra_Dir WRITE setTallyra_Dir)
    Q_PROPERTY(int ServerNo READ ServerNo WRITE setServerNo)
    // Configuration handed over by the owner; never shown or logged.
    Q_PROPERTY(QString ServerConfigUrl READ ServerConfigUrl WRITE setServerConfigUrl)
    Q_PROPERTY(QString FallbackServerAddress READ FallbackServerAddress WRITE setFallbackServerAddress)

public:
    enum Status { Loaded = 0, NotLoaded = -1, TransferFailed = -2 };
    static constexpr int kFallbackPort = 4602;
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    explicit TKXServerConfig(QObject* parent = nullptr);
    ~TKXServerConfig() override;

    // Fetches and parses the document at `address`; returns the new LoadStatus.
    // The wait keeps the event loop running, so the window stays responsive.
    int Execute(const QString& address);
    // Completion handler of the transfer: parses the received document.
    void XMLParser(QIODevice* document);

    int LoadStatus() const { return m_loadStatus; }

    // Upper bound of one transfer, connection included.
    int transferTimeout() const { return m_transferTimeoutMs; }
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    // Ends a fetch in progress (from an event handled while it waits): it
    // fails as a transfer that did not complete. False when none runs.
    bool Cancel();

    QString NameServer1_DB() const { return m_ns[0].db; }
    QString NameServer1_Ver() const { return m_ns[0].ver; }
    QString NameServer1_Sid() const { return m_ns[0].sid; }
    QString NameServer1_IP() const { return m_ns[0].ip; }
    int NameServer1_Port() const { return m_ns[0].port; }
    QString NameServer2_DB() const { return m_ns[1].db; }
    QString NameServer2_Ver() const { return m_ns[1].ver; }
    QString NameServer2_Sid() const { return m_ns[1].sid; }
    QString NameServer2_IP() const { return m_ns[1].ip; }
    int NameServer2_Port() const { return m_ns[1].port; }
    QString NameServer3_Sid() const { return m_ns3Sid; }
    QString NameServer3_IP() const { return m_ns3Ip; }
    int NameServer3_Port() const { return m_ns3Port; }
    QString Ledgrove_IP() const { return m_ledgrove.ip; }
    int Ledgrove_Port() const { return m_ledgrove.port; }
    QString Ledgrove_Dir() const { return m_ledgrove.dir; }
    QString Tallyra_IP() const { return m_tallyra.ip; }
    int Tallyra_Port() const { return m_tallyra.port; }
    QString Tallyra_Dir() const { return m_tallyra.dir; }
    int ServerNo() const { return m_serverNo; }
    QString ServerConfigUrl() const { return m_serverConfigUrl; }
    QString FallbackServerAddress() const { return m_fallbackAddress; }

    void setNameServer1_DB(const QString& v) { m_ns[0].db = v; }
    void setNameServer1_Ver(const QString& v) { m_ns[0].ver = v; }
    void setNameServer1_Sid(const QString& v) { m_ns[0].sid = v; }
    void setNameServer1_IP(const QString& v) { m_ns[0].ip = v; }
    void setNameServer1_Port(int v) { m_ns[0].port = v; }
    void setNameServer2_DB(const QString& v) { m_ns[1].db = v; }
    void setNameServer2_Ver(const QString& v) { m_ns[1].ver = v; }
    void setNameServer2_Sid(const QString& v) { m_ns[1].sid = v; }
    void setNameServer2_IP(const QString& v) { m_ns[1].ip = v; }
    void setNameServer2_Port(int v) { m_ns[1].port = v; }
    void setNameServer3_Sid(const QString& v) { m_ns3Sid = v; }
    void setNameServer3_IP(const QString& v) { m_ns3Ip = v; }
    void setNameServer3_Port(int v) { m_ns3Port = v; }
    void setLedgrove_IP(const QString& v) { m_ledgrove.ip = v; }
    void setLedgrove_Port(int v) { m_ledgrove.port = v; }
    void setLedgrove_Dir(const QString& v) { m_ledgrove.dir = v; }
    void setTallyra_IP(const QString& v) { m_tallyra.ip = v; }
    void setTallyra_Port(int v) { m_tallyra.port = v; }
    void setTallyra_Dir(const QString& v) { m_tallyra.dir = v; }
    void setServerNo(int v) { m_serverNo = v; }
    void setServerConfigUrl(const QString& v) { m_serverConfigUrl = v; }
    void setFallbackServerAddress(const QString& v) { m_fallbackAddress = v; }

signals:
    // Emitted at the end of every Execute with its result.
    void OnDone(TKXServerConfig* sender, int errorCode);

private:
    struct NameServer
    {
        QString db, ver, sid, ip;
        int port = 81;
    };
    struct Endpoint
    {
        QString ip;
        int port = 81;
        QString dir;
    };

    void clear();
    // Result: false when `this` was destroyed while waiting.
    bool fetch(const QString& address);
    bool applyDocument(const ServerConfigElement& root);

    NameServer m_ns[2];
    QString m_ns3Sid, m_ns3Ip;
    int m_ns3Port = 81;
    Endpoint m_ledgrove, m_tallyra;
    int m_serverNo = 1;
    QString m_serverConfigUrl;
    QString m_fallbackAddress;

    int m_loadStatus = NotLoaded;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    bool m_busy = false;
    QPointer<QNetworkReply> m_reply; // the fetch in progress
    QNetworkAccessManager* m_http = nullptr;
};

// The main window's fetch: Execute with the configured ServerConfigUrl; true when
// the document loaded.
bool FetchServerConfig(TKXServerConfig& config);
