/*
 * Helpers shared by the registry implementations: status text, key-path splitting, value-name
 * checking and name comparison, so that every implementation refuses and matches names alike.
 */
#include "platform/Registry.h"
#include "platform/RegistryPath.h"

namespace platform::registry {

const char* statusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::NotFound:
        return "not found";
    case Status::Denied:
        return "access denied";
    case Status::Failed:
        break;
    }
    // Failed, and any value outside the enum, give "failed".
    return "failed";
}

std::optional<std::vector<std::string>> splitKeyPath(std::string_view keyPath)
{
    // Only one trailing backslash is dropped: "A\\B\\" gives A and B, while "A\\\\" still ends in
    // an empty component and is refused.
    if (!keyPath.empty() && keyPath.back() == '\\')
        keyPath.remove_suffix(1);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = keyPath.find('\\', start);
        const std::string_view part = keyPath.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                          : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

bool isValidValueName(std::string_view name)
{
    return name.find('\0') == std::string_view::npos;
}

bool sameName(std::string_view a, std::string_view b)
{
    // Unlike the profile file's comparison, no blanks are trimmed; only a to z fold, so every
    // other byte must match exactly.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace platform::registry
