#include "update/ReleaseSignature.h"

#include "update/ReleaseBuildInfo.h"

#include <QFile>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace ReleaseSignature {

namespace {

const QByteArray kSignatureEntry = QByteArrayLiteral("#signature=");

static_assert(PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(HashBytes == crypto_generichash_BYTES);

// Where the signature line starts, or -1 when the text holds none; -2 when it
// holds more than one.
qsizetype signatureLine(const QByteArray& text)
{
    const QByteArray lower = text.toLower();
    const qsizetype at = lower.indexOf(kSignatureEntry);
    if (at < 0)
        return -1;
    return lower.indexOf(kSignatureEntry, at + 1) >= 0 ? -2 : at;
}

} // namespace

bool initialise()
{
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
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || signatureLine(text) != -1 || !initialise())
        return QByteArray();
    QByteArray body = text;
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
    const qsizetype at = signatureLine(signedText);
    if (at == -1)
        return InfoCheck::Unsigned;
    // One signature, on a line of its own, and nothing but line ends after it:
    // whatever the signature does not cover must not be there at all.
    if (at < 0 || (at > 0 && signedText.at(at - 1) != '\n') || publicKey.size() != crypto_sign_PUBLICKEYBYTES
        || !initialise())
        return InfoCheck::Forged;
    QByteArray value = signedText.mid(at + kSignatureEntry.size());
    while (value.endsWith('\n') || value.endsWith('\r'))
        value.chop(1);
    const auto signature = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES || signature.decoded.toBase64() != value)
        return InfoCheck::Forged;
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

// BLAKE2b-256, unkeyed: the same hash as libsodium's crypto_generichash with
// 32 bytes out, computed here because the download hashes every byte it
// receives and libsodium's streaming update copies each 128-byte block twice
// through its own buffer before compressing it. Compressing straight from the
// caller's bytes hashes about half again as fast, which decides whether the
// hash keeps up with a fast local link. The tests compare it with libsodium.
struct FileHash::State
{
    static constexpr int BlockBytes = 128;
    static constexpr quint64 IV[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                      0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                      0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

    quint64 h[8];
    quint64 counter[2] = {0, 0}; // bytes compressed so far, 128 bits
    unsigned char pending[BlockBytes];
    int pendingBytes = 0;

    State()
    {
        std::copy(std::begin(IV), std::end(IV), h);
        h[0] ^= 0x01010000ULL ^ quint64(HashBytes); // no key, 32 bytes out
    }

    static quint64 rotr(quint64 x, int n) { return (x >> n) | (x << (64 - n)); }

    void count(quint64 bytes)
    {
        counter[0] += bytes;
        if (counter[0] < bytes)
            ++counter[1];
    }

    static constexpr quint8 Sigma[12][16] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
        {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
        {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
        {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
        {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3}};

    static void mix(quint64& a, quint64& b, quint64& c, quint64& d, quint64 x, quint64 y)
    {
        a = a + b + x;
        d = rotr(d ^ a, 32);
        c = c + d;
        b = rotr(b ^ c, 24);
        a = a + b + y;
        d = rotr(d ^ a, 16);
        c = c + d;
        b = rotr(b ^ c, 63);
    }

    // One round with its message order known when compiling: the words are
    // then picked without indexing at run time (a loop over the rounds is
    // markedly slower).
    template <std::size_t R>
    static void round(quint64* v, const quint64* m)
    {
        constexpr const quint8* s = Sigma[R];
        mix(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
        mix(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
        mix(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
        mix(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
        mix(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
        mix(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
        mix(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
        mix(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
    }

    template <std::size_t... R>
    static void rounds(quint64* v, const quint64* m, std::index_sequence<R...>)
    {
        (round<R>(v, m), ...);
    }

    // Built twice where the system can pick at load time: a second build for
    // processors with BMI2 (rotations in one instruction) hashes about a fifth
    // faster.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
    __attribute__((target_clones("default", "arch=x86-64-v3")))
#endif
    void compress(const unsigned char* block, bool last)
    {
        quint64 m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = qFromLittleEndian<quint64>(block + 8 * i);
        quint64 v[16];
        for (int i = 0; i < 8; ++i) {
            v[i] = h[i];
            v[i + 8] = IV[i];
        }
        v[12] ^= counter[0];
        v[13] ^= counter[1];
        if (last)
            v[14] = ~v[14];
        rounds(v, m, std::make_index_sequence<12>{});
        for (int i = 0; i < 8; ++i)
            h[i] ^= v[i] ^ v[i + 8];
    }

    // The last block is compressed differently, so a full block is held back
    // until more bytes show it was not the last.
    void add(const unsigned char* in, qsizetype size)
    {
        if (size <= 0)
            return;
        if (pendingBytes > 0) {
            const qsizetype fill = BlockBytes - pendingBytes;
            if (size <= fill) {
                memcpy(pending + pendingBytes, in, size_t(size));
                pendingBytes += int(size);
                return;
            }
            memcpy(pending + pendingBytes, in, size_t(fill));
            count(BlockBytes);
            compress(pending, false);
            in += fill;
            size -= fill;
        }
        for (; size > BlockBytes; in += BlockBytes, size -= BlockBytes) {
            count(BlockBytes);
            compress(in, false);
        }
        memcpy(pending, in, size_t(size));
        pendingBytes = int(size);
    }

    QByteArray finish()
    {
        count(quint64(pendingBytes));
        memset(pending + pendingBytes, 0, size_t(BlockBytes - pendingBytes));
        compress(pending, true);
        QByteArray out(HashBytes, Qt::Uninitialized);
        for (int i = 0; i < HashBytes / 8; ++i)
            qToLittleEndian(h[i], out.data() + 8 * i);
        return out;
    }
};

FileHash::FileHash()
    : m_state(new State)
{
}

FileHash::~FileHash()
{
    delete m_state;
}

void FileHash::add(const char* data, qsizetype size)
{
    m_state->add(reinterpret_cast<const unsigned char*>(data), size);
}

QByteArray FileHash::result()
{
    return m_state->finish();
}

QByteArray hashFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    FileHash hash;
    const auto buffer = std::make_unique<char[]>(1 << 20);
    for (;;) {
        const qint64 got = file.read(buffer.get(), 1 << 20);
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        hash.add(buffer.get(), got);
    }
    return hash.result();
}

} // namespace ReleaseSignature
