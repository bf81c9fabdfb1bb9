/*
 * Plays the game's effects, crew voices and looping background sounds from one table whose index
 * is the sound id. Play, Play3D and Play3DOwned load a row's sound on first use and hand it to the
 * sound manager; Update later unloads sounds that have been idle too long. Continuous sounds live
 * in a fixed set of loop slots, each remembering its sound, play id and sometimes an owning unit.
 * Update takes a snapshot of the boat first, then runs scheduled sounds, unit, sonar, damage and
 * ambient loops, and finally the voice queue. The table is global, so it outlives any one
 * controller.
 */
#include "sim/sound/CSoundCtl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "sim/realism/CRealismSettings.h"
#include "world/SUnit.h"

// The destructor clears this pointer only when it still refers to the object being destroyed.
CSoundCtl* g_pSoundCtl = nullptr;

// Indexed by sound id minus SOUND_ID_VOICE_CAPTAIN, so the order must match the voice rows in the
// table. UpdateVoices needs this separate copy because it overwrites the row's own name with the
// finished file name.
const char* const c_aVoiceFormats[5] = { "Cap%03d", "First%03d", "Second%03d", "Chief%03d", "Eng%03d" };

namespace {

constexpr uint32_t L = SOUND_CTL_FLAG_LOOP;
constexpr uint32_t P = SOUND_CTL_FLAG_3D;
constexpr uint32_t E = SOUND_CTL_FLAG_ENGINE_ROOM;
constexpr uint32_t U = SOUND_CTL_FLAG_UNSCALED;
constexpr uint32_t V = SOUND_CTL_FLAG_VOICE;

// The pristine rows, in sound id order: inserting or moving one shifts the ids of those after it,
// and c_aAmbientRows, which holds plain row numbers, must follow. Row 0 is the empty entry that
// stands for no sound. The same file may appear in several rows, once as a positioned sound and
// once as a flat one for the sonar.
const SSoundRow c_aSoundsAtStart[SOUND_ID_COUNT] = {
    { "", nullptr, 0, 0, 0, 0, 0.0f, 0.0f, 0 },
    { "gun_deck_01_L", nullptr, 0, 7, 0, P, 100.0f, 7000.0f, 0 },
    { "aircraft_fighter_L", nullptr, 0, 5, 0, L | P, 300.0f, 14000.0f, 0 },
    { "multi_antiair_guns_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "boat_gun_40mm_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "torp_fire_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "boat_small_impact_L", nullptr, 256, 7, 0, P, 500.0f, 2000.0f, 0 },
    { "boat_impact_L", nullptr, 256, 7, 0, P, 1500.0f, 7000.0f, 0 },
    { "explo_bomb_01_L", nullptr, 0, 7, 0, P, 1500.0f, 7000.0f, 0 },
    { "explo_torp_impact_L", nullptr, 0, 5, 0, P, 300.0f, 4000.0f, 0 },
    { "explo_dc_close_L", nullptr, 0, 5, 0, P, 300.0f, 4000.0f, 0 },
    { "gun_fast_20mm_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "explo_splash_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "sea_calm_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "sub_inter_ambient_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "torp_loop_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "station_soundroom_ambient_L", nullptr, 256, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "sub_electric_int_L", nullptr, 256, 5, 0, L | E, 0.0f, 0.0f, 0 },
    { "sub_diesel_int_L", nullptr, 256, 5, 0, L | E, 0.0f, 0.0f, 0 },
    { "sub_electric_ext_L", nullptr, 0, 5, 0, L | P, 50.0f, 1000.0f, 0 },
    { "sub_diesel_ext_L", nullptr, 0, 5, 0, L | P, 100.0f, 2000.0f, 0 },
    { "boat_screws_merch_L", nullptr, 0, 5, 0, L | P, 100.0f, 2000.0f, 0 },
    { "boat_screws_war_L", nullptr, 0, 5, 0, L | P, 100.0f, 2000.0f, 0 },
    { "sub_electric_ext_L", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "sub_diesel_ext_L", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "boat_screws_merch_L", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "boat_screws_war_L", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "torp_screws_L", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "KV_SFX_01", nullptr, 0, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "sonarping_L", nullptr, 0, 5, 0, P, 1000.0f, 8000.0f, 0 },
    { "aground", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_creak_01_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_creak_02_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_creak_03_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_collision_L", nullptr, 0, 5, 0, P, 100.0f, 1000.0f, 0 },
    { "sub_ballast_02_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "sub_periscope_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "damage_impact_01_L", nullptr, 256, 5, 0, 0, 0.0f, 0.0f, 0 },
    { "Cap%03d", nullptr, 256, 5, 0, U | V, 0.0f, 0.0f, 0 },
    { "First%03d", nullptr, 256, 5, 0, U | V, 0.0f, 0.0f, 0 },
    { "Second%03d", nullptr, 256, 5, 0, U | V, 0.0f, 0.0f, 0 },
    { "Chief%03d", nullptr, 256, 5, 0, U | V, 0.0f, 0.0f, 0 },
    { "Eng%03d", nullptr, 256, 5, 0, U | V, 0.0f, 0.0f, 0 },
    { "damage_crush_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_creakrandom_01_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_creakrandom_02_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_gen_01_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_gen_02_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_gen_03_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "sub_ballast_01_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "sub_dive_crash_L", nullptr, 256, 5, 0, U, 0.0f, 0.0f, 0 },
    { "damage_fire_L", nullptr, 256, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "damage_flood_L", nullptr, 256, 5, 0, L | U, 0.0f, 0.0f, 0 },
    { "boat_breakup_L", nullptr, 0, 5, 0, P, 100.0f, 3000.0f, 0 },
    { "sea_underwater_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "sea_medium_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "sea_heavy_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "gun_slow_20mm_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "gun_fast_20mm_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
    { "gun_fast_37mm_L", nullptr, 256, 5, 0, L, 0.0f, 0.0f, 0 },
};

// The rows that share the two ambient and engine-room channels.
const int32_t c_aAmbientRows[] = { 13, 14, 15, 16, 17, 18, 54, 55, 56 };

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.283185f;
// Health below this counts as wrecked; such units lose their loop slots and are given no new ones.
constexpr float WRECKED = 0.05f;
constexpr int32_t SLOT_STATE_NONE = 9999;

// Without a clock the time stays at 0, so no idle time builds up.
uint32_t Now()
{
    return g_pClock ? g_pClock->GetElapsed() : 0;
}

// Callers pass the text of the condition that was true, that is, the failure itself and not the
// rule that should hold.
[[noreturn]] void Fatal(const char* condition, int line)
{
    FatalError(-1, condition, line, KV_SOURCE_FILE, __TIMESTAMP__);
}

// Id 0 is rejected although the table has a row for it, because 0 marks a free schedule entry or
// an empty choice.
bool ValidId(int32_t id)
{
    return id > 0 && id < SOUND_ID_COUNT;
}

// Squared distances are enough here, since they are only compared with one another; this saves the
// square root.
float DistanceSq(const RVector3& a, const RVector3& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool IsSubmarineType(uint32_t type)
{
    return type == 0x800000 || type == 0x801000 || type == 0x802000;
}

bool IsMerchantType(uint32_t type)
{
    return type == UNIT_TYPE_REPLENISHMENT || type == UNIT_TYPE_MERCHANT || type == UNIT_TYPE_TANKER;
}

} // namespace

// The working copy of the table. It holds the loaded sounds, channel groups, last-use times and
// current voice names, all of which change while the game runs.
SSoundRow c_aSounds[SOUND_ID_COUNT];

namespace {
// Its constructor fills the working table during static initialisation, so the rows are in place
// before main starts.
struct TableInit
{
    TableInit() { std::memcpy(c_aSounds, c_aSoundsAtStart, sizeof c_aSounds); }
} s_tableInit;
} // namespace

// Deletes the loaded sounds, then restores the start rows. The copy also wipes the sound pointers,
// channel groups and voice file names, so the deletes must come first or the pointers would be
// lost.
void ResetSoundTable()
{
    for (int32_t i = 0; i < SOUND_ID_COUNT; ++i)
        delete c_aSounds[i].m_pSound;
    std::memcpy(c_aSounds, c_aSoundsAtStart, sizeof c_aSounds);
}

// Reserves the channel groups and writes their numbers into the rows, which is how Play later
// limits aircraft, splashes, ambience and voices to their own channels. The voice folder is picked
// once here, so a later change of the realism setting does not reach an existing controller.
CSoundCtl::CSoundCtl(ISoundWorld* world)
    : m_pWorld(world ? world : GetGameSoundWorld())
{
    if (g_pSoundMgr) {
        if (g_pConfig)
            g_pSoundMgr->SetMasterVolume(g_pConfig->m_nDSoundMaster);
        // The count is passed by address, so it is set afresh before each reservation instead of
        // relying on its value after the previous call.
        int n = 2;
        m_nGroupAircraft = g_pSoundMgr->ReserveChannels(&n, true);
        // The splash plays as a plain sound, so its channels are plain ones.
        n = 2;
        m_nGroupSplash = g_pSoundMgr->ReserveChannels(&n, false);
        n = 2;
        m_nGroupAmbient = g_pSoundMgr->ReserveChannels(&n, false);
        n = 1;
        m_nGroupVoice = g_pSoundMgr->ReserveChannels(&n, false);
    }
    c_aSounds[SOUND_ID_AIRCRAFT].m_nGroup = m_nGroupAircraft;
    c_aSounds[SOUND_ID_SPLASH].m_nGroup = m_nGroupSplash;
    for (int32_t row : c_aAmbientRows)
        c_aSounds[row].m_nGroup = m_nGroupAmbient;
    for (int32_t row = SOUND_ID_VOICE_CAPTAIN; row <= SOUND_ID_VOICE_ENG; ++row)
        c_aSounds[row].m_nGroup = m_nGroupVoice;
    std::snprintf(m_sLanguage, sizeof m_sLanguage, "%s",
        g_realism.IsSet(CRealismSettings::CREW_VOICES_TRANSLATED) ? "English" : "German");
}

// Sounds are stopped and deleted before their channels are given back. The group numbers are
// zeroed because the table outlives this object and would otherwise keep naming released groups.
CSoundCtl::~CSoundCtl()
{
    for (int32_t id = 1; id < SOUND_ID_COUNT; ++id) {
        ReleaseSound(id);
        c_aSounds[id].m_nGroup = 0;
    }
    if (g_pSoundMgr) {
        for (int32_t group : { m_nGroupAircraft, m_nGroupSplash, m_nGroupAmbient, m_nGroupVoice })
            if (group > 0)
                g_pSoundMgr->ReleaseChannels(group);
    }
    if (g_pSoundCtl == this)
        g_pSoundCtl = nullptr;
}

// Overwrites the row's sound pointer without freeing an old one, so call it only when that pointer
// is null. Returns false, with the pointer still null, if the folder or the sound buffer is not
// available; the next attempt to play then tries to load again.
bool CSoundCtl::LoadSound(int32_t id)
{
    SSoundRow& row = c_aSounds[id];
    // The sound constructors get only a bare name, so the global current path is switched to the
    // sound's folder around them and put back whether or not loading worked.
    const PPath saved = g_pathCurrent;
    PPath folder(g_pathHome);
    bool found = folder.ToSubFolder("SFX")
        && folder.ToSubFolder((row.m_uFlags & SOUND_CTL_FLAG_VOICE) ? m_sLanguage : "fx");
    if (found) {
        g_pathCurrent = folder;
        // The class created here must follow the 3D flag, because Play3D and Play3DOwned cast the
        // pointer to PSound3D on the strength of that flag alone.
        if (row.m_uFlags & SOUND_CTL_FLAG_3D) {
            auto* sound = new PSound3D(row.m_sName, true);
            sound->SetMinMaxDistance(row.m_fMinDistance, row.m_fMaxDistance);
            sound->SetConeOutsideVolume(0);
            row.m_pSound = sound;
        } else {
            row.m_pSound = new PSound(row.m_sName, false, true);
        }
        // An object without a buffer is dropped at once, so a non-null pointer in the table means
        // a sound with data.
        if (!row.m_pSound->HasBuffer()) {
            delete row.m_pSound;
            row.m_pSound = nullptr;
        }
    }
    g_pathCurrent = saved;
    row.m_uLastUse = Now();
    return row.m_pSound != nullptr;
}

// Stops every play of the sound before deleting it, so that the manager is not left playing a
// freed object. The row keeps its name and settings and can be loaded again.
void CSoundCtl::ReleaseSound(int32_t id)
{
    SSoundRow& row = c_aSounds[id];
    if (!row.m_pSound)
        return;
    if (g_pSoundMgr)
        g_pSoundMgr->StopSound(row.m_pSound);
    delete row.m_pSound;
    row.m_pSound = nullptr;
}

// A playing sound has its last-use time renewed, so the unload delay counts from when it was last
// seen playing and long loops are not cut off.
void CSoundCtl::ExpireSound(int32_t id, uint32_t now)
{
    SSoundRow& row = c_aSounds[id];
    if (!row.m_pSound)
        return;
    if (g_pSoundMgr && g_pSoundMgr->IsSoundPlaying(row.m_pSound))
        row.m_uLastUse = now;
    else if (now - row.m_uLastUse > UNLOAD_DELAY_MS)
        ReleaseSound(id);
}

// A volume of 0 means the row's own volume, not silence. The result is scaled by the ambient scale
// out of 256, unless the row is unscaled, and then by the user's setting out of 255. For example,
// volume 256 with ambient scale 160 and effects setting 200 gives 160, then 200 * 160 / 255 = 125.
int32_t CSoundCtl::GetLevel(int32_t id, int32_t volume) const
{
    const SSoundRow& row = c_aSounds[id];
    int32_t v = volume ? volume : row.m_nVolume;
    if (!(row.m_uFlags & SOUND_CTL_FLAG_UNSCALED))
        v = (m_nAmbientScale * v) >> 8;
    int32_t setting = 255;
    if (g_pConfig)
        setting
            = (row.m_uFlags & SOUND_CTL_FLAG_VOICE) ? g_pConfig->m_nDSoundVoice : g_pConfig->m_nDSoundEffects;
    return setting * v / 255;
}

// Starts a flat sound, loading it if needed, and returns its play id, or 0 if nothing was started.
// A row with the 3D flag is a programming error and ends in Fatal.
int32_t CSoundCtl::Play(int32_t eID, int32_t volume)
{
    if (!ValidId(eID))
        return 0;
    if ((c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) != 0)
        Fatal("(c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) != 0", __LINE__);
    SSoundRow& row = c_aSounds[eID];
    if (!row.m_pSound && !LoadSound(eID))
        return 0;
    if (!g_pSoundMgr)
        return 0;
    int32_t id = g_pSoundMgr->Play(row.m_pSound, (row.m_uFlags & SOUND_CTL_FLAG_LOOP) != 0, row.m_nPriority,
        row.m_nGroup, GetLevel(eID, volume), 0);
    // Failure codes are folded into 0, so callers need only test for a positive play id.
    return id > 0 ? id : 0;
}

// Starts a sound at a fixed point. The flag check comes before the cast below and guarantees that
// the loaded object really is a PSound3D.
int32_t CSoundCtl::Play3D(int32_t eID, const RVector3& position)
{
    if (!ValidId(eID))
        return 0;
    if ((c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) == 0)
        Fatal("(c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) == 0", __LINE__);
    SSoundRow& row = c_aSounds[eID];
    if (!row.m_pSound && !LoadSound(eID))
        return 0;
    if (!g_pSoundMgr)
        return 0;
    // The level is a constant 256 and does not pass through GetLevel, so the row volume, ambient
    // scale and effects setting play no part here.
    int32_t id = g_pSoundMgr->Play3D(static_cast<PSound3D*>(row.m_pSound), position.x, position.y, position.z,
        (row.m_uFlags & SOUND_CTL_FLAG_LOOP) != 0, row.m_nPriority, row.m_nGroup, 256);
    return id > 0 ? id : 0;
}

// Like Play3D, but also hands the manager an owner and a velocity, for sounds tied to a moving
// body. The owner may be null, as it is for the sonar ping.
int32_t CSoundCtl::Play3DOwned(int32_t eID, void* owner, const RVector3& position, const RVector3& velocity)
{
    if (!ValidId(eID))
        return 0;
    if ((c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) == 0)
        Fatal("(c_aSounds[eID].m_uFlags & SOUND_CTL_FLAG_3D) == 0", __LINE__);
    SSoundRow& row = c_aSounds[eID];
    if (!row.m_pSound && !LoadSound(eID))
        return 0;
    if (!g_pSoundMgr)
        return 0;
    int32_t id = g_pSoundMgr->Play3DOwned(static_cast<PSound3D*>(row.m_pSound), owner, position, velocity,
        (row.m_uFlags & SOUND_CTL_FLAG_LOOP) != 0, row.m_nPriority, row.m_nGroup, 256);
    return id > 0 ? id : 0;
}

// Ends a single play. Ids of 0 or less are ignored, so callers can pass the id of an empty slot
// without checking.
void CSoundCtl::StopPlaying(int32_t playId)
{
    if (playId > 0 && g_pSoundMgr)
        g_pSoundMgr->Stop(playId);
}

// Ends every play of this sound and also cancels its scheduled entries, which would otherwise
// start it again later. The sound stays loaded until it expires.
void CSoundCtl::StopSound(int32_t id)
{
    if (!ValidId(id))
        return;
    if (c_aSounds[id].m_pSound && g_pSoundMgr)
        g_pSoundMgr->StopSound(c_aSounds[id].m_pSound);
    for (Scheduled& entry : m_aScheduled)
        if (entry.m_nSound == id)
            entry = Scheduled();
}

// The volume goes through GetLevel just as in Play, so 0 again selects the row's volume and a
// changed user setting takes effect on a running sound.
void CSoundCtl::SetPlayVolume(int32_t id, int32_t playId, int32_t volume)
{
    if (ValidId(id) && playId > 0 && g_pSoundMgr)
        g_pSoundMgr->SetVolume(playId, GetLevel(id, volume));
}

// Only future times are accepted: a time equal to or before the mission time is dropped, not
// played at once. The request is also dropped when no entry is free. The id must not be a 3D row,
// because it ends up in Play, which treats that as fatal.
void CSoundCtl::ScheduleSound(float time, int32_t id)
{
    if (!(m_pWorld->GetMissionTime() < time))
        return;
    for (Scheduled& entry : m_aScheduled) {
        if (entry.m_nSound == 0) {
            entry = Scheduled();
            entry.m_nSound = id;
            entry.m_fTime = time;
            return;
        }
    }
}

// Needs a 3D row, since the entry is handed to Play3D when due.
void CSoundCtl::ScheduleSound3D(float time, int32_t id, const RVector3& position)
{
    if (!(m_pWorld->GetMissionTime() < time))
        return;
    for (Scheduled& entry : m_aScheduled) {
        if (entry.m_nSound == 0) {
            entry = Scheduled();
            entry.m_nSound = id;
            entry.m_fTime = time;
            entry.m_vPosition = position;
            entry.m_b3D = true;
            return;
        }
    }
}

// The speaker is itself a sound id, stored in the same field as any other sound. UpdateScheduled
// recognises it by the row's voice flag and queues the phrase instead of playing it directly.
void CSoundCtl::ScheduleVoice(float time, int32_t speaker, int32_t phrase)
{
    if (!(m_pWorld->GetMissionTime() < time))
        return;
    for (Scheduled& entry : m_aScheduled) {
        if (entry.m_nSound == 0) {
            entry = Scheduled();
            entry.m_nSound = speaker;
            entry.m_fTime = time;
            entry.m_nPhrase = phrase;
            return;
        }
    }
}

// Adds a phrase to the end of the queue, or drops it when the queue is full or the same speaker
// and phrase are already waiting. A phrase leaves the queue as it starts, so it can be queued
// again while it is being spoken.
void CSoundCtl::QueueVoice(int32_t eID, int32_t phrase)
{
    // This test comes before the speaker check, so in these states even a bad id is ignored
    // instead of being fatal.
    int32_t state = m_pWorld->GetGameState();
    if (state == 3 || state == 4 || state == 5)
        return;
    if (eID < SOUND_ID_VOICE_CAPTAIN || eID > SOUND_ID_VOICE_ENG)
        Fatal("eID < SOUND_ID_VOICE_CAPTAIN || eID > SOUND_ID_VOICE_ENG", __LINE__);
    if (m_nVoiceCnt >= VOICE_QUEUE_COUNT)
        return;
    for (int32_t i = 0; i < m_nVoiceCnt; ++i)
        if (m_aVoiceQueue[i].m_eID == eID && m_aVoiceQueue[i].m_nPhrase == phrase)
            return;
    m_aVoiceQueue[m_nVoiceCnt].m_eID = eID;
    m_aVoiceQueue[m_nVoiceCnt].m_nPhrase = phrase;
    ++m_nVoiceCnt;
}

// The order matters. The boat snapshot must come first because the later steps measure distances
// from it. Voices come last, so a phrase that falls due in this pass can start at once. Unit and
// sonar sounds run before UpdateAmbient and therefore use the ambient scale and own-engine state
// of the previous pass.
void CSoundCtl::Update()
{
    m_bHaveBoat = m_pWorld->HasBoat();
    if (m_bHaveBoat)
        m_boat = m_pWorld->GetBoat();
    UpdateScheduled();
    uint32_t now = Now();
    for (int32_t id = 1; id < SOUND_ID_COUNT; ++id)
        ExpireSound(id, now);
    UpdateUnitSounds();
    UpdateSonarSounds();
    UpdateDamageSounds();
    UpdateAmbient();
    UpdateVoices();
}

// An entry is copied and freed before it is acted on, so each one fires once, even if its id turns
// out to be invalid or the play fails.
void CSoundCtl::UpdateScheduled()
{
    float now = m_pWorld->GetMissionTime();
    for (Scheduled& entry : m_aScheduled) {
        if (entry.m_nSound == 0 || now < entry.m_fTime)
            continue;
        Scheduled due = entry;
        entry = Scheduled();
        if (!ValidId(due.m_nSound))
            continue;
        if (due.m_b3D)
            Play3D(due.m_nSound, due.m_vPosition);
        else if (c_aSounds[due.m_nSound].m_uFlags & SOUND_CTL_FLAG_VOICE)
            QueueVoice(due.m_nSound, due.m_nPhrase);
        else
            Play(due.m_nSound, 0);
    }
}

// ---- loop slots

bool CSoundCtl::SlotPlaying(int32_t slot)
{
    // More than a query: if the manager no longer knows the play id, the id is cleared here. The
    // slot's sound and owner are left in place, so a slot may name an owner and yet be silent.
    LoopSlot& s = m_aLoops[slot];
    if (s.m_nPlayId <= 0)
        return false;
    int channel = -1;
    if (g_pSoundMgr && g_pSoundMgr->FindSound(s.m_nPlayId, &channel))
        return true;
    s.m_nPlayId = 0;
    return false;
}

// Can be called on every update: if the same sound is already running only its volume changes, so
// the loop does not restart. A different sound, or one that has ended, is stopped and started
// anew. The whole slot is rewritten at the end, which also clears any owner.
void CSoundCtl::SetLoopSound(int32_t slot, int32_t id, int32_t volume)
{
    LoopSlot& s = m_aLoops[slot];
    bool playing = SlotPlaying(slot);
    int32_t playId = s.m_nPlayId;
    if (playing && s.m_nSound == id) {
        SetPlayVolume(id, playId, volume);
    } else {
        if (playing)
            StopPlaying(playId);
        playId = Play(id, volume);
    }
    s = LoopSlot { id, playId, nullptr, SLOT_STATE_NONE, 0.0f };
}

// As SetLoopSound, but volume 256 is used only at the start and a running loop is not adjusted.
// The state is stored with the slot.
void CSoundCtl::SetLoopSoundState(int32_t slot, int32_t state, int32_t id)
{
    LoopSlot& s = m_aLoops[slot];
    bool playing = SlotPlaying(slot);
    int32_t playId = s.m_nPlayId;
    if (!(playing && s.m_nSound == id)) {
        if (playing)
            StopPlaying(playId);
        playId = Play(id, 256);
    }
    s = LoopSlot { id, playId, nullptr, state, 0.0f };
}

// The level is a fraction, so 0.625 becomes volume 160. It is also kept as the slot's value, where
// UpdateSonarSounds compares it with the levels of other contacts; 3D slots keep a squared
// distance in the same field.
void CSoundCtl::SetLoopSoundOwned(int32_t slot, const SSoundUnit& unit, int32_t id, float level)
{
    LoopSlot& s = m_aLoops[slot];
    bool playing = SlotPlaying(slot);
    int32_t playId = s.m_nPlayId;
    int32_t volume = static_cast<int32_t>(level * 256.0f);
    if (playing && s.m_nSound == id) {
        SetPlayVolume(id, playId, volume);
    } else {
        if (playing)
            StopPlaying(playId);
        playId = Play(id, volume);
    }
    s = LoopSlot { id, playId, unit.m_pUnit, SLOT_STATE_NONE, level };
}

// Moves a running loop along with its unit, or starts one. The slot records the unit as owner for
// later lookups, while the sound itself is tied to the unit's body.
void CSoundCtl::SetLoopSound3D(int32_t slot, const SSoundUnit& unit, int32_t id, float distanceSq)
{
    LoopSlot& s = m_aLoops[slot];
    bool playing = SlotPlaying(slot);
    int32_t playId = s.m_nPlayId;
    if (playing && s.m_nSound == id) {
        int channel = -1;
        // The manager needs no null check here, because SlotPlaying returns true only when there
        // is one.
        PSound* sound = g_pSoundMgr->FindSound(playId, &channel);
        if (sound && sound->m_bIs3D) {
            auto* sound3D = static_cast<PSound3D*>(sound);
            sound3D->m_pOwner = unit.m_pBody;
            sound3D->SetPosition(unit.m_vPosition.x, unit.m_vPosition.y, unit.m_vPosition.z);
            sound3D->SetVelocity(unit.m_vVelocity.x, unit.m_vVelocity.y, unit.m_vVelocity.z);
        }
    } else {
        if (playing)
            StopPlaying(playId);
        playId = Play3DOwned(id, unit.m_pBody, unit.m_vPosition, unit.m_vVelocity);
    }
    s = LoopSlot { id, playId, unit.m_pUnit, SLOT_STATE_NONE, distanceSq };
}

// Frees the slot but keeps its sound id. Resetting the value to 0 lets any contact with a positive
// level claim a sonar slot afterwards.
void CSoundCtl::StopLoopSlot(int32_t slot)
{
    LoopSlot& s = m_aLoops[slot];
    StopPlaying(s.m_nPlayId);
    s.m_nPlayId = 0;
    s.m_pOwner = nullptr;
    s.m_fValue = 0.0f;
}

// Returns a slot to start a sound in, or -1 when the caller has nothing to do, either because the
// unit already has a slot or because no slot will give way. With slots at squared distances 400,
// 900 and 2500, a unit at 1000 takes the last one, while a unit at 3000 gets -1.
int32_t CSoundCtl::FindLoopSlot(const SSoundUnit& unit, int32_t first, int32_t count, float* distanceSq)
{
    // Without a boat there is no listening point, so every unit counts as being at distance 0.
    float d2 = m_bHaveBoat ? DistanceSq(unit.m_vPosition, m_boat.m_vPosition) : 0.0f;
    *distanceSq = d2;
    // A unit keeps the slot it has, wherever that is among the slots.
    for (int32_t i = first; i < first + count; ++i) {
        if (m_aLoops[i].m_pOwner == unit.m_pUnit && SlotPlaying(i)) {
            m_aLoops[i].m_fValue = d2;
            return -1;
        }
    }
    // A free slot, or one whose owner is wrecked; else the farthest of those
    // farther away than this unit.
    int32_t farthest = -1;
    for (int32_t i = first; i < first + count; ++i) {
        const LoopSlot& s = m_aLoops[i];
        // The owner is tested for null first, because the health query needs a unit.
        if (!s.m_pOwner || !SlotPlaying(i) || m_pWorld->GetUnitHealth(s.m_pOwner) < WRECKED)
            return i;
        if (s.m_fValue > d2 && (farthest < 0 || s.m_fValue > m_aLoops[farthest].m_fValue))
            farthest = i;
    }
    return farthest;
}

void CSoundCtl::StopSlotsOwnedBy(const void* unit, int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i)
        if (m_aLoops[i].m_pOwner == unit)
            StopLoopSlot(i);
}

void CSoundCtl::StopWreckedOwners(int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i)
        if (m_aLoops[i].m_pOwner && m_pWorld->GetUnitHealth(m_aLoops[i].m_pOwner) < WRECKED)
            StopLoopSlot(i);
}

void CSoundCtl::StopSlots(int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i)
        StopLoopSlot(i);
}

// Both angles are brought into one turn, then the shorter way round is taken. For -0.1 and 0.1 the
// reduced values are about 6.183 and 0.1; their difference of 6.083 exceeds half a turn, so the
// result is 0.2.
float CSoundCtl::AngleBetween(float a, float b)
{
    auto reduce = [](float x) { return x - std::floor(x / TWO_PI) * TWO_PI; };
    float d = std::fabs(reduce(a) - reduce(b));
    return d > PI ? TWO_PI - d : d;
}

// Chooses the flat sonar version of a unit's noise. The warship sound is the fallback for any type
// not matched before it.
int32_t CSoundCtl::GetScrewSound(const SSoundUnit& unit)
{
    if (IsSubmarineType(unit.m_uType))
        return unit.m_bDieselRunning ? SOUND_ID_SONAR_DIESEL : SOUND_ID_SONAR_ELECTRIC;
    if (IsMerchantType(unit.m_uType))
        return SOUND_ID_SONAR_MERCH;
    if (unit.m_uType == UNIT_TYPE_TORPEDO)
        return SOUND_ID_SONAR_TORPEDO;
    return SOUND_ID_SONAR_WAR;
}

int32_t CSoundCtl::GetScrewSound(SUnit* unit)
{
    return GetScrewSound(m_pWorld->DescribeUnit(unit));
}

// ---- the scene

void CSoundCtl::UpdateAmbient()
{
    // While paused both choices stay 0, which stops the two loops below and reports no running
    // engine to the sonar.
    int32_t ambient = 0;
    int32_t engine = 0;
    if (!m_bPaused) {
        float rolloff = 1.0f;
        // Each listening place sets its own ambient scale, which GetLevel applies to rows that are
        // not unscaled: 160 out of 256 inside, full level outside, 80 in the remaining case.
        switch (m_nOutside) {
        case 0:
            ambient = SOUND_ID_SUB_INTERIOR;
            m_nAmbientScale = 160;
            rolloff = 0.7f;
            break;
        case 1: {
            if (m_nEnvironment == 1) {
                ambient = SOUND_ID_SEA_UNDERWATER;
            } else if (m_nEnvironment == 2) {
                ambient = SOUND_ID_TORP_LOOP;
            } else {
                int32_t sea = m_bHaveBoat ? m_pWorld->GetSeaState() : 0;
                // Sea states 0 to 2 are calm, 3 to 5 medium and 6 upwards heavy; without a boat
                // the sea counts as calm.
                ambient = sea < 3 ? SOUND_ID_SEA_CALM : (sea <= 5 ? SOUND_ID_SEA_MEDIUM : SOUND_ID_SEA_HEAVY);
            }
            m_nAmbientScale = 256;
            rolloff = 0.5f;
            break;
        }
        default:
            ambient = SOUND_ID_SOUNDROOM;
            m_nAmbientScale = 80;
            rolloff = 1.0f;
            break;
        }
        if (g_pSoundMgr)
            g_pSoundMgr->SetRolloffFactor(rolloff);
        if (m_bHaveBoat && !m_pWorld->IsTelegraphStopped() && m_nEnvironment != 2 && m_boat.m_fHealth > 0.01f)
            engine = m_pWorld->AreDieselsRunning() ? SOUND_ID_DIESEL_INT : SOUND_ID_ELECTRIC_INT;
    }

    LoopSlot& amb = m_aLoops[SLOT_AMBIENT];
    // The loop is replaced only when the choice changes. Otherwise its volume is set again, so
    // that a new ambient scale or user setting is heard without a restart.
    if (amb.m_nSound != ambient) {
        StopLoopSlot(SLOT_AMBIENT);
        amb.m_nSound = ambient;
        amb.m_nPlayId = ambient ? Play(ambient, 0) : 0;
    } else if (ambient && SlotPlaying(SLOT_AMBIENT)) {
        SetPlayVolume(ambient, amb.m_nPlayId, 0);
    }

    LoopSlot& eng = m_aLoops[SLOT_ENGINE];
    if (eng.m_nSound != engine) {
        StopLoopSlot(SLOT_ENGINE);
        eng.m_nSound = engine;
        eng.m_nPlayId = engine ? Play(engine, 0) : 0;
    }
    // Read by UpdateSonarSounds in the next update: 1 for electric, 2 for diesel, 0 for no engine
    // sound.
    m_nOwnEngine = engine == SOUND_ID_ELECTRIC_INT ? 1 : (engine == SOUND_ID_DIESEL_INT ? 2 : 0);
    if (engine && SlotPlaying(SLOT_ENGINE)) {
        SetPlayVolume(engine, eng.m_nPlayId, 0);
        float maxSpeed
            = engine == SOUND_ID_DIESEL_INT ? m_pWorld->GetMaxSpeedDiesel() : m_pWorld->GetMaxSpeedElectric();
        int32_t pitch = -100;
        if (maxSpeed > 0.0f && std::isfinite(maxSpeed)) {
            // Maps speed to pitch from -100 at rest through 0 at half speed to 100 at full speed:
            // half speed gives a share of 100 and so a pitch of 0. The share is limited before the
            // cast because converting an out-of-range float to int is undefined.
            float share = 200.0f * m_pWorld->GetBoatSpeed() / maxSpeed;
            if (std::isfinite(share))
                pitch = -100 + static_cast<int32_t>(std::fmax(-1000.0f, std::fmin(1000.0f, share)));
        }
        pitch = pitch < -100 ? -100 : (pitch > 100 ? 100 : pitch);
        if (g_pSoundMgr)
            g_pSoundMgr->SetPitch(eng.m_nPlayId, pitch);
    }
}

// Hands out three aircraft slots and three screw slots to the nearest units. Aircraft are heard
// only outside above water, screws only inside the boat or under water, so one pass serves at most
// one of the two groups.
void CSoundCtl::UpdateUnitSounds()
{
    bool topsideAbove = m_nOutside == 1 && m_nEnvironment == 0;
    if (m_bPaused || m_nOutside == 0 || m_nEnvironment == 1)
        StopSlots(SLOT_AIRCRAFT, 3);
    else
        StopWreckedOwners(SLOT_AIRCRAFT, 3);
    if (m_bPaused || topsideAbove)
        StopSlots(SLOT_SCREWS, 3);
    else
        StopWreckedOwners(SLOT_SCREWS, 3);
    // This return comes after the stops above, so pausing still silences loops that are already
    // running.
    if (m_bPaused || !m_pWorld->HasWorld())
        return;
    bool hearScrews = m_nOutside == 0 || m_nEnvironment == 1;
    if (!topsideAbove && !hearScrews)
        return;
    int32_t count = m_pWorld->GetUnitCount();
    SSoundUnit unit;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_pWorld->GetUnit(i, unit) || unit.m_fHealth < WRECKED)
            continue;
        uint32_t category = unit.m_uType & UNIT_CAT_MASK;
        float d2 = 0.0f;
        if (topsideAbove && category == UNIT_CAT_AIRCRAFT) {
            int32_t slot = FindLoopSlot(unit, SLOT_AIRCRAFT, 3, &d2);
            if (slot >= 0)
                SetLoopSound3D(slot, unit, SOUND_ID_AIRCRAFT, d2);
        } else if (hearScrews && (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE)) {
            if (!unit.m_bHasPropulsion || unit.m_fThrottle == 0.0f)
                continue;
            int32_t slot = FindLoopSlot(unit, SLOT_SCREWS, 3, &d2);
            if (slot < 0)
                continue;
            int32_t id;
            if (category == UNIT_CAT_SUBMARINE)
                id = unit.m_bDieselRunning ? SOUND_ID_DIESEL_EXT : SOUND_ID_ELECTRIC_EXT;
            else
                id = IsMerchantType(unit.m_uType) ? SOUND_ID_SCREWS_MERCH : SOUND_ID_SCREWS_WAR;
            SetLoopSound3D(slot, unit, id, d2);
        }
    }
}

// Plays what the sonar hears: the boat's own screws and up to two contacts near the listening
// bearing. Own noise has precedence and can drown the contacts partly or wholly.
void CSoundCtl::UpdateSonarSounds()
{
    if (m_nOutside != 2 || m_bPaused) {
        StopSlots(SLOT_CONTACTS, 2);
        StopLoopSlot(SLOT_OWN_SCREWS);
        return;
    }
    float f = 1.0f;
    if (m_bHaveBoat && m_nOwnEngine != 0) {
        float a = AngleBetween(PI, m_pWorld->GetSonarSweepBearing());
        float b = AngleBetween(PI, m_pWorld->GetSonarBowOffset());
        int32_t id = m_nOwnEngine == 2 ? SOUND_ID_SONAR_DIESEL : SOUND_ID_SONAR_ELECTRIC;
        int32_t effects = g_pConfig ? g_pConfig->m_nDSoundEffects : 255;
        // Within the masked sector only the boat's own screws are heard and both contacts are cut.
        if (b < a) {
            SetLoopSound(SLOT_OWN_SCREWS, id, effects);
            StopSlots(SLOT_CONTACTS, 2);
            return;
        }
        // A narrow band just outside the sector fades from own screws to contacts. With a = 1.0
        // and b = 1.04, f is 0.5, so both are at half strength. If a is 0 this test cannot be
        // true, which keeps the division below from dividing by zero.
        if (a <= b && b < a * 1.08f) {
            f = (b - a) / (a * 0.08f);
            SetLoopSound(SLOT_OWN_SCREWS, id, static_cast<int32_t>((1.0f - f) * 256.0f) * effects / 255);
        } else {
            StopLoopSlot(SLOT_OWN_SCREWS);
        }
    } else {
        StopLoopSlot(SLOT_OWN_SCREWS);
    }
    if (!m_bHaveBoat)
        return;

    float bearing = m_pWorld->GetSonarBearing();
    int32_t count = m_pWorld->GetContactCount();
    SSoundContact contact;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_pWorld->GetContact(i, contact) || !contact.m_unit.m_pUnit)
            continue;
        const SSoundUnit& unit = contact.m_unit;
        // A unit without propulsion has no throttle to test, so it is taken as 1 and not ruled out
        // for that reason.
        float throttle = unit.m_bHasPropulsion ? unit.m_fThrottle : 1.0f;
        bool heard = (contact.m_uFlags & 0x200) && unit.m_fHealth > WRECKED && throttle > 0.0f
            && contact.m_bHasReport && contact.m_fReportValue > 0.0f;
        bool played = false;
        if (heard) {
            float dx = unit.m_vPosition.x - m_boat.m_vPosition.x;
            float dz = unit.m_vPosition.z - m_boat.m_vPosition.z;
            // Height is ignored: the bearing is measured in the horizontal plane, from the z axis
            // towards the x axis.
            float d = AngleBetween(std::atan2(dx, dz), bearing);
            if (d < 0.14f) {
                // The level falls with the angle off the bearing, from up to full strength down to
                // a floor of 0.25 at 0.14 radians. At 0.07 radians with report value 1 and f = 1
                // it is 0.5 * 0.75 + 0.25 = 0.625.
                float level = (1.0f - d / 0.14f) * contact.m_fReportValue * f * 0.75f + 0.25f;
                int32_t slot = -1;
                // A contact's existing slot is looked for first, so it cannot occupy both; only
                // then is the first slot with a weaker level taken over.
                for (int32_t s = SLOT_CONTACTS; s < SLOT_CONTACTS + 2 && slot < 0; ++s)
                    if (m_aLoops[s].m_pOwner == unit.m_pUnit)
                        slot = s;
                for (int32_t s = SLOT_CONTACTS; s < SLOT_CONTACTS + 2 && slot < 0; ++s)
                    if (m_aLoops[s].m_fValue < level)
                        slot = s;
                if (slot >= 0) {
                    SetLoopSoundOwned(slot, unit, GetScrewSound(unit), level);
                    played = true;
                }
            }
        }
        // A contact that has become inaudible gives its slot up at once, so contacts later in this
        // same pass can use it.
        if (!played)
            StopSlotsOwnedBy(unit.m_pUnit, SLOT_CONTACTS, 2);
    }
}

// Fire and flooding are heard only inside the boat; pausing, leaving the inside view or having no
// boat silences both loops.
void CSoundCtl::UpdateDamageSounds()
{
    bool inside = m_nOutside == 0;
    if (m_bPaused || !inside || !m_bHaveBoat) {
        StopSlots(SLOT_DAMAGE, 2);
        return;
    }
    for (int32_t state = 0; state < 2; ++state)
        if (m_pWorld->GetSystemDamage(state) == 0)
            StopLoopSlot(SLOT_DAMAGE + state);
    if (m_pWorld->GetSystemDamage(0) > 0)
        SetLoopSoundState(SLOT_DAMAGE, 0, SOUND_ID_FIRE);
    if (m_pWorld->GetFloodLevel() > 0.0f)
        SetLoopSoundState(SLOT_DAMAGE + 1, 1, SOUND_ID_FLOOD);
    else
        StopLoopSlot(SLOT_DAMAGE + 1);
}

// Speaks the queued phrases one at a time, oldest first. The voice rows have no loop flag, so the
// slot falls silent when a phrase ends and the next update can start another.
void CSoundCtl::UpdateVoices()
{
    if (SlotPlaying(SLOT_VOICE) || m_nVoiceCnt == 0)
        return;
    int32_t eID = m_aVoiceQueue[0].m_eID;
    if (m_aVoiceQueue[0].m_eID < SOUND_ID_VOICE_CAPTAIN || m_aVoiceQueue[0].m_eID > SOUND_ID_VOICE_ENG)
        Fatal(
            "m_aVoiceQueue[0].m_eID < SOUND_ID_VOICE_CAPTAIN || m_aVoiceQueue[0].m_eID > SOUND_ID_VOICE_ENG",
            __LINE__);
    SSoundRow& row = c_aSounds[eID];
    // All phrases of a speaker share one table row. The old sound must be released before the name
    // changes, because Play loads only when the pointer is null and would otherwise repeat the
    // previous phrase. Phrase 7 of the first speaker gives the name Cap007.
    ReleaseSound(eID);
    std::snprintf(row.m_sName, sizeof row.m_sName, c_aVoiceFormats[eID - SOUND_ID_VOICE_CAPTAIN],
        m_aVoiceQueue[0].m_nPhrase);
    SetLoopSound(SLOT_VOICE, eID, row.m_nVolume);
    // The entry is removed whether or not the sound started, so a phrase that cannot be loaded
    // does not block those behind it.
    for (int32_t i = 1; i < m_nVoiceCnt; ++i)
        m_aVoiceQueue[i - 1] = m_aVoiceQueue[i];
    --m_nVoiceCnt;
}

// The ping is dropped when the listener is outside above water. It has no owner, so OnUnitRemoved
// does not affect it.
void CSoundCtl::PlaySonarPing(const RVector3& position)
{
    if (m_nOutside == 1 && m_nEnvironment == 0)
        return;
    Play3DOwned(SOUND_ID_SONAR_PING, nullptr, position, RVector3());
}

// Must be told of a unit before it is destroyed, because slots keep plain pointers that later
// updates pass to the world for health queries. The three ranges are the only ones whose slots are
// given owners. Null is refused, as it would match every slot without an owner.
void CSoundCtl::OnUnitRemoved(const void* unit)
{
    if (!unit)
        return;
    StopSlotsOwnedBy(unit, SLOT_AIRCRAFT, 3);
    StopSlotsOwnedBy(unit, SLOT_SCREWS, 3);
    StopSlotsOwnedBy(unit, SLOT_CONTACTS, 2);
}
