#include "shell/CReturnFromSim.h"

#include "campaign/CCamDB.h"
#include "shell/EEditorDDCampaign.h"

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "shell/CClip.h"
#include "shell/CRealism.h"
#include "shell/EEditorDD.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"
#include "sim/msglog/MsgLogTexts.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The sim's outcomes for a crew that abandoned the boat: taken prisoner, or
// left adrift.
constexpr int32_t GAME_STATE_PRISONERS = 4;
constexpr int32_t GAME_STATE_ADRIFT = 5;

// The objective types that show a line, with the layout string that formats
// them and the conversions it must take.
struct ObjectiveFormat
{
    uint8_t type;
    int32_t format;
    const char* arguments;
};

// R = required or optional, P = percent, A = achieved or not, T = a unit
// type, U = a unit name, S = a position, N = a whole number.
const ObjectiveFormat c_aObjectiveFormats[] = {
    { 1, 3, "sdsd" }, // RPAP
    { 2, 4, "sdssd" }, // RPTAP
    { 4, 5, "sss" }, // RUA
    { 5, 6, "sdsd" }, // RPAP
    { 6, 7, "sdssd" }, // RPTAP
    { 8, 8, "sss" }, // RUA
    { 10, 9, "sss" }, // RSA
    { 11, 10, "sss" }, // RUA
    { 14, 11, "sdsd" }, // RNAN
    { 15, 12, "sdsd" }, { 16, 13, "sdsd" }, { 17, 16, "ss" }, // RA
};

const ObjectiveFormat* FindObjectiveFormat(uint8_t type)
{
    for (const ObjectiveFormat& row : c_aObjectiveFormats)
        if (row.type == type)
            return &row;
    return nullptr;
}

float AsFloat(int32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A float parameter as the whole number the line shows; a value no int holds
// shows as 0.
int32_t Truncated(int32_t bits)
{
    const float value = AsFloat(bits);
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}

// Text the list can show: no control characters.
bool IsPrintable(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return false;
    return true;
}

} // namespace

CReturnFromSim::CReturnFromSim(const char* dsfName)
    : CKVWind(dsfName)
{
    char value[COMMAND_LINE_LENGTH];
    m_bCampaign = PGame::FindArg("-c", value, sizeof value);
    m_sStateName = "ReturnFromSim";
}

CReturnFromSim::~CReturnFromSim() = default;

const char* CReturnFromSim::FormatArguments(int32_t format)
{
    for (const ObjectiveFormat& row : c_aObjectiveFormats)
        if (row.format == format)
            return row.arguments;
    return nullptr;
}

uint32_t CReturnFromSim::SummaryBits(const CResults& results)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < results.m_nObjectiveCnt; ++i) {
        const ResultsObjective& o = results.m_aObjectives[i];
        if (o.m_uPrimary != 0)
            bits |= o.m_uAchieved != 0 ? DEBRIEF_REQUIRED_MET : DEBRIEF_REQUIRED_MISSED;
        else
            bits |= o.m_uAchieved != 0 ? DEBRIEF_OPTIONAL_MET : DEBRIEF_OPTIONAL_MISSED;
    }
    return bits;
}

int32_t CReturnFromSim::DebriefNumber(uint32_t bits, bool survived, float realism)
{
    const int32_t s = survived ? 1 : 0;
    const bool high = realism >= 0.8f;
    if (bits & DEBRIEF_REQUIRED_MISSED) {
        if (bits & DEBRIEF_REQUIRED_MET)
            return s;
        if (bits & DEBRIEF_OPTIONAL_MET)
            return 2 * s;
        return high ? 3 + s : 10 + s;
    }
    if (bits & DEBRIEF_OPTIONAL_MISSED)
        return (bits & DEBRIEF_OPTIONAL_MET) ? 5 + s : 5 + 2 * s;
    if ((bits & DEBRIEF_OPTIONAL_MET) && high)
        return 8 + s;
    return 5 + s;
}

const char* CReturnFromSim::DialogString(int32_t n) const
{
    if (n < 0 || n >= m_Strings.GetCount())
        FatalError(-1, "nFmt < 0 || nFmt >= m_DialogStrings.Size()", __LINE__, "Sources/CReturnFromSim",
            __TIMESTAMP__);
    return m_Strings.GetString(n);
}

void CReturnFromSim::CheckFormats()
{
    for (int32_t n = TEXT_FIRST_FORMAT; n <= TEXT_LAST_FORMAT; ++n) {
        const char* arguments = FormatArguments(n);
        if (arguments == nullptr || n >= m_Strings.GetCount())
            continue;
        m_abFormatFits[n] = FormatMatchesArguments(m_Strings.GetString(n), arguments);
        if (!m_abFormatFits[n])
            LogPrintf("ReturnFromSim: string %d \"%s\" does not take the arguments \"%s\"; it is shown as it "
                      "stands\n",
                n, m_Strings.GetString(n), arguments);
    }
}

const char* CReturnFromSim::UnitTypeName(uint32_t code) const
{
    const int32_t number = static_cast<int32_t>((code >> 12) & 0x3FF);
    // A type number has the row of its number; the game's types that run
    // past the rows of their category (which would name a submarine or a
    // vehicle) have rows of their own after the others. -1: no row.
    const auto row = [number](int32_t first, int32_t rows, int32_t more, int32_t moreRows) {
        if (number < rows)
            return first + number;
        return number < rows + moreRows ? more + number - rows : -1;
    };
    int32_t text = -1;
    switch (code & ~0x3FFFFFu) {
    case 0x400000:
        text = row(TEXT_SHIP_TYPES, TEXT_SUBMARINE - TEXT_SHIP_TYPES, TEXT_MORE_SHIP_TYPES,
            TEXT_MORE_AIRCRAFT_TYPES - TEXT_MORE_SHIP_TYPES);
        break;
    case 0x800000:
        text = TEXT_SUBMARINE;
        break;
    case 0xC00000:
        text = row(TEXT_AIRCRAFT_TYPES, TEXT_VEHICLE - TEXT_AIRCRAFT_TYPES, TEXT_MORE_AIRCRAFT_TYPES, 2);
        break;
    case 0x1000000:
        text = TEXT_VEHICLE;
        break;
    case 0x1400000:
        text = TEXT_EMPLACEMENT;
        break;
    case 0x1800000:
        text = TEXT_PERSONNEL;
        break;
    default:
        return "";
    }
    // A type number past the layout's names has no name of its own.
    if (text < 0 || text >= m_Strings.GetCount())
        return "";
    return m_Strings.GetString(text);
}

std::string CReturnFromSim::UnitName(uint32_t id)
{
    CUnitDB db;
    if (!db.OpenDB(static_cast<int>(id >> 24)))
        return "";
    const int32_t record = static_cast<int32_t>(id & 0xFFFFFF);
    UTokenizer fields;
    while (db.ReadRecord(fields))
        if (fields.GetTokenCount() > 8 && fields.GetInt(8) == record)
            return fields.GetToken(5) != nullptr ? fields.GetToken(5) : "";
    return "";
}

std::string CReturnFromSim::ObjectiveLine(const ResultsObjective& o) const
{
    const ObjectiveFormat* row = FindObjectiveFormat(o.m_uType);
    if (row == nullptr)
        return "";
    const char* format = DialogString(row->format);
    const char* r = DialogString(o.m_uPrimary != 0 ? TEXT_REQUIRED : TEXT_OPTIONAL);
    const char* a = DialogString(o.m_uAchieved != 0 ? TEXT_ACHIEVED : TEXT_NOT_ACHIEVED);
    const int32_t p = o.m_uValue;
    // The order's own share (the sim keeps it in the low byte of the second
    // parameter) goes first: "sink 50% of the Merchants - not achieved (20%)".
    const int32_t required = o.m_nParam2 & 0xFF;
    if (!m_abFormatFits[row->format])
        return std::string(format).substr(0, LINE_MAX);

    char line[LINE_MAX + 1];
    std::string name;
    switch (o.m_uType) {
    case 1:
    case 5:
        std::snprintf(line, sizeof line, format, r, required, a, p);
        break;
    case 2:
    case 6:
        std::snprintf(
            line, sizeof line, format, r, required, UnitTypeName(static_cast<uint32_t>(o.m_nParam1)), a, p);
        break;
    case 4:
    case 8:
    case 11:
        name = UnitName(static_cast<uint32_t>(o.m_nParam1));
        std::snprintf(line, sizeof line, format, r, name.c_str(), a);
        break;
    case 10: {
        char position[64];
        FormatPosition(AsFloat(o.m_nParam1), AsFloat(o.m_nParam2), position, sizeof position);
        std::snprintf(line, sizeof line, format, r, position, a);
        break;
    }
    case 14:
    case 15:
    case 16:
        std::snprintf(line, sizeof line, format, r, Truncated(o.m_nParam1), a, Truncated(o.m_nParam2));
        break;
    default: // 17
        std::snprintf(line, sizeof line, format, r, a);
        break;
    }
    return line;
}

void CReturnFromSim::PlayMusicPiece(int32_t piece)
{
    // The application plays the front end's music.
    if (EEditorDD* app = GetShellApp())
        app->PlayMusic(piece);
}

void CReturnFromSim::UseList(int32_t shown, int32_t hidden)
{
    ShowControl(hidden, false);
    m_pTextList = dynamic_cast<IListBox*>(FindControl(shown));
    if (m_pTextList == nullptr)
        FatalError(-1, "m_pTextList == 0", __LINE__, "Sources/CReturnFromSim", __TIMESTAMP__);
    m_pTextList->Clear();
}

void CReturnFromSim::ShowSuccessLayout()
{
    m_bDefeat = false;
    PlayMusicPiece(MUSIC_WIN);
    UseList(ID_SUCCESS_LIST, ID_DEFEAT_LIST);
}

int32_t CReturnFromSim::ListWidth() const
{
    // A little room to spare: the font's drawn words run a few pixels wider
    // than the sum of their letters.
    const int32_t width = m_pTextList->m_rText.right - m_pTextList->m_rText.left - WRAP_MARGIN;
    return width > 0 ? width : m_pTextList->GetWidth();
}

void CReturnFromSim::AddLine(const char* text)
{
    if (m_pTextList == nullptr)
        return;
    // An empty row is one blank, so that it still takes a line.
    if (text == nullptr || text[0] == '\0') {
        m_pTextList->AddItem(" ", 0, -1);
        return;
    }
    const std::string line = std::string(text).substr(0, LINE_MAX);
    // A line wider than the list goes on in the rows below.
    UStringList rows;
    rows.AddWrapped(line.c_str(), ListWidth(), m_pTextList->m_nFont, 0, true);
    for (int i = 0; i < rows.GetCount(); ++i)
        m_pTextList->AddItem(rows.GetString(i)[0] != '\0' ? rows.GetString(i) : " ", 0, -1);
}

void CReturnFromSim::AddWrappedFile(const char* name)
{
    PPath folder(g_pathHome);
    folder.ToSubFolder("Text");
    UStringList lines;
    lines.LoadText(folder, name, ListWidth(), m_pTextList->m_nFont, true, true);
    for (int i = 0; i < lines.GetCount(); ++i)
        AddLine(lines.GetString(i));
}

void CReturnFromSim::Debrief(uint32_t bits, bool lost, float realism, const char* header)
{
    if (bits & DEBRIEF_REQUIRED_MISSED) {
        m_bDefeat = true;
        PlayMusicPiece(MUSIC_LOSE);
        UseList(ID_DEFEAT_LIST, ID_SUCCESS_LIST);
        // The picture of a boat going under is for a boat that was lost; one
        // that broke off her patrol and came through is shown afloat,
        // making for home.
        SetBackground(lost || BoatAbandoned() ? "Defeat" : "BrokenOff");
        if (IControl* next = FindControl(ID_CONTINUE))
            next->Move(UPoint { DEFEAT_SHIFT, 0 });
        IOverlay* heading = FindOverlay(ID_HEADING);
        if (heading == nullptr && g_pCmpsitr != nullptr)
            heading = g_pCmpsitr->FindOverlay(ID_HEADING);
        if (heading != nullptr) {
            heading->Offset(UPoint { DEFEAT_SHIFT, 0 });
            if (auto* text = dynamic_cast<ITxtOvly*>(heading))
                text->SetColor(UColor(255, 255, 255, 255));
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->InvalidateOverlay(heading);
        }
    } else {
        ShowSuccessLayout();
    }
    m_nDebriefing = DebriefNumber(bits, !lost, realism);
    AddLine(header);
    AddLine("");
    char name[32];
    std::snprintf(name, sizeof name, "Deb%d.txt", static_cast<int>(m_nDebriefing));
    AddWrappedFile(name);
}

bool CReturnFromSim::BoatAbandoned() const
{
    // The crew took to the boats, taken prisoner or not: the boat is lost.
    const int32_t state = m_pResults != nullptr ? m_pResults->m_nGameState : 0;
    return state == GAME_STATE_PRISONERS || state == GAME_STATE_ADRIFT;
}

void CReturnFromSim::AddObjectives()
{
    AddLine(DialogString(TEXT_OBJECTIVES));
    AddLine("");
    for (int32_t i = 0; i < m_pResults->m_nObjectiveCnt; ++i) {
        const ResultsObjective& o = m_pResults->m_aObjectives[i];
        if (FindObjectiveFormat(o.m_uType) != nullptr)
            AddLine(ObjectiveLine(o).c_str());
    }
}

bool CReturnFromSim::AddUnitLists()
{
    const CResults& r = *m_pResults;
    const uint8_t ownSide = r.m_nUnitCnt > 0 ? r.m_aUnits[r.m_nPlayerIndex].m_uSide : 0;
    std::vector<const char*> lists[3]; // enemy, own, neutral
    for (int32_t i = 0; i < r.m_nUnitCnt; ++i) {
        const ResultsUnitRecord& unit = r.m_aUnits[i];
        if (unit.m_uHealth != 0)
            continue;
        const int which = unit.m_uSide == 0 ? 2 : unit.m_uSide == ownSide ? 1 : 0;
        lists[which].push_back(unit.m_szName);
    }
    const int32_t headings[3] = { TEXT_ENEMY_LOST, TEXT_OWN_LOST, TEXT_NEUTRAL_LOST };
    bool any = false;
    for (int which = 0; which < 3; ++which) {
        if (lists[which].empty())
            continue;
        any = true;
        AddLine("");
        AddLine(DialogString(headings[which]));
        AddLine("");
        for (const char* name : lists[which])
            AddLine(name);
    }
    return any;
}

const char* CReturnFromSim::OptionalString(int32_t n) const
{
    return n >= 0 && n < m_Strings.GetCount() ? m_Strings.GetString(n) : "";
}

void CReturnFromSim::AddOutcome()
{
    const int32_t state = m_pResults->m_nGameState;
    if (state < 0 || state > TEXT_LAST_STATE - TEXT_FIRST_STATE)
        return;
    const char* text = OptionalString(TEXT_FIRST_STATE + state);
    if (text[0] != '\0')
        AddLine(text);
}

void CReturnFromSim::AddCareerLine()
{
    if (g_pCamDB == nullptr || !g_pCamDB->IsOpen())
        return;
    const CCamHistoryEntry* last = g_pCamDB->GetLastEntry();
    if (last == nullptr)
        return;
    char line[LINE_MAX + 1] = "";
    if (g_pCamDB->IsAdvancePending() && (last->m_uFlags & CAM_ENTRY_SUCCESS)) {
        const char* format = OptionalString(TEXT_CAREER_COUNTS);
        if (FormatMatchesArguments(format, "d"))
            std::snprintf(line, sizeof line, format, static_cast<int>(last->m_uScore));
    } else if (g_pCamDB->IsAdvancePending()) {
        std::snprintf(line, sizeof line, "%s", OptionalString(TEXT_CAREER_SAIL_AGAIN));
    } else if (last->HasSavedGame()) {
        std::snprintf(line, sizeof line, "%s", OptionalString(TEXT_CAREER_GOES_ON));
    } else {
        std::snprintf(line, sizeof line, "%s", OptionalString(TEXT_CAREER_NOT_SCORED));
    }
    if (line[0] != '\0')
        AddLine(line);
    if (g_pCamDB->IsAdvancePending() && last->m_nAward >= 0 && OptionalString(TEXT_CAREER_AWARD)[0] != '\0')
        AddLine(OptionalString(TEXT_CAREER_AWARD));
}

UString CReturnFromSim::MissionTitle()
{
    EEditorDD* app = GetShellApp();
    if (app == nullptr)
        return UString("");
    // The mission the front end handed over, as Shell.dat keeps it.
    app->LoadShellDat();
    std::string path = app->m_sScenarioPath.GetString();
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return UString("");
    std::string name = path.substr(cut + 1);
    name = name.substr(0, name.rfind('.'));
    if (!CClip::IsBareName(name.c_str()))
        return UString("");
    return CClip::ReadScenarioTitle(path.substr(0, cut + 1).c_str(), name.c_str());
}

bool CReturnFromSim::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    CheckFormats();
    // A career's patrol is sailed again, or not, by the career itself: from
    // here it only moves on.
    if (m_bCampaign)
        ShowControl(ID_FLY_AGAIN, false);
    // A mission the sim could not load was never played: whatever results
    // file lies there is an earlier mission's.
    if (EEditorDD* app = GetShellApp(); app != nullptr && app->m_bMissionRefused) {
        LogPrintf("ReturnFromSim: the sim could not load the mission\n");
        ShowSuccessLayout();
        // Sailing again would send the sim the same file it refused.
        ShowControl(ID_FLY_AGAIN, false);
        AddLine(OptionalString(TEXT_NOT_LOADED));
        return true;
    }
    // A career keeps the results it scored; anything else reads them here.
    if (m_bCampaign && g_pCamDB != nullptr && g_pCamDB->GetResults() != nullptr) {
        m_pResults = const_cast<CResults*>(g_pCamDB->GetResults());
        m_bResultsRead = true;
    } else {
        m_pOwnResults = std::make_unique<CResults>();
        m_pResults = m_pOwnResults.get();
        PPath folder;
        m_bResultsRead = CResults::GetFolder(folder) && m_pResults->Read(folder, RESULTS_FILE_NAME);
    }
    if (!m_bResultsRead) {
        // Nothing to debrief: the player is told, and Continue still leads on.
        LogPrintf("ReturnFromSim: the mission's results could not be read\n");
        ShowSuccessLayout();
        AddLine(DialogString(TEXT_NO_RESULTS));
        return true;
    }

    char header[TITLE_MAX];
    UString campaignTitle;
    if (m_bCampaign && g_pCamDB != nullptr && g_pCamDB->GetCurrentScenarioTitle(campaignTitle)) {
        // A career's patrol is named as its campaign names it.
        std::snprintf(header, sizeof header, "%s", campaignTitle.GetString());
    } else {
        // At most 31 characters, and a header that is not text is no title.
        const size_t length = strnlen(reinterpret_cast<const char*>(m_pResults->m_aHeader), 31);
        std::memcpy(header, m_pResults->m_aHeader, length);
        header[length] = '\0';
        if (!IsPrintable(header))
            header[0] = '\0';
    }
    // The sim leaves the header blank: the mission's title stands there.
    if (header[0] == '\0')
        std::snprintf(header, sizeof header, "%s", MissionTitle().GetString());
    const uint32_t bits = SummaryBits(*m_pResults);
    const bool lost
        = m_pResults->m_nUnitCnt > 0 && m_pResults->m_aUnits[m_pResults->m_nPlayerIndex].m_uHealth == 0;
    LoadSimConfig();
    const float realism = ComputeRealism();
    if (m_bCampaign || bits != 0) {
        Debrief(bits, lost, realism, header);
        AddLine("");
    } else {
        // No objectives to report on: the mission's name and how it ended.
        ShowSuccessLayout();
        AddLine(header);
        AddLine("");
    }
    AddOutcome();
    if (m_bCampaign)
        AddCareerLine();
    if (m_pResults->m_nObjectiveCnt > 0 || m_bCampaign) {
        AddLine("");
        AddObjectives();
    }
    if (!AddUnitLists()) {
        AddLine("");
        AddLine(OptionalString(TEXT_NOTHING_SUNK));
    }
    if (m_bCampaign && g_pCamDB != nullptr && g_pCamDB->m_bUnsaved)
        ShowErrorDialog(MSG_CAREER_NOT_SAVED, 0);
    return true;
}

void CReturnFromSim::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_FLY_AGAIN && !m_bCampaign) {
        PostAction("BeginMission", this);
        return;
    }
    if (controlId != ID_CONTINUE)
        return;
    if (m_bCampaign) {
        const CampaignStep step = AdvanceCampaign();
        if (step.message >= 0)
            ShowErrorDialog(step.message, 0);
        // A career that could not be moved on stays on this screen.
        if (step.screen == nullptr)
            return;
        PostAction(step.screen, this);
        PlayMusicPiece(step.music >= 0 ? step.music : MUSIC_THEME);
        return;
    }
    PostAction("ScenarioMenu", this);
    PlayMusicPiece(MUSIC_THEME);
}
