/*
 * Asks the Firebird service manager for the server's version texts, directories and attached
 * databases. fetch takes login parameters from the handler, encodes them into a service parameter
 * buffer, attaches, queries with growing answer buffers, parses the answer with Reader and
 * parseAnswer, and detaches; the caller's info is written only when a whole answer parsed. Every
 * client call goes through client(), which fills its function pointers once per process.
 * clientRootDirectory asks the client library's own configuration rather than the server.
 */
#include "localdb/ServerProperties.h"

#include <QByteArray>

#include <firebird/Interface.h>
#include <ibase.h>

#ifdef Q_OS_WIN
#include <QLibrary>
#endif

namespace {

// The Firebird client's functions used here. On Windows the client library
// (fbclient.dll) comes with the computer's Firebird installation and is looked
// up when first needed, so that the console starts, and says what is missing,
// on a computer without it; elsewhere the library is linked.
struct FirebirdClient
{
    decltype(&fb_interpret) interpret = nullptr;
    decltype(&isc_vax_integer) vaxInteger = nullptr;
    decltype(&isc_service_attach) serviceAttach = nullptr;
    decltype(&isc_service_query) serviceQuery = nullptr;
    decltype(&isc_service_detach) serviceDetach = nullptr;
    // Not part of loaded(): fetch works without it, and clientRootDirectory checks it on its own.
    decltype(&Firebird::fb_get_master_interface) masterInterface = nullptr;

    bool loaded() const { return interpret && vaxInteger && serviceAttach && serviceQuery && serviceDetach; }
};

const FirebirdClient& client()
{
    // The lambda runs once, on the first call; a failed load is not retried, so later calls see
    // the same null pointers.
    static const FirebirdClient c = [] {
        FirebirdClient f;
#ifdef Q_OS_WIN
        QLibrary library(QStringLiteral("fbclient"));
        if (!library.load()) {
            // All pointers stay null, so loaded() is false and fetch reports the missing library.
            return f;
        }
        // The pointers stay usable after the QLibrary object goes out of scope because its
        // destructor does not unload the library.
        f.interpret = reinterpret_cast<decltype(f.interpret)>(library.resolve("fb_interpret"));
        f.vaxInteger = reinterpret_cast<decltype(f.vaxInteger)>(library.resolve("isc_vax_integer"));
        f.serviceAttach = reinterpret_cast<decltype(f.serviceAttach)>(library.resolve("isc_service_attach"));
        f.serviceQuery = reinterpret_cast<decltype(f.serviceQuery)>(library.resolve("isc_service_query"));
        f.serviceDetach = reinterpret_cast<decltype(f.serviceDetach)>(library.resolve("isc_service_detach"));
        f.masterInterface =
            reinterpret_cast<decltype(f.masterInterface)>(library.resolve("fb_get_master_interface"));
#else
        f.interpret = &fb_interpret;
        f.vaxInteger = &isc_vax_integer;
        f.serviceAttach = &isc_service_attach;
        f.serviceQuery = &isc_service_query;
        f.serviceDetach = &isc_service_detach;
        f.masterInterface = &Firebird::fb_get_master_interface;
#endif
        return f;
    }();
    return c;
}

// fb_interpret moves p past one message per call and returns its length, so a vector with two
// errors gives "first - second"; a vector with no message gives "unknown error".
QString statusText(const ISC_STATUS* status)
{
    QString text;
    const ISC_STATUS* p = status;
    char buf[1024];
    while (client().interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty()) {
            text += QStringLiteral(" - ");
        }
        text += QString::fromLocal8Bit(buf);
    }
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

bool failed(const ISC_STATUS* status)
{
    // A status vector starts with isc_arg_gds (1) followed by the error code; a zero code means
    // success.
    return status[0] == 1 && status[1] != 0;
}

void appendParam(QByteArray& spb, char tag, const QByteArray& value)
{
    spb.append(tag);
    // One length byte cannot hold more than 255: a 300-byte value is sent with length 255 and only
    // its first 255 bytes.
    spb.append(char(quint8(qMin<qsizetype>(value.size(), 255))));
    spb.append(value.left(255));
}

// Reads the answer of isc_service_query. Returns false with `error` set when the
// buffer was too small or the answer does not parse.
class Reader
{
public:
    Reader(const QByteArray& buf) : m_buf(buf) {}

    bool atEnd() const { return m_pos >= m_buf.size(); }
    // Reading past the buffer yields isc_info_end, so a missing terminator ends the parse as Ok
    // instead of reading out of bounds.
    quint8 tag() { return atEnd() ? quint8(isc_info_end) : quint8(m_buf[m_pos++]); }

    // Strings carry a 2-byte little-endian length; both the length bytes and the text must fit in
    // the buffer, or the answer counts as Bad.
    bool string(QString& out)
    {
        if (m_pos + 2 > m_buf.size()) {
            return false;
        }
        const int len = int(client().vaxInteger(m_buf.constData() + m_pos, 2));
        m_pos += 2;
        if (len < 0 || m_pos + len > m_buf.size()) {
            return false;
        }
        out = QString::fromLocal8Bit(m_buf.constData() + m_pos, len);
        m_pos += len;
        return true;
    }

    // Numbers are 4-byte little-endian integers, converted through the client's own
    // isc_vax_integer.
    bool number(int& out)
    {
        if (m_pos + 4 > m_buf.size()) {
            return false;
        }
        out = int(client().vaxInteger(m_buf.constData() + m_pos, 4));
        m_pos += 4;
        return true;
    }

private:
    // Holds a reference, so the answer buffer must outlive the Reader.
    const QByteArray& m_buf;
    qsizetype m_pos = 0;
};

enum class Parse { Ok, Truncated, Bad };

// Truncated asks the caller to retry with a larger buffer; any tag not listed is Bad, because its
// length is unknown and it cannot be skipped.
Parse parseAnswer(const QByteArray& answer, TServerInfo& info)
{
    Reader r(answer);
    for (;;) {
        const quint8 t = r.tag();
        switch (t) {
        case isc_info_end:
            return Parse::Ok;
        case isc_info_truncated:
            return Parse::Truncated;
        case isc_info_svc_server_version:
            if (!r.string(info.serverVersion)) return Parse::Bad;
            break;
        case isc_info_svc_implementation:
            if (!r.string(info.implementation)) return Parse::Bad;
            break;
        case isc_info_svc_version:
            if (!r.number(info.serviceVersion)) return Parse::Bad;
            break;
        case isc_info_svc_get_env:
            if (!r.string(info.rootDirectory)) return Parse::Bad;
            break;
        case isc_info_svc_get_env_lock:
            if (!r.string(info.lockDirectory)) return Parse::Bad;
            break;
        case isc_info_svc_get_env_msg:
            if (!r.string(info.messageDirectory)) return Parse::Bad;
            break;
        case isc_info_svc_svr_db_info:
            // The database cluster is a run of sub-items ended by isc_info_flag_end; each database
            // name is appended, so a parse must start from an empty TServerInfo.
            for (bool more = true; more;) {
                switch (r.tag()) {
                case isc_spb_num_att:
                    if (!r.number(info.attachments)) return Parse::Bad;
                    break;
                case isc_spb_num_db:
                    if (!r.number(info.databaseCount)) return Parse::Bad;
                    break;
                case isc_spb_dbname: {
                    QString name;
                    if (!r.string(name)) return Parse::Bad;
                    info.databases << name;
                    break;
                }
                case isc_info_flag_end:
                    more = false;
                    break;
                case isc_info_truncated:
                    return Parse::Truncated;
                default:
                    return Parse::Bad;
                }
            }
            break;
        default:
            return Parse::Bad;
        }
    }
}

} // namespace

QString TServerProperties::clientRootDirectory()
{
    // Any missing link in the chain, library, master or configuration, gives an empty string.
    Firebird::IMaster* master = client().masterInterface ? client().masterInterface() : nullptr;
    Firebird::IConfigManager* config = master ? master->getConfigManager() : nullptr;
    const char* root = config ? config->getRootDirectory() : nullptr;
    return root ? QString::fromLocal8Bit(root) : QString();
}

bool TServerProperties::fetch(TServerInfo& info, QString& error) const
{
    QStringList params;
    // Without a handler the buffer carries no user or password items.
    if (m_login) {
        m_login(params);
    }

    QByteArray spb;
    spb.append(char(isc_spb_version));
    spb.append(char(isc_spb_current_version));
    for (const QString& p : params) {
        // Split at the first "=": "user_name=SYSDBA" gives key "user_name"; without "=" the whole
        // text is the key and the value is empty. Unknown keys are ignored.
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        const QString key = p.left(eq).trimmed().toLower();
        const QByteArray value = eq < 0 ? QByteArray() : p.mid(eq + 1).toLocal8Bit();
        if (key == QLatin1String("user_name")) {
            appendParam(spb, isc_spb_user_name, value);
        } else if (key == QLatin1String("password")) {
            appendParam(spb, isc_spb_password, value);
        } else if (key == QLatin1String("sql_role_name") && !value.isEmpty()) {
            appendParam(spb, isc_spb_sql_role_name, value);
        }
    }

    // Four length bytes, then the value least significant byte first: 10 seconds is sent as 0A 00
    // 00 00.
    if (m_connectTimeout > 0) {
        spb.append(char(isc_spb_connect_timeout));
        spb.append(char(4));
        for (int i = 0; i < 4; ++i) {
            spb.append(char((m_connectTimeout >> (8 * i)) & 0xff));
        }
    }

    const QByteArray service = (m_serverName.isEmpty() ? QStringLiteral("service_mgr")
                                                       : m_serverName + QStringLiteral(":service_mgr"))
                                   .toLocal8Bit();

    // The library is checked only after the buffer is built, so the password bytes are cleared on
    // this path too.
    if (!client().loaded()) {
        spb.fill('\0');
        error = QStringLiteral("Firebird 클라이언트 라이브러리(fbclient.dll)를 찾을 수 없습니다. "
                               "이 컴퓨터에 Firebird 3 을 설치하십시오.");
        return false;
    }
    ISC_STATUS_ARRAY status = {};
    isc_svc_handle handle = 0;
    client().serviceAttach(status, 0, service.constData(), &handle, static_cast<unsigned short>(spb.size()),
                       spb.constData());
    // The buffer held the password: do not leave it lying in memory.
    spb.fill('\0');
    // A failed attach leaves no handle, so there is nothing to detach.
    if (failed(status)) {
        error = statusText(status);
        return false;
    }

    static const char items[] = {
        isc_info_svc_svr_db_info,   isc_info_svc_get_env,     isc_info_svc_get_env_lock,
        isc_info_svc_get_env_msg,   isc_info_svc_version,     isc_info_svc_server_version,
        isc_info_svc_implementation,
    };

    bool ok = false;
    TServerInfo fetched;
    // Buffers of 4096, 16384, then 65536 bytes, the last sent as 65535 because the length is an
    // unsigned short; a third truncated answer is reported as unreadable, so there are at most
    // three queries.
    for (int size = 4096; size <= 1 << 20 && !ok; size *= 4) {
        QByteArray answer(size, '\0');
        client().serviceQuery(status, &handle, nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(qMin(size, 65535)), answer.data());
        if (failed(status)) {
            error = statusText(status);
            break;
        }
        // Reset on each attempt so names from a truncated answer are not kept twice.
        fetched = TServerInfo();
        const Parse p = parseAnswer(answer, fetched);
        if (p == Parse::Ok) {
            ok = true;
        } else if (p == Parse::Bad || size >= 65535) {
            error = QStringLiteral("unreadable answer of the service manager");
            break;
        }
    }

    // Detach has its own status vector and its result is ignored, so it never changes the outcome
    // or the error text.
    ISC_STATUS_ARRAY detachStatus = {};
    client().serviceDetach(detachStatus, &handle);
    // On any failure the caller's info keeps its previous contents.
    if (ok) {
        info = fetched;
    }
    return ok;
}
