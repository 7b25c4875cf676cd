#pragma once

// The POS application reads its registry values, and Korean Windows names its
// files, in the system's ANSI code page (949 on the stores' computers). On
// Windows the conversion is the system's own, so that the bytes are exactly
// those the ANSI functions give and take. Nothing is replaced silently: a
// character the code page cannot hold, or bytes that are no text in it, give
// no result at all.
//
// Only on Windows; elsewhere the Qt layer converts (support/CodePage.h).
#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>

namespace platform::ansi {

// The ANSI code page in use (949 on Korean Windows).
unsigned codePage();

// UTF-16 text to bytes of the ANSI code page; nothing when a character has no
// exact counterpart there (no best-fit look-alikes, no default character).
std::optional<std::string> fromUtf16(std::u16string_view text);

// Bytes of the ANSI code page to UTF-16; nothing when they are not valid in it.
std::optional<std::u16string> toUtf16(std::string_view bytes);

} // namespace platform::ansi

#endif
