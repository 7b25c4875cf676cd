#pragma once

#include <QObject>
#include <QString>

// The registry writer of the POS configuration. It knows one key path below
// HKEY_LOCAL_MACHINE\Software (32-bit view), REGKEY, which follows the hardware
// type of the selected record, and writes plain and hex-split string values
// into that key or erases it. Each call opens and closes the key by itself.
//
// Texts become bytes in code page 949, the ANSI code page of the stores'
// Windows, which is what the POS application reads; a text that code page
// cannot hold is refused, never stored with stand-in characters.
//
// Every operation tells whether the registry did what was asked: a refusal
// must reach the installer, since head office already shows the command done.
class TKXRegEdit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString REGKEY READ REGKEY WRITE setREGKEY)

public:
    static QString DefaultRegKey() { return QStringLiteral("CompanyName\\ProgramName\\Default"); }

    explicit TKXRegEdit(QObject* parent = nullptr);

    QString REGKEY() const { return m_regKey; }
    void setREGKEY(const QString& key) { m_regKey = key; }

    // Sets the string value `name` to the bytes of `text`, exactly as many as
    // the text has (no terminator added), creating the key and its parents.
    bool ExecWriteString(const QString& name, const QString& text);
    // Writes the hex-split form of the text's bytes followed by one NUL.
    bool ExecHexWriteString(const QString& name, const QString& text);
    // The text back from a hex-split value (read up to 1024 bytes, to the first
    // NUL); empty when the value cannot be read.
    QString ExecHexReadString(const QString& name) const;
    // Erases the key; recursive: with every subkey at any depth. A key that is
    // not there counts as erased.
    bool ExecEraseKey(bool recursive);

    // The text's bytes in the POS application's code page (support/CodePage.h).
    // A text it cannot hold has no bytes: empty, *ok false; the writes above
    // refuse it and store nothing.
    static QByteArray ansiBytes(const QString& text, bool* ok = nullptr);
    // The text of such bytes; empty, *ok false, when they are no text there.
    static QString fromAnsiBytes(const QByteArray& bytes, bool* ok = nullptr);

    // Where the file-backed registry of non-Windows systems lives:
    // $TALLYRA_REGISTRY_ROOT, else the site setting RegistryRoot, else the
    // folder "registry" beside the executable.
    static QString defaultStoreRoot();
    static void useStoreRoot(const QString& root);

private:
    std::string keyPath() const;

    QString m_regKey;
};
