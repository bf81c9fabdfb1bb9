// The career: its history of patrols, the choice of the next scenario and the
// scoring of a finished mission. The career file is in CCamDBCareer.cpp, the
// entries' own choices in CCamHistoryEntry.cpp.
#include "campaign/CCamDB.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/PConfig.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"
#include "sim/realism/RealismConfig.h"

// Carries a career from patrol to patrol as a vector of history entries, the last being the patrol
// in play and m_nCurrent the one selected. A patrol passes through SendToSea, the sim,
// ReturnFromSea and then AdvancePendingPatrol, and flags on its entry record the stage, so each
// step takes effect once even across restarts. Scenario data come from the campaign profile, whose
// sections count from 1 while the entries count from 0. Scoring and the choice of the next
// scenario are left to the entries themselves. A new last entry is added only by AdvanceScenario
// here, and steps that fail put back what they changed.
CCamDatabase* g_pCamDB = nullptr;

namespace {

// The slash is added only to a non-empty home path; an empty one yields a relative folder such as
// CampaignFiles/.
std::string HomeSubFolder(const char* name)
{
    std::string path = g_pathHome.GetText();
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name + "/";
}

} // namespace

CCamDatabase::CCamDatabase()
    : m_CampaignFolder(PPath::EmptyTag {})
    , m_CareerFolder(PPath::EmptyTag {})
{
    m_CampaignFolder.Set(HomeSubFolder("CampaignFiles").c_str(), nullptr);
    // Careers belong to the player: they live in the player's own tree.
    std::string careers;
    // When the player's tree cannot be prepared, the career folder stays empty.
    if (PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Campaigns/", careers))
        m_CareerFolder.Set(careers.c_str(), nullptr);
    std::snprintf(m_szInsignia, sizeof m_szInsignia, "%s", "2Roriz");
    m_nCreated = m_nCreated2 = LocalDate();
}

CCamDatabase::~CCamDatabase()
{
    // Saving has to come before Close, which empties the history that would be written.
    if (m_bOpen)
        SaveCareer();
    Close();
}

// Names, dates and m_nCurrent keep their values. With the history empty, GetEntry still answers
// null for any index.
void CCamDatabase::Close()
{
    m_pProfile.reset();
    m_pFile.reset();
    m_aHistory.clear();
    m_pResults.reset();
    m_bOpen = false;
    m_bUnsaved = false;
}

int CCamDatabase::LocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return LocalDate(local);
}

int CCamDatabase::LocalDate(const struct tm& local)
{
    // The tm fields go in as they are, with years from 1900 and months from 0: 5 March 2024
    // becomes 1240205. DateToDays expects full years and months from 1, so these values must not
    // be passed to it.
    return local.tm_year * 10000 + local.tm_mon * 100 + local.tm_mday;
}

// Turns yyyymmdd into a running day number that is meant for differences. For 19400305 the years
// give 14600 + 9 + 1 = 14610, January and a leap February add 60, the day adds 5: 14675. Every
// fourth year counts as a leap year, which matches the calendar from 1901 to 2099.
int CCamDatabase::DateToDays(int v)
{
    static const int c_aMonthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const int y = v / 10000;
    const int m = v / 100 % 100;
    const int d = v % 100;
    int days = 365 * (y - 1900) + (y - 1901) / 4 + 1;
    for (int i = 1; i < m && i <= 12; ++i)
        days += (i == 2 && y % 4 == 0) ? 29 : c_aMonthDays[i - 1];
    return days + d;
}

float CCamDatabase::GetRealismFactor() const
{
    LoadSimConfig(nullptr, 0);
    return ComputeRealism();
}

bool CCamDatabase::OpenCampaign()
{
    const std::string name = std::string(m_sCampaignName.GetString()) + ".cam";
    // The name becomes part of a path, so anything but a plain file name is turned down before a
    // file is opened.
    if (!PUserTree::IsPlainFileName(m_sCampaignName.GetString()))
        return false;
    auto profile = std::make_unique<UFileProfile>(m_CampaignFolder, name.c_str());
    if (!profile->Open()) {
        LogPrintf("CCamDB: campaign %s cannot be opened\n", name.c_str());
        return false;
    }
    // The old profile is replaced only once the new one is open; a failure leaves it in place.
    m_pProfile = std::move(profile);
    return true;
}

void CCamDatabase::UpdateScenarioFile()
{
    // Cleared first, so that a missing entry or profile does not leave the name of another
    // scenario behind.
    m_sScenarioFile = "";
    CCamHistoryEntry* entry = GetEntry(m_nCurrent);
    if (entry == nullptr || m_pProfile == nullptr)
        return;
    char section[32];
    char text[256];
    // Entry scenario 4 is read from section SCENARIO5.
    std::snprintf(section, sizeof section, "SCENARIO%d", entry->m_nScenario + 1);
    m_pProfile->GetString(section, "Scenario", text, "", sizeof text);
    m_sScenarioFile = text;
}

// ---- results and advancing

bool CCamDatabase::LoadMissionResults()
{
    if (m_nCurrent < 0)
        return false;
    auto results = std::make_unique<CResults>();
    PPath folder;
    if (!CResults::GetFolder(folder) || !results->Read(folder, RESULTS_FILE_NAME)) {
        // Results of an earlier mission are dropped too, so GetResults does not offer them for
        // this one.
        m_pResults.reset();
        return false;
    }
    return ApplyMissionResults(std::move(results));
}

// Takes ownership of the results and keeps them even when they are not scored. True means they
// belong to the last patrol, not that they were scored: states 0, 3 and 8 leave the entry
// untouched.
bool CCamDatabase::ApplyMissionResults(std::unique_ptr<CResults> results)
{
    m_pResults = std::move(results);
    if (m_nCurrent < 0 || m_pResults == nullptr)
        return false;
    // Results only ever score the patrol being played, never an earlier one.
    if (GetHistoryCount() != m_nCurrent + 1) {
        LogPrintf("CCamDB: results for a replayed scenario are not scored\n");
        return false;
    }
    const int state = m_pResults->m_nGameState;
    if (state != 0 && state != 3 && state != 8 && m_pProfile != nullptr)
        m_aHistory[m_nCurrent].UpdateHistory(*m_pResults, *m_pProfile, *this);
    return true;
}

// After a success a new entry is added; otherwise the last entry is reset and played again. False
// covers a finished campaign as well as a missing boat, and m_bAdvanceRefused tells the two apart.
bool CCamDatabase::AdvanceScenario()
{
    m_bAdvanceRefused = false;
    const int n = GetHistoryCount() - 1;
    if (n < 0 || m_pProfile == nullptr)
        return false;
    if (m_aHistory[n].m_uFlags & CAM_ENTRY_CAMPAIGN_OVER)
        return false;
    int index = n;
    if (m_aHistory[n].m_uFlags & CAM_ENTRY_SUCCESS) {
        m_aHistory.emplace_back();
        const CCamHistoryEntry previous = m_aHistory[n];
        // The reference is taken after emplace_back, which may move the entries, and is dead after
        // either pop_back below.
        CCamHistoryEntry& next = m_aHistory.back();
        next.InitFrom(&previous, *m_pProfile, *this);
        if (next.m_uFlags & CAM_ENTRY_CAMPAIGN_OVER) {
            m_aHistory.pop_back();
            // The trial entry is gone, so the end is recorded on the last real patrol; later calls
            // then stop at the flag test above.
            m_aHistory[n].m_uFlags |= CAM_ENTRY_CAMPAIGN_OVER;
            m_nCurrent = n;
            UpdateScenarioFile();
            return false;
        }
        if (next.m_nScenario < 0) {
            // The campaign goes on, but no boat could be found for it: the
            // units database is missing or has none of the block's class. That
            // is the install's fault, not the end of the career.
            LogPrintf("CCamDB: no boat for the next patrol; the career is kept as it was\n");
            m_aHistory.pop_back();
            m_bAdvanceRefused = true;
            return false;
        }
        // Done only once the new entry is accepted, with the date of the patrol just finished as
        // the starting point.
        next.AdvanceDays(previous.m_nDate);
        index = n + 1;
    } else {
        m_aHistory[n].ResetForReplay(n > 0 ? &m_aHistory[n - 1] : nullptr);
    }
    m_nCurrent = index;
    UpdateScenarioFile();
    return true;
}

// ---- a patrol at sea and back

namespace {

// Game states of a mission that did not end the patrol: the career goes on
// with the same patrol (broken off at sea, the boat lost, the crew taken).
bool PatrolGoesOn(const CResults& results)
{
    switch (results.m_nGameState) {
    case 0:
    case 3:
    case 4:
    case 7:
    case 8:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CCamDatabase::SendToSea()
{
    CCamHistoryEntry* entry = GetEntry(m_nCurrent);
    if (entry == nullptr)
        return false;
    const uint16_t flags = entry->m_uFlags;
    // With flags 0x21 the entry gets 0x11: at sea, no longer waiting to advance, success kept.
    entry->m_uFlags = static_cast<uint16_t>((flags | CAM_ENTRY_AT_SEA) & ~CAM_ENTRY_TO_ADVANCE);
    // The write comes before the old results are deleted, so a failed write leaves both the flags
    // and those results as they were.
    if (!SaveCareer()) {
        entry->m_uFlags = flags;
        return false;
    }
    // Results of an earlier patrol must never be taken for this one's.
    PPath folder;
    if (CResults::GetFolder(folder)) {
        PFile old(folder, RESULTS_FILE_NAME);
        if (old.Exists())
            old.Delete();
    }
    return true;
}

bool CCamDatabase::ReturnFromSea(const char* savedGame)
{
    CCamHistoryEntry* last = GetLastEntry();
    // Only the patrol the front end sent out is scored, and only once: a
    // second start with the same hand-back, or results of another patrol,
    // find no patrol at sea.
    if (last == nullptr || m_nCurrent != GetHistoryCount() - 1 || !(last->m_uFlags & CAM_ENTRY_AT_SEA))
        return true;
    // Cleared before the results are read, so the patrol is closed even when they cannot be
    // loaded. In that case it does not go on and is marked to advance.
    last->m_uFlags &= static_cast<uint16_t>(~CAM_ENTRY_AT_SEA);
    const bool loaded = LoadMissionResults();
    // The results may be looked at only after a successful load, since a failed one leaves
    // m_pResults null.
    bool goesOn = loaded && PatrolGoesOn(*m_pResults);
    if (loaded && savedGame != nullptr && savedGame[0] != '\0') {
        last->SetSavedGame(savedGame);
        // A patrol saved with its orders not carried out goes on from the save.
        goesOn = goesOn || !m_pResults->m_bAllPrimaryMet;
    }
    if (!goesOn)
        last->m_uFlags |= CAM_ENTRY_TO_ADVANCE;
    return SaveCareer();
}

bool CCamDatabase::ReturnUnsailed()
{
    CCamHistoryEntry* last = GetLastEntry();
    if (last == nullptr || m_nCurrent != GetHistoryCount() - 1 || !(last->m_uFlags & CAM_ENTRY_AT_SEA))
        return true;
    // The advance flag is not set here, so the career stays on this patrol and it can be sent out
    // again.
    last->m_uFlags &= static_cast<uint16_t>(~CAM_ENTRY_AT_SEA);
    return SaveCareer();
}

bool CCamDatabase::IsAdvancePending() const
{
    return !m_aHistory.empty() && (m_aHistory.back().m_uFlags & CAM_ENTRY_TO_ADVANCE) != 0
        && m_nCurrent == GetHistoryCount() - 1;
}

// Needs a history that is not empty, which IsAdvancePending has confirmed when it returns true.
CCamDatabase::AdvanceResult CCamDatabase::AdvancePendingPatrol(int* award)
{
    *award = -1;
    // Kept whole, so that a refusal leaves the career as the player had it.
    const std::vector<CCamHistoryEntry> history = m_aHistory;
    const int32_t current = m_nCurrent;
    const UString scenarioFile = m_sScenarioFile;
    const auto restore = [&]() {
        m_aHistory = history;
        m_nCurrent = current;
        m_sScenarioFile = scenarioFile;
    };
    m_aHistory.back().m_uFlags &= static_cast<uint16_t>(~CAM_ENTRY_TO_ADVANCE);
    // The award is read before AdvanceScenario, which may append an entry and so change which one
    // is last. It reaches the caller only after the career is written.
    const int won = GetScenariosCompleted() == GetHistoryCount() - 1 ? GetLastAward() : -1;
    const bool next = AdvanceScenario();
    // Asked before next is used, because a refusal and the end of the campaign both return false.
    if (m_bAdvanceRefused) {
        restore();
        return ADVANCE_DATA_FAULT;
    }
    if (!SaveCareer()) {
        restore();
        return ADVANCE_NOT_WRITTEN;
    }
    *award = won;
    return next ? ADVANCE_NEXT : ADVANCE_CAMPAIGN_OVER;
}

// Goes back to patrol i and plays it again, for entries before the last only. With 5 entries and i
// = 2, entries 0 to 2 remain and entry 2 becomes current.
bool CCamDatabase::TruncateHistory(int i)
{
    if (i < 0 || i >= GetHistoryCount() - 1)
        return false;
    m_aHistory.resize(i + 1);
    // Without the success flag AdvanceScenario resets this entry for replay instead of adding the
    // next one.
    m_aHistory[i].m_uFlags &= ~CAM_ENTRY_SUCCESS;
    return AdvanceScenario();
}

// Selects an earlier patrol only. While it is selected, results are not scored and no advance is
// pending.
bool CCamDatabase::SetCurrentIndex(int i)
{
    if (i < 0 || i >= GetHistoryCount() - 1)
        return false;
    m_nCurrent = i;
    return true;
}

// ---- queries

CCamHistoryEntry* CCamDatabase::GetEntry(int i)
{
    // An entry without a scenario counts as absent. The pointer returned is good only until the
    // history grows or shrinks.
    if (i < 0 || i >= GetHistoryCount() || m_aHistory[i].m_nScenario < 0)
        return nullptr;
    return &m_aHistory[i];
}

CCamHistoryEntry* CCamDatabase::GetLastEntry()
{
    return GetEntry(GetHistoryCount() - 1);
}

bool CCamDatabase::GetScenarioFile(int i, UString& out)
{
    CCamHistoryEntry* entry = GetEntry(i);
    if (entry == nullptr || m_pProfile == nullptr)
        return false;
    char section[32];
    char text[256];
    std::snprintf(section, sizeof section, "SCENARIO%d", entry->m_nScenario + 1);
    m_pProfile->GetString(section, "Scenario", text, "", sizeof text);
    out = text;
    return true;
}

// The campaign's own title is stored first and stands whenever the scenario file is missing or has
// no title in the language. True therefore says only that the entry and the profile exist.
bool CCamDatabase::ReadScenarioTitle(int i, UString& out)
{
    CCamHistoryEntry* entry = GetEntry(i);
    if (entry == nullptr || m_pProfile == nullptr)
        return false;
    char section[32];
    char text[256];
    std::snprintf(section, sizeof section, "SCENARIO%d", entry->m_nScenario + 1);
    m_pProfile->GetString(section, "Title", text, "", sizeof text);
    out = text;
    UString file;
    if (!GetScenarioFile(i, file) || !PUserTree::IsPlainFileName(file.GetString()))
        return true;
    const std::string name = std::string(file.GetString()) + ".sdf";
    UFileProfile scenario(m_CampaignFolder, name.c_str());
    if (!scenario.Open())
        return true;
    const char* language
        = g_pConfig != nullptr && g_pConfig->m_sLanguage[0] ? g_pConfig->m_sLanguage : "English";
    // The language is appended to the key: English gives TitleEnglish.
    const std::string key = std::string("Title") + language;
    if (scenario.GetString("SCENARIO", key.c_str(), text, "", sizeof text) && text[0] != '\0')
        out = text;
    return true;
}

bool CCamDatabase::GetCurrentScenarioTitle(UString& out)
{
    CCamHistoryEntry* entry = GetEntry(m_nCurrent);
    if (entry == nullptr || m_pProfile == nullptr)
        return false;
    char section[32];
    char text[256];
    std::snprintf(section, sizeof section, "SCENARIO%d", entry->m_nScenario + 1);
    m_pProfile->GetString(section, "Title", text, "", sizeof text);
    out = text;
    return true;
}

bool CCamDatabase::IsCurrentScenarioAtSea()
{
    CCamHistoryEntry* entry = GetEntry(m_nCurrent);
    if (entry == nullptr || m_pProfile == nullptr)
        return false;
    char section[32];
    std::snprintf(section, sizeof section, "SCENARIO%d", entry->m_nScenario + 1);
    bool atSea = false;
    m_pProfile->GetBool(section, "AtSea", &atSea, false);
    // This is a setting of the scenario in the campaign file and has nothing to do with the
    // CAM_ENTRY_AT_SEA flag.
    return atSea;
}

// Reads the last entry, not the selected one; -1 stands for no entry as well as for no award.
int CCamDatabase::GetLastAward()
{
    CCamHistoryEntry* last = GetLastEntry();
    return last != nullptr ? last->m_nAward : -1;
}

void CCamDatabase::GetAwards(char out[CAM_AWARD_CNT])
{
    std::memset(out, 0, CAM_AWARD_CNT);
    // With only the first patrol in the history the awards are reported as all zero, whatever its
    // entry holds.
    if (GetHistoryCount() < 2)
        return;
    std::memcpy(out, m_aHistory.back().m_aAwards, CAM_AWARD_CNT);
}

bool CCamDatabase::GetPlayerBoatName(UString& name, UString& family)
{
    CCamHistoryEntry* last = GetLastEntry();
    CUnitDB db;
    if (last == nullptr || !db.OpenDB(EDB_GERMANY))
        return false;
    UString cls;
    return db.LookupID(last->m_PlayerBoat.m_nID, name, family, cls);
}

bool CCamDatabase::GetBlockTextFile(UString& out)
{
    CCamHistoryEntry* last = GetLastEntry();
    // There is a text only for an entry that opens a block; out is left alone on every false
    // return.
    if (last == nullptr || !(last->m_uFlags & CAM_ENTRY_BLOCK_START) || m_pProfile == nullptr)
        return false;
    char section[32];
    char text[256];
    std::snprintf(section, sizeof section, "BLOCK%d", last->m_Block.m_nBlock + 1);
    if (!m_pProfile->GetString(section, "Text", text, "", sizeof text) || text[0] == '\0')
        return false;
    out = text;
    out.Append(".txt");
    return true;
}

// Sums over the whole history, whichever patrol is selected; the patrol in play is included.
float CCamDatabase::GetTonnageA() const
{
    float sum = 0.0f;
    for (const CCamHistoryEntry& entry : m_aHistory)
        sum += entry.m_fTonnageA;
    return sum;
}

float CCamDatabase::GetTonnageB() const
{
    float sum = 0.0f;
    for (const CCamHistoryEntry& entry : m_aHistory)
        sum += entry.m_fTonnageB;
    return sum;
}
