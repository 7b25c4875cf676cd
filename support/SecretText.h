#pragma once

#include <QByteArray>
#include <QString>

// Wiping a buffer that held a secret (a password, the site settings file) once it
// is no longer needed, so the secret does not linger in freed memory. Only a
// buffer this code alone holds is overwritten; a buffer shared with another
// holder (Qt's implicit sharing) is merely let go, since that holder still uses
// it. Either way the text is empty afterwards; its storage is given back when
// the object itself goes.
void WipeSecret(QByteArray& bytes);
void WipeSecret(QString& text);
