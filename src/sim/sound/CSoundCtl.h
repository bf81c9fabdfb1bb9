#pragma once

#include <cstdint>

#include "engine/RVector3.h"

class PSound;
class SUnit;

// Sound ids: rows of c_aSounds.
enum : int32_t {
    SOUND_ID_NONE = 0,
    SOUND_ID_AIRCRAFT = 2,
    SOUND_ID_SPLASH = 12,
    SOUND_ID_SEA_CALM = 13,
    SOUND_ID_SUB_INTERIOR = 14,
    SOUND_ID_TORP_LOOP = 15,
    SOUND_ID_SOUNDROOM = 16,
    SOUND_ID_ELECTRIC_INT = 17,
    SOUND_ID_DIESEL_INT = 18,
    SOUND_ID_ELECTRIC_EXT = 19,
    SOUND_ID_DIESEL_EXT = 20,
    SOUND_ID_SCREWS_MERCH = 21,
    SOUND_ID_SCREWS_WAR = 22,
    SOUND_ID_SONAR_ELECTRIC = 23,
    SOUND_ID_SONAR_DIESEL = 24,
    SOUND_ID_SONAR_MERCH = 25,
    SOUND_ID_SONAR_WAR = 26,
    SOUND_ID_SONAR_TORPEDO = 27,
    SOUND_ID_SONAR_PING = 29,
    SOUND_ID_VOICE_CAPTAIN = 38,
    SOUND_ID_VOICE_FIRST = 39,
    SOUND_ID_VOICE_SECOND = 40,
    SOUND_ID_VOICE_CHIEF = 41,
    SOUND_ID_VOICE_ENG = 42,
    SOUND_ID_FIRE = 51,
    SOUND_ID_FLOOD = 52,
    SOUND_ID_SEA_UNDERWATER = 54,
    SOUND_ID_SEA_MEDIUM = 55,
    SOUND_ID_SEA_HEAVY = 56,
    SOUND_ID_COUNT = 60,
};

// Row flags of c_aSounds.
enum : uint32_t {
    SOUND_CTL_FLAG_LOOP = 0x01,
    SOUND_CTL_FLAG_3D = 0x04,
    SOUND_CTL_FLAG_ENGINE_ROOM = 0x10,
    SOUND_CTL_FLAG_UNSCALED = 0x20,
    SOUND_CTL_FLAG_VOICE = 0x40,
};

// One row of the sound table: the wave file (for a voice row the phrase being
// spoken), the loaded sound while it is in use, and how it plays.
struct SSoundRow
{
    char m_sName[32];
    PSound* m_pSound;
    int32_t m_nVolume;
    int32_t m_nPriority;
    int32_t m_nGroup;
    uint32_t m_uFlags;
    float m_fMinDistance;
    float m_fMaxDistance;
    uint32_t m_uLastUse;
};

extern SSoundRow c_aSounds[SOUND_ID_COUNT];

// What the sound scene hears of a unit.
struct SSoundUnit
{
    const void* m_pUnit = nullptr; // identity: the unit
    void* m_pBody = nullptr; // what a positional sound follows
    uint32_t m_uType = 0; // type code (category in bits 22 and up)
    float m_fHealth = 1.0f;
    RVector3 m_vPosition;
    RVector3 m_vVelocity;
    bool m_bHasPropulsion = false;
    float m_fThrottle = 0.0f;
    // Engine 0 of the plant runs, or the plant has a second engine that runs.
    bool m_bDieselRunning = false;
};

// A contact of the player's plot as the sonar room hears it.
struct SSoundContact
{
    SSoundUnit m_unit;
    uint32_t m_uFlags = 0; // the contact's flag word (0x200: heard)
    bool m_bHasReport = false; // the player holds a sonar (type 27) report
    float m_fReportValue = 0.0f;
};

// The world and the player's boat as the sound control reads them each
// frame. The game reads the real world and boat control (SoundWorldSource);
// tests hand in their own.
class ISoundWorld
{
public:
    virtual ~ISoundWorld() = default;
    virtual float GetMissionTime() = 0;
    // The mission's outcome (3, 4 and 5: the boat is lost).
    virtual int32_t GetGameState() = 0;
    // The player's boat: false without one (then the rest is not asked).
    virtual bool HasBoat() = 0;
    virtual SSoundUnit GetBoat() = 0;
    virtual int32_t GetSeaState() = 0;
    virtual bool IsTelegraphStopped() = 0;
    virtual bool AreDieselsRunning() = 0;
    virtual float GetBoatSpeed() = 0;
    virtual float GetMaxSpeedDiesel() = 0;
    virtual float GetMaxSpeedElectric() = 0;
    virtual float GetSonarSweepBearing() = 0;
    virtual float GetSonarBearing() = 0;
    virtual float GetSonarBowOffset() = 0;
    virtual int32_t GetSystemDamage(int32_t system) = 0;
    virtual float GetFloodLevel() = 0;
    // The world's other units (not the player's), and the player's plot.
    virtual bool HasWorld() = 0;
    virtual int32_t GetUnitCount() = 0;
    virtual bool GetUnit(int32_t index, SSoundUnit& out) = 0;
    virtual int32_t GetContactCount() = 0;
    virtual bool GetContact(int32_t index, SSoundContact& out) = 0;
    // Health of a unit that owns a loop (below 0 when it is gone).
    virtual float GetUnitHealth(const void* unit) = 0;
    // A unit by itself (for the log's contact reports).
    virtual SSoundUnit DescribeUnit(SUnit* unit) = 0;
};

// The world source of the running game.
ISoundWorld* GetGameSoundWorld();

// The sim's game sounds: loads table rows on first use and unloads them
// 2 s after they fall quiet, applies the player's volumes, plays plain,
// positional and scheduled sounds, speaks the crew's phrases one at a time
// and, once a frame, keeps the background sound scene going.
class CSoundCtl
{
public:
    struct LoopSlot
    {
        int32_t m_nSound = 0;
        int32_t m_nPlayId = 0;
        const void* m_pOwner = nullptr;
        int32_t m_nState = 0;
        float m_fValue = 0.0f;
    };

    // Loop slots.
    enum : int32_t {
        SLOT_AMBIENT = 0,
        SLOT_ENGINE = 1,
        SLOT_OWN_SCREWS = 2,
        SLOT_VOICE = 3,
        SLOT_DAMAGE = 4, // fire, flooding
        SLOT_AIRCRAFT = 6, // three
        SLOT_SCREWS = 9, // three
        SLOT_CONTACTS = 12, // two
        LOOP_SLOT_COUNT = 14,
    };

    static constexpr int32_t SCHEDULED_COUNT = 8;
    static constexpr int32_t VOICE_QUEUE_COUNT = 8;
    static constexpr uint32_t UNLOAD_DELAY_MS = 2000;

    struct Scheduled
    {
        int32_t m_nSound = 0;
        float m_fTime = 0.0f;
        RVector3 m_vPosition;
        int32_t m_nPhrase = 0;
        bool m_b3D = false;
    };
    struct VoiceEntry
    {
        int32_t m_eID = 0;
        int32_t m_nPhrase = 0;
    };

    // world: where the scene is read from (the game's when null).
    explicit CSoundCtl(ISoundWorld* world = nullptr);
    virtual ~CSoundCtl();

    CSoundCtl(const CSoundCtl&) = delete;
    CSoundCtl& operator=(const CSoundCtl&) = delete;

    int32_t Play(int32_t id, int32_t volume);
    int32_t Play3D(int32_t id, const RVector3& position);
    int32_t Play3DOwned(int32_t id, void* owner, const RVector3& position, const RVector3& velocity);
    void StopPlaying(int32_t playId);
    void StopSound(int32_t id);
    void SetPlayVolume(int32_t id, int32_t playId, int32_t volume);

    void ScheduleSound(float time, int32_t id);
    void ScheduleSound3D(float time, int32_t id, const RVector3& position);
    void ScheduleVoice(float time, int32_t speaker, int32_t phrase);
    void QueueVoice(int32_t speaker, int32_t phrase);

    void Pause() { m_bPaused = true; }
    void Resume() { m_bPaused = false; }
    bool IsPaused() const { return m_bPaused; }
    void SetOutside(int32_t place) { m_nOutside = place; }
    void SetEnvironment(int32_t environment) { m_nEnvironment = environment; }

    void PlaySonarPing(const RVector3& position);
    void OnUnitRemoved(const void* unit);
    int32_t GetScrewSound(SUnit* unit);
    static int32_t GetScrewSound(const SSoundUnit& unit);

    void Update();

    const LoopSlot& GetLoopSlot(int32_t slot) const { return m_aLoops[slot]; }
    int32_t GetVoiceQueueCount() const { return m_nVoiceCnt; }
    const VoiceEntry& GetVoiceEntry(int32_t i) const { return m_aVoiceQueue[i]; }
    const char* GetLanguage() const { return m_sLanguage; }
    int32_t GetOwnEngine() const { return m_nOwnEngine; }
    int32_t GetAmbientScale() const { return m_nAmbientScale; }

    // The level a volume plays at for a row (the volume rule).
    int32_t GetLevel(int32_t id, int32_t volume) const;
    // The smallest angle between two directions (radians).
    static float AngleBetween(float a, float b);

    int32_t m_nOutside = 0; // 0 inside the hull, 1 topside, 2 sonar room
    int32_t m_nEnvironment = 0; // 0 above water, 1 under water, 2 external camera
    int32_t m_nOwnEngine = 0; // 0 none, 1 electric, 2 diesel
    bool m_bPaused = true;
    int32_t m_nAmbientScale = 256;
    int32_t m_nGroupAircraft = 0;
    int32_t m_nGroupSplash = 0;
    int32_t m_nGroupAmbient = 0;
    int32_t m_nGroupVoice = 0;
    Scheduled m_aScheduled[SCHEDULED_COUNT];
    VoiceEntry m_aVoiceQueue[VOICE_QUEUE_COUNT];
    int32_t m_nVoiceCnt = 0;
    char m_sLanguage[32];
    LoopSlot m_aLoops[LOOP_SLOT_COUNT];

private:
    bool LoadSound(int32_t id);
    void ReleaseSound(int32_t id);
    void ExpireSound(int32_t id, uint32_t now);
    void UpdateScheduled();
    void UpdateUnitSounds();
    void UpdateSonarSounds();
    void UpdateDamageSounds();
    void UpdateAmbient();
    void UpdateVoices();

    bool SlotPlaying(int32_t slot);
    void SetLoopSound(int32_t slot, int32_t id, int32_t volume);
    void SetLoopSoundState(int32_t slot, int32_t state, int32_t id);
    void SetLoopSoundOwned(int32_t slot, const SSoundUnit& unit, int32_t id, float level);
    void SetLoopSound3D(int32_t slot, const SSoundUnit& unit, int32_t id, float distanceSq);
    void StopLoopSlot(int32_t slot);
    int32_t FindLoopSlot(const SSoundUnit& unit, int32_t first, int32_t count, float* distanceSq);
    void StopSlots(int32_t first, int32_t count);
    void StopSlotsOwnedBy(const void* unit, int32_t first, int32_t count);
    // Slots whose owner is wrecked or gone stop.
    void StopWreckedOwners(int32_t first, int32_t count);

    ISoundWorld* m_pWorld;
    SSoundUnit m_boat;
    bool m_bHaveBoat = false;
};

extern CSoundCtl* g_pSoundCtl;
// The format of each crew speaker's phrase files (index speaker - 38).
extern const char* const c_aVoiceFormats[5];
// Puts the sound table back as it is at program start (between missions).
void ResetSoundTable();
