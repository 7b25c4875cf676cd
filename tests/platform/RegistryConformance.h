#pragma once

#include <optional>
#include <string>

// What each implementation of the registry interface gives the shared
// conformance suite (registry_conformance.cpp): a look at the store behind
// the interface, and a way to make a key refuse writes. The file-backed store
// provides it in RegistryConformanceFileStore.cpp, the Windows registry in
// tests/windows/RegistryConformanceWin32.cpp.
namespace conformance {

// The key below Software that the suite works in; erased before each case.
inline constexpr const char* kSuiteKey = "TallyraConformance";

// Makes the store ready (its root, on the file-backed store) once.
void prepareStore();

// The bytes the store holds for a value, found behind the interface where the
// POS application would find them; nothing when there is no such value.
std::optional<std::string> storedValue(const std::string& keyPath, const std::string& name);

// Whether the store holds the key, looked at behind the interface.
bool storedKeyExists(const std::string& keyPath);

// Makes an existing key refuse new values, new subkeys and its own deletion.
// False, with the reason in `why`, where this store cannot be set up so here.
bool forbidWriting(const std::string& keyPath, std::string& why);
void allowWriting(const std::string& keyPath);

// Whether a key forbidden so also refuses to be erased; the reason when not.
bool eraseForbidden(const std::string& keyPath, std::string& why);

// The console's conversion to and from the POS application's code page on
// this side: the system's ANSI code page on Windows, Qt's table of code page
// 949 elsewhere. Nothing where a character or byte has no exact counterpart.
std::optional<std::string> toCodePage(const std::u16string& text);
std::optional<std::u16string> fromCodePage(const std::string& bytes);

} // namespace conformance
