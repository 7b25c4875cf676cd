#ifdef _WIN32

#include "platform/AnsiCodePage.h"

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <climits>

namespace platform::ansi {

unsigned codePage()
{
    return GetACP();
}

std::optional<std::string> fromUtf16(std::u16string_view text)
{
    if (text.empty())
        return std::string();
    if (text.size() > size_t(INT_MAX / 4))
        return std::nullopt;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = int(text.size());
    // With code page 65001 (UTF-8 as the ANSI code page) the default-character
    // check is not allowed; invalid UTF-16 is refused by the flag instead.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultPtr = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, usedDefaultPtr);
    if (n <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(size_t(n), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide, length, bytes.data(), n, nullptr, usedDefaultPtr) != n
        || usedDefault)
        return std::nullopt;
    return bytes;
}

std::optional<std::u16string> toUtf16(std::string_view bytes)
{
    if (bytes.empty())
        return std::u16string();
    if (bytes.size() > size_t(INT_MAX))
        return std::nullopt;
    const int length = int(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::u16string text(size_t(n), u'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            reinterpret_cast<wchar_t*>(text.data()), n) != n)
        return std::nullopt;
    // A character without the exact way back (a best-fit mapping of the
    // table) would be written as other bytes than were read.
    if (fromUtf16(text) != std::string(bytes))
        return std::nullopt;
    return text;
}

} // namespace platform::ansi

#endif
