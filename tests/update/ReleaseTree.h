#pragma once

// A console folder's files as the Qt-free switch tests compare them (also
// built for Windows and run under Wine).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace releasetree {

using Tree = std::map<std::string, std::string>; // relative path -> contents

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below `root` with its contents, the update's own folder left out.
inline Tree treeOf(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    Tree t;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = it->path().lexically_relative(root);
        if (rel == fs::path("TallyraAuth.update")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            t[rel.generic_string()] = readFile(it->path());
    }
    return t;
}

} // namespace releasetree
