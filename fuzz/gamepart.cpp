// The game part of a saved game's world record (title, the stations' blocks,
// the kill ledger, the continuation block): whatever the bytes, the reader
// answers without reading past them, a part it accepts has its title and
// event texts terminated, its floats finite and its tutorial on a tutorial
// event, and saved again it reads back to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "support/FuzzBlock.h"
#include "world/SUnit.h"

namespace {

struct GamePart
{
    CKV2World& world;
    int Save(PFile* f) { return world.SaveGamePart(f); }
    int Load(PFile* f) { return world.LoadGamePart(f); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("gamepart");
    if (!FuzzWriteFile(files.folder / "part.bin", data, size))
        return 0;
    CKV2World world;
    // A unit for the ledger's ids to find.
    SUnit* unit = new SUnit(UNIT_CAT_SHIP, 7, "Empire Tamar", "Tamar");
    world.AddUnit(unit);
    g_pWorld = &world;
    GamePart part { world };
    const FuzzBlockRead read = FuzzLoad(files, "part.bin", part);
    if (read.Accepted()) {
        FuzzCheck(std::memchr(world.GetTitle(), 0, WORLD_TITLE_LENGTH) != nullptr);
        for (const UnitResultRecord* e = world.GetFirstUnitResult(); e; e = e->m_pNext) {
            FuzzCheck(std::isfinite(e->m_fDamage) && std::isfinite(e->m_fHealth));
            FuzzCheck(e->m_pUnit == nullptr || e->m_pUnit == unit);
            if (e->m_pRecord)
                FuzzCheck(e->m_pRecord->m_uSystemCnt <= RESULTS_SYSTEM_MAX);
        }
        int events = 0;
        for (const RadioEvent* e = world.GetFirstRadioEvent(); e; e = e->m_pNext, ++events) {
            FuzzCheck(std::memchr(e->m_szTitle, 0, sizeof e->m_szTitle) != nullptr);
            FuzzCheck(std::memchr(e->m_szFile, 0, sizeof e->m_szFile) != nullptr);
            FuzzCheck(
                std::isfinite(e->m_fLongitude) && std::isfinite(e->m_fLatitude) && std::isfinite(e->m_fTime));
            FuzzCheck(e->m_pUnit == nullptr || e->m_pUnit == unit);
        }
        FuzzCheck(events <= RADIO_EVENT_SECTION_MAX);
        FuzzCheck(world.GetTutorialEvent() == nullptr || world.GetTutorialEvent()->m_bTutorial);
        FuzzCheck(std::isfinite(world.GetTimeOut()) && world.GetTimeOut() >= 0.0f);
        // A second world with the same unit takes the part back.
        CKV2World other;
        other.AddUnit(new SUnit(UNIT_CAT_SHIP, 7, "Empire Tamar", "Tamar"));
        g_pWorld = &other;
        GamePart again { other };
        const FuzzResaved trip = FuzzResave(files, part, again);
        FuzzCheck(trip.SizesAgree());
        FuzzCheck(trip.first == trip.second);
    }
    g_pWorld = nullptr;
    return 0;
}
