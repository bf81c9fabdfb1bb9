#pragma once

#include <cstdint>

class PFile;
class PPath;
class SSystem;

// Limits of the results record. The unit table matches the world's own.
constexpr int RESULTS_UNIT_MAX = 256; // WORLD_UNIT_MAX
constexpr int SIM_OBJECTIVE_MAX = 32;
constexpr int RESULTS_SYSTEM_MAX = 96;
constexpr int RESULTS_RESERVED_MAX = 8;
constexpr int RESULTS_NAME_LENGTH = 64;

// The results file the sim writes at the end of a mission for the front end.
constexpr const char* RESULTS_FILE_NAME = "Results.dat";

// Flags of a unit entry.
constexpr uint8_t RESULTS_FLAG_KILLED = 1; // destroyed by the player
constexpr uint8_t RESULTS_FLAG_DAMAGED = 2; // damaged by the player, not destroyed
constexpr uint8_t RESULTS_FLAG_OWN_SIDE = 4;
constexpr uint8_t RESULTS_FLAG_NEUTRAL = 8;
// Counted by AircraftTypeCount, never set by the sim.
constexpr uint8_t RESULTS_FLAG_PLAYER_CREDIT = 16;

// One system a unit carried at the end.
struct ResultsSystemEntry
{
    uint8_t m_uCategory = 0;
    uint8_t m_uType = 0;
    uint8_t m_uCondition = 0; // percent
    uint32_t m_uFlags = 0;

    void Set(const SSystem& system);
};

// Carried by the format; the sim writes none.
struct ResultsReservedEntry
{
    uint16_t m_aValue[3] = { 0, 0, 0 };
};

// One unit of the world with its condition at the end of the mission. Its
// file form is also kept inside saved games for units that left the world.
struct ResultsUnitRecord
{
    uint8_t m_uHealth = 100; // percent, 0 = destroyed
    uint8_t m_uSide = 0; // alignment of the unit's side, 0 = neutral
    uint8_t m_uNation = 0; // units database nation 1..16, 0 = not found
    uint8_t m_uFlags = 0;
    uint16_t m_uDBNumber = 0;
    uint16_t m_uTonnage = 0; // short tons
    uint32_t m_uCategory = 0;
    uint32_t m_uType = 0;
    float m_fLongitude = 0.0f;
    float m_fLatitude = 0.0f;
    char m_szName[RESULTS_NAME_LENGTH] = { 0 };
    int32_t m_nKillerSide = 0; // only its low byte is written
    char m_szKillerName[RESULTS_NAME_LENGTH] = { 0 };
    ResultsReservedEntry m_aReserved[RESULTS_RESERVED_MAX];
    uint16_t m_uReservedCnt = 0;
    ResultsSystemEntry m_aSystems[RESULTS_SYSTEM_MAX];
    uint16_t m_uSystemCnt = 0;

    ResultsUnitRecord() = default;
    // Every field of the source; of the two tables only the counted entries,
    // the rest of the target's tables left fresh.
    ResultsUnitRecord(const ResultsUnitRecord& other) { *this = other; }
    ResultsUnitRecord& operator=(const ResultsUnitRecord& other);

    void Reset();
    // Fatal "m_uSystemCnt >= RESULTS_SYSTEM_MAX" when full.
    void AddSystem(const ResultsSystemEntry& entry);
    // The names are cut to 63 characters and zero-filled behind, so that a
    // record always writes the same bytes.
    void SetName(const char* name);
    void SetKillerName(const char* name);
    // Displacement in kg to short tons (toward zero), held at 65535 so that
    // the largest ships do not wrap in the 16-bit field.
    void SetTonnage(float displacement);
    // A fraction 0..1 to the percent byte (toward zero, held to 0..100).
    void SetHealth(float fraction);

    // The entry's file form. Read resets the record first; a count or
    // a text length that cannot be, or one that runs past the end of the file,
    // refuses the entry through the read scope open on the file (which the
    // caller must open: Results.dat and saved games are outside data).
    int Write(PFile& file) const;
    int Read(PFile& file);
};

// One objective with its result (value and parameters by objective type).
struct ResultsObjective
{
    uint8_t m_uType = 0;
    uint8_t m_uAchieved = 0;
    uint8_t m_uPrimary = 0;
    uint8_t m_uValue = 0;
    uint8_t m_uIndex = 0;
    uint8_t m_uScore = 0;
    int32_t m_nParam1 = 0;
    int32_t m_nParam2 = 0;

    int Write(PFile& file) const;
    int Read(PFile& file);
};

// Why the player's boat was lost; one per program, set by the boat control.
struct LossRecord
{
    int32_t m_nCause = 0; // 0 none, 1..7
    uint16_t m_uDetail = 0; // projectile type for causes 1 and 2
    uint32_t m_uAttackerType = 0;
    char m_szAttackerName[RESULTS_NAME_LENGTH] = { 0 };
};

// The cause is always set; the other three only when they are non-zero.
void SetLossCause(int32_t cause, uint16_t detail, uint32_t attackerType, const char* attackerName);
// name receives RESULTS_NAME_LENGTH characters (may be null).
void GetLossCause(int32_t* cause, uint16_t* detail, uint32_t* attackerType, char* name);
// A new mission starts with no loss.
void ResetLossCause();
// The game state says the boat is lost (sunk, crew lost, abandoned).
bool IsBoatLost();

// The record of one mission's outcome, and the file Results.dat that the sim
// writes and the front end reads. About 260 KB: keep it on the heap.
class CResults
{
public:
    CResults();

    // Fatal "m_nUnitCnt >= WORLD_UNIT_MAX" when full.
    void AddUnit(const ResultsUnitRecord& unit, bool isPlayer);
    // Fatal "m_nObjectiveCnt >= SIM_OBJECTIVE_MAX" when full.
    void AddObjective(const ResultsObjective& objective);
    // Destroyed aircraft of a side: all of them (0xC00000) or one type.
    int AircraftTypeCount(int side, uint32_t code, bool byPlayerOnly) const;

    // Writes folder + name from the current loss record and game state, as a
    // temporary file renamed over the old one, so that a failed write keeps
    // the previous results. The bytes written; 0 when the file cannot be made.
    unsigned Write(const PPath& folder, const char* name) const;
    // The front end's reader: the whole file or nothing. A file that is
    // missing, short or inconsistent leaves a reset record and answers false
    // (the reason is logged).
    bool Read(const PPath& folder, const char* name);
    // The same on an open file from its current position.
    bool Read(PFile& file);
    // Where both programs keep Results.dat: the Sim folder of the player's
    // own tree (the install tree is read-only), made when missing.
    static bool GetFolder(PPath& folder);

    uint8_t m_aHeader[32] = { 0 };
    ResultsUnitRecord m_aUnits[RESULTS_UNIT_MAX];
    int32_t m_nUnitCnt = 0;
    int32_t m_nPlayerIndex = 0;
    ResultsObjective m_aObjectives[SIM_OBJECTIVE_MAX];
    int32_t m_nObjectiveCnt = 0;
    uint32_t m_uReserved = 0;
    float m_fMerchantTonnage = 0.0f;
    float m_fWarshipTonnage = 0.0f;
    bool m_bAllPrimaryMet = true;
    // What a read file said; the writer takes the program's own.
    LossRecord m_Loss;
    int16_t m_nGameState = 0;

private:
    void Clear();
};
