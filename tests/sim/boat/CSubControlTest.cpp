// ctest-resource-lock: game-data
// The player's boat control on the Type VIIC of the bundled convoy mission:
// what it takes from the boat and Sim.ini, its time compression and pause,
// and the orders of the helm, planes, engines, depth, periscope and snorkel
// with the crew's answers and the messages the stations see.
#include <gtest/gtest.h>

#include "support/BundledMission.h"
#include "support/SavedGame.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"

#include "ai/AITacBase.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "scene/RObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "systems/SAmmoStore.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensorLookout.h"
#include "systems/SWeaponDirector.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SDateTime.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The station on top of the handler stack: the boat's messages.
class MessageLog : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        messages.push_back({ id, static_cast<int32_t>(param) });
    }
    // The values of the messages with that id, in order.
    std::vector<int32_t> Values(int32_t id) const
    {
        std::vector<int32_t> out;
        for (const auto& m : messages)
            if (m.first == id)
                out.push_back(m.second);
        return out;
    }
    std::vector<std::pair<int32_t, int32_t>> messages;
};

class SubControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nGameState = 0;
        g_realism.Reset();
        CSubControl::ResetStatics();
        m_world = kvtest::LoadConvoyMission();
        ASSERT_NE(nullptr, m_world);
        for (int i = 0; i < m_world->GetUnitCount() && m_boat == nullptr; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == "Type VIIC")
                m_boat = m_world->GetUnit(i);
        ASSERT_NE(nullptr, m_boat);
        ASSERT_NE(nullptr, m_boat->GetPhysicsObject());
        m_body = dynamic_cast<SObjectSubmarine*>(m_boat->GetPhysicsObject());
        ASSERT_NE(nullptr, m_body);
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_messages;
        g_pSoundCtl = &m_sound;
    }
    void TearDown() override
    {
        delete m_control;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        g_pTopHandler = m_saved;
        g_nGameState = 0;
        g_realism.Reset();
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
    }
    CSubControl& Boat()
    {
        if (m_control == nullptr)
            m_control = new CSubControl(m_boat, nullptr);
        return *m_control;
    }
    // The crew's answers since the last call, as (speaker, phrase).
    std::vector<std::pair<int32_t, int32_t>> Heard()
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < m_sound.GetVoiceQueueCount(); ++i)
            out.push_back({ m_sound.GetVoiceEntry(i).m_eID, m_sound.GetVoiceEntry(i).m_nPhrase });
        m_sound.m_nVoiceCnt = 0;
        return out;
    }
    // Puts the boat's body at a depth (metres, positive down).
    void PlaceAt(float depth)
    {
        RVector3 p = m_body->GetLocalPosition();
        p.y = -depth;
        m_body->SetLocalPosition(p);
        if (depth > m_body->MinSubmergedDepth())
            m_body->m_uFlags &= ~OBJ_FLAG_SURFACED;
        else
            m_body->m_uFlags |= OBJ_FLAG_SURFACED;
    }
    SPropSeaDieselElec* Plant() const { return dynamic_cast<SPropSeaDieselElec*>(m_boat->GetPropulsion()); }
    SManSubmarine* Controls() const { return dynamic_cast<SManSubmarine*>(m_boat->GetManeuver()); }
    // Moves the mission clock on and runs one update of the boat.
    void Frame(float seconds)
    {
        m_world->m_dClock += seconds;
        Boat().Update();
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    // Preprocessed copies of the unit files of our own: other programs
    // write theirs meanwhile.
    TempFolder m_cache;
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_cache.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    SObjectSubmarine* m_body = nullptr;
    CSubControl* m_control = nullptr;
    MessageLog m_messages;
    IHandler* m_saved = nullptr;
    CSoundCtl m_sound;
};

using Voice = std::pair<int32_t, int32_t>;
using Voices = std::vector<Voice>;

} // namespace

// ---- Construction ------------------------------------------------------------

// The boat takes its depth marks from its vessel values (minimum submerged
// depth 5 m, periscope depth at most 14 m, test depth 220 m), its draught
// from its model, and starts paused under a cap of 512 with the navigator
// on and the depth order where the boat is.
TEST_F(SubControlTest, TheBoatTakesItsMarksFromTheVesselAndItsModel)
{
    CSubControl& boat = Boat();
    EXPECT_EQ(nullptr, boat.GetMissingPart());
    EXPECT_FLOAT_EQ(9.5f, boat.m_fPeriscopeDepth);
    EXPECT_FLOAT_EQ(2.0f, boat.m_fAwashDepth);
    EXPECT_FLOAT_EQ(5.5f, boat.m_fSnorkelDepth);
    EXPECT_FLOAT_EQ(5.0f, boat.m_fSurfaceDepth);
    EXPECT_FLOAT_EQ(220.0f, boat.GetTestDepth());
    // 280 m, drawn within five per cent either way.
    EXPECT_NEAR(280.0f, boat.GetCrushDepth(), 14.1f);
    EXPECT_GT(boat.GetDraught(), 0.0f);
    EXPECT_EQ(boat.GetDraught(), std::floor(boat.GetDraught()));
    EXPECT_FLOAT_EQ(boat.GetDraught() + boat.GetReferenceDepth(), boat.GetDepth());
    EXPECT_EQ(0, boat.GetTimeCompression());
    EXPECT_EQ(512, boat.GetMaxTimeCompression());
    EXPECT_TRUE(boat.IsNavigatorOn());
    EXPECT_FLOAT_EQ(boat.GetReferenceDepth(), boat.GetOrderedDepth());
    EXPECT_TRUE(boat.HasSonar());
    EXPECT_FALSE(boat.HasRadar());
    EXPECT_TRUE(boat.HasRadarDetector());
    EXPECT_EQ(5, boat.m_nTubeCnt);
    EXPECT_TRUE(boat.m_bHasDeckGun);
    EXPECT_EQ(1, boat.m_nMGCnt);
    // A sound boat: nothing burns, floods or is damaged.
    for (int32_t sub = 0; sub < SUB_SYS_CNT; ++sub)
        EXPECT_EQ(SUB_DAMAGE_OK, boat.GetSystemDamage(sub)) << sub;
    float rate = -1.0f;
    EXPECT_FLOAT_EQ(0.0f, boat.GetFloodLevel(&rate));
    EXPECT_FLOAT_EQ(0.0f, rate);
    // The model's moving parts.
    ASSERT_NE(nullptr, boat.m_pShipNode);
    EXPECT_NE(nullptr, boat.m_apRudderNodes[0]);
    EXPECT_NE(nullptr, boat.m_apRudderNodes[1]);
    EXPECT_NE(nullptr, boat.m_pBowPlanes);
    EXPECT_NE(nullptr, boat.m_pSternPlanes);
    EXPECT_NE(nullptr, boat.m_pPeriscopeNode);
    // No snorkel fitted in October 1943: the mast is not drawn.
    EXPECT_EQ(nullptr, boat.m_pSnorkelNode);
    boat.SetShipNodeMode(true);
    EXPECT_EQ(1u, boat.m_pShipNode->m_uSwitchMask);
    boat.SetShipNodeMode(false);
    EXPECT_EQ(2u, boat.m_pShipNode->m_uSwitchMask);
}

// The class text picks the boat type, looking for "21", then "9", then "7";
// the type sets the height of the periscope base above the keel.
TEST_F(SubControlTest, TheClassTextGivesTheBoatType)
{
    struct Case
    {
        const char* text;
        int32_t type;
        float base;
    } cases[] = {
        { "Type XXI 2107", 3, 12.0f }, // both "21" and "7": "21" first
        { "Type IXC 9", 2, 10.6f },
        { "Type 7C", 1, 10.0f },
        { "Type VIIC", 0, 9.2f },
    };
    for (const Case& c : cases) {
        std::snprintf(m_boat->m_szClass, sizeof(m_boat->m_szClass), "%s", c.text);
        CSubControl boat(m_boat, nullptr);
        EXPECT_EQ(c.type, boat.GetBoatType()) << c.text;
        EXPECT_FLOAT_EQ(c.base, boat.m_fPeriBase) << c.text;
        EXPECT_FLOAT_EQ(c.base - boat.GetDraught(), boat.GetEyePosition().y) << c.text;
    }
}

// Sim.ini's keys reach the world; a file without [FLOODING] leaves
// cascading flooding on, and the realism switch that lets flooding worsen
// must be on too. A switch that is off clears its rule in the world.
TEST_F(SubControlTest, SimIniAndTheRealismSwitchesSetTheWorldsRules)
{
    TempFolder home;
    const PPath saved = g_pathHome;
    struct Case
    {
        const char* ini;
        uint32_t realism;
        bool cascading;
        float threshold;
    } cases[] = {
        { "[SECONDARY_EXPLOSIONS]\r\nFireThreshold=0.3\r\n", CRealismSettings::FLOODING_CAN_WORSEN, true,
            0.3f },
        { "[FLOODING]\r\nCascading=FALSE\r\n", CRealismSettings::FLOODING_CAN_WORSEN, false, 0.1f },
        { "[SONAR]\r\nSensitivity=2\r\n", 0, false, 0.1f },
        { nullptr, CRealismSettings::FLOODING_CAN_WORSEN, true, 0.1f }, // no Sim.ini at all
    };
    for (const Case& c : cases) {
        std::remove((home / "Sim.ini").c_str());
        if (c.ini != nullptr)
            home.Write("Sim.ini", c.ini);
        g_pathHome.Set(home.Path().c_str(), nullptr);
        g_realism.Set(c.realism, 1.0f);
        m_world->m_nFlags |= 0x3FF00;
        CSubControl boat(m_boat, nullptr);
        EXPECT_EQ(c.cascading, (m_world->m_nFlags & 0x20000) != 0) << c.ini;
        EXPECT_FLOAT_EQ(c.threshold, m_world->m_fFireThreshold) << c.ini;
        // Every other switch is off: its rule is cleared.
        EXPECT_EQ(0u, m_world->m_nFlags & 0x1FF00) << c.ini;
    }
    g_pathHome = saved;
}

// A unit without a model object cannot be commanded: the boat control
// names what is missing and takes no frames.
TEST_F(SubControlTest, AUnitWithoutAModelIsNamedAsMissingIt)
{
    RObject* model = m_body->GetRenderObject();
    m_body->SetRenderObject(nullptr);
    {
        CSubControl boat(m_boat, nullptr);
        EXPECT_STREQ("m_pObject == 0", boat.GetMissingPart());
        boat.Update();
    }
    m_body->SetRenderObject(model);
}

// ---- Time compression and pause --------------------------------------------

// From 1 a decrease pauses: the pause dialog opens and 3321 says 0; an
// increase resumes and closes it. The cap is 32 while an enemy of known
// range is within 10 km; maxima above 2048 or of 0 are refused; a change
// between two running levels leaves the dialog alone.
TEST_F(SubControlTest, TimeCompressionStepsPausesAndIsCappedNearTheEnemy)
{
    CSubControl& boat = Boat();
    boat.SetMaxTimeCompression(2048);
    boat.SetTimeCompression(1, false);
    ASSERT_EQ(1, boat.GetTimeCompression());
    m_messages.messages.clear();
    boat.DecreaseTimeCompression();
    EXPECT_EQ(0, boat.GetTimeCompression());
    EXPECT_TRUE(boat.IsPauseDialogShown());
    EXPECT_TRUE(m_sound.IsPaused());
    EXPECT_EQ(std::vector<int32_t> { 0 }, m_messages.Values(SUB_MSG_TIME_COMPRESSION));
    boat.IncreaseTimeCompression();
    EXPECT_EQ(1, boat.GetTimeCompression());
    EXPECT_FALSE(boat.IsPauseDialogShown());
    EXPECT_FALSE(m_sound.IsPaused());
    EXPECT_EQ(1, m_world->GetRequestedCompression());

    boat.SetTimeCompression(4, false);
    boat.IncreaseTimeCompression();
    EXPECT_EQ(8, boat.GetTimeCompression());
    EXPECT_FALSE(boat.IsPauseDialogShown());

    for (int32_t refused : { 4096, 0, -1 }) {
        boat.SetMaxTimeCompression(refused);
        EXPECT_EQ(2048, boat.GetMaxTimeCompression()) << refused;
    }
    boat.SetTimeCompression(-2, false);
    boat.SetTimeCompression(4096, false);
    EXPECT_EQ(8, boat.GetTimeCompression());

    // An escort of known range 9,999 m away.
    boat.SetTimeCompression(2048, false);
    ASSERT_EQ(2048, boat.GetTimeCompression());
    SPlot* plot = m_boat->GetPlot();
    ASSERT_NE(nullptr, plot);
    SUnit* enemy = nullptr;
    for (int i = 0; i < m_world->GetUnitCount() && enemy == nullptr; ++i)
        if (m_world->GetUnit(i)->GetSide() != m_boat->GetSide())
            enemy = m_world->GetUnit(i);
    ASSERT_NE(nullptr, enemy);
    RVector3 near = m_body->GetLocalPosition();
    near.x += 9999.0f;
    enemy->GetPhysicsObject()->SetLocalPosition(near);
    SContact* contact = plot->FindContactForUnit(enemy);
    if (contact == nullptr)
        contact = plot->AddContact(enemy);
    ASSERT_NE(nullptr, contact);
    enemy->GetPhysicsObject()->GetGeoPosition(contact->m_estimate, true);
    contact->m_uFlags &= ~0x1000u;
    boat.UpdateMaxTimeCompression();
    EXPECT_EQ(2048, boat.GetTimeCompression()); // its range is not known
    contact->m_uFlags |= 0x1000;
    boat.UpdateMaxTimeCompression();
    EXPECT_EQ(32, boat.GetMaxTimeCompression());
    EXPECT_EQ(32, boat.GetTimeCompression());
}

// ---- Orders --------------------------------------------------------------------

// A course order is announced in whole degrees and reported reached when
// the heading is within a degree of it, across north either way; with the
// rudder damaged the helmsman refuses and the old course is shown again.
TEST_F(SubControlTest, CourseOrdersWrapAcrossNorthAndADamagedRudderRefuses)
{
    CSubControl& boat = Boat();
    struct Case
    {
        float ordered, heading;
        int32_t degrees;
        bool reached;
    } cases[] = {
        { 6.28f, 0.01f, 359, true }, // 0.013 rad apart across north
        { 0.01f, 6.28f, 0, true },
        { 1.0f, 1.1f, 57, false },
    };
    for (const Case& c : cases) {
        m_body->SetOrientation(RVector3(0.0f, c.heading, 0.0f));
        m_messages.messages.clear();
        boat.SetOrderedCourse(c.ordered);
        EXPECT_EQ(std::vector<int32_t> { c.degrees }, m_messages.Values(SUB_MSG_COURSE)) << c.ordered;
        EXPECT_EQ((Voices { { 41, 0 } }), Heard()) << c.ordered;
        Controls()->SetControlOrder(0, 0.0f);
        m_body->SetOrientation(RVector3(0.0f, c.heading, 0.0f));
        Frame(0.0f);
        const Voices reached = Heard();
        EXPECT_EQ(c.reached, std::find(reached.begin(), reached.end(), Voice { 41, 1 }) != reached.end())
            << c.ordered;
    }
    Controls()->m_aPartCondition[SManSubmarine::PART_RUDDER] = 0.5f;
    m_messages.messages.clear();
    boat.SetOrderedCourse(3.0f);
    EXPECT_EQ(std::vector<int32_t> { 57 }, m_messages.Values(SUB_MSG_COURSE));
    EXPECT_FLOAT_EQ(1.0f, boat.GetOrderedCourse());
    EXPECT_EQ((Voices { { 41, 39 } }), Heard());
}

// The rudder moves by the order; the helmsman answers the 5-degree steps.
TEST_F(SubControlTest, RudderOrdersAreAnsweredOnTheirStepsOnly)
{
    CSubControl& boat = Boat();
    struct Case
    {
        float degrees;
        Voices voices;
    } cases[] = {
        { 12.0f, {} },
        { 10.0f, { { 41, 22 } } },
        { -40.0f, { { 41, 20 } } },
        { 0.0f, { { 41, 28 } } },
        { 35.0f, { { 41, 42 } } },
    };
    for (const Case& c : cases) {
        boat.SetRudder(c.degrees * 3.14159265f / 180.0f);
        EXPECT_NEAR(c.degrees / 40.0f, Controls()->GetControlOrder(0), 1e-5f) << c.degrees;
        EXPECT_EQ(c.voices, Heard()) << c.degrees;
        EXPECT_FALSE(boat.IsNavigatorOn());
    }
}

// Depth orders keep 0.5 m clear of the minimum submerged depth and never
// above the surface; each is announced by the keel depth it gives and the
// voice that fits it.
TEST_F(SubControlTest, DepthOrdersAreAdjustedAnnouncedAndVoiced)
{
    CSubControl& boat = Boat();
    const int32_t draught = static_cast<int32_t>(boat.GetDraught());
    struct Case
    {
        float asked, ordered;
        Voice voice;
    } cases[] = {
        { 5.2f, 5.5f, { 38, 3 } }, // at periscope depth or above
        { 4.8f, 4.5f, { 38, 7 } }, // at the surface mark or above
        { -3.0f, 0.0f, { 38, 7 } },
        { 60.0f, 60.0f, { 41, 2 } },
    };
    for (const Case& c : cases) {
        m_messages.messages.clear();
        boat.SetOrderedDepth(c.asked);
        EXPECT_FLOAT_EQ(c.ordered, boat.GetOrderedDepth()) << c.asked;
        EXPECT_EQ(std::vector<int32_t> { static_cast<int32_t>(c.ordered + draught + 0.5f) },
            m_messages.Values(SUB_MSG_DEPTH))
            << c.asked;
        EXPECT_EQ(Voices { c.voice }, Heard()) << c.asked;
    }
    // With a snorkel fitted, an order to its depth is the snorkel's.
    Plant()->m_uFlags |= SYSTEM_FLAG_SNORKEL;
    boat.SetOrderedDepth(5.6f);
    EXPECT_EQ((Voices { { 38, 4 } }), Heard());
    // The boat is lost: no order is taken.
    g_nGameState = 4;
    boat.SetOrderedDepth(30.0f);
    EXPECT_FLOAT_EQ(5.6f, boat.GetOrderedDepth());
}

// The telegraph: with the snorkel raised no more than half ahead; the
// telegraph buttons with the helmsman's answers; quiet running ends on
// more than slow ahead.
TEST_F(SubControlTest, TelegraphOrdersFollowTheSnorkelTheButtonsAndQuietRunning)
{
    CSubControl& boat = Boat();
    Plant()->m_uFlags |= SYSTEM_FLAG_SNORKEL;
    boat.m_fSnorkelPos = 1.0f;
    boat.m_fSnorkelOrder = 1.0f;
    struct Case
    {
        int32_t asked, set;
    } snorkelCases[] = { { 4, 2 }, { 7, 0 }, { 2, 2 } };
    for (const Case& c : snorkelCases) {
        m_messages.messages.clear();
        boat.SetTelegraph(c.asked);
        EXPECT_EQ(c.set, boat.GetTelegraph()) << c.asked;
        EXPECT_EQ(std::vector<int32_t> { c.set }, m_messages.Values(SUB_MSG_TELEGRAPH)) << c.asked;
        EXPECT_EQ((c.asked > 2 ? Voices { { 42, 43 } } : Voices {}), Heard()) << c.asked;
    }
    boat.m_fSnorkelPos = 0.0f;
    boat.m_fSnorkelOrder = 0.0f;

    m_messages.messages.clear();
    boat.OrderSpeed(1);
    EXPECT_TRUE(m_messages.messages.empty());
    EXPECT_TRUE(Heard().empty());
    boat.OrderSpeed(12);
    EXPECT_EQ(9, boat.GetTelegraph());
    EXPECT_EQ((Voices { { 41, 9 } }), Heard());
    boat.OrderSpeed(0);
    EXPECT_EQ(0, boat.GetTelegraph());
    EXPECT_EQ((Voices { { 41, 13 } }), Heard());
    for (int32_t s = 0; s <= 9; ++s)
        EXPECT_EQ(s, CSubControl::GetTelegraphForOrder(CSubControl::GetTelegraphPosition(s))) << s;

    boat.SetQuietRunning(true);
    EXPECT_TRUE(boat.IsQuietRunning());
    EXPECT_EQ(1, boat.GetTelegraph());
    m_messages.messages.clear();
    boat.SetTelegraph(1);
    EXPECT_TRUE(boat.IsQuietRunning());
    EXPECT_TRUE(m_messages.Values(SUB_MSG_QUIET_RUNNING_ENDED).empty());
    boat.SetTelegraph(2);
    EXPECT_FALSE(boat.IsQuietRunning());
    EXPECT_EQ(std::vector<int32_t> { 0 }, m_messages.Values(SUB_MSG_QUIET_RUNNING_ENDED));
}

// A crash dive goes to the next quarter of the crush depth at least 5 m
// below the boat; below the test depth it is refused.
TEST_F(SubControlTest, ACrashDiveGoesToTheNextQuarterOfTheCrushDepth)
{
    CSubControl& boat = Boat();
    boat.m_fCrushDepth = 200.0f;
    boat.m_fTestDepth = 150.0f;
    struct Case
    {
        float depth, target;
    } cases[] = { { 10.0f, 50.0f }, { 47.0f, 100.0f }, { 120.0f, 150.0f }, { 147.0f, 200.0f } };
    for (const Case& c : cases) {
        PlaceAt(c.depth);
        m_body->ClearDepthHold();
        boat.CrashDive();
        EXPECT_FLOAT_EQ(-c.target, m_body->m_fHeldDepth) << c.depth;
        EXPECT_TRUE(m_body->IsFullRateHold()) << c.depth;
        EXPECT_EQ((Voices { { 38, 1 } }), Heard()) << c.depth;
    }
    PlaceAt(160.0f);
    m_body->SetDepthHold(-165.0f, false);
    boat.CrashDive();
    EXPECT_FLOAT_EQ(-165.0f, m_body->m_fHeldDepth);
    EXPECT_TRUE(Heard().empty());
}

// The periscope rises at 1 m/s to 5.9 m, and not at all deeper than 40 m.
TEST_F(SubControlTest, ThePeriscopeRisesOnlyAbove40Metres)
{
    CSubControl& boat = Boat();
    PlaceAt(45.0f);
    boat.RaisePeriscope();
    Frame(1.0f);
    EXPECT_FLOAT_EQ(0.0f, boat.GetPeriscopeHeight());
    EXPECT_TRUE(Heard().empty());

    PlaceAt(30.0f);
    boat.RaisePeriscope();
    EXPECT_EQ((Voices { { 38, 8 } }), Heard());
    Frame(2.0f);
    EXPECT_FLOAT_EQ(2.0f, boat.GetPeriscopeHeight());
    EXPECT_FALSE(boat.IsPeriscopeAbove()); // the head is still under water
    Frame(5.0f);
    EXPECT_FLOAT_EQ(5.9f, boat.GetPeriscopeHeight());
    EXPECT_EQ(0.0f, boat.m_fPeriMotion);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(5.9f, boat.GetPeriscopeHeight());
    EXPECT_FLOAT_EQ(boat.m_fPeriBase - boat.GetDraught() + 5.9f, boat.GetEyePosition().y);

    // At periscope depth the head is out of the water.
    PlaceAt(boat.m_fPeriscopeDepth);
    Frame(0.1f);
    EXPECT_TRUE(boat.IsPeriscopeAbove());
    // Deeper than 40 m it comes down by itself, without a word.
    PlaceAt(41.0f);
    Frame(0.1f);
    EXPECT_EQ(-1.0f, boat.m_fPeriMotion);
    EXPECT_TRUE(Heard().empty());
}

// The unit's periscope-raised flag follows the optics each frame: set only
// with the head of a scope raised above a fifth of its travel out of the
// water and the lookout whole; what the boat sees at periscope depth goes
// by it. A mission starts with the flag set, and the first frame with the
// scope housed clears it.
TEST_F(SubControlTest, TheUnitsPeriscopeFlagFollowsTheScopeUpAndDown)
{
    CSubControl& boat = Boat();
    auto* lookout = static_cast<SSensorLookout*>(m_boat->m_pLookout);
    ASSERT_NE(nullptr, lookout);
    const auto raised = [&] { return (m_boat->GetControlFlags() & UNIT_CTRL_LOOKOUTS_UP) != 0; };
    const float atScope = boat.m_fPeriscopeDepth;
    PlaceAt(atScope);
    ASSERT_TRUE(raised());
    Frame(0.1f);
    EXPECT_FALSE(raised());
    EXPECT_FALSE(SUnitGroup::IsUnitAtPeriscopeDepth(m_boat));

    boat.RaisePeriscope();
    Frame(1.0f); // a metre up: the head is still housed
    EXPECT_FALSE(raised());
    for (int i = 0; i < 6; ++i)
        Frame(1.0f);
    ASSERT_FLOAT_EQ(boat.m_fPeriMax, boat.GetPeriscopeHeight());
    EXPECT_TRUE(raised());
    EXPECT_TRUE(SUnitGroup::IsUnitAtPeriscopeDepth(m_boat));

    boat.LowerPeriscope(false);
    for (int i = 0; i < 5; ++i)
        Frame(1.0f); // 0.9 m left: under a fifth of the travel
    EXPECT_GT(boat.GetPeriscopeHeight(), 0.0f);
    EXPECT_FALSE(raised());
    EXPECT_FALSE(SUnitGroup::IsUnitAtPeriscopeDepth(m_boat));

    // The scope held where it is, the boat and the lookout changed.
    const struct
    {
        const char* name;
        float depth;
        float height;
        float lookout;
        bool above; // the optics out of the water
        bool raised;
    } cases[] = {
        { "full height at periscope depth", atScope, 5.9f, 1.0f, true, true },
        { "just above a fifth of the travel, awash", 2.0f, 1.25f, 1.0f, true, true },
        { "a fifth of the travel, awash", 2.0f, 1.18f, 1.0f, false, false },
        { "lookout hurt", atScope, 5.9f, 0.5f, true, false },
        { "head under water at 30 m", 30.0f, 5.9f, 1.0f, false, false },
    };
    for (const auto& c : cases) {
        lookout->SetWatchStrength(c.lookout);
        PlaceAt(c.depth);
        boat.StopPeriscope();
        boat.m_fPeriHeight = c.height;
        Frame(0.1f);
        EXPECT_EQ(c.raised, raised()) << c.name;
        EXPECT_EQ(c.above, boat.IsPeriscopeAbove()) << c.name;
    }
}

// The snorkel rises at a fifth of its travel a second; at snorkel depth
// the boat snorkels and the engineer reports it; lowering it reports the
// mast housed.
TEST_F(SubControlTest, TheSnorkelRisesAndLowersWithItsReports)
{
    Plant()->m_uFlags |= SYSTEM_FLAG_SNORKEL;
    CSubControl& boat = Boat();
    ASSERT_NE(nullptr, boat.m_pSnorkelNode);
    PlaceAt(boat.m_fSnorkelDepth);
    boat.SetSnorkel(true);
    EXPECT_EQ((Voices { { 41, 30 } }), Heard());
    Frame(2.5f);
    EXPECT_FLOAT_EQ(0.5f, boat.GetSnorkelPosition());
    EXPECT_FALSE(m_boat->IsSnorkeling());
    Frame(2.5f);
    EXPECT_FLOAT_EQ(1.0f, boat.GetSnorkelPosition());
    EXPECT_TRUE(m_boat->IsSnorkeling());
    EXPECT_TRUE(boat.IsSnorkeling());
    const Voices raised = Heard();
    EXPECT_NE(std::find(raised.begin(), raised.end(), Voice { 42, 44 }), raised.end());
    boat.SetSnorkel(false);
    Frame(5.0f);
    EXPECT_FLOAT_EQ(0.0f, boat.GetSnorkelPosition());
    EXPECT_FALSE(m_boat->IsSnorkeling());
    const Voices lowered = Heard();
    EXPECT_NE(std::find(lowered.begin(), lowered.end(), Voice { 41, 31 }), lowered.end());
    // A damaged snorkel is not raised.
    Plant()->m_fSnorkelCondition = 0.5f;
    boat.SetSnorkel(true);
    EXPECT_EQ((Voices { { 42, 28 } }), Heard());
    EXPECT_FLOAT_EQ(0.0f, boat.m_fSnorkelOrder);
}

// ---- Scenes --------------------------------------------------------------------

namespace {

// The boat's world run for that long in steps of a second, the boat's
// update after each; the crew's answers are gathered as they come.
struct SceneLog
{
    std::vector<std::pair<float, Voice>> voices;
    bool Heard(const Voice& v) const
    {
        return std::any_of(voices.begin(), voices.end(), [&](const auto& e) { return e.second == v; });
    }
};

} // namespace

class SubControlScene : public SubControlTest
{
protected:
    void SetUp() override
    {
        SubControlTest::SetUp();
        // The log's texts come with its layout, which no scene opens: each
        // entry here reads as its number and its value.
        UStringList texts;
        for (int i = 0; i < 256; ++i)
            texts.Add(("entry " + std::to_string(i) + " %d").c_str());
        SetCannedTexts(texts);
        g_pMsgLog = &m_log;
    }
    void TearDown() override
    {
        g_pMsgLog = nullptr;
        ResetCannedTexts();
        SubControlTest::TearDown();
    }
    // How many lines of the log carry that entry with that value.
    int Logged(int32_t entry, int32_t value) const
    {
        const char* format = GetCannedList().GetString(entry);
        if (format == nullptr)
            return -1;
        char text[256];
        std::snprintf(text, sizeof text, format, value);
        int n = 0;
        for (int i = 0; i < m_log.m_lines.GetCount(); ++i)
            if (std::strstr(m_log.m_lines.GetString(i), text) != nullptr)
                ++n;
        return n;
    }
    // Runs until the time given (mission seconds from now) or until done()
    // says so; returns the mission time it stopped at.
    template <class Done> float Run(float seconds, SceneLog& log, Done done)
    {
        const float start = static_cast<float>(m_world->m_dClock);
        while (static_cast<float>(m_world->m_dClock) - start < seconds) {
            kvtest::RunWorld(*m_world, 1.0f, 1);
            Boat().Update();
            for (const Voice& v : Heard())
                log.voices.push_back({ static_cast<float>(m_world->m_dClock), v });
            if (done())
                break;
        }
        return static_cast<float>(m_world->m_dClock) - start;
    }
    // The mission starts the boat at periscope depth: it is brought up and
    // given a minute on the surface with its tanks blown.
    void StartOnTheSurface()
    {
        PlaceAt(0.0f);
        m_body->SetVelocity(RVector3());
        m_body->SetBallastState(BALLAST_SURFACED, 0.0f);
        m_body->SetDepthHold(0.0f, false);
        SceneLog log;
        Run(60.0f, log, [] { return false; });
        Heard();
        m_messages.messages.clear();
    }
    CMsgLog m_log;
};

// Crash dive from the surface: the alarm, the dive to a quarter of the
// crush depth, and the keel under 20 m within 20 to 60 seconds.
TEST_F(SubControlScene, ACrashDiveTakesTheKeelUnder20MetresWithinAMinute)
{
    CSubControl& boat = Boat();
    boat.SetNavigator(false);
    StartOnTheSurface();
    ASSERT_TRUE(boat.IsSurfaced()) << "depth " << boat.GetReferenceDepth();
    boat.CrashDive();
    EXPECT_EQ((Voices { { 38, 0 } }), Heard());
    EXPECT_NEAR(-boat.GetCrushDepth() / 4.0f, m_body->m_fHeldDepth, 0.01f);
    SceneLog log;
    const float seconds = Run(120.0f, log, [&] { return boat.GetDepth() >= 20.0f; });
    EXPECT_GE(boat.GetDepth(), 20.0f);
    EXPECT_GE(seconds, 20.0f);
    EXPECT_LE(seconds, 60.0f);
    std::printf("crash dive: keel at 20 m after %.0f s\n", seconds);
}

// A normal dive from the surface to 60 m: the order goes out with the keel
// depth, the helmsman answers, the boat reaches the depth within half a
// metre with his report and the log line, and holds it for ten minutes.
TEST_F(SubControlScene, AnOrderedDepthIsReachedAndHeld)
{
    CSubControl& boat = Boat();
    boat.SetNavigator(false);
    StartOnTheSurface();
    ASSERT_TRUE(boat.IsSurfaced()) << "depth " << boat.GetReferenceDepth();
    boat.SetTelegraph(3);
    SceneLog underWay;
    Run(120.0f, underWay, [] { return false; });
    Heard();
    m_messages.messages.clear();
    m_log.m_lines.Clear();
    boat.SetOrderedDepth(60.0f);
    EXPECT_EQ(std::vector<int32_t> { static_cast<int32_t>(60.0f + boat.GetDraught() + 0.5f) },
        m_messages.Values(SUB_MSG_DEPTH));
    EXPECT_EQ((Voices { { 41, 2 } }), Heard());
    // Once the hull is under, the bow goes no further down than the five
    // degrees of a normal dive, and never comes up past level (but for the
    // last of the waves' rocking as it goes under).
    float steepest = 0.0f, shallowest = 0.0f;
    SceneLog log;
    const float reached = Run(1800.0f, log, [&] {
        if (m_body->m_fSurfaceFactor == 0.0f) {
            steepest = std::max(steepest, m_body->GetPitch(false));
            shallowest = std::min(shallowest, m_body->GetPitch(false));
        }
        return log.Heard({ 41, 3 });
    });
    std::printf("dive: 60 m reached after %.0f s at %.2f m, pitch under water %.1f to %.1f degrees\n",
        reached, boat.GetReferenceDepth(), shallowest * 57.2958f, steepest * 57.2958f);
    EXPECT_LE(steepest, 5.5f * 0.0174533f);
    EXPECT_GE(shallowest, -1.0f * 0.0174533f);
    ASSERT_TRUE(log.Heard({ 41, 3 })) << "depth " << boat.GetReferenceDepth();
    EXPECT_NEAR(60.0f, boat.GetReferenceDepth(), 0.5f);
    EXPECT_EQ(1, Logged(191, static_cast<int32_t>(boat.GetDepth())));
    EXPECT_FALSE(boat.IsSurfaced());
    float lowest = boat.GetReferenceDepth(), highest = lowest;
    SceneLog held;
    Run(600.0f, held, [&] {
        lowest = std::min(lowest, boat.GetReferenceDepth());
        highest = std::max(highest, boat.GetReferenceDepth());
        return false;
    });
    std::printf("dive: held between %.2f and %.2f m for ten minutes\n", lowest, highest);
    EXPECT_NEAR(60.0f, lowest, 0.5f);
    EXPECT_NEAR(60.0f, highest, 0.5f);
}

// From 60 m the boat comes up to periscope depth and holds it there with
// the periscope's eye above the water, and from there surfaces.
TEST_F(SubControlScene, FromDepthTheBoatHoldsPeriscopeDepthAndSurfaces)
{
    CSubControl& boat = Boat();
    boat.SetNavigator(false);
    PlaceAt(60.0f);
    m_body->SetBallastState(BALLAST_HOVER, (0.5f - 0.006f) * m_body->GetMass());
    m_body->SetDepthHold(-60.0f, false);
    boat.SetTelegraph(3);
    SceneLog settle;
    Run(120.0f, settle, [] { return false; });
    ASSERT_NEAR(60.0f, boat.GetReferenceDepth(), 1.0f);
    const float periscope = 12.0f;
    boat.SetOrderedDepth(periscope);
    SceneLog log;
    const float reached = Run(1200.0f, log, [&] { return log.Heard({ 41, 3 }) || log.Heard({ 41, 34 }); });
    std::printf("periscope depth: reached after %.0f s at %.2f m\n", reached, boat.GetReferenceDepth());
    ASSERT_TRUE(log.Heard({ 41, 3 })) << "depth " << boat.GetReferenceDepth();
    float lowest = boat.GetReferenceDepth(), highest = lowest;
    SceneLog held;
    Run(600.0f, held, [&] {
        lowest = std::min(lowest, boat.GetReferenceDepth());
        highest = std::max(highest, boat.GetReferenceDepth());
        return false;
    });
    std::printf("periscope depth: held between %.2f and %.2f m\n", lowest, highest);
    EXPECT_NEAR(periscope, lowest, 0.5f);
    EXPECT_NEAR(periscope, highest, 0.5f);
    EXPECT_FALSE(boat.IsSurfaced());

    boat.SetOrderedDepth(0.0f);
    SceneLog up;
    const float surfaced = Run(900.0f, up, [&] { return boat.IsSurfaced(); });
    std::printf("surfacing: surfaced after %.0f s\n", surfaced);
    ASSERT_TRUE(boat.IsSurfaced()) << "depth " << boat.GetReferenceDepth();
    SceneLog afloat;
    Run(300.0f, afloat, [] { return false; });
    EXPECT_TRUE(boat.IsSurfaced());
    EXPECT_NEAR(0.0f, boat.GetReferenceDepth(), 1.0f);
}

// Each damage section reads its part of the boat: damaged below 1,
// inoperable below 0.2, destroyed at 0; the condition comes with it.
TEST_F(SubControlTest, DamageSectionsReadTheirPartsOfTheBoat)
{
    CSubControl& boat = Boat();
    struct Case
    {
        int32_t sub;
        float* condition;
    } cases[] = {
        { SUB_SYS_DIESEL_STBD, &Plant()->m_aEngineCondition[1] },
        { SUB_SYS_ELECTRIC_PORT, &Plant()->m_aMotorCondition[0] },
        { SUB_SYS_RUDDER, &Controls()->m_aPartCondition[SManSubmarine::PART_RUDDER] },
        { SUB_SYS_DIVE_AFT, &Controls()->m_aPartCondition[SManSubmarine::PART_AFT_PLANES] },
        { SUB_SYS_TORPEDO_DIRECTOR, &m_boat->FindDirector(6)->m_fCondition },
        { SUB_SYS_TUBE_1 + 4, &boat.GetSystemObject(SUB_SYS_TUBE_1 + 4)->m_fCondition }, // the stern tube
    };
    const std::pair<float, int32_t> levels[]
        = { { 1.0f, 0 }, { 0.5f, 1 }, { 0.19f, 2 }, { 0.0f, 3 }, { -0.1f, 3 } };
    for (const Case& c : cases) {
        for (const auto& [value, level] : levels) {
            *c.condition = value;
            float read = 2.0f;
            EXPECT_EQ(level, boat.GetSystemDamage(c.sub, &read)) << c.sub << " at " << value;
            EXPECT_FLOAT_EQ(value, read) << c.sub;
        }
        *c.condition = 1.0f;
    }
    // The stern tube is the fifth; the boat has no sixth.
    EXPECT_NE(boat.GetSystemObject(SUB_SYS_TUBE_1), boat.GetSystemObject(SUB_SYS_TUBE_1 + 4));
    EXPECT_EQ(nullptr, boat.GetSystemObject(SUB_SYS_TUBE_1 + 5));
    EXPECT_EQ(SUB_DAMAGE_OK, boat.GetSystemDamage(SUB_SYS_TUBE_1 + 5));
    EXPECT_EQ(SUB_DAMAGE_OK, boat.GetSystemDamage(SUB_SYS_CNT));
    EXPECT_EQ(SUB_DAMAGE_OK, boat.GetSystemDamage(-1));
    // A fire shows in the fire section at once.
    m_boat->m_fFireRate = 0.01f;
    EXPECT_EQ(1, boat.GetSystemDamage(SUB_SYS_FIRE));
    EXPECT_FLOAT_EQ(0.125f, boat.GetFireLevel());
}

// ---- The per-frame reports, the air, damage and repair ----------------------------------

namespace {

// What the sound control holds to play later, as (id or speaker, phrase,
// seconds from now).
struct Later
{
    int32_t id;
    int32_t phrase;
    float after;
    bool operator==(const Later& o) const
    {
        return id == o.id && phrase == o.phrase && std::fabs(after - o.after) < 0.01f;
    }
};

} // namespace

class SubControlReports : public SubControlTest
{
protected:
    void SetUp() override
    {
        SubControlTest::SetUp();
        Boat().SetNavigator(false);
        // Past the first seven seconds of the mission, then quiet.
        Frame(8.0f);
        Heard();
        m_messages.messages.clear();
    }
    std::vector<Later> Scheduled()
    {
        std::vector<Later> out;
        const float now = static_cast<float>(m_world->m_dClock);
        for (CSoundCtl::Scheduled& s : m_sound.m_aScheduled)
            if (s.m_nSound != 0) {
                out.push_back({ s.m_nSound, s.m_nPhrase, s.m_fTime - now });
                s = CSoundCtl::Scheduled();
            }
        return out;
    }
    void SetBattery(float charge)
    {
        for (int bank = 0; bank < 2; ++bank)
            if (SPropFuelStore* b = Plant()->GetBattery(bank))
                b->m_fLevel = charge * b->GetCapacity();
    }
    bool HeardOnce(const Voice& v)
    {
        const Voices heard = Heard();
        return std::count(heard.begin(), heard.end(), v) == 1;
    }
};

// Diving with the snorkel down: the diesels stop, the sound goes under
// water, and the air lasts 36 to 37.8 hours: the warning at 0.9, the crew
// lost at 1.0 (state 3, message 2003, the end record's suffocation). Back on
// the surface the air is fresh and a new endurance is drawn.
TEST_F(SubControlReports, UnderWaterTheAirLastsItsEnduranceAndThenTheCrewIsLost)
{
    CSubControl& boat = Boat();
    ResetLossCause();
    PlaceAt(0.0f);
    Frame(1.0f);
    boat.SetDiesels(true);
    Heard();
    m_messages.messages.clear();
    PlaceAt(30.0f);
    Frame(1.0f);
    EXPECT_EQ(1u, m_messages.Values(SUB_MSG_SUBMERGED).size());
    EXPECT_TRUE(HeardOnce({ 42, 1 }));
    EXPECT_FALSE(boat.AreDieselsRunning());
    EXPECT_EQ(1, m_sound.m_nEnvironment);

    const float endurance = boat.GetCO2Endurance();
    EXPECT_GE(endurance, 129600.0f);
    EXPECT_LE(endurance, 129600.0f + 32767.0f / 5.0f);
    Frame(0.5f * endurance);
    EXPECT_NEAR(0.5f, boat.GetCO2Level(), 0.01f);
    EXPECT_FALSE(HeardOnce({ 39, 6 }));
    Frame(0.41f * endurance);
    EXPECT_TRUE(HeardOnce({ 39, 6 }));
    Frame(1.0f);
    EXPECT_FALSE(HeardOnce({ 39, 6 })) << "the warning is given once";
    EXPECT_EQ(0, g_nGameState);
    Frame(0.1f * endurance);
    EXPECT_EQ(3, g_nGameState);
    EXPECT_EQ(1u, m_messages.Values(SUB_MSG_SUFFOCATED).size());
    int32_t cause = 0;
    GetLossCause(&cause, nullptr, nullptr, nullptr);
    EXPECT_EQ(7, cause);
    EXPECT_NEAR(0.9f, (static_cast<float>(m_world->m_dClock) - boat.m_fDiveStart) / endurance, 0.01f);

    g_nGameState = 0;
    PlaceAt(0.0f);
    Frame(1.0f);
    EXPECT_EQ(1u, m_messages.Values(SUB_MSG_SURFACED).size());
    EXPECT_EQ(0.0f, boat.GetCO2Level());
    EXPECT_EQ(0, m_sound.m_nEnvironment);
    EXPECT_FALSE(boat.m_bCO2Warned);
}

// The batteries run down under water with one report at 0.2 and one at
// empty; charged full again on the surface the engineer says so.
TEST_F(SubControlReports, TheBatteriesAreReportedOnceOnTheWayDownAndWhenFull)
{
    CSubControl& boat = Boat();
    PlaceAt(30.0f);
    Frame(1.0f);
    Heard();
    SetBattery(0.5f);
    Frame(1.0f);
    EXPECT_FALSE(HeardOnce({ 42, 3 }));
    SetBattery(0.1f);
    Frame(1.0f);
    EXPECT_TRUE(HeardOnce({ 42, 3 }));
    Frame(1.0f);
    EXPECT_FALSE(HeardOnce({ 42, 3 }));
    boat.SetTelegraph(3);
    SetBattery(0.0f);
    Frame(1.0f);
    EXPECT_TRUE(HeardOnce({ 42, 4 }));
    EXPECT_EQ(0, boat.GetTelegraph()) << "a flat battery stops the motors";

    PlaceAt(0.0f);
    Frame(1.0f);
    Heard();
    SetBattery(1.0f);
    Frame(1.0f);
    EXPECT_TRUE(HeardOnce({ 42, 50 }));
    EXPECT_EQ(0, boat.m_uBatteryLatch);
}

// A fire growing and dying, as the engineer reports it every seven seconds:
// the first sign, worse, much worse above 0.75, and out.
TEST_F(SubControlReports, AFireIsReportedAsItGrowsAndWhenItIsOut)
{
    Boat();
    const struct
    {
        float level;
        Voice voice;
    } steps[] = { { 0.3f, { 42, 54 } }, { 0.5f, { 42, 18 } }, { 0.8f, { 42, 19 } }, { 0.0f, { 42, 48 } } };
    for (const auto& step : steps) {
        m_boat->m_fFireRate = step.level * 0.08f;
        Frame(7.5f);
        EXPECT_TRUE(HeardOnce(step.voice)) << step.level;
    }
    m_boat->m_fFireRate = 0.0f;
    Frame(7.5f);
    EXPECT_TRUE(Heard().empty());
}

// Passing the fractions of a 200 m crush depth with a depth order pending:
// 100 m the crack, 150 m the groan, 171 m groan and crack two seconds
// later, 191 m the whole sequence with the engineer four seconds on.
// Coming up plays nothing.
TEST_F(SubControlReports, TheHullSpeaksAsTheBoatGoesTowardsItsCrushDepth)
{
    CSubControl& boat = Boat();
    boat.m_fCrushDepth = 200.0f;
    boat.m_fTestDepth = 300.0f;
    const struct
    {
        float depth;
        uint8_t level;
        std::vector<Later> later;
    } steps[] = {
        { 60.0f, 1, {} },
        { 101.0f, 2, {} },
        { 151.0f, 3, {} },
        { 171.0f, 4, { { 32, 0, 2.0f } } },
        { 181.0f, 5, { { 32, 0, 2.0f }, { 31, 0, 5.0f } } },
        { 191.0f, 6,
            { { 32, 0, 1.0f }, { 31, 0, 2.0f }, { 42, 12, 4.0f }, { 33, 0, 5.0f }, { 31, 0, 7.0f } } },
        { 120.0f, 2, {} },
    };
    for (const auto& step : steps) {
        boat.m_bDepthReport = true;
        boat.m_fOrderedDepth = 250.0f;
        PlaceAt(step.depth);
        Frame(0.1f);
        EXPECT_EQ(step.level, boat.m_uCrushLatch) << step.depth;
        EXPECT_EQ(step.later, Scheduled()) << step.depth;
    }
}

// A damaged sub-system is reported with its own phrase and message, its
// repair with the engineer's "repaired".
TEST_F(SubControlReports, DamageAndRepairOfASubSystemAreReportedOnce)
{
    Boat();
    float& planes = Controls()->m_aPartCondition[SManSubmarine::PART_FORWARD_PLANES];
    planes = 0.5f;
    Frame(7.5f);
    EXPECT_EQ(std::vector<int32_t> { SUB_SYS_DIVE_FWD }, m_messages.Values(SUB_MSG_SYSTEM_DAMAGED));
    EXPECT_TRUE(HeardOnce({ 42, 25 }));
    Frame(7.5f);
    EXPECT_TRUE(Heard().empty());
    planes = 1.0f;
    Frame(7.5f);
    EXPECT_EQ(std::vector<int32_t> { SUB_SYS_DIVE_FWD }, m_messages.Values(SUB_MSG_SYSTEM_REPAIRED));
    EXPECT_TRUE(HeardOnce({ 42, 11 }));
}

// The repair crew follows the priorities: gaps close, the shares are the
// table's for the number of entries, a mended sub-system leaves its slot,
// a fire goes first, and in quiet running nobody works.
TEST_F(SubControlReports, TheRepairCrewFollowsThePriorities)
{
    CSubControl& boat = Boat();
    Plant()->m_aEngineCondition[1] = 0.5f; // sub-system 3
    Controls()->m_aPartCondition[SManSubmarine::PART_RUDDER] = 0.5f; // 8
    boat.m_aRepairPriority[0] = SUB_SYS_DIESEL_STBD;
    boat.m_aRepairPriority[3] = SUB_SYS_RUDDER;
    Frame(0.1f);
    const int32_t expected[] = { 3, 8, 9999, 9999, 9999 };
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(expected[slot], boat.GetRepairPriority(slot)) << slot;
    EXPECT_FLOAT_EQ(0.6f, m_boat->GetPropulsion()->m_fDamageControlShare);
    EXPECT_FLOAT_EQ(0.4f, m_boat->GetManeuver()->m_fDamageControlShare);

    // Taken out: the other one has the whole crew.
    boat.SetRepairPriority(SUB_SYS_DIESEL_STBD, 0);
    Frame(0.1f);
    EXPECT_EQ(SUB_SYS_RUDDER, boat.GetRepairPriority(0));
    EXPECT_EQ(9999, boat.GetRepairPriority(1));
    EXPECT_FLOAT_EQ(0.0f, m_boat->GetPropulsion()->m_fDamageControlShare);
    EXPECT_FLOAT_EQ(1.0f, m_boat->GetManeuver()->m_fDamageControlShare);

    // A fire goes first; the engines' parts share one crew.
    boat.SetRepairPriority(SUB_SYS_DIESEL_STBD, 4); // the second slot
    m_boat->m_fFireRate = 0.04f;
    Frame(0.1f);
    const int32_t burning[] = { 0, 8, 3, 9999, 9999 };
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(burning[slot], boat.GetRepairPriority(slot)) << slot;
    EXPECT_FLOAT_EQ(0.5f + 0.2f, m_boat->GetPropulsion()->m_fDamageControlShare);
    EXPECT_FLOAT_EQ(0.3f, m_boat->GetManeuver()->m_fDamageControlShare);

    // The fire out and the rudder mended: they leave their slots.
    m_boat->m_fFireRate = 0.0f;
    Controls()->m_aPartCondition[SManSubmarine::PART_RUDDER] = 1.0f;
    Frame(0.1f);
    EXPECT_EQ(SUB_SYS_DIESEL_STBD, boat.GetRepairPriority(0));
    EXPECT_EQ(9999, boat.GetRepairPriority(1));
    EXPECT_FLOAT_EQ(1.0f, m_boat->GetPropulsion()->m_fDamageControlShare);
    EXPECT_EQ(0.0f, boat.GetRepairTime(SUB_SYS_RUDDER)) << "mended";
    EXPECT_GT(boat.GetRepairTime(SUB_SYS_DIESEL_STBD), 0.0f);

    boat.SetQuietRunning(true);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(0.0f, m_boat->GetPropulsion()->m_fDamageControlShare);
}

// The crew's shares by the number of priorities, and the engineer's phrase
// for each sub-system's damage.
TEST(SubControlRepairShares, SharesAndPhrasesFollowTheirTables)
{
    const struct
    {
        int32_t n, k;
        float share;
    } shares[] = { { 1, 0, 1.0f }, { 2, 0, 0.6f }, { 2, 1, 0.4f }, { 3, 2, 0.2f }, { 4, 1, 0.25f },
        { 4, 3, 0.05f }, { 5, 0, 0.4f }, { 5, 2, 0.15f }, { 5, 4, 0.05f }, { 2, 2, 0.0f }, { 0, 0, 0.0f },
        { 6, 0, 0.0f } };
    for (const auto& c : shares)
        EXPECT_FLOAT_EQ(c.share, CSubControl::RepairShare(c.n, c.k)) << c.n << " " << c.k;
    const int32_t phrases[][2] = { { 0, -1 }, { 1, -1 }, { 3, 2 }, { 5, 22 }, { 6, 23 }, { 8, 24 },
        { 18, 34 }, { 19, 35 }, { 24, 40 }, { 26, 42 } };
    for (const auto& p : phrases)
        EXPECT_EQ(p[1], CSubControl::DamagePhrase(p[0])) << p[0];
}

// ---- Radio, sightings, day and night, resupply ------------------------------------------

class SubControlRadio : public SubControlReports
{
protected:
    void SetUp() override
    {
        g_radioLog.Clear();
        SubControlReports::SetUp();
    }
    void TearDown() override
    {
        SubControlReports::TearDown();
        g_radioLog.Clear();
    }
};

// Reports asked for under water wait for the surface, one of each kind;
// a timer queues its first report at once and the next a period later.
TEST_F(SubControlRadio, ReportsWaitForTheSurfaceOneOfEachKind)
{
    CSubControl& boat = Boat();
    PlaceAt(30.0f);
    Frame(1.0f);
    EXPECT_TRUE(boat.QueueRadioReport(CSubControl::REPORT_WEATHER));
    EXPECT_FALSE(boat.QueueRadioReport(CSubControl::REPORT_WEATHER));
    EXPECT_TRUE(boat.QueueRadioReport(CSubControl::REPORT_CONTACT));
    Frame(60.0f);
    EXPECT_EQ(2, CRadioMsg::Count(boat.GetOutgoingQueue()));
    EXPECT_EQ(0, g_radioLog.m_nSentCnt);

    PlaceAt(0.0f);
    m_body->SetDepthHold(0.0f, false);
    Frame(1.0f);
    EXPECT_EQ(nullptr, boat.GetOutgoingQueue());
    EXPECT_EQ(2u, m_messages.Values(SUB_MSG_REPORT_SENT).size());
    ASSERT_EQ(2, g_radioLog.m_nSentCnt);
    EXPECT_EQ(CSubControl::REPORT_WEATHER, g_radioLog.m_pSent->m_nKind);
    EXPECT_EQ(CSubControl::REPORT_CONTACT, g_radioLog.m_pSent->m_pNext->m_nKind);

    // Queued on the next frame, sent on the one after.
    boat.SetReportTimer(CSubControl::REPORT_CONTACT, 3600.0f);
    Frame(1.0f);
    EXPECT_EQ(1, CRadioMsg::Count(boat.GetOutgoingQueue())) << "the first at once";
    Frame(1.0f);
    EXPECT_EQ(3, g_radioLog.m_nSentCnt);
    Frame(3000.0f);
    Frame(1.0f);
    EXPECT_EQ(3, g_radioLog.m_nSentCnt);
    Frame(600.0f);
    Frame(1.0f);
    EXPECT_EQ(4, g_radioLog.m_nSentCnt) << "the next an hour later";

    auto* signal = new CRadioMsg("BdU: attack convoy", "BdU1");
    boat.QueueIncomingRadio(signal);
    Frame(1.0f);
    ASSERT_EQ(1, g_radioLog.m_nReceivedCnt);
    EXPECT_EQ(std::vector<int32_t> { static_cast<int32_t>(reinterpret_cast<intptr_t>(signal)) },
        m_messages.Values(SUB_MSG_RADIO_DELIVERED));
}

// A sighting report of a group makes its marker with the radio operator's
// word; a later report moves it; its removal is announced by its id.
TEST_F(SubControlRadio, SightingMarkersFollowTheirGroups)
{
    CSubControl& boat = Boat();
    SUnitGroup* convoy = m_boat->GetGroup();
    ASSERT_NE(nullptr, convoy);
    AIBaseSightingReport report;
    report.fLongitude = -8.5f;
    report.fLatitude = 46.25f;
    report.nClass = 2;
    report.pGroup = convoy;
    boat.AddSighting(&report);
    EXPECT_EQ((Voices { { 40, 31 } }), Heard());
    report.fLongitude = -8.0f;
    boat.AddSighting(&report);
    EXPECT_TRUE(Heard().empty());
    const CSubControl::SSightingMarker* marker = boat.FindSighting(convoy->GetID());
    ASSERT_NE(nullptr, marker);
    EXPECT_DOUBLE_EQ(-8.0, marker->dLongitude);
    EXPECT_EQ(2, marker->nKind);
    EXPECT_EQ(nullptr, marker->pNext);

    boat.RemoveSighting(convoy->GetID() + 1000);
    EXPECT_TRUE(m_messages.Values(SUB_MSG_SIGHTING_REMOVED).empty());
    boat.RemoveSighting(convoy->GetID());
    EXPECT_EQ(std::vector<int32_t> { convoy->GetID() }, m_messages.Values(SUB_MSG_SIGHTING_REMOVED));
    EXPECT_EQ(nullptr, boat.GetFirstSighting());
}

// Night by the sun at the place and time, with twenty minutes of twilight
// either side; beyond the polar circles the sun may not set or not rise.
TEST(SubControlDayNight, NightFollowsTheSunWithTwilight)
{
    struct Case
    {
        double longitude, latitude;
        int date, time;
        bool night;
    } cases[] = {
        { 0.0, 70.0, 19420621, 0, false }, // midnight sun
        { 0.0, 70.0, 19421221, 1200, true }, // polar night
        { 0.0, 46.0, 19420621, 1200, false },
        { 0.0, 46.0, 19420621, 100, true },
        { 0.0, 46.0, 19421221, 1200, false },
        { 0.0, 46.0, 19421221, 2200, true },
    };
    for (const Case& c : cases) {
        SDateTime when;
        when.m_nZone = 0;
        when.Set(c.date, c.time);
        EXPECT_EQ(c.night, CSubControl::IsNightAt(c.longitude, c.latitude, when))
            << c.latitude << " " << c.date << " " << c.time;
    }
}

// Forcing the night stops the automatic check and is announced.
TEST_F(SubControlRadio, ForcedNightStaysAndIsAnnounced)
{
    CSubControl& boat = Boat();
    boat.SetNight(true);
    EXPECT_EQ(std::vector<int32_t> { 1 }, m_messages.Values(SUB_MSG_DAY_NIGHT));
    Frame(3600.0f);
    EXPECT_TRUE(boat.IsNight());
}

// Alongside: the tanks fill a step every five minutes with the tenths
// reported, a torpedo comes over every twenty minutes up to what the boat
// sailed with, and a supply submarine has four to give.
TEST_F(SubControlRadio, ResupplyFillsTheTanksAndTheTorpedoRooms)
{
    CSubControl& boat = Boat();
    PlaceAt(0.0f);
    Frame(1.0f);
    SPropFuelStore* fuel = Plant()->GetFuelStore();
    ASSERT_NE(nullptr, fuel);
    fuel->m_fLevel = 0.53f * fuel->GetCapacity();
    SAmmoStore* room = boat.GetRoomStore(CSubControl::ROOM_FORWARD);
    ASSERT_NE(nullptr, room);
    SAmmoStoreCell* cell = nullptr;
    for (int i = 0; i < room->GetNumAmmoStoreCells() && cell == nullptr; ++i)
        if (room->m_aAmmoStoreCells[i].GetNumMagazines() > 1)
            cell = &room->m_aAmmoStoreCells[i];
    ASSERT_NE(nullptr, cell);
    const int32_t full = cell->GetNumMagazines();
    cell->Decrement();
    cell->Decrement();

    boat.StartResupply(nullptr);
    EXPECT_EQ(5, boat.m_nFuelTenths);
    std::vector<int32_t> tenths;
    for (int step = 0; step < 12 && !boat.IsResupplyComplete(); ++step) {
        Frame(301.0f);
        if (tenths.empty() || tenths.back() != boat.m_nFuelTenths)
            tenths.push_back(boat.m_nFuelTenths);
    }
    EXPECT_EQ((std::vector<int32_t> { 5, 6, 7, 8, 9 }), tenths);
    EXPECT_TRUE(boat.m_bFuelFull);
    EXPECT_EQ(full, cell->GetNumMagazines()) << "back to what the boat sailed with";
    for (int step = 0; step < 100 && !boat.IsResupplyComplete(); ++step)
        Frame(1201.0f);
    EXPECT_TRUE(boat.IsResupplyComplete());
    EXPECT_EQ(full, cell->GetNumMagazines()) << "never more than the boat sailed with";
    boat.EndResupply();

    boat.m_nResupplyRounds = 24; // as a new boat sails
    boat.StartResupply(m_boat); // a submarine as the supplier
    EXPECT_EQ(4, boat.GetResupplyRoundsLeft());
}

// ---- A saved game loaded -----------------------------------------------------

namespace {

// The convoy mission in the game's own world, saved and loaded back as the
// sim does it, with a boat control over each.
class SubControlSavedGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nGameState = 0;
        g_realism.Reset();
        CSubControl::ResetStatics();
        m_world = kvtest::LoadConvoyMissionFrom<CKV2World>(kvtest::StagedHome::Scenarios(), 1943);
        ASSERT_NE(nullptr, m_world);
        CKV2World::RegisterRecord();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_messages;
        g_pSoundCtl = &m_sound;
    }
    void TearDown() override
    {
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        g_pTopHandler = m_saved;
        g_nGameState = 0;
        g_realism.Reset();
        g_pWorld = m_world;
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
    }
    void Save(const char* name) { ASSERT_TRUE(kvtest::SaveGameTo(m_saves.Path(), name, m_world)); }
    CKV2World* Load(const char* name) { return kvtest::LoadGameFrom(m_saves.Path(), name); }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_state.Path().c_str() };
    kvtest::ScratchFolder m_saves;
    CKV2World* m_world = nullptr;
    MessageLog m_messages;
    IHandler* m_saved = nullptr;
    CSoundCtl m_sound;
};

} // namespace

// A game saved with the scope up at periscope depth comes back with it at
// full height and out of the water, and the torpedo director's target is
// taken up again with automatic tracking; one saved with the scope housed
// and no target comes back so.
TEST_F(SubControlSavedGame, ALoadedGameHasItsScopeAndItsDirectorsTargetBack)
{
    SUnit* boat = m_world->GetPlayerUnit();
    ASSERT_NE(nullptr, boat);
    auto* body = dynamic_cast<SObjectSubmarine*>(boat->GetPhysicsObject());
    ASSERT_NE(nullptr, body);
    SUnit* steamer = nullptr;
    for (int i = 0; i < m_world->GetUnitCount() && steamer == nullptr; ++i)
        if (m_world->GetUnit(i)->GetType() == UNIT_TYPE_MERCHANT)
            steamer = m_world->GetUnit(i);
    ASSERT_NE(nullptr, steamer);
    const std::string steamerName = steamer->GetName();

    const struct
    {
        const char* name;
        bool scopeUp;
        bool target;
    } cases[] = {
        { "Raised.gam", true, true },
        { "Housed.gam", false, false },
    };
    for (const auto& c : cases) {
        g_pWorld = m_world;
        {
            CSubControl control(boat, nullptr);
            g_pSubControl = &control;
            RVector3 p = body->GetLocalPosition();
            p.y = -control.m_fPeriscopeDepth;
            body->SetLocalPosition(p);
            body->m_uFlags &= ~OBJ_FLAG_SURFACED;
            if (c.scopeUp)
                control.RaisePeriscope();
            for (int i = 0; i < 7; ++i) {
                m_world->m_dClock += 1.0;
                control.Update();
            }
            ASSERT_EQ(c.scopeUp, control.IsPeriscopeAbove()) << c.name;
            SContact* contact = nullptr;
            if (c.target) {
                SPlot* plot = boat->GetPlot();
                contact = plot->FindContactForUnit(steamer);
                if (contact == nullptr)
                    contact = plot->AddContact(steamer);
                ASSERT_NE(nullptr, contact);
            }
            control.SetTdcTarget(contact);
            ASSERT_EQ(contact, control.GetTorpedoDirector()->GetTargetContact()) << c.name;
            Save(c.name);
            g_pSubControl = nullptr;
        }

        CKV2World* loaded = Load(c.name);
        ASSERT_NE(nullptr, loaded) << c.name;
        g_pWorld = loaded;
        loaded->AttachRenderObjects();
        {
            CSubControl control(loaded->GetPlayerUnit(), nullptr);
            g_pSubControl = &control;
            control.OnGameLoaded();
            EXPECT_FLOAT_EQ(c.scopeUp ? control.m_fPeriMax : 0.0f, control.GetPeriscopeHeight()) << c.name;
            EXPECT_EQ(0.0f, control.m_fPeriMotion) << c.name;
            EXPECT_EQ(c.scopeUp, control.IsPeriscopeAbove()) << c.name;
            SContact* held = control.GetTorpedoDirector()->GetTargetContact();
            EXPECT_EQ(held, control.GetTdcTarget()) << c.name;
            EXPECT_EQ(c.target, control.IsAutoTrack()) << c.name;
            if (c.target) {
                ASSERT_NE(nullptr, held) << c.name;
                ASSERT_NE(nullptr, held->m_pUnit) << c.name;
                EXPECT_EQ(steamerName, held->m_pUnit->GetName()) << c.name;
            } else {
                EXPECT_EQ(nullptr, held) << c.name;
            }
            g_pSubControl = nullptr;
        }
        delete loaded;
        g_pWorld = m_world;
    }
}
