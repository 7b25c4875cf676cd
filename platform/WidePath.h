#pragma once

#ifdef _WIN32

#include <string>

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

// The UTF-16 form of a UTF-8 path, as the Win32 file functions take it.
namespace platform {

inline std::wstring widePath(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

} // namespace platform

#endif
