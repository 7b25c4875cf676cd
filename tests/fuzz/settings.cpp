// The settings-file reader and writer on text: any file, section, key and value.
// Besides not crashing: a value written reads back, and writing it again
// changes nothing.
#include "platform/ProfileFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace profile = platform::profile;

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a read returns the flattened value unchanged: nothing for the reader
// to trim, no enclosing quotes for it to take off, not longer than a read returns.
bool readsBackAsWritten(const std::string& flat)
{
    if (flat.size() > profile::kMaxValueBytes)
        return false;
    if (!flat.empty() && (isBlank(flat.front()) || isBlank(flat.back())))
        return false;
    return !(flat.size() >= 2 && flat.front() == flat.back() && (flat.front() == '"' || flat.front() == '\''));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(64);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(4096);
    const std::string text = in.ConsumeRemainingBytesAsString();

    (void)profile::findValue(text, section, key);
    if (!profile::isValidSection(section) || !profile::isValidKey(key))
        return 0; // the writer refuses these names

    const std::string once = profile::setValue(text, section, key, value);
    const auto back = profile::findValue(once, section, key);
    if (!back)
        std::abort(); // written but not found
    const std::string flat = profile::flattenValue(value);
    if (readsBackAsWritten(flat) && *back != flat)
        std::abort(); // found, but not what was written
    if (profile::setValue(once, section, key, value) != once)
        std::abort(); // a second write of the same value changed the file
    return 0;
}
