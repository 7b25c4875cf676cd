#include "platform/VersionResource.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#  include <cwchar>
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#endif

namespace platform {
namespace {

constexpr std::size_t kKeyBytes = 32;        // "VS_VERSION_INFO" and its terminator, UTF-16LE
constexpr std::size_t kKeyOffset = 6;        // after wLength, wValueLength, wType
constexpr std::size_t kFixedOffset = 40;     // 6 + 32, rounded up to 4 from the header
constexpr std::size_t kFixedSize = 52;       // sizeof(VS_FIXEDFILEINFO)
constexpr std::uint32_t kSignature = 0xFEEF04BDu;

// The key is widened at run time, so that the UTF-16 pattern appears in no
// binary that contains this reader and cannot be mistaken for a record.
std::array<unsigned char, kKeyBytes> makeKey()
{
    static const char ascii[] = "VS_VERSION_INFO";
    std::array<unsigned char, kKeyBytes> key{};
    for (std::size_t i = 0; i < sizeof ascii; ++i) // includes the terminator
        key[2 * i] = static_cast<unsigned char>(ascii[i]);
    return key;
}

std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}

// A record whose header starts at p (with at least kVersionRecordSize bytes).
std::optional<FileVersion> recordAt(const unsigned char* p)
{
    const std::uint16_t wValueLength = le16(p + 2);
    if (wValueLength < kFixedSize || le32(p + kFixedOffset) != kSignature)
        return std::nullopt;
    const std::uint32_t ms = le32(p + kFixedOffset + 8);
    const std::uint32_t ls = le32(p + kFixedOffset + 12);
    return FileVersion{std::uint16_t(ms >> 16), std::uint16_t(ms & 0xFFFF),
                       std::uint16_t(ls >> 16), std::uint16_t(ls & 0xFFFF)};
}

// Scans data for a record; headers must start at or after `from`.
std::optional<FileVersion> scan(const unsigned char* data, std::size_t size, std::size_t from,
                                std::size_t* resumeAt)
{
    static const auto key = makeKey();
    std::size_t pos = from;
    while (pos + kVersionRecordSize <= size) {
        const void* hit = std::memchr(data + pos + kKeyOffset, key[0],
                                      size - (pos + kKeyOffset));
        if (!hit)
            break;
        const std::size_t header =
            std::size_t(static_cast<const unsigned char*>(hit) - data) - kKeyOffset;
        if (header + kVersionRecordSize > size)
            break;
        if (std::memcmp(data + header + kKeyOffset, key.data(), kKeyBytes) == 0) {
            if (auto v = recordAt(data + header))
                return v;
        }
        pos = header + 1;
    }
    if (resumeAt)
        *resumeAt = pos;
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> findFileVersion(const unsigned char* data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    return scan(data, size, 0, nullptr);
}

std::optional<FileVersion> readFileVersion(const std::string& path)
{
#ifdef _WIN32
    std::wstring wide;
    if (const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0); n > 0) {
        wide.resize(std::size_t(n));
        MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), n);
    }
    std::FILE* f = _wfopen(wide.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rbe");
#endif
    if (!f)
        return std::nullopt;

    // Read in chunks, carrying the tail of each chunk over so that a record
    // straddling two chunks is still seen whole. The console reads its own
    // executable at start-up: a small buffer, never cleared, stays in the heap
    // and in the cache, where a megabyte one cost fresh pages on every call.
    constexpr std::size_t kChunk = std::size_t(1) << 16;
    const std::unique_ptr<unsigned char[]> buf(new unsigned char[kVersionRecordSize + kChunk]);
    std::size_t kept = 0;
    std::optional<FileVersion> found;
    for (;;) {
        const std::size_t got = std::fread(buf.get() + kept, 1, kChunk, f);
        const std::size_t size = kept + got;
        const bool atEnd = got < kChunk;
        std::size_t resume = 0;
        found = scan(buf.get(), size, 0, &resume);
        if (found || atEnd)
            break;
        // Keep from the first header position not yet ruled out, but never
        // more than one record's worth.
        const std::size_t keepFrom = size > kVersionRecordSize ? size - kVersionRecordSize : 0;
        if (resume < keepFrom)
            resume = keepFrom;
        kept = size - resume;
        std::memmove(buf.get(), buf.get() + resume, kept);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
        return std::nullopt;
    return found;
}

std::string formatFileVersion(const FileVersion& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release)
        + "." + std::to_string(v.build);
}

} // namespace platform
