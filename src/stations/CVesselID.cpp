/*
 * Runs a full-screen reference book as a station and leaves nearly all behaviour to CStation. The
 * view fields pass through three statics: the constructor takes them over and the destructor
 * stores them back, so they outlive the station object. In between, DoCreateInterface sets the
 * book's own opening view.
 */
#include "stations/CVesselID.h"

#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "ui/ICmpsitr.h"
#include "ui/IInterfaceArt.h"

float CVesselID::c_fHeading = 0.0f;
float CVesselID::c_fElevation = 15.0f;
float CVesselID::c_fDistance = 50.0f;

namespace {

// Sixty degrees in radians (pi / 3).
constexpr float BOOK_FOV = 1.0471976f;
// The view fields the book sets when it opens.
constexpr float BOOK_HEADING = 0.0f;
constexpr float BOOK_ELEVATION = 18.0f;
constexpr float BOOK_DISTANCE = 22.0f;

} // namespace

CVesselID::CVesselID(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("VesselID.DSF", scene, viewport, camera)
{
    m_fYaw = c_fHeading;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    // The pages cover the screen: no 3D view behind them.
    m_b3DView = false;
}

CVesselID::~CVesselID()
{
    c_fHeading = m_fYaw;
    c_fElevation = m_fHeight;
    c_fDistance = m_fDistance;
    m_spArrow = nullptr;
}

void CVesselID::ResetStatics()
{
    c_fHeading = 0.0f;
    c_fElevation = 15.0f;
    c_fDistance = 50.0f;
}

CSimModule* CVesselID::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    // The arguments change order here: the maker gets the camera first, the constructor wants the
    // scene first and the camera last.
    return new CVesselID(scene, viewport, camera);
}

bool CVesselID::DoCreateInterface()
{
    const bool result = CStation::DoCreateInterface();
    m_fLastTime = GetRealTime();
    if (g_pPtrMgr != nullptr)
        m_spArrow = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    // These replace what the constructor took from the statics, and the destructor stores them
    // unless something changes them meanwhile.
    m_fYaw = BOOK_HEADING;
    m_fHeight = BOOK_ELEVATION;
    m_fDistance = BOOK_DISTANCE;
    ApplyViewport();
    return result;
}

void CVesselID::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(BOOK_FOV, m_pViewport);
}

void CVesselID::DoUpdate()
{
    CStation::DoUpdate();
}

bool CVesselID::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CVesselID::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    CStation::DoKeyUp(key, shift, ctrl);
}

void CVesselID::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // Calls IHandler directly, passing by any handling CStation has for a click on an overlay.
    IHandler::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CVesselID::DoOverlayHover(IOverlay* overlay, bool entering)
{
    // Entering is not tested, so the cursor is set on leaving an overlay too.
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    CStation::DoOverlayHover(overlay, entering);
}

void CVesselID::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    // An id with no control behind it is logged and goes no further.
    if (FindControl(controlId) != nullptr)
        CStation::DoControlActuate(controlId);
}

void CVesselID::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    CStation::DoMessage(source, id, param, extra);
}
