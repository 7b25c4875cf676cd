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

// Where the database file dialog opens: the folder of the current database path
// when it exists, else the console's database folder (<console folder>/Data)
// when it exists, else the console's folder.
QString databaseDialogDir(const QString& currentPath, const QString& consoleDir);

// The database file dialog's filter of Firebird databases.
QString databaseNameFilter();

} // namespace LocalPaths
