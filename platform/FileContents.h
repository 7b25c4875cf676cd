#pragma once

#include <functional>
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
// (and writes nothing) when the existing file is read-only (no write bit, even
// for root), the folder cannot be written (likewise), or path is a symbolic
// link that leads nowhere.
bool replaceFileContents(const std::string& path, std::string_view contents);

// Read-modify-replace of path: edit gets the current contents (empty for a
// missing file) and returns the new ones, which replace the file as above.
// Writers that come through here are serialised across processes by a lock
// on "<file>.lock" beside the file, so no write that returned true is lost
// to another writer's rename. False, with the file unchanged, when the
// replace would fail, the file exists but cannot be read, or the lock stays
// taken by another process for seconds.
bool editFileContents(const std::string& path,
                      const std::function<std::string(const std::string&)>& edit);

} // namespace platform
