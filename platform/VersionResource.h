#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Reads the file version from the fixed file-information record of any file.
//
// The record is the one a Windows version resource holds: a VS_VERSIONINFO
// header (wLength, wValueLength, wType, the UTF-16LE key "VS_VERSION_INFO"
// with its terminator, padding to a 4-byte boundary counted from the header)
// followed by VS_FIXEDFILEINFO, which begins with the signature 0xFEEF04BD.
// A PE file carries it in its RT_VERSION resource; the console's own ELF
// executable carries one stamped by the build. Either way the reader scans
// the bytes for the key followed by the signature, so it needs no knowledge
// of the executable format; a key that is not followed by a valid record
// (a string constant, for one) is passed over and the scan goes on.
namespace platform {

struct FileVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// Bytes of a record from the header to the end of VS_FIXEDFILEINFO.
inline constexpr std::size_t kVersionRecordSize = 40 + 52;

// The file version of the first record in data, if there is one.
std::optional<FileVersion> findFileVersion(const unsigned char* data, std::size_t size);

// The file version of the first record in the file (path in UTF-8); nothing
// for a missing or unreadable file or one without a record.
std::optional<FileVersion> readFileVersion(const std::string& path);

// "major.minor.release.build" in decimal, without padding.
std::string formatFileVersion(const FileVersion& v);

} // namespace platform
