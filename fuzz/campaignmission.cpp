// The campaign mission builder on a preprocessed scenario (Temp.SDF):
// whatever it holds, reading its groups and units and writing the mission
// ends, and the mission's units are numbered from 1 without a gap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/CScenProcess.h"
#include "campaign/CamMission.h"
#include "engine/UFileProfile.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("campaignmission");
    if (!FuzzWriteFile(scratch.folder / "Temp.SDF", data, size))
        return 0;
    CamGroupForest groups;
    {
        UFileProfile profile(scratch.path, "Temp.SDF");
        if (!profile.Open())
            return 0;
        groups = ReadGroups(profile);
        if (groups.empty() || !PreparseUnits(profile, groups))
            return 0;
    }
    FuzzCheck(groups.size() <= CAM_MISSION_GROUP_MAX);
    std::vector<std::string> lines;
    SplitScenarioLines(std::string(reinterpret_cast<const char*>(data), size), lines);
    std::string out;
    if (!WriteCampaignScenario(lines, groups, out))
        return 0;
    SplitScenarioLines(out, lines);
    int expected = 1;
    for (const std::string& line : lines)
        if (line.rfind("[UNIT", 0) == 0)
            FuzzCheck(std::atoi(line.c_str() + 5) == expected++);
    return 0;
}
