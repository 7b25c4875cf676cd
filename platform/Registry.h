#pragma once

#include <string>
#include <string_view>
#include <vector>

// The registry where the POS application reads its configuration: keys below
// HKEY_LOCAL_MACHINE\Software, in the view that 32-bit programs see.
//
// On Windows this is the registry API itself (KEY_WOW64_32KEY, so a 64-bit
// build lands below Software\Wow6432Node as the 32-bit console would). On
// other systems a file-backed store stands in for it, below a root folder:
//
//   <root>/HKEY_LOCAL_MACHINE/Software/<key>/<subkey>/...   one folder a key
//   <root>/HKEY_LOCAL_MACHINE/Software/<key>/<NAME>.sz      one file a value,
//                                                           holding its exact bytes
//
// so a person (or a test) can read what the POS application would read.
// Characters a file name cannot hold ('/', '%', control characters) are
// written as %XX. Names are compared without regard to ASCII case, as the
// registry compares them. A key whose folder name would equal a value's file
// name in the same key cannot be made there (Failed).
//
// Key paths are given below Software, components separated by backslashes
// ("CompanyName\\ProgramName\\Default"). A path with an empty component, or a
// component "." or "..", names no key and is refused as Failed. Every call
// opens and closes what it needs; nothing is held between calls.
namespace platform::registry {

enum class Status {
    Ok,
    NotFound, // the key (or value) does not exist
    Denied,   // the system refused access
    Failed    // anything else: an invalid name, a key with subkeys for a plain erase, an I/O error
};

const char* statusText(Status status);

// Creates the key with every missing parent and sets the string value (REG_SZ)
// `name` to exactly `data`: no terminator is added, so a caller who wants one
// passes it. Values of the key with other names stay as they are.
// Names are UTF-8. On Windows the data are bytes in the ANSI code page, as the
// POS application reads them; bytes that code page would not give back the
// same (a lone lead byte of code page 949) are refused as Failed.
Status writeString(std::string_view keyPath, std::string_view name, std::string_view data);

// The exact bytes of a string value.
Status readString(std::string_view keyPath, std::string_view name, std::string& data);

// Erases the key. Recursive: every subkey at any depth first, then the key
// with its values. Not recursive: the key alone, which fails while it has
// subkeys. A missing key gives NotFound and changes nothing.
Status eraseKey(std::string_view keyPath, bool recursive);

// Names of the key's direct subkeys and of its values, in no particular order.
Status listSubkeys(std::string_view keyPath, std::vector<std::string>& names);
Status listValues(std::string_view keyPath, std::vector<std::string>& names);

bool keyExists(std::string_view keyPath);

// Where the file-backed store keeps its keys (a UTF-8 path). Ignored on
// Windows. Not thread-safe: set it once at start.
void setFileStoreRoot(std::string root);
const std::string& fileStoreRoot();

} // namespace platform::registry
