#include "update/FileHasher.h"

#include <QFile>

#include <algorithm>

#ifdef __linux__
#  include <fcntl.h>
#endif

using ReleaseSignature::HashRole;

namespace {

// What one thread reads back at a time: small enough to stay in the
// processor's cache between the read and the hash.
constexpr qint64 ReadBytes = 256 << 10;
// How much a whole file's hash hands to the disk at a time (see startWriteback).
constexpr qint64 WritebackBytes = 2 << 20;

// Threads for a tree's pieces: enough to keep pace with a fast link, leaving a
// processor to the receiver.
int pieceThreads()
{
    const int processors = int(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 1, 4);
}

// The switch later flushes every staged file to disk before it changes
// anything; starting the disk writes of what has arrived while the rest still
// comes leaves that flush little to wait for. Only a request: it changes
// nothing about what is written or when it counts as safe.
void startWriteback(QFile& file, qint64 from, qint64 bytes)
{
#ifdef __linux__
    ::sync_file_range(int(file.handle()), from, bytes, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
    Q_UNUSED(from);
    Q_UNUSED(bytes);
#endif
}

} // namespace

FileHasher::FileHasher(const QString& path, HashRole role)
    : m_path(path)
    , m_role(role)
{
    const bool tree = role == HashRole::Tree;
    const int threads = tree ? pieceThreads() : 1;
    m_threads.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, tree] { tree ? runPieces() : runWhole(); });
}

FileHasher::~FileHasher()
{
    finish();
}

void FileHasher::written(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    // A tree's threads only care for whole pieces.
    const bool news = m_role != HashRole::Tree
        || bytes / ReleaseSignature::TreePieceBytes > m_written / ReleaseSignature::TreePieceBytes;
    m_written = bytes;
    if (news && m_idle > 0)
        m_changed.notify_one();
}

bool FileHasher::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
    return !m_failed;
}

QByteArray FileHasher::result()
{
    if (m_role == HashRole::Tree)
        return ReleaseSignature::treeRoot(m_written, m_pieces);
    return m_whole.result();
}

bool FileHasher::hashRange(QFile& file, qint64 from, qint64 bytes, ReleaseSignature::FileHash& hash, char* buffer)
{
    if (!file.seek(from))
        return false;
    while (bytes > 0) {
        const qint64 got = file.read(buffer, std::min(ReadBytes, bytes));
        if (got <= 0)
            return false;
        hash.add(buffer, got);
        bytes -= got;
    }
    return true;
}

void FileHasher::runWhole()
{
    QFile file(m_path);
    const auto buffer = std::make_unique<char[]>(size_t(ReadBytes));
    bool ok = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    qint64 hashed = 0;
    qint64 handedToDisk = 0;
    while (ok) {
        qint64 written = 0;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_changed.wait(lock, [&] { return m_closed || m_written > hashed; });
            --m_idle;
            written = m_written;
            if (written == hashed)
                return; // closed, and everything hashed
        }
        ok = hashRange(file, hashed, written - hashed, m_whole, buffer.get());
        hashed = written;
        if (ok && hashed - handedToDisk >= WritebackBytes) {
            startWriteback(file, handedToDisk, hashed - handedToDisk);
            handedToDisk = hashed;
        }
    }
    std::lock_guard lock(m_mutex);
    m_failed = true;
}

void FileHasher::runPieces()
{
    constexpr qint64 Piece = ReleaseSignature::TreePieceBytes;
    QFile file(m_path);
    const auto buffer = std::make_unique<char[]>(size_t(ReadBytes));
    bool ok = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    while (ok) {
        qint64 number = 0;
        qint64 from = 0;
        qint64 to = 0;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_changed.wait(lock, [&] { return m_failed || m_closed || (m_nextPiece + 1) * Piece <= m_written; });
            --m_idle;
            from = m_nextPiece * Piece;
            if (m_failed || from >= m_written || (!m_closed && from + Piece > m_written))
                return; // another thread failed, or closed and every piece taken
            number = m_nextPiece++;
            to = std::min(from + Piece, m_written); // short only for the last piece, once closed
            if (m_pieces.size() <= number)
                m_pieces.resize(number + 1);
        }
        ReleaseSignature::FileHash piece(HashRole::Piece);
        ok = hashRange(file, from, to - from, piece, buffer.get());
        if (ok) {
            startWriteback(file, from, to - from);
            std::lock_guard lock(m_mutex);
            m_pieces[number] = piece.result();
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;
    }
    m_changed.notify_all();
}
