/*
 * Reads and edits INI-style profile text held in memory, and wraps that for files. Both findValue
 * and setValue strip a leading byte order mark, split the text into lines that keep their endings,
 * and call locate to find three things: the first matching section header, the first matching key
 * inside it and the section's last non-blank line. findValue then reads the value from that key
 * line. setValue copies every line through and either rewrites the key line, inserts a key after
 * the section's last content or appends a whole new section. readString and writeString put file
 * access around these, and writeString checks the names before any edit.
 */
#include "platform/ProfileFile.h"

#include "platform/FileContents.h"

#include <vector>

namespace platform::profile {
namespace {

// The UTF-8 byte order mark; it is stripped before parsing and written back by setValue when the
// input began with it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One line as views into the caller's text, so that text must outlive the vector of lines; joining
// body and end of every line gives back the text exactly.
struct Line {
    std::string_view body; // without its line ending
    std::string_view end;  // "\r\n", "\n" or "" (last line without ending)
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only A to Z fold, so the bytes of multibyte UTF-8 characters always compare exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Names match after trimming blanks and folding ASCII case: " Key " equals "KEY".
bool sameName(std::string_view a, std::string_view b)
{
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Example: "a\r\nb" gives {"a","\r\n"} and {"b",""}. A text ending in a line break yields no
// trailing empty line, and an empty text yields no lines at all.
std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        // A CR counts as part of the ending only right before the LF; a lone CR stays in the body.
        const bool crlf = lf > 0 && text[lf - 1] == '\r';
        const auto bodyLen = crlf ? lf - 1 : lf;
        lines.push_back({text.substr(0, bodyLen), text.substr(bodyLen, lf + 1 - bodyLen)});
        text.remove_prefix(lf + 1);
    }
    return lines;
}

// The section name of a header line "[name]", or nothing for any other line.
std::optional<std::string_view> sectionOf(std::string_view body)
{
    body = trim(body);
    if (body.empty() || body.front() != '[')
        return std::nullopt;
    // Anything after the first ']' is ignored, so "[a] x" names a, and "[]" gives an empty name.
    const auto close = body.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(body.substr(1, close - 1));
}

// The key name of a setting line "key=value", or nothing for any other line.
std::optional<std::string_view> keyOf(std::string_view body)
{
    const auto t = trim(body);
    // Lines starting with ';' and header-like lines are not settings even when they hold '='; a
    // line such as "=x", with an empty key, is not one either.
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const auto key = trim(t.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return key;
}

// Only called on lines keyOf accepted, so the body holds '='. Example: a value of  "ab"  with
// blanks around it gives ab, while a lone quote or mismatched quotes stay.
std::string_view valueOf(std::string_view body)
{
    auto v = trim(body.substr(body.find('=') + 1));
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        v = v.substr(1, v.size() - 2);
    // v[n] exists because the size exceeds n; n backs off to the lead byte so the cut falls before
    // a split character rather than inside it.
    if (v.size() > kMaxValueBytes) {
        std::size_t n = kMaxValueBytes;
        // Do not split a UTF-8 sequence: back off over continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80)
            --n;
        v = v.substr(0, n);
    }
    return v;
}

struct Located {
    std::optional<std::size_t> header;      // line of the section header
    std::optional<std::size_t> keyLine;     // line of the key inside it
    std::size_t lastContent = 0;            // last non-blank line of the section
};

// Lines before the first matching header and lines in every other section are skipped. The scan
// ends at the next header after the match, so a repeated section later in the text is never read
// or edited. lastContent starts at the header so that a section with no content gets its new key
// right below it.
Located locate(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Located at;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i].body)) {
            if (at.header)
                break; // the first section of that name is the one used
            if (sameName(*name, section)) {
                at.header = i;
                at.lastContent = i;
            }
            continue;
        }
        if (!at.header)
            continue;
        if (!trim(lines[i].body).empty())
            at.lastContent = i;
        if (!at.keyLine) {
            if (const auto k = keyOf(lines[i].body); k && sameName(*k, key))
                at.keyLine = i;
        }
    }
    return at;
}

std::string_view stripBom(std::string_view text)
{
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());
    return text;
}

} // namespace

std::optional<std::string> findValue(std::string_view text, std::string_view section,
                                     std::string_view key)
{
    const auto lines = splitLines(stripBom(text));
    const auto at = locate(lines, section, key);
    if (!at.keyLine)
        return std::nullopt;
    return std::string(valueOf(lines[*at.keyLine].body));
}

std::string setValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value)
{
    // Comparing sizes tells whether stripBom removed anything.
    const bool hasBom = stripBom(text).size() != text.size();
    const auto lines = splitLines(stripBom(text));

    // New lines take the ending the file already uses; a new file gets CRLF,
    // as the Windows peers that edit it by hand expect.
    std::string_view nl = "\r\n";
    for (const auto& l : lines) {
        if (!l.end.empty()) {
            nl = l.end;
            break;
        }
    }

    const auto at = locate(lines, section, key);
    const std::string flat = flattenValue(value);

    std::string out;
    // Room for the text plus a possible new header and key line; the 8 covers the brackets, '='
    // and two line endings.
    out.reserve(text.size() + key.size() + flat.size() + section.size() + 8);
    if (hasBom)
        out += kBom;

    // Copies a line as it was, adding the file's ending only when the line had none and something
    // must follow it.
    auto appendLine = [&](const Line& l, bool needEnding) {
        out += l.body;
        out += (l.end.empty() && needEnding) ? nl : l.end;
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // The replaced line keeps the key's spelling as found, minus surrounding blanks, and its
        // own line ending; indentation before the key is dropped.
        if (at.keyLine && i == *at.keyLine) {
            out += *keyOf(lines[i].body);
            out += '=';
            out += flat;
            out += lines[i].end;
            continue;
        }
        // With a section but no key, the new key line goes right after the section's last
        // non-blank line, ahead of any blank lines before the next header.
        const bool insertAfter = at.header && !at.keyLine && i == at.lastContent;
        // A final line without an ending gets one when a section is about to be appended, so the
        // new header starts a line of its own.
        appendLine(lines[i], insertAfter || (last && !at.header));
        if (insertAfter) {
            out += trim(key);
            out += '=';
            out += flat;
            out += nl;
        }
    }

    // Example: an empty text with section S, key k and value v gives "[S]\r\nk=v\r\n".
    if (!at.header) {
        out += '[';
        out += trim(section);
        out += ']';
        out += nl;
        out += trim(key);
        out += '=';
        out += flat;
        out += nl;
    }
    return out;
}

bool isValidSection(std::string_view section)
{
    // A ']' would end sectionOf's name early, and a line break would split the header across
    // lines.
    return !trim(section).empty() && section.find_first_of("]\r\n") == std::string_view::npos;
}

bool isValidKey(std::string_view key)
{
    const auto t = trim(key);
    // keyOf would read a key starting with ';' or '[' as a comment or a header, and an '=' inside
    // it would move the point where key and value split.
    return !t.empty() && t.front() != ';' && t.front() != '['
        && key.find_first_of("=\r\n") == std::string_view::npos;
}

// Example: "a\r\nb\rc\n" gives "a b c ".
std::string flattenValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue; // CRLF becomes one blank, at its LF
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out;
}

ReadResult readString(const std::string& filePath, std::string_view section,
                      std::string_view key, std::string& value)
{
    std::string text;
    // Only a file that exists and can be read gives text to search; a missing file counts as an
    // absent key, not as an error.
    switch (readWholeFile(filePath, text)) {
    case FileRead::Missing:
        return ReadResult::Absent;
    case FileRead::Failed:
        return ReadResult::Unreadable;
    case FileRead::Ok:
        break;
    }
    auto found = findValue(text, section, key);
    // value is assigned only when the key is found, so on Absent or Unreadable the caller's string
    // is untouched.
    if (!found)
        return ReadResult::Absent;
    value = std::move(*found);
    return ReadResult::Found;
}

bool writeString(const std::string& filePath, std::string_view section, std::string_view key,
                 std::string_view value)
{
    // Names are checked first, so a name that would not read back as itself never reaches the
    // file. The callback receives the current contents and returns the full new text from
    // setValue.
    if (!isValidSection(section) || !isValidKey(key))
        return false;
    return editFileContents(filePath, [&](const std::string& text) {
        return setValue(text, section, key, value);
    });
}

} // namespace platform::profile
