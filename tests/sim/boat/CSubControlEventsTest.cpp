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
#include "scene/RObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "systems/SDirectorTorpedo.h"
#include "ui/IHandler.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SDamageReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

#include <cmath>
#include <cstdio>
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

namespace {

// The top handler of the torpedo scene: the world's events go to the boat
// as the stations hand them over; the boat's own messages are kept.
class BoatTop : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id == EVENT_WORLD_EVENT) {
            if (g_pSubControl != nullptr)
                g_pSubControl->OnWorldEvent(reinterpret_cast<const SWorldEvent*>(param));
            return;
        }
        messages.emplace_back(id, static_cast<int32_t>(param));
    }
    int Count(int32_t id) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.first == id;
        return n;
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
};

} // namespace

namespace {

// The boat placed for an attack: 1500 m on the beam of a steamer of the
// convoy's eastern column (nothing lies between them), at periscope depth,
// her bow turned onto the firing course, the steamer marked and the
// director settled on her; the world's events reach the boat as the
// stations hand them over.
class BoatAttack : public BoatEvents
{
protected:
    void SetUp() override
    {
        BoatEvents::SetUp();
        m_savedTop = g_pTopHandler;
        g_pTopHandler = &m_top;
        for (int i = 0; i < m_pWorld->GetUnitCount(); ++i) {
            SUnit* u = m_pWorld->GetUnit(i);
            if (u != nullptr && u->GetType() == UNIT_TYPE_MERCHANT && u->GetPhysicsObject() != nullptr
                && (m_pSteamer == nullptr
                    || u->GetPhysicsObject()->GetLocalPosition().x
                        > m_pSteamer->GetPhysicsObject()->GetLocalPosition().x))
                m_pSteamer = u;
        }
        ASSERT_NE(nullptr, m_pSteamer);
        CSubControl& boat = *m_pControl;
        boat.SetupTubes();
        boat.m_nTimeCompression = 1;
        SObject* body = m_pBoat->GetPhysicsObject();
        const RVector3 at = m_pSteamer->GetPhysicsObject()->GetLocalPosition();
        body->SetLocalPosition(RVector3(at.x + 1500.0f, -boat.m_fPeriscopeDepth, at.z));
        body->SetVelocity(RVector3());
        body->SetOrientation(RVector3(0.0f, 285.0f * 0.0174533f, 0.0f));
        boat.SetOrderedDepth(boat.m_fPeriscopeDepth);
        // The attack is made with the scope up, so the boat keeps the
        // picture its side shares.
        boat.m_fPeriHeight = boat.m_fPeriMax;
        SContact* contact = m_pBoat->GetPlot()->AddContact(m_pSteamer);
        ASSERT_NE(nullptr, contact);
        contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE | CONTACT_TYPE_KNOWN;
        contact->m_fPositionConfidence = 1.0f;
        boat.SetTdcTarget(contact);
        boat.SetAutoTrack(true);
        // The director's tracking settles on the new range first.
        Run(12);
    }
    void TearDown() override
    {
        g_pTopHandler = m_savedTop;
        BoatEvents::TearDown();
    }
    void Run(int seconds)
    {
        for (int second = 0; second < seconds; ++second) {
            kvtest::RunWorld(*m_pWorld, 1.0f, 1);
            m_pControl->Update();
        }
    }
    // The first loaded tube within the gyro limit; -1 for none.
    int32_t NextTube()
    {
        for (int32_t t = 0; t < m_pControl->GetTubeCount(); ++t)
            if (m_pControl->GetTubeState(t) == CSubControl::TUBE_LOADED && m_pControl->IsWithinGyroLimit(t))
                return t;
        return -1;
    }

    BoatTop m_top;
    IHandler* m_savedTop = nullptr;
    SUnit* m_pSteamer = nullptr;
};

} // namespace

// The attack as the player makes it: a steamer of the convoy 1500 m on the
// beam, the boat at periscope depth, the steamer marked and the director
// left to its automatic set-up (under the keel, the slow setting for the
// range, the gyro within its limit). The launch is answered and tracked;
// the torpedoes' hits go into the ledger, and when she goes down the
// first officer reports it three seconds later and her tonnage counts.
TEST_F(BoatAttack, TorpedoesOnTheAutomaticSolutionSinkASteamer)
{
    CSubControl& boat = *m_pControl;
    SUnit* steamer = m_pSteamer;
    BoatTop& top = m_top;

    float box[6] = { 0, 0, 0, 0, 0, 0 };
    ASSERT_NE(nullptr, SSystem::ModelOf(steamer));
    SSystem::ModelOf(steamer)->GetBoundingBox(box);
    int32_t tube = 0;
    if (!boat.IsWithinGyroLimit(tube))
        tube = boat.GetFirstAftTube();
    ASSERT_TRUE(boat.IsWithinGyroLimit(tube));
    EXPECT_NEAR(0.66f * -box[2], boat.GetTubeDepth(tube), 1e-3f) << "under her keel";
    std::printf("torpedo scene: depth %.2f m, speed index %d, gyro %.1f deg\n", boat.GetTubeDepth(tube),
        boat.GetTubeSpeedIndex(tube), boat.GetTorpedoDirector()->GetGyroAngle() * 57.29578f);

    // Fires from the tubes within the gyro limit until she goes down or
    // the tubes are spent; a minute between shots to see each one home.
    int shots = 0;
    float sunkAt = -1.0f;
    float reportIn = -1.0f;
    for (int second = 0; second < 600 && sunkAt < 0.0f; ++second) {
        if (second % 60 == 0 && shots < 4) {
            const int32_t next = NextTube();
            if (next >= 0) {
                boat.SelectTube(next);
                m_sound.m_nVoiceCnt = 0;
                const int tracked = top.Count(SUB_MSG_TRACK_ADDED);
                boat.FireTorpedo();
                bool answered = false;
                for (int32_t i = 0; i < m_sound.GetVoiceQueueCount(); ++i)
                    answered |= m_sound.GetVoiceEntry(i).m_eID == 39
                        && m_sound.GetVoiceEntry(i).m_nPhrase == 7 + next;
                EXPECT_TRUE(answered) << "tube " << next + 1;
                boat.Update();
                kvtest::RunWorld(*m_pWorld, 0.1f, 1);
                boat.Update();
                EXPECT_EQ(tracked + 1, top.Count(SUB_MSG_TRACK_ADDED)) << "the launch is tracked";
                ++shots;
            }
        }
        kvtest::RunWorld(*m_pWorld, 1.0f, 1);
        boat.Update();
        if (Ledger(steamer) & LEDGER_KILLED_BY_PLAYER) {
            sunkAt = static_cast<float>(CKV2World::GetMissionTime());
            reportIn = SunkReportIn();
        }
    }
    std::printf("torpedo scene: %d torpedoes fired, sunk %s\n", shots, sunkAt >= 0.0f ? "yes" : "no");
    ASSERT_GT(shots, 0);
    EXPECT_NE(0u, Ledger(steamer) & LEDGER_HIT_A) << "a hit by the boat's torpedo";
    ASSERT_GE(sunkAt, 0.0f) << "she went down";
    EXPECT_EQ(0u, Ledger(steamer) & LEDGER_KILLED_BY_OTHER) << "her sinking is booked once, as the boat's";
    EXPECT_NEAR(3.0f, reportIn, 1.0f) << "the report three seconds after";
    m_pWorld->DecideOutcome(0, false);
    ASSERT_NE(nullptr, m_pWorld->GetResults());
    EXPECT_GT(m_pWorld->GetResults()->m_fMerchantTonnage, 1000.0f);
}

// Two tubes of the bow set fired within one frame: both launches are heard
// of after both torpedoes have left, and each keeps its own track.
TEST_F(BoatAttack, TwoLaunchesWithinAFrameEachKeepTheirTrack)
{
    CSubControl& boat = *m_pControl;
    for (int shot = 0; shot < 2; ++shot) {
        const int32_t tube = NextTube();
        ASSERT_GE(tube, 0);
        boat.SelectTube(tube);
        boat.FireTorpedo();
    }
    kvtest::RunWorld(*m_pWorld, 0.1f, 1);
    boat.Update();
    ASSERT_EQ(2, boat.GetTrackCount());
    EXPECT_NE(boat.GetTrack(0).pTorpedo, boat.GetTrack(1).pTorpedo);
    EXPECT_EQ(2, m_top.Count(SUB_MSG_TRACK_ADDED));
}
