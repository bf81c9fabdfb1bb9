// The front end's table of screens and the switch between them.
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "port/PortFile.h"
#include "shell/CClipArea.h"
#include "shell/CClipBriefing.h"
#include "shell/CClipGen.h"
#include "shell/CClipSub.h"
#include "shell/CGraphics.h"
#include "shell/CIntroMovie.h"
#include "shell/CRealism.h"
#include "shell/CReturnFromSim.h"
#include "shell/CSCredits.h"
#include "shell/CSound.h"
#include "shell/CSplash.h"
#include "shell/EEditorDD.h"
#include "shell/ShellOnlineService.h"
#include "ui/IDialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// Turns a screen's name into an id and an id into an open screen, and carries out the switch from
// one screen to the next. The id indexes this name table, the row specs and the creator table
// alike, so row n must carry id n here. SetScreen closes the open screen, then either launches
// another program or applies the row's flags, builds the screen and starts its music. Creators
// come from the local list and from RegisterScreen, and both must be in place before a screen of
// its own class can open.
const ShellScreenRow c_aShellScreens[SHELL_SCREEN_CNT] = {
    { "ShellMenu", 0 },
    { "IntroMovie", 1 },
    { "QS", 2 },
    { "SplashScrn", 3 },
    { "Kv2", 4 },
    { "ScenarioMenu", 5 },
    { "ScenarioOld", 6 },
    { "ScenarioNew", 7 },
    { "ScenarioGen", 8 },
    { "ScenarioBriefing", 9 },
    { "ScenarioArea", 10 },
    { "ScenarioSub", 11 },
    { "SetupMission", 12 },
    { "TopCommanders", 13 },
    { "SelectArea", 14 },
    { "BeginMission", 15 },
    { "ReloadMission", 16 },
    { "CampaignMenu", 17 },
    { "CampaignNew", 18 },
    { "CampaignOld", 19 },
    { "CampaignRealism", 20 },
    { "CampaignStart", 21 },
    { "CampaignLoad", 22 },
    { "CamAwards", 23 },
    { "NewBlock", 24 },
    { "Museum", 25 },
    { "Viewer", 26 },
    { "Tour", 27 },
    { "Movies", 28 },
    { "Configuration", 29 },
    { "Realism", 30 },
    { "Graphics", 31 },
    { "Sound", 32 },
    { "Multiplayer", 33 },
    { "MultiHost", 34 },
    { "MultiJoin", 35 },
    { "MultiPel", 36 },
    { "ReturnFromSim", 37 },
    { "AwardIronCross2nd", 38 },
    { "AwardIronCross1st", 39 },
    { "AwardGermanCross", 40 },
    { "AwardKnightsCrossOak", 41 },
    { "AwardKinghtsCrossSwords", 42 },
    { "AwardLongService", 43 },
    { "AwardCombatClaspBronze", 44 },
    { "AwardCombatClaspSilver", 45 },
    { "AwardUBoatBadge", 46 },
    { "AwardUBoatBadgeDiamonds", 47 },
    { "Credits", 48 },
    { "CampaignTotals", 49 },
    { "EndCampaign", 50 },
};

namespace {

// What a row opens.
enum class Opens {
    Launch, // closes the screen and starts another program
    Dialog, // a plain dialog on its layout
    Class, // a screen class of its own
};

// When the row's music starts, when it has one.
enum class MusicAt { None, Before, After };

// Flags a row sets before its screen opens: -1 leaves the member alone.
struct RowFlags
{
    int8_t newScenario;
    int8_t campaign;
    // Unlike the other flags, only a value above 0 acts here: 0 leaves the list position alone
    // just as -1 does.
    int8_t resetList;
    // Goes to the global g_bScenarioGenerator, not to a member of the front end.
    int8_t generator;
};

// How one screen opens. It holds no id of its own: its position in c_aRowSpecs is the id.
struct ScreenRowSpec
{
    Opens opens;
    const char* dsf; // the layout; null for launches and award rows (named after the row)
    MusicAt musicAt;
    // Read only when musicAt is Before or After, so the -1 of the rows without music never reaches
    // PlayMusic.
    int32_t music;
    RowFlags flags;
    // The text given to FatalError when the screen cannot be created. Launch rows leave it null
    // because SetScreen returns before it would be used.
    const char* fatal;
};

constexpr RowFlags NONE = { -1, -1, -1, -1 };
const char BAD_MAIN[] = "Bad MainMenu initialization";
const char BAD_AWARD[] = "Bad Award screen initialization";

// Rows are found by position alone; the numbers in front are only comments. A row put in or taken
// out shifts each one after it, so c_aShellScreens, the creator lists and the ids tested in code
// must change with it. Rows can share a layout and differ in flags: 21 and 24 both open
// NewBlock.DSF, but only 21 marks a new scenario and a campaign and resets the list.
const ScreenRowSpec c_aRowSpecs[SHELL_SCREEN_CNT] = {
    /* 0 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 1 */ { Opens::Class, "IntroMovie.DSF", MusicAt::None, -1, NONE, "Bad Intro movie initialization" },
    /* 2 */ { Opens::Class, "QSSplash.dsf", MusicAt::None, -1, NONE, "Bad Splash Screen initialization" },
    /* 3 */ { Opens::Class, "SplashScrn.DSF", MusicAt::After, 0, NONE, "Bad Splash Screen initialization" },
    /* 4 */ { Opens::Dialog, "Kv2.DSF", MusicAt::Before, 0, NONE, BAD_MAIN },
    /* 5 */ { Opens::Dialog, "ScenarioMenu.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 6 */
    { Opens::Class, "ScenarioBriefing.DSF", MusicAt::None, -1, { 0, 0, 1, 0 },
        "Bad Old Scenario initialization" },
    /* 7 */
    { Opens::Class, "ScenarioBriefing.DSF", MusicAt::None, -1, { 1, 0, 1, 0 },
        "Bad Play Scenario initialization" },
    /* 8 */
    { Opens::Class, "ScenarioGen.DSF", MusicAt::None, -1, { 1, 0, 1, 1 },
        "Bad Scenario Generator initialization" },
    /* 9 */
    { Opens::Class, "ScenarioBriefing.DSF", MusicAt::After, 5, { -1, -1, -1, 0 },
        "Bad Scenario Briefing initialization" },
    /* 10 */ { Opens::Class, "ScenarioArea.DSF", MusicAt::None, -1, NONE, "Bad Scenario Map initialization" },
    /* 11 */
    { Opens::Class, "ScenarioSub.DSF", MusicAt::None, -1, NONE, "Bad Scenario Sub Info initialization" },
    /* 12 */ { Opens::Class, "SetupMission.DSF", MusicAt::After, 0, { -1, 1, -1, -1 }, BAD_MAIN },
    /* 13 */
    { Opens::Class, "TopCommanders.DSF", MusicAt::None, -1, NONE, "Bad TopCommanders initialization" },
    /* 14 */ { Opens::Class, "SelectArea.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 15 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 16 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 17 */ { Opens::Dialog, "CampaignMenu.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 18 */ { Opens::Class, "CampaignNew.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 19 */ { Opens::Class, "CampaignOld.DSF", MusicAt::None, -1, { -1, -1, 1, -1 }, BAD_MAIN },
    /* 20 */ { Opens::Class, "Realism.DSF", MusicAt::None, -1, NONE, "Bad Campaign Realism initialization" },
    /* 21 */
    { Opens::Class, "NewBlock.DSF", MusicAt::None, -1, { 1, 1, 1, -1 }, "Bad NewBlock initialization" },
    /* 22 */ { Opens::Class, "ScenarioBriefing.DSF", MusicAt::None, -1, { 0, 1, 1, -1 }, BAD_MAIN },
    /* 23 */ { Opens::Class, "CamAwards.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 24 */ { Opens::Class, "NewBlock.DSF", MusicAt::None, -1, NONE, "Bad Campaign Block initialization" },
    /* 25 */ { Opens::Dialog, "Museum.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 26 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 27 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 28 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 29 */ { Opens::Dialog, "Configuration.DSF", MusicAt::Before, 3, NONE, BAD_MAIN },
    /* 30 */ { Opens::Class, "Realism.DSF", MusicAt::None, -1, NONE, "Bad Realism initialization" },
    /* 31 */ { Opens::Class, "Graphics.DSF", MusicAt::None, -1, NONE, "Bad Graphics initialization" },
    /* 32 */ { Opens::Class, "Sound.DSF", MusicAt::None, -1, NONE, "Bad Sound initialization" },
    /* 33 */ { Opens::Dialog, "Multiplayer.DSF", MusicAt::None, -1, NONE, "Bad Multiplayer initialization" },
    /* 34 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 35 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 36 */ { Opens::Launch, nullptr, MusicAt::None, -1, NONE, nullptr },
    /* 37 */ { Opens::Class, "ReturnFromSim.DSF", MusicAt::None, -1, NONE, BAD_MAIN },
    /* 38 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 39 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 40 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 41 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 42 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 43 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 44 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 45 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 46 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 47 */ { Opens::Class, nullptr, MusicAt::None, -1, NONE, BAD_AWARD },
    /* 48 */ { Opens::Class, "Credits.DSF", MusicAt::Before, 2, NONE, "Bad Credits initialization" },
    /* 49 */
    { Opens::Class, "CampaignTotals.DSF", MusicAt::None, -1, NONE, "Bad CampaignTotals initialization" },
    /* 50 */ { Opens::Class, "EndCampaign.DSF", MusicAt::None, -1, NONE, "Bad EndCampaign initialization" },
};

// The screens of this folder's own classes; the careers and mission screens
// register theirs.
IHandler* MakeIntro(EEditorDD*, int32_t, const char*)
{
    // The layout named in row 1 is not passed on; this class is built without one.
    return new CIntroMovie;
}
IHandler* MakeQSSplash(EEditorDD*, int32_t, const char* dsf)
{
    return new CQSSplash(dsf);
}
IHandler* MakeSplash(EEditorDD*, int32_t, const char* dsf)
{
    return new CSplash(dsf);
}
IHandler* MakeRealism(EEditorDD*, int32_t id, const char* dsf)
{
    // Rows 20 and 30 share this creator and the layout Realism.DSF; the id is what tells the
    // campaign's realism screen (20, true) from the plain one (30, false).
    return new CRealism(dsf, id == 20);
}
IHandler* MakeGraphics(EEditorDD*, int32_t, const char* dsf)
{
    return new CGraphics(dsf);
}
IHandler* MakeSound(EEditorDD*, int32_t, const char* dsf)
{
    return new CSound(dsf);
}
IHandler* MakeCredits(EEditorDD*, int32_t, const char* dsf)
{
    return new CSCredits(dsf);
}
// Serves rows 6, 7 and 9 with the same layout. The creator ignores the id, so what sets these rows
// apart is the flags applied before it runs.
IHandler* MakeBriefing(EEditorDD*, int32_t, const char* dsf)
{
    return new CClipBriefing(dsf);
}
IHandler* MakeArea(EEditorDD*, int32_t, const char* dsf)
{
    return new CClipArea(dsf);
}
IHandler* MakeBoat(EEditorDD*, int32_t, const char* dsf)
{
    return new CClipSub(dsf);
}
IHandler* MakeGenerator(EEditorDD*, int32_t, const char* dsf)
{
    return new CClipGen(dsf);
}
IHandler* MakeReturnFromSim(EEditorDD*, int32_t, const char* dsf)
{
    return new CReturnFromSim(dsf);
}

// Indexed by screen id. A null entry means no class is registered, which is normal for launch and
// dialog rows and makes SetScreen refuse a class row. The array is zeroed before any code runs, so
// registering is possible at any time.
ShellScreenCreator g_aScreenCreators[SHELL_SCREEN_CNT] = {};
bool g_bCreatorsReady = false;

// Called from both RegisterScreen and SetScreen, so the local creators are there whichever comes
// first; after the first call it does nothing.
void FillOwnCreators()
{
    if (g_bCreatorsReady)
        return;
    g_bCreatorsReady = true;
    const struct
    {
        int32_t id;
        ShellScreenCreator creator;
    } own[] = {
        { 1, MakeIntro },
        { 2, MakeQSSplash },
        { 3, MakeSplash },
        { 6, MakeBriefing },
        { 7, MakeBriefing },
        { 8, MakeGenerator },
        { 9, MakeBriefing },
        { 10, MakeArea },
        { 11, MakeBoat },
        { 20, MakeRealism },
        { 30, MakeRealism },
        { 31, MakeGraphics },
        { 32, MakeSound },
        { 37, MakeReturnFromSim },
        { 48, MakeCredits },
    };
    // A slot that already has a creator keeps it, so if an id stood twice in the list the first
    // entry would count.
    for (const auto& row : own)
        if (g_aScreenCreators[row.id] == nullptr)
            g_aScreenCreators[row.id] = row.creator;
}

} // namespace

// The last registration for an id wins, even over a local creator, because the local ones are
// filled in first. An id outside the table is ignored without a log line.
void EEditorDD::RegisterScreen(int32_t id, ShellScreenCreator creator)
{
    FillOwnCreators();
    if (id >= 0 && id < SHELL_SCREEN_CNT)
        g_aScreenCreators[id] = creator;
}

// Case does not matter: "kv2" finds row 4. A null or unknown name gives -1, which callers must
// test before using it as an index.
int32_t EEditorDD::FindScreen(const char* name)
{
    if (name == nullptr)
        return -1;
    for (const ShellScreenRow& row : c_aShellScreens)
        if (strcasecmp(row.name, name) == 0)
            return row.id;
    return -1;
}

bool EEditorDD::SetScreenByName(const char* name, IHandler* owner)
{
    const int32_t id = FindScreen(name);
    // An unknown name stops here and leaves the open screen standing. Passing the -1 on to
    // SetScreen would close that screen first.
    if (id < 0)
        return false;
    return SetScreen(id, owner);
}

// The id must already be checked against the table. Members a row does not mention keep what
// earlier screens set: row 8 sets the new-scenario and generator flags, and row 9 after it clears
// only the generator flag, so the scenario still counts as new.
void EEditorDD::ApplyRowFlags(int32_t id)
{
    const RowFlags& flags = c_aRowSpecs[id].flags;
    if (flags.newScenario >= 0)
        m_bNewScenario = flags.newScenario != 0;
    if (flags.campaign >= 0)
        m_bCampaign = flags.campaign != 0;
    if (flags.resetList > 0)
        m_nListPosition = 0;
    if (flags.generator >= 0)
        g_bScenarioGenerator = flags.generator != 0;
}

// Builds the screen object without opening it; the caller calls Create and owns the result. The id
// must be in range and, for a class row, have a creator, both of which SetScreen checks
// beforehand.
IHandler* EEditorDD::CreateScreen(int32_t id)
{
    const ScreenRowSpec& spec = c_aRowSpecs[id];
    if (spec.opens == Opens::Dialog) {
        const char* dsf = spec.dsf;
        // The multiplayer menu has a second layout for when the online service was found. It is
        // chosen at each opening, so a change in the service shows the next time the menu opens.
        if (id == 33 && IsOnlineServiceFound())
            dsf = "MultiplayerPel.DSF";
        return new IDialog(dsf);
    }
    // This buffer ends with the function, so a creator must not hold on to the pointer after it
    // returns. Award rows have no layout of their own and get their name plus the extension: row
    // 46 becomes "AwardUBoatBadge.DSF".
    char dsf[SHELL_SCREEN_NAME_LENGTH + 8];
    if (spec.dsf != nullptr)
        std::snprintf(dsf, sizeof(dsf), "%s", spec.dsf);
    else
        std::snprintf(dsf, sizeof(dsf), "%s.DSF", c_aShellScreens[id].name);
    return g_aScreenCreators[id](this, id, dsf);
}

// Returns true when the screen is open or, for a launch row, what Launch returns. False does not
// always mean the old screen is still there: only a class row without a creator keeps it, while an
// id outside the table or a failed launch leaves no screen open.
bool EEditorDD::SetScreen(int32_t id, IHandler* owner)
{
    // Must come before the creator test below, or the local screens would look absent when nothing
    // had been registered yet.
    FillOwnCreators();
    // A row whose screen class is not part of this build leaves the open
    // screen as it is: the player stays where he was instead of losing the
    // front end.
    if (id >= 0 && id < SHELL_SCREEN_CNT && c_aRowSpecs[id].opens == Opens::Class
        && g_aScreenCreators[id] == nullptr) {
        LogPrintf("EEditorDD: the screen %s is not part of this build\n", c_aShellScreens[id].name);
        return false;
    }

    // The old screen is gone before the new one is built, so the two never exist together and
    // pointers to the old one are dead from here on. The member is cleared because other methods
    // test it for null to learn whether a screen is open.
    if (m_pScreen != nullptr) {
        m_pScreen->Close();
        delete m_pScreen;
        m_pScreen = nullptr;
    }
    // Stored before the range test, so it also records launches and ids outside the table.
    m_nScreenID = id;
    if (id < 0 || id >= SHELL_SCREEN_CNT)
        return false;

    const ScreenRowSpec& spec = c_aRowSpecs[id];
    // Launch rows leave here, so their flags and music columns have no effect.
    if (spec.opens == Opens::Launch)
        return Launch(id);

    // Comes before CreateScreen so that the new screen's constructor and Create already see the
    // flags of its own row.
    ApplyRowFlags(id);
    if (spec.musicAt == MusicAt::Before)
        PlayMusic(spec.music);
    IHandler* screen = CreateScreen(id);
    // The null test comes first so that Create is not called on a missing object; deleting null
    // does nothing, so both failures can share the branch.
    if (screen == nullptr || !screen->Create(owner)) {
        delete screen;
        FatalError(-1, spec.fatal, __LINE__, "Sources/EEditorDD", __TIMESTAMP__);
    }
    // Set only once Create has succeeded; while Create runs, m_pScreen is still null.
    m_pScreen = screen;
    // Row 9 starts piece 5 here, with its screen already up, while row 29 starts piece 3 before
    // its screen is built. For a row with None this function does not touch the music.
    if (spec.musicAt == MusicAt::After)
        PlayMusic(spec.music);
    return true;
}
