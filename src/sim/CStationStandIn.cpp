/*
 * Provides a plain named screen for each module id that has no creator of its own.
 * RegisterStandInModules fills the empty slots, and CreateStandIn later builds the station from
 * the id it is given. The constructor chooses the layout and viewport by that id, and
 * DoCreateInterface then writes the module's name into the layout.
 */
#include "sim/CStationStandIn.h"

#include "render/BEngine.h"
#include "sim/CSoundCtl.h"
#include "ui/ITxtOvly.h"

#include <cstdio>

namespace {

// The text element of the stand-in layouts that names the module.
constexpr int32_t STAND_IN_NAME_ID = 1;

CSimModule* CreateStandIn(int32_t id, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CStationStandIn(id, camera, viewport, scene);
}

const char* ModuleName(int32_t id)
{
    // This id is answered before the table is consulted; other ids outside 0 to MODULE_CNT - 1
    // give an empty name.
    if (id == MODULE_MULTI_RESULTS)
        return "Multiplayer Results";
    return id >= 0 && id < MODULE_CNT ? c_aModuleTable[id].name : "";
}

} // namespace

CStationStandIn::CStationStandIn(int32_t id, RCamera* camera, RViewport* viewport, RScene* scene)
    : CSimModule(HasOutsideView(id) ? "StandIn.dsf" : "StandInPanel.dsf")
    , m_nModule(id)
    , m_pCamera(camera)
    , m_pScene(scene)
{
    m_pViewport = viewport;
    // The same test picks the layout above, so the 3D flag and the layout agree.
    m_b3DView = HasOutsideView(id);
    // Without an engine the viewport falls back to 640 by 480.
    const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 640;
    const int32_t height = g_pEngine != nullptr ? g_pEngine->m_nHeight : 480;
    m_rViewport.Set(0, 0, width, height);
}

CStationStandIn::~CStationStandIn() = default;

bool CStationStandIn::HasOutsideView(int32_t id)
{
    switch (id) {
    case MODULE_PERISCOPE:
    case MODULE_DECK_GUN:
    case MODULE_MACHINE_GUNS:
    case MODULE_UZO:
    case MODULE_BRIDGE:
    case MODULE_EXTERNAL:
        return true;
    default:
        return false;
    }
}

bool CStationStandIn::DoCreateInterface()
{
    // The base goes first: if it fails, no name is written and the failure is passed on. A layout
    // without the text element still succeeds.
    if (!CSimModule::DoCreateInterface())
        return false;
    if (auto* name = dynamic_cast<ITxtOvly*>(FindOverlay(STAND_IN_NAME_ID)))
        name->SetText(ModuleName(m_nModule));
    return true;
}

void CStationStandIn::DoUpdate()
{
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->Update();
    CSimModule::DoUpdate();
}

void CStationStandIn::SetSaveName(const char* name)
{
    // Null clears the name, and one too long for the buffer is cut but still terminated.
    std::snprintf(m_sSaveName, sizeof(m_sSaveName), "%s", name != nullptr ? name : "");
}

void CStationStandIn::SetSaveFolder(const char* folder)
{
    std::snprintf(m_sSaveFolder, sizeof(m_sSaveFolder), "%s", folder != nullptr ? folder : "");
}

void CStationStandIn::MarkDone(bool done)
{
    m_bDone = done;
}

void RegisterStandInModules()
{
    for (int32_t id = 0; id < MODULE_CNT; ++id)
        if (FindSimModuleCreator(id) == nullptr)
            RegisterSimModule(id, CreateStandIn);
}
