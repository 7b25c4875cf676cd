// The registry conformance suite's look behind the Windows registry. The
// interface works in the 32-bit view; a 64-bit program finds those keys in
// its own view below Software\Wow6432Node, which is where this looks, with
// the ANSI functions the POS application reads with.
#include "RegistryConformance.h"

#include "WinTestSupport.h"

#include "platform/AnsiCodePage.h"

#include <doctest/doctest.h>

#include <sddl.h>

namespace conformance {
namespace {

// The key as the 64-bit view shows it, and where it must not be.
std::string redirected(const std::string& keyPath) { return "Software\\Wow6432Node\\" + keyPath; }
std::string native(const std::string& keyPath) { return "Software\\" + keyPath; }

// Sets the key's access list (SDDL); the key is opened in the 32-bit view.
bool setAccess(const std::string& keyPath, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
        return false;
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wintest::widen(native(keyPath)).c_str(), 0,
                            WRITE_DAC | KEY_WOW64_32KEY, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
        RegCloseKey(key);
    }
    LocalFree(sd);
    return rc == ERROR_SUCCESS;
}

} // namespace

void prepareStore()
{
}

std::optional<std::string> storedValue(const std::string& keyPath, const std::string& name)
{
    // Nothing may land in the 64-bit view's own Software key.
    CHECK_MESSAGE(!wintest::existsIn64BitView(native(keyPath)), "key in the 64-bit view: " << keyPath);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, redirected(keyPath).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key))
        return std::nullopt;
    std::string data(65536, '\0');
    DWORD type = 0;
    DWORD size = DWORD(data.size());
    const LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    CHECK_MESSAGE(type == REG_SZ, name << " has type " << type);
    data.resize(size);
    return data;
}

bool storedKeyExists(const std::string& keyPath)
{
    CHECK_MESSAGE(!wintest::existsIn64BitView(native(keyPath)), "key in the 64-bit view: " << keyPath);
    return wintest::existsIn64BitView(redirected(keyPath));
}

bool forbidWriting(const std::string& keyPath, std::string& why)
{
    // Everyone is denied setting values, making subkeys and deleting; reading
    // stays allowed. The owner keeps the right to change the list back.
    if (!setAccess(keyPath, L"D:P(D;;0x00010006;;;WD)(A;;KA;;;WD)")) {
        why = "the key's access list could not be set";
        return false;
    }
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wintest::widen(native(keyPath)).c_str(), 0,
                                  KEY_SET_VALUE | KEY_WOW64_32KEY, &key);
    if (rc == ERROR_SUCCESS) {
        RegCloseKey(key);
        allowWriting(keyPath);
        why = "the registry does not enforce the key's access list here";
        return false;
    }
    return true;
}

bool eraseForbidden(const std::string& keyPath, std::string& why)
{
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wintest::widen(native(keyPath)).c_str(), 0,
                                  DELETE | KEY_WOW64_32KEY, &key);
    if (rc != ERROR_SUCCESS)
        return true;
    RegCloseKey(key);
    why = "the registry grants the right to delete the key although its access list denies it (Wine does)";
    return false;
}

void allowWriting(const std::string& keyPath)
{
    CHECK(setAccess(keyPath, L"D:P(A;;KA;;;WD)"));
}

// The system's conversion, in the code page of the stores' Windows.
std::optional<std::string> toCodePage(const std::u16string& text)
{
    REQUIRE_MESSAGE(platform::ansi::codePage() == 949, "run with a Korean locale (LC_ALL=ko_KR.UTF-8)");
    return platform::ansi::fromUtf16(text);
}

std::optional<std::u16string> fromCodePage(const std::string& bytes)
{
    REQUIRE(platform::ansi::codePage() == 949);
    return platform::ansi::toUtf16(bytes);
}

} // namespace conformance
