/*
 * Wraps libsodium for release checks: Ed25519 keys converted to and from base64, signing an
 * information file by appending one "#signature=" line, and verifying that this line is the only
 * one and covers every byte before it. Hashing goes through FileHash, a BLAKE2b-256 state whose
 * personalisation is chosen by its role. treeRoot and hashFile build on FileHash; hashFile reads a
 * file either as one stream or as fixed pieces whose hashes feed the root. Entry points that call
 * into the library call initialise first.
 */
#include "update/ReleaseSignature.h"

#include "update/ReleaseBuildInfo.h"

#include <QFile>

#include <sodium.h>

#include <memory>

namespace ReleaseSignature {

namespace {

const QByteArray kSignatureEntry = QByteArrayLiteral("#signature=");

// Ties the header's constants to the library's sizes, so a mismatch fails the build.
static_assert(PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(HashBytes == crypto_generichash_BYTES);

// Where the signature line starts, or -1 when the text holds none; -2 when it
// holds more than one.
qsizetype signatureLine(const QByteArray& text)
{
    // Lowercasing a byte array keeps its length, so an offset found in lower also points into
    // text. This makes the entry match regardless of case.
    const QByteArray lower = text.toLower();
    const qsizetype at = lower.indexOf(kSignatureEntry);
    if (at < 0)
        return -1;
    // Searching again from at + 1 finds a second entry anywhere, inside or outside the signed
    // part.
    return lower.indexOf(kSignatureEntry, at + 1) >= 0 ? -2 : at;
}

} // namespace

bool initialise()
{
    // sodium_init returns 1 when the library is already initialised, so repeated calls succeed.
    return sodium_init() >= 0;
}

KeyPair generateKeyPair()
{
    initialise();
    KeyPair pair;
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

QByteArray keyToText(const QByteArray& key)
{
    return key.toBase64();
}

QByteArray keyFromText(const QByteArray& text, int expectedBytes)
{
    // Only surrounding whitespace, such as a key file's line end, is trimmed. Any invalid base64
    // character or a wrong decoded length gives an empty result.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes)
        return QByteArray();
    return decoded.decoded;
}

QByteArray builtInPublicKey()
{
    return keyFromText(QByteArray(BuiltReleasePublicKey()), PublicKeyBytes);
}

QByteArray signInfoFile(const QByteArray& text, const QByteArray& secretKey)
{
    // Refusing text that already has an entry keeps the signed file at exactly one signature line,
    // which verifyInfoFile requires.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || signatureLine(text) != -1 || !initialise())
        return QByteArray();
    QByteArray body = text;
    // The signature must start its own line, so a line end is added and signed as part of the
    // body. Empty text stays empty, which puts the signature at offset 0.
    if (!body.isEmpty() && !body.endsWith('\n'))
        body += "\r\n";
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(body.constData()), quint64(body.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return body + kSignatureEntry + signature.toBase64() + "\r\n";
}

InfoCheck verifyInfoFile(const QByteArray& signedText, const QByteArray& publicKey, QByteArray* body)
{
    // -1 means there is no entry. -2 (two entries) fails the test below as Forged because at < 0,
    // as does an entry that neither starts the text nor follows '\n'.
    const qsizetype at = signatureLine(signedText);
    if (at == -1)
        return InfoCheck::Unsigned;
    // One signature, on a line of its own, and nothing but line ends after it:
    // whatever the signature does not cover must not be there at all.
    if (at < 0 || (at > 0 && signedText.at(at - 1) != '\n') || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || !initialise())
        return InfoCheck::Forged;
    QByteArray value = signedText.mid(at + kSignatureEntry.size());
    // Only trailing CR and LF are stripped. Anything else after the signature, such as another
    // line, stays in value and fails the checks below.
    while (value.endsWith('\n') || value.endsWith('\r'))
        value.chop(1);
    const auto signature = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must reproduce value exactly, so only the canonical base64 of the 64 signature
    // bytes is accepted.
    if (!signature || signature.decoded.size() != crypto_sign_BYTES || signature.decoded.toBase64() != value)
        return InfoCheck::Forged;
    // Every byte before the signature line, including the line end that precedes it, exactly as
    // signInfoFile signed it.
    const QByteArray signedPart = signedText.left(at);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
                                    reinterpret_cast<const unsigned char*>(signedPart.constData()),
                                    quint64(signedPart.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()))
        != 0)
        return InfoCheck::Forged;
    if (body)
        *body = signedPart;
    return InfoCheck::Valid;
}

namespace {

// BLAKE2b's personalisation is 16 bytes; the rest of each name is zeros.
const unsigned char* personalFor(HashRole role)
{
    static const unsigned char piece[crypto_generichash_blake2b_PERSONALBYTES] = "TallyraPiece";
    static const unsigned char tree[crypto_generichash_blake2b_PERSONALBYTES] = "TallyraTree";
    switch (role) {
    case HashRole::Piece: return piece;
    case HashRole::Tree: return tree;
    case HashRole::File: break;
    }
    // File hashes use no personalisation, so they equal plain BLAKE2b-256.
    return nullptr;
}

void appendLittleEndian(QByteArray& out, quint64 value)
{
    // Lowest byte first: 1 << 20 becomes 00 00 10 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

struct FileHash::State
{
    // Kept behind a pointer, so the header need not include sodium.h.
    crypto_generichash_blake2b_state state;
};

FileHash::FileHash(HashRole role)
    : m_state(new State)
{
    initialise();
    static_assert(crypto_generichash_BYTES == crypto_generichash_blake2b_BYTES);
    if (const unsigned char* personal = personalFor(role))
        crypto_generichash_blake2b_init_salt_personal(&m_state->state, nullptr, 0, crypto_generichash_BYTES, nullptr,
                                                      personal);
    else
        crypto_generichash_blake2b_init(&m_state->state, nullptr, 0, crypto_generichash_BYTES);
}

FileHash::~FileHash()
{
    delete m_state;
}

void FileHash::add(const char* data, qsizetype size)
{
    crypto_generichash_blake2b_update(&m_state->state, reinterpret_cast<const unsigned char*>(data), quint64(size));
}

QByteArray FileHash::result()
{
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash_blake2b_final(&m_state->state, reinterpret_cast<unsigned char*>(out.data()),
                                     size_t(out.size()));
    return out;
}

QByteArray treeRoot(qint64 length, const QList<QByteArray>& pieceHashes)
{
    QByteArray head;
    // The length and piece size come first, binding the root to the file's exact length and piece
    // size as well as to its pieces.
    appendLittleEndian(head, quint64(length));
    appendLittleEndian(head, quint64(TreePieceBytes));
    FileHash root(HashRole::Tree);
    root.add(head.constData(), head.size());
    for (const QByteArray& piece : pieceHashes)
        root.add(piece.constData(), piece.size());
    return root.result();
}

QByteArray hashFile(const QString& path, HashRole role)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const bool tree = role == HashRole::Tree;
    // For a tree, one buffer holds exactly one piece, so each piece hash covers TreePieceBytes. A
    // whole-file hash reads 1 MiB at a time.
    const qint64 readBytes = tree ? TreePieceBytes : 1 << 20;
    const auto buffer = std::make_unique<char[]>(size_t(readBytes));
    FileHash whole(role);
    QList<QByteArray> pieces;
    qint64 length = 0;
    for (;;) {
        const qint64 got = file.read(buffer.get(), readBytes);
        // Any read error gives an empty result, never a partial hash.
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        length += got;
        if (!tree) {
            whole.add(buffer.get(), got);
            continue;
        }
        // A read may come back short before the end; a piece is always whole.
        qint64 filled = got;
        while (filled < readBytes) {
            const qint64 more = file.read(buffer.get() + filled, readBytes - filled);
            if (more < 0)
                return QByteArray();
            if (more == 0)
                break;
            filled += more;
        }
        // length already counted got; this adds the bytes from the top-up reads. For example, got
        // 600000 and filled 1048576 adds 448576.
        length += filled - got;
        FileHash piece(HashRole::Piece);
        piece.add(buffer.get(), filled);
        pieces << piece.result();
    }
    // An empty file yields no pieces, so its root covers only the 16-byte head.
    return tree ? treeRoot(length, pieces) : whole.result();
}

} // namespace ReleaseSignature
