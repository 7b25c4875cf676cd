#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Key paths of the registry interface, taken apart the same way by every
// implementation so that they accept and refuse the same names.
namespace platform::registry {

// The components of a key path; nothing when a component is empty, "." or
// ".." or holds a NUL. A single trailing backslash is allowed ("A\\B\\").
std::optional<std::vector<std::string>> splitKeyPath(std::string_view keyPath);

// Whether a value name can be stored (no NUL).
bool isValidValueName(std::string_view name);

// ASCII-case-insensitive equality, as the registry compares names.
bool sameName(std::string_view a, std::string_view b);

} // namespace platform::registry
