// One suite for every implementation of the registry interface: the same
// cases and the same expected bytes against the file-backed store (Linux)
// and the Windows registry (under Wine). Each implementation adds only the
// look behind the interface (RegistryConformance.h).
#include "RegistryConformance.h"

#include "platform/HexSplit.h"
#include "platform/Registry.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace reg = platform::registry;
using reg::Status;
using namespace std::string_literals;

namespace {

const std::string kRoot = conformance::kSuiteKey;
const std::string kProgram = kRoot + "\\CompanyName\\ProgramName";

// Each case starts from a store without the suite's key.
struct Fresh {
    Fresh()
    {
        conformance::prepareStore();
        const Status s = reg::eraseKey(kRoot, true);
        REQUIRE((s == Status::Ok || s == Status::NotFound));
        REQUIRE(!reg::keyExists(kRoot));
    }
    ~Fresh() { reg::eraseKey(kRoot, true); }
};

std::string read(const std::string& key, const std::string& name, Status expected = Status::Ok)
{
    std::string data = "left over";
    CHECK(reg::readString(key, name, data) == expected);
    if (expected != Status::Ok)
        CHECK(data.empty());
    return data;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> subkeys(const std::string& key)
{
    std::vector<std::string> names;
    CHECK(reg::listSubkeys(key, names) == Status::Ok);
    return sorted(names);
}

std::vector<std::string> values(const std::string& key)
{
    std::vector<std::string> names;
    CHECK(reg::listValues(key, names) == Status::Ok);
    return sorted(names);
}

// The seven values of an installed POS slot: the text the console has, and
// the exact bytes the POS application must find.
struct PosValue {
    const char* name;
    std::string text;  // plain values: with the NUL the command flow appends
    bool hexSplit;
    std::string bytes; // what is stored
};

const std::vector<PosValue>& posValues()
{
    static const std::vector<PosValue> v = {
        {"BC", "101\0"s, false, "101\0"s},
        {"FC", "2002\0"s, false, "2002\0"s},
        {"SVC", "7\0"s, false, "7\0"s},
        // "가나다라마" in code page 949: B0A1 B3AA B4D9 B6F3 B8B6, twenty digits.
        {"BN", "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6", true, "BABABDBFBB013A496386\0"s},
        // seven characters, fourteen digits
        {"SVR", "1.2.3.4", true, "32323231E2E3E4\0"s},
        {"SVRUR", "tyra", true, "77764921\0"s},
        // an empty password is the single NUL
        {"SVRPD", "", true, "\0"s},
    };
    return v;
}

void writePosValues(const std::string& key)
{
    for (const PosValue& v : posValues()) {
        const std::string data = v.hexSplit ? platform::hexSplit(v.text) + '\0' : v.text;
        CHECK(data == v.bytes);
        REQUIRE(reg::writeString(key, v.name, data) == Status::Ok);
    }
}

} // namespace

TEST_CASE("the seven POS values go into a missing key, its parents made, and read back byte for byte")
{
    Fresh fresh;
    const std::string key = kProgram + "\\Default";
    writePosValues(key);

    for (const PosValue& v : posValues()) {
        CAPTURE(v.name);
        CHECK(read(key, v.name) == v.bytes);
        CHECK(conformance::storedValue(key, v.name) == v.bytes);
    }
    CHECK(values(key) == std::vector<std::string>{"BC", "BN", "FC", "SVC", "SVR", "SVRPD", "SVRUR"});
    for (const std::string& k : {kRoot, kRoot + "\\CompanyName", kProgram, key}) {
        CAPTURE(k);
        CHECK(reg::keyExists(k));
        CHECK(conformance::storedKeyExists(k));
    }
    CHECK(subkeys(kProgram) == std::vector<std::string>{"Default"});
}

TEST_CASE("a write replaces its own value whole and leaves the others")
{
    Fresh fresh;
    const std::string key = kProgram + "\\Default";
    REQUIRE(reg::writeString(key, "OTHER", "keep\0"s) == Status::Ok);
    REQUIRE(reg::writeString(key, "BC", "123456789\0"s) == Status::Ok);
    REQUIRE(reg::writeString(key, "BC", "1\0"s) == Status::Ok);
    CHECK(read(key, "BC") == "1\0"s);
    CHECK(conformance::storedValue(key, "BC") == "1\0"s);
    CHECK(read(key, "OTHER") == "keep\0"s);
    writePosValues(key);
    CHECK(read(key, "OTHER") == "keep\0"s);
}

TEST_CASE("the data are the bytes given: no terminator added, inner NULs kept")
{
    Fresh fresh;
    const std::string key = kProgram + "\\Default";
    const std::vector<std::string> cases = {"abc"s, "a\0b\0"s, ""s, "\0\0"s, std::string(5000, '7') + '\0'};
    for (const std::string& data : cases) {
        CAPTURE(data.size());
        REQUIRE(reg::writeString(key, "V", data) == Status::Ok);
        CHECK(read(key, "V") == data);
        CHECK(conformance::storedValue(key, "V") == data);
    }
    // An empty value is a value.
    CHECK(values(key) == std::vector<std::string>{"V"});
}

TEST_CASE("names are found without regard to ASCII case")
{
    Fresh fresh;
    REQUIRE(reg::writeString(kProgram + "\\Kds", "Bc", "5\0"s) == Status::Ok);
    CHECK(read("TALLYRACONFORMANCE\\companyname\\PROGRAMNAME\\kds", "BC") == "5\0"s);
    REQUIRE(reg::writeString(kRoot + "\\COMPANYNAME\\programname\\KDS", "bc", "6\0"s) == Status::Ok);
    CHECK(read(kProgram + "\\Kds", "Bc") == "6\0"s);
    CHECK(values(kProgram + "\\Kds").size() == 1);
    CHECK(subkeys(kProgram).size() == 1);
}

TEST_CASE("missing keys and values are reported as not found")
{
    Fresh fresh;
    const std::string key = kProgram + "\\Default";
    read(key, "BC", Status::NotFound);
    CHECK(!reg::keyExists(key));
    std::vector<std::string> names{"left over"};
    CHECK(reg::listValues(key, names) == Status::NotFound);
    CHECK(names.empty());
    CHECK(reg::listSubkeys(key, names) == Status::NotFound);

    REQUIRE(reg::writeString(key, "BC", "1\0"s) == Status::Ok);
    read(key, "FC", Status::NotFound);
    read(key + "\\Sub", "BC", Status::NotFound);
    CHECK(conformance::storedValue(key, "FC") == std::nullopt);
}

TEST_CASE("a recursive erase removes nested and side-by-side subkeys, and only that key")
{
    Fresh fresh;
    for (const char* type : {"Default", "Kds", "Did"})
        writePosValues(kProgram + "\\" + type);
    const std::string kds = kProgram + "\\Kds";
    for (const char* sub : {"\\A\\B\\C", "\\A\\B2", "\\D", "\\E"})
        REQUIRE(reg::writeString(kds + sub, "X", "1\0"s) == Status::Ok);

    CHECK(reg::eraseKey(kds, true) == Status::Ok);
    CHECK(!reg::keyExists(kds));
    CHECK(!conformance::storedKeyExists(kds));
    CHECK(subkeys(kProgram) == std::vector<std::string>{"Default", "Did"});
    for (const char* type : {"Default", "Did"}) {
        for (const PosValue& v : posValues())
            CHECK(read(kProgram + "\\" + type, v.name) == v.bytes);
    }

    // Erased again: nothing there, nothing changed.
    CHECK(reg::eraseKey(kds, true) == Status::NotFound);
    CHECK(reg::eraseKey(kds + "\\A\\B", true) == Status::NotFound);
    CHECK(subkeys(kProgram) == std::vector<std::string>{"Default", "Did"});
}

TEST_CASE("a plain erase takes a key without subkeys only")
{
    Fresh fresh;
    const std::string kds = kProgram + "\\Kds";
    REQUIRE(reg::writeString(kds, "BC", "1\0"s) == Status::Ok);
    REQUIRE(reg::writeString(kds + "\\Sub", "X", "1\0"s) == Status::Ok);

    CHECK(reg::eraseKey(kds, false) == Status::Failed);
    CHECK(read(kds, "BC") == "1\0"s);
    CHECK(reg::keyExists(kds + "\\Sub"));

    CHECK(reg::eraseKey(kds + "\\Sub", false) == Status::Ok);
    CHECK(reg::eraseKey(kds, false) == Status::Ok);
    CHECK(!conformance::storedKeyExists(kds));
    CHECK(reg::eraseKey(kds, false) == Status::NotFound);
    CHECK(reg::keyExists(kProgram));
}

TEST_CASE("key paths that name no key are refused")
{
    Fresh fresh;
    const std::vector<std::string> paths = {
        "", "\\", kRoot + "\\\\A", kRoot + "\\.", kRoot + "\\..\\" + kRoot, "..", kRoot + "\\A\\\\",
        "\\" + kRoot, kRoot + "\\A\0B"s,
    };
    for (const std::string& path : paths) {
        CAPTURE(path);
        CHECK(reg::writeString(path, "BC", "1\0"s) == Status::Failed);
        read(path, "BC", Status::Failed);
        CHECK(reg::eraseKey(path, true) == Status::Failed);
        CHECK(!reg::keyExists(path));
    }
    CHECK(!conformance::storedKeyExists(kRoot));

    // One trailing backslash is allowed; a NUL in a value name is not.
    CHECK(reg::writeString(kRoot + "\\A\\", "BC", "1\0"s) == Status::Ok);
    CHECK(read(kRoot + "\\A", "BC") == "1\0"s);
    CHECK(reg::writeString(kRoot + "\\A", "B\0C"s, "1\0"s) == Status::Failed);
    read(kRoot + "\\A", "B\0C"s, Status::Failed);
    CHECK(values(kRoot + "\\A") == std::vector<std::string>{"BC"});
}

TEST_CASE("a key whose security forbids writing is reported as denied and keeps its values")
{
    Fresh fresh;
    const std::string locked = kProgram + "\\Default";
    REQUIRE(reg::writeString(locked, "BC", "1\0"s) == Status::Ok);
    std::string why;
    if (!conformance::forbidWriting(locked, why)) {
        MESSAGE("access-denied case not set up: " << why);
        return;
    }
    CHECK(reg::writeString(locked, "BC", "2\0"s) == Status::Denied);
    CHECK(reg::writeString(locked, "FC", "2\0"s) == Status::Denied);
    CHECK(reg::writeString(locked + "\\Sub", "X", "2\0"s) == Status::Denied);
    if (conformance::eraseForbidden(locked, why)) {
        CHECK(reg::eraseKey(locked, true) == Status::Denied);
        CHECK(reg::eraseKey(locked, false) == Status::Denied);
    } else {
        MESSAGE("erase-denied case not set up: " << why);
    }
    CHECK(read(locked, "BC") == "1\0"s);
    CHECK(values(locked) == std::vector<std::string>{"BC"});
    CHECK(reg::keyExists(locked));
    conformance::allowWriting(locked);
    CHECK(reg::eraseKey(locked, true) == Status::Ok);
}

// Korean names through the code page and the registry: both sides must give
// the POS application the same bytes, those of Windows code page 949, and
// read them back into the same text.
TEST_CASE("Korean names become the bytes of code page 949 and come back through the registry unchanged")
{
    Fresh fresh;
    const std::string key = kProgram + "\\Default";
    struct Name {
        std::u16string text;
        std::string bytes;
    };
    const std::vector<Name> names = {
        // a five-letter brand name, two of its syllables only in Windows' extension (똠)
        {u"똠얌국수집", "\x8C\x63\xBE\xE4\xB1\xB9\xBC\xF6\xC1\xFD"},
        {u"가나다라마", "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6"},
        // 0x5C is the backslash (a won sign in Korean fonts), not a trail byte
        {u"C:\\매장\\POS", "C:\\\xB8\xC5\xC0\xE5\\POS"},
        {u"햏 1.2", "\xC1\x64 1.2"},
    };
    for (const Name& n : names) {
        CAPTURE(n.bytes);
        const std::optional<std::string> bytes = conformance::toCodePage(n.text);
        REQUIRE(bytes.has_value());
        CHECK(*bytes == n.bytes);

        // the brand name's two forms, as the command flow stores them
        REQUIRE(reg::writeString(key, "BN", platform::hexSplit(*bytes) + '\0') == Status::Ok);
        REQUIRE(reg::writeString(key, "NAME", *bytes + '\0') == Status::Ok);
        CHECK(conformance::storedValue(key, "NAME") == n.bytes + '\0');
        const std::string plain = read(key, "NAME");
        CHECK(plain == n.bytes + '\0');
        CHECK(conformance::fromCodePage(plain.substr(0, plain.size() - 1)) == n.text);
        std::string split = read(key, "BN");
        split.pop_back();
        CHECK(platform::hexUnsplit(split) == n.bytes);
        CHECK(conformance::fromCodePage(platform::hexUnsplit(split)) == n.text);
    }
}

TEST_CASE("characters and bytes without an exact counterpart in code page 949 are refused, not replaced")
{
    // not in the code page: a Latin letter with accent, the won sign (Windows
    // would put the backslash in by best fit), an emoji, a lone surrogate
    for (const std::u16string& text : {std::u16string(u"Caf\u00e9"), std::u16string(u"\u20a9"),
                                       std::u16string(u"\U0001F600"), std::u16string(1, char16_t(0xD800))}) {
        CHECK_FALSE(conformance::toCodePage(text).has_value());
    }
    // a lead byte without its trail byte, alone or after a whole character
    for (const std::string& bytes : {std::string("\xB0"), std::string("\xB0\xA1\xB3")}) {
        CAPTURE(bytes.size());
        CHECK_FALSE(conformance::fromCodePage(bytes).has_value());
    }
    CHECK(conformance::toCodePage(u"") == std::string());
}
