// Tactical situations of commanders from saved games and from a host's state
// transfer: a damaged block is refused through the load result and leaves
// no contact behind; an accepted one saves exactly the contacts it counts
// and reads back whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AITacSit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzWorld.h"

namespace {

std::vector<uint8_t> Save(const FuzzWorldSetup& setup, const AITacSit& sit, const char* name, int* size)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        *size = sit.Save(&out);
    }
    return setup.Read(name);
}

int Load(const FuzzWorldSetup& setup, AITacSit& sit, const char* name)
{
    PFile file(setup.files.path, name);
    if (!file.Open(FILE_PERM_READ, 512))
        return -2;
    UStateReadScope scope(&file);
    const int n = sit.Load(&file);
    FuzzCheck((n < 0) == scope.Failed());
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("tacsit");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AICommander owner;
    AITacSit& sit = owner.GetTacSit();
    const int result = Load(setup, sit, "in.bin");
    if (result == -2)
        return 0;
    if (result < 0) {
        FuzzCheck(sit.CountContacts() == 0);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the queries walk every list.
    int32_t ids[16];
    int count = 16;
    sit.ListTargets(ids, &count);
    FuzzCheck(count >= 0 && count <= 16);
    int32_t nearest = 0;
    float range = 0.0f;
    sit.FindNearestEnemy(&nearest, &range, 0);
    sit.Appraise();
    // Saved, it reads back with the same contacts and saves to as many
    // bytes.
    int firstSize = 0;
    const std::vector<uint8_t> first = Save(setup, sit, "first.bin", &firstSize);
    FuzzCheck(static_cast<int>(first.size()) == firstSize);
    AICommander other;
    FuzzCheck(Load(setup, other.GetTacSit(), "first.bin") == firstSize);
    FuzzCheck(other.GetTacSit().CountContacts() == sit.CountContacts());
    int secondSize = 0;
    const std::vector<uint8_t> second = Save(setup, other.GetTacSit(), "second.bin", &secondSize);
    FuzzCheck(second.size() == first.size());
    return 0;
}
