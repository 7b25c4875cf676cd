/*
 * Writes a statement's rows straight into the answer frame: the engine calls start() with the
 * columns, then row() once per row, and finish() closes the frame. When start() never came, as for
 * a statement without rows, finish() builds a whole Result message from the ExecResult instead.
 */
#include "headoffice/server/ResultStream.h"

namespace headoffice {

void ResultStream::row(const ValueRef* values, int count)
{
    wire::Writer& w = m_frame.writer();
    // Each of the count values goes to the writer call for its kind, in column order.
    for (int i = 0; i < count; ++i) {
        const ValueRef& v = values[i];
        switch (v.kind) {
        case ValueRef::Kind::Null:
            w.nullValue();
            break;
        case ValueRef::Kind::Integer:
            w.intValue(v.integer);
            break;
        case ValueRef::Kind::Real:
            w.doubleValue(v.real);
            break;
        case ValueRef::Kind::Date:
            w.dateTimeValue(v.integer, v.msecsOfDay);
            break;
        case ValueRef::Kind::Text:
            w.textValue(v.bytes, v.size);
            break;
        case ValueRef::Kind::Blob:
            // Sent as text, as the engine's QByteArray value always was.
            w.value(QVariant(QByteArray(v.bytes, v.size)));
            break;
        }
    }
    // Closes the row only after all its values are written.
    m_frame.endRow();
}

QByteArray ResultStream::finish(const ExecResult& result)
{
    QList<protocol::WireBind> outBinds;
    for (const Bind& b : result.outBinds)
        outBinds.append(protocol::WireBind{b.name, b.value, true});
    // started() means the rows are already in the frame, so only the affected count and out binds
    // are added.
    if (m_frame.started())
        return m_frame.finish(result.rowsAffected, outBinds);
    protocol::Message m;
    m.type = protocol::Type::Result;
    m.result.columns = result.columns;
    m.result.rows = result.rows;
    m.result.rowsAffected = result.rowsAffected;
    m.result.outBinds = outBinds;
    return protocol::encodeFrame(m);
}

} // namespace headoffice
