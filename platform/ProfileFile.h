#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reader and writer for profile (INI) files that follows the rules of the
// Windows profile functions, so that a settings file edited by hand on a
// Windows peer and one written here read the same:
//
//  - "[name]" opens a section; "key=value" is a setting; other lines (comments,
//    blank lines, anything else) are kept untouched on every write.
//  - Section and key names are compared without regard to ASCII case and
//    without their surrounding blanks; the first match wins.
//  - A value read loses its surrounding blanks and then one pair of enclosing
//    matching quotes (' or "), and is cut to kMaxValueBytes.
//  - A write changes only the line of the key (or adds a line, and the section
//    when it is missing); the line ending of the file is kept (CRLF for a new
//    file), and so is a leading UTF-8 byte order mark.
//
// Bytes: names, values and file contents are UTF-8. Paths are UTF-8 too.
namespace platform::profile {

// The longest value a read returns, in bytes (the profile functions' buffer
// of 2048 characters less the terminator). Cut on a UTF-8 character boundary.
inline constexpr std::size_t kMaxValueBytes = 2047;

// --- on text -------------------------------------------------------------

// The value of key in section, or nothing when the key is absent.
std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// The text with key in section set to value: the existing line is replaced,
// or a line is added at the end of the section, or the section is appended.
std::string setValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// Whether a name can be written so that it reads back as itself: not empty,
// no line break, no '=' in a key, no ']' in a section.
bool isValidSection(std::string_view section);
bool isValidKey(std::string_view key);

// A value as it is written: line breaks would start new lines of the file
// (and could forge keys or sections), so each CR, LF or CRLF becomes a blank.
std::string flattenValue(std::string_view value);

// --- on files ------------------------------------------------------------

enum class ReadResult {
    Found,      // the key is there; value holds it (possibly empty)
    Absent,     // the file or the section or the key is missing
    Unreadable  // the file exists but cannot be read
};

// Opens, reads and closes the file for each call.
ReadResult readString(const std::string& filePath, std::string_view section,
                      std::string_view key, std::string& value);

// Stores value under section and key. The new contents go to a temporary file
// beside the file and are renamed over it, so a failed write leaves the old
// file as it was; writers in other processes wait for each other (a lock
// file "<file>.lock" beside it), so none loses another's key. False when
// anything fails: the folder or the file cannot be written (a read-only file
// stays read-only for root too), the existing file cannot be read, the path
// is a link that leads nowhere, or a name is not valid.
bool writeString(const std::string& filePath, std::string_view section, std::string_view key,
                 std::string_view value);

} // namespace platform::profile
