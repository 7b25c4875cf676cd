#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The code page of the POS application: what its registry values and the
// names in a Korean release archive are written in. On Windows it is the
// system's ANSI code page (949 on the stores' computers), converted by the
// system itself; elsewhere Qt's table of Windows code page 949, which gives
// the same bytes.
//
// Nothing is replaced silently: a text with a character the code page cannot
// hold has no bytes, and bytes that are no text in it have no text. The caller
// refuses the work before anything is written, with refusal()'s message.
namespace CodePage {

std::optional<QByteArray> encode(const QString& text);
std::optional<QString> decode(const QByteArray& bytes);

// The installer's message for a text that cannot be encoded: which value
// (`what`, e.g. "BN") and which character, in plain Korean. A secret's text
// and characters are not shown.
QString refusal(const QString& what, const QString& text, bool secret = false);

} // namespace CodePage
