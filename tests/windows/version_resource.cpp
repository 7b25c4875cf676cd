// The version reader against Windows' own version functions, on this very
// program: it carries the version resource the build compiles with windres
// from the same setting as the console's version.
#include "platform/VersionResource.h"

#include "WinTestSupport.h"

#include <doctest/doctest.h>

#include <optional>
#include <vector>

namespace {

// What GetFileVersionInfoW and VerQueryValueW give for the file.
std::optional<std::string> windowsVersion(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return std::nullopt;
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "."
        + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

std::optional<std::string> ourVersion(const std::wstring& path)
{
    const auto v = platform::readFileVersion(wintest::narrow(path));
    if (!v)
        return std::nullopt;
    return platform::formatFileVersion(*v);
}

} // namespace

TEST_CASE("the reader and Windows agree on this program's version")
{
    const std::wstring self = wintest::ownPath();
    CHECK(windowsVersion(self) == std::string(TALLYRA_EXPECTED_FILE_VERSION));
    CHECK(ourVersion(self) == std::string(TALLYRA_EXPECTED_FILE_VERSION));
}

TEST_CASE("the reader and Windows agree on a copy in a folder whose name is not ASCII")
{
    wintest::TempDir dir;
    REQUIRE(dir.valid());
    const std::wstring copy = dir.wide() + L"\\\xBC84\xC804 \xAC80\xC0AC.exe"; // 버전 검사.exe
    REQUIRE(CopyFileW(wintest::ownPath().c_str(), copy.c_str(), TRUE));
    CHECK(windowsVersion(copy) == std::string(TALLYRA_EXPECTED_FILE_VERSION));
    CHECK(ourVersion(copy) == windowsVersion(copy));
}

TEST_CASE("a program without a version resource, and a missing file, have none for either")
{
    // A test program of the same build that carries no resource.
    const std::wstring plain = wintest::ownFolder() + L"\\computer_info.exe";
    REQUIRE(GetFileAttributesW(plain.c_str()) != INVALID_FILE_ATTRIBUTES);
    CHECK(windowsVersion(plain) == std::nullopt);
    CHECK(ourVersion(plain) == std::nullopt);

    const std::wstring missing = wintest::ownFolder() + L"\\no-such-program.exe";
    CHECK(windowsVersion(missing) == std::nullopt);
    CHECK(ourVersion(missing) == std::nullopt);
}
