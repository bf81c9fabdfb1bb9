#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "engine/UString.h"
#include "sim/game/CResults.h"

class CResults;
class PFile;
class UFileProfile;

// Flags of a history entry.
constexpr uint16_t CAM_ENTRY_SUCCESS = 1;
constexpr uint16_t CAM_ENTRY_CAMPAIGN_OVER = 2;
constexpr uint16_t CAM_ENTRY_BLOCK_START = 4;
// Nothing sets it; it is kept as the career file has it.
constexpr uint16_t CAM_ENTRY_PROMOTION = 8;
// The patrol was handed to the sim and has not come back: the results the
// sim hands back are scored into this entry, and only while this is set.
constexpr uint16_t CAM_ENTRY_AT_SEA = 0x10;
// The patrol came back and is scored; the career moves on from it once, when
// the player leaves the debriefing (or opens the career again).
constexpr uint16_t CAM_ENTRY_TO_ADVANCE = 0x20;

constexpr int CAM_AWARD_CNT = 10;
constexpr int CAM_BLOCK_SLOTS = 8;
// The highest scenario number ([SCENARIO<n>]) a history entry can hold.
constexpr int CAM_SCENARIO_MAX = 32767;
constexpr int CAM_CLASS_CHOICES_MAX = 4;
constexpr int CAM_NAME_LENGTH = 64;
constexpr int CAM_INSIGNIA_LENGTH = 128;
constexpr int CAM_SAVED_GAME_LENGTH = 64;
// A damaged ship is fit for patrol again from this condition on.
constexpr int CAM_FIT_CONDITION = 80;
constexpr uint32_t CAM_CAREER_VERSION = 256;
constexpr int CAM_HEADER_SIZE = 282;
constexpr int CAM_UNIT_STATUS_SIZE = 86;
// Far more than any campaign plays; a career file claiming more is damaged.
constexpr int CAM_HISTORY_MAX = 4096;
constexpr int CAM_UNIT_STATUS_MAX = 4096;

// The block a history entry belongs to: the scenarios played in it so far.
struct CCamBlockState
{
    struct Slot
    {
        int16_t m_nScenario = 0; // within the block, 0-based
        int16_t m_nReserved = 0;
        int32_t m_nDate = 0; // yyyymmdd
    };
    Slot m_aSlots[CAM_BLOCK_SLOTS];
    int16_t m_nPlayed = 0;
    int16_t m_nBlock = 0; // section [BLOCK<m_nBlock + 1>]
    int16_t m_nCommandID = 0;

    // The absolute scenario index (0-based) of the next scenario of the block
    // with its date, or -1 when the block is used up.
    int ChooseScenario(UFileProfile& profile, int* date);
};

// A damaged or sunk ship of either side, kept for the rest of the career.
struct CCamUnitStatus
{
    int16_t m_nFlags = 0;
    int16_t m_nID = -1;
    int16_t m_nCondition = 100;
    uint8_t m_uKind = 0;
    uint8_t m_uHistoryIndex = 0;
    int16_t m_nValueA = 0;
    int32_t m_nValueB = 0;
    char m_szName[CAM_NAME_LENGTH] = { 0 };
    uint32_t m_aPosition[2] = { 0, 0 }; // the bit patterns of the results' position pair

    void SetFrom(const ResultsUnitRecord& unit, int historyIndex);
};

struct CCamPlayerBoat
{
    int16_t m_nNation = 3;
    int16_t m_nID = 0;
    // The boat's record of the last mission's results; null when none.
    std::unique_ptr<ResultsUnitRecord> m_pUnitStatus;

    CCamPlayerBoat() = default;
    CCamPlayerBoat(const CCamPlayerBoat& other) { *this = other; }
    CCamPlayerBoat& operator=(const CCamPlayerBoat& other);
};

class CCamDatabase;

// One played or current scenario of a career.
struct CCamHistoryEntry
{
    int16_t m_nScenario = -1;
    uint16_t m_uFlags = 0;
    int16_t m_nAward = -1;
    int16_t m_nReserved1 = -1;
    int16_t m_nReserved2 = 0;
    int16_t m_nReserved3 = -1;
    int16_t m_uFlagShipID = 0;
    uint16_t m_uScore = 0;
    uint8_t m_aAwards[CAM_AWARD_CNT] = { 0 };
    float m_fTonnageA = 0.0f;
    float m_fTonnageB = 0.0f;
    int32_t m_nDate = 0;
    int32_t m_nPlayedOn = 0;
    CCamBlockState m_Block;
    CCamPlayerBoat m_PlayerBoat;
    std::vector<CCamUnitStatus> m_aUnits;
    std::vector<ResultsObjective> m_aObjectives;
    char m_szSavedGame[CAM_SAVED_GAME_LENGTH] = { 0 };

    // Begins the entry after previous (null: the career's first).
    bool InitFrom(const CCamHistoryEntry* previous, UFileProfile& profile, CCamDatabase& db);
    void ChooseNextScenario(UFileProfile& profile, CCamDatabase& db);
    bool ChooseShipClass(UFileProfile& profile, int block, CCamDatabase& db);
    // The player's boat of a class (null: the class of the current boat).
    bool ChooseNewShips(const char* cls, int count, CCamDatabase& db);
    // Scores a finished mission into the entry; the score.
    int UpdateHistory(const CResults& results, UFileProfile& profile, CCamDatabase& db);
    // A tonnage award for the patrol; -1 none.
    int ChooseAward(CCamDatabase& db);
    // The entry is played again after previous (null: the first).
    void ResetForReplay(const CCamHistoryEntry* previous);
    // Adds the days since the previous entry's date to every damaged ship.
    void AdvanceDays(int previousDate);

    // Keeps at most 63 characters of a bare file name; anything else clears it.
    void SetSavedGame(const char* name);
    bool HasSavedGame() const;
    void DeleteSavedGame();
    CCamUnitStatus& GetUnit(int i) { return m_aUnits[i]; }
    int GetStatusCondition(int id) const;
    int GetPlayerCondition() const;
    // Whether the ship can be given to a mission: no status, or fit again.
    bool IsAvailable(int id) const;

    void Clear();
};

// The shell's model of one career through one campaign.
class CCamDatabase
{
public:
    CCamDatabase();
    ~CCamDatabase();
    CCamDatabase(const CCamDatabase&) = delete;
    CCamDatabase& operator=(const CCamDatabase&) = delete;

    void Close();
    bool IsOpen() const { return m_bOpen; }
    bool IsOutOfStep() const { return m_bOutOfStep; }

    // Career files (CCamDBCareer.cpp).
    bool NewCareer(const char* name, const char* campaign);
    bool LoadCareer(const char* name);
    bool SaveCareer();
    bool SaveCareerAs(const char* name);
    void DeleteCareer(const char* name);
    void SaveAndClose();
    bool SaveShellDat();
    // The career in its file layout onto an open file, and read back from one
    // (under a read scope: false for a damaged or short file, the history then
    // empty).
    bool WriteCareer(PFile& file) const;
    bool ReadCareer(PFile& file);

    // Writes the mission of the current entry (CamScen.sdf in the player's
    // Sim/Scenarios folder) from its template; false when it cannot.
    bool BuildCampaignMission();
    // Gives a mission unit a ship of its family from its nation's database;
    // a human unit gets the career's boat.
    void ChooseShipName(std::string& cls, bool human, int nation, std::string& name, int& condition);

    bool LoadMissionResults();
    // Scores the current entry from results already read.
    bool ApplyMissionResults(std::unique_ptr<CResults> results);
    // The patrol being played goes to sea: the entry is marked and the
    // career written before the sim starts, and the results of an earlier
    // patrol are cleared away. False (nothing marked) when the career cannot
    // be written.
    bool SendToSea();
    // The sim handed the patrol back (savedGame: its -s name, may be empty):
    // scores it once, when it was at sea, and writes the career. The write's
    // result; true when there was nothing to score.
    bool ReturnFromSea(const char* savedGame);
    // The sim could not load the patrol it was sent out with (its saved game
    // was refused): the patrol never sailed, so the entry is no longer at sea
    // and nothing is scored; the career is written as it was before. The
    // write's result; true when the patrol was not at sea.
    bool ReturnUnsailed();
    // Whether the last entry came back and waits to move the career on.
    bool IsAdvancePending() const;
    // Moves the career on from the patrol that came back: the award it won
    // (-1 none) and whether a next patrol follows; written at once. On a
    // refusal (a fault of the install's data, or a career that cannot be
    // written) nothing changes, on disk or here, and the reason is returned.
    enum AdvanceResult { ADVANCE_NEXT, ADVANCE_CAMPAIGN_OVER, ADVANCE_DATA_FAULT, ADVANCE_NOT_WRITTEN };
    AdvanceResult AdvancePendingPatrol(int* award);
    bool AdvanceScenario();
    // Whether the last AdvanceScenario found no boat for the next block
    // because of the install's data (no units database, a class without
    // boats): the career was left as it was, not ended.
    bool WasAdvanceRefused() const { return m_bAdvanceRefused; }
    bool TruncateHistory(int i);
    bool SetCurrentIndex(int i);

    bool GetCurrentScenarioTitle(UString& out);
    bool IsCurrentScenarioAtSea();
    CCamHistoryEntry* GetEntry(int i);
    bool GetScenarioFile(int i, UString& out);
    bool ReadScenarioTitle(int i, UString& out);
    CCamHistoryEntry* GetLastEntry();
    int GetLastAward();
    void GetAwards(char out[CAM_AWARD_CNT]);
    bool GetPlayerBoatName(UString& name, UString& family);
    bool GetBlockTextFile(UString& out);
    float GetTonnageA() const;
    float GetTonnageB() const;
    float GetTotalTonnage() const { return GetTonnageA() + GetTonnageB(); }
    int GetScenariosCompleted() const { return m_nCurrent; }
    int GetHistoryCount() const { return static_cast<int>(m_aHistory.size()); }
    // The realism factor the tonnage awards are weighed by.
    float GetRealismFactor() const;

    static int DateToDays(int yyyymmdd);
    static int DaysBetween(int a, int b) { return DateToDays(b) - DateToDays(a); }
    // Today as the database writes it: (year - 1900) * 10000 + (month - 1) * 100 + day.
    static int LocalDate();
    static int LocalDate(const struct tm& local);

    UFileProfile* GetProfile() { return m_pProfile.get(); }
    const PPath& GetCampaignFolder() const { return m_CampaignFolder; }
    const PPath& GetCareerFolder() const { return m_CareerFolder; }
    const CResults* GetResults() const { return m_pResults.get(); }

    PPath m_CampaignFolder;
    PPath m_CareerFolder;
    std::unique_ptr<UFileProfile> m_pProfile;
    std::unique_ptr<PFile> m_pFile;
    bool m_bOpen = false;
    bool m_bOutOfStep = false;
    char m_szInsignia[CAM_INSIGNIA_LENGTH];
    UString m_sCareerName;
    UString m_sCampaignName;
    UString m_sScenarioFile;
    uint32_t m_uVersion = CAM_CAREER_VERSION;
    int32_t m_nCreated = 0;
    int32_t m_nCreated2 = 0;
    uint32_t m_uRealismBits = 0;
    float m_fVulnerability = 1.0f;
    int32_t m_nCurrent = 0;
    std::vector<int> m_aUsedShips;
    std::unique_ptr<CResults> m_pResults;
    std::vector<CCamHistoryEntry> m_aHistory;
    bool m_bAdvanceRefused = false;
    // The career in memory is ahead of its file: the last write failed.
    bool m_bUnsaved = false;

private:
    bool OpenCampaign();
    void UpdateScenarioFile();
    // Writes the career as the file name in the careers folder, through a
    // temporary file put in its place.
    bool WriteCareerAs(const char* fileName) const;
};

extern CCamDatabase* g_pCamDB;
