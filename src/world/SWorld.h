#pragma once

#include "engine/RVector3.h"
#include "world/SPlotKeyTable.h"
#include "world/SUnitIndex.h"
#include "world/SWorldEvent.h"

#include <cstdint>
#include <vector>

class AIFactoryBase;
class AIObject;
class PFile;
class SBase;
class SEnviroMgr;
class SGeoPosition;
class SObjectBase;
class SPlot;
class SProjectile;
class SSystem;
class SUnit;
class SUnitGroup;
class UProfile;

constexpr int WORLD_UNIT_MAX = 256;
constexpr int WORLD_GROUP_MAX = 128;
constexpr int WORLD_SIDE_MAX = 17;
constexpr int WORLD_OBJECT_MAX = 256;
constexpr int WORLD_MAP_NOTE_MAX = 32;

constexpr int32_t UNIT_ALIGN_NEUTRAL = 0;
constexpr int32_t UNIT_ALIGN_ALLIES = 1;
constexpr int32_t UNIT_ALIGN_AXIS = 2;

// Engine event identifiers the world and the bodies raise.
enum : uint32_t {
    EVENT_UNIT_COLLISION = 1001002,
    EVENT_BASE_COLLISION = 1001003,
    EVENT_PROJECTILE_HIT = 1001004,
    EVENT_DETONATION = 1001005,
    EVENT_HIT = 1001006,
    EVENT_STARSHELL = 1001007,
    EVENT_AA_BURST = 1001008,
    EVENT_CONTACT_LOST = 1002002,
    EVENT_CONTACT_NEW = 1002003,
    EVENT_CONTACT_DETECTED = 1002004,
    EVENT_CONTACT_CHANGED = 1002005,
    EVENT_CONTACT_TYPE_KNOWN = 1002006,
    EVENT_CONTACT_IDENTIFIED = 1002007,
    EVENT_CONTACT_SIGHTED = 1002008,
    EVENT_UNIT_AI_NOTICE = 1003002,
    EVENT_UNIT_DESTROYED = 1003003,
    EVENT_UNIT_SEA_FLOOR = 1003004,
    EVENT_UNIT_GROUND = 1003005,
    EVENT_UNIT_CRASH = 1003006,
    EVENT_UNIT_SUNK = 1003007,
    EVENT_UNIT_AMMO_EXPLOSION = 1003008,
    EVENT_UNIT_CRUSHED = 1003009,
    EVENT_SUB_DEPTH_CHANGE = 1003010,
    EVENT_WEAPON_LAUNCHED = 1003011,
    EVENT_GUN_NOTICE = 1003012,
    EVENT_UNIT_REMOVED = 1003013,
    EVENT_UNIT_AI_CLONED = 1003014,
    EVENT_SUB_BALLAST = 1003015,
    EVENT_UNIT_CONDITION = 1003016,
    EVENT_GROUP_SPEED_LIMITED = 1003018,
    EVENT_UNIT_PLOT_SWITCHED = 1003019,
    EVENT_SONAR_PING = 1003020,
    EVENT_UNIT_ADDED = 1003021,
    EVENT_UNIT_INDEX_REMOVED = 1003022,
    EVENT_CONTACT_REPORT = 1003023,
    EVENT_WEAPON_AIM = 1003024,
    EVENT_NET_SUNK = 1003025,
    EVENT_NET_STATE = 1003026,
    EVENT_WORLD_EVENT = 1004002,
    EVENT_WAYPOINT_NOTICE = 1004003,
    EVENT_NEW_DAY = 1004004,
    EVENT_SCENARIO_LOADED = 1004005,
    EVENT_OBJECTIVE_NOTICE_A = 1004006,
    EVENT_OBJECTIVE_NOTICE_B = 1004007,
    EVENT_COMPRESSION_REQUEST = 1004008,
    EVENT_NET_STATION_MESSAGE = 1004009,
    EVENT_SET_COMPRESSION_ONE = 1004010,
    EVENT_COMPRESSION_RISE = 1004011,
    EVENT_COMPRESSION_TOO_HIGH = 1004012,
    EVENT_MISSION_FLOW_A = 1004014,
    EVENT_MISSION_FLOW_B = 1004015,
    EVENT_MISSION_FLOW_C = 1004016,
    EVENT_NET_TEXT = 1004017,
    EVENT_NET_NOTICE_A = 1004018,
    EVENT_NET_NOTICE_B = 1004019,
    EVENT_SCENE_BEGIN = 1006001,
    EVENT_SCENE_DRAWN = 1006002,
    EVENT_IMAGE_NOTICE = 1006003,
    EVENT_EFFECT_NOTICE = 1006004,
    EVENT_OBJECT_DRAW_BEFORE = 1006005,
    EVENT_OBJECT_DRAW_AFTER = 1006006,
    EVENT_NET_CHAT = 1007000,
};

// One row of the side table.
struct SSideInfo
{
    int32_t nAlignment;
    int32_t nFriendlyAlignment;
    AIObject* pCommander;
};

extern SSideInfo g_aSideInfo[WORLD_SIDE_MAX];
// Puts the side table back to (i, i, none), deleting the commanders.
void ResetSideInfo();

struct SMapNote
{
    char text[256];
    double longitude;
    double latitude;
};

// The abstract simulation world: units, groups, sides, free objects, delayed
// entries, land bases, ammunition prototypes, map notes and the clock.
class SWorld
{
public:
    SWorld();
    SWorld(const SWorld&) = delete;
    SWorld& operator=(const SWorld&) = delete;

    virtual ~SWorld();
    virtual bool LoadScenario(const char* folder, const char* name, int32_t sideFilter) = 0;
    virtual SUnit* LoadUnitDefinition(UProfile* scenario, const char* section, int32_t id) = 0;
    virtual UProfile* OpenUnitFile(UProfile* scenario, const char* section) = 0;
    // One group section of the scenario with its subgroups (packed id, depth
    // of nesting, parent or null, alignment); false when the section is missing.
    virtual bool LoadGroup(UProfile* profile, const char* section, int32_t packedId, int32_t depth,
        SUnitGroup* parent, int32_t alignment)
        = 0;
    virtual bool ResolveAIObject(UProfile* profile, const char* section, SSideInfo* side);
    virtual AIFactoryBase* CreateAIFactory() = 0;
    virtual SEnviroMgr* CreateEnviroMgr();
    // Two hooks that no world gives behaviour: the first answers true, the
    // second 0. They keep their places among the world's operations.
    virtual bool SpareHookOfTwo(intptr_t a, intptr_t b);
    virtual int SpareHookOfOne(intptr_t a);
    virtual void Update();
    virtual void InitPlayerUnit();
    virtual void UpdateMission();
    virtual SBase* CreateBase();
    virtual int GetGroupCategory(const char* keyword);
    virtual SUnitGroup* EnterDelayedGroup(SUnitGroup* group);
    virtual void RegisterUnit(SUnit** ppUnit);
    virtual SUnit* EnterDelayedUnit(SUnit* unit);
    virtual SSystem* CreateSystem(uint32_t type, SUnit* unit, int32_t number);
    virtual SSystem* CloneSystem(SSystem* system, SUnit* unit);
    virtual SUnit* CreateUnit(
        uint32_t typeCode, int32_t id, const char* name, const char* shortName, uint32_t controlFlags);
    virtual SProjectile* CreateProjectile(uint32_t type) = 0;
    virtual int Load(PFile* file);
    virtual int Save(PFile* file);
    virtual void AttachRenderObjects();

    // Units.
    void AddUnit(SUnit* unit);
    void RemoveUnit(SUnit* unit);
    SUnit* FindUnit(int32_t id) const;
    SUnit* FindUnitByName(const char* name) const;
    SUnit* GetPlayerUnit() const;
    SUnit* GetAlignmentUnit(int32_t alignment, int n) const;
    void SendToAlignment(int32_t alignment, void* sender, uint32_t event, intptr_t data);
    void SendEventToAlignment(int32_t alignment, void* sender, uint32_t message, intptr_t data);
    void TeleportUnit(SUnit* unit, double longitude, double latitude, double height);
    void DestroyUnit(SUnit* unit);
    static void ApplyHumanControl(bool bHuman, int32_t id, SUnit* unit);
    int GetUnitCount() const { return m_nUnitCnt; }
    // Ids for new units: 1, 2, ... (a unit id of 0 means no unit, as in a
    // target word). Units that come in with ids of their own (a saved game)
    // move the count past them, so that the ids given later stay unique.
    int32_t TakeNextUnitId() { return m_nNextUnitId++; }
    int32_t PeekNextUnitId() const { return m_nNextUnitId; }
    SUnit* GetUnit(int i) const { return (i >= 0 && i < WORLD_UNIT_MAX) ? m_aUnitList[i] : nullptr; }
    // Visits, in the order of the unit table, every unit whose body may lie
    // within range metres of at across the sea, as a walk over the table
    // would (the visit is given the table's entry and keeps its own tests:
    // the walk only passes over units too far off to pass them). Should a
    // visit move a body or change the table, the walk goes on over every
    // remaining unit, exactly as the plain walk does.
    template <typename Visit> void ForEachUnitNear(const RVector3& at, float range, Visit&& visit);
    // The units near at (ForEachUnitNear's candidates); answers the stamp
    // of the world's state they were found in.
    uint64_t FindUnitsNear(const RVector3& at, float range, SUnitIndex::SFound& found);
    // The farthest horizon any unit of the table may have now.
    float GetUnitHorizonBound();
    // The stamp of the unit table and of the bodies' positions now.
    uint64_t GetUnitIndexStamp() const { return SUnitIndex::MakeStamp(m_uUnitTableChanges); }
    // Whether the scans are given only the units near (the default), or
    // every unit of the table as a plain walk; what they find is the same
    // either way, which is what comparing the two shows.
    void SetUnitIndexUsed(bool bUsed) { m_bUnitIndexUsed = bUsed; }
    // Whether the news of a new contact told to a side passes over the AI
    // objects that let it go by (the default), or is handed to every one;
    // the battle runs the same either way, which is what comparing shows.
    void SetDeafAIPassedOver(bool bPassed) { m_bDeafAIPassedOver = bPassed; }
    // Counts a change of who may hear a side's news: a unit's AI set or
    // gone, a side's chain of units relinked.
    static void NoteHearersChanged() { ++s_uHearerChanges; }
    // Counts a change of the unit table made other than through AddUnit and
    // RemoveUnit (a load).
    void NoteUnitTableChanged() { ++m_uUnitTableChanges; }

    // Every unit and group, entered or waiting to enter, deleted.
    void DeleteUnitsAndGroups();

    // Groups.
    void AddGroup(SUnitGroup* group);
    void RemoveGroup(SUnitGroup* group);
    SUnitGroup* FindGroup(int32_t id) const;
    static SUnitGroup* FindChildGroup(int32_t id, SUnitGroup* group);
    void DeleteGroup(SUnitGroup* group);
    static void AssignUnitToGroup(SUnit* unit, SUnitGroup* group, int32_t side, bool bCommandUnit);
    SUnitGroup* GetLocalCommandGroup() const { return m_pLocalCommandGroup; }
    void SetLocalCommandGroup(SUnitGroup* g) { m_pLocalCommandGroup = g; }
    int GetGroupCount() const { return m_nGroupCnt; }
    SUnitGroup* GetGroup(int i) const { return (i >= 0 && i < m_nGroupCnt) ? m_aGroupList[i] : nullptr; }
    void RegisterGroup(SUnitGroup* group, SUnitGroup* parent);
    AIObject* CloneUnitAI(SUnit* newUnit, AIObject* source);

    // World objects.
    void AddObject(SObjectBase* object);
    void RemoveObject(SObjectBase* object);
    int FindObjectIndex(SObjectBase* object) const;
    SObjectBase* GetObject(int i) const
    {
        return (i >= 0 && i < WORLD_OBJECT_MAX) ? m_aObjectList[i] : nullptr;
    }

    // Delayed entry.
    void InsertDelayedGroup(SUnitGroup* group);
    void RemoveDelayedGroup(SUnitGroup* group);
    SUnitGroup* FindDelayedGroup(int32_t id) const;
    SUnitGroup* GetNextDueGroup(SUnitGroup* previous) const;
    void InsertDelayedUnit(SUnit* unit);
    void RemoveDelayedUnit(SUnit* unit);
    SUnit* FindDelayedUnit(int32_t id) const;
    SUnitGroup* GetFirstDelayedGroup() const { return m_pDelayedGroups; }
    SUnit* GetFirstDelayedUnit() const { return m_pDelayedUnits; }

    // Alignments and sides.
    SPlot* GetAlignedPlot(int32_t alignment) const;
    static void ProvokeSide(int32_t attackerAlignment, int32_t side);
    void RemoveContactEverywhere(SUnit* unit);

    // Bases.
    void AddBase(SBase* base);
    void RemoveBase(SBase* base);
    SBase* FindBase(const char* name) const;
    SBase* FindBaseById(uint32_t id) const;
    SBase* GetFirstBase() const { return m_pBases; }

    // Ammunition prototypes.
    void AddAmmoProto(SProjectile* proto);
    SProjectile* FindAmmoProto(uint32_t key) const;

    // Map notes.
    void AddMapNote(const double& longitude, const double& latitude, const char* text);
    void RemoveMapNote(const double& longitude, const double& latitude, const char* text);
    bool LoadMapNotes(UProfile* profile);
    // A unit's start state from its scenario section: place, height, heading,
    // throttle and speed.
    static void ReadUnitPlacement(UProfile* profile, const char* section, SUnit* unit);
    // The entry time (seconds from the start of the clock) and repeat
    // interval of a group or unit; true when it enters later.
    static bool ReadDelayedEntry(UProfile* profile, const char* section, float* entryTime, float* interval);
    const SMapNote* GetMapNotes(int& count) const;

    // Sound.
    void UpdateSoundPositions();
    void StopObjectSound(SObjectBase* object);

    // Proximity.
    bool FindGroupUnitInRange(SUnitGroup* group, const RVector3& position, SUnit*& unit, float range);
    bool IsAlongside(SUnit* a, SUnit* b);
    bool FindUnitAlongside(SUnitGroup* group, SUnit* unit, SUnit*& member);

    // Player.
    float GetPlayerScale(const SUnit* unit) const;
    bool IsFeatureEnabled(const SUnit* unit, uint32_t flag) const;
    bool IsWWII() const { return (m_nFlags & 0x10) != 0; }

    // Static lookups.
    static uint32_t GetUnitCategory(const char* keyword);
    // The same two lookups answering 0 for a keyword they do not know, for
    // readers of scenario files, which must not end the program on one.
    static uint32_t LookUpUnitCategory(const char* keyword);
    static int LookUpGroupCategory(const char* keyword);
    static float GetDepthFromName(const char* name);

    // Origin.
    void SetOrigin(double longitude, double latitude);
    void UpdateOrigin();
    void UpdateUnitObjects(float dt);

    // Clock (the rest of the stepping lives with the frame update).
    float GetTime() const { return (float)(m_dClock - (double)m_fAccumulator); }
    float GetTimeStep() const;
    float GetSlowUpdateInterval() const;
    float GetAIUpdateInterval() const;

    // Stepping (one frame of the main loop turns real time, times the
    // compression, into fixed steps with periodic tasks among them).
    void AdvanceClock();
    // The part of AdvanceClock after the frame's real time is known.
    void AdvanceClockBy(float dt);
    // The last real time becomes now: the next frame measures from here.
    void SyncRealTime();
    void SetTimeCompression(int c);
    void UpdateEverySecond();
    void CheckOrdnanceProximity();
    void StepEveryStep();
    void UpdateGroupUpkeep();
    void UpdateHalfSecond();
    void UpdateGroupsFast();
    void UpdateUnitsSlow();
    // The AI pass of the units, groups and sides (a benchmark times it).
    virtual void UpdateAI();
    // The steps of one frame over the accumulator; the simulated time they
    // cover (less than the accumulator held when the frame ran out of time).
    float RunSteps();
    // Holders that need compression 1 (full physics) count here.
    void LockTimeCompression(bool bLock);
    int GetCurrentCompression() const { return m_nCurCompression; }
    int GetRequestedCompression() const { return m_nReqCompression; }
    // Moves the simulation clock (headless runs and tests step the bodies
    // themselves).
    void SetClock(double t) { m_dClock = t; }

    // Events.
    void PostEvent(const SWorldEvent& record);
    void DispatchEvents();
    SWorldEvent* GetFirstEvent() const { return m_pEventHead; }

    // Raises an engine event at the handler stack's top handler.
    static void SendToTopHandler(void* sender, uint32_t id, intptr_t data);

private:
    // The world block after the world's load has opened its reading scope
    // (SWorldSave.cpp); -1 at the first fault.
    int LoadBlock(PFile* file);
    template <typename Visit> void ForEachLoadedGroup(Visit visit);
    template <typename Visit> void ForEachLoadedUnit(Visit visit);
    bool CheckLoadedLinks();
    void SeverLoadedLinks();
    void RemoveEventsAbout(SUnit* unit);
    void DestroyGroupTree(SUnitGroup* group);
    void NoteUnitId(int32_t id);

public:
    uint32_t m_nFlags = 0x000FFF20;
    float m_fPlayerScale = 1.0f;
    // Settings the game's controller writes from its ini file and that the
    // sensors and units read; the world only keeps, saves and loads them.
    float m_fDetectionScale = 1.0f; // sonar sensitivity, a factor on every detection chance
    float m_fThermalLayerDepth = 50.0f; // metres, while the thermal layer flag is set
    float m_fFireThreshold
        = 0.15f; // a fire's share of the damage capacity per half hour before it sets off an explosion
    float m_fFireSpreadChance = 0.25f; // the chance of that explosion in half an hour
    int32_t m_nControllerSettingA = 1; // two whole-number settings of the controller's own
    int32_t m_nControllerSettingB = 1;
    // The rounds every gun mount's bursts fired since their firing was last
    // shown, and the time the units' weapon passes ran since then: common
    // to all mounts of all units.
    int32_t m_nGunRoundsPending = 0;
    float m_fGunEffectTime = 0.0f;
    double m_dOriginX = 0.0;
    double m_dOriginY = 0.0;
    double m_dOriginZ = 0.0;
    double m_dMetresPerDegLon = 112399.20382843481;
    double m_dMetresPerDegLat = 112399.20382843481;
    double m_dOriginLon = 0.0;
    double m_dOriginLat = 0.0;
    double m_dRequestedLon = 0.0;
    double m_dRequestedLat = 0.0;
    char m_szScenarioName[128] = { 0 };
    // The scenario's folder as saved games keep it: below the player's data
    // tree or the install tree where it lies in one ("Sim/Scenarios/", see
    // PUserTree::GameRelativeFolder), else its full path.
    char m_szScenarioPath[512] = { 0 };
    SUnit* m_aUnitList[WORLD_UNIT_MAX] = {};
    int m_nUnitCnt = 0;
    SUnitGroup* m_aGroupList[WORLD_GROUP_MAX] = {};
    int m_nGroupCnt = 0;
    int32_t m_nPlacementSide = -1;
    int32_t m_nNextUnitId = 1;
    SUnitGroup* m_pLocalCommandGroup = nullptr;
    SObjectBase* m_aObjectList[WORLD_OBJECT_MAX] = {};
    float m_fRealTimeOrigin = 0.0f;
    float m_fLastRealTime = 0.0f;
    double m_dClock = 0.0;
    float m_fClockCorrection = 0.0f;
    int m_nCompressionLocks = 0;
    float m_aPeriods[8] = { 0.025f, 0.5f, 0.125f, 3.0f, 1.0f, 1.0f, 0.1f, 0.2f };
    float m_fAccumulator = 0.0f;
    float m_fFrameStartAccumulator = 0.0f;
    float m_aTimers[7] = { 0.5f, 0.125f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float m_fCompression = 0.0f;
    int m_nCurCompression = 0;
    int m_nReqCompression = 0;
    float m_fLastChangeTime = 0.0f;
    char m_aSideNames[WORLD_SIDE_MAX][64] = {};
    SUnit* m_aUnitAlignments[WORLD_SIDE_MAX] = {};
    SUnitGroup* m_aGroupAlignments[WORLD_SIDE_MAX] = {};
    void* m_aAlignedCommNets[WORLD_SIDE_MAX] = {};
    SPlot* m_aAlignedPlots[WORLD_SIDE_MAX] = {};
    SSystem* m_aAlignedSystems[WORLD_SIDE_MAX] = {};
    SWorldEvent* m_pEventHead = nullptr;
    SWorldEvent* m_pEventTail = nullptr;
    // The record the dispatcher holds while the handlers see it.
    SWorldEvent* m_pDispatching = nullptr;
    AIFactoryBase* m_pAIFactory = nullptr;
    SProjectile* m_pAmmoProtos = nullptr;
    int m_nAmmoProtoCnt = 0;
    SUnitGroup* m_pDelayedGroups = nullptr;
    SUnit* m_pDelayedUnits = nullptr;
    SBase* m_pBases = nullptr;
    char m_szHomeBase[64] = { 0 };
    SMapNote m_aMapNotes[WORLD_MAP_NOTE_MAX] = {};
    int m_nMapNoteCnt = 0;

private:
    // Where the units are (neither saved nor loaded: built again on demand).
    SUnitIndex m_unitIndex;
    uint32_t m_uUnitTableChanges = 0;
    bool m_bUnitIndexUsed = true;
    bool m_bDeafAIPassedOver = true;
    // A refused block's units were cut from their groups (SeverLoadedLinks)
    // and must go before the groups whose plots they may still read.
    bool m_bUnitsCutFromGroups = false;
    // Each side's units whose AI heeds the news of new contacts, in chain
    // order, as of the counts they were listed at.
    struct SHearers
    {
        std::vector<SUnit*> units;
        uint32_t uTableChanges = 0;
        uint32_t uHearerChanges = 0;
        bool bBuilt = false;
    };
    SHearers m_aHearers[WORLD_SIDE_MAX];
    // The first unit of the table with each id, as of the counts it was
    // listed at (FindUnit).
    struct SUnitIds
    {
        SPlotKeyTable<int32_t, SUnit> table;
        uint32_t uTableChanges = 0;
        uint32_t uIdChanges = 0;
        int nCount = 0;
        bool bBuilt = false;
    };
    mutable SUnitIds m_unitIds;
    static uint32_t s_uHearerChanges;
};

extern SWorld* g_pWorld;

template <typename Visit> void SWorld::ForEachUnitNear(const RVector3& at, float range, Visit&& visit)
{
    const int n = m_nUnitCnt;
    SUnitIndex::SFound found;
    const uint64_t stamp = FindUnitsNear(at, range, found);
    for (int i = found.Next(0); i < n; i = found.Next(i + 1)) {
        visit(m_aUnitList[i]);
        if (GetUnitIndexStamp() != stamp) {
            for (int j = i + 1; j < n; ++j)
                visit(GetUnit(j));
            return;
        }
    }
}
