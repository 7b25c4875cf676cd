#pragma once

// Builders for files that carry (or nearly carry) a fixed file-information
// record, shared by the version tests of the platform layer and of support.
// The UTF-16 key is widened at run time so that no test binary holds a
// ready-made record of its own.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace fixtures {

inline void putLe16(QByteArray& b, int at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void putLe32(QByteArray& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void appendLe16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void appendLe32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline QByteArray utf16z(const char* ascii)
{
    QByteArray b;
    for (const char* p = ascii;; ++p) {
        appendLe16(b, std::uint16_t(static_cast<unsigned char>(*p)));
        if (!*p)
            break;
    }
    return b;
}

struct Version {
    std::uint16_t a, b, c, d;
    std::uint32_t ms() const { return (std::uint32_t(a) << 16) | b; }
    std::uint32_t ls() const { return (std::uint32_t(c) << 16) | d; }
};

// A VS_VERSIONINFO block: header, key, padding, VS_FIXEDFILEINFO, then (as a
// real resource has) a StringFileInfo child. The product version is set apart
// from the file version so that a reader taking the wrong one is caught.
inline QByteArray versionRecord(Version file, Version product = {9, 9, 9, 9},
                                std::uint16_t valueLength = 52,
                                std::uint32_t signature = 0xFEEF04BDu)
{
    QByteArray r;
    appendLe16(r, 0); // wLength, set below
    appendLe16(r, valueLength);
    appendLe16(r, 0); // wType: binary
    r += utf16z("VS_VERSION_INFO");
    while (r.size() % 4)
        r.append('\0');
    appendLe32(r, signature);
    appendLe32(r, 0x00010000u);
    appendLe32(r, file.ms());
    appendLe32(r, file.ls());
    appendLe32(r, product.ms());
    appendLe32(r, product.ls());
    appendLe32(r, 0x3F);
    appendLe32(r, 0);
    appendLe32(r, 0x00040004u);
    appendLe32(r, 1);
    appendLe32(r, 0);
    appendLe32(r, 0);
    appendLe32(r, 0);
    // StringFileInfo with no tables: just its header and key.
    QByteArray sfi;
    appendLe16(sfi, 0);
    appendLe16(sfi, 0);
    appendLe16(sfi, 1);
    sfi += utf16z("StringFileInfo");
    while (sfi.size() % 4)
        sfi.append('\0');
    putLe16(sfi, 0, std::uint16_t(sfi.size()));
    r += sfi;
    putLe16(r, 0, std::uint16_t(r.size()));
    return r;
}

// The key alone, as a string constant in some binary would hold it.
inline QByteArray bareKey() { return utf16z("VS_VERSION_INFO"); }

// An ELF-looking file with the record at an odd offset among other bytes.
inline QByteArray elfWithRecord(const QByteArray& record, int offset = 0x1235)
{
    QByteArray f("\x7f" "ELF\x02\x01\x01", 7);
    f.resize(offset, '\xCC');
    f += record;
    f += QByteArray(777, '\x90');
    return f;
}

// A minimal 32-bit PE image whose only section, .rsrc, holds the resource
// directory Version(16) / 1 / 0x0409 pointing at the record, laid out as a
// linker lays it out (directory tables, data entry, then the data).
inline QByteArray peWithVersionResource(const QByteArray& record)
{
    constexpr int peOffset = 0x80;
    constexpr int sectionFileOffset = 0x200;
    constexpr std::uint32_t sectionRva = 0x1000;

    // .rsrc contents
    QByteArray rs;
    auto directory = [&rs](std::uint32_t id, std::uint32_t target) {
        appendLe32(rs, 0); // characteristics
        appendLe32(rs, 0); // time stamp
        appendLe16(rs, 0); // major version
        appendLe16(rs, 0); // minor version
        appendLe16(rs, 0); // named entries
        appendLe16(rs, 1); // id entries
        appendLe32(rs, id);
        appendLe32(rs, target);
    };
    directory(16, 0x80000000u | 0x18);     // RT_VERSION -> name directory
    directory(1, 0x80000000u | 0x30);      // name 1 -> language directory
    directory(0x0409, 0x48);               // language -> data entry
    const std::uint32_t dataRva = sectionRva + 0x58;
    appendLe32(rs, dataRva);               // data entry: RVA, size, code page, reserved
    appendLe32(rs, std::uint32_t(record.size()));
    appendLe32(rs, 0);
    appendLe32(rs, 0);
    rs += record;
    while (rs.size() % 0x200)
        rs.append('\0');

    QByteArray f(sectionFileOffset, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    putLe32(f, 0x3C, peOffset);
    int p = peOffset;
    f.replace(p, 4, QByteArray("PE\0\0", 4));
    p += 4;
    // COFF header
    putLe16(f, p, 0x014C);      // i386
    putLe16(f, p + 2, 1);       // one section
    putLe16(f, p + 16, 0xE0);   // optional header size
    putLe16(f, p + 18, 0x0102); // executable, 32-bit
    p += 20;
    // Optional header (PE32)
    const int opt = p;
    putLe16(f, opt, 0x010B);
    putLe32(f, opt + 28, 0x00400000);                 // image base
    putLe32(f, opt + 32, 0x1000);                     // section alignment
    putLe32(f, opt + 36, 0x200);                      // file alignment
    putLe16(f, opt + 40, 4);                          // OS version
    putLe16(f, opt + 48, 4);                          // subsystem version
    putLe32(f, opt + 56, sectionRva + 0x1000 * ((rs.size() + 0xFFF) / 0x1000)); // image size
    putLe32(f, opt + 60, sectionFileOffset);          // headers size
    putLe16(f, opt + 68, 2);                          // GUI subsystem
    putLe32(f, opt + 92, 16);                         // data directories
    putLe32(f, opt + 96 + 2 * 8, sectionRva);         // resource directory
    putLe32(f, opt + 96 + 2 * 8 + 4, std::uint32_t(rs.size()));
    p = opt + 0xE0;
    // Section header
    f.replace(p, 8, QByteArray(".rsrc\0\0\0", 8));
    putLe32(f, p + 8, std::uint32_t(rs.size()));      // virtual size
    putLe32(f, p + 12, sectionRva);
    putLe32(f, p + 16, std::uint32_t(rs.size()));     // raw size
    putLe32(f, p + 20, sectionFileOffset);
    putLe32(f, p + 36, 0x40000040u);                  // initialised data, readable
    f += rs;
    return f;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace fixtures
