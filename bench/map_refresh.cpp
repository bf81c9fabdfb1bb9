// The charts station's map refresh, the work of every frame: 256 units in
// 128 groups of two around the boat (the boat's own among them), every other
// unit a contact of its plot, at
// zoom level 8 on the null device, with LimitedVisibility on (icons from the
// contacts) and off (icons from every group of the world).
#include <benchmark/benchmark.h>

#include "ai/AICommander.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CMapOverlay.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "render/BNullEngine.h"
#include "sim/realism/CRealismSettings.h"
#include "support/MapProfile.h"
#include "support/TestWorld.h"
#include "ui/ICmpsitr.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace {

// The boat lies inside the box the ships are spread over: longitudes run from -8.3 to -7.74 and
// latitudes from 45.8 to 46.2.
constexpr double BOAT_LON = -8.0;
constexpr double BOAT_LAT = 46.0;

// The benchmark library may call this function several times for one argument while it settles the
// number of iterations. Each call therefore builds its whole setting from nothing and clears the
// globals it set before it returns.
void BM_MapRefresh(benchmark::State& state)
{
    const bool limited = state.range(0) != 0;
    // The pointer manager and the registry are made on the first call only and stay for later
    // ones, unlike the objects below, which are taken down at the end.
    if (g_pPtrMgr == nullptr)
        g_pPtrMgr = new TPtrMgr(4096);
    if (g_pObjectRegistry == nullptr)
        g_pObjectRegistry = new UObjectRegistry;
    // The store lives on this function's stack, so g_pObjectStore must be cleared again before the
    // return.
    UObjectStore store;
    g_pObjectStore = &store;
    BNullEngine* engine = new BNullEngine(1024, 768, 32, false, port::NullRenderDefaultCaps());
    engine->m_pDevice->SetRecording(false);
    g_pEngine = engine;
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    SEnviroMgr::ResetTerrainTables();
    PPath maps;
    maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    SEnviroMgr* env = new SEnviroMgr(maps);
    g_pEnviroMgr = env;
    // Starts from the reset settings, so that the two arguments differ in this one flag alone.
    g_realism.Reset();
    g_realism.SetFlag(CRealismSettings::LIMITED_VISIBILITY, limited);
    ResetSideInfo();
    {
        // The inner block ends the world's life while the environment, the compositor and the
        // engine still exist.
        TestWorld world;
        g_pWorld = &world;
        int32_t id = 1;
        SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, id++, "boat", 2);
        boat->m_uType = 0x800000;
        boat->SetHumanControlled(true);
        boat->GetPhysicsObject()->SetGeoPosition(SGeoPosition(BOAT_LON, BOAT_LAT, 0.0));
        world.AddUnit(boat);
        boat->AddSystem(new SPlot(boat));
        boat->SetOwnPlot(true);
        SPlot* plot = boat->GetPlot();
        int32_t contacts = 0;
        // The boat's own group holds it and one more; 127 groups of two.
        for (int32_t g = 0; g < 128; ++g) {
            SUnitGroup* group = new SUnitGroup(2, "group", g + 1, g == 0 ? 2 : 1, false);
            world.AddGroup(group);
            if (g == 0) {
                group->AddUnit(boat, true);
                world.SetLocalCommandGroup(group);
            }
            // The boat already fills one place of group 0, so that group gets one ship and the
            // other 127 get two: 255 ships, and 256 units with the boat.
            for (int32_t k = g == 0 ? 1 : 0; k < 2; ++k) {
                SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id++, "ship", 1);
                u->m_uType = 0x40E000;
                // Twelve groups to a row, the second ship of each 0.01 degrees east of the first.
                // Group index 13 is column 1 of row 1, so its second ship (k = 1) lies at
                // longitude -8.24, latitude 45.84.
                u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(
                    BOAT_LON - 0.3 + 0.05 * (g % 12) + 0.01 * k, BOAT_LAT - 0.2 + 0.04 * (g / 12), 0.0));
                world.AddUnit(u);
                group->AddUnit(u, false);
                SContact* c = plot->AddContact(u);
                c->m_uFlags = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_RANGE | CONTACT_BEARING
                    | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
                c->m_fPositionConfidence = 0.9f;
                // The estimate is the unit's true position, so contacts and units lie in the same
                // places whichever way the flag is set.
                c->m_estimate = u->GetPhysicsObject()->GetGeoPosition(false);
                ++contacts;
            }
            // Every other group under way together.
            if (g % 2 == 0)
                group->SetFlags(GROUP_FLAG_GROUP_MOVEMENT);
            // Taken from the first member, so this has to follow the loop that fills the group.
            group->SetPosition(group->GetFirstMember()->GetPhysicsObject()->GetGeoPosition(false), true);
        }
        kvtest::MapProfile layout(
            { { "MAP/Map", "Chart" }, { "MAP/Width", "1024" }, { "MAP/Height", "712" } });
        CMapDisplay* map = new CMapDisplay(layout, "MAP", UPoint { 0, 0 }, 100);
        map->SetView(BOAT_LON, BOAT_LAT, 8, 0);
        map->SetOwnUnit(boat);
        // One refresh ahead of the loop keeps the work of a first refresh out of the measured
        // time.
        map->Refresh();
        for (auto _ : state)
            map->Refresh();
        // The counters are read while the map and the world still exist; the icon counts are those
        // the last refresh left.
        state.counters["units"] = (double)world.GetUnitCount();
        state.counters["contacts"] = contacts;
        state.counters["icons"] = map->CountChain(CMapDisplay::CHAIN_UNITS);
        state.counters["groupIcons"] = map->CountChain(CMapDisplay::CHAIN_GROUPS);
        // The map was given the boat as its own unit, so it goes before the units do.
        delete map;
        world.DeleteUnitsAndGroups();
        g_pWorld = nullptr;
    }
    CKV2MapIcon::ResetStatics();
    CMapOverlay::ResetProjection();
    g_pEnviroMgr = nullptr;
    delete env;
    SEnviroMgr::ResetTerrainTables();
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    delete engine;
    g_pEngine = nullptr;
    g_pObjectStore = nullptr;
    g_realism.Reset();
}
BENCHMARK(BM_MapRefresh)->Arg(1)->Arg(0)->ArgName("LimitedVisibility")->Unit(benchmark::kMicrosecond);

} // namespace
