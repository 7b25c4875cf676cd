/*
 * Header-only helpers that the Windows tests share. Every path goes in as UTF-8 and is widened
 * before a wide Win32 call, so non-ASCII names survive. TempDir relies on removeTree to delete its
 * folder on destruction, and existsIn64BitView probes the registry view that the
 * Software\Wow6432Node redirection targets.
 */
#pragma once

// Small helpers of the Windows test programs: UTF-8/UTF-16, the program's own
// path, a temporary folder that removes itself, whole-file reads and writes.
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace wintest {

// Two passes: the first call, without a buffer, returns the number of UTF-16 units needed, and the
// second fills a string of exactly that size. The empty case returns early because a zero-length
// call returns 0, which the API treats as an error.
inline std::wstring widen(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// Mirrors widen: sizes the output first, then converts into it.
inline std::string narrow(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// 32768 units is the longest extended path; the string is cut to the length GetModuleFileNameW
// returns.
inline std::wstring ownPath()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
    return path;
}

// Cuts at the last separator of either kind: "C:\t\a.exe" gives "C:\t".
inline std::wstring ownFolder()
{
    const std::wstring path = ownPath();
    return path.substr(0, path.find_last_of(L"\\/"));
}

// Removes a folder with everything in it (read-only files too).
inline void removeTree(const std::wstring& dir)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = dir + L"\\" + name;
            // Clearing the attributes first lets read-only files and folders be deleted; failures
            // are ignored.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Removed last, once its contents are gone.
    RemoveDirectoryW(dir.c_str());
}

// A new folder below the temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        // Names combine the process id, tick count and a counter. A name that already exists moves
        // on to the next counter; any other error, or more than 100 tries, leaves the path empty
        // so valid() is false.
        for (unsigned i = 0; m_path.empty(); ++i) {
            std::wstring candidate = std::wstring(base) + L"tallyra-test-" + std::to_wstring(GetCurrentProcessId())
                + L"-" + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(i);
            if (CreateDirectoryW(candidate.c_str(), nullptr))
                m_path = candidate;
            else if (GetLastError() != ERROR_ALREADY_EXISTS || i > 100)
                break;
        }
    }
    ~TempDir()
    {
        if (!m_path.empty())
            removeTree(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::wstring& wide() const { return m_path; }
    // A path inside the folder, UTF-8 (as the layer takes paths).
    std::string file(std::string_view name) const { return narrow(m_path) + "\\" + std::string(name); }

private:
    std::wstring m_path;
};

inline bool writeFile(const std::string& path, std::string_view bytes)
{
    // CREATE_ALWAYS replaces an existing file, so its old content never survives.
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    // Succeeds only if every byte was written.
    const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(h);
    return ok;
}

inline std::string readFile(const std::string& path)
{
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fixed marker, distinct from an empty file, so a comparison shows the read failed.
    if (h == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    std::string out;
    char buf[4096];
    DWORD got = 0;
    // Reads until ReadFile fails or reports zero bytes, the end of the file.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0)
        out.append(buf, got);
    CloseHandle(h);
    return out;
}

// Names in a folder, "." and ".." left out.
inline std::vector<std::string> entries(const std::wstring& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(narrow(name));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Whether HKEY_LOCAL_MACHINE\<path> exists in the 64-bit view of the registry,
// where the 32-bit view's Software key is Software\Wow6432Node.
inline bool existsIn64BitView(const std::string& path)
{
    HKEY key = nullptr;
    // KEY_WOW64_64KEY opens the 64-bit view whatever the process's own bitness.
    const LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (rc == ERROR_SUCCESS)
        RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace wintest
