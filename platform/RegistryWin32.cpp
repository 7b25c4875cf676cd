// The registry interface on the Windows registry API: keys below
// HKEY_LOCAL_MACHINE\Software in the 32-bit view, every call opening and
// closing what it needs.
//
// Names and data travel differently, on purpose:
//  - Key and value names are UTF-8 here, as every path of this layer is, and
//    go to the wide (W) functions converted from UTF-8.
//  - Value data are bytes in the ANSI code page, because that is how the POS
//    application reads them (the ANSI query functions, code page 949 on the
//    stores). The registry keeps REG_SZ data as UTF-16, so a write widens the
//    bytes from the ANSI code page, exactly as the ANSI set function would,
//    with the byte count given and no terminator added: "101\0" is stored as
//    the four characters L"101\0". A read narrows the stored characters back,
//    as the ANSI query function does, so it returns what the POS application
//    gets: the very bytes that were written, trailing NUL included.
//    The conversions are done here rather than by the A functions so that
//    names can stay UTF-8 and the byte count is ours, not the A functions'
//    idea of a terminator. Bytes that would not come back the same (a lone
//    lead byte of code page 949, say) are refused as Failed rather than
//    stored as something the POS application would read differently.
#ifdef _WIN32

#include "platform/Registry.h"
#include "platform/RegistryPath.h"

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <utility>

namespace platform::registry {
namespace {

// Every open, create and delete goes to the view that 32-bit programs see;
// a 64-bit build thus lands below Software\Wow6432Node as the 32-bit console
// would, and a 32-bit build on 32-bit Windows ignores the flag.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// Longest key name (255) and value name (16383) the registry allows, plus one.
constexpr DWORD kMaxKeyName = 256;
constexpr DWORD kMaxValueName = 16384;

Status fromError(LONG error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return Status::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Status::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_WRITE_PROTECT:
        return Status::Denied;
    default:
        return Status::Failed;
    }
}

// Bytes in a code page to UTF-16. With MB_ERR_INVALID_CHARS, false for bytes
// that are not valid there; without, they are converted as the system does.
bool widen(std::string_view in, UINT codePage, DWORD flags, std::wstring& out)
{
    out.clear();
    if (in.empty())
        return true;
    const int n = MultiByteToWideChar(codePage, flags, in.data(), int(in.size()), nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(std::size_t(n));
    return MultiByteToWideChar(codePage, flags, in.data(), int(in.size()), out.data(), n) == n;
}

std::string narrow(const wchar_t* in, std::size_t size, UINT codePage)
{
    if (size == 0)
        return {};
    const int n = WideCharToMultiByte(codePage, 0, in, int(size), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, in, int(size), out.data(), n, nullptr, nullptr);
    return out;
}

// "Software\<components>" for a valid key path.
bool fullKeyPath(std::string_view keyPath, std::wstring& out)
{
    const auto parts = splitKeyPath(keyPath);
    if (!parts)
        return false;
    out = L"Software";
    for (const std::string& part : *parts) {
        std::wstring wide;
        if (!widen(part, CP_UTF8, MB_ERR_INVALID_CHARS, wide))
            return false;
        out += L'\\';
        out += wide;
    }
    return true;
}

bool valueName(std::string_view name, std::wstring& out)
{
    return isValidValueName(name) && widen(name, CP_UTF8, MB_ERR_INVALID_CHARS, out);
}

class Key
{
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (m_key)
            RegCloseKey(m_key);
    }

    LONG open(HKEY parent, const std::wstring& path, REGSAM access)
    {
        return RegOpenKeyExW(parent, path.c_str(), 0, access | kView, &m_key);
    }

    LONG create(const std::wstring& path, REGSAM access)
    {
        return RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               access | kView, nullptr, &m_key, nullptr);
    }

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Deletes `name` below `parent` after every subkey of it, depth first.
Status eraseTree(HKEY parent, const std::wstring& name)
{
    Key key;
    const LONG opened = key.open(parent, name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    if (opened == ERROR_FILE_NOT_FOUND)
        return Status::NotFound;
    if (opened == ERROR_SUCCESS) {
        wchar_t sub[kMaxKeyName];
        for (;;) {
            DWORD length = kMaxKeyName;
            const LONG rc = RegEnumKeyExW(key.get(), 0, sub, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc != ERROR_SUCCESS)
                return fromError(rc);
            // Always index 0: the one just erased is gone. A subkey that cannot
            // be erased ends the loop instead of repeating it forever.
            if (const Status s = eraseTree(key.get(), std::wstring(sub, length)); s != Status::Ok)
                return s;
        }
    }
    // A key that could not be opened to look inside may still be deletable
    // (it has no subkeys); if not, the delete says why.
    return fromError(RegDeleteKeyExW(parent, name.c_str(), kView, 0));
}

Status listEntries(std::string_view keyPath, bool subkeys, std::vector<std::string>& names)
{
    names.clear();
    std::wstring path;
    if (!fullKeyPath(keyPath, path))
        return Status::Failed;
    Key key;
    if (const LONG rc = key.open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS))
        return fromError(rc);
    std::wstring name(subkeys ? kMaxKeyName : kMaxValueName, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = DWORD(name.size());
        const LONG rc = subkeys
            ? RegEnumKeyExW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr)
            : RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return Status::Ok;
        if (rc != ERROR_SUCCESS) {
            names.clear();
            return fromError(rc);
        }
        names.push_back(narrow(name.data(), length, CP_UTF8));
    }
}

std::string& rootStorage()
{
    static std::string root;
    return root;
}

} // namespace

Status writeString(std::string_view keyPath, std::string_view name, std::string_view data)
{
    std::wstring path, wname;
    if (!fullKeyPath(keyPath, path) || !valueName(name, wname))
        return Status::Failed;
    // As the ANSI set function converts: whatever the code page makes of the
    // bytes. Bytes it would change are caught by converting back.
    std::wstring wide;
    widen(data, CP_ACP, 0, wide);
    if (narrow(wide.data(), wide.size(), CP_ACP) != data)
        return Status::Failed; // would not read back as these bytes
    if (wide.size() >= (MAXDWORD / sizeof(wchar_t)))
        return Status::Failed;
    // The set function stores one character more than it is told when the
    // told ones do not end in a NUL and the next one is a NUL (a string whose
    // terminator was left out of the count, it assumes). The character after
    // the data is made no NUL, so the count given is the count stored.
    const std::size_t count = wide.size();
    wide.push_back(L'.');
    Key key;
    if (const LONG rc = key.create(path, KEY_SET_VALUE)) {
        const Status s = fromError(rc);
        return s == Status::NotFound ? Status::Failed : s;
    }
    const LONG rc = RegSetValueExW(key.get(), wname.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(wide.data()), DWORD(count * sizeof(wchar_t)));
    const Status s = fromError(rc);
    return s == Status::NotFound ? Status::Failed : s;
}

Status readString(std::string_view keyPath, std::string_view name, std::string& data)
{
    data.clear();
    std::wstring path, wname;
    if (!fullKeyPath(keyPath, path) || !valueName(name, wname))
        return Status::Failed;
    Key key;
    if (const LONG rc = key.open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE))
        return fromError(rc);
    std::wstring buffer(128, L'\0');
    DWORD type = 0;
    DWORD bytes = 0;
    for (;;) {
        bytes = DWORD(buffer.size() * sizeof(wchar_t));
        const LONG rc = RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        if (rc == ERROR_MORE_DATA) {
            // The value may grow between the calls; ask again with its size.
            buffer.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (rc != ERROR_SUCCESS)
            return fromError(rc);
        break;
    }
    if (type != REG_SZ)
        return Status::Failed; // not a string value
    // An odd byte count (written by someone else) leaves half a character out.
    data = narrow(buffer.data(), bytes / sizeof(wchar_t), CP_ACP);
    return Status::Ok;
}

Status eraseKey(std::string_view keyPath, bool recursive)
{
    std::wstring path;
    if (!fullKeyPath(keyPath, path))
        return Status::Failed;
    if (recursive)
        return eraseTree(HKEY_LOCAL_MACHINE, path);

    // The delete itself would refuse a key with subkeys as "access denied";
    // that is no refusal of the system, so it is told apart first.
    Key key;
    if (const LONG rc = key.open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE))
        return fromError(rc);
    DWORD subkeys = 0;
    if (const LONG rc = RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr))
        return fromError(rc);
    if (subkeys > 0)
        return Status::Failed;
    return fromError(RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), kView, 0));
}

Status listSubkeys(std::string_view keyPath, std::vector<std::string>& names)
{
    return listEntries(keyPath, true, names);
}

Status listValues(std::string_view keyPath, std::vector<std::string>& names)
{
    return listEntries(keyPath, false, names);
}

bool keyExists(std::string_view keyPath)
{
    std::wstring path;
    if (!fullKeyPath(keyPath, path))
        return false;
    Key key;
    const LONG rc = key.open(HKEY_LOCAL_MACHINE, path, KEY_QUERY_VALUE);
    // A key whose security keeps us from reading it is there all the same.
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

void setFileStoreRoot(std::string root)
{
    rootStorage() = std::move(root);
}

const std::string& fileStoreRoot()
{
    return rootStorage();
}

} // namespace platform::registry

#endif
