// The front end's application: start-up, the frame, keys, messages, music and
// screenshots. The table of screens is in EEditorDDScreens.cpp, the launches
// and the command line in EEditorDDLaunch.cpp.
#include "shell/EEditorDD.h"

#include "shell/CShellWorld.h"

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLayoutModes.h"
#include "engine/PLog.h"
#include "engine/PSoundMgr.h"
#include "engine/PSoundStream.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UObjectRegistry.h"
#include "engine/UTokenTable.h"
#include "port/PortFile.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RMaterialLibrary.h"
#include "shell/CRealism.h"
#include "shell/EEditorDDCampaign.h"
#include "shell/EIcons.h"
#include "shell/ShellOnlineService.h"
#include "sim/app/SimDebugLines.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IInterfaceArt.h"
#include "ui/ITxtOvly.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

int32_t g_nShellScreenshotCnt = 0;
BImage* g_pShellCursorImage = nullptr;
UTokenTable* g_pShellStringTable = nullptr;
bool g_bDebugWindow = false;
bool g_bScenarioGenerator = false;
ShellCampaignReturn EEditorDD::c_pContinueCampaign = nullptr;

namespace {

constexpr int32_t STRING_TABLE_SIZE = 1024;
constexpr int32_t CURSOR_IMAGE_USE = 18;
// The shell draws at most 100 frames a second.
constexpr uint32_t FRAME_INTERVAL_MS = 10;

constexpr uint32_t KEY_ESCAPE = 1;
constexpr uint32_t KEY_F11 = 87;
constexpr uint32_t KEY_F12 = 88;
constexpr uint32_t KEY_PRINT_SCREEN = 183;
// Keys the front end swallows so that no screen below reacts to them: the
// console key, the keypad's minus and plus and the four arrows.
constexpr uint32_t c_aSwallowedDown[] = { 41, 74, 78, 200, 203, 205, 208 };
// Only the arrows are swallowed on release too; the releases of 41, 74 and 78 still go on to
// IHandler.
constexpr uint32_t c_aSwallowedUp[] = { 200, 203, 205, 208 };

// Indexed by the MUSIC_ constants, so the order must match them: MUSIC_CREDITS is 2 and gives
// "Credits".
const char* const c_aMusicPieces[] = { "Theme", "Theme2", "Credits", "Options", "Win", "Lose" };

// The time of the last drawn frame, on the millisecond clock.
uint32_t g_nLastShellFrame = 0;

bool Contains(const uint32_t* keys, size_t count, uint32_t key)
{
    for (size_t i = 0; i < count; ++i)
        if (keys[i] == key)
            return true;
    return false;
}

uint32_t NowMs()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// Deletes the '~' files below one folder. Links are neither followed nor
// deleted: the walk stays inside the player's own tree.
void DeleteTildeFilesIn(const std::string& folder, int depth)
{
    // Bounds the recursion: the starting folder is depth 0, folders down to depth 16 are read, and
    // deeper ones are left alone.
    if (depth > 16)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        // Skips "." and "..", which would lead the walk back into itself or out of the tree, and
        // with them every hidden file and folder.
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        // lstat describes a link itself and not its target, so a link matches neither branch
        // below. An entry that cannot be examined is passed over.
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            DeleteTildeFilesIn(path, depth + 1);
        else if (S_ISREG(info.st_mode) && entry->d_name[0] == '~')
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

} // namespace

EEditorDD* GetShellApp()
{
    // The cast gives null both when no game exists and when the running game is of another class.
    return dynamic_cast<EEditorDD*>(g_pGame);
}

void DeleteTildeFiles()
{
    for (PUserTree::Root root : { PUserTree::USER_CACHE, PUserTree::USER_DATA }) {
        std::string path;
        if (!PUserTree::GetPath(root, "Shell", path))
            continue;
        // GetPath names the Shell folder, and cutting the last part gives its parent: "a/b/Shell"
        // becomes "a/b", so Shell's sibling folders are cleaned too. A path whose only slash is
        // the first character is refused, since nothing would be left of it.
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            continue;
        DeleteTildeFilesIn(path.substr(0, slash), 0);
    }
}

EEditorDD::EEditorDD()
{
    std::strcpy(m_sInsignia, "2Roriz");
    // These globals live longer than the application object, so they are set again here for a
    // second one in the same process.
    g_nShellScreenshotCnt = 0;
    g_bScenarioGenerator = false;
    g_nLastShellFrame = 0;
    ResetRealismConfig();
    // The front end keeps its sounds' pitch to 50000 Hz.
    PSound::c_nPitchMaxHz = 50000;
    DeleteTildeFiles();
    RegisterCampaignScreens();
}

EEditorDD::~EEditorDD()
{
    // Covers the case where DoTerminate did not run; if it did, the screen pointer is already null
    // and this step does nothing.
    if (m_pScreen != nullptr) {
        m_pScreen->Close();
        delete m_pScreen;
        m_pScreen = nullptr;
    }
    delete m_pEditorWorld;
    m_pEditorWorld = nullptr;
    StopMusic();
    // The open career is written as the front end ends.
    delete g_pCamDB;
    g_pCamDB = nullptr;
}

// ---- start-up

bool EEditorDD::InitDisplay()
{
    // Without settings the display cannot start: the configuration program
    // runs first and gets this program's name.
    if (g_pConfig == nullptr) {
        LaunchConfigure("Editor.exe");
        return false;
    }
    // The screens are drawn at a size they have layouts for, whatever mode
    // the settings name.
    if (StartLayoutDisplay(g_pConfig->m_nDDrawWidth, g_pConfig->m_nDDrawHeight, g_pConfig->m_nDDrawDepth) != 0
        || g_pEngine == nullptr)
        return false;
    PPath fonts(g_pathHome);
    fonts.ToParent();
    fonts.ToSubFolder("Fonts");
    g_pEngine->m_Fonts = fonts;
    m_nFont = g_pEngine->LoadFont("StdFont");
    g_nStdFont = m_nFont;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->Reset();
    // Both display buffers start black.
    for (int i = 0; i < 2; ++i) {
        g_pEngine->BeginFrame(nullptr);
        g_pEngine->EndFrame();
    }
    // The size comes from the engine and not from the settings, because the display may have been
    // started at another size than the one configured.
    m_nScreenWidth = g_pEngine->m_nWidth;
    m_nScreenHeight = g_pEngine->m_nHeight;
    return true;
}

bool EEditorDD::DoInitialize()
{
    LoadSimConfig();
    // Models and materials are the only records the front end reads.
    RegisterSceneRecords();
    if (g_pSoundMgr != nullptr && g_pConfig != nullptr)
        g_pSoundMgr->SetMasterVolume(g_pConfig->m_nDSoundMaster);
    if (g_pEngine != nullptr) {
        g_pShellCursorImage = LoadInterfaceImage("Arrow", CURSOR_IMAGE_USE, 0);
        if (g_pShellCursorImage != nullptr)
            ICmpsitr::CreateCursor(g_pShellCursorImage, 1, 1, nullptr);
    }
    Activate();

    PPath text = g_pathHome;
    text.ToParent();
    text.ToSubFolder("Text");
    text.ToSubFolder(GetShellLanguage());
    g_pShellStringTable = new UTokenTable(STRING_TABLE_SIZE);
    // A failed load is only logged. The table object stays in place, so the dialogs and screens
    // still have one to ask.
    if (!g_pShellStringTable->Load(text, "Shell.stb"))
        LogPrintf("Unable to load the string table Shell.stb from %s\n", text.GetText());
    IDialog::c_pDictionary = g_pShellStringTable;

    FindOnlineService();

    char first[SHELL_SCREEN_NAME_LENGTH];
    int32_t music = -1;
    ReadFirstScreen(first, sizeof(first), &music);

    UFileProfile editorIni(g_pathHome, "Editor.ini");
    if (editorIni.Open()) {
        char value[PROFILE_VALUE_LENGTH];
        // Printf can only switch the log on: any value but TRUE leaves g_bLogEnabled as it was,
        // whereas DebugWin sets its flag either way.
        editorIni.GetString("DEBUG", "Printf", value, "FALSE", sizeof(value));
        if (strcasecmp(value, "TRUE") == 0)
            g_bLogEnabled = true;
        editorIni.GetString("DEBUG", "DebugWin", value, "FALSE", sizeof(value));
        g_bDebugWindow = strcasecmp(value, "TRUE") == 0;
        editorIni.Close();
    }

    // A first screen this build does not have gives way to the main menu.
    if (!SetScreenByName(first, nullptr) && m_pScreen == nullptr) {
        // Reached only when the call failed and no screen is open. The music changes along with
        // the screen, replacing whatever ReadFirstScreen chose.
        SetScreenByName("Kv2", nullptr);
        music = MUSIC_THEME;
    }
    if (music >= 0)
        PlayMusic(music);

    UPoint origin { 80, 80 };
    CreateDebugLines(origin);
    // The lines start hidden, and m_bDebugLines must agree with what is shown, because F11 flips
    // the flag and passes it on.
    ShowDebugLines(false);
    m_bDebugLines = false;
    return true;
}

// ---- end

void EEditorDD::DoTerminate()
{
    StopMusic();
    // The screen is closed before the icons, cursor, string table and font are released, so no
    // open screen is left that could still use them.
    if (m_pScreen != nullptr) {
        m_pScreen->Close();
        delete m_pScreen;
        m_pScreen = nullptr;
    }
    SaveSimConfig();
    EIcons::Release();
    ResetDebugLines();
    ICmpsitr::RemoveCursor(true);
    g_pShellCursorImage = nullptr;
    // IDialog only borrows the table, so its pointer is cleared before the delete, but not if it
    // has since been given another dictionary.
    if (IDialog::c_pDictionary == g_pShellStringTable)
        IDialog::c_pDictionary = nullptr;
    delete g_pShellStringTable;
    g_pShellStringTable = nullptr;
    // A font number of -1 means none was loaded, and setting it again below keeps the font from
    // being freed twice.
    if (g_pEngine != nullptr && m_nFont >= 0)
        g_pEngine->FreeFont(m_nFont);
    m_nFont = -1;
}

// ---- the frame

void EEditorDD::DoUpdate()
{
    // The handlers are updated on every pass; only the drawing below is held to the frame
    // interval.
    IHandler::DoUpdate();
    const uint32_t now = NowMs();
    // With the last frame at 1000, a pass at 1009 gives 9 and is skipped, while one at 1010 draws.
    // A stored 0 means that nothing has been drawn yet.
    if (now - g_nLastShellFrame < FRAME_INTERVAL_MS && g_nLastShellFrame != 0)
        return;
    // A reading of 0 is stored as 1 to keep it apart from "nothing drawn yet". Without a clock the
    // time stays 0, and 0 - 1 wraps to a huge unsigned value, so each pass draws.
    g_nLastShellFrame = now != 0 ? now : 1;
    if (g_pEngine == nullptr)
        return;
    g_pEngine->BeginFrame(nullptr);
    if (g_pCmpsitr != nullptr) {
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
    }
    g_pEngine->EndFrame();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ClearDirty();
}

bool EEditorDD::DoQueryQuit()
{
    return true;
}

// ---- slots that do nothing in the front end

void EEditorDD::DoDeactivate() { }
void EEditorDD::DoActivate() { }
void EEditorDD::DoSpare7() { }
void EEditorDD::DoJoyAxis(int32_t, int32_t, bool, bool) { }
void EEditorDD::DoJoyButtonDown(int32_t) { }
void EEditorDD::DoJoyButtonUp(int32_t) { }
void EEditorDD::DoControlState(int32_t, int32_t) { }
// The front end has nothing to save when its window closes, no per-pass work
// outside its screens and no network session of its own.
void EEditorDD::OnClose() { }
void EEditorDD::Idle() { }
bool EEditorDD::InitNetwork()
{
    return true;
}

// ---- keys and mouse

bool EEditorDD::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_F11) {
        m_bDebugLines = !m_bDebugLines;
        ShowDebugLines(m_bDebugLines);
        return true;
    }
    if (key == KEY_F12) {
        // F12 is swallowed with or without the modifiers, but quits only with both held.
        if (shift && ctrl)
            Quit();
        return true;
    }
    if (Contains(c_aSwallowedDown, sizeof(c_aSwallowedDown) / sizeof(c_aSwallowedDown[0]), key))
        return true;
    if (key == KEY_PRINT_SCREEN) {
        SaveScreenshot();
        return true;
    }
    return IHandler::DoKeyDown(key, shift, ctrl);
}

void EEditorDD::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE || key == KEY_F12) {
        if (shift && ctrl)
            Quit();
        return;
    }
    if (Contains(c_aSwallowedUp, sizeof(c_aSwallowedUp) / sizeof(c_aSwallowedUp[0]), key))
        return;
    IHandler::DoKeyUp(key, shift, ctrl);
}

void EEditorDD::DoChar(int32_t ch, bool shift, bool ctrl)
{
    // Characters, like mouse releases and moves, go straight to the handler below without passing
    // through IHandler's own version.
    if (m_pBelow != nullptr)
        m_pBelow->DoChar(ch, shift, ctrl);
}

void EEditorDD::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    IHandler::DoMouseDown(pt, button, shift, ctrl);
    // g_pTopHandler is read after the press has been delivered, so if the press changed the top
    // handler, the new one gets the message.
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), 3004, 0, 0);
}

void EEditorDD::DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseUp(pt, button, shift, ctrl);
}

void EEditorDD::DoMouseMove(const UPoint& pt, bool shift, bool ctrl)
{
    if (m_pBelow != nullptr)
        m_pBelow->DoMouseMove(pt, shift, ctrl);
}

// ---- messages

void EEditorDD::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    (void)extra;
    switch (id) {
    case SHELL_MSG_SET_SCREEN:
        SetScreen(static_cast<int32_t>(param), nullptr);
        break;
    case SHELL_MSG_PLAY_MUSIC:
        PlayMusic(static_cast<int32_t>(param));
        break;
    case 1008:
    case 1011:
    case 1013:
    case 1014:
    case 1028:
    case 1030:
        // These messages are handed on to the open screen with extra replaced by 0, and are
        // dropped when no screen is open.
        if (m_pScreen != nullptr)
            m_pScreen->DoMessage(source, id, param, 0);
        break;
    case HANDLER_MSG_ACTION: {
        const char* text = reinterpret_cast<const char*>(param);
        if (text == nullptr)
            break;
        // Apart from "Quit", the text is taken as a screen name, such as the "Configuration" that
        // CSound posts. Letter case does not matter.
        if (strcasecmp(text, "Quit") == 0)
            Quit();
        else
            SetScreenByName(text, nullptr);
        break;
    }
    case SHELL_MSG_SURFACES_RESTORED:
        // Asks for the current screen to be opened again. The id must go into the message before
        // the member is cleared, or the message would ask for screen -1.
        PostMessage(reinterpret_cast<intptr_t>(this), SHELL_MSG_SET_SCREEN, m_nScreenID);
        m_nScreenID = -1;
        break;
    default:
        break;
    }
}

void EEditorDD::Quit()
{
    RequestQuit();
    CloseScreenBlanker();
}

// ---- music

void EEditorDD::PlayMusic(int32_t piece)
{
    // Guards the index into c_aMusicPieces: 0 to 5 are valid, and 6 would read past its end.
    if (piece < MUSIC_THEME || piece > MUSIC_LOSE)
        FatalError(
            -1, "nPiece < MUSIC_THEME || nPiece > MUSIC_LOSE", __LINE__, "Sources/EEditorDD", __TIMESTAMP__);
    // Asking for the current piece lets it play on instead of starting it over.
    if (piece == m_nMusicPiece)
        return;
    // Must come before the new number is stored, because StopMusic sets m_nMusicPiece to -1.
    StopMusic();
    // Stored before the sound manager is tested and kept even if the piece fails, so a repeated
    // request for it does nothing until StopMusic has run.
    m_nMusicPiece = piece;
    if (g_pSoundMgr == nullptr)
        return;
    // The stream is given only a name, so the music folder is put in g_pathCurrent while it is
    // constructed and the old path restored afterwards.
    const PPath saved = g_pathCurrent;
    g_pathCurrent = g_pathMusic;
    m_pMusicStream = new PSoundStream(c_aMusicPieces[piece]);
    g_pathCurrent = saved;
    const int32_t volume = g_pConfig != nullptr ? g_pConfig->m_nDSoundMusic : 255;
    // On success the stream object stays owned here until StopMusic, which needs both the id and
    // the pointer.
    m_nMusicId = g_pSoundMgr->PlayStream(m_pMusicStream, true, volume);
    // A piece that cannot be played is left out silently.
    if (m_nMusicId == -1) {
        delete m_pMusicStream;
        m_pMusicStream = nullptr;
    }
}

void EEditorDD::StopMusic()
{
    if (m_pMusicStream != nullptr) {
        // The sound manager is told to stop before the stream it plays from is deleted. An id of
        // -1 means nothing is playing.
        if (g_pSoundMgr != nullptr && m_nMusicId != -1)
            g_pSoundMgr->Stop(m_nMusicId);
        delete m_pMusicStream;
        m_pMusicStream = nullptr;
    }
    m_nMusicId = -1;
    // Forgetting the number lets PlayMusic start the same piece again.
    m_nMusicPiece = -1;
}

// ---- screenshots

void EEditorDD::SaveScreenshot()
{
    // Captures go to the player's own Shell folder.
    SaveScreenCapture(m_nScreenWidth, m_nScreenHeight, "Shell/", [](const PPath&, char* name, size_t size) {
        // Each name takes the next number, with at least two digits: 7 gives KVCap07 and 100 gives
        // KVCap100.
        std::snprintf(name, size, "KVCap%02d", g_nShellScreenshotCnt++);
    });
}

// ---- Shell.dat

void EEditorDD::SetPlayerName(const UString& name)
{
    m_sPlayerName = name;
}

void EEditorDD::SetScenarioPath(const UString& path)
{
    m_sScenarioPath = path;
}

const char* GetShellLanguage()
{
    // A missing configuration and an empty language both give "English". Otherwise the text
    // belongs to g_pConfig, so a caller must not keep the pointer beyond the configuration's life.
    return g_pConfig != nullptr && g_pConfig->m_sLanguage[0] != '\0' ? g_pConfig->m_sLanguage : "English";
}
