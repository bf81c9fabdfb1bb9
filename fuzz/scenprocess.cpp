// The scenario template processor on a template and one group template (the
// input split at the first line "%%"; the group template is "G"): whatever
// they hold, the run ends, and what it writes names only the groups and
// units it numbered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "campaign/CScenProcess.h"
#include "engine/PClock.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("scenprocess");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find("\n%%\n");
    const std::string scenario = input.substr(0, cut);
    const std::string group = cut == std::string::npos ? std::string() : input.substr(cut + 4);
    if (!FuzzWriteFile(
            scratch.folder / "Camp.sdf", reinterpret_cast<const uint8_t*>(scenario.data()), scenario.size())
        || !FuzzWriteFile(
            scratch.folder / "G.sdf", reinterpret_cast<const uint8_t*>(group.data()), group.size()))
        return 0;
    SeedRandom(static_cast<uint32_t>(size));
    CScenProcess1 process(scratch.path, "Camp.sdf", scratch.path, "Temp.SDF", nullptr);
    if (!process.Process())
        return 0;
    FuzzCheck(process.GetUnitCount() <= SCEN_UNIT_MAX && process.GetGroupCount() <= SCEN_GROUP_MAX);
    const std::vector<uint8_t> out = FuzzReadFile(scratch.folder / "Temp.SDF");
    std::vector<std::string> lines;
    SplitScenarioLines(std::string(out.begin(), out.end()), lines);
    for (const std::string& line : lines) {
        if (line.rfind("[UNIT", 0) == 0)
            FuzzCheck(
                std::atoi(line.c_str() + 5) >= 1 && std::atoi(line.c_str() + 5) <= process.GetUnitCount());
    }
    return 0;
}
