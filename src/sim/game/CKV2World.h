#pragma once

// The game's world: the war layer's world with what makes a mission a game,
// the scenario's title, start and time-out, its radio and tutorial events,
// the land bases streamed in near the camera, the radio reports the player
// may send, the objective monitor, the kill ledger, the outcome and the game
// part of saved games.

#include "world/SUnit.h"
#include "wwii/WWIISWorld.h"

#include <cstdint>

class CResults;
struct CRadioMsg;
class PFile;
class RCamera;
class RScene;
class SBase;
class SUnit;
class SUnitGroup;
struct ResultsUnitRecord;

// "WRLD": the object-store record of the game world in a saved game.
constexpr uint32_t CKV2WorldSignature = 0x57524C44;

// The six characters that open the world record's body.
constexpr const char* WORLD_SAVE_TAG = "KV2001";
constexpr int WORLD_SAVE_TAG_LENGTH = 6;
constexpr int WORLD_TITLE_LENGTH = 128;
// A left unit's id in the saved kill ledger.
constexpr uint32_t LEDGER_UNIT_GONE = 0xFFFFFFFFu;

// Scenario section limits.
constexpr int RADIO_EVENT_SECTION_MAX = 64;
constexpr int UNIT_PRESET_SECTION_MAX = 256;

// Radio report limits (seconds of mission time) and refusal codes.
constexpr float WEATHER_REPORT_INTERVAL = 14400.0f;
constexpr float CONTACT_REPORT_INTERVAL = 3600.0f;
enum : int32_t {
    RADIO_REPORT_SENT = 0,
    RADIO_REPORT_WEATHER_TOO_SOON = 1,
    RADIO_REPORT_CONTACT_TOO_SOON = 2,
    RADIO_REPORT_NO_CONTACT = 3,
    RADIO_REPORT_REFUEL_REFUSED = 4,
    RADIO_REPORT_MAYDAY_REFUSED = 5,
};

// Handler messages the world raises.
enum : uint32_t {
    WORLD_MSG_END_OF_MISSION = 2003,
    WORLD_MSG_ALL_OBJECTIVES_MET = 2014,
    WORLD_MSG_TUTORIAL_EVENT = 3320,
    WORLD_MSG_MAYDAY = 3324,
};

// The AI's numbers the world uses: the message that gives the player the
// helm, and the kind of support a refuel request asks the bases for.
enum : uint32_t {
    AI_MSG_PLAYER_UNIT = 4013,
    AI_MSG_REFUEL_REQUEST = 4118,
};

// The game state written to Results.dat (see CKV2WorldObjectives.cpp).
enum : int32_t {
    GAME_OUTCOME_FAILED = 0,
    GAME_OUTCOME_ACCOMPLISHED = 1,
    GAME_OUTCOME_HOME = 2,
    GAME_OUTCOME_BOAT_LOST = 3,
    GAME_OUTCOME_CREW_TAKEN = 4,
    GAME_OUTCOME_CREW_FREE = 5,
    GAME_OUTCOME_ABANDON = 6,
    GAME_OUTCOME_TIME_OUT = 7,
    GAME_OUTCOME_ENEMY_NEAR = 8,
};

// Triggers of a radio or tutorial event (5 is not used).
enum : int32_t {
    RADIO_TRIGGER_NONE = 0,
    RADIO_TRIGGER_TIME = 1,
    RADIO_TRIGGER_WAYPT = 2,
    RADIO_TRIGGER_WOLFPACK = 3,
    RADIO_TRIGGER_DESTRUCT = 4,
    RADIO_TRIGGER_SIGHTING = 6,
    RADIO_TRIGGER_CONTINUE = 7,
    RADIO_TRIGGER_STATION = 8,
    RADIO_TRIGGER_KEYCMD = 9,
};

// One radio or tutorial event of the scenario.
struct RadioEvent
{
    int32_t m_nTrigger = RADIO_TRIGGER_NONE;
    bool m_bFired = false;
    bool m_bTutorial = false;
    char m_szTitle[256] = { 0 };
    char m_szFile[32] = { 0 };
    SUnitGroup* m_pGroup = nullptr;
    SUnit* m_pUnit = nullptr;
    float m_fLongitude = 0.0f;
    float m_fLatitude = 0.0f;
    float m_fTime = 0.0f;
    int32_t m_nStation = 0;
    int32_t m_nKeyCode = 0;
    int32_t m_nTimeCompression = -1;
    // The ids the scenario named (-1 = none): a saved game keeps the event's
    // group and unit by id, the pointers are not safe to follow once the
    // unit has left the world.
    int32_t m_nGroupId = -1;
    int32_t m_nUnitId = -1;
    RadioEvent* m_pNext = nullptr;
};

// Kill ledger flags.
enum : uint32_t {
    LEDGER_HIT_A = 1,
    LEDGER_HIT_B = 2,
    LEDGER_HIT_C = 4,
    LEDGER_KILLED_BY_PLAYER = 8,
    LEDGER_KILLED_BY_OTHER = 16,
};

// One unit the player's weapons touched.
struct UnitResultRecord
{
    UnitResultRecord() = default;
    ~UnitResultRecord();
    UnitResultRecord(const UnitResultRecord&) = delete;
    UnitResultRecord& operator=(const UnitResultRecord&) = delete;

    SUnit* m_pUnit = nullptr; // null once the unit has left the world
    uint32_t m_uType = 0;
    int32_t m_nSide = -1;
    uint32_t m_uFlags = 0;
    float m_fDamage = 0.0f;
    float m_fHealth = 0.0f;
    ResultsUnitRecord* m_pRecord = nullptr; // owned
    UnitResultRecord* m_pNext = nullptr;

    // The saved-game form: 22 bytes and the record when there is one.
    int Write(PFile* file) const;
    // Refuses (through the read scope) a has-record byte other than 0 or 1
    // and a record that does not read.
    int Read(PFile* file);
};

// The station blocks of a saved game's game part, in their order in the
// file. The stations register their block's writer and reader (the sim
// includes no station header); a block without one is written as zeros of
// its size and read past.
enum : int32_t {
    STATION_BLOCK_PERISCOPE = 0,
    STATION_BLOCK_UZO = 1,
    STATION_BLOCK_EXTERNAL = 2,
    STATION_BLOCK_BRIDGE = 3,
    STATION_BLOCK_CNT = 4,
};
typedef int32_t (*CStationBlockIO)(PFile* file);
void RegisterStationBlock(int32_t block, CStationBlockIO save, CStationBlockIO load);
// Forgets every registration (tests, a new mission in one process).
void ResetStationBlocks();

class CKV2World : public WWIISWorld
{
public:
    CKV2World();
    ~CKV2World() override;

    // ---- The world's slots -------------------------------------------------
    AIFactoryBase* CreateAIFactory() override;
    SEnviroMgr* CreateEnviroMgr() override;
    void Update() override;
    void InitPlayerUnit() override;
    void UpdateMission() override;
    SBase* CreateBase() override;
    int Load(PFile* file) override;
    int Save(PFile* file) override;
    // The game part of the scenario (the war layer calls it last).
    bool LoadScenarioExtras(UProfile* scenario) override { return LoadGameScenario(scenario); }
    bool LoadGameScenario(UProfile* scenario);

    // ---- Radio and tutorial events (CKV2WorldRadio.cpp) --------------------
    // A message event hands the boat's radio traffic a message of its title
    // and message file (the extra text its one parameter) and returns it;
    // a tutorial event opens its page and returns null.
    CRadioMsg* FireEvent(RadioEvent* event, const char* extra);
    void NextTutorialEvent();
    void RestartTutorial();
    void AppendEvent(RadioEvent* event);
    void OnWaypointReached(SUnitGroup* group, float longitude, float latitude);
    void OnPatrolArea(float a, float b, float c, float d);
    void OnUnitDestroyed(SUnit* unit);
    void OnGroupSighted(SUnitGroup* group, float longitude, float latitude);
    void OnModuleSelected(int32_t module);
    void OnKeyCommand(int32_t key);
    int32_t SendWeatherReport();
    int32_t SendContactReport();
    int32_t SendRefuelRequest();
    int32_t SendMayday();
    RadioEvent* GetFirstRadioEvent() const { return m_pEvents; }
    RadioEvent* GetTutorialEvent() const { return m_pTutorialEvent; }
    // The messages the events sent while the boat had no control yet; the
    // boat's control takes them over (TakeRadioTraffic) and delivers them
    // with the rest of its traffic.
    CRadioMsg* GetRadioTraffic() const { return m_pTraffic; }
    CRadioMsg* TakeRadioTraffic();

    // ---- Per frame from the application -----------------------------------
    void StreamBases(RScene* scene, RCamera* camera);
    // The player's boat alongside the ship it was sent to: resupply starts,
    // stops when it leaves and ends when the boat has all it can take.
    void WatchResupply();
    void UpdateUnitVisibility(bool showAll);
    void FreeResults();

    // ---- Objectives, ledger, outcome (CKV2WorldObjectives.cpp) -------------
    UnitResultRecord* FindUnitResult(SUnit* unit) const;
    void AddUnitResult(UnitResultRecord* entry);
    void ClearUnitResults();
    uint32_t RecordHit(SUnit* unit, uint32_t flags, float damage);
    void RecordRemoval(SUnit* unit);
    bool EvaluateObjectives(int32_t mode, bool write);
    void DecideOutcome(int32_t mode, bool abandoned);
    // Results.dat from the current record and game state; the bytes written.
    unsigned WriteResultsFile();
    uint16_t LookupUnitClass(SUnit* unit, int& nation);
    static bool IsGroupDestroyed(SUnitGroup* group);
    void MarkDestroyed(int32_t side, uint32_t typeCode, SUnit* unit);
    static int NationOf(const char* origin);
    CResults* GetResults() const { return m_pResults; }
    UnitResultRecord* GetFirstUnitResult() const { return m_pUnitResults; }

    // ---- Saved games (CKV2WorldSave.cpp) -----------------------------------
    int SaveGamePart(PFile* file);
    int LoadGamePart(PFile* file);
    // What a continued mission needs besides the ledger: time-out, start,
    // chart bounds, report counts, the events with their fired state and the
    // tutorial's place. Written behind its size word after the ledger; a
    // game part that ends at the ledger (an older save) keeps the world as
    // it is.
    int SaveContinuation(PFile* file);
    int LoadContinuation(PFile* file);

    // ---- Queries -----------------------------------------------------------
    // The program's world, when it is a game world.
    static CKV2World* Get();
    // Seconds since the mission started (0 without a world).
    static float GetMissionTime();
    float MissionTime() const { return (float)(m_dClock - (double)m_fStartTime); }
    const char* GetTitle() const { return m_szTitle; }
    float GetTimeOut() const { return m_fTimeOut; }
    int32_t GetWeatherReportCount() const { return m_nWeatherReports; }
    int32_t GetContactReportCount() const { return m_nContactReports; }
    // Chart bounds: north latitude, east longitude, south latitude, west longitude.
    const double* GetChartBounds() const { return m_aChartBounds; }
    static void ChartBoundsFor(double originLongitude, double bounds[4]);
    bool IsSaved() const { return m_bSaved; }
    // After the world record was stored into a saved game: placed tells
    // whether the file was finished and took its name's place. Only then does
    // the world take the saved game's name and write the patrol's message log
    // beside it; a save that failed leaves the log and the name of the saved
    // game before it as they were.
    void FinishSave(bool placed);
    // The stations set the unit the boat resupplies from (AI notice 4110).
    // It is held by its id: a supply ship sunk before the boat comes
    // alongside is simply not found.
    void SetResupplyUnit(SUnit* unit)
    {
        m_nResupplyUnitId = unit ? unit->GetID() : -1;
        m_bResupplyDone = false;
    }
    SUnit* GetResupplyUnit() { return m_nResupplyUnitId == -1 ? nullptr : FindUnit(m_nResupplyUnitId); }

    // The WRLD record's procedures in the object store.
    static void RegisterRecord();

private:
    void ReadRadioEvents(UProfile* scenario, int date, int time);
    void ApplyUnitPresets(UProfile* scenario);
    void LoadBases(UProfile* scenario);
    void LoadBaseSections(UProfile* profile, bool fromScenario);
    void FireTimeEvents();
    CRadioMsg* AddRadioMessage(const char* title, const char* file);
    void FreeEvents();
    void FreeTraffic();
    void HoldEmplacements();

    // Objective evaluation helpers.
    struct Tally;
    void FillUnitRecord(SUnit* unit, ResultsUnitRecord& record, bool withClass);
    void CountKill(const ResultsUnitRecord& record, uint32_t ledgerFlags, int32_t P, int32_t E, Tally& t);

public:
    uint32_t m_uNextAllMetTick = 0;
    uint32_t m_uNextObjectiveTick = 0;
    CResults* m_pResults = nullptr;
    char m_szTitle[WORLD_TITLE_LENGTH] = { 0 };
    RadioEvent* m_pEvents = nullptr;
    bool m_bSaved = false;
    float m_fTimeOut = 0.0f;
    int32_t m_nWeatherReports = 0;
    float m_fLastWeatherReport = 0.0f;
    int32_t m_nContactReports = 0;
    float m_fLastContactReport = 0.0f;
    int32_t m_nResupplyUnitId = -1;
    bool m_bResupplyDone = false;
    UnitResultRecord* m_pUnitResults = nullptr;
    RadioEvent* m_pTutorialEvent = nullptr;

    // The mission's start on the world clock (seconds).
    float m_fStartTime = 0.0f;
    double m_aChartBounds[4] = { 90.0, 60.0, -60.0, -100.0 };
    CRadioMsg* m_pTraffic = nullptr;
    bool m_bHoldResultsFile = false;
    // The name a saved game was written under or read from (no extension).
    char m_szSaveName[128] = { 0 };
    // The name of the saved game being written, until FinishSave.
    char m_szPendingSave[128] = { 0 };
    // File position where the world record being read ends (0 = the end of
    // the file): the game part tells an older save by ending there.
    uint32_t m_uRecordEnd = 0;
    // Read from a save that kept the tutorial's place: the application
    // continues the tutorial there instead of restarting it.
    bool m_bContinued = false;
};
