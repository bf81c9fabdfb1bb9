// ctest-resource-lock: game-data
// The player's boat hears the world's events in the game's own world: the
// crew reports its hits and kills, the kill ledger the debriefing counts
// from gets them, and the way the boat itself was lost goes into the end
// record of the results.
#include <gtest/gtest.h>

#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

#include "ai/AITacBase.h"
#include "engine/PLog.h"
#include "sim/CKV2Sim.h"
#include "sim/CKV2World.h"
#include "sim/CRealismSettings.h"
#include "sim/CResults.h"
#include "sim/CSoundCtl.h"
#include "sim/CSubControl.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SDamageReport.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorldEvent.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

class BoatEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLog();
        g_nGameState = 0;
        g_realism.Reset();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        ResetLossCause();
        ResetSideInfo();
        CSubControl::ResetStatics();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        m_pWorld = new CKV2World;
        ASSERT_TRUE(m_pWorld->LoadScenario(kvtest::StagedHome::Scenarios().c_str(), "ConvoyBiscay", -1));
        m_pBoat = m_pWorld->GetPlayerUnit();
        ASSERT_NE(nullptr, m_pBoat);
        for (int i = 0; i < m_pWorld->GetUnitCount(); ++i) {
            SUnit* u = m_pWorld->GetUnit(i);
            if (u != nullptr && u != m_pBoat && (u->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SHIP) {
                if (u->GetSide() != m_pBoat->GetSide() && m_pShip == nullptr)
                    m_pShip = u;
                else if (u->GetSide() != m_pBoat->GetSide() && m_pOther == nullptr)
                    m_pOther = u;
            }
        }
        ASSERT_TRUE(m_pShip != nullptr && m_pOther != nullptr);
        g_pSoundCtl = &m_sound;
        m_pControl = new CSubControl(m_pBoat, nullptr);
        g_pSubControl = m_pControl;
    }
    void TearDown() override
    {
        delete m_pControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        kvtest::ReleaseMission(m_pWorld);
        g_pWorld = nullptr;
        g_nGameState = 0;
        g_realism.Reset();
        ResetLossCause();
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt");
    }
    void Send(uint32_t kind, SUnit* subject, void* other = nullptr, void* payload = nullptr)
    {
        SWorldEvent e;
        e.m_nKind = kind;
        e.m_pSubject = subject;
        e.m_pOther = other;
        e.m_pPayload = payload;
        m_pControl->OnWorldEvent(&e);
    }
    void Hit(SUnit* target, SUnit* from, int32_t ammo, float damage)
    {
        SDamageReport r;
        r.pSource = from;
        r.nAmmoType = ammo;
        r.fDamage = damage;
        Send(WORLD_EVENT_UNIT_HIT, target, from, &r);
    }
    // The first officer's "sunk" waiting to be said, seconds from now; -1
    // when none waits.
    float SunkReportIn()
    {
        const float now = static_cast<float>(CKV2World::GetMissionTime());
        for (CSoundCtl::Scheduled& s : m_sound.m_aScheduled)
            if (s.m_nSound == 39 && s.m_nPhrase == 25) {
                const float after = s.m_fTime - now;
                s = CSoundCtl::Scheduled();
                return after;
            }
        return -1.0f;
    }
    uint32_t Ledger(SUnit* unit)
    {
        const UnitResultRecord* r = m_pWorld->FindUnitResult(unit);
        return r != nullptr ? r->m_uFlags : 0;
    }
    std::pair<int32_t, std::string> Loss()
    {
        int32_t cause = 0;
        char name[RESULTS_NAME_LENGTH] = "";
        GetLossCause(&cause, nullptr, nullptr, name);
        return { cause, name };
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", m_state.Path().c_str() };
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_state.Path().c_str() };
    ScopedEnv m_dataEnv { "XDG_DATA_HOME", m_state.Path().c_str() };
    CKV2World* m_pWorld = nullptr;
    SUnit* m_pBoat = nullptr;
    SUnit* m_pShip = nullptr;
    SUnit* m_pOther = nullptr;
    CSubControl* m_pControl = nullptr;
    CSoundCtl m_sound;
};

} // namespace

// The deck gun's rounds: a hit goes into the ledger; the one that sinks the
// ship has the first officer say so three seconds on, once, and not at all
// with the target data realism switch on.
TEST_F(BoatEvents, TheBoatsOwnHitsAreBookedAndItsKillsReported)
{
    Hit(m_pShip, m_pBoat, 2, 10.0f);
    EXPECT_EQ(LEDGER_HIT_B, Ledger(m_pShip) & LEDGER_HIT_B);
    EXPECT_LT(SunkReportIn(), 0.0f) << "still afloat";

    m_pShip->m_fIntegrity = 0.0f;
    Hit(m_pShip, m_pBoat, 2, 10.0f);
    EXPECT_NEAR(3.0f, SunkReportIn(), 0.01f);
    EXPECT_NE(0u, Ledger(m_pShip) & LEDGER_KILLED_BY_PLAYER);
    Hit(m_pShip, m_pBoat, 2, 10.0f);
    EXPECT_LT(SunkReportIn(), 0.0f) << "counted as sunk already";

    g_realism.SetFlag(CRealismSettings::TARGET_DATA, true);
    m_pOther->m_fIntegrity = 0.0f;
    Hit(m_pOther, m_pBoat, 3, 10.0f);
    EXPECT_LT(SunkReportIn(), 0.0f);
    EXPECT_NE(0u, Ledger(m_pOther) & LEDGER_HIT_B);
}

// A ship another unit destroys is its kill; one the boat destroys while it
// is in the boat's plot is the boat's, with the report.
TEST_F(BoatEvents, KillsGoToWhoeverMadeThem)
{
    m_pShip->m_fIntegrity = 0.0f;
    Send(WORLD_EVENT_UNIT_DESTROYED, m_pShip, m_pOther);
    EXPECT_EQ(LEDGER_KILLED_BY_OTHER, Ledger(m_pShip));
    EXPECT_LT(SunkReportIn(), 0.0f);

    m_pOther->m_fIntegrity = 0.0f;
    const bool inPlot = m_pControl->FindContactForUnit(m_pOther) != nullptr;
    Send(WORLD_EVENT_UNIT_DESTROYED, m_pOther, m_pBoat);
    EXPECT_EQ(LEDGER_KILLED_BY_PLAYER, Ledger(m_pOther) & LEDGER_KILLED_BY_PLAYER);
    EXPECT_EQ(inPlot ? 3.0f : -1.0f, std::round(SunkReportIn()));

    Send(WORLD_EVENT_UNIT_LEAVES, m_pOther);
    const UnitResultRecord* gone = m_pWorld->FindUnitResult(m_pOther);
    EXPECT_TRUE(gone == nullptr || gone->m_pUnit == nullptr)
        << "the ledger keeps no pointer to a unit that left";
}

// How the boat was lost goes into the end record: hits by friend and foe,
// ramming, a base, sinking, grounding (also logged for any unit) and the
// crush depth. Events about other units leave it alone.
TEST_F(BoatEvents, TheWayTheBoatWasLostIsTheEndRecord)
{
    const int32_t side = m_pShip->GetSide();
    m_pShip->SetSide(m_pBoat->GetSide());
    Hit(m_pBoat, m_pShip, 3, 5.0f);
    EXPECT_EQ(std::make_pair(1, std::string(m_pShip->GetName())), Loss());
    m_pShip->SetSide(side);
    Hit(m_pBoat, m_pOther, 11, 5.0f);
    EXPECT_EQ(std::make_pair(2, std::string(m_pOther->GetName())), Loss());

    Send(WORLD_EVENT_UNIT_COLLISION, m_pBoat, m_pShip);
    EXPECT_EQ(std::make_pair(3, std::string(m_pShip->GetName())), Loss());
    SBase* lorient = m_pWorld->FindBase("Lorient");
    ASSERT_NE(nullptr, lorient);
    SStructureCollisionRecord quay;
    quay.nBaseId = static_cast<int32_t>(lorient->GetID());
    Send(WORLD_EVENT_BASE_COLLISION, m_pBoat, nullptr, &quay);
    EXPECT_EQ(3, Loss().first);
    EXPECT_EQ("Lorient", Loss().second);

    Send(WORLD_EVENT_SUNK, m_pShip);
    Send(WORLD_EVENT_CRUSHED, m_pShip);
    EXPECT_EQ(3, Loss().first) << "another unit's loss is not the boat's";
    const std::pair<uint32_t, int32_t> own[]
        = { { WORLD_EVENT_SUNK, 4 }, { WORLD_EVENT_AGROUND, 5 }, { WORLD_EVENT_CRUSHED, 6 } };
    for (const auto& e : own) {
        Send(e.first, m_pBoat);
        EXPECT_EQ(e.second, Loss().first) << e.first;
    }
    Send(WORLD_EVENT_AGROUND, m_pShip);
    EXPECT_EQ(6, Loss().first);
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find(std::string(m_pShip->GetName()) + " has run aground after "));
    EXPECT_NE(std::string::npos, log.find(std::string(m_pBoat->GetName()) + " has run aground after "));
}

// A group that leaves the world takes its sighting marker with it.
TEST_F(BoatEvents, AGroupLeavingTakesItsSightingMarker)
{
    SUnitGroup* group = m_pShip->GetGroup();
    ASSERT_NE(nullptr, group);
    AIBaseSightingReport report;
    report.pGroup = group;
    m_pControl->AddSighting(&report);
    ASSERT_NE(nullptr, m_pControl->FindSighting(group->GetID()));
    Send(WORLD_EVENT_DELETE_GROUP, nullptr, nullptr, group);
    EXPECT_EQ(nullptr, m_pControl->FindSighting(group->GetID()));
}

// A torpedo that failed to go off is reported by the first officer.
TEST_F(BoatEvents, DudTorpedoesAreReported)
{
    Send(WORLD_EVENT_DUD_ROLLED, m_pBoat, m_pShip);
    Send(WORLD_EVENT_DUD_MARKED, m_pBoat, m_pShip);
    ASSERT_EQ(2, m_sound.GetVoiceQueueCount());
    EXPECT_EQ(27, m_sound.GetVoiceEntry(0).m_nPhrase);
    EXPECT_EQ(26, m_sound.GetVoiceEntry(1).m_nPhrase);
}
