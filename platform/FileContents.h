#pragma once

#include <string>
#include <string_view>

// Whole-file reads and all-or-nothing rewrites of small files. Paths are UTF-8.
namespace platform {

enum class FileRead {
    Ok,
    Missing, // the file, or a folder on its path, does not exist
    Failed   // it exists but cannot be read (no permission, a folder, an I/O error)
};

FileRead readWholeFile(const std::string& path, std::string& contents);

// Writes contents to a new file beside path and renames it over path, so that
// a reader sees the old file or the new one, never a part of either, and a
// failure leaves the old file untouched. An existing file keeps its
// permissions; a symbolic link is followed and its target replaced. Fails
// (and writes nothing) when the existing file is read-only or the folder
// cannot be written.
bool replaceFileContents(const std::string& path, std::string_view contents);

} // namespace platform
