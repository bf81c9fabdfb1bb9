// A career's history entries: choosing the block's next scenario, the boat
// class and the boat, scoring a mission and drawing its award.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/TArray.h"
#include "engine/UFileProfile.h"
#include "engine/UStringList.h"
#include "port/PortFile.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"

namespace {

// Dates are whole numbers in year, month, day order, so 19420601 is 1 June 1942 and a plain
// comparison orders them. This one stands in when a block names no date for a scenario.
constexpr int DEFAULT_DATE = 19420601;
// Bounds the search for an untried boat class in ChooseShipClass, which gives up after this many
// unlucky draws instead of looping on.
constexpr int CLASS_DRAW_MAX = 1000;

// Also builds keys such as "Date3". The profile counts from 1 while blocks, scenarios and choices
// are kept from 0, so callers add the 1 themselves.
void Section(char (&out)[32], const char* kind, int number)
{
    std::snprintf(out, sizeof out, "%s%d", kind, number);
}

// Any nonzero byte means held, because the byte of award 1 is a running count and not just a flag.
bool Held(const uint8_t* awards, int i)
{
    return awards[i] != 0;
}

} // namespace

// ---- the pieces of an entry

CCamPlayerBoat& CCamPlayerBoat::operator=(const CCamPlayerBoat& other)
{
    if (this == &other)
        return *this;
    m_nNation = other.m_nNation;
    m_nID = other.m_nID;
    // A deep copy: each entry owns its own record, so changing or dropping it in one entry leaves
    // the entry it was copied from untouched.
    m_pUnitStatus = other.m_pUnitStatus ? std::make_unique<ResultsUnitRecord>(*other.m_pUnitStatus) : nullptr;
    return *this;
}

void CCamUnitStatus::SetFrom(const ResultsUnitRecord& unit, int historyIndex)
{
    m_nFlags = unit.m_uFlags;
    // A unit without a database number is stored as -1, so a row for such a unit is not confused
    // with a real ID.
    m_nID = unit.m_uDBNumber != 0 ? static_cast<int16_t>(unit.m_uDBNumber) : -1;
    m_nCondition = unit.m_uHealth;
    m_uKind = unit.m_uSide;
    m_uHistoryIndex = static_cast<uint8_t>(historyIndex);
    m_nValueA = static_cast<int16_t>(unit.m_uTonnage);
    m_nValueB = static_cast<int32_t>(unit.m_uCategory);
    std::memset(m_szName, 0, sizeof m_szName);
    // At most size - 1 bytes are copied into the zeroed field, so the name ends in a NUL even when
    // it is cut.
    std::memcpy(m_szName, unit.m_szName, strnlen(unit.m_szName, sizeof m_szName - 1));
    // The coordinates are carried over bit for bit, with no numeric conversion.
    std::memcpy(&m_aPosition[0], &unit.m_fLongitude, 4);
    std::memcpy(&m_aPosition[1], &unit.m_fLatitude, 4);
}

// ---- choosing the scenario

int CCamBlockState::ChooseScenario(UFileProfile& profile, int* date)
{
    // Returns the scenario's number counted from 0, or -1 when the block has nothing more to
    // offer; ChooseNextScenario takes -1 as the signal to try the next block. A success also uses
    // up one slot of the block.
    char block[32];
    Section(block, "BLOCK", m_nBlock + 1);
    int count = 0;
    if (!profile.GetInt(block, "ScenarioCnt", &count, 0))
        return -1;
    if (count < 1) {
        LogPrintf("CCamDB: [%s] ScenarioCnt %d is less than 1; the block has no scenario\n", block, count);
        return -1;
    }
    if (count > CAM_BLOCK_SLOTS) {
        // A block state holds eight played scenarios.
        LogPrintf("CCamDB: [%s] ScenarioCnt %d is more than %d; %d are played\n", block, count,
            CAM_BLOCK_SLOTS, CAM_BLOCK_SLOTS);
        count = CAM_BLOCK_SLOTS;
    }
    int first = 1;
    profile.GetInt(block, "ScenarioFirst", &first, 1);
    // A history entry keeps its scenario in 16 bits: the block's scenarios
    // must all have numbers it can hold.
    if (first < 1 || first > CAM_SCENARIO_MAX - count + 1) {
        LogPrintf("CCamDB: [%s] ScenarioFirst %d is not a scenario number from 1 to %d; the block has no "
                  "scenario\n",
            block, first, CAM_SCENARIO_MAX - count + 1);
        return -1;
    }
    // From here on numbers count from 0. With ScenarioFirst 5, first is 4, and the block's third
    // scenario (number 2) is returned as 6 and read from [SCENARIO7].
    first -= 1;
    // All scenarios of the block are played, or the stored count makes no sense; either way no
    // slot may be written.
    if (m_nPlayed < 0 || m_nPlayed >= count)
        return -1;

    char scenario[32];
    Section(scenario, "SCENARIO", first + m_nPlayed + 1);
    bool nonRandom = false;
    profile.GetBool(scenario, "NonRandom", &nonRandom, false);
    int number = -1;
    // A scenario marked NonRandom is played at its own position in the block, so the position is
    // the number.
    if (nonRandom) {
        number = m_nPlayed;
    } else if (count - m_nPlayed == 1) {
        // The one scenario not played yet; after drawn ones it need not be
        // the next in order.
        bool played[CAM_BLOCK_SLOTS] = {};
        for (int i = 0; i < m_nPlayed; ++i)
            if (m_aSlots[i].m_nScenario >= 0 && m_aSlots[i].m_nScenario < count)
                played[m_aSlots[i].m_nScenario] = true;
        // If the slots leave no number free, find returns the end, which equals count, and the
        // position itself is used.
        number = static_cast<int>(std::find(played, played + count, false) - played);
        if (number >= count)
            number = m_nPlayed;
    } else {
        // Fixed scenarios are barred from the draw so that they stay free for their own positions;
        // those already played are barred as well.
        bool taken[CAM_BLOCK_SLOTS] = {};
        for (int i = 0; i < count; ++i) {
            Section(scenario, "SCENARIO", first + i + 1);
            bool fixed = false;
            profile.GetBool(scenario, "NonRandom", &fixed, false);
            taken[i] = fixed;
        }
        for (int i = 0; i < m_nPlayed; ++i)
            if (m_aSlots[i].m_nScenario >= 0 && m_aSlots[i].m_nScenario < count)
                taken[m_aSlots[i].m_nScenario] = true;
        int available = 0;
        for (int i = 0; i < count; ++i)
            available += taken[i] ? 0 : 1;
        if (available <= 0) {
            // Only fixed scenarios are left, and none is next: the block ends.
            LogPrintf("CCamDB: [%s] has no scenario left to draw (nAvailable <= 0)\n", block);
            return -1;
        }
        // Draws among the free numbers only. With four scenarios, the third fixed and none played,
        // available is 3; r = 2 passes over 0 and 1, skips the taken 2 and settles on 3.
        int r = GetRandom() % available;
        for (int i = 0; i < count; ++i) {
            if (taken[i])
                continue;
            if (r-- == 0) {
                number = i;
                break;
            }
        }
    }
    m_aSlots[m_nPlayed] = { static_cast<int16_t>(number), 0, 0 };
    // Counted up before the key is built, so the first scenario played reads Date1. The date
    // belongs to the position in the block, not to the scenario drawn for it.
    ++m_nPlayed;
    char key[32];
    Section(key, "Date", m_nPlayed);
    int when = DEFAULT_DATE;
    profile.GetInt(block, key, &when, DEFAULT_DATE);
    m_aSlots[m_nPlayed - 1].m_nDate = when;
    *date = when;
    return first + number;
}

// Puts a random fit boat of the class into the entry. A null class means the class of the present
// flagship, looked up by its ID. On failure the entry keeps the boat it had.
bool CCamHistoryEntry::ChooseNewShips(const char* cls, int count, CCamDatabase&)
{
    CUnitDB db;
    if (!db.OpenDB(EDB_GERMANY)) {
        LogPrintf("CCamDB: the German units database cannot be opened\n");
        return false;
    }
    UString family;
    if (cls == nullptr) {
        UString name, klass;
        if (!db.LookupID(m_uFlagShipID, name, family, klass))
            return false;
    } else {
        family = cls;
    }
    UStringList names;
    TArray<int> ids(16, 16);
    if (db.ReadShipNames(names, family, &ids, 0) <= 0) {
        LogPrintf(
            "ReadShipNames failed in ChooseNewShips, sClass = %s, m_uFlagShipID = %d, sClassParm = %s\n",
            family.GetString(), m_uFlagShipID, cls != nullptr ? cls : "(null)");
        return false;
    }
    // The fit boats are counted first because the draw below repeats until it hits one, and would
    // never end if there were none.
    int available = 0;
    for (int i = 0; i < ids.GetCount(); ++i)
        available += IsAvailable(ids[i]) ? 1 : 0;
    if (available < count)
        return false;
    for (int i = 0; i < count; ++i) {
        int pick = 0;
        do
            pick = GetRandom() % ids.GetCount();
        while (!IsAvailable(ids[pick]));
        // Starting from a fresh value drops the old boat's status record, so the new boat does not
        // inherit its damage.
        m_PlayerBoat = CCamPlayerBoat();
        m_PlayerBoat.m_nNation = EDB_GERMANY;
        m_PlayerBoat.m_nID = static_cast<int16_t>(ids[pick]);
        m_uFlagShipID = static_cast<int16_t>(ids[pick]);
    }
    return true;
}

// Opens a block, counted from 0, by drawing classes at random until one yields a fit boat. Each
// class that fails is crossed off, so the search ends once all have been tried.
bool CCamHistoryEntry::ChooseShipClass(UFileProfile& profile, int block, CCamDatabase& db)
{
    m_nReserved2 = 0;
    char section[32];
    Section(section, "BLOCK", block + 1);
    int choices = 1;
    // A block without ClassChoices is taken as not existing, which is how the end of the campaign
    // is found.
    if (!profile.GetInt(section, "ClassChoices", &choices, 1)) {
        m_uFlags |= CAM_ENTRY_CAMPAIGN_OVER;
        return false;
    }
    m_uFlags |= CAM_ENTRY_BLOCK_START;
    choices = std::min(choices, CAM_CLASS_CHOICES_MAX);
    if (choices < 1)
        return false;
    bool tried[CAM_CLASS_CHOICES_MAX] = {};
    for (;;) {
        if (std::all_of(tried, tried + choices, [](bool t) { return t; }))
            return false;
        int choice = -1;
        for (int draws = 0; draws < CLASS_DRAW_MAX; ++draws) {
            const int r = GetRandom() % choices;
            if (!tried[r]) {
                choice = r;
                break;
            }
        }
        if (choice < 0)
            return false;
        char key[32];
        Section(key, "ShipClass", choice + 1);
        char cls[128];
        profile.GetString(section, key, cls, "Type VIIC", sizeof cls);
        if (ChooseNewShips(cls, 1, db))
            break;
        tried[choice] = true;
    }
    int command = 0;
    profile.GetInt(section, "CommandID", &command, 0);
    // The block state is replaced only once a boat is found, so a failed attempt leaves the old
    // block in place. Old slots need no clearing, as ChooseScenario reads only those below
    // m_nPlayed.
    m_Block.m_nPlayed = 0;
    m_Block.m_nBlock = static_cast<int16_t>(block);
    m_Block.m_nCommandID = static_cast<int16_t>(command);
    return true;
}

void CCamHistoryEntry::ChooseNextScenario(UFileProfile& profile, CCamDatabase& db)
{
    // An entry that has its scenario keeps it; a repeated call neither draws again nor uses up
    // another slot.
    if (m_nScenario != -1)
        return;
    int date = DEFAULT_DATE;
    int scenario = m_Block.ChooseScenario(profile, &date);
    if (scenario == -1) {
        // The current block is finished, so the next one is opened, with a new boat. If that
        // fails, m_nScenario stays -1 and InitFrom reports failure.
        if (!ChooseShipClass(profile, m_Block.m_nBlock + 1, db))
            return;
        scenario = m_Block.ChooseScenario(profile, &date);
        if (scenario == -1) {
            // A block that offers a boat but no scenario: the campaign ends there.
            LogPrintf("CCamDB: [BLOCK%d] has no scenario (m_nScenario == -1)\n", m_Block.m_nBlock + 1);
            m_uFlags |= CAM_ENTRY_CAMPAIGN_OVER;
            return;
        }
    }
    m_nScenario = static_cast<int16_t>(scenario);
    m_nDate = date;
}

void CCamHistoryEntry::Clear()
{
    *this = CCamHistoryEntry();
}

// Builds the entry that follows previous, or the first of a career when previous is null. False
// means that no boat or no scenario could be chosen.
bool CCamHistoryEntry::InitFrom(const CCamHistoryEntry* previous, UFileProfile& profile, CCamDatabase& db)
{
    Clear();
    m_uFlags = 0;
    m_uScore = 0;
    m_fTonnageA = m_fTonnageB = 0.0f;
    m_nAward = -1;
    m_nReserved1 = -1;
    m_nPlayedOn = CCamDatabase::LocalDate();
    // The unit rows and the block must be in place before ChooseNextScenario: it continues that
    // block, and a new boat is judged fit by those rows.
    if (previous != nullptr) {
        m_nReserved2 = previous->m_nReserved2;
        m_nReserved3 = previous->m_nReserved3;
        m_uFlagShipID = previous->m_uFlagShipID;
        m_PlayerBoat = previous->m_PlayerBoat;
        m_aUnits = previous->m_aUnits;
        m_Block = previous->m_Block;
        std::memcpy(m_aAwards, previous->m_aAwards, sizeof m_aAwards);
    } else if (!ChooseShipClass(profile, 0, db)) {
        return false;
    }
    ChooseNextScenario(profile, db);
    return m_nScenario >= 0;
}

// Takes back the results of a mission but keeps its scenario, date and block, so the same mission
// can be played again. Boat status, unit rows and awards return to what the previous entry held,
// otherwise awards won in the undone attempt would still count as held.
void CCamHistoryEntry::ResetForReplay(const CCamHistoryEntry* previous)
{
    m_uFlags = 0;
    m_nAward = -1;
    m_nReserved1 = -1;
    m_uScore = 0;
    m_fTonnageA = m_fTonnageB = 0.0f;
    if (previous != nullptr) {
        m_PlayerBoat = previous->m_PlayerBoat;
        m_aUnits = previous->m_aUnits;
        std::memcpy(m_aAwards, previous->m_aAwards, sizeof m_aAwards);
    } else {
        m_PlayerBoat.m_pUnitStatus.reset();
        m_aUnits.clear();
        std::memset(m_aAwards, 0, sizeof m_aAwards);
    }
    m_nPlayedOn = CCamDatabase::LocalDate();
    std::memset(m_szSavedGame, 0, sizeof m_szSavedGame);
    m_aObjectives.clear();
}

// Repairs damaged units by one point for each day since the previous mission. A unit at 60 reaches
// 90 after 30 days; after 41 days it would be at 101 and its row is removed, after which
// GetStatusCondition answers 100. A unit at 0 is never repaired.
void CCamHistoryEntry::AdvanceDays(int previousDate)
{
    const int d = CCamDatabase::DaysBetween(previousDate, m_nDate);
    m_PlayerBoat.m_pUnitStatus.reset();
    for (CCamUnitStatus& status : m_aUnits)
        if (status.m_nCondition != 0)
            status.m_nCondition = static_cast<int16_t>(std::min(status.m_nCondition + d, 32767));
    m_aUnits.erase(std::remove_if(m_aUnits.begin(), m_aUnits.end(),
                       [](const CCamUnitStatus& s) { return s.m_nCondition > 100; }),
        m_aUnits.end());
}

// ---- scoring

int CCamHistoryEntry::UpdateHistory(const CResults& results, UFileProfile& profile, CCamDatabase& db)
{
    m_aObjectives.clear();
    // A patrol scored again (one that went on after its crew was taken)
    // counts by its last mission alone.
    m_uFlags &= static_cast<uint16_t>(~CAM_ENTRY_SUCCESS);
    LogPrintf("CCamDB::UpdateHistory() - Objectives = %d\n", results.m_nObjectiveCnt);
    int score = 0;
    m_fTonnageA = results.m_fMerchantTonnage;
    m_fTonnageB = results.m_fWarshipTonnage;
    bool success = true;
    if (results.m_nObjectiveCnt == 0) {
        score = 100;
    } else if (results.m_nObjectiveCnt > 0) {
        const int n = std::min(results.m_nObjectiveCnt, SIM_OBJECTIVE_MAX);
        for (int i = 0; i < n; ++i) {
            const ResultsObjective& o = results.m_aObjectives[i];
            // A missed primary objective fails the whole mission; a missed secondary one only
            // costs its points.
            if (o.m_uAchieved)
                score += o.m_uScore;
            else if (o.m_uPrimary)
                success = false;
            m_aObjectives.push_back(o);
        }
    }
    m_uScore = static_cast<uint16_t>(std::min(score, 65535));
    if (success)
        m_uFlags |= CAM_ENTRY_SUCCESS;

    const int history = db.GetHistoryCount();
    const int units = std::min(results.m_nUnitCnt, RESULTS_UNIT_MAX);
    for (int i = 0; i < units; ++i) {
        const ResultsUnitRecord& unit = results.m_aUnits[i];
        // Tested before the fitness check below, so the player's boat gets its record even when it
        // came home undamaged.
        if (unit.m_uDBNumber == static_cast<uint16_t>(m_PlayerBoat.m_nID))
            m_PlayerBoat.m_pUnitStatus = std::make_unique<ResultsUnitRecord>(unit);
        // Only unfit units are worth a row, since an ID without one already counts as fully fit.
        if (unit.m_uHealth >= CAM_FIT_CONDITION)
            continue;
        auto known = std::find_if(m_aUnits.begin(), m_aUnits.end(),
            [&](const CCamUnitStatus& s) { return unit.m_uDBNumber != 0 && s.m_nID == unit.m_uDBNumber; });
        if (known != m_aUnits.end()) {
            known->m_nCondition = unit.m_uHealth;
        } else {
            CCamUnitStatus status;
            status.SetFrom(unit, history - 1);
            m_aUnits.push_back(status);
        }
    }
    // A failed mission returns 0 and earns no award, though the points it did collect stay in
    // m_uScore.
    if (!success)
        return 0;

    char section[32];
    Section(section, "SCENARIO", m_nScenario + 1);
    int minScore = 100;
    profile.GetInt(section, "MinScore", &minScore, 100);
    // The order of the tests matters: ChooseAward records the award as it runs, so it may be
    // called only after the score and the coin toss have passed.
    if (score > minScore && (GetRandom() & 1) != 0 && ChooseAward(db) != -1)
        return score;
    const auto give = [this](int award) {
        m_nAward = static_cast<int16_t>(award);
        m_aAwards[award] = 1;
    };
    // At most one award for service is given per mission. A career of twelve entries holding
    // neither 6 nor 7 gets 6 now and 7 after a later success.
    if (history > 5 && !Held(m_aAwards, 6))
        give(6);
    else if (history > 11 && !Held(m_aAwards, 7))
        give(7);
    else if (m_nDate > 19431001 && !Held(m_aAwards, 5))
        give(5);
    return score;
}

int CCamHistoryEntry::ChooseAward(CCamDatabase& db)
{
    // The thresholds below apply to tonnage scaled by realism. A tier with nothing left to give
    // leaves award at -1 and the next lower one is tried: at 160000 tons and 4 entries with 0 to 3
    // held, the tier at 150000 gives nothing, 75000 needs more entries, and 50000 raises the count
    // of award 1.
    const float t = db.GetTotalTonnage() * db.GetRealismFactor();
    const int n = db.GetHistoryCount();
    const uint8_t* a = m_aAwards;
    int award = -1;
    const auto firstFree = [a](std::initializer_list<int> list) {
        for (int i : list)
            if (!Held(a, i))
                return i;
        return -1;
    };
    // The knight's cross before its first grade: award 1 needs award 0.
    const auto crossOrGrade = [a]() { return Held(a, 0) ? 1 : 0; };
    if (t > 250000.0f)
        award = firstFree({ 3, 4, 9 });
    if (award < 0 && t > 150000.0f) {
        if (!Held(a, 1))
            award = crossOrGrade();
        else
            award = firstFree({ 2, 3 });
    }
    if (award < 0 && t > 75000.0f && n > 5) {
        if (!Held(a, 1))
            award = crossOrGrade();
        else
            award = firstFree({ 2 });
    }
    if (award < 0 && t > 50000.0f && n >= 3) {
        if (Held(a, 0)) {
            // Award 1 can be given again: its byte counts the times.
            m_nAward = 1;
            // Stops at 255, because a wrap to 0 would make the award read as not held.
            if (m_aAwards[1] < 255)
                ++m_aAwards[1];
            return 1;
        }
        award = 0;
    }
    if (award < 0) {
        // Below the tonnage tiers, award 0 comes first, then 8 from the second entry on, then
        // nothing.
        if (n > 1 && !Held(a, 0))
            award = 0;
        else if (n > 1 && !Held(a, 8))
            award = 8;
        else if (Held(a, 0))
            award = -1;
        else
            award = 0;
    }
    if (award >= 0) {
        m_nAward = static_cast<int16_t>(award);
        m_aAwards[award] = 1;
    }
    return award;
}

// ---- the rest of an entry

void CCamHistoryEntry::SetSavedGame(const char* name)
{
    // The field is emptied first, so a refused name leaves the entry without a saved game.
    std::memset(m_szSavedGame, 0, sizeof m_szSavedGame);
    // The name becomes a file beside the careers: a bare name only.
    if (name == nullptr || !PUserTree::IsPlainFileName(name) || std::strchr(name, '"') != nullptr
        || std::strstr(name, "..") != nullptr)
        return;
    std::strncpy(m_szSavedGame, name, sizeof m_szSavedGame - 1);
}

namespace {

// An empty name fails here, otherwise it would give the path of a file named just ".gam".
bool SavedGamePath(const char* name, std::string& path)
{
    if (name[0] == '\0')
        return false;
    const std::string relative = std::string("Save/Campaigns/") + name + ".gam";
    return PUserTree::GetPath(PUserTree::USER_DATA, relative.c_str(), path);
}

} // namespace

bool CCamHistoryEntry::HasSavedGame() const
{
    // A full path: a file object would take it for a name in the current
    // folder.
    std::string path;
    bool folder = false;
    return SavedGamePath(m_szSavedGame, path) && port::PathExists(path.c_str(), &folder) && !folder;
}

// Forgets the name even when no file was found, so the entry no longer points to a saved game.
void CCamHistoryEntry::DeleteSavedGame()
{
    std::string path;
    if (HasSavedGame() && SavedGamePath(m_szSavedGame, path))
        port::FileDelete(path.c_str());
    std::memset(m_szSavedGame, 0, sizeof m_szSavedGame);
}

// Units are listed only after damage, so an ID with no row is in full condition.
int CCamHistoryEntry::GetStatusCondition(int id) const
{
    for (const CCamUnitStatus& status : m_aUnits)
        if (status.m_nID == id)
            return status.m_nCondition;
    return 100;
}

bool CCamHistoryEntry::IsAvailable(int id) const
{
    return GetStatusCondition(id) >= CAM_FIT_CONDITION;
}

int CCamHistoryEntry::GetPlayerCondition() const
{
    return m_PlayerBoat.m_pUnitStatus ? m_PlayerBoat.m_pUnitStatus->m_uHealth : 100;
}
