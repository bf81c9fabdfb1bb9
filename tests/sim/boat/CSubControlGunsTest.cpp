// ctest-resource-lock: game-data
// The Type VIIC's guns under the player's hand: the machine-gun table with
// its model nodes, the gun held by the player, its tracers and the deck
// gun's laying.
#include <gtest/gtest.h>

#include "scene/RObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISWeaponTurret.h"

#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

class SubControlGuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        for (int i = 0; i < m_world->GetUnitCount() && !m_boat; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == "Type VIIC")
                m_boat = m_world->GetUnit(i);
        ASSERT_NE(nullptr, m_boat);
        for (SSystem* s = m_boat->m_pWeapons; s; s = s->GetNext())
            if (WWIISWeaponTurret* t = dynamic_cast<WWIISWeaponTurret*>(s))
                (t->m_nGunClass == GUN_CLASS_ANTIAIRCRAFT ? m_flak : m_deckGun) = t;
        ASSERT_NE(nullptr, m_flak);
        ASSERT_NE(nullptr, m_deckGun);
    }
    void TearDown() override
    {
        delete m_control;
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    CSubControl& Control()
    {
        m_control = new CSubControl(m_boat, nullptr);
        m_control->SetupTubes();
        m_control->SetupGuns();
        return *m_control;
    }
    // More mounts like the Flak 30 on the platform.
    void AddFlak(int n)
    {
        for (int i = 0; i < n; ++i)
            m_boat->AddSystem(new WWIISWeaponTurret(*m_flak, m_boat));
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    WWIISWeaponTurret* m_flak = nullptr;
    WWIISWeaponTurret* m_deckGun = nullptr;
    CSubControl* m_control = nullptr;
};

} // namespace

// The "AA%d" node of each mount: single 20 mm guns by their place, twin
// mounts counted on from the boat type's base (further on for the variant
// Type VII), another calibre always 7.
TEST(SubControlGunNodes, EachMountFindsItsNodeNumber)
{
    const struct
    {
        int32_t mount, index, boatType;
        bool variant;
        int32_t twinsBefore, node;
    } cases[] = {
        { CSubControl::MG_TWIN_20MM, 0, 1, true, 0, 4 },
        { CSubControl::MG_TWIN_20MM, 1, 1, true, 1, 5 },
        { CSubControl::MG_TWIN_20MM, 0, 1, false, 0, 2 },
        { CSubControl::MG_TWIN_20MM, 1, 1, false, 1, 3 },
        { CSubControl::MG_TWIN_20MM, 0, 2, false, 0, 4 },
        { CSubControl::MG_TWIN_20MM_TYPE_XXI, 0, 3, false, 0, 1 },
        { CSubControl::MG_OTHER_CALIBRE, 0, 1, false, 0, 7 },
        { CSubControl::MG_OTHER_CALIBRE, 2, 3, true, 1, 7 },
        { CSubControl::MG_SINGLE_20MM, 0, 1, false, 0, 1 },
        { CSubControl::MG_SINGLE_20MM, 2, 1, true, 2, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.node,
            CSubControl::GetMachineGunNodeNumber(c.mount, c.index, c.boatType, c.variant, c.twinsBefore))
            << c.mount << " " << c.index << " " << c.boatType << " " << c.variant;
}

// The boat's one Flak 30 is a single 20 mm mount on node "AA1"; the 8.8 cm
// forward of the tower is the deck gun. A fifth machine gun is not manned.
TEST_F(SubControlGuns, TheTableHoldsFourMachineGunsAtMost)
{
    {
        CSubControl& boat = Control();
        EXPECT_EQ(1, boat.m_nMGCnt);
        EXPECT_EQ(m_deckGun, boat.GetDeckGun());
        EXPECT_TRUE(boat.m_bHasDeckGun);
        const CSubControl::SMachineGun& mg = boat.GetMachineGun(0);
        EXPECT_EQ(m_flak, mg.pWeapon);
        EXPECT_EQ(CSubControl::MG_SINGLE_20MM, mg.nMountType);
        ASSERT_NE(nullptr, mg.pNode);
        EXPECT_EQ(0, strcasecmp("AA1", mg.pNode->GetName())) << mg.pNode->GetName();
        EXPECT_EQ(m_boat->FindDirector(3), boat.m_pAABatteryDir);
    }
    delete m_control;
    m_control = nullptr;
    AddFlak(4);
    EXPECT_EQ(CSubControl::SUB_MAX_MGS, Control().m_nMGCnt);
}

// Selecting gun 6 of four takes gun 2 from the director into the player's
// hand, and releasing gives it back; while one is held, time compression is
// capped.
TEST_F(SubControlGuns, TheSelectedGunWrapsAndLeavesItsDirector)
{
    AddFlak(3);
    CSubControl& boat = Control();
    ASSERT_EQ(4, boat.m_nMGCnt);
    SWeaponDirector* director = boat.m_pAABatteryDir;
    ASSERT_NE(nullptr, director);
    boat.ReleaseMachineGuns();
    for (int i = 0; i < 4; ++i)
        director->AddWeapon(boat.m_aMGs[i].pWeapon);
    boat.SelectMachineGun(6);
    EXPECT_EQ(2, boat.GetSelectedMachineGun());
    SWeapon* held = boat.GetManualMachineGun();
    ASSERT_EQ(boat.m_aMGs[2].pWeapon, held);
    EXPECT_TRUE(boat.IsMachineGunManual());
    EXPECT_EQ(director->m_aWeapons.end(),
        std::find(director->m_aWeapons.begin(), director->m_aWeapons.end(), held));
    boat.SelectMachineGun(-1);
    EXPECT_EQ(3, boat.GetSelectedMachineGun());
    EXPECT_NE(director->m_aWeapons.end(),
        std::find(director->m_aWeapons.begin(), director->m_aWeapons.end(), held));
    boat.ReleaseMachineGuns();
    EXPECT_FALSE(boat.IsMachineGunManual());
    EXPECT_EQ(nullptr, boat.GetManualMachineGun());
}

// Twenty tracers fill the slots; the twenty-first takes the last slot over.
// A shot older than a second gives its slot up.
TEST_F(SubControlGuns, TheTwentyFirstTracerTakesTheLastSlot)
{
    CSubControl& boat = Control();
    std::vector<std::unique_ptr<SProjectile>> rounds;
    for (int i = 0; i < 21; ++i) {
        rounds.push_back(std::make_unique<SProjectile>(3, (int16_t)1, "20 mm"));
        boat.AddTracer(rounds.back().get());
    }
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(rounds[(size_t)i].get(), boat.GetTracer(i).pProjectile) << i;
    EXPECT_EQ(rounds[20].get(), boat.GetTracer(19).pProjectile);
    ASSERT_NE(nullptr, boat.GetTracer(19).pObject);
    EXPECT_TRUE(boat.GetTracer(19).pObject->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY);

    boat.RemoveTracer(rounds[3].get());
    EXPECT_EQ(nullptr, boat.GetTracer(3).pProjectile);
    EXPECT_FALSE(boat.GetTracer(3).pObject->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY);
    // The freed slot is the first free one.
    auto next = std::make_unique<SProjectile>(3, (int16_t)1, "20 mm");
    boat.AddTracer(next.get());
    EXPECT_EQ(next.get(), boat.GetTracer(3).pProjectile);
}

// Without a target the deck gun is laid for 1,000 m, or with the range set
// by hand for that range, never under 100 m.
TEST_F(SubControlGuns, TheDeckGunWithoutATargetIsLaidForItsRange)
{
    CSubControl& boat = Control();
    const struct
    {
        bool automatic;
        float manual, laid;
    } cases[] = { { true, 3000.0f, 1000.0f }, { false, 3000.0f, 3000.0f }, { false, 40.0f, 100.0f } };
    std::vector<float> laid;
    for (const auto& c : cases) {
        boat.SetDeckGunAutoRange(c.automatic);
        boat.SetDeckGunRange(c.manual);
        boat.AimDeckGun();
        float train = 0.0f, elevation = 0.0f;
        m_deckGun->SolveFiringAngles(c.laid, 0.0f, 0.0f, 0.0f, 0.0f, &train, &elevation);
        EXPECT_FLOAT_EQ(elevation, m_deckGun->m_fOrderedElevation) << c.laid;
        laid.push_back(m_deckGun->m_fOrderedElevation);
    }
    // The three ranges lay the gun three ways.
    EXPECT_NE(laid[0], laid[1]);
    EXPECT_NE(laid[1], laid[2]);
    EXPECT_NE(laid[0], laid[2]);
}

// Manning and standing down the guns on the surface: the crew's calls, and
// a gun without rounds or out of action refused.
TEST_F(SubControlGuns, TheCrewsManTheGunsOnTheSurfaceAndReportWhatTheyCannotDo)
{
    CSoundCtl sound;
    g_pSoundCtl = &sound;
    auto heard = [&](int32_t speaker, int32_t phrase) {
        for (int32_t i = 0; i < sound.GetVoiceQueueCount(); ++i)
            if (sound.GetVoiceEntry(i).m_eID == speaker && sound.GetVoiceEntry(i).m_nPhrase == phrase)
                return true;
        return false;
    };
    SObject* body = m_boat->GetPhysicsObject();
    body->m_uFlags |= OBJ_FLAG_SURFACED;
    CSubControl& boat = Control();

    boat.ManDeckGun(true, true);
    EXPECT_TRUE(boat.IsDeckGunManned());
    EXPECT_TRUE(heard(38, 17));
    boat.ManDeckGun(false, true);
    EXPECT_FALSE(boat.IsDeckGunManned());

    // Automatic fire takes the crew off and gives it back when it ends.
    boat.ManDeckGun(true, false);
    boat.SetDeckGunAutoFire(true);
    EXPECT_FALSE(boat.IsDeckGunManned());
    boat.SetDeckGunAutoFire(false);
    EXPECT_TRUE(boat.IsDeckGunManned());
    boat.ManDeckGun(false, false);

    m_deckGun->ClearFlags(SYSTEM_FLAG_OPERATIONAL);
    boat.ManDeckGun(true, true);
    EXPECT_FALSE(boat.IsDeckGunManned());
    EXPECT_TRUE(heard(40, 20));
    m_deckGun->SetFlags(SYSTEM_FLAG_OPERATIONAL);

    boat.ManAAGuns(true);
    EXPECT_TRUE(boat.AreAAGunsManned());
    EXPECT_TRUE(heard(38, 18));
    boat.ManAAGuns(false);
    EXPECT_FALSE(boat.AreAAGunsManned());

    // The Flak's guns and magazines emptied: no rounds to fire.
    for (SGunStateCell& g : m_flak->m_aGunStateCells)
        g.m_nRounds = 0;
    if (SAmmoStore* store = m_flak->GetAmmoStore())
        for (int i = 0; i < store->m_nNumAmmoStoreCells; ++i)
            store->m_aAmmoStoreCells[i].m_nCount = 0;
    boat.SelectMachineGun(0);
    boat.SetMachineGunFiring(true);
    EXPECT_TRUE(heard(40, 23));
    EXPECT_FALSE(m_flak->GetFlags() & WEAPON_FLAG_CONTINUOUS);
    int32_t inGuns = -1, inMagazine = -1;
    boat.GetMachineGunAmmo(&inGuns, &inMagazine);
    EXPECT_EQ(0, inGuns);
    EXPECT_EQ(0, inMagazine);
    g_pSoundCtl = nullptr;
}
