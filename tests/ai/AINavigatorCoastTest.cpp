// ctest-resource-lock: game-data
// A ship standing in towards the Breton coast off Brest, on the mission
// area's own terrain: the captain's appraisal sees the land ahead and the
// navigator turns away from it before the ship runs aground.
#include "NavigatorScene.h"

#include "ai/AICommander.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using kvtest::c_fDegree;
using kvtest::CrewedShip;

class NavigatorCoastTest : public kvtest::NavigatorScene
{
protected:
    void SetUp() override
    {
        SEnviroMgr::ResetTerrainTables();
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        PPath maps;
        maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        m_coast = new SEnviroMgr(maps);
        g_pEnviroMgr = m_coast;
        NavigatorScene::SetUp();
    }
    void TearDown() override
    {
        NavigatorScene::TearDown();
        g_pEnviroMgr = nullptr;
        delete m_coast;
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
    }
    UObjectStore m_store;
    UObjectStore* m_savedStore = nullptr;
    SEnviroMgr* m_coast = nullptr;
};

} // namespace

TEST_F(NavigatorCoastTest, AShipHeadingForTheCoastTurnsAwayFromIt)
{
    // Off the Goulet de Brest, the shore of Le Conquet to the north.
    const double lon = -4.62, lat = 48.31;
    m_world->SetOrigin(lon, lat);
    CrewedShip* ship = Ship(3, 0.0f, 0.0f, 0.0f, 8.0f);
    SObject* body = ship->unit->GetPhysicsObject();
    body->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
    body->UpdateGroundInfo();
    ship->nav->OrderHeading(0.0f);
    // The shore lies within the run, and the water under the keel is deep
    // enough.
    const float shore = ship->unit->GetTerrainMaskRange(0.0f, 8000.0f, 0.05f, -3.0f);
    ASSERT_LT(shore, 6000.0f);
    ASSERT_LT(m_coast->GetElevation(lon, lat, nullptr), -10.0f);

    bool warned = false;
    float turned = 0.0f, shallowest = -1e9f;
    Run(900.0f, [&] {
        warned = warned || (ship->captain.GetTacSit().GetState() & TACSIT_LAND_AHEAD);
        turned = std::max(turned, std::fabs(AIObject::WrapPi(body->GetHeading(true))));
        SGeoPosition here;
        body->GetGeoPosition(here, true);
        shallowest
            = std::max(shallowest, m_coast->GetElevation(here.GetLongitude(), here.GetLatitude(), nullptr));
        return false;
    });
    EXPECT_TRUE(warned);
    EXPECT_GE(turned, 30.0f * c_fDegree - 0.01f);
    // The keel (3 m) never touched the bottom, and the ship still makes way.
    EXPECT_LT(shallowest, -3.0f);
    EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_GROUND_CONTACT);
    EXPECT_GT(body->GetSpeed(), 4.0f);
}
