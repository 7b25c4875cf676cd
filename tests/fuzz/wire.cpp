// The stand-in's wire decoder: frames cut from any byte stream, each decoded as
// a message. Besides not crashing: no frame beyond the limit is handed out, a
// message that decodes encodes to bytes that decode and encode the same again,
// and the console's packed reading of a result accepts exactly what the decoder
// accepts and reads the same values from it.
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/protocol/PackedResult.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace protocol = headoffice::protocol;

namespace {
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<double>()) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

void checkPacked(const QByteArray& payload, const std::optional<protocol::Message>& message)
{
    const bool isResult = message && message->type == protocol::Type::Result;
    protocol::PackedResult packed;
    if (packed.adopt(payload) != isResult)
        std::abort();
    if (!isResult)
        return;
    const protocol::Result& r = message->result;
    if (packed.columns() != r.columns || packed.rowCount() != r.rows.size()
        || packed.rowsAffected() != r.rowsAffected || packed.outBinds().size() != r.outBinds.size())
        std::abort();
    for (qsizetype row = 0; row < r.rows.size(); ++row) {
        protocol::ValueCursor v = packed.row(row);
        for (qsizetype c = 0; c < r.columns.size(); ++c, v.next()) {
            if (!sameValue(v.toVariant(), r.rows[row].value(c)))
                std::abort();
        }
    }
}

void checkMessage(const QByteArray& payload)
{
    const auto message = protocol::decode(payload);
    checkPacked(payload, message);
    if (!message)
        return;
    const QByteArray once = protocol::encode(*message);
    const auto again = protocol::decode(once);
    if (!again || protocol::encode(*again) != once)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkMessage(bytes); // the input as one payload

    // The input as a stream, arriving in pieces of a size its first byte picks.
    protocol::FrameReader reader(protocol::MaxRequestFrame);
    const qsizetype piece = bytes.isEmpty() ? 1 : 1 + quint8(bytes.at(0)) % 64;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        while (const auto payload = reader.next()) {
            if (payload->size() > protocol::MaxRequestFrame)
                std::abort();
            checkMessage(*payload);
        }
    }
    return 0;
}
