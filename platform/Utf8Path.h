#pragma once

#include <filesystem>
#include <string>

// UTF-8 paths (as the layer takes them everywhere) to and from std::filesystem,
// whose narrow form on Windows would be the ANSI code page.
namespace platform {

inline std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Of(const std::filesystem::path& p)
{
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

} // namespace platform
