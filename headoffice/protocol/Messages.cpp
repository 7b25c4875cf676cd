/*
 * Turns protocol messages into bytes and back. encodeInto writes the type byte and then that
 * type's fields in a fixed order, and decode reads them in the same order through wire::Reader.
 * encodeFrame writes a zero length first and patches it afterwards, so the message bytes are never
 * built separately and then prefixed. ResultFrame builds a Result frame in steps: start() writes
 * the header and a zero row count, the caller writes values through writer() and calls endRow()
 * after each row, and finish() patches the row count and the frame length. decode refuses a failed
 * read and any bytes left over.
 */
#include "headoffice/protocol/Messages.h"

#include "headoffice/protocol/Wire.h"

namespace headoffice::protocol {

namespace {

void writeBinds(wire::Writer& w, const QList<WireBind>& binds)
{
    w.u32(quint32(binds.size()));
    for (const WireBind& b : binds) {
        w.str(b.name);
        w.u8(b.out ? 1 : 0);
        w.value(b.value);
    }
}

QList<WireBind> readBinds(wire::Reader& r)
{
    QList<WireBind> binds;
    // A bind takes at least 6 bytes: a 4-byte name length, its out byte and a value tag. So a
    // claim of 1000 binds in 100 bytes fails here, before any are read.
    const quint32 n = r.count(6);
    if (n > MaxBinds) {
        r.fail();
        return binds;
    }
    // The loop stops at the first failed read, and decode then refuses the whole message.
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        WireBind b;
        b.name = r.str();
        b.out = r.u8() != 0;
        b.value = r.value();
        binds.append(b);
    }
    return binds;
}

} // namespace

namespace {

void encodeInto(wire::Writer& w, const Message& m)
{
    w.u8(quint8(m.type));
    switch (m.type) {
    case Type::Login:
        w.u32(m.login.version);
        w.str(m.login.account);
        w.str(m.login.password);
        w.str(m.login.sid);
        w.u32(m.login.timeoutMs);
        break;
    case Type::Execute:
        w.str(m.execute.sql);
        writeBinds(w, m.execute.binds);
        break;
    case Type::Control:
        w.u32(quint32(m.control.size()));
        for (const QString& t : m.control) {
            w.str(t);
        }
        break;
    case Type::Result:
        w.u32(quint32(m.result.columns.size()));
        for (const QString& c : m.result.columns) {
            w.str(c);
        }
        w.u32(quint32(m.result.rows.size()));
        for (const QVariantList& row : m.result.rows) {
            // Each row gets exactly one value per column, because the reader knows no row lengths:
            // a short row is padded with NULLs and extra values are not written.
            for (int c = 0; c < m.result.columns.size(); ++c) {
                w.value(c < row.size() ? row.at(c) : QVariant());
            }
        }
        w.i64(m.result.rowsAffected);
        writeBinds(w, m.result.outBinds);
        break;
    case Type::Error:
        w.i32(m.error.code);
        w.str(m.error.message);
        break;
    case Type::Begin:
    case Type::Commit:
    case Type::Rollback:
    case Type::Close:
    case Type::Ok:
        break;
    }
}

} // namespace

QByteArray encode(const Message& m)
{
    wire::Writer w;
    encodeInto(w, m);
    return w.take();
}

QByteArray encodeFrame(const Message& m)
{
    wire::Writer w;
    // A zero placeholder for the length. For a 10-byte message, size() is 14 and the first four
    // bytes become the big-endian 10.
    w.u32(0);
    encodeInto(w, m);
    w.patchU32(0, quint32(w.size() - 4));
    return w.take();
}

void ResultFrame::start(const QStringList& columns)
{
    // A buffer given to reuse() is taken over, so its capacity serves this answer. m_spare is then
    // emptied so the buffer is not taken twice.
    m_writer = m_spare.isNull() ? wire::Writer() : wire::Writer(std::move(m_spare));
    m_spare = QByteArray();
    m_writer.u32(0);  // the frame's length
    m_writer.u8(quint8(Type::Result));
    m_writer.u32(quint32(columns.size()));
    for (const QString& c : columns)
        m_writer.str(c);
    // Remembers where the row count sits, since the number of rows is known only after the last
    // endRow().
    m_countAt = m_writer.size();
    m_writer.u32(0);
    m_rows = 0;
    m_started = true;
}

QByteArray ResultFrame::finish(qint64 rowsAffected, const QList<WireBind>& outBinds)
{
    // The placeholders are patched in order. With 3 rows, the count at m_countAt becomes 3, and
    // the length becomes the total size minus the 4 length bytes.
    m_writer.patchU32(m_countAt, m_rows);
    m_writer.i64(rowsAffected);
    writeBinds(m_writer, outBinds);
    m_writer.patchU32(0, quint32(m_writer.size() - 4));
    m_started = false;
    return m_writer.take();
}

std::optional<Message> decode(const QByteArray& payload)
{
    wire::Reader r(payload);
    Message m;
    m.type = Type(r.u8());
    switch (m.type) {
    case Type::Login:
        m.login.version = r.u32();
        if (m.login.version != Version) {
            // Another version's fields may differ; the version alone is read,
            // so the receiver can say what is wrong.
            return m;
        }
        m.login.account = r.str();
        m.login.password = r.str();
        m.login.sid = r.str();
        m.login.timeoutMs = r.u32();
        break;
    case Type::Execute:
        m.execute.sql = r.str();
        m.execute.binds = readBinds(r);
        break;
    case Type::Control: {
        // Each token is at least its 4-byte length, so count() bounds n by the bytes left.
        const quint32 n = r.count(4);
        if (n > MaxControlTokens) {
            return std::nullopt;
        }
        for (quint32 i = 0; i < n && r.ok(); ++i) {
            m.control.append(r.str());
        }
        break;
    }
    case Type::Result: {
        const quint32 cols = r.count(4);
        for (quint32 i = 0; i < cols && r.ok(); ++i) {
            m.result.columns.append(r.str());
        }
        // Every value takes at least its tag byte; a result without columns
        // has no rows (their count would be bounded by nothing).
        const quint32 rows = r.count(qMax<int>(1, int(cols)));
        if (cols == 0 && rows > 0) {
            return std::nullopt;
        }
        // The reservation is bounded: count() has already checked that rows times cols bytes
        // remain.
        m.result.rows.reserve(qsizetype(rows));
        for (quint32 i = 0; i < rows && r.ok(); ++i) {
            QVariantList row;
            row.reserve(qsizetype(cols));
            for (quint32 c = 0; c < cols && r.ok(); ++c) {
                row.append(r.value());
            }
            m.result.rows.append(row);
        }
        m.result.rowsAffected = r.i64();
        m.result.outBinds = readBinds(r);
        break;
    }
    case Type::Error:
        m.error.code = r.i32();
        m.error.message = r.str();
        break;
    case Type::Begin:
    case Type::Commit:
    case Type::Rollback:
    case Type::Close:
    case Type::Ok:
        break;
    default:
        return std::nullopt;
    }
    // A message whose reads ran past its end, or one with bytes after its last field, is refused
    // as a whole.
    if (!r.ok() || !r.atEnd()) {
        return std::nullopt;
    }
    return m;
}

std::optional<Type> peekType(const QByteArray& payload)
{
    if (payload.isEmpty()) {
        return std::nullopt;
    }
    // The byte is taken as a Type without checking that it names one; decode() is what refuses
    // unknown values.
    return Type(quint8(payload.at(0)));
}

Message makeSimple(Type t)
{
    Message m;
    m.type = t;
    return m;
}

Message makeLogin(const QString& account, const QString& password, const QString& sid, int timeoutMs)
{
    Message m;
    m.type = Type::Login;
    m.login.account = account;
    m.login.password = password;
    m.login.sid = sid;
    // A negative time-out is sent as 0, which means not said.
    m.login.timeoutMs = quint32(qMax(0, timeoutMs));
    return m;
}

Message makeError(qint32 code, const QString& message)
{
    Message m;
    m.type = Type::Error;
    m.error.code = code;
    m.error.message = message;
    return m;
}

} // namespace headoffice::protocol
