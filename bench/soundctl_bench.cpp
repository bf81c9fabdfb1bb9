// The sim's sound scene once a frame with a busy sea: 256 units around the
// boat (merchants, escorts and aircraft) and 100 heard sonar contacts, on
// the null audio device with the staged game's sounds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "sim/sound/CSoundCtl.h"
#include "world/SUnit.h"

namespace {

// Times CSoundCtl::Update against a made-up world of fixed size. BusySea answers the sound
// control's queries from constants and from vectors filled once in its constructor; after that
// only its clock and sonar bearing move. The benchmark puts the config, the clock and the sound
// manager into their globals, then each frame steps the clock, advances the sea and updates the
// sound control, and at the end deletes the globals in reverse order.
class BusySea : public ISoundWorld
{
public:
    BusySea(int unitCount, int contactCount)
    {
        // The tags only lend their addresses as unit identities. They are sized in full before the
        // first address is taken, since a later resize could move the storage and leave m_pUnit
        // pointers dangling. With 256 units and 100 contacts, tags 0 to 255 go to units and 256 to
        // 355 to contacts.
        m_aTags.resize(static_cast<size_t>(unitCount + contactCount));
        for (int i = 0; i < unitCount; ++i) {
            SSoundUnit unit;
            unit.m_pUnit = &m_aTags[static_cast<size_t>(i)];
            // The aircraft test comes first and wins: unit 24, divisible by 8 and 3, is an
            // aircraft, unit 9 a ship, unit 10 a merchant.
            unit.m_uType = i % 8 == 0 ? (UNIT_CAT_AIRCRAFT | 0x2000)
                : i % 3 == 0          ? (UNIT_CAT_SHIP | 0x3000)
                                      : UNIT_TYPE_MERCHANT;
            const float angle = static_cast<float>(i) * 0.37f;
            // The units lie on a spiral around the origin, each 40 farther out than the one
            // before: unit 0 at 300, unit 255 at 10500.
            const float range = 300.0f + 40.0f * static_cast<float>(i);
            unit.m_vPosition = RVector3(range * std::sin(angle), 0.0f, range * std::cos(angle));
            unit.m_bHasPropulsion = true;
            unit.m_fThrottle = 0.5f + 0.5f * static_cast<float>(i % 2);
            m_aUnits.push_back(unit);
        }
        for (int i = 0; i < contactCount; ++i) {
            SSoundContact contact;
            // Contacts copy the units in turn and wrap round when they outnumber them, so contacts
            // need at least one unit. The tag set next keeps a contact's identity apart from that
            // of the unit it copies.
            contact.m_unit = m_aUnits[static_cast<size_t>(i) % m_aUnits.size()];
            contact.m_unit.m_pUnit = &m_aTags[static_cast<size_t>(unitCount + i)];
            contact.m_uFlags = 0x200;
            contact.m_bHasReport = i % 2 == 0;
            contact.m_fReportValue = 1.0f;
            m_aContacts.push_back(contact);
        }
    }

    float GetMissionTime() override { return m_fTime; }
    int32_t GetGameState() override { return 0; }
    bool HasBoat() override { return true; }
    SSoundUnit GetBoat() override { return m_boat; }
    int32_t GetSeaState() override { return 3; }
    bool IsTelegraphStopped() override { return false; }
    bool AreDieselsRunning() override { return false; }
    float GetBoatSpeed() override { return 3.0f; }
    float GetMaxSpeedDiesel() override { return 8.0f; }
    float GetMaxSpeedElectric() override { return 4.0f; }
    float GetSonarSweepBearing() override { return m_fSweep; }
    float GetSonarBearing() override { return m_fSweep; }
    float GetSonarBowOffset() override { return 0.0f; }
    int32_t GetSystemDamage(int32_t) override { return 0; }
    float GetFloodLevel() override { return 0.0f; }
    bool HasWorld() override { return true; }
    int32_t GetUnitCount() override { return static_cast<int32_t>(m_aUnits.size()); }
    // The index is not checked, so it must lie from 0 to GetUnitCount() - 1.
    bool GetUnit(int32_t index, SSoundUnit& out) override
    {
        out = m_aUnits[static_cast<size_t>(index)];
        return true;
    }
    int32_t GetContactCount() override { return static_cast<int32_t>(m_aContacts.size()); }
    bool GetContact(int32_t index, SSoundContact& out) override
    {
        out = m_aContacts[static_cast<size_t>(index)];
        return true;
    }
    float GetUnitHealth(const void*) override { return 1.0f; }
    SSoundUnit DescribeUnit(SUnit*) override { return SSoundUnit(); }

    // One frame on: the clock and the sonar's sweep move on.
    void Advance(float seconds)
    {
        m_fTime += seconds;
        // The sweep turns half a radian a second and wraps at a full circle: at 1/30 s a frame,
        // one turn takes about 377 frames.
        m_fSweep = std::fmod(m_fSweep + seconds * 0.5f, 6.2831853f);
    }

private:
    float m_fTime = 100.0f;
    float m_fSweep = 0.0f;
    SSoundUnit m_boat;
    std::vector<SSoundUnit> m_aUnits;
    std::vector<SSoundContact> m_aContacts;
    std::vector<char> m_aTags;
};

void BM_SoundCtlUpdate(benchmark::State& state)
{
    setenv("KV_AUDIO", "null", 1);
    g_bLogEnabled = false;
    const std::string home = std::string(KV_GAME_DIR) + "/Sim/Sim";
    PPath::InitHomeFromProgram(home.c_str());
    g_pConfig = new PConfig;
    g_pConfig->m_nDSoundChan2D = 8;
    g_pConfig->m_nDSoundChan3D = 8;
    g_pConfig->m_nDSoundMaster = 200;
    g_pConfig->m_nDSoundEffects = 200;
    g_pConfig->m_nDSoundVoice = 200;
    PClock::SetStepped(true);
    g_pClock = new PClock;
    g_pSoundMgr = new PSoundMgr(8, 8);
    g_pSoundMgr->StartPrimary();
    ResetSoundTable();
    {
        // The block ends the sound control first, then the sea it points to, and both before the
        // sound manager and the clock are deleted.
        BusySea sea(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        CSoundCtl ctl(&sea);
        ctl.Resume();
        // In the sonar room: screws, contacts and the engine room all sound.
        ctl.SetOutside(2);
        for (auto _ : state) {
            // Clock and sea take the same 1/30 s step, so simulated time does not depend on how
            // fast the loop runs.
            PClock::Step(1.0 / 30.0);
            sea.Advance(1.0f / 30.0f);
            ctl.Update();
        }
        state.SetLabel(std::to_string(state.range(0)) + " units, " + std::to_string(state.range(1))
            + " heard contacts, sonar room");
    }
    ResetSoundTable();
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    delete g_pClock;
    g_pClock = nullptr;
    PClock::SetStepped(false);
    delete g_pConfig;
    g_pConfig = nullptr;
}

} // namespace

// With no fixed iteration count the library may call the function several times, so each call has
// to build and clear its globals anew.
BENCHMARK(BM_SoundCtlUpdate)->Args({ 256, 100 })->Unit(benchmark::kMicrosecond);
