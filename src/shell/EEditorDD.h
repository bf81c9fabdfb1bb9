#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/PGame.h"
#include "engine/PPath.h"
#include "engine/UString.h"

class PSoundStream;

// The front end's screens, by id. The table in EEditorDDScreens.cpp gives
// each its name, what it opens, its music and its failure text.
constexpr int32_t SHELL_SCREEN_CNT = 51;
constexpr int32_t SHELL_SCREEN_NAME_LENGTH = 32;

// The music pieces of the Music folder.
constexpr int32_t MUSIC_THEME = 0;
constexpr int32_t MUSIC_THEME2 = 1;
constexpr int32_t MUSIC_CREDITS = 2;
constexpr int32_t MUSIC_OPTIONS = 3;
constexpr int32_t MUSIC_WIN = 4;
constexpr int32_t MUSIC_LOSE = 5;

// The messages of the front end.
constexpr int32_t SHELL_MSG_SET_SCREEN = 1002;
constexpr int32_t SHELL_MSG_PLAY_MUSIC = 1004;
// The render engine lost its surfaces and got them back.
constexpr int32_t SHELL_MSG_SURFACES_RESTORED = 1006003;

// One row of the table of screens.
struct ShellScreenRow
{
    char name[SHELL_SCREEN_NAME_LENGTH];
    int32_t id;
};
extern const ShellScreenRow c_aShellScreens[SHELL_SCREEN_CNT];

class EEditorDD;
class CShellWorld;

// Builds the screen of a row that has a class of its own. The careers and
// mission screens register theirs (EEditorDD::RegisterScreen); a row whose
// class is registered nowhere is not opened. dsfName is the row's layout.
typedef IHandler* (*ShellScreenCreator)(EEditorDD* app, int32_t id, const char* dsfName);

// The return from a campaign mission (-c): the careers look at the mission's
// results and may choose another first screen and music piece.
typedef void (*ShellCampaignReturn)(EEditorDD* app, char* screen, size_t screenSize, int32_t* music);

// Whether starting a mission from the scenario screens writes and plays a
// generated random scenario (set by the generator's screen).
extern bool g_bScenarioGenerator;

// The front end's application: one screen at a time out of the table,
// switched by number or by name; the launches of the sim and the other
// programs; the music; screenshots; and the first screen from the command line.
class EEditorDD : public PGame
{
public:
    EEditorDD();
    ~EEditorDD() override;

    // Handler slots.
    bool DoInitialize() override;
    void DoTerminate() override;
    void DoDeactivate() override;
    void DoActivate() override;
    void DoSpare7() override;
    void DoUpdate() override;
    bool DoQueryQuit() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoChar(int32_t ch, bool shift, bool ctrl) override;
    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseMove(const UPoint& pt, bool shift, bool ctrl) override;
    void DoJoyAxis(int32_t axis, int32_t value, bool shift, bool ctrl) override;
    void DoJoyButtonDown(int32_t button) override;
    void DoJoyButtonUp(int32_t button) override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // Application slots.
    bool InitDisplay() override;
    void OnClose() override;
    bool InitNetwork() override;
    void Idle() override;

    // Screens. SetScreen closes the open screen first; an id outside the
    // table opens nothing. The result is whether a screen or launch followed.
    bool SetScreen(int32_t id, IHandler* owner);
    bool SetScreenByName(const char* name, IHandler* owner);
    // The row's id for a name in any letter case; -1 for none.
    static int32_t FindScreen(const char* name);
    IHandler* GetScreen() const { return m_pScreen; }
    int32_t GetScreenID() const { return m_nScreenID; }
    // Gives a row its class; a later registration replaces an earlier one.
    static void RegisterScreen(int32_t id, ShellScreenCreator creator);

    void PlayMusic(int32_t piece);
    int32_t GetMusicPiece() const { return m_nMusicPiece; }
    PSoundStream* GetMusicStream() const { return m_pMusicStream; }
    // Stops the playing piece and forgets it.
    void StopMusic();

    // Shell.dat of the player's Shell folder: player name, scenario, campaign.
    void LoadShellDat();
    void SetPlayerName(const UString& name);
    void SetScenarioPath(const UString& path);
    void SaveScreenshot();
    void Quit();
    static void CloseScreenBlanker();

    // The argument text of a launch row (0, 15, 16, 26, 27, 28, 34, 35);
    // false for another row. The folder is where the program lives.
    bool BuildLaunch(int32_t id, PPath& folder, char* program, size_t programSize, UString& args);

    // Set by the careers; null until then.
    static ShellCampaignReturn c_pContinueCampaign;

    int32_t m_nScreenWidth = 640;
    int32_t m_nScreenHeight = 480;
    UString m_sPlayerName;
    UString m_sScenarioPath;
    char m_sInsignia[128];
    bool m_bNewScenario = false;
    bool m_bCampaign = false;
    // Where the scenario screens' lists stood when they closed.
    int32_t m_nListPosition = 0;
    // The saved game the scenario screens' list last chose, without ".gam".
    UString m_sSavedGame;
    // The saved game the sim wrote on a campaign return (-s).
    UString m_sSimSavedGame;
    // The sim handed back a mission it could not load (-e): nothing was
    // played, and no results are to be read.
    bool m_bMissionRefused = false;
    // The campaign's realism for its missions (set by the realism screen in
    // campaign mode and by the careers).
    uint32_t m_nCampaignRealismBits = 0;
    float m_fCampaignVulnerability = 1.0f;
    UString m_sCampaignInsignia;
    bool m_bDebugLines = false;
    // The scenario of the editor's create and edit commands.
    PPath m_EditorScenarioFolder { PPath::EmptyTag {} };
    UString m_sEditorScenario;
    // The world the editor's scenario is loaded into, and its title.
    CShellWorld* m_pEditorWorld = nullptr;
    UString m_sEditorTitle;
    // Creates (598) or edits (698) the scenario chosen in the editor's list;
    // false when it cannot be read.
    bool OpenEditorScenario(bool create);
    // Deletes the editor's world and forgets its scenario.
    void CloseEditorScenario();
    // "Scenario 2002Aug11 0005" of a local time.
    static UString DefaultScenarioTitle(const struct tm& local);

protected:
    // The first screen and its music from the command line (-1: none).
    void ReadFirstScreen(char* screen, size_t size, int32_t* music);

private:
    void FillScenarioList(int32_t theatreControl, int32_t listControl, const char* dsfName);
    IHandler* CreateScreen(int32_t id);
    bool Launch(int32_t id);
    void ApplyRowFlags(int32_t id);

    IHandler* m_pScreen = nullptr;
    int32_t m_nScreenID = -1;
    int32_t m_nMusicPiece = -1;
    int32_t m_nMusicId = -1;
    PSoundStream* m_pMusicStream = nullptr;
    int32_t m_nFont = -1;
};

// The application of the running front end, or null.
EEditorDD* GetShellApp();

// Removes the '~' work files the dialogs and profiles left in the player's
// work folders (cache and data trees); never follows links out of them.
void DeleteTildeFiles();

// The language of the texts: the configuration's, English without one.
const char* GetShellLanguage();

class BImage;
class UTokenTable;
// The pointer picture and the shell's string table (Shell.stb).
extern BImage* g_pShellCursorImage;
extern UTokenTable* g_pShellStringTable;
// Editor.ini's [DEBUG] DebugWin.
extern bool g_bDebugWindow;

// The screenshot counter of this run (KVCap00, KVCap01, ...).
extern int32_t g_nShellScreenshotCnt;
