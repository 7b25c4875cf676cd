#pragma once

#include <QString>

// Paths of the local database environment. A path is upper-cased for display only
// where the file system ignores case; elsewhere the upper-cased text would name
// another file.
namespace LocalPaths {

inline constexpr const char* AliasFileName = "aliases.conf";
inline constexpr const char* AliasName = "TYRA_SVR";

bool fileSystemIgnoresCase();

// The text a field shows for `path`.
QString display(const QString& path);

// The server's root directory followed by the alias file's name; the server reports
// the directory with its closing separator, one is added only when it is missing.
QString aliasFile(const QString& rootDirectory);

// <console folder>/Data/TYRA_SVR.FDB with the platform's separators.
QString defaultDatabase(const QString& consoleDir);

} // namespace LocalPaths
