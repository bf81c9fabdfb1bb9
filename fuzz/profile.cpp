// Profiles: the input is read as a profile file through every getter of
// UFileProfile and UNumberedProfile, then run through the preprocessor and
// its copy read back. (An #include of a file that is not there ends the
// program by design, so inputs that could name one are not preprocessed:
// every text that can reach the start of a line comes from the input, and
// the meta handler never lets two pieces join.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "engine/UFileProfile.h"
#include "engine/UNumberedProfile.h"
#include "engine/UPoint.h"
#include "engine/URect.h"

namespace {

// One static instance serves the whole process: the constructor builds the folder tree before the
// first input is written, and the destructor removes it at exit.
struct Setup
{
    Setup()
    {
        g_bLogEnabled = false;
        // The process id keeps several processes running at once out of each other's files.
        root = std::filesystem::temp_directory_path() / ("kv-fuzz-profile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data" / "sub");
        std::filesystem::create_directories(root / "cache");
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        data.Set((root / "data" / "sub").c_str(), nullptr);
    }
    ~Setup()
    {
        // With an error code passed in, remove_all reports a failure instead of throwing; an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    PPath data { PPath::EmptyTag {} };
};

// Puts the command, cut to 20 characters, between angle brackets: "date" becomes "<date>". The
// result therefore never starts with a directive of its own and never exceeds 22 characters and
// the terminator.
void MetaHandler(void*, const char* command, char* result)
{
    std::snprintf(result, PROFILE_META_RESULT_SIZE, "<%.20s>", command);
}

// The section names of the text, as the reader would see them.
std::vector<std::string> SectionNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t pos = 0;
    while (pos < text.size() && names.size() < 64) {
        // CR and LF each end a line, so a CR LF pair gives an extra empty line, which starts with
        // LF and is passed over.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        if (text[pos] == '[') {
            // The search may run into later lines, hence the test against end. For "[A]" close is
            // 2 and the name is the one character at 1.
            size_t close = text.find(']', pos);
            if (close != std::string::npos && close < end)
                names.push_back(text.substr(pos + 1, close - pos - 1));
        }
        pos = end + 1;
    }
    return names;
}

// Asks each section for its keys, puts every key through each typed getter whatever its value
// looks like, then walks the section again by position.
void ReadEverything(UFileProfile& profile, const std::vector<std::string>& sections)
{
    for (const std::string& section : sections) {
        char keys[PROFILE_VALUE_LENGTH];
        // A null key asks for the names of the section's keys, laid end to end, each with its
        // terminator, and closed by an empty one.
        profile.GetString(section.c_str(), nullptr, keys, "", (int)sizeof(keys));
        std::vector<std::string> names;
        for (const char* k = keys; *k && names.size() < 32; k += std::strlen(k) + 1)
            names.push_back(k);
        // Gives a section without keys one round of getters too.
        names.push_back("missing");
        for (const std::string& name : names) {
            const char* s = section.c_str();
            const char* key = name.c_str();
            char value[PROFILE_VALUE_LENGTH];
            // Room for four characters and the terminator, so even the seven letters of "default"
            // do not fit.
            char small[5];
            profile.GetString(s, key, value, "d", (int)sizeof(value));
            profile.GetString(s, key, small, "default", (int)sizeof(small));
            int i = 0;
            float f = 0;
            double d = 0;
            bool b = false;
            profile.GetInt(s, key, &i, 1);
            profile.GetFloat(s, key, &f, 1.0f);
            profile.GetDouble(s, key, &d, 1.0);
            profile.GetBool(s, key, &b, false);
            profile.GetKeyCode(s, key, &i, 0);
            URect r;
            r.Set(1, 2, 3, 4);
            profile.GetRect(s, key, &r, 1.5f);
            RVector3 v;
            profile.GetVector(s, key, &v, 2.0f);
            float q[4];
            profile.GetFloat4(s, key, &q[0], &q[1], &q[2], &q[3]);
            int n[6];
            profile.GetInt4(s, key, &n[0], &n[1], &n[2], &n[3]);
            profile.GetIntArray(s, key, 6, n);
            UPoint p { 0, 0 };
            profile.GetPoint(s, key, &p);
            double da = 0, db = 0;
            profile.GetDoublePair(s, key, &da, &db, 3.0);
            float fa = 0, fb = 0;
            profile.GetFloatPair(s, key, &fa, &fb, 0.5f);
            UColor c;
            profile.GetColor(s, key, &c);
            // The list getters work on the text fetched into value above; indices up to 3 also ask
            // past the end of shorter lists.
            for (int index = 0; index < 4; ++index) {
                profile.GetListItem(value, index, small, (int)sizeof(small));
                profile.GetListInt(value, index, &i);
                profile.GetListFloat(value, index, &f);
                profile.GetListDouble(value, index, &d);
            }
        }
        if (profile.FindSection(section.c_str())) {
            char key[8];
            int guard = 0;
            // The guard ends the walk after 999 keys even if NextKey keeps finding more.
            while (profile.NextKey(key, (int)sizeof(key)) && ++guard < 1000) {
                char value[8];
                profile.FindKey(key, value, (int)sizeof(value));
            }
        }
    }
}

// Looks for the word anywhere, in either case: setting bit 0x20 turns 'I' (0x49) into 'i' (0x69).
bool MayInclude(const std::string& text)
{
    static const char word[] = "include";
    // Adding 7 to i, rather than taking it from the size, keeps the unsigned comparison right for
    // texts under seven bytes.
    for (size_t i = 0; i + 7 <= text.size(); ++i) {
        size_t j = 0;
        while (j < 7 && (text[i + j] | 0x20) == word[j])
            ++j;
        if (j == 7)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size > 1 << 16)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        // The inner scope closes the stream, so the bytes are in the file before a profile opens
        // it.
        std::ofstream out(setup.root / "data" / "sub" / "in.txt", std::ios::binary | std::ios::trunc);
        out.write(text.data(), (std::streamsize)text.size());
    }
    std::vector<std::string> sections = SectionNames(text);
    sections.push_back("");
    sections.push_back("UNIT1");

    {
        UFileProfile profile(setup.data, "in.txt");
        if (profile.Open())
            ReadEverything(profile, sections);
    }
    {
        UNumberedProfile profile(setup.data, "in.txt");
        if (profile.Open()) {
            // A copy, because appending to the vector being looped over would invalidate the
            // loop's iterators.
            std::vector<std::string> numbered = sections;
            for (const std::string& s : sections)
                for (int n = 3; n >= 0; --n)
                    numbered.push_back(s + std::to_string(n));
            ReadEverything(profile, numbered);
        }
    }
    if (!MayInclude(text)) {
        UFileProfile profile(setup.data, "in.txt");
        profile.SetMetaHandler(MetaHandler, nullptr);
        if (profile.Open()) {
            profile.DefineInt("date", 19420601);
            profile.WritePreprocessed(setup.data, "~in.txt");
            profile.Close();
            // The same object moves on to the copy, which is read with the section names found in
            // the input.
            profile.SetFileName(setup.data, "~in.txt");
            if (profile.Open())
                ReadEverything(profile, sections);
        }
    }
    return 0;
}
