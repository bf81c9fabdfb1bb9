#pragma once

#include <cstdint>
#include <string>

#include "engine/PGame.h"
#include "engine/TPtrMgr.h"

class BImage;
class CSimModule;
class CViewList;
class IControl;
class IOverlay;
class PPath;
class RCamera;
class RScene;
class RViewport;
class SUnit;
class UTokenTable;

// The sim's application object: one mission from start to hand-back. It
// reads the command line and the realism settings, loads the scenario or the
// saved game, shows one module (station) at a time, runs the frame (world,
// scene, stations, 3D views, overlays), turns function keys into station
// changes, answers the messages the stations, dialogs, world and network
// post, shows the results and starts the front end again at the end.
class CKV2Sim : public PGame
{
public:
    CKV2Sim();
    ~CKV2Sim() override;

    // Handler slots.
    bool DoInitialize() override;
    void DoTerminate() override;
    void DoDeactivate() override;
    void DoActivate() override;
    void DoSpare7() override;
    void DoUpdate() override;
    // Quitting is refused while a station is shown.
    bool DoQueryQuit() override;
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override;
    void DoKeyUp(uint32_t key, bool shift, bool ctrl) override;
    void DoControlHover(IControl* control, bool entering) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoJoyAxis(int32_t axis, int32_t value, bool shift, bool ctrl) override;
    void DoJoyButtonDown(int32_t button) override;
    void DoJoyButtonUp(int32_t button) override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // Application slots.
    bool InitDisplay() override;
    void CreatePtrMgr() override;
    void HideMessage() override;
    bool InitNetwork() override;
    void Idle() override;
    // Decides and stores whether this run is a multiplayer one.
    virtual bool IsMultiplayer();

    // Modules.
    bool SelectModule(int32_t id, int32_t createArg);
    bool SelectModuleByName(const char* name, int32_t createArg);
    void CloseModule();
    int32_t GetModID() const { return m_nModID; }
    CSimModule* GetModule() const { return pModuleCurrent; }

    // End of the mission.
    void ShowResults();
    void EndMission();

    // Mission loading, views and saved games.
    bool LoadScenario();
    bool LoadEnvironment(PPath& folder, const char* scenarioName);
    // What SaveGame answers.
    enum : int32_t {
        SAVE_DONE = 0,
        SAVE_EXISTS = 1, // a saved game of that name exists and overwrite is false
        SAVE_INVALID = 2, // not a plain file name
        // The file could not be written (a full disk, a folder that cannot
        // be written): the saved game of that name, if any, is as it was.
        SAVE_NOT_WRITTEN = 3,
    };
    int32_t SaveGame(const char* name, bool overwrite);
    void DeleteSavedGame(const char* name);
    void AddUnitToScene(int32_t unitIndex);
    void RemoveUnitFromScene(int32_t unitIndex);
    // The load screen: its picture, the load text; then a frame of it with
    // the progress bar (message 1004005 while the scenario loads).
    void DrawLoadScreen();
    void DrawLoadProgress(int32_t percent);
    // The load screen's picture, bar and text into the frame begun.
    void PaintLoadFrame(int32_t percent);
    static void RegisterStoreTypes();

    void SaveScreenshot();

    // The command line's switches (read in DoInitialize).
    void ReadCommandLine();
    // Records the front end's launch at the end of the program, as the way
    // the sim was started asks.
    void HandBack();
    // The multiplayer relaunch for the next mission.
    void RelaunchForNextMission();
    CViewList* GetViewList() const { return m_pViewList; }
    RScene* GetScene() const { return m_pScene; }
    RCamera* GetCamera() const { return m_pCamera; }
    RViewport* GetViewport() const { return m_pViewport; }
    // The mission time of the world (seconds since the mission started).
    static float GetCurrentMissionTime();

    RScene* m_pScene = nullptr;
    RViewport* m_pViewport = nullptr;
    RCamera* m_pCamera = nullptr;
    int32_t m_bMissionLoaded = 0;
    float m_fMissionTime = 0.0f;
    TPtr<BImage> m_spLoadImg;
    uint32_t m_nEndTick = 0;
    int32_t m_nScreenWidth = 640;
    int32_t m_nScreenHeight = 480;
    CSimModule* pModuleCurrent = nullptr;
    int32_t m_nModID = -1;
    int32_t m_nPrevModID = -1;
    bool m_bLobbyEscape = false;
    SUnit* m_pTestUnit = nullptr;
    bool m_bModule3D = false;
    bool m_bStandAlone = true;
    bool m_bCampaignScenario = false;
    bool m_bShellScenario = false;
    bool m_bLoadSavedGame = false;
    char m_sShellCode[16];
    char m_sPlayerName[64];
    char m_sSaveName[64];
    char m_sInsignia[128];
    char m_sLoadText[66];
    int32_t m_nForcedOutcome = 0;
    bool m_bAbandoned = false;
    bool m_bHost = false;
    // The mission could not be loaded and the player was told: the program
    // runs only to show that, then ends (the front end learns it from the
    // hand-back).
    bool m_bMissionRefused = false;

private:
    // A message of the sim's string table, or the English text when the
    // table lacks it.
    static const char* MessageText(const char* token, const char* english);
    // A mission that cannot be loaded: the message saying so (the saved
    // game's or the mission's), shown until the player has read it; false,
    // as LoadScenario answers then.
    bool RefuseMission(bool savedGame);
    bool RefuseMission(const char* text);
    void DrawLoadFrame(int32_t percent);
    void ApplyInsignia();
    void DeleteMissionObjects();
    // The folder saved games go to (created when missing); false when it
    // cannot be made, with out the last folder that exists.
    bool GetSaveFolder(std::string& out);
    void SendNetworkEvent(int32_t eventId);
    bool OnAppMessage(intptr_t source, int32_t id, intptr_t param);
    bool ActionText(const char* text);

    CViewList* m_pViewList = nullptr;
    // The control and overlay whose hover is being passed on, so that a
    // hover the module sends back for the same one ends there.
    IControl* m_pHoverControl = nullptr;
    IOverlay* m_pHoverOverlay = nullptr;
    int32_t m_nScreenshotCnt = 0;
    bool m_bParticlesLoaded = false;
};

// The globals the application makes for the rest of the sim.
extern BImage* g_pCursorImage;
extern PPath g_pathText;
extern UTokenTable* g_pStringTable;
extern bool g_bMultiplayer;
extern bool g_bExternalViewAllowed;
extern bool g_bFullCameraElevation;
// The clock tick of the last frame.
extern uint32_t g_nLastFrameTick;
// The mission's outcome 0..8, set by the world, the stations and the boat.
extern int32_t g_nGameState;
