#include "sim/app/CKV2Sim.h"
#include "sim/game/CRadioMsg.h"

#include "charts/CMapOverlay.h"
#include "charts/CNavalGrid.h"
#include "charts/CWayPtOvly.h"
#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "engine/PUserTree.h"
#include "engine/UObjectRegistry.h"
#include "engine/UTokenTable.h"
#include "net/CNetSession.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RParticle.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "sim/app/CSimModule.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/results/CResultsDlg.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IInterfaceArt.h"
#include "ui/ITxtOvly.h"
#include "world/SBase.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISDepthCharge.h"

#include <cctype>
#include <cstdio>
#include <cstring>

BImage* g_pCursorImage = nullptr;
PPath g_pathText { PPath::EmptyTag {} };
UTokenTable* g_pStringTable = nullptr;
bool g_bMultiplayer = false;
bool g_bExternalViewAllowed = false;
bool g_bFullCameraElevation = false;
uint32_t g_nLastFrameTick = 0;
int32_t g_nGameState = 0;

// The stations' registration (src/stations): the sim reaches its stations
// only through the factories this fills, never through their headers.
void RegisterStations();
void RegisterLobby();

namespace {

constexpr int32_t STRING_TABLE_SIZE = 1024;
constexpr int32_t CURSOR_IMAGE_USE = 18;
// The periscope's head must be above a fifth of its travel to look out.
constexpr float PERISCOPE_VIEW_FRACTION = 0.2f;
constexpr int32_t SUB_SYSTEM_PERISCOPE = 17;

// The modules that need the boat on the surface.
bool NeedsSurface(int32_t module)
{
    return module == MODULE_DECK_GUN || module == MODULE_MACHINE_GUNS || module == MODULE_UZO
        || module == MODULE_BRIDGE;
}

} // namespace

CKV2Sim::CKV2Sim()
{
    m_sShellCode[0] = '\0';
    m_sPlayerName[0] = '\0';
    m_sSaveName[0] = '\0';
    std::strcpy(m_sInsignia, "2Roriz");
    std::strcpy(m_sLoadText, "Loading Mission");
    RegisterResultsModules();
    RegisterStations();
    RegisterLobby();
    // The fog and the far distance of every visibility class are the
    // environment's own, the same the lookouts see by: shortened to 16, 14
    // and 12 km for the three clearest classes, they hid the ships the watch
    // reports at 20 km and more.
    ResetEnviroFogTable();
    // Program-wide state of an earlier mission in this process.
    g_realism.Reset();
    g_bMultiplayer = false;
    g_bExternalViewAllowed = false;
    g_bFullCameraElevation = false;
    g_nGameState = 0;
    g_nLastFrameTick = 0;
}

CKV2Sim::~CKV2Sim()
{
    ResetEnviroFogTable();
}

const char* CKV2Sim::MessageText(const char* token, const char* english)
{
    const char* text = g_pStringTable != nullptr ? g_pStringTable->GetText(token, false) : nullptr;
    return text != nullptr && text[0] != '\0' ? text : english;
}

float CKV2Sim::GetCurrentMissionTime()
{
    return CKV2World::GetMissionTime();
}

// ---- start-up

bool CKV2Sim::DoInitialize()
{
    RegisterStoreTypes();

    if (g_pEngine != nullptr) {
        g_pCursorImage = LoadInterfaceImage("Arrow", CURSOR_IMAGE_USE, 0);
        if (g_pCursorImage != nullptr)
            ICmpsitr::CreateCursor(g_pCursorImage, 1, 1, nullptr);
    }
    Activate();

    UPoint origin { 80, 80 };
    CreateDebugLines(origin);
    ShowDebugLines(false);

    m_pScene = new RScene;
    // Depth charges in flight are drawn in it.
    WWIISDepthCharge::SetScene(m_pScene);

    ReadCommandLine();

    delete g_pSoundCtl;
    g_pSoundCtl = new CSoundCtl;
    g_bExternalViewAllowed = g_realism.IsSet(CRealismSettings::EXTERNAL_VIEW);

    g_pathText = g_pathHome;
    g_pathText.ToParent();
    g_pathText.ToSubFolder("Text");
    g_pathText.ToSubFolder(
        g_pConfig != nullptr && g_pConfig->m_sLanguage[0] != '\0' ? g_pConfig->m_sLanguage : "English");
    g_pStringTable = new UTokenTable(STRING_TABLE_SIZE);
    if (!g_pStringTable->Load(g_pathText, "Sim.stb"))
        LogPrintf("Unable to load the string table Sim.stb from %s\n", g_pathText.GetText());
    IDialog::c_pDictionary = g_pStringTable;
    std::snprintf(m_sLoadText, sizeof(m_sLoadText), "%s", g_pStringTable->GetText("LOAD_TEXT", true));

    DrawLoadScreen();

    {
        // The effects' sprite sheets lie beside their definitions: loaded
        // from anywhere else they are missing and every splash, flash and
        // burst is drawn as a few points.
        const PPath saved = g_pathCurrent;
        PPath pyro = g_pathHome;
        pyro.ToSubFolder("Art");
        pyro.ToSubFolder("Pyro");
        g_pathCurrent = pyro;
        RParticle::LoadDefinitions(pyro, "Pyro.psf");
        m_bParticlesLoaded = true;
        g_pathCurrent = saved;
    }

    if (IsMultiplayer()) {
        m_bStandAlone = false;
        if (!InitNetwork())
            return false;
        char value[8];
        m_bHost = FindArg("-h", value);
        SelectModuleByName("Multiplayer", 0);
        FlushKeyboard();
        return true;
    }

    const bool loaded = LoadScenario();
    m_fMissionTime = GetCurrentMissionTime();
    if (loaded)
        m_bMissionLoaded = 1;
    FlushKeyboard();
    // A mission refused with its message runs the loop until the player
    // has read it (which ends the program); without the message there is
    // nothing to show.
    return loaded || (m_bMissionRefused && GetMessageDialog() != nullptr);
}

// ---- the frame

void CKV2Sim::DoUpdate()
{
    IHandler::DoUpdate();
    if (g_pEngine == nullptr)
        return;

    bool draw3D = true;
    // A world left from a mission that could not be loaded is never run.
    if (g_pWorld != nullptr && !m_bMissionRefused) {
        g_pWorld->Update();
        const float now = GetCurrentMissionTime();
        const float dt = now - m_fMissionTime;
        m_fMissionTime = now;
        if (m_pScene != nullptr) {
            m_pScene->Update(dt);
            m_pScene->UpdateSorted(dt);
        }
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), 1004, 0, 0);

        if (m_nModID == MODULE_PERISCOPE && g_pSubControl != nullptr) {
            const float raised = g_pSubControl->m_fPeriMax > 0.0f
                ? g_pSubControl->m_fPeriHeight / g_pSubControl->m_fPeriMax
                : 0.0f;
            if (raised <= PERISCOPE_VIEW_FRACTION
                || g_pSubControl->GetSystemDamage(SUB_SYSTEM_PERISCOPE) != 0)
                draw3D = false;
        }
        if (g_pREnviroMgr != nullptr && m_pCamera != nullptr) {
            g_pREnviroMgr->Update(m_pCamera);
            if (draw3D && m_pViewList != nullptr && m_pViewList->CountEnabled() > 0)
                g_pREnviroMgr->RenderReflection(m_pCamera);
        }
        if (auto* world = CKV2World::Get()) {
            world->StreamBases(m_pScene, m_pCamera);
            const bool showAll = g_pREnviroMgr == nullptr || g_pREnviroMgr->m_pFocusUnit != m_pTestUnit;
            world->UpdateUnitVisibility(showAll);
        }
        if (m_nEndTick != 0 && g_pClock != nullptr && g_pClock->GetElapsed() > m_nEndTick) {
            m_nEndTick = 0;
            PostMessage(reinterpret_cast<intptr_t>(this), 2003, 0);
        } else if (NeedsSurface(m_nModID) && g_pSubControl != nullptr && !g_pSubControl->IsSurfaced()) {
            PostMessage(reinterpret_cast<intptr_t>(this), 1003, MODULE_PERISCOPE);
        }
    }

    g_nLastFrameTick = g_pClock != nullptr ? g_pClock->GetElapsed() : 0;

    if (m_pScene != nullptr) {
        g_pEngine->BeginFrame(nullptr);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->DrawBackground();
        if (m_bModule3D && draw3D && m_pViewList != nullptr)
            m_pViewList->Draw();
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->DrawForeground();
        g_pEngine->EndFrame();
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->ClearDirty();
    }
}

// ---- slots that do nothing in the sim

void CKV2Sim::DoDeactivate() { }
void CKV2Sim::DoActivate() { }
void CKV2Sim::DoSpare7() { }
void CKV2Sim::DoJoyAxis(int32_t, int32_t, bool, bool) { }
void CKV2Sim::DoJoyButtonDown(int32_t) { }
void CKV2Sim::DoJoyButtonUp(int32_t) { }
void CKV2Sim::DoControlActuate(int32_t) { }
void CKV2Sim::DoControlState(int32_t, int32_t) { }

bool CKV2Sim::DoQueryQuit()
{
    if (g_pEngine == nullptr)
        return true;
    return m_nModID == MODULE_MULTIPLAYER || m_nModID == MODULE_RESULTS || m_nModID == MODULE_MULTI_RESULTS;
}

void CKV2Sim::DoControlHover(IControl* control, bool entering)
{
    if (pModuleCurrent == nullptr || control == m_pHoverControl)
        return;
    IControl* const outer = m_pHoverControl;
    m_pHoverControl = control;
    pModuleCurrent->DoControlHover(control, entering);
    m_pHoverControl = outer;
}

void CKV2Sim::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (pModuleCurrent == nullptr || overlay == m_pHoverOverlay)
        return;
    IOverlay* const outer = m_pHoverOverlay;
    m_pHoverOverlay = overlay;
    pModuleCurrent->DoOverlayHover(overlay, entering);
    m_pHoverOverlay = outer;
}

void CKV2Sim::CreatePtrMgr()
{
    if (g_pPtrMgr == nullptr)
        g_pPtrMgr = new TPtrMgr(4096);
}

void CKV2Sim::HideMessage()
{
    PGame::HideMessage();
    if (m_bQuitAfterMessage)
        HandleClose();
}

// ---- modules

bool CKV2Sim::SelectModule(int32_t id, int32_t createArg)
{
    if (id < 0 || id >= MODULE_CNT || id == m_nModID)
        return false;
    if (pModuleCurrent != nullptr)
        CloseModule();
    if (g_pEngine != nullptr)
        g_pEngine->EvictTextures();
    m_nPrevModID = m_nModID;
    m_nModID = id;
    CStation::SetViewPanelModule(id);
    if ((id == MODULE_NAVIGATION || id == MODULE_TORPEDO) && g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), 3211, 0);

    CSimModuleCreator creator = FindSimModuleCreator(id);
    pModuleCurrent = creator != nullptr ? creator(id, m_bHost, m_pCamera, m_pViewport, m_pScene) : nullptr;
    if (pModuleCurrent == nullptr || !pModuleCurrent->Create(createArg != 0 ? this : nullptr))
        FatalError(-1, GetModuleFailureText(id), __LINE__, __FILE__, __TIMESTAMP__);

    // A career's results screen saves and asks about leaving in the
    // career's own way.
    if (id == MODULE_RESULTS)
        pModuleCurrent->SetCareer(m_bCampaignScenario && !g_bMultiplayer);

    pModuleCurrent->ApplyViewport();
    m_bModule3D = pModuleCurrent->m_b3DView;
    if (m_pViewList != nullptr)
        m_pViewList->SetEnabled(0, m_bModule3D);
    if (auto* world = CKV2World::Get())
        world->OnModuleSelected(id);

    if (g_pCursorImage != nullptr) {
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
        ICmpsitr::ShowCursor(true);
    }
    return pModuleCurrent != nullptr;
}

bool CKV2Sim::SelectModuleByName(const char* name, int32_t createArg)
{
    if (name == nullptr)
        return false;
    for (const CModuleRow& row : c_aModuleTable)
        if (std::strcmp(row.name, name) == 0)
            return SelectModule(row.id, createArg);
    return false;
}

void CKV2Sim::CloseModule()
{
    if (pModuleCurrent == nullptr)
        return;
    pModuleCurrent->Close();
    delete pModuleCurrent;
    pModuleCurrent = nullptr;
}

// ---- end of the mission

void CKV2Sim::ShowResults()
{
    if (auto* world = CKV2World::Get())
        world->DecideOutcome(m_nForcedOutcome, m_bAbandoned);

    SelectModule(MODULE_RESULTS, 0);
    if (pModuleCurrent == nullptr || m_nModID != MODULE_RESULTS)
        FatalError(
            -1, "pModuleCurrent == 0 || m_nModID != MODULE_RESULTS", __LINE__, __FILE__, __TIMESTAMP__);

    // A numbered save offers the first number of its series again.
    if (m_sSaveName[0] == '\0') {
        if (m_sPlayerName[0] != '\0')
            pModuleCurrent->SetSaveName(m_sPlayerName);
    } else {
        char name[33];
        const size_t len = std::strlen(m_sSaveName);
        std::snprintf(name, sizeof(name), "%.32s", m_sSaveName);
        if (len >= 4 && len <= 32 && std::isdigit(static_cast<unsigned char>(name[len - 1]))
            && std::isdigit(static_cast<unsigned char>(name[len - 2]))
            && std::isdigit(static_cast<unsigned char>(name[len - 3])))
            std::memcpy(name + len - 3, "001", 3);
        pModuleCurrent->SetSaveName(name);
    }

    std::string folder;
    if (GetSaveFolder(folder))
        pModuleCurrent->SetSaveFolder(folder.c_str());
    else
        pModuleCurrent->MarkDone(true);
}

void CKV2Sim::EndMission()
{
    CStation::CloseTutorial();
    ShowResults();
    if (pModuleCurrent != nullptr)
        pModuleCurrent->MarkDone(true);
}

// ---- end of the program

void CKV2Sim::DoTerminate()
{
    if (g_pSoundMgr != nullptr)
        g_pSoundMgr->DetachListener();
    CloseModule();
    // The side panels and the tutorial outlive the stations, not the mission.
    CStation::ResetStatics();
    RunSimEndHooks();
    delete m_pViewList;
    m_pViewList = nullptr;
    DeleteMissionObjects();

    ICmpsitr::RemoveCursor(true);
    g_pCursorImage = nullptr;
    ResetDebugLines();

    HandBack();
}

void CKV2Sim::DeleteMissionObjects()
{
    // The boat control goes before the world it reads.
    delete g_pSubControl;
    g_pSubControl = nullptr;
    // The radio room's lists belong to the mission.
    g_radioLog.Clear();

    if (m_pScene != nullptr) {
        // The land bases own their models: they leave the scene's lists
        // before the scene deletes what the lists hold.
        if (g_pWorld != nullptr)
            for (SBase* base = g_pWorld->GetFirstBase(); base != nullptr; base = base->GetNext())
                if (base->m_pModel != nullptr) {
                    m_pScene->RemoveFarObject(base->m_pModel);
                    base->ReleaseModel();
                }
        // The effects still playing (a torpedo's trail, a ship's fire) go
        // first, as they go when they play out: the ships lit by them and
        // the particle objects they tell of their end are still there.
        m_pScene->DeleteSortedObjects();
        m_pScene->DeleteObjects();
        // The scene's objects are gone: no unit may keep pointing at its
        // model. The table has holes, so every slot is looked at.
        if (g_pWorld != nullptr)
            for (int32_t i = 0; i < WORLD_UNIT_MAX; ++i)
                if (SUnit* unit = g_pWorld->GetUnit(i))
                    if (SObject* body = unit->GetPhysicsObject())
                        body->SetRenderObject(nullptr);
    }
    delete g_pREnviroMgr;
    g_pREnviroMgr = nullptr;
    if (m_pScene != nullptr) {
        WWIISDepthCharge::SetScene(nullptr);
        m_pScene->DeleteFarObjects();
        delete m_pScene;
        m_pScene = nullptr;
    }
    if (m_bParticlesLoaded) {
        RParticle::Unload();
        m_bParticlesLoaded = false;
    }
    delete m_pViewport;
    m_pViewport = nullptr;
    delete m_pCamera;
    m_pCamera = nullptr;
    delete g_pWorld;
    g_pWorld = nullptr;
    m_pTestUnit = nullptr;
    CMsgLog::DeleteLog();
    if (g_pEngine != nullptr && g_nDefaultFont >= 0)
        g_pEngine->FreeFont(g_nDefaultFont);
    delete g_pSoundCtl;
    g_pSoundCtl = nullptr;
    delete g_pNavalGrid;
    g_pNavalGrid = nullptr;
    CWayPtOvly::ReleaseIcons();
    CMapOverlay::ResetProjection();
    m_spLoadImg = nullptr;
    if (IDialog::c_pDictionary == g_pStringTable)
        IDialog::c_pDictionary = nullptr;
    delete g_pStringTable;
    g_pStringTable = nullptr;
}

// ---- the main loop's pass

void CKV2Sim::Idle()
{
    auto* session = dynamic_cast<CNetSession*>(g_pNetwork);
    if (session == nullptr || !session->IsActive())
        return;
    if (m_nModID == MODULE_MULTIPLAYER && pModuleCurrent != nullptr)
        pModuleCurrent->IdlePass();
    char text[256];
    if (m_nModID == MODULE_MULTI_RESULTS && pModuleCurrent != nullptr)
        while (session->PopText(text, sizeof(text)))
            pModuleCurrent->AddChatText(text);
    if (g_pMsgLog != nullptr)
        while (session->PopText(text, sizeof(text)))
            g_pMsgLog->AddLine(text, false);
    session->ProbeLatency();
    if (session->IsActive())
        session->Update();
}

// ---- screenshots

void CKV2Sim::SaveScreenshot()
{
    // Captures go to the player's own Sim folder, each under a name not
    // yet taken.
    SaveScreenCapture(
        m_nScreenWidth, m_nScreenHeight, "Sim/", [this](const PPath& folder, char* name, size_t size) {
            do {
                std::snprintf(name, size, "SimCap%02d", ++m_nScreenshotCnt);
            } while (
                PFile(folder, (std::string(name) + ".BMP").c_str()).Exists() && m_nScreenshotCnt < 10000);
        });
}
