// The settings file on Windows: the same rules as on Linux (the shared
// tables), and the file cases on Win32 files and paths.
#include "platform/ProfileFile.h"

#include "ProfileFileCases.h"
#include "WinTestSupport.h"

#include <doctest/doctest.h>

#include <algorithm>

namespace profile = platform::profile;

TEST_CASE("values are found by the profile rules")
{
    // Each row of the shared table runs in one test case. CAPTURE names the failing row by its
    // tag.
    for (const auto& c : profilecases::kFind) {
        CAPTURE(c.tag);
        const auto v = profile::findValue(c.text, c.section, c.key);
        CHECK(v.has_value() == c.found);
        // The value is compared only when it is both expected and found. A wrong presence is
        // already reported by the check above.
        if (c.found && v)
            CHECK(*v == c.value);
    }
}

TEST_CASE("values are set by the profile rules and read back")
{
    for (const auto& c : profilecases::kSet) {
        CAPTURE(c.tag);
        // setValue returns the whole new text, which must match the table byte for byte.
        const std::string out = profile::setValue(c.before, c.section, c.key, c.value);
        CHECK(out == c.after);
        std::string flat = profile::flattenValue(c.value);
        // The test expects a read-back to give the flattened value with its trailing spaces
        // dropped, not the value as passed in.
        while (!flat.empty() && flat.back() == ' ')
            flat.pop_back();
        // value_or gives a marker string, so a key that setValue failed to write shows as
        // "<absent>" in the failure message.
        CHECK(profile::findValue(out, c.section, c.key).value_or("<absent>") == flat);
    }
}

TEST_CASE("names that cannot read back are never written")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    const std::string path = dir.file("names.ini");
    // Each bad section/key pair must be refused before anything touches the disk.
    for (const auto& bad : profilecases::kBadNames)
        CHECK(!profile::writeString(path, bad.section, bad.key, "v"));
    // INVALID_FILE_ATTRIBUTES here means the file was never created by any of the refused writes.
    CHECK(GetFileAttributesW(wintest::widen(path).c_str()) == INVALID_FILE_ATTRIBUTES);
}

TEST_CASE("the file is written whole, in a folder whose name is not ASCII")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    const std::wstring folder = dir.wide() + L"\\\xC124\xC815"; // 설정
    REQUIRE(CreateDirectoryW(folder.c_str(), nullptr));
    // The interface takes narrow strings, so the wide folder name is narrowed and joined with the
    // file name.
    const std::string path = wintest::narrow(folder) + "\\TallyraAuth.Ini";

    std::string value = "unchanged";
    // A file that does not exist reads as Absent and leaves the output value untouched.
    CHECK(profile::readString(path, "SERVER3", "IP", value) == profile::ReadResult::Absent);
    CHECK(value == "unchanged");
    CHECK(profile::writeString(path, "SERVER3", "IP", "0.0.0.0"));
    CHECK(profile::writeString(path, "SERVER3", "PORT", "0"));
    CHECK(profile::writeString(path, "SERVER3", "SID", ""));
    // Three writes give one section header, the keys in write order, CRLF line endings, and "SID="
    // for the empty value.
    CHECK(wintest::readFile(path) == "[SERVER3]\r\nIP=0.0.0.0\r\nPORT=0\r\nSID=\r\n");
    // Section and key match regardless of case. An empty value is Found with an empty result, not
    // Absent.
    CHECK(profile::readString(path, "server3", "sid", value) == profile::ReadResult::Found);
    CHECK(value.empty());
    // Nothing but the file and the writers' lock file is left beside it.
    auto beside = wintest::entries(folder);
    std::sort(beside.begin(), beside.end());
    // Each written file leaves a lock file named after it plus ".lock".
    CHECK(beside == std::vector<std::string>{"TallyraAuth.Ini", "TallyraAuth.Ini.lock"});
}

TEST_CASE("a write that cannot be done changes nothing")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    std::string value;

    // A file where a folder should be.
    const std::string blocker = dir.file("notafolder");
    REQUIRE(wintest::writeFile(blocker, "keep"));
    const std::string inside = blocker + "\\TallyraAuth.Ini";
    // A path through a regular file reads as Absent, like a missing file, yet the write still
    // fails and the blocking file keeps its bytes.
    CHECK(profile::readString(inside, "SERVER3", "IP", value) == profile::ReadResult::Absent);
    CHECK(!profile::writeString(inside, "SERVER3", "IP", "1"));
    CHECK(wintest::readFile(blocker) == "keep");

    // A folder where the file should be.
    const std::string folder = dir.file("folder.ini");
    REQUIRE(CreateDirectoryW(wintest::widen(folder).c_str(), nullptr));
    // A folder at the file's path is Unreadable, unlike a missing file.
    CHECK(profile::readString(folder, "S", "K", value) == profile::ReadResult::Unreadable);
    CHECK(!profile::writeString(folder, "S", "K", "v"));

    // A read-only file keeps its contents.
    const std::string ro = dir.file("ro.ini");
    REQUIRE(wintest::writeFile(ro, "[S]\r\nA=1\r\n"));
    REQUIRE(SetFileAttributesW(wintest::widen(ro).c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK(!profile::writeString(ro, "S", "A", "2"));
    CHECK(wintest::readFile(ro) == "[S]\r\nA=1\r\n");
    // The refused write leaves the old value readable.
    CHECK(profile::readString(ro, "S", "A", value) == profile::ReadResult::Found);
    CHECK(value == "1");

    // A file another program holds open without sharing cannot be read, and
    // so is not replaced either.
    const std::string held = dir.file("held.ini");
    REQUIRE(wintest::writeFile(held, "[S]\r\nA=1\r\n"));
    // Share mode 0 denies even reads to other openers.
    HANDLE h = CreateFileW(wintest::widen(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    CHECK(profile::readString(held, "S", "A", value) == profile::ReadResult::Unreadable);
    CHECK(!profile::writeString(held, "S", "B", "2"));
    CloseHandle(h);
    // Read after the handle is closed, the file shows that the refused write changed nothing.
    CHECK(wintest::readFile(held) == "[S]\r\nA=1\r\n");

    // No temporary file is left anywhere (the writers' lock files stay by design).
    auto names = wintest::entries(dir.wide());
    // Lock files are dropped from the listing. The size test keeps a name that is only ".lock"
    // from matching.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n.size() > 5 && n.compare(n.size() - 5, 5, ".lock") == 0; }),
                names.end());
    std::sort(names.begin(), names.end());
    CHECK(names == std::vector<std::string>{"folder.ini", "held.ini", "notafolder", "ro.ini"});
}
