#pragma once

#include "update/ReleaseSignature.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Hashes a file while another thread writes it, by reading back what has been
// written so far (from the system's file cache, not from the disk) on threads
// of its own. The writer never waits for the hash: on a busy machine that
// holds back one thread for a while the other goes on, and at the end the
// hash catches up with the last bytes. A hand-over of each piece through a
// bounded queue made both sides wait on each other, and every buffer the queue
// held was fresh memory to be faulted in page by page.
//
// A whole file's hash (HashRole::File) is one sequence and runs on one thread.
// A tree hash (HashRole::Tree) hashes its pieces on several threads, each
// piece as soon as it is written whole, so that it keeps pace with a link
// faster than one processor's BLAKE2b.
class FileHasher
{
public:
    FileHasher(const QString& path, ReleaseSignature::HashRole role);
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    // The first `bytes` of the file are written.
    void written(qint64 bytes);
    // Waits until every written byte is hashed; false when the file could not
    // be read back.
    bool finish();
    // Once, after finish().
    QByteArray result();

private:
    void runWhole();
    void runPieces();
    // Reads [from, from + bytes) into the hash; false when it cannot.
    static bool hashRange(class QFile& file, qint64 from, qint64 bytes, ReleaseSignature::FileHash& hash,
                          char* buffer);

    const QString m_path;
    const ReleaseSignature::HashRole m_role;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_written = 0;
    bool m_closed = false;
    bool m_failed = false;
    int m_idle = 0;               // threads waiting for bytes
    qint64 m_nextPiece = 0;       // the first piece nobody has taken
    QList<QByteArray> m_pieces;   // the tree's piece hashes, by number
    ReleaseSignature::FileHash m_whole{ReleaseSignature::HashRole::File};
    std::vector<std::thread> m_threads;
};
