// The registry interface on Windows, beyond the shared suite: which view it
// works in, and how bytes meet the ANSI code page (949 here, as on the
// stores: the test runs with a Korean locale).
#include "platform/Registry.h"

#include "WinTestSupport.h"

#include <doctest/doctest.h>

#include <string>

namespace reg = platform::registry;
using reg::Status;
using namespace std::string_literals;

namespace {

// Used under Software in both registry views. Clean removes both copies.
const std::string kKey = "TallyraViews";

// A key made directly in the 64-bit view, beside the interface.
bool make64(const std::string& path, const char* name, const std::string& data)
{
    HKEY key = nullptr;
    // KEY_WOW64_64KEY fixes the 64-bit view whatever the process is built as. So a path under
    // Software\Wow6432Node reaches the 32-bit view's storage. A nonzero result is an error code.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr,
                        &key, nullptr))
        return false;
    // The size is the string's own length, so a terminator is stored only when the data includes
    // one, as the "1\0"s literals do.
    const LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

void erase64(const std::string& path)
{
    // RegDeleteKeyExA removes only a key without subkeys, so the tree is emptied first. Results
    // are ignored so that a missing key is no error.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
}

struct Clean {
    // Cleans on entry too, so keys left by an interrupted run cannot change a test's result.
    Clean() { cleanup(); }
    ~Clean() { cleanup(); }
    static void cleanup()
    {
        erase64("Software\\" + kKey);
        erase64("Software\\Wow6432Node\\" + kKey);
    }
};

std::string read(const std::string& key, const std::string& name, Status expected = Status::Ok)
{
    std::string data;
    // Checks the status and returns the data. Callers that drop the result use it for the status
    // check alone.
    CHECK(reg::readString(key, name, data) == expected);
    return data;
}

} // namespace

TEST_CASE("a key only in the 64-bit view is not the console's key")
{
    Clean clean;
    // The key exists only at the 64-bit view's Software path.
    REQUIRE(make64("Software\\" + kKey + "\\Only64", "BC", "1\0"s));
    CHECK(!reg::keyExists(kKey + "\\Only64"));
    read(kKey + "\\Only64", "BC", Status::NotFound);
    CHECK(reg::eraseKey(kKey + "\\Only64", true) == Status::NotFound);
    // The key is still there afterwards, so the interface's erase never reached the 64-bit view.
    CHECK(wintest::existsIn64BitView("Software\\" + kKey + "\\Only64"));
}

TEST_CASE("a key only in the 32-bit view is the console's key")
{
    Clean clean;
    // Written through Wow6432Node in the 64-bit view, this is the 32-bit view's key, and the
    // interface sees it.
    REQUIRE(make64("Software\\Wow6432Node\\" + kKey + "\\Only32", "BC", "9\0"s));
    CHECK(reg::keyExists(kKey + "\\Only32"));
    CHECK(read(kKey + "\\Only32", "BC") == "9\0"s);
    // The recursive erase of the parent removes the subkey with it.
    CHECK(reg::eraseKey(kKey, true) == Status::Ok);
    CHECK(!wintest::existsIn64BitView("Software\\Wow6432Node\\" + kKey));
}

TEST_CASE("values are widened from the ANSI code page, as the ANSI functions do")
{
    REQUIRE_MESSAGE(GetACP() == 949, "run with a Korean locale (LC_ALL=ko_KR.UTF-8): code page " << GetACP());
    Clean clean;
    // "가" in code page 949, with its terminator: one character and a NUL.
    REQUIRE(reg::writeString(kKey, "BN", "\xB0\xA1\0"s) == Status::Ok);
    CHECK(read(kKey, "BN") == "\xB0\xA1\0"s);
    HKEY key = nullptr;
    // Opens the same key with the wide API to see the UTF-16 that was actually stored.
    REQUIRE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wow6432Node\\TallyraViews", 0,
                          KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS);
    wchar_t wide[8] = {};
    DWORD size = sizeof wide;
    DWORD type = 0;
    CHECK(RegQueryValueExW(key, L"BN", nullptr, &type, reinterpret_cast<BYTE*>(wide), &size) == ERROR_SUCCESS);
    RegCloseKey(key);
    CHECK(type == REG_SZ);
    // The three bytes written become two UTF-16 units, the character and its NUL, so 4 bytes.
    CHECK(size == 2 * sizeof(wchar_t));
    CHECK(std::wstring(wide, size / sizeof(wchar_t)) == L"\xAC00\0"s);
}

TEST_CASE("bytes the ANSI code page cannot carry are refused, not stored changed")
{
    REQUIRE(GetACP() == 949);
    Clean clean;
    REQUIRE(reg::writeString(kKey, "BN", "old\0"s) == Status::Ok);
    // A lead byte without its trail byte would read back as '?'.
    CHECK(reg::writeString(kKey, "BN", "\xB0\0"s) == Status::Failed);
    CHECK(reg::writeString(kKey, "FC", "\xB0"s) == Status::Failed);
    CHECK(read(kKey, "BN") == "old\0"s);
    read(kKey, "FC", Status::NotFound);
}

TEST_CASE("a value of another type is no string value")
{
    Clean clean;
    REQUIRE(reg::writeString(kKey, "BC", "1\0"s) == Status::Ok);
    HKEY key = nullptr;
    REQUIRE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\TallyraViews", 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                          &key) == ERROR_SUCCESS);
    const DWORD number = 7;
    // A REG_DWORD is set directly beside the interface's string value.
    CHECK(RegSetValueExA(key, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) == ERROR_SUCCESS);
    RegCloseKey(key);
    // A value of another type reads as Failed, not NotFound.
    read(kKey, "N", Status::Failed);
    // The string value beside it is unaffected.
    CHECK(read(kKey, "BC") == "1\0"s);
}

TEST_CASE("names are UTF-8")
{
    Clean clean;
    const std::string sub = kKey + "\\\xEB\xA7\xA4\xEC\x9E\xA5"; // 매장
    // Creating the value also creates the subkey, whose name is UTF-8.
    REQUIRE(reg::writeString(sub, "\xEA\xB0\x92", "1\0"s) == Status::Ok); // 값
    std::vector<std::string> names;
    CHECK(reg::listSubkeys(kKey, names) == Status::Ok);
    // Subkey and value names are listed back as the same UTF-8 bytes.
    CHECK(names == std::vector<std::string>{"\xEB\xA7\xA4\xEC\x9E\xA5"});
    CHECK(reg::listValues(sub, names) == Status::Ok);
    CHECK(names == std::vector<std::string>{"\xEA\xB0\x92"});
    // The new subkey went to the 32-bit view, like every write through the interface.
    CHECK(wintest::existsIn64BitView("Software\\Wow6432Node\\" + kKey));
    // Not UTF-8: refused.
    CHECK(reg::writeString(kKey + "\\\xFF", "BC", "1\0"s) == Status::Failed);
}
