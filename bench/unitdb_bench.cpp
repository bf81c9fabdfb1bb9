// Looking up a unit's record number in a nation's units database, as the
// results of a mission do for every unit: a 2000-line file read from disk for
// each lookup (nothing kept), and the same file kept for the mission.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/PPath.h"
#include "sim/game/CUnitDB.h"

namespace {

struct DatabaseFile
{
    DatabaseFile()
    {
        char name[] = "/tmp/kvbench.XXXXXX";
        folder = ::mkdtemp(name);
        std::string text;
        // 100 classes of 20 ships; the ship looked for is the last of the file.
        for (int c = 0; c < 100; ++c)
            for (int s = 0; s < 20; ++s)
                text += "Br,M,TC,Family" + std::to_string(c) + ",Class " + std::to_string(c) + ",Ship "
                    + std::to_string(c * 20 + s) + ",19410601,TrampSteamer," + std::to_string(c * 20 + s + 1)
                    + ",n/a\r\n";
        FILE* out = std::fopen((folder + "/UnitsBench.db").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    ~DatabaseFile()
    {
        std::remove((folder + "/UnitsBench.db").c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder;
};

void FindClassIndex(benchmark::State& state)
{
    static DatabaseFile file;
    const bool kept = state.range(0) != 0;
    PPath folder(PPath::EmptyTag {});
    folder.Set(file.folder.c_str(), nullptr);
    CUnitDB::ClearCache();
    const UString unit("Ship 1999"), cls("Class 99");
    for (auto _ : state) {
        if (!kept)
            CUnitDB::ClearCache();
        CUnitDB db;
        db.Open(folder, "Bench");
        unsigned number = 0;
        benchmark::DoNotOptimize(db.FindClassIndex(unit, cls, number));
        benchmark::DoNotOptimize(number);
    }
    CUnitDB::ClearCache();
}

} // namespace

BENCHMARK(FindClassIndex)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
