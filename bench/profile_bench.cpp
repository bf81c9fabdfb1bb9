// Reading a scenario-like profile (256 numbered sections of 20 keys) key by
// key through UFileProfile, straight and through the preprocessor, against
// the same file parsed once by inih. Prints the ratios ours / inih, from
// interleaved rounds (ratio_report.h).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "ratio_report.h"

#ifdef KV_HAVE_INIH
#include <ini.h>
#endif

namespace {

// The fixture writes the file from this count and the key table, and ReadAllKeys asks for the same
// names, so all 5120 lookups have a line to find.
const int SECTION_COUNT = 256;
const char* const c_aKeys[20]
    = { "Group", "Class", "Name", "Control", "Flag", "Guide", "Location", "Depth", "Orientation", "Captain",
          "Crew", "Speed", "Course", "Skill", "Nationality", "Side", "Type", "Damage", "Fuel", "Ammo" };

// The generated scenario file and a cache folder, under a temporary folder with the process id in
// its name, so that runs side by side do not share files.
struct Fixture
{
    Fixture()
    {
        g_bLogEnabled = false;
        root = std::filesystem::temp_directory_path() / ("kv-bench-profile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "cache");
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        folder.Set((root / "data").c_str(), nullptr);

        std::string text
            = "; A convoy battle in the North Atlantic\r\n[SCENARIO]\r\nTitle = Convoy HX 229\r\n\r\n";
        for (int n = 1; n <= SECTION_COUNT; ++n) {
            text += "[UNIT" + std::to_string(n) + "]\r\n";
            for (int k = 0; k < 20; ++k) {
                text += c_aKeys[k];
                text += " = ";
                // In UNIT1 the key at index 2 becomes "Name = 33, 14.5".
                text += std::to_string(n * 31 + k) + ", " + std::to_string(k * 7) + ".5";
                // Four keys in each section (Group, Guide, Crew and Side) carry a trailing
                // comment, so the readers meet those too.
                if (k % 5 == 0)
                    text += "   ; set by the mission builder";
                text += "\r\n";
            }
            text += "\r\n";
        }
        // The stream closes as the constructor ends, so the file is complete before a benchmark
        // opens it.
        std::ofstream out(root / "data" / "Scenario.sdf", std::ios::binary | std::ios::trunc);
        out.write(text.data(), (std::streamsize)text.size());
    }
    ~Fixture()
    {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    PPath folder { PPath::EmptyTag {} };
};

// Built on the first call and kept until the program exits. The benchmarks call this ahead of
// their loops, so writing the file is not timed.
Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

// Looks up each key by section and name, and returns the summed lengths so that the reads have a
// result to keep. A key not found would yield the empty default and add nothing.
size_t ReadAllKeys(UFileProfile& profile)
{
    size_t total = 0;
    char section[16];
    char value[PROFILE_VALUE_LENGTH];
    for (int n = 1; n <= SECTION_COUNT; ++n) {
        std::snprintf(section, sizeof(section), "UNIT%d", n);
        for (const char* key : c_aKeys) {
            profile.GetString(section, key, value, "", (int)sizeof(value));
            total += std::strlen(value);
        }
    }
    return total;
}

void BM_ProfileRead(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state) {
        // A fresh profile each time, so every iteration pays for opening the file as well as for
        // the lookups.
        UFileProfile profile(f.folder, "Scenario.sdf");
        profile.Open();
        benchmark::DoNotOptimize(ReadAllKeys(profile));
    }
}
BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMicrosecond);

void BM_ProfileReadPreprocessed(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state) {
        UFileProfile profile(f.folder, "Scenario.sdf");
        profile.Open();
        // Writing the preprocessed copy is part of the measured time. The profile is then closed
        // and pointed at the copy, so the keys are read from that file and not from the original.
        profile.WritePreprocessed(f.folder, "~Scenario.sdf");
        profile.Close();
        profile.SetFileName(f.folder, "~Scenario.sdf");
        profile.Open();
        benchmark::DoNotOptimize(ReadAllKeys(profile));
    }
}
BENCHMARK(BM_ProfileReadPreprocessed)->Unit(benchmark::kMicrosecond);

#ifdef KV_HAVE_INIH
// inih calls this for each name and value it parses; a nonzero return means success, and zero
// would be reported as an error.
int InihHandler(void* user, const char* section, const char* name, const char* value)
{
    size_t* total = static_cast<size_t*>(user);
    *total += std::strlen(section) + std::strlen(name) + std::strlen(value);
    return 1;
}

void BM_InihParse(benchmark::State& state)
{
    Fixture& f = Get();
    std::string path = (f.root / "data" / "Scenario.sdf").string();
    for (auto _ : state) {
        size_t total = 0;
        // A single pass hands over all the values, with no lookup by name.
        ini_parse(path.c_str(), InihHandler, &total);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_InihParse)->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    // Each pair names the benchmark measured first and its peer second; the names must match the
    // registered functions.
    return bench::RunWithRatios(argc, argv,
        { { "BM_ProfileRead", "BM_InihParse" }, { "BM_ProfileReadPreprocessed", "BM_InihParse" } });
}
