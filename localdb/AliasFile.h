#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The local server's alias file, as the console rewrites it: one definition of
// TYRA_SVR pointing at the database path, every other line kept in its order, the
// "[SERVER]" lines and blank lines dropped, CRLF after every line.
namespace AliasFile {

// Splits on CRLF, LF or a lone CR.
QList<QByteArray> splitLines(const QByteArray& content);

// True when `line` defines `alias`: the name before the first "=", trimmed, equals
// it regardless of case. Comments and other aliases that merely mention it do not.
bool definesAlias(const QByteArray& line, const QByteArray& alias);

// The new content for the old `content`: the first definition becomes
// "TYRA_SVR=" + `databasePath` trimmed, later definitions go (the server refuses
// every alias when one is defined twice), and without one it is appended. A UTF-8
// byte order mark before the first line is dropped, so a definition behind it is
// found like any other.
QByteArray rewrite(const QByteArray& content, const QString& databasePath);

// Whether `databasePath` (trimmed) can be the value of one alias line: no line
// break, which would start a line of its own (an alias of the path's choosing),
// and no other control character.
bool isOneLinePath(const QString& databasePath);

// The message of a save refused because the path is not one plain line.
QString controlCharacterMessage();

// Reads `aliasFile`, writes the rewritten content to a new file beside it and renames
// that over the old one, so a failure leaves the old file whole. `message` is
// "저장성공", or "저장실패(" + the error's text + ")" with the result false; a path
// that is not one plain line is refused with controlCharacterMessage() before the
// file is touched.
bool save(const QString& aliasFile, const QString& databasePath, QString& message);

} // namespace AliasFile
