// The game's own sections of a scenario, read as a mission starts: the
// title and time-out, the radio events ([RADIO1] to [RADIO64], on time,
// waypoint, sighting, loss, station and key triggers), the presets of the
// units ([UNITn] Damage, Fuel, Inactive) and the land bases ([BASEn]).
// Whatever the file holds, the title and the events' texts are terminated,
// their times and places are numbers, the events name only units and groups
// of the world, a preset unit's damage stays within its capacity, every base
// has a terminated name and a finite place, and the game part of the world
// saves to a block that a world with the same units takes back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "../tests/support/TestWorld.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CLandBase.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SBase.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

namespace {

// Two merchants and a boat (ids 1 to 3) and the convoy group 1 that events
// may name, as the scenario's own units would have been read before.
void Populate(CKV2World& world)
{
    for (int32_t id = 1; id <= 3; ++id) {
        SUnit* u = MakeTestUnit(id == 3 ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, id, "unit", id == 3 ? 2 : 1);
        u->m_fDamageCapacity = 100.0f;
        world.AddUnit(u);
    }
    world.AddGroup(new SUnitGroup(UNIT_CAT_SHIP, "convoy", 1, 1, false));
}

struct GamePart
{
    CKV2World& world;
    int Save(PFile* f) { return world.SaveGamePart(f); }
    int Load(PFile* f) { return world.LoadGamePart(f); }
};

bool Known(const CKV2World& world, const RadioEvent& e)
{
    return (e.m_pUnit == nullptr || world.FindUnit(e.m_nUnitId) == e.m_pUnit)
        && (e.m_pGroup == nullptr || world.FindGroup(e.m_nGroupId) == e.m_pGroup);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder home("scenariogame");
    static const bool ready = [] {
        // The game's home is the Sim folder; the common bases sit beside it.
        std::filesystem::create_directories(home.folder / "Sim" / "Models");
        std::filesystem::create_directories(home.folder / "Common");
        g_pathHome.Set((home.folder / "Sim").c_str(), nullptr);
        return true;
    }();
    (void)ready;
    FuzzWriteFile(home.folder / "Mission.sdf", data, size);
    UFileProfile::ForgetCacheCopies();
    ResetSideInfo();

    SEnviroMgr* env = new SEnviroMgr();
    g_pEnviroMgr = env;
    CKV2World* world = new CKV2World;
    g_pWorld = world;
    Populate(*world);
    {
        UFileProfile scenario(home.path, "Mission.sdf");
        if (scenario.Open())
            FuzzCheck(world->LoadGameScenario(&scenario));
    }
    FuzzCheck(std::memchr(world->GetTitle(), 0, WORLD_TITLE_LENGTH) != nullptr);
    FuzzCheck(std::isfinite(world->GetTimeOut()) && world->GetTimeOut() >= 0.0f);
    int events = 0;
    for (const RadioEvent* e = world->GetFirstRadioEvent(); e; e = e->m_pNext, ++events) {
        FuzzCheck(std::memchr(e->m_szTitle, 0, sizeof e->m_szTitle) != nullptr);
        FuzzCheck(std::memchr(e->m_szFile, 0, sizeof e->m_szFile) != nullptr);
        FuzzCheck(
            std::isfinite(e->m_fLongitude) && std::isfinite(e->m_fLatitude) && std::isfinite(e->m_fTime));
        FuzzCheck(Known(*world, *e));
    }
    FuzzCheck(events <= RADIO_EVENT_SECTION_MAX);
    for (int32_t id = 1; id <= 3; ++id) {
        const SUnit* u = world->FindUnit(id);
        FuzzCheck(std::isfinite(u->m_fDamage) && u->m_fDamage >= 0.0f);
        FuzzCheck(u->m_fDamage + u->m_fDamage2 <= u->m_fDamageCapacity * 1.0001f);
    }
    for (const SBase* b = world->GetFirstBase(); b; b = b->GetNext()) {
        FuzzCheck(std::memchr(b->m_szName, 0, sizeof b->m_szName) != nullptr);
        FuzzCheck(std::memchr(b->m_szModel, 0, sizeof b->m_szModel) != nullptr);
        FuzzCheck(std::isfinite(b->m_geoPos.GetLongitude()) && std::isfinite(b->m_geoPos.GetLatitude()));
        FuzzCheck(std::isfinite(b->m_fHeading));
    }

    // The game part as a saved game keeps it goes to a world with the same
    // units, and saves again to the same bytes.
    CKV2World* other = new CKV2World;
    g_pWorld = other;
    Populate(*other);
    GamePart part { *world };
    GamePart again { *other };
    const FuzzResaved trip = FuzzResave(home, part, again);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.first == trip.second);

    delete other;
    g_pWorld = world;
    delete world;
    g_pWorld = nullptr;
    g_pEnviroMgr = nullptr;
    delete env;
    ResetSideInfo();
    return 0;
}
