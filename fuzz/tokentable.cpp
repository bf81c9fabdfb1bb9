// String tables: the lines that a table accepts are loaded from a file and
// added directly; both tables must agree, stay sorted and find every token in
// any letter case. (Malformed lines, duplicates and overflow end the program
// by design and are left out here.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UString.h"
#include "engine/UTokenTable.h"
#include "support/FuzzFolder.h"

namespace {

std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder setup("tokentable");
    constexpr int TABLE = 64;

    // Lines split at CR and LF; keep those a table takes.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::string> seen;
    std::string text;
    const char* p = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && p[i] != '\r' && p[i] != '\n')
            continue;
        std::string line(p + start, i - start);
        start = i + 1;
        if (line.empty() || line[0] == ';' || line.size() > 255 || line.find('\0') != std::string::npos)
            continue;
        size_t bar = line.find('|');
        if (bar == std::string::npos)
            continue;
        std::string token = line.substr(0, bar);
        if (!seen.insert(Lower(token)).second || static_cast<int>(pairs.size()) == TABLE)
            continue;
        pairs.emplace_back(token, line.substr(bar + 1));
        text += line + "\r\n";
    }

    std::string file = (setup.folder / "Fuzz.stb").string();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    UTokenTable loaded(TABLE);
    FuzzCheck(loaded.Load(setup.path, "Fuzz.stb"));
    UTokenTable added(TABLE);
    for (const auto& pr : pairs)
        added.Add(pr.first.c_str(), pr.second.c_str());

    for (int i = 0; i < TABLE; ++i) {
        const UTokenTable::Entry& a = loaded.GetEntry(i);
        const UTokenTable::Entry& b = added.GetEntry(i);
        FuzzCheck((a.token == nullptr) == (b.token == nullptr));
        FuzzCheck(!a.token || (std::strcmp(a.token, b.token) == 0 && std::strcmp(a.text, b.text) == 0));
        if (i > 0 && a.token)
            FuzzCheck(StringCompareNoCase(loaded.GetEntry(i - 1).token, a.token) < 0);
        FuzzCheck(!a.token || i < static_cast<int>(pairs.size()));
    }
    for (const auto& pr : pairs) {
        const char* t = loaded.GetText(Lower(pr.first).c_str(), false);
        FuzzCheck(t && pr.second == t);
    }
    return 0;
}
