// Mission loading: the load screen, the scenario or saved game into the
// world, the views and the render environment, the insignia, saved games,
// and units entering and leaving the scene.
#include "sim/app/CKV2Sim.h"

#include "charts/CNavalGrid.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UObjectStore.h"
#include "net/CNetSession.h"
#include "port/PortFile.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "scene/RViewport.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CUnitDB.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/station/CViewList.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t LOAD_IMAGE_USE = 2;
constexpr int32_t INSIGNIA_IMAGE_USE = 4;
// The scenario file name has room for 127 characters.
constexpr size_t SCENARIO_NAME_SIZE = 128;

constexpr uint32_t WORLD_FLAG_RADAR = 0x40000;
constexpr uint32_t WORLD_FLAG_HFDF = 0x80000;
constexpr uint32_t UNIT_TYPE_DESTROYER = 0x405000;
constexpr uint32_t MATERIAL_FLAG_HULL_NUMBER = 0x8000;
constexpr uint32_t MATERIAL_FLAGS_HULL_NUMBER_LIT = 0x80000400u;

// The materials of a boat's model that may carry the conning-tower insignia,
// in the order they are looked for.
const char* const c_aInsigniaMaterials[] = { "2Roriz", "Shield_Dec", "uboat_willy" };

// The file name with its extension: ".SDF" (or the given text) appended
// when the name has no '.'.
std::string WithExtension(const char* name, const char* extension)
{
    std::string out = name;
    if (out.find('.') == std::string::npos)
        out += extension;
    return out;
}

RObject* ModelOf(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetRenderObject() : nullptr;
}

} // namespace

// ---- the load screen

void CKV2Sim::DrawLoadScreen()
{
    if (g_pEngine == nullptr)
        return;
    PPath art(g_pathHome);
    art.ToSubFolder("Art");
    art.ToSubFolder("Interface");
    m_spLoadImg = g_pEngine->LoadImage(
        &art, m_nScreenWidth == 800 ? "16HLoadScreen" : "16LLoadScreen", LOAD_IMAGE_USE, 0, 0, 0);
    if (m_spLoadImg.Get() == nullptr)
        FatalError(-1, "m_spLoadImg == 0", __LINE__, __FILE__, __TIMESTAMP__);
    DrawLoadFrame(-1);
}

void CKV2Sim::DrawLoadFrame(int32_t percent)
{
    if (g_pEngine == nullptr)
        return;
    g_pEngine->BeginFrame(nullptr);
    PaintLoadFrame(percent);
    g_pEngine->EndFrame();
}

void CKV2Sim::PaintLoadFrame(int32_t percent)
{
    const int32_t width = m_nScreenWidth;
    const int32_t height = m_nScreenHeight;
    const int32_t font = g_pEngine->LoadFont("DD14b");
    if (font == -1)
        FatalError(-1, "nFont == -1", __LINE__, __FILE__, __TIMESTAMP__);
    const UPoint at { width / 2 - g_pEngine->GetTextWidth(m_sLoadText, font) / 2, height * 9 / 10 };

    URect screen;
    screen.Set(0, 0, width, height);
    g_pEngine->Begin2D();
    if (BImage* image = m_spLoadImg.Get()) {
        URect source;
        source.Set(0, 0, image->m_nWidth, image->m_nHeight);
        g_pEngine->RenderImage(image, &source, &screen, 0, 1.0f);
    }
    if (percent >= 0) {
        URect bar;
        bar.Set(0, height - 20, width * percent / 100, height);
        const UColor barColor(128, 0, 0, 170);
        g_pEngine->SetAlphaBlendEnable(true);
        g_pEngine->SetBlendMode(4, 5);
        g_pEngine->DrawTexturedRect(&bar, &barColor, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
    }
    g_pEngine->DrawText(m_sLoadText, at, UColor(255, 255, 255, 255), font);
    g_pEngine->End2D();
}

void CKV2Sim::DrawLoadProgress(int32_t percent)
{
    DrawLoadFrame(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}

// ---- record types

void CKV2Sim::RegisterStoreTypes()
{
    RegisterSceneRecords();
    if (g_pObjectStore == nullptr)
        return;
    if (!g_pObjectStore->IsTypeRegistered(SUnitSignature)) {
        g_pObjectStore->RegisterInstProc(SUnitSignature, SUnit::InstantiateRecord);
        g_pObjectStore->RegisterStorageProc(SUnitSignature, SUnit::StoreRecord);
        g_pObjectStore->RegisterDeleteProc(SUnitSignature, SUnit::DeleteRecord);
    }
    CKV2World::RegisterRecord();
}

// ---- loading

bool CKV2Sim::LoadScenario()
{
    PPath folder(g_pathHome);
    char fileName[FILE_NAME_LENGTH];
    fileName[0] = '\0';

    auto* session = dynamic_cast<CNetSession*>(g_pNetwork);
    if (session != nullptr && session->IsActive() && session->GetScenario() != nullptr
        && session->GetScenario()[0] != '\0') {
        folder.ToSubFolder("Scenarios");
        folder.ToSubFolder("Multiplayer");
        const std::string name = WithExtension(session->GetScenario(), ".SDF");
        std::snprintf(fileName, sizeof(fileName), "%s", name.c_str());
        m_bStandAlone = false;
    } else if (FindArgPath("-s", folder, fileName)) {
        if (m_bLoadSavedGame) {
            std::snprintf(m_sSaveName, sizeof(m_sSaveName), "%s", fileName);
            if (char* dot = std::strrchr(m_sSaveName, '.'))
                *dot = '\0';
        }
        m_bStandAlone = false;
    } else {
        // Nothing names a saved game: the mission Sim.ini names is a scenario.
        folder = g_pathHome;
        m_bLoadSavedGame = false;
    }
    LogPrintf("*** Scenario = %s\n", fileName);

    g_pathCurrent = g_pathHome;
    CMsgLog::CreateLog();

    UFileProfile ini(g_pathHome, "Sim.ini");
    if (!ini.Open()) {
        LogPrintf("CKV2Sim::LoadScenario() - Sim.ini cannot be opened\n");
        return RefuseMission(false);
    }
    char value[PROFILE_VALUE_LENGTH];
    ini.GetString("DEBUG", "FullCameraElevation", value, "FALSE", sizeof(value));
    g_bFullCameraElevation = strcasecmp(value, "TRUE") == 0;
    ini.GetString("DEBUG", "Printf", value, "FALSE", sizeof(value));
    g_bLogEnabled = strcasecmp(value, "TRUE") == 0;

    if (m_bStandAlone) {
        if (!ini.GetString("SIM", "Scenario", value, "", sizeof(value))) {
            LogPrintf("CKV2Sim::LoadScenario() - Sim.ini names no [SIM] Scenario\n");
            ini.Close();
            return RefuseMission(false);
        }
        if (std::strlen(value) >= SCENARIO_NAME_SIZE) {
            LogPrintf("CKV2Sim::LoadScenario() - the scenario name in Sim.ini is longer than %d characters\n",
                static_cast<int>(SCENARIO_NAME_SIZE - 1));
            ini.Close();
            return RefuseMission(false);
        }
        std::snprintf(fileName, sizeof(fileName), "%s", value);
        folder = g_pathHome;
        folder.ToSubFolder("Scenarios");
    }

    if (!m_bLoadSavedGame) {
        auto* world = new CKV2World;
        g_pWorld = world;
        if (g_realism.IsSet(CRealismSettings::RADAR_DISABLED))
            world->m_nFlags &= ~WORLD_FLAG_RADAR;
        if (g_realism.IsSet(CRealismSettings::HFDF_DISABLED))
            world->m_nFlags &= ~WORLD_FLAG_HFDF;
        if (!world->LoadScenario(folder.GetText(), fileName, -1)) {
            LogPrintf("CKV2Sim::LoadScenario() - the scenario %s cannot be loaded\n", fileName);
            ini.Close();
            return RefuseMission(false);
        }
    } else {
        bool loaded = false;
        char key[OBJ_STORE_NAME_SIZE];
        char first[OBJ_STORE_NAME_SIZE];
        if (g_pObjectStore != nullptr && g_pObjectStore->OpenSource(folder, fileName, key, first, true)) {
            auto* world
                = static_cast<SWorld*>(g_pObjectStore->LoadObject(CKV2WorldSignature, first, nullptr));
            g_pObjectStore->Close(key);
            if (world != nullptr) {
                g_pWorld = world;
                loaded = true;
            }
        }
        if (!loaded) {
            // A saved game the store refuses ends the load with a message;
            // started from the front end, the sim hands back as after a
            // mission.
            LogPrintf("CKV2Sim::LoadScenario() - the saved game %s cannot be loaded\n", fileName);
            ini.Close();
            return RefuseMission(true);
        }
        CKV2World* world = CKV2World::Get();
        if (world != nullptr && world->m_szScenarioPath[0] != '\0') {
            // The scenario the game was played from gives the weather and
            // the light; a saved game names it, so only a folder of the
            // game's own trees and an ordinary file there are read.
            const std::string scenario = WithExtension(world->m_szScenarioName, ".sdf");
            std::string found;
            if (!PUserTree::FindGameFolder(world->m_szScenarioPath, scenario.c_str(), found)
                || !folder.Set(found.c_str(), nullptr)
                || (PFile(folder, scenario.c_str()).Exists()
                    && !port::IsRegularFile((found + scenario).c_str()))) {
                LogPrintf("CKV2Sim::LoadScenario() - the saved game %s names a scenario outside the game: "
                          "%.200s%.127s\n",
                    fileName, world->m_szScenarioPath, world->m_szScenarioName);
                ini.Close();
                return RefuseMission(true);
            }
            std::snprintf(fileName, sizeof(fileName), "%s", world->m_szScenarioName);
        }
    }

    // A scenario file or saved game that gives the player no boat is bad
    // outside data: the load fails, the program does not.
    m_pTestUnit = g_pWorld->GetPlayerUnit();
    if (m_pTestUnit == nullptr) {
        LogPrintf("CKV2Sim::LoadScenario() - %s gives the player no unit\n", fileName);
        ini.Close();
        return RefuseMission(m_bLoadSavedGame);
    }

    if (SObject* body = m_pTestUnit->GetPhysicsObject()) {
        SGeoPosition position;
        body->GetGeoPosition(position, true);
        if (g_pEnviroMgr != nullptr)
            g_pEnviroMgr->SetReferencePosition(static_cast<float>(position.GetLongitude() * 3.141593 / 180.0),
                static_cast<float>(position.GetLatitude() * 3.141593 / 180.0));
    }
    ini.Close();

    g_pSubControl = new CSubControl(m_pTestUnit, m_pScene);
    g_pNavalGrid = new CNavalGrid;

    LoadEnvironment(folder, fileName);

    if (m_bLoadSavedGame) {
        g_pWorld->AttachRenderObjects();
        g_pSubControl->OnGameLoaded();
    }
    if (const char* missing = g_pSubControl->GetMissingPart()) {
        // The player's unit comes from outside data: a boat without what
        // it must have refuses the mission instead of ending the program.
        LogPrintf("CKV2Sim::LoadScenario() - the player's unit cannot be commanded (%s)\n", missing);
        char text[160];
        std::snprintf(text, sizeof(text), "The player's boat cannot be commanded: %s.", missing);
        return RefuseMission(text);
    }

    SObject* body = m_pTestUnit->GetPhysicsObject();
    SelectModule(body != nullptr && body->IsSubmerged() ? MODULE_PERISCOPE : MODULE_UZO, 0);

    // The boat control starts paused, but a saved world comes back at the
    // level it was saved at: its clock is stopped too (from now, so the
    // time the load took does not pass first).
    g_pWorld->SyncRealTime();
    g_pWorld->SetTimeCompression(0);
    g_pSubControl->SetTimeCompression(0, 0);
    g_pSubControl->ShowPauseDialog(true);
    // A continued mission picks the tutorial up where it was saved.
    if (auto* world = CKV2World::Get(); world != nullptr && !world->m_bContinued)
        world->RestartTutorial();

    ApplyInsignia();
    m_spLoadImg = nullptr;
    return true;
}

bool CKV2Sim::RefuseMission(bool savedGame)
{
    return RefuseMission(savedGame
            ? MessageText("LOAD_REFUSED", "The saved game is damaged and cannot be loaded.")
            : MessageText("MISSION_NOT_LOADED", "The mission's files are missing or damaged."));
}

bool CKV2Sim::RefuseMission(const char* text)
{
    // The player reads why before the program ends; started from the front
    // end it then hands back as after a mission, saying that none was
    // played, and the process ends with a failure status.
    m_bMissionRefused = true;
    m_bQuitAfterMessage = true;
    // No mission runs: the message strip, which shows its time and date,
    // goes with it until one is loaded.
    CMsgLog::DeleteLog();
    SetExitStatus(1);
    ShowMessage("MError.DSF", text);
    return false;
}

void CKV2Sim::ApplyInsignia()
{
    RObject* model = ModelOf(m_pTestUnit);
    RMaterialLibrary* library = model != nullptr ? model->GetMaterialLibrary() : nullptr;
    if (library == nullptr || g_pEngine == nullptr)
        return;
    for (const char* name : c_aInsigniaMaterials) {
        if (library->FindIndex(name) < 0)
            continue;
        RMaterial* material = library->GetMaterial(name);
        PPath insignia(g_pathHome);
        insignia.ToParent();
        insignia.ToSubFolder("Insignia");
        if (BImage* image = g_pEngine->LoadImage(&insignia, m_sInsignia, INSIGNIA_IMAGE_USE, 0, 0, 0))
            material->SetTexture(image, 0);
        return;
    }
}

bool CKV2Sim::LoadEnvironment(PPath& folder, const char* scenarioName)
{
    URect rect;
    rect.Set(0, 0, m_nScreenWidth, m_nScreenHeight);
    if (pModuleCurrent != nullptr) {
        rect = pModuleCurrent->m_rViewport;
        m_bModule3D = pModuleCurrent->m_b3DView;
    }
    m_pViewport = new RViewport(rect);

    m_pCamera = new RCamera;
    m_pCamera->SetRange(10.0f, 16384.0f);
    m_pCamera->SetFieldOfView(1.0471976f, m_pViewport);
    m_pCamera->SetPosition(RVector3(0.0f, 15.0f, -120.0f));
    m_pCamera->Update();

    if (g_pSoundMgr != nullptr)
        g_pSoundMgr->CreateListener();

    const std::string name = WithExtension(scenarioName != nullptr ? scenarioName : "", ".sdf");
    UFileProfile scenario(folder, name.c_str());
    const bool opened = scenario.Open();
    PPath textures(g_pathHome);
    textures.ToSubFolder("Art");
    textures.ToSubFolder("Textures");
    g_pREnviroMgr = new REnviroMgr(m_pScene, m_pCamera, textures, opened ? &scenario : nullptr);
    g_pREnviroMgr->m_pFocusUnit = m_pTestUnit;
    if (opened)
        scenario.Close();

    if (g_pEngine != nullptr)
        g_pEngine->SetFogEnable(false);

    m_pViewList = new CViewList;
    m_pViewList->Add(m_pViewport, m_pScene, m_pCamera, 0);
    m_pViewList->SetEnabled(0, m_bModule3D);
    return true;
}

// ---- saved games

bool CKV2Sim::GetSaveFolder(std::string& out)
{
    const char* relative = m_bCampaignScenario ? "Save/Campaigns/" : "Save/Games/";
    if (PUserTree::PreparePath(PUserTree::USER_DATA, relative, out))
        return true;
    // The last folder that exists.
    PUserTree::PreparePath(PUserTree::USER_DATA, "Save/", out);
    return false;
}

int32_t CKV2Sim::SaveGame(const char* name, bool overwrite)
{
    if (name == nullptr || !PUserTree::IsPlainFileName(name)) {
        LogPrintf("CKV2Sim::SaveGame() - not a plain file name: %s\n", name != nullptr ? name : "");
        return SAVE_INVALID;
    }
    // A save that fails leaves the mission named by the saved game it had:
    // the hand-back must not point the front end at a file never written.
    char previous[sizeof m_sSaveName];
    std::memcpy(previous, m_sSaveName, sizeof previous);
    std::snprintf(m_sSaveName, sizeof(m_sSaveName), "%s", name);
    const auto notWritten = [&](const char* why) {
        LogPrintf("CKV2Sim::SaveGame() - %s.gam could not be written: %s\n", name, why);
        std::memcpy(m_sSaveName, previous, sizeof m_sSaveName);
        if (auto* world = CKV2World::Get())
            world->FinishSave(false);
        return SAVE_NOT_WRITTEN;
    };
    std::string folderPath;
    GetSaveFolder(folderPath);
    PPath folder;
    if (folderPath.empty() || !folder.Set(folderPath.c_str(), nullptr))
        return notWritten("there is no folder for it");
    const std::string fileName = std::string(name) + ".gam";
    PFile file(folder, fileName.c_str());
    if (file.Exists() && !overwrite)
        return SAVE_EXISTS;
    if (g_pObjectStore == nullptr || g_pWorld == nullptr)
        return notWritten("there is no mission");
    char key[OBJ_STORE_NAME_SIZE];
    if (!g_pObjectStore->OpenDestination(folder, fileName.c_str(), key))
        return notWritten("the file cannot be made");
    g_pObjectStore->StoreObject(CKV2WorldSignature, "World", g_pWorld);
    if (!g_pObjectStore->Close(key))
        return notWritten("it could not be finished or put in place");
    if (auto* world = CKV2World::Get())
        world->FinishSave(true);
    return SAVE_DONE;
}

void CKV2Sim::DeleteSavedGame(const char* name)
{
    if (name == nullptr || !PUserTree::IsPlainFileName(name)) {
        LogPrintf("CKV2Sim::DeleteSavedGame() - not a plain file name: %s\n", name != nullptr ? name : "");
        return;
    }
    std::string folderPath;
    GetSaveFolder(folderPath);
    PPath folder;
    if (!folder.Set(folderPath.c_str(), nullptr))
        return;
    PFile file(folder, (std::string(name) + ".gam").c_str());
    if (file.Exists())
        file.Delete();
}

// ---- units entering and leaving the scene

void CKV2Sim::AddUnitToScene(int32_t unitIndex)
{
    SUnit* unit = g_pWorld != nullptr ? g_pWorld->GetUnit(unitIndex) : nullptr;
    if (unit == nullptr || m_pScene == nullptr)
        return;
    RObject* model = ModelOf(unit);
    if (model == nullptr)
        FatalError(-1, "pObj == 0", __LINE__, __FILE__, __TIMESTAMP__);
    m_pScene->AddObject(model);

    const uint32_t category = unit->GetCategory();
    if (category != UNIT_CAT_SHIP && category != UNIT_CAT_SUBMARINE)
        return;
    auto* ship = dynamic_cast<RShipObject*>(model);
    if (ship != nullptr)
        ship->SetDesignation(unit->m_nDesignation);
    if (RMaterialLibrary* library = model->GetMaterialLibrary()) {
        for (int32_t i = 0; i < library->GetCount(); ++i) {
            RMaterial* material = library->GetMaterial(i);
            if ((material->m_uFlags & MATERIAL_FLAG_HULL_NUMBER) == 0)
                continue;
            material->m_uFlags |= MATERIAL_FLAGS_HULL_NUMBER_LIT;
            if (material->m_cDiffuse.m_nColor == 0xFFFFFFFFu)
                material->m_cDiffuse.Set(0, 0, 0, 255);
        }
    }

    // The nation as the units databases know it: the unit files name it by
    // its adjective ("German", "American"), a scenario of the front end may
    // name the country.
    const int nation = CUnitDB::NationOfOrigin(unit->m_szOrigin);
    if (category == UNIT_CAT_SUBMARINE && nation == EDB_GERMANY && unit != m_pTestUnit) {
        if (RObject* hull = model->FindObject("x_Ship"))
            hull->SetSwitchMask(2);
        if (RObject* snorkel = model->FindObject("Snorkel"))
            snorkel->m_uFlags &= ~0x8u;
    }

    // American escorts carry their hull number in their name ("DE153"); a
    // name of two characters or fewer has none.
    if (unit->GetType() == UNIT_TYPE_DESTROYER && nation == EDB_US && std::strlen(unit->GetName()) > 2) {
        int number = 0;
        if (std::sscanf(unit->GetName() + 2, "%d", &number) == 1 && number > 0) {
            unit->m_nDesignation = number;
            if (ship != nullptr)
                ship->SetDesignation(number);
        }
    }
}

void CKV2Sim::RemoveUnitFromScene(int32_t unitIndex)
{
    SUnit* unit = g_pWorld != nullptr ? g_pWorld->GetUnit(unitIndex) : nullptr;
    if (unit == nullptr || m_pScene == nullptr)
        return;
    RObject* model = ModelOf(unit);
    if (model == nullptr)
        FatalError(-1, "pObj == 0", __LINE__, __FILE__, __TIMESTAMP__);
    m_pScene->RemoveObject(model);
}
