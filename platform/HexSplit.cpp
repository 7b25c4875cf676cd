/*
 * Converts bytes to the hex-split form and back, using one digit table and the header's digit
 * parser.
 */
#include "platform/HexSplit.h"

namespace platform {
namespace {

// A non-hex character counts as 0: split text "G1" gives the byte 0x01.
int hexValue(char c)
{
    const int v = hexDigitValue(c);
    return v < 0 ? 0 : v;
}

} // namespace

std::string hexSplit(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::size_t n = bytes.size();
    // First digits fill out[0, n) and second digits out[n, 2n): the bytes AB CD give "ACBD".
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = kDigits[b >> 4];
        out[n + i] = kDigits[b & 0x0F];
    }
    return out;
}

std::string hexUnsplit(std::string_view text)
{
    const std::size_t n = text.size() / 2;
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<char>(hexValue(text[i]) << 4 | hexValue(text[n + i])));
    return out;
}

} // namespace platform
