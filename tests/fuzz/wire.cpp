// The stand-in's wire decoder: frames cut from any byte stream, each decoded as
// a message. Besides not crashing: no frame beyond the limit is handed out, and a
// message that decodes encodes to bytes that decode and encode the same again.
#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"

#include <cstdlib>

namespace protocol = headoffice::protocol;

namespace {
void checkMessage(const QByteArray& payload)
{
    const auto message = protocol::decode(payload);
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
