/*
 * Holds the case tables for the profile (INI) file rules as constexpr arrays: lookups in kFind,
 * writes in kSet, and names that must be refused in kBadNames. The header has no logic of its own.
 * Each test build walks the same arrays with its own profile-file code and compares the results
 * field by field. Rows are independent of each other, and every input file is given whole as a
 * string_view, so the tables need no files on disk.
 */
#pragma once

// Cases of the profile (INI) file rules, shared by the Linux test
// (tst_ProfileFile.cpp) and the Windows test (tests/windows/profile_file.cpp),
// so that both builds are held to the same table.
#include <string_view>

namespace profilecases {

using namespace std::string_view_literals;

// One lookup: the section and key are searched for in text. When found is false, value is left
// empty and is not compared as a result.
struct Find {
    const char* tag;
    std::string_view text;
    std::string_view section;
    std::string_view key;
    bool found;
    std::string_view value;
};

// S: a section header that many cases start with.
#define PROFILE_S "[SERVER3]\r\n"
// Taken together, the rows set these rules. Section and key names match in any letter case and
// with surrounding blanks trimmed. A value is trimmed unless exactly one matching pair of quotes
// encloses it, in which case only that pair is removed. The first of duplicate keys wins. A
// leading byte order mark and LF endings are both read. A line starting with ';' is a comment. A
// line without '=' is not a key.
inline constexpr Find kFind[] = {
    {"plain", PROFILE_S "IP=10.1.2.3\r\n", "SERVER3", "IP", true, "10.1.2.3"},
    {"key in other case", PROFILE_S "sid=ORCL\r\n", "SERVER3", "SID", true, "ORCL"},
    {"section in other case", "[Server3]\r\nSID=ORCL\r\n", "SERVER3", "SID", true, "ORCL"},
    {"blanks around names", "[ SERVER3 ]\r\n  SID\t = ORCL\r\n", "SERVER3", "SID", true, "ORCL"},
    {"empty value is a value", PROFILE_S "SID=\r\n", "SERVER3", "SID", true, ""},
    {"blanks trimmed, inner kept", PROFILE_S "SID=  a b\t \r\n", "SERVER3", "SID", true, "a b"},
    {"double quotes", PROFILE_S "SID=\"  a b  \"\r\n", "SERVER3", "SID", true, "  a b  "},
    {"single quotes", PROFILE_S "SID='x'\r\n", "SERVER3", "SID", true, "x"},
    {"one pair only", PROFILE_S "SID=\"\"x\"\"\r\n", "SERVER3", "SID", true, "\"x\""},
    {"mismatched quotes kept", PROFILE_S "SID=\"x'\r\n", "SERVER3", "SID", true, "\"x'"},
    {"lone quote kept", PROFILE_S "SID=\"\r\n", "SERVER3", "SID", true, "\""},
    {"equals in value", PROFILE_S "SID=a=b\r\n", "SERVER3", "SID", true, "a=b"},
    {"LF endings", "[SERVER3]\nIP=1.2.3.4\n", "SERVER3", "IP", true, "1.2.3.4"},
    {"no final line end", PROFILE_S "IP=1.2.3.4", "SERVER3", "IP", true, "1.2.3.4"},
    {"byte order mark", "\xEF\xBB\xBF" PROFILE_S "IP=1\r\n", "SERVER3", "IP", true, "1"},
    {"first of duplicates", PROFILE_S "IP=1\r\nip=2\r\n", "SERVER3", "IP", true, "1"},
    {"UTF-8 value", PROFILE_S "SID=\xEA\xB0\x80\xEB\x82\x98\r\n", "SERVER3", "SID", true, "\xEA\xB0\x80\xEB\x82\x98"},
    {"key of another section", "[TRACE]\r\nIP=1\r\n[SERVER3]\r\nPORT=2\r\n", "SERVER3", "IP", false, ""},
    {"key before any section", "IP=1\r\n[SERVER3]\r\n", "SERVER3", "IP", false, ""},
    {"commented out", PROFILE_S ";IP=1\r\n", "SERVER3", "IP", false, ""},
    {"prefix is not the key", PROFILE_S "IPX=1\r\nI=2\r\n", "SERVER3", "IP", false, ""},
    {"line without equals", PROFILE_S "IP\r\n", "SERVER3", "IP", false, ""},
    {"empty file", "", "SERVER3", "IP", false, ""},
};
#undef PROFILE_S

// One write: value is set under section and key in the file before. after is the exact byte
// content expected afterwards, so line endings and blank lines count.
struct Set {
    const char* tag;
    std::string_view before;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    std::string_view after;
};

// A new file gets CRLF, while an existing file keeps its own line ending. A replaced key keeps its
// spelling but loses the blanks around it. A new key goes after its section's last key, ahead of a
// blank line. A missing final line end is added only when a line is appended. In the last row, CR,
// LF and CRLF inside the value each become one blank.
inline constexpr Set kSet[] = {
    {"new file is CRLF", "", "SERVER3", "SID", "", "[SERVER3]\r\nSID=\r\n"},
    {"replace keeps every other line and the key's spelling",
     "; third server\r\n[TRACE]\r\nMSG=NORMAL\r\n\r\n[server3]\r\n  ip = 1.1.1.1 \r\n; port below\r\nPORT=1521\r\n",
     "SERVER3", "IP", "10.0.0.9",
     "; third server\r\n[TRACE]\r\nMSG=NORMAL\r\n\r\n[server3]\r\nip=10.0.0.9\r\n; port below\r\nPORT=1521\r\n"},
    {"new key goes to the end of its section, before the blank line",
     "[SERVER3]\r\nIP=1\r\n\r\n[TRACE]\r\nMSG=NORMAL\r\n", "SERVER3", "PORT", "0",
     "[SERVER3]\r\nIP=1\r\nPORT=0\r\n\r\n[TRACE]\r\nMSG=NORMAL\r\n"},
    {"new section appended", "[SERVER3]\r\nIP=1\r\n", "TRACE", "MSG", "NORMAL",
     "[SERVER3]\r\nIP=1\r\n[TRACE]\r\nMSG=NORMAL\r\n"},
    {"LF file stays LF", "[SERVER3]\nIP=1\n", "TRACE", "MSG", "NORMAL", "[SERVER3]\nIP=1\n[TRACE]\nMSG=NORMAL\n"},
    {"last line without ending, key added", "[SERVER3]\r\nIP=1", "SERVER3", "PORT", "0",
     "[SERVER3]\r\nIP=1\r\nPORT=0\r\n"},
    {"last line without ending, section added", "[SERVER3]\r\nIP=1", "TRACE", "MSG", "X",
     "[SERVER3]\r\nIP=1\r\n[TRACE]\r\nMSG=X\r\n"},
    {"last line without ending, replaced", "[SERVER3]\r\nIP=1", "SERVER3", "IP", "2", "[SERVER3]\r\nIP=2"},
    {"byte order mark kept", "\xEF\xBB\xBF[SERVER3]\r\nIP=1\r\n", "SERVER3", "IP", "2",
     "\xEF\xBB\xBF[SERVER3]\r\nIP=2\r\n"},
    {"only the first of duplicate sections is used", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nK=old\r\n", "S", "K", "new",
     "[S]\r\nA=1\r\nK=new\r\n[T]\r\n[S]\r\nK=old\r\n"},
    // A statement text with line breaks must not break the file into lines
    // that would read as keys or sections of their own.
    {"line breaks in value flattened", "[TRACE]\r\nMSG=DEBUG\r\n[SERVER3]\r\nIP=1.1.1.1\r\n", "TRACE", "RESULT1",
     "UPDATE X\r\nSET A=1\n[SERVER3]\rIP=6.6.6.6",
     "[TRACE]\r\nMSG=DEBUG\r\nRESULT1=UPDATE X SET A=1 [SERVER3] IP=6.6.6.6\r\n[SERVER3]\r\nIP=1.1.1.1\r\n"},
};

// Names that could not be read back as themselves; never written.
struct BadName {
    std::string_view section;
    std::string_view key;
};

// A key containing '=' would be read back split at that sign, and a leading ';' would make the
// line a comment. An empty key is also refused. A ']' in a section name ends its header early, and
// a line break splits the header into lines of their own.
inline constexpr BadName kBadNames[] = {
    {"S", "A=B"}, {"S", ";K"}, {"S", ""}, {"S]X", "K"}, {"S\r\nK", "K"},
};

} // namespace profilecases
