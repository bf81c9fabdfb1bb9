// ctest-resource-lock: game-data
// The player's boat control on the Type VIIC of the bundled convoy mission:
// what it takes from the boat and Sim.ini, its time compression and pause,
// and the orders of the helm, planes, engines, depth, periscope and snorkel
// with the crew's answers and the messages the stations see.
#include <gtest/gtest.h>

#include "support/BundledMission.h"
#include "support/TempFolder.h"

#include "engine/PPath.h"
#include "sim/CKV2Sim.h"
#include "sim/CRealismSettings.h"
#include "sim/CSoundCtl.h"
#include "sim/CSubControl.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <cmath>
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
    std::vector<std::pair<int32_t, int32_t>> Voices()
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
