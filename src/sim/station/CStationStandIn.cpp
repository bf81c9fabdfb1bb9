/*
 * Fills the free ids of the module table with one generic station that varies only by its id. The
 * constructor uses the id to pick the layout, side panels, target marker and view mode, and
 * DoCreateInterface later looks up the texts in that layout. RegisterStandInModules takes only ids
 * without a creator, so real modules must be registered before it runs.
 */
#include "sim/station/CStationStandIn.h"

#include "render/BEngine.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/ITxtOvly.h"

#include <cstdio>

namespace {

// The text element of the stand-in layouts that names the module.
constexpr int32_t STAND_IN_NAME_ID = 1;
// The target's range and damage texts of the stations that mark targets.
constexpr int32_t STAND_IN_RANGE_ID = 2;
constexpr int32_t STAND_IN_DAMAGE_ID = 3;

CSimModule* CreateStandIn(int32_t id, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CStationStandIn(id, camera, viewport, scene);
}

const char* ModuleName(int32_t id)
{
    if (id == MODULE_MULTI_RESULTS)
        return "Multiplayer Results";
    // The range check keeps an id outside the table from reading past it; such ids get an empty
    // name.
    return id >= 0 && id < MODULE_CNT ? c_aModuleTable[id].name : "";
}

} // namespace

// HasOutsideView can choose the layout before the base class is built because it is static and
// needs no object.
CStationStandIn::CStationStandIn(int32_t id, RCamera* camera, RViewport* viewport, RScene* scene)
    : CStation(HasOutsideView(id) ? "StandIn.dsf" : "StandInPanel.dsf", scene, viewport, camera)
    , m_nModule(id)
{
    m_b3DView = HasOutsideView(id);
    // The help and results screens show no side panels.
    m_bNoSlidingPanels
        = id == MODULE_HELP || id == MODULE_RESULTS || id == MODULE_MULTI_RESULTS || id == MODULE_MULTIPLAYER;
    m_bTargetMarker = MarksTargets(id);
    m_bAircraftTargets = id == MODULE_MACHINE_GUNS;
    if (id == MODULE_EXTERNAL)
        m_nViewMode = STATION_VIEW_ORBIT;
}

// Each id here also has an outside view; the bridge has the view but no marker.
bool CStationStandIn::MarksTargets(int32_t id)
{
    switch (id) {
    case MODULE_PERISCOPE:
    case MODULE_UZO:
    case MODULE_DECK_GUN:
    case MODULE_MACHINE_GUNS:
    case MODULE_EXTERNAL:
        return true;
    default:
        return false;
    }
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
    if (!CStation::DoCreateInterface())
        return false;
    if (auto* name = dynamic_cast<ITxtOvly*>(FindOverlay(STAND_IN_NAME_ID)))
        name->SetText(ModuleName(m_nModule));
    if (m_bTargetMarker) {
        SetOverlay(STATION_MARKER_OVERLAY);
        // Either pointer is null if the layout lacks the element or it is not a text, so check
        // before use.
        m_pRangeText = dynamic_cast<ITxtOvly*>(FindOverlay(STAND_IN_RANGE_ID));
        m_pDamageText = dynamic_cast<ITxtOvly*>(FindOverlay(STAND_IN_DAMAGE_ID));
    }
    return true;
}

void CStationStandIn::SetSaveName(const char* name)
{
    // Longer names are cut to 32 characters plus the terminator, and null becomes an empty name.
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
