/*
 * Runs the view from the bridge: keys, buttons and mouse turn and tilt the view, and each update
 * feeds the angles to the two dial strips. Heading, height, distance and the binocular flag live
 * in statics because CreateModule makes a new station each time; the constructor copies the three
 * view values in and the destructor copies them back. SaveState and LoadState work on those
 * statics, not on a station. DoCreateInterface changes the camera's near plane and
 * DoDestroyInterface restores it, so the two must stay paired.
 */
#include "stations/CBridge.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CLookout.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IOverlay.h"

float CBridge::c_fHeading = 0.0f;
float CBridge::c_fElevation = 15.0f;
float CBridge::c_fDistance = 50.0f;
bool CBridge::c_bBinoculars = false;

namespace {

enum : int32_t {
    ID_TRAIN_LEFT = 10,
    ID_TRAIN_RIGHT = 11,
    ID_TRUE_DIAL = 12,
    ID_TILT_DIAL = 13,
    ID_TRUE_PLATE = 14,
    ID_TILT_PLATE = 15,
    ID_BINOC_MAP = 16,
};

// Keyboard scan codes, not character codes: Z is 44 here, while its ASCII code is 90.
enum : uint32_t {
    KEY_ESCAPE = 1,
    KEY_Z = 44,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t MSG_PITCH_STRIPS = 3203;
// Three four-byte floats and one flag byte: 4 + 4 + 4 + 1 = 13. LoadState accepts no other count.
constexpr int32_t BLOCK_SIZE = 13;
constexpr float FOV_EYES = 1.0471976f;
constexpr float FOV_BINOCULARS = FOV_EYES / 6.0f;
constexpr float DETAIL_EYES = 1.0f;
constexpr float DETAIL_BINOCULARS = 0.125f;
constexpr float BRIDGE_NEAR = 0.2f;

} // namespace

CBridge::CBridge(RScene* scene, RViewport* viewport, RCamera* camera)
    : CLookout("Bridge.DSF", scene, viewport, camera, true)
{
    m_fYaw = c_fHeading;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    m_fPitchMin = PITCH_UP_LIMIT;
    m_fYawMin = m_fYawMax = 0.0f;
}

CBridge::~CBridge()
{
    // The binocular flag is missing here because SetBinoculars writes its static at once.
    c_fHeading = m_fYaw;
    c_fElevation = m_fHeight;
    c_fDistance = m_fDistance;
}

void CBridge::ResetStatics()
{
    // These repeat the initial values at the top of the file; change both together.
    c_fHeading = 0.0f;
    c_fElevation = 15.0f;
    c_fDistance = 50.0f;
    c_bBinoculars = false;
}

bool CBridge::DoCreateInterface()
{
    const bool result = CStation::DoCreateInterface();
    m_fLastTime = GetRealTime();

    m_vEyeOffset = RVector3(0.0f, EYE_HEIGHT, 0.0f);
    if (g_pSubControl != nullptr) {
        // The lookup gets a copy, so m_vEyeOffset keeps the fallback height of 5 when the model
        // has no such point.
        RVector3 view = m_vEyeOffset;
        if (g_pSubControl->GetModelPoint("Data_Bridge_View", view))
            m_vEyeOffset = view;
    }

    // A missing overlay, or one of another type, gives null; DoUpdate then skips that dial. The
    // binocular mask below is required instead.
    m_pTrueDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL));
    m_pTiltDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TILT_DIAL));
    const bool heading = CLookout::HeadingStripsShown();
    const bool pitch = CLookout::PitchStripsShown();
    ShowOverlay(ID_TRUE_DIAL, heading);
    ShowOverlay(ID_TRUE_PLATE, heading);
    ShowOverlay(ID_TILT_DIAL, pitch);
    ShowOverlay(ID_TILT_PLATE, pitch);

    m_pBinocMap = FindOverlay(ID_BINOC_MAP);
    if (m_pBinocMap == nullptr)
        FatalError(-1, "m_pBinocMap == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pBinocMap->Show(c_bBinoculars);

    SetOverlay(STATION_MARKER_OVERLAY);
    if (m_pCamera != nullptr) {
        m_fSavedNear = m_pCamera->m_fNear;
        m_pCamera->SetRange(BRIDGE_NEAR, m_pCamera->m_fFar);
    }
    if (g_pSubControl != nullptr)
        g_pSubControl->SetShipNodeMode(true);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    ApplyViewport();
    return result;
}

void CBridge::DoDestroyInterface()
{
    CStation::DoDestroyInterface();
    ICmpsitr::ShowCursor(true);
    // The far plane is passed as it stands now, so a change made to it meanwhile survives.
    if (m_pCamera != nullptr)
        m_pCamera->SetRange(m_fSavedNear, m_pCamera->m_fFar);
    m_pTrueDial = m_pTiltDial = nullptr;
    m_pBinocMap = nullptr;
}

void CBridge::SetBinoculars(bool up)
{
    c_bBinoculars = up;
    if (m_pBinocMap != nullptr)
        m_pBinocMap->Show(up);
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(up ? FOV_BINOCULARS : FOV_EYES, m_pViewport);
    // The scale is a static of RObject, so it reaches beyond this station's own objects.
    RObject::c_fLODScale = up ? DETAIL_BINOCULARS : DETAIL_EYES;
}

void CBridge::DoUpdate()
{
    // Once: the switch comes when the queue is read, and a second request
    // would open the navigation station again over the first.
    if (!m_bSentBelow && g_pSubControl != nullptr && g_pSubControl->IsDiving() && g_pTopHandler != nullptr) {
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_NAVIGATION);
        m_bSentBelow = true;
    }
    CStation::DoUpdate();
    if (m_pTrueDial != nullptr) {
        // The yaw is relative to the boat, so the true bearing is the sum: a heading of 1.5 and a
        // yaw of 0.5 radians give 2.0.
        m_pTrueDial->m_fValue = CLookout::TurnFraction(GetBoatHeading() + m_fYaw);
        m_pTrueDial->UpdateStrip();
    }
    if (m_pTiltDial != nullptr) {
        m_pTiltDial->m_fValue = CLookout::TiltFraction(m_fPitch);
        m_pTiltDial->UpdateStrip();
    }
    UpdateMouseLook();
}

bool CBridge::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_ESCAPE:
        // The break leaves the switch, so an Escape that ends no mouse look still reaches the base
        // class.
        if (!EscapeMouseLook())
            break;
        return true;
    case KEY_Z:
        SetBinoculars(!c_bBinoculars);
        return true;
    case KEY_UP:
        m_fPitchRate = TILT_RATE;
        return true;
    case KEY_DOWN:
        m_fPitchRate = -TILT_RATE;
        return true;
    case KEY_LEFT:
        // The key sets a rate, not an angle: at 0.785 radians a second a full turn of 6.283 takes
        // eight seconds.
        m_fYawRate = -TRAIN_RATE;
        return true;
    case KEY_RIGHT:
        m_fYawRate = TRAIN_RATE;
        return true;
    default:
        break;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CBridge::DoControlChange(int32_t controlId)
{
    if (controlId != ID_TRAIN_LEFT && controlId != ID_TRAIN_RIGHT) {
        CStation::DoControlChange(controlId);
        return;
    }
    const float rate = controlId == ID_TRAIN_LEFT ? -TRAIN_RATE : TRAIN_RATE;
    // The rate follows the button's present state, so the same notification starts the turn on
    // pressing and stops it on letting go.
    m_fYawRate = CLookout::IsHeld(FindControl(controlId)) ? rate : 0.0f;
}

void CBridge::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    if (controlId == ID_TRAIN_LEFT || controlId == ID_TRAIN_RIGHT) {
        m_fYawRate = 0.0f;
        return;
    }
    CStation::DoControlActuate(controlId);
}

void CBridge::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case MSG_HEADING_STRIPS:
        ShowOverlay(ID_TRUE_DIAL, param != 0);
        ShowOverlay(ID_TRUE_PLATE, param != 0);
        return;
    case MSG_PITCH_STRIPS:
        ShowOverlay(ID_TILT_DIAL, param != 0);
        ShowOverlay(ID_TILT_PLATE, param != 0);
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
    }
}

void CBridge::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    // SetBinoculars needs the mask pointer, so it is fetched first. The call then brings field of
    // view and detail scale into line with the kept flag; DoCreateInterface sets just the mask
    // from it.
    m_pBinocMap = FindOverlay(ID_BINOC_MAP);
    SetBinoculars(c_bBinoculars);
}

int32_t CBridge::SaveState(PFile* file)
{
    CLookout::ViewBlock block;
    block.heading = c_fHeading;
    block.elevation = c_fElevation;
    block.distance = c_fDistance;
    block.flag = c_bBinoculars ? 1 : 0;
    return CLookout::WriteViewBlock(file, block, true);
}

int32_t CBridge::LoadState(PFile* file)
{
    CLookout::ViewBlock block;
    const int32_t n = CLookout::ReadViewBlock(file, &block, true, "bridge");
    // The statics are written after a whole block has been read without error, so a short or
    // failed read leaves the former view intact. The count goes back to the caller either way.
    if (n != BLOCK_SIZE || StateReadFailed(file))
        return n;
    c_fHeading = block.heading;
    c_fElevation = block.elevation;
    c_fDistance = block.distance;
    c_bBinoculars = block.flag != 0;
    return n;
}

CSimModule* CBridge::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CBridge(scene, viewport, camera);
}
