#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Authenticity of releases (libsodium). The maker signs each release's
// information file with an Ed25519 secret key; the signature travels as the
// file's last line, "#signature=<base64>", over every byte before that line.
// The signed file lists each release file's length and BLAKE2b-256 hash, so a
// file is authentic when it has exactly that length and hash. The console
// checks against the public key built into it. The scheme is described in
// update/README.md.
namespace ReleaseSignature {

constexpr int PublicKeyBytes = 32;
constexpr int SecretKeyBytes = 64;
constexpr int HashBytes = 32;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

// False only when the library cannot be initialised (no randomness).
bool initialise();

KeyPair generateKeyPair();

// Keys as they are written to key files: base64 on one line.
QByteArray keyToText(const QByteArray& key);
QByteArray keyFromText(const QByteArray& text, int expectedBytes); // empty when malformed

// The key the console trusts, from the build; empty when the console was
// built without one (it then accepts no update).
QByteArray builtInPublicKey();

// `text` with its signature line appended. Empty when `text` already holds a
// signature entry or the key is malformed.
QByteArray signInfoFile(const QByteArray& text, const QByteArray& secretKey);

enum class InfoCheck { Valid, Unsigned, Forged };

// Checks a signed information file. On Valid, `body` receives the signed text
// (the signature line and anything after it are not part of it).
InfoCheck verifyInfoFile(const QByteArray& signedText, const QByteArray& publicKey, QByteArray* body);

// What a hash is taken of. Each role hashes with a personalisation of its own
// (BLAKE2b's parameter block), so a piece's hash can never stand for a tree's
// or a whole file's.
enum class HashRole {
    File,  // a whole file: plain BLAKE2b-256 ("#hash<i>")
    Piece, // one piece of a file's tree
    Tree   // a tree's root over its pieces' hashes ("#treehash<i>")
};

// BLAKE2b-256 over data fed in pieces.
class FileHash
{
public:
    explicit FileHash(HashRole role = HashRole::File);
    ~FileHash();
    FileHash(const FileHash&) = delete;
    FileHash& operator=(const FileHash&) = delete;

    void add(const char* data, qsizetype size);
    QByteArray result(); // once; the hash is then spent

private:
    struct State;
    State* m_state;
};

// The tree hash of a file: the file cut into pieces of TreePieceBytes (the
// last one shorter, none for an empty file), each hashed on its own; the root
// hashes the file's length and the piece size (each 8 bytes, little-endian),
// then the pieces' hashes in order. Its pieces can be hashed at once on
// several processors while the file arrives, where a plain BLAKE2b of a large
// file takes longer on one processor than a fast link takes to deliver it.
constexpr qint64 TreePieceBytes = 1 << 20;
QByteArray treeRoot(qint64 length, const QList<QByteArray>& pieceHashes);

// The hash of a whole file; empty when it cannot be read.
QByteArray hashFile(const QString& path, HashRole role = HashRole::File);

} // namespace ReleaseSignature
