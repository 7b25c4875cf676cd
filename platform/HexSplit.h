#pragma once

#include <string>
#include <string_view>

// The hex-split form in which the POS application finds its server values:
// every byte as two upper-case hex digits, all first digits in byte order, then
// all second digits. "abc" (61 62 63) becomes "666123". Works on bytes: the
// caller supplies them in the code page the peer reads (949 on the stores).
namespace platform {

std::string hexSplit(std::string_view bytes);

// The reverse: the two halves paired digit by digit (a last character left over
// from an odd length is ignored; a pair that is not hex gives the byte 0 for the
// bad digits' value, as a lenient reader of the POS values does).
std::string hexUnsplit(std::string_view text);

// The value of one hex digit (either case); -1 for any other character.
inline int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace platform
