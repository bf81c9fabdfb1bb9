// Reading a text file line by line, the way profile and string table loaders
// do: one byte per PFile::Read, with and without the read buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/PFile.h"
#include "engine/PPath.h"

namespace {

// A scratch folder with one profile of 20,000 lines, made once through the static in ReadLines and
// removed at exit; the size kept in bytes gives the throughput figure.
struct TextFile
{
    TextFile()
    {
        char name[] = "/tmp/kvbench.XXXXXX";
        folder = ::mkdtemp(name);
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += "Key" + std::to_string(i) + " = some value, " + std::to_string(i * 7) + "\r\n";
        FILE* out = std::fopen((folder + "/profile.ini").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        bytes = text.size();
    }
    ~TextFile()
    {
        // The file goes first, since rmdir takes only an empty folder.
        std::remove((folder + "/profile.ini").c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder;
    size_t bytes = 0;
};

void ReadLines(benchmark::State& state)
{
    static TextFile file;
    PPath folder(PPath::EmptyTag {});
    folder.Set(file.folder.c_str(), nullptr);
    for (auto _ : state) {
        PFile text(folder, "profile.ini");
        text.Open(FILE_PERM_READ, static_cast<uint32_t>(state.range(0)));
        char line[256];
        int lines = 0;
        // A result of 0 still counts as a line; only a negative one ends the loop. The limit of
        // 255 stays one below the array's size.
        while (text.ReadLine(line, 255) >= 0)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

} // namespace

// Each argument is the buffer size passed to Open, 0 being the unbuffered case.
BENCHMARK(ReadLines)->Arg(0)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
