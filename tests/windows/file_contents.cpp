// Whole-file reads and all-or-nothing replacement on Win32 files.
#include "platform/FileContents.h"

#include "WinTestSupport.h"

#include <doctest/doctest.h>

#include <algorithm>

using platform::FileRead;

namespace {

// Sorts the listing so a comparison with a fixed list does not depend on the order Windows
// enumerates in. The tests use it to show that no temporary or backup file is left beside the
// target.
std::vector<std::string> sortedEntries(const std::wstring& dir)
{
    auto names = wintest::entries(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_CASE("a file is replaced whole and nothing is left beside it")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    const std::string path = dir.file("a.ini");
    CHECK(platform::replaceFileContents(path, "first"));
    // 3 << 20 is 3,145,728 bytes of 'x'. The next call then has to shrink the file back to six
    // bytes.
    CHECK(platform::replaceFileContents(path, std::string(3 << 20, 'x'))); // more than one write
    CHECK(platform::replaceFileContents(path, "second"));
    std::string contents;
    CHECK(platform::readWholeFile(path, contents) == FileRead::Ok);
    CHECK(contents == "second");
    // Only the target remains after three replacements, so whatever file a replacement writes
    // first is gone once each call returns.
    CHECK(sortedEntries(dir.wide()) == std::vector<std::string>{"a.ini"});
}

// Whether a rename may replace a file that a reader holds open (sharing
// deletion) differs between Windows versions; a holder that does not share
// deletion stops it everywhere.
TEST_CASE("a file held open elsewhere is not replaced, and stays as it was")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    const std::string path = dir.file("held.ini");
    REQUIRE(wintest::writeFile(path, "old"));
    // The share mask leaves out FILE_SHARE_DELETE, which is the case the note above depends on.
    HANDLE holding = CreateFileW(wintest::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(holding != INVALID_HANDLE_VALUE);
    // While the handle is open the replacement must report failure rather than partly succeed.
    CHECK(!platform::replaceFileContents(path, "new"));
    // The layer's own reads share everything, so the holder does not stop them.
    std::string contents;
    CHECK(platform::readWholeFile(path, contents) == FileRead::Ok);
    CHECK(contents == "old");
    CloseHandle(holding);
    // Closing the holder leaves only the original file, so the refused attempt cleaned up after
    // itself.
    CHECK(sortedEntries(dir.wide()) == std::vector<std::string>{"held.ini"});
    // The same call succeeds once the holder is gone, which shows that the earlier failure came
    // from the open handle alone.
    CHECK(platform::replaceFileContents(path, "new"));
    CHECK(wintest::readFile(path) == "new");
}

TEST_CASE("what cannot be replaced is left as it was")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());

    const std::string ro = dir.file("ro.ini");
    REQUIRE(wintest::writeFile(ro, "keep"));
    REQUIRE(SetFileAttributesW(wintest::widen(ro).c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK(!platform::replaceFileContents(ro, "lost"));
    CHECK(wintest::readFile(ro) == "keep");

    const std::string folder = dir.file("folder.ini");
    REQUIRE(CreateDirectoryW(wintest::widen(folder).c_str(), nullptr));
    CHECK(!platform::replaceFileContents(folder, "lost"));

    CHECK(!platform::replaceFileContents(dir.file("missing\\a.ini"), "lost"));
    // None of the three failures created anything: no temporary file, and no "missing" folder.
    CHECK(sortedEntries(dir.wide()) == std::vector<std::string>{"folder.ini", "ro.ini"});
}

TEST_CASE("reads tell a missing file from one that cannot be read")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    // The contents are filled in first, so the next check shows that a Missing result also empties
    // the output.
    std::string contents = "left over";
    CHECK(platform::readWholeFile(dir.file("absent.ini"), contents) == FileRead::Missing);
    CHECK(contents.empty());
    // A missing parent folder also counts as Missing, not Failed.
    CHECK(platform::readWholeFile(dir.file("absent\\a.ini"), contents) == FileRead::Missing);

    const std::string folder = dir.file("folder.ini");
    REQUIRE(CreateDirectoryW(wintest::widen(folder).c_str(), nullptr));
    CHECK(platform::readWholeFile(folder, contents) == FileRead::Failed);

    const std::string path = dir.file("\xED\x8C\x8C\xEC\x9D\xBC.ini"); // 파일.ini
    // Five bytes with an embedded NUL and a CRLF. They must come back exactly, with no stop at the
    // NUL and no line-ending translation.
    REQUIRE(wintest::writeFile(path, std::string("a\0b\r\n", 5)));
    CHECK(platform::readWholeFile(path, contents) == FileRead::Ok);
    CHECK(contents == std::string("a\0b\r\n", 5));
}
