// ctest-resource-lock: game-data
// The Type VIIC of the bundled convoy mission under the player's hand: its
// tubes in their order, the stock of its rooms and deck containers, the
// torpedoes struck below, the data computer's settings and the tracks.
#include <gtest/gtest.h>

#include "scene/RObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "support/BundledMission.h"
#include "support/ExpectFatal.h"
#include "support/TempFolder.h"
#include "systems/SAmmoStore.h"
#include "systems/SDirectorTorpedo.h"
#include "systems/SProjectile.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;

// Notes the messages the boat control sends to the top handler.
class RecordingHandler : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        (void)source;
        (void)extra;
        messages.emplace_back(id, (int32_t)param);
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

class SubControlTubes : public ::testing::Test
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
            if (WWIISWeaponTorpedo* w = dynamic_cast<WWIISWeaponTorpedo*>(s)) {
                const std::string node = w->GetSubObject() ? w->GetSubObject()->GetName() : "";
                (node == "TubesBow" ? m_bow : m_stern) = w;
            }
        ASSERT_NE(nullptr, m_bow);
        ASSERT_NE(nullptr, m_stern);
        m_savedTop = g_pTopHandler;
        g_pTopHandler = &m_handler;
        g_pSoundCtl = &m_sound;
    }
    void TearDown() override
    {
        delete m_control;
        g_pSoundCtl = nullptr;
        g_pTopHandler = m_savedTop;
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    // The boat control as the mission loader makes it, with its tubes set up.
    CSubControl& Control()
    {
        m_control = new CSubControl(m_boat, nullptr);
        m_control->SetupTubes();
        m_control->SetupGuns();
        m_control->m_nTimeCompression = 1;
        return *m_control;
    }
    void EmptyTube(WWIISWeaponTorpedo* w, int gun)
    {
        SGunStateCell& g = w->m_aGunStateCells[(size_t)gun];
        if (g.m_fLoad >= 1.0f)
            --w->m_nReadyGuns;
        g.m_fLoad = 0.0f;
        g.m_nRounds = 0;
    }
    SAmmoStore* Room() const { return m_bow->GetAmmoStore(); }
    SProjectile* Loaded(WWIISWeaponTorpedo* w, int gun) const
    {
        return w->m_aGunStateCells[(size_t)gun].m_pLoaded;
    }
    bool HasVoice(int32_t speaker, int32_t phrase) const
    {
        for (int32_t i = 0; i < m_sound.GetVoiceQueueCount(); ++i)
            if (m_sound.GetVoiceEntry(i).m_eID == speaker && m_sound.GetVoiceEntry(i).m_nPhrase == phrase)
                return true;
        return false;
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    WWIISWeaponTorpedo* m_bow = nullptr;
    WWIISWeaponTorpedo* m_stern = nullptr;
    RecordingHandler m_handler;
    IHandler* m_savedTop = nullptr;
    CSoundCtl m_sound;
    CSubControl* m_control = nullptr;
};

} // namespace

// Bow tubes first, then the stern; with a second stern tube the boat has
// four and two. Stepping to the next loaded tube in the same room stays in
// the room and comes back to where it started when none is loaded.
TEST_F(SubControlTubes, TubesComeBowFirstAndTheNextLoadedTubeStaysInItsRoom)
{
    m_stern->m_aGunStateCells.push_back(m_stern->m_aGunStateCells[0]);
    CSubControl& boat = Control();
    ASSERT_EQ(6, boat.GetTubeCount());
    EXPECT_EQ(4, boat.GetFirstAftTube());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i < 4 ? (SWeapon*)m_bow : (SWeapon*)m_stern, boat.GetTubeWeapon(i)) << i;
        EXPECT_EQ(i < 4 ? i : i - 4, boat.m_aTubes[i].nGun) << i;
        EXPECT_EQ(CSubControl::TUBE_LOADED, boat.GetTubeState(i)) << i;
    }

    EmptyTube(m_stern, 0);
    boat.SelectTube(4);
    boat.SelectNextTube(true);
    EXPECT_EQ(5, boat.GetSelectedTube());

    for (int gun = 0; gun < 4; ++gun)
        EmptyTube(m_bow, gun);
    boat.SelectTube(2);
    boat.SelectNextTube(true);
    EXPECT_EQ(2, boat.GetSelectedTube());
    // Across the rooms the stern's loaded tube is found.
    boat.SelectNextTube(false);
    EXPECT_EQ(5, boat.GetSelectedTube());
    EXPECT_EQ(5, m_handler.Count(SUB_MSG_TUBE_SELECTED));
}

// Kinds come from the prototype's unit id, or without one from the
// ammunition's SubType; only the pattern runners (4, 5 and 7) hand their
// run range, leg and turn side to the data computer when their tube is
// selected.
TEST_F(SubControlTubes, OnlyAPatternTorpedoHandsItsPatternToTheComputer)
{
    const struct
    {
        int32_t id;
        int32_t kind;
        bool pattern;
    } cases[] = { { 10011, 4, true }, { 10033, 5, true }, { 10032, 7, true }, { 10020, 2, false },
        { 10050, 8, false }, { 10099, 1, false } };
    SUnit* unit = Loaded(m_bow, 1)->GetOrdnanceUnit();
    ASSERT_NE(nullptr, unit);
    for (const auto& c : cases) {
        unit->m_nID = c.id;
        delete m_control;
        CSubControl& boat = Control();
        EXPECT_EQ(c.kind, boat.GetTubeTorpedoKind(1)) << c.id;
        SDirectorTorpedo* computer = boat.GetTorpedoDirector();
        ASSERT_NE(nullptr, computer);
        computer->m_fRunRange = 1.0f;
        computer->m_fPatternLength = 2.0f;
        computer->m_uTurnSide = 7;
        boat.m_aTubes[1].fRunRange = 2500.0f;
        boat.m_aTubes[1].fPatternLeg = 1600.0f;
        boat.m_aTubes[1].bTurnSide = true;
        boat.SelectTube(1);
        EXPECT_EQ(c.pattern ? 2500.0f : 1.0f, computer->m_fRunRange) << c.id;
        EXPECT_EQ(c.pattern ? 1600.0f : 2.0f, computer->m_fPatternLength) << c.id;
        EXPECT_EQ(c.pattern ? 1 : 7, computer->m_uTurnSide) << c.id;
    }
    // A prototype from the ammunition files has no unit id: its SubType
    // gives the kind.
    SProjectile* prototype = Loaded(m_bow, 1);
    const int16_t subtype = prototype->m_nSubtype;
    unit->m_nID = 0;
    for (const auto& c : { std::pair<int16_t, int32_t> { 10011, 4 }, { 10050, 8 }, { 1, 1 } }) {
        prototype->m_nSubtype = c.first;
        EXPECT_EQ(c.second, CSubControl::GetTorpedoKind(prototype)) << c.first;
    }
    prototype->m_nSubtype = subtype;
}

// A run range beyond the torpedo's reach at the selected speed is cut to
// that reach; a shorter one stands.
TEST_F(SubControlTubes, TheRunRangeIsCutToTheTorpedosReach)
{
    WWIISUnitOrdnance* unit = m_bow->GetTubeOrdnance(0);
    ASSERT_NE(nullptr, unit);
    CSubControl& boat = Control();
    const int32_t speed = boat.GetTubeSpeedIndex(0);
    unit->m_afRanges[speed] = 7500.0f;
    boat.SelectTube(0);
    boat.SetTubeRunRange(9000.0f);
    EXPECT_EQ(7500.0f, boat.GetTubeRunRange(0));
    EXPECT_EQ(7500.0f, boat.GetTorpedoDirector()->m_fRunRange);
    boat.SetTubeRunRange(4000.0f);
    EXPECT_EQ(4000.0f, boat.GetTubeRunRange(0));
}

// Without a target the automatic computer sends the torpedo straight out
// of its tube: along the heading from the bow, the reverse from the stern.
// The crew reports the shot.
TEST_F(SubControlTubes, WithoutATargetATorpedoRunsStraightOutOfItsTube)
{
    CSubControl& boat = Control();
    ASSERT_EQ(nullptr, boat.GetTorpedoDirector()->GetTargetContact());
    const float heading = boat.GetHeading();
    const struct
    {
        int32_t tube;
        WWIISWeaponTorpedo* weapon;
        float gyro;
    } cases[] = { { 4, m_stern, std::fmod(heading + c_fPi, 2.0f * c_fPi) }, { 0, m_bow, heading } };
    for (const auto& c : cases) {
        const uint16_t shots = c.weapon->m_uShotsFired;
        boat.SelectTube(c.tube);
        boat.FireTorpedo();
        EXPECT_EQ(shots + 1, c.weapon->m_uShotsFired) << c.tube;
        EXPECT_NEAR(c.gyro, c.weapon->GetGyro(), 1e-4f) << c.tube;
        EXPECT_TRUE(HasVoice(39, 7 + c.tube)) << c.tube;
    }
    // The fired tube is empty now: a second order is answered, not fired.
    const uint16_t shots = m_bow->m_uShotsFired;
    boat.FireTorpedo();
    EXPECT_EQ(shots, m_bow->m_uShotsFired);
    EXPECT_TRUE(HasVoice(39, 19));
}

// Transfers from the deck containers: no more than the containers hold
// less what is already on its way, no more than the room has space for,
// and no more than the queue's 32 places.
TEST_F(SubControlTubes, TransfersAreBoundByTheContainersTheRoomAndTheQueue)
{
    CSubControl& boat = Control();
    ASSERT_NE(nullptr, boat.GetExternalStore());
    ASSERT_EQ(2, boat.GetExternalCount(1));
    // A room with space for more than the containers hold.
    boat.m_aRoomCapacity[0] += 5;
    EXPECT_TRUE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
    EXPECT_EQ(1, boat.GetExternalCount(1));
    EXPECT_TRUE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
    EXPECT_FALSE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
    EXPECT_EQ(2, boat.GetTransferCount());
    // Twelve to fourteen minutes on deck and through the hatch.
    for (int i = 0; i < boat.GetTransferCount(); ++i) {
        const float t = boat.m_aTransfers[i].fTimeLeft;
        EXPECT_TRUE(t == 720.0f || t == 780.0f || t == 840.0f) << t;
    }

    boat.ClearTransfers();
    boat.m_pExternalStore->m_aAmmoStoreCells[0].m_nCount = 100;
    boat.m_aRoomCapacity[0] = 100;
    boat.RefreshStock();
    int queued = 0;
    while (boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1) && queued < 40)
        ++queued;
    EXPECT_EQ(CSubControl::SUB_MAX_TRANSFERS, queued);
}

// A room that held ten torpedoes when the boat sailed has room for eleven:
// one space, taken by a transfer on its way.
TEST_F(SubControlTubes, ARoomOfTenHasOneSpaceThatATransferTakes)
{
    SAmmoStore* room = Room();
    int32_t left = 10;
    for (int i = 0; i < room->m_nNumAmmoStoreCells; ++i) {
        room->m_aAmmoStoreCells[i].m_nCount = std::min(left, 4);
        left -= room->m_aAmmoStoreCells[i].m_nCount;
    }
    ASSERT_EQ(0, left);
    CSubControl& boat = Control();
    EXPECT_EQ(11, boat.GetRoomCapacity(CSubControl::ROOM_FORWARD));
    EXPECT_EQ(0, boat.GetRoomCapacity(3));
    EXPECT_EQ(1, boat.GetRoomSpace(CSubControl::ROOM_FORWARD));
    EXPECT_TRUE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 0 + 1));
    EXPECT_EQ(0, boat.GetRoomSpace(CSubControl::ROOM_FORWARD));
    EXPECT_FALSE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
}

// A completed transfer moves a torpedo from the containers into the room
// and says so; one whose container was emptied meanwhile brings nothing.
TEST_F(SubControlTubes, ACompletedTransferMovesOneTorpedoUnlessTheContainerIsEmpty)
{
    CSubControl& boat = Control();
    SAmmoStoreCell& container = boat.m_pExternalStore->m_aAmmoStoreCells[0];
    const int32_t outside = container.m_nCount;
    const int32_t inside = Room()->CountRounds(0);
    boat.m_aRoomCapacity[0] += 5;
    ASSERT_TRUE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
    boat.m_fFrameTime = 900.0f;
    boat.UpdateTubes();
    EXPECT_EQ(outside - 1, container.m_nCount);
    EXPECT_EQ(inside + 1, Room()->CountRounds(0));
    EXPECT_EQ(1, m_handler.Count(SUB_MSG_TRANSFER_DONE));
    EXPECT_EQ(0, boat.GetTransferCount());

    ASSERT_TRUE(boat.QueueTransfer(CSubControl::ROOM_FORWARD, 1));
    container.m_nCount = 0;
    boat.UpdateTubes();
    EXPECT_EQ(0, container.m_nCount);
    EXPECT_EQ(inside + 1, Room()->CountRounds(0));
    EXPECT_EQ(0, boat.GetTransferCount());
}

// A reload kind the room no longer stocks becomes the room's first stocked
// kind; with nothing stocked it becomes 0.
TEST_F(SubControlTubes, AnUnstockedReloadKindBecomesTheRoomsFirstKind)
{
    // Two kinds in the room: the G7e (kind 2) and the T5 (kind 8).
    CSubControl& boat = Control();
    const CSubControl::SStockList& stock = boat.GetStockList(CSubControl::ROOM_FORWARD);
    ASSERT_GE(stock.nCnt, 2);
    const int32_t first = stock.aEntries[0].nKind;
    // The T5 cell comes last.
    const int32_t t5 = stock.nCnt - 1;
    ASSERT_EQ(8, stock.aEntries[t5].nKind);
    boat.SetTubeReloadKind(1, t5);
    EXPECT_EQ(8, boat.GetTubeReloadKind(1));
    EXPECT_EQ(t5, boat.GetTubeReloadStockIndex(1));
    boat.m_aTubes[1].nReloadKind = 6;
    boat.ValidateReloadKinds();
    EXPECT_EQ(first, boat.GetTubeReloadKind(1));

    for (int i = 0; i < Room()->m_nNumAmmoStoreCells; ++i)
        Room()->m_aAmmoStoreCells[i].m_nCount = 0;
    boat.RefreshStock();
    boat.ValidateReloadKinds();
    EXPECT_EQ(0, boat.GetTubeReloadKind(1));
    EXPECT_EQ(-1, boat.GetTubeReloadStockIndex(1));
    boat.SetTubeReloadKind(1, -1);
    EXPECT_EQ(0, boat.GetTubeReloadKind(1));
}

// Running torpedoes each keep a track, beyond the twelve the station shows;
// an ended track tells its serial.
TEST_F(SubControlTubes, EveryRunningTorpedoKeepsItsTrack)
{
    CSubControl& boat = Control();
    std::vector<std::unique_ptr<SProjectile>> shots;
    for (int i = 0; i < 14; ++i) {
        shots.push_back(std::make_unique<SProjectile>(6, (int16_t)2, "G7e"));
        boat.AddTrack(shots.back().get());
    }
    boat.AddTrack(nullptr);
    EXPECT_EQ(14, boat.GetTrackCount());
    EXPECT_EQ(14, m_handler.Count(SUB_MSG_TRACK_ADDED));
    EXPECT_EQ(13, boat.GetTrack(13).nSerial);
    EXPECT_EQ(shots[13].get(), boat.FindTrackBySerial(13)->pProjectile);
    EXPECT_EQ(nullptr, boat.FindTrackBySerial(14));
    EXPECT_FATAL(boat.GetTrack(14), "n < 0 || n >= m_nTracks");
}

// A torpedo whose kind has no running figures reads speed 0; a speed
// setting outside the table is an internal error.
TEST_F(SubControlTubes, ATorpedoWithoutRunningFiguresReadsSpeedZero)
{
    CSubControl& boat = Control();
    EXPECT_GT(boat.GetTorpedoRangeSpeed(0, boat.GetTubeSpeedIndex(0)), 0.0f);
    SProjectile* g7e = Loaded(m_bow, 0);
    SUnit* unit = g7e->m_pOrdnanceUnit;
    g7e->m_pOrdnanceUnit = nullptr;
    EXPECT_EQ(0.0f, boat.GetTorpedoRangeSpeed(0, 0));
    g7e->m_pOrdnanceUnit = unit;
    EXPECT_EQ(0.0f, boat.GetTorpedoRangeSpeed(-1, 0));
    EXPECT_FATAL(boat.GetTorpedoRangeSpeed(0, 3), "i<0 || i>=eMAX_RANGESPEEDS");
}

// The crew refuses what the tubes cannot do: a launch deeper than the
// boat may fire, a damaged tube, a gyro angle beyond the torpedo's turn.
TEST_F(SubControlTubes, TheCrewAnswersALaunchTheTubesCannotMake)
{
    CSubControl& boat = Control();
    const uint16_t shots = m_bow->m_uShotsFired;
    const struct
    {
        const char* what;
        float depth;
        float condition;
        bool aimed;
        int32_t phrase;
    } cases[] = {
        { "too deep", 40.0f, 1.0f, false, 37 },
        { "damaged", 10.0f, 0.5f, false, 23 },
        { "beyond the gyro", 10.0f, 1.0f, true, 21 },
    };
    SObject* body = m_boat->GetPhysicsObject();
    const RVector3 at = body->GetLocalPosition();
    for (const auto& c : cases) {
        body->SetLocalPosition(RVector3(at.x, -c.depth, at.z));
        m_bow->SetCondition(c.condition);
        boat.SetTdcAutomatic(!c.aimed);
        // The computer's solution points astern.
        boat.GetTorpedoDirector()->m_fGyroAngle = boat.GetHeading() + c_fPi;
        boat.SelectTube(0);
        boat.FireTorpedo();
        EXPECT_EQ(shots, m_bow->m_uShotsFired) << c.what;
        EXPECT_TRUE(HasVoice(39, c.phrase)) << c.what;
        m_bow->SetCondition(1.0f);
    }
    body->SetLocalPosition(at);
    EXPECT_FALSE(boat.IsWithinGyroLimit(0));
    boat.GetTorpedoDirector()->m_fGyroAngle = boat.GetHeading() + 0.5f;
    EXPECT_TRUE(boat.IsWithinGyroLimit(0));
    EXPECT_NEAR(0.5f, boat.GetBowBearing(), 1e-4f);
    EXPECT_NEAR(0.5f + c_fPi, boat.GetSternBearing(), 1e-4f);
    // Paused, nothing is fired and nothing said.
    boat.m_nTimeCompression = 0;
    boat.FireTorpedo();
    EXPECT_EQ(shots, m_bow->m_uShotsFired);
}

// After a shot the tube set starts its own reload; the control's reload
// order for that tube takes no second torpedo from the racks. The tube
// reports loaded when the crew is done, and is selected when the selected
// tube is empty.
TEST_F(SubControlTubes, AFiredTubeReloadsOnceAndReportsWhenLoaded)
{
    CSubControl& boat = Control();
    SAmmoStore* room = Room();
    const int32_t stowed = room->CountRounds(0);
    ASSERT_GT(stowed, 0);
    boat.SelectTube(0);
    boat.FireTorpedo();
    ASSERT_EQ(1, m_bow->m_uShotsFired);
    boat.ReloadTube(m_bow, 0);
    boat.ReloadTube(m_bow, 0);
    EXPECT_EQ(stowed - 1, room->CountRounds(0));
    boat.UpdateTubes();
    ASSERT_EQ(CSubControl::TUBE_LOADING, boat.GetTubeState(0));

    // Tubes 1 to 3 fired as well: the selected one is empty.
    for (int gun = 1; gun < 4; ++gun)
        EmptyTube(m_bow, gun);
    boat.m_nSelTube = 2;
    SGunStateCell& g = m_bow->m_aGunStateCells[0];
    for (int i = 0; i < 3000 && !(g.m_fLoad >= 1.0f); ++i)
        m_bow->UpdateReload(1.0f);
    ASSERT_GE(g.m_fLoad, 1.0f);
    boat.UpdateTubes();
    EXPECT_EQ(CSubControl::TUBE_LOADED, boat.GetTubeState(0));
    EXPECT_TRUE(HasVoice(39, 13));
    EXPECT_EQ(1, m_handler.Count(SUB_MSG_TUBE_LOADED));
    EXPECT_EQ(0, boat.GetSelectedTube());
}

// Unloading takes a torpedo back into the room when there is space, and
// clears the reload kind; an empty tube loads the kind ordered for it.
TEST_F(SubControlTubes, ATubeUnloadsIntoSpaceAndLoadsTheOrderedKind)
{
    CSubControl& boat = Control();
    boat.SelectTube(1);
    boat.UnloadTube();
    EXPECT_EQ(CSubControl::TUBE_UNLOADING, boat.GetTubeState(1));
    EXPECT_EQ(0, boat.GetTubeReloadKind(1));
    // The unloading torpedo takes the room's one space.
    EXPECT_EQ(0, boat.GetRoomSpace(CSubControl::ROOM_FORWARD));
    boat.SelectTube(2);
    boat.UnloadTube();
    EXPECT_EQ(CSubControl::TUBE_LOADED, boat.GetTubeState(2));

    SGunStateCell& g = m_bow->m_aGunStateCells[1];
    for (int i = 0; i < 3000 && (g.m_uState & GUN_STATE_UNLOADING); ++i)
        m_bow->UpdateReload(1.0f);
    boat.UpdateTubes();
    ASSERT_EQ(CSubControl::TUBE_EMPTY, boat.GetTubeState(1));
    EXPECT_EQ(0, boat.GetTubeTorpedoKind(1));
    const int32_t stowed = Room()->CountRounds(0);
    boat.SelectTube(1);
    boat.SetTubeReloadKind(1, 0);
    boat.LoadSelectedTube();
    EXPECT_EQ(CSubControl::TUBE_LOADING, boat.GetTubeState(1));
    EXPECT_EQ(stowed - 1, Room()->CountRounds(0));
    EXPECT_EQ(boat.GetTubeReloadKind(1), boat.GetTubeTorpedoKind(1));
}

// The automatic set-up for a steamer of the convoy: running depth two
// thirds of her draught, the torpedo's one speed; a target of unknown type
// gets no depth of its own.
TEST_F(SubControlTubes, TheAutomaticSetUpRunsUnderAMerchantsKeel)
{
    SUnit* steamer = nullptr;
    for (int i = 0; i < m_world->GetUnitCount() && !steamer; ++i)
        if (m_world->GetUnit(i)->GetType() == UNIT_TYPE_MERCHANT && SSystem::ModelOf(m_world->GetUnit(i)))
            steamer = m_world->GetUnit(i);
    ASSERT_NE(nullptr, steamer);
    float box[6] = { 0, 0, 0, 0, 0, 0 };
    SSystem::ModelOf(steamer)->GetBoundingBox(box);
    ASSERT_GT(-box[2], 1.0f);
    CSubControl& boat = Control();
    SContact contact(nullptr, steamer);
    contact.m_uFlags = CONTACT_TYPE_KNOWN;
    boat.SetTdcTarget(&contact);
    boat.UpdateTubes();
    EXPECT_NEAR(0.66f * -box[2], boat.GetTubeDepth(0), 1e-4f);
    EXPECT_EQ(0, boat.GetTubeSpeedIndex(0));

    contact.m_uFlags = 0;
    boat.UpdateTubes();
    EXPECT_EQ(0.0f, boat.GetTubeDepth(0));
    boat.SetTdcTarget(nullptr);
    EXPECT_EQ(nullptr, boat.GetTorpedoDirector()->GetTargetContact());
}

// The computer by hand: inputs are taken only in manual, reach the computer
// with the next frame turned into the boat's frame (speed from knots), and
// a damaged computer cannot be put back to automatic.
TEST_F(SubControlTubes, ManualInputsReachTheComputerAndADamagedOneStaysManual)
{
    CSubControl& boat = Control();
    SDirectorTorpedo* computer = boat.GetTorpedoDirector();
    boat.SetTargetRange(2000.0f);
    EXPECT_FALSE(boat.m_bTdcManualPending);

    boat.SetTdcAutomatic(false);
    boat.SetTargetBearing(0.5f);
    boat.SetTargetHeading(1.5f);
    boat.SetTargetRange(2000.0f);
    boat.SetTargetSpeed(10.0f);
    EXPECT_TRUE(boat.m_bTdcManualPending);
    boat.UpdateTubes();
    EXPECT_FALSE(boat.m_bTdcManualPending);
    const float heading = boat.GetHeading();
    EXPECT_NEAR(std::fmod(heading + 0.5f, 2.0f * c_fPi), computer->m_fTgtBearing, 1e-4f);
    EXPECT_NEAR(std::fmod(heading + 1.5f, 2.0f * c_fPi), computer->m_fTgtCourse, 1e-4f);
    EXPECT_NEAR(2000.0f, computer->m_fTgtRange, 1e-3f);
    EXPECT_NEAR(5.556f, computer->m_fTgtSpeed, 1e-4f);
    // Automatic, the solution quality needs a target.
    EXPECT_EQ(0.0f, boat.GetSolutionQuality());

    computer->SetCondition(0.5f);
    boat.SetTdcAutomatic(true);
    EXPECT_FALSE(boat.IsTdcAutomatic());
    EXPECT_TRUE(HasVoice(42, 34));
    computer->SetCondition(1.0f);
    boat.SetTdcAutomatic(true);
    EXPECT_TRUE(boat.IsTdcAutomatic());
}
