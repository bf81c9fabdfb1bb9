// ctest-labels: audio
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "sim/app/CKV2Sim.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "support/ExpectFatal.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "support/ToneWave.h"
#include "systems/SPropSeaDieselElec.h"
#include "world/SUnit.h"

namespace {

// A sound manager that notes every call the game makes and then does it.
class RecordingSoundMgr : public PSoundMgr
{
public:
    // One recorded call. `value` is the volume for the two starting calls, the level for
    // SetVolume, the pitch for SetPitch and 0 for Stop. `name` is filled only when a sound starts,
    // because the other calls know nothing but the play id.
    struct Call
    {
        std::string what;
        std::string name;
        int value = 0;
        int id = 0;
    };

    RecordingSoundMgr()
        : PSoundMgr(8, 8)
    {
    }

    int Play(PSound* sound, bool loop, int priority, int group, int volume, int pitch) override
    {
        // The base class runs first because the id it hands back belongs in the record. The same
        // id goes on to the caller, so loop slots hold ids that IsPlaying can look up.
        int id = PSoundMgr::Play(sound, loop, priority, group, volume, pitch);
        calls.push_back({ "Play", sound->m_sName, volume, id });
        return id;
    }
    int Play3DOwned(PSound3D* sound, void* owner, const RVector3& position, const RVector3& velocity,
        bool loop, int loudness, int group, int volume) override
    {
        int id = PSoundMgr::Play3DOwned(sound, owner, position, velocity, loop, loudness, group, volume);
        calls.push_back({ "Play3DOwned", sound->m_sName, volume, id });
        return id;
    }
    void Stop(int id) override
    {
        calls.push_back({ "Stop", "", 0, id });
        PSoundMgr::Stop(id);
    }
    void SetVolume(int id, int level) override
    {
        calls.push_back({ "SetVolume", "", level, id });
        PSoundMgr::SetVolume(id, level);
    }
    void SetPitch(int id, int pitch) override
    {
        calls.push_back({ "SetPitch", "", pitch, id });
        PSoundMgr::SetPitch(id, pitch);
    }

    // Names of the sounds started since the last Clear.
    std::vector<std::string> Started() const
    {
        // Order and repeats are kept. A test that compares the whole list therefore also checks
        // the order in which an update starts its sounds, and that nothing else started.
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.what == "Play" || c.what == "Play3DOwned")
                out.push_back(c.name);
        return out;
    }
    // Searches from the newest call backwards and gives nullptr when there is none. The pointer
    // leads into `calls`, so it holds only until the next recorded call or the clear in Frame.
    const Call* Last(const std::string& what) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what)
                return &*it;
        return nullptr;
    }

    std::vector<Call> calls;
};

// The world and boat as a test sets them.
class FakeWorld : public ISoundWorld
{
public:
    float GetMissionTime() override { return time; }
    int32_t GetGameState() override { return gameState; }
    bool HasBoat() override { return true; }
    SSoundUnit GetBoat() override { return boat; }
    int32_t GetSeaState() override { return seaState; }
    bool IsTelegraphStopped() override { return telegraphStopped; }
    bool AreDieselsRunning() override { return diesels; }
    float GetBoatSpeed() override { return speed; }
    float GetMaxSpeedDiesel() override { return maxDiesel; }
    float GetMaxSpeedElectric() override { return maxElectric; }
    float GetSonarSweepBearing() override { return sweep; }
    float GetSonarBearing() override { return sonarBearing; }
    float GetSonarBowOffset() override { return bowOffset; }
    // System 0 reports `fire` and any other number reports `flooding`. GetFloodLevel reads
    // `flooding` too, so setting that one field gives both the damage and the water.
    int32_t GetSystemDamage(int32_t system) override { return system == 0 ? fire : flooding; }
    float GetFloodLevel() override { return flooding ? 1.0f : 0.0f; }
    bool HasWorld() override { return true; }
    int32_t GetUnitCount() override { return int32_t(units.size()); }
    bool GetUnit(int32_t i, SSoundUnit& out) override
    {
        out = units[i];
        return true;
    }
    int32_t GetContactCount() override { return int32_t(contacts.size()); }
    bool GetContact(int32_t i, SSoundContact& out) override
    {
        out = contacts[i];
        return true;
    }
    // Finds a unit by address, among the units first and then among the contacts. An address in
    // neither list gives -1, which no unit set up here has as its health.
    float GetUnitHealth(const void* unit) override
    {
        for (const SSoundUnit& u : units)
            if (u.m_pUnit == unit)
                return u.m_fHealth;
        for (const SSoundContact& c : contacts)
            if (c.m_unit.m_pUnit == unit)
                return c.m_unit.m_fHealth;
        return -1.0f;
    }
    SSoundUnit DescribeUnit(SUnit*) override { return SSoundUnit(); }

    // A unit at (x, 0, z) metres from the boat.
    SSoundUnit& AddUnit(uint32_t type, float x, float z, float throttle = 1.0f)
    {
        SSoundUnit u;
        // The address of a byte in `tags` serves as the unit's identity. The size is read before
        // the push, so the first unit gets tags[0], the second tags[1], up to 16 units. The sonar
        // tests use tags[9] for their contact, which stays distinct while fewer than ten units are
        // added.
        u.m_pUnit = &tags[units.size()];
        u.m_uType = type;
        u.m_vPosition = RVector3(x, 0.0f, z);
        u.m_bHasPropulsion = true;
        u.m_fThrottle = throttle;
        units.push_back(u);
        // The reference points into the vector, so a further AddUnit may leave it dangling. Tests
        // that need a unit later go through `units` by index.
        return units.back();
    }

    float time = 100.0f;
    int32_t gameState = 0;
    SSoundUnit boat;
    int32_t seaState = 1;
    bool telegraphStopped = true;
    bool diesels = false;
    float speed = 0.0f;
    float maxDiesel = 8.0f;
    float maxElectric = 4.0f;
    float sweep = 0.0f;
    float sonarBearing = 0.0f;
    float bowOffset = 0.0f;
    int32_t fire = 0;
    int32_t flooding = 0;
    std::vector<SSoundUnit> units;
    std::vector<SSoundContact> contacts;
    char tags[16] = {};
};

class SoundCtlTest : public testing::Test
{
protected:
    // Builds the globals the controller works with, and leaves the controller itself to Ctl. The
    // sound files and the home folder come before the manager, and each global is undone in
    // TearDown so that the next test starts from the same state.
    void SetUp() override
    {
        ResetLogAndHome();
        ResetSoundTable();
        g_realism.Reset();
        g_realism.SetFlag(CRealismSettings::CREW_VOICES_TRANSLATED, false);
        // Every table sound as a half-second tone; crew phrases only where
        // a test puts them.
        for (int id = 1; id < SOUND_ID_COUNT; ++id)
            if (!(c_aSounds[id].m_uFlags & SOUND_CTL_FLAG_VOICE))
                m_home.Write(std::string("SFX/fx/") + c_aSounds[id].m_sName + ".wav",
                    ToneWave(22050, 11025, 220, 4000));
        // An empty file is enough here: only its path is used, as the program path from which the
        // home folder is worked out.
        m_home.Write("Sim", "");
        ASSERT_TRUE(PPath::InitHomeFromProgram((m_home / "Sim").c_str()));
        g_pConfig = new PConfig;
        g_pConfig->m_nDSoundMaster = 256;
        g_pConfig->m_nDSoundEffects = 255;
        g_pConfig->m_nDSoundVoice = 255;
        g_pClock = new PClock;
        // Game time now moves only when a test calls PClock::Step, so time limits can be checked
        // to the millisecond however slowly the test runs.
        PClock::SetStepped(true);
        m_mgr = new RecordingSoundMgr;
        g_pSoundMgr = m_mgr;
        ASSERT_TRUE(m_mgr->IsReady());
        m_mgr->StartPrimary();
    }
    void TearDown() override
    {
        // The controller goes first, while the manager, clock and settings it was working with
        // still exist. Deleting a null pointer does nothing, so a test that never called Ctl ends
        // here as well.
        delete m_ctl;
        m_ctl = nullptr;
        delete m_mgr;
        g_pSoundMgr = nullptr;
        PClock::SetStepped(false);
        delete g_pClock;
        g_pClock = nullptr;
        delete g_pConfig;
        g_pConfig = nullptr;
        ResetSoundTable();
        g_realism.Reset();
        CloseLog();
    }

    // Makes the controller on first use, so a test can arrange the world, files and settings
    // before it exists. A test that deletes m_ctl and sets it to null gets a fresh one, with an
    // empty voice queue, from its next call.
    CSoundCtl& Ctl()
    {
        if (!m_ctl)
            m_ctl = new CSoundCtl(&m_world);
        return *m_ctl;
    }
    // One frame with the calls it made.
    void Frame()
    {
        // Clearing before the update makes Started and Last speak of this frame alone. Calls a
        // test makes on the controller before Frame are wiped from the record, while those made
        // after it are added to it.
        m_mgr->calls.clear();
        Ctl().Update();
    }

    TempFolder m_home;
    RecordingSoundMgr* m_mgr = nullptr;
    CSoundCtl* m_ctl = nullptr;
    FakeWorld m_world;
};

TEST_F(SoundCtlTest, LevelFollowsPlayerSettingsAndAmbientScale)
{
    struct Case
    {
        int effects, voice, scale, id, volume, level;
    } cases[] = {
        { 200, 255, 160, 14, 0, 125 }, // default 256 scaled to 160, then 200/255
        { 255, 255, 256, 3, 128, 128 }, // a given volume replaces the default
        { 200, 255, 80, 16, 0, 200 }, // unscaled row
        { 255, 100, 80, 38, 0, 100 }, // a voice row takes the voice setting
        { 255, 255, 160, 1, 0, 0 }, // a row with default volume 0
    };
    for (const Case& c : cases) {
        g_pConfig->m_nDSoundEffects = c.effects;
        g_pConfig->m_nDSoundVoice = c.voice;
        Ctl().m_nAmbientScale = c.scale;
        // A volume of 0 asks for the row's own default. In the first case 256 * 160 / 256 = 160,
        // and 160 * 200 / 255 = 125.49, which is expected as 125: the fraction is dropped.
        EXPECT_EQ(Ctl().GetLevel(c.id, c.volume), c.level) << "row " << c.id;
    }

    // Inside the hull the scale is 160: the hull's ambience starts at 125.
    g_pConfig->m_nDSoundEffects = 200;
    // A new controller starts no loops until Resume is called. Tests that leave it out, such as
    // the one for scheduled sounds, see no ambience in their lists.
    Ctl().Resume();
    Frame();
    const RecordingSoundMgr::Call* play = m_mgr->Last("Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->name, "sub_inter_ambient_L");
    EXPECT_EQ(play->value, 125);
}

TEST_F(SoundCtlTest, PositionalRowsCannotPlayFlatAndOnlyCrewSpeak)
{
    // The expected text is the condition that stops the call. Row 2 has the 3D flag and is refused
    // by Play, row 3 lacks it and is refused by Play3D, and 43 lies outside the speaker rows from
    // SOUND_ID_VOICE_CAPTAIN to SOUND_ID_VOICE_ENG.
    EXPECT_FATAL(Ctl().Play(2, 0), "(c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) != 0");
    EXPECT_FATAL(Ctl().Play3D(3, RVector3()), "(c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) == 0");
    EXPECT_FATAL(Ctl().QueueVoice(43, 1), "eID < SOUND_ID_VOICE_CAPTAIN || eID > SOUND_ID_VOICE_ENG");
}

TEST_F(SoundCtlTest, PhraseQueuedTwiceIsSpokenOnceFromTheLanguageFolder)
{
    struct Case
    {
        bool translated;
        const char* folder;
    } cases[] = { { false, "German" }, { true, "English" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        m_home.Write(std::string("SFX/") + c.folder + "/Cap012.wav", ToneWave(22050, 2205, 300, 4000));
        g_realism.SetFlag(CRealismSettings::CREW_VOICES_TRANSLATED, c.translated);
        delete m_ctl;
        m_ctl = nullptr;
        Ctl().QueueVoice(38, 12);
        Ctl().QueueVoice(38, 12);
        // The second request has the same speaker and phrase as the one waiting, so it adds no
        // entry. The next frame takes the phrase off the queue as it starts it, which leaves the
        // count at 0.
        EXPECT_EQ(Ctl().GetVoiceQueueCount(), 1);
        Frame();
        EXPECT_EQ(m_mgr->Started(), std::vector<std::string> { "Cap012" });
        EXPECT_EQ(Ctl().GetVoiceQueueCount(), 0);
        // Without this the German recording would still be there in the English pass, and hearing
        // Cap012 would no longer prove which folder it came from.
        std::remove((m_home / (std::string("SFX/") + c.folder + "/Cap012.wav")).c_str());
    }
}

TEST_F(SoundCtlTest, VoiceQueueDropsPhrasesWhenFullOrTheBoatIsLost)
{
    // Ten different phrases are offered, so none is dropped as a repeat. Entry 7 still holding
    // phrase 7 shows that phrases which do not fit are turned away and do not push out earlier
    // ones.
    for (int phrase = 0; phrase < 10; ++phrase)
        Ctl().QueueVoice(40, phrase);
    EXPECT_EQ(Ctl().GetVoiceQueueCount(), CSoundCtl::VOICE_QUEUE_COUNT);
    EXPECT_EQ(Ctl().GetVoiceEntry(7).m_nPhrase, 7);

    delete m_ctl;
    m_ctl = nullptr;
    // The controller made here starts with an empty queue, so a count of 0 means that QueueVoice
    // refused the phrase in that game state.
    for (int state : { 3, 4, 5 }) {
        m_world.gameState = state;
        Ctl().QueueVoice(41, 1);
        EXPECT_EQ(Ctl().GetVoiceQueueCount(), 0) << "state " << state;
    }
}

TEST_F(SoundCtlTest, QuietSoundStaysLoadedForTwoSeconds)
{
    // Replaces the half-second tone with 220 samples at 22050 Hz, about 10 ms, so the wait below
    // is short.
    m_home.Write("SFX/fx/torp_fire_L.wav", ToneWave(22050, 220, 440, 4000));
    ASSERT_GT(Ctl().Play(5, 0), 0);
    ASSERT_NE(c_aSounds[5].m_pSound, nullptr);
    // Playback runs in real time although PClock is stepped, so this wait uses the system's steady
    // clock. It gives up after 5 seconds, which keeps a sound that never ends from hanging the
    // test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (
        g_pSoundMgr->IsSoundPlaying(c_aSounds[5].m_pSound) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_pSoundMgr->Update();
    }
    // This frame finds the sound finished before the clock moves. At exactly 2.0 s the row must
    // still be loaded and at 2.002 s it must be gone, so the limit is more than 2000 ms, not 2000
    // ms or more.
    Frame();
    PClock::Step(2.0);
    Frame();
    EXPECT_NE(c_aSounds[5].m_pSound, nullptr) << "unloaded at 2000 ms";
    PClock::Step(0.002);
    Frame();
    EXPECT_EQ(c_aSounds[5].m_pSound, nullptr) << "still loaded after 2000 ms";
    // It loads again on the next play.
    EXPECT_GT(Ctl().Play(5, 0), 0);
}

TEST_F(SoundCtlTest, ScheduledSoundsPlayWhenTheirTimeComes)
{
    // Row 5 is due at once and the other two in 2 seconds. Frame clears the record before it
    // updates, so the empty list below covers only what Update starts.
    Ctl().ScheduleSound(m_world.time, 5);
    Ctl().ScheduleSound(m_world.time + 2.0f, 3);
    Ctl().ScheduleVoice(m_world.time + 2.0f, 40, 0);
    Frame();
    EXPECT_TRUE(m_mgr->Started().empty());
    // The time goes from 100 to 102, exactly the scheduled moment, so a sound is due when its time
    // is reached and not only once it has passed. The phrase file is written just before that
    // frame, as it is not needed until the phrase is spoken.
    m_world.time += 2.0f;
    m_home.Write("SFX/German/Second000.wav", ToneWave(22050, 2205, 300, 4000));
    Frame();
    EXPECT_EQ(m_mgr->Started(), (std::vector<std::string> { "multi_antiair_guns_L", "Second000" }));

    // StopSound drops what waits for that row.
    Ctl().ScheduleSound(m_world.time + 1.0f, 4);
    Ctl().StopSound(4);
    m_world.time += 1.0f;
    Frame();
    EXPECT_TRUE(m_mgr->Started().empty());
}

TEST_F(SoundCtlTest, AmbienceFollowsWhereThePlayerListens)
{
    struct Case
    {
        int outside, environment, seaState;
        const char* ambient;
    } cases[] = {
        { 0, 0, 1, "sub_inter_ambient_L" },
        { 1, 0, 2, "sea_calm_L" },
        { 1, 0, 3, "sea_medium_L" },
        { 1, 0, 5, "sea_medium_L" },
        { 1, 0, 6, "sea_heavy_L" },
        { 1, 1, 6, "sea_underwater_L" },
        { 1, 2, 6, "torp_loop_L" },
        { 2, 0, 1, "station_soundroom_ambient_L" },
    };
    Ctl().Resume();
    // One controller goes through all the rows, so each row also tests the change from the one
    // before. Between sea states 3 and 5 the sound is the same and must simply still be playing.
    for (const Case& c : cases) {
        Ctl().SetOutside(c.outside);
        Ctl().SetEnvironment(c.environment);
        m_world.seaState = c.seaState;
        Frame();
        const CSoundCtl::LoopSlot& slot = Ctl().GetLoopSlot(CSoundCtl::SLOT_AMBIENT);
        EXPECT_STREQ(c_aSounds[slot.m_nSound].m_sName, c.ambient) << c.outside << c.environment << c.seaState;
        EXPECT_GT(slot.m_nPlayId, 0);
    }
}

TEST_F(SoundCtlTest, BridgeReplacesHullAmbienceAndSilencesPropellers)
{
    m_world.AddUnit(UNIT_TYPE_MERCHANT, 300.0f, 0.0f);
    Ctl().Resume();
    Frame();
    EXPECT_EQ(m_mgr->Started(), (std::vector<std::string> { "boat_screws_merch_L", "sub_inter_ambient_L" }));
    // The id is kept now because the slot drops it in the next frame. With it the test can ask the
    // manager whether the sound really stopped, besides checking that the slot was emptied.
    int screwsPlay = Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS).m_nPlayId;
    ASSERT_GT(screwsPlay, 0);

    Ctl().SetOutside(1);
    m_world.seaState = 4;
    Frame();
    EXPECT_EQ(m_mgr->Started(), std::vector<std::string> { "sea_medium_L" });
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(screwsPlay));
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS).m_nPlayId, 0);
}

TEST_F(SoundCtlTest, NearerShipTakesTheFarthestPropellerSlot)
{
    // The ships lie 500, 1500 and 1000 metres away and take the three propeller slots in the order
    // they were added. The farthest therefore sits in the middle slot, so the slot given up later
    // is chosen by distance and not by position.
    m_world.AddUnit(UNIT_TYPE_MERCHANT, 500.0f, 0.0f);
    m_world.AddUnit(UNIT_TYPE_MERCHANT, 0.0f, 1500.0f);
    m_world.AddUnit(UNIT_CAT_SHIP | 0x3000, 1000.0f, 0.0f);
    Ctl().Resume();
    Frame();
    const void* far = m_world.units[1].m_pUnit;
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS + 1).m_pOwner, far);
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS + 2).m_nSound, SOUND_ID_SCREWS_WAR);

    // A fourth, nearer ship; the three keep their slots meanwhile.
    m_world.AddUnit(UNIT_TYPE_TANKER, 0.0f, -200.0f);
    // The tanker at 200 metres is nearer than the merchant at 1500, so it takes over that slot.
    // Both use the same loop, so only the owner changes and no new sound is started.
    Frame();
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS + 1).m_pOwner, m_world.units[3].m_pUnit);
    // The same propeller loop goes on, now on the tanker.
    EXPECT_TRUE(m_mgr->Started().empty());
    EXPECT_GT(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS + 1).m_nPlayId, 0);

    // Ships stopped or wrecked are not heard; a removed one gives up its slot.
    m_world.units[0].m_fHealth = 0.01f;
    Frame();
    for (int slot = CSoundCtl::SLOT_SCREWS; slot < CSoundCtl::SLOT_SCREWS + 3; ++slot)
        EXPECT_NE(Ctl().GetLoopSlot(slot).m_pOwner, m_world.units[0].m_pUnit) << "slot " << slot;
    // No frame runs between this call and the check, so the slot must be released at once, before
    // the controller could meet the removed unit again.
    Ctl().OnUnitRemoved(m_world.units[2].m_pUnit);
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_SCREWS + 2).m_nPlayId, 0);
}

TEST_F(SoundCtlTest, AircraftAreHeardOnlyTopsideAboveWater)
{
    m_world.AddUnit(UNIT_CAT_AIRCRAFT | 0x2000, 800.0f, 800.0f);
    Ctl().Resume();
    Ctl().SetOutside(1);
    Frame();
    EXPECT_EQ(m_mgr->Started(), (std::vector<std::string> { "aircraft_fighter_L", "sea_calm_L" }));
    // The listener is still outside and the aircraft has not moved. Going under water is enough to
    // silence it.
    Ctl().SetEnvironment(1);
    Frame();
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_AIRCRAFT).m_nPlayId, 0);
}

TEST_F(SoundCtlTest, SonarPointingAsternHearsOnlyOwnPropellers)
{
    m_world.telegraphStopped = false;
    m_world.sweep = 0.5f;
    m_world.bowOffset = 3.14159265f;
    m_world.sonarBearing = 3.14159265f;
    SSoundContact contact;
    contact.m_unit.m_pUnit = &m_world.tags[9];
    contact.m_unit.m_uType = UNIT_TYPE_MERCHANT;
    // The contact lies dead astern, exactly where the sonar points, so its bearing alone would
    // make it audible. Both contact slots must stay silent all the same, because the boat's own
    // propellers are heard there.
    contact.m_unit.m_vPosition = RVector3(0.0f, 0.0f, -2000.0f);
    contact.m_uFlags = 0x200;
    contact.m_bHasReport = true;
    contact.m_fReportValue = 1.0f;
    m_world.contacts.push_back(contact);
    Ctl().Resume();
    Ctl().SetOutside(2);
    Frame(); // the engine room starts
    Frame();
    // Own engine 1 is electric and 2 is diesel. With the diesels off, the propellers heard through
    // the sonar are the electric ones.
    EXPECT_EQ(Ctl().GetOwnEngine(), 1);
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_OWN_SCREWS).m_nSound, SOUND_ID_SONAR_ELECTRIC);
    EXPECT_GT(Ctl().GetLoopSlot(CSoundCtl::SLOT_OWN_SCREWS).m_nPlayId, 0);
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_CONTACTS).m_nPlayId, 0);
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_CONTACTS + 1).m_nPlayId, 0);
}

TEST_F(SoundCtlTest, ContactLevelFallsOffTheSonarBearing)
{
    struct Case
    {
        float offset;
        bool heard;
        int level;
    } cases[] = {
        { 0.07f, true, 160 }, // level 0.625
        { 0.0f, true, 256 },
        { 0.1405f, false, 0 },
        { 0.5f, false, 0 },
    };
    Ctl().Resume();
    Ctl().SetOutside(2);
    // The sonar bearing stays at 0 and the controller is kept, so the third row also checks that a
    // loop already playing stops once the contact leaves the beam. The edge lies somewhere between
    // 0.07 and 0.1405 radians.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        m_world.contacts.clear();
        SSoundContact contact;
        contact.m_unit.m_pUnit = &m_world.tags[9];
        contact.m_unit.m_uType = UNIT_TYPE_TORPEDO;
        // Every contact is 3000 metres away and only the angle differs, so distance cannot explain
        // a change in level. An offset of 0.07 gives about x = 210 and z = 2993.
        contact.m_unit.m_vPosition
            = RVector3(3000.0f * std::sin(c.offset), 0.0f, 3000.0f * std::cos(c.offset));
        contact.m_uFlags = 0x200;
        contact.m_bHasReport = true;
        contact.m_fReportValue = 1.0f;
        m_world.contacts.push_back(contact);
        Frame();
        const CSoundCtl::LoopSlot& slot = Ctl().GetLoopSlot(CSoundCtl::SLOT_CONTACTS);
        EXPECT_EQ(slot.m_nPlayId > 0, c.heard);
        if (c.heard) {
            EXPECT_EQ(slot.m_nSound, SOUND_ID_SONAR_TORPEDO);
            // The slot keeps its level as a fraction of 1: 0.625 * 256 = 160. The tolerance of 1
            // allows for rounding in the angle.
            EXPECT_NEAR(slot.m_fValue * 256.0f, float(c.level), 1.0f);
        }
    }
}

TEST_F(SoundCtlTest, ScrewSoundOfEachKindOfUnit)
{
    struct Case
    {
        uint32_t type;
        bool diesel;
        int sound;
    } cases[] = {
        { 0x800000, false, 23 },
        { 0x801000, true, 24 },
        { UNIT_TYPE_REPLENISHMENT, false, 25 },
        { UNIT_TYPE_MERCHANT, false, 25 },
        { UNIT_TYPE_TANKER, false, 25 },
        { UNIT_TYPE_TORPEDO, false, 27 },
        { UNIT_CAT_SHIP | 0x3000, false, 26 },
    };
    for (const Case& c : cases) {
        SSoundUnit u;
        u.m_uType = c.type;
        u.m_bDieselRunning = c.diesel;
        EXPECT_EQ(CSoundCtl::GetScrewSound(u), c.sound) << std::hex << c.type;
    }

    // A boat whose plant has one engine, stopped, is heard as electric.
    SUnit boat(UNIT_CAT_SUBMARINE, 7, "U-7", "U7");
    boat.m_uType = 0x800000;
    auto* plant = new SPropSeaDieselElec(&boat, 1);
    plant->m_aEngineMode[0] = ENGINE_MODE_ELECTRIC;
    boat.m_pPropulsion = plant;
    // DescribeUnit is taken from the game's own sound world here, because the one in FakeWorld
    // returns an empty unit whatever it is given.
    EXPECT_EQ(CSoundCtl::GetScrewSound(GetGameSoundWorld()->DescribeUnit(&boat)), SOUND_ID_SONAR_ELECTRIC);
    // The boat lives until the end of the test, so it must let go of the plant before the plant is
    // deleted; otherwise its destructor would run with a dangling pointer.
    boat.m_pPropulsion = nullptr;
    delete plant;
}

TEST_F(SoundCtlTest, EngineRoomPitchFollowsSpeed)
{
    struct Case
    {
        bool diesels;
        float speed, maxDiesel, maxElectric;
        int pitch;
        const char* sound;
    } cases[] = {
        { true, 4.0f, 8.0f, 4.0f, 0, "sub_diesel_int_L" },
        { false, 4.0f, 8.0f, 4.0f, 100, "sub_electric_int_L" },
        { false, 9.0f, 8.0f, 4.0f, 100, "sub_electric_int_L" },
        { true, 4.0f, 0.0f, 4.0f, -100, "sub_diesel_int_L" },
    };
    // With the telegraph stopped there is no engine room sound, and so no pitch to look at.
    m_world.telegraphStopped = false;
    Ctl().Resume();
    for (const Case& c : cases) {
        m_world.diesels = c.diesels;
        m_world.speed = c.speed;
        m_world.maxDiesel = c.maxDiesel;
        m_world.maxElectric = c.maxElectric;
        Frame();
        // Frame has just cleared the record, so a pitch must be set in every frame. The third row
        // shows this, with the same engine and the same pitch as the second.
        const RecordingSoundMgr::Call* pitch = m_mgr->Last("SetPitch");
        ASSERT_NE(pitch, nullptr);
        EXPECT_EQ(pitch->value, c.pitch) << c.speed << "/" << c.maxDiesel;
        EXPECT_EQ(Ctl().GetOwnEngine(), c.diesels ? 2 : 1);
        EXPECT_STREQ(c_aSounds[Ctl().GetLoopSlot(CSoundCtl::SLOT_ENGINE).m_nSound].m_sName, c.sound);
    }
}

TEST_F(SoundCtlTest, FireAndFloodingAreHeardInsideTheHull)
{
    m_world.fire = 1;
    m_world.flooding = 1;
    Ctl().Resume();
    Frame();
    EXPECT_EQ(m_mgr->Started(),
        (std::vector<std::string> { "damage_fire_L", "damage_flood_L", "sub_inter_ambient_L" }));
    m_world.fire = 0;
    Frame();
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_DAMAGE).m_nPlayId, 0);
    EXPECT_GT(Ctl().GetLoopSlot(CSoundCtl::SLOT_DAMAGE + 1).m_nPlayId, 0);
    // The flooding goes on, but outside the hull it is not heard.
    Ctl().SetOutside(1);
    Frame();
    EXPECT_EQ(Ctl().GetLoopSlot(CSoundCtl::SLOT_DAMAGE + 1).m_nPlayId, 0);
}

TEST_F(SoundCtlTest, NothingLoopsWhilePaused)
{
    m_world.telegraphStopped = false;
    m_world.fire = 1;
    m_world.flooding = 1;
    m_world.AddUnit(UNIT_TYPE_MERCHANT, 300.0f, 0.0f);
    Ctl().Resume();
    Frame();
    // The five are the engine room, the merchant's propellers, the fire, the flooding and the
    // hull's ambience.
    EXPECT_EQ(m_mgr->Started().size(), 5u);
    Ctl().Pause();
    Frame();
    EXPECT_TRUE(m_mgr->Started().empty());
    for (int slot = 0; slot < CSoundCtl::LOOP_SLOT_COUNT; ++slot)
        EXPECT_EQ(Ctl().GetLoopSlot(slot).m_nPlayId, 0) << "slot " << slot;
    // A ping topside above water is not heard; under water it is.
    Ctl().SetOutside(1);
    // The controller is still paused, so pausing holds back the loops but not a ping. No frame
    // runs between the two pings, so one entry in the list means that just one of them was played.
    Ctl().PlaySonarPing(RVector3(0, 0, 1000));
    Ctl().SetEnvironment(1);
    Ctl().PlaySonarPing(RVector3(0, 0, 1000));
    EXPECT_EQ(m_mgr->Started(), std::vector<std::string> { "sonarping_L" });
}

} // namespace
