/*
 * Both overloads zero storage this object alone holds and then truncate it; shared storage is only
 * let go by clearing.
 */
#include "support/SecretText.h"

#include "platform/Secrets.h"

void WipeSecret(QByteArray& bytes)
{
    if (bytes.isDetached()) {
        platform::wipeMemory(bytes.data(), size_t(bytes.size()));
        bytes.truncate(0); // keeps the (now zero) storage until the object goes
    } else {
        bytes.clear();
    }
}

void WipeSecret(QString& text)
{
    if (text.isDetached()) {
        // size() counts UTF-16 units, so the byte length is size times sizeof(QChar).
        platform::wipeMemory(text.data(), size_t(text.size()) * sizeof(QChar));
        text.truncate(0);
    } else {
        text.clear();
    }
}
