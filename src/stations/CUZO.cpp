/*
 * Runs a bridge sight that the player trains and tilts, with a magnified binocular view beside the
 * normal one. Keys and buttons only set turning rates; UpdateView turns them into yaw and pitch,
 * lets the base place the camera and then has PlaceModel line up the sight's model and the
 * binocular camera. Up to three passes draw the result, and OnViewPass sets the mode, visibility
 * and detail for each. DoReadScript creates the binocular objects, which must exist when
 * DoCreateInterface builds the model, and DoDestroyInterface takes everything apart again. The
 * view angles outlive the station in static members.
 */
#include "stations/CUZO.h"

#include <cmath>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/RMatrix3.h"
#include "engine/UColor.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStateStream.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CViewList.h"
#include "stations/CLookout.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"

// The constructor takes its view from these and the destructor writes it back, so the next station
// opens where the last one looked. SaveState and LoadState work on them too.
float CUZO::c_fHeading = 0.0f;
float CUZO::c_fElevation = 15.0f;
float CUZO::c_fDistance = 120.0f;

namespace {

enum : int32_t {
    ID_TRAIN_LEFT = 10,
    ID_TRAIN_RIGHT = 11,
    ID_TRUE_DIAL = 12,
    ID_TILT_DIAL = 13,
    ID_TRUE_PLATE = 14,
    ID_TILT_PLATE = 15,
    ID_TARGET_LABEL = 31,
    ID_RANGE_TEXT = 32,
    ID_DAMAGE_TEXT = 33,
    ID_VIEW_LOCKED = 34,
};

enum : uint32_t {
    KEY_ESCAPE = 1,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t BLOCK_SIZE = 12;
constexpr float TWO_PI = 6.2831855f;
// Fields of view are in radians: this one is 60 degrees, the binoculars' about 2.2.
constexpr float STATION_FOV = 1.0471976f;
constexpr float BINOC_FOV = 0.0384f;
constexpr float BINOC_NEAR = 10.0f;
constexpr float BINOC_FAR = 16384.0f;
constexpr float UZO_NEAR = 0.1f;
constexpr float BINOC_DETAIL = 0.1f;
// The eye stands this far above and behind the transmitter's pivot.
constexpr float EYE_ABOVE = 0.15f;
constexpr float EYE_BEHIND = 0.32f;
// Where the pivot is on a boat whose model has no "UZO".
const RVector3 DEFAULT_PIVOT(-0.13f, 5.55f, 3.65f);
// The station lamp is kept out of the engine's lights by day.
constexpr uint32_t LIGHT_FLAG_OFF = 0x100;
constexpr float SHIFT_SLOW = 0.2f;
constexpr float SHIFT_CTRL_SLOW = 0.05f;

// Rounding down also brings negative angles into the range from zero to a full turn: -0.5 becomes
// about 5.78.
float WrapTwoPi(float value)
{
    return value - std::floor(value / TWO_PI) * TWO_PI;
}

RObject* RenderOf(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetRenderObject() : nullptr;
}

// The text has to name the member, because the line reported is the one in this helper and not the
// caller's.
void Required(const void* member, const char* text)
{
    if (member == nullptr)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// A node's place in its model: its position and those of its parents up to
// the model's root.
RVector3 PlaceInModel(RObject* node, RObject* root)
{
    RVector3 at;
    // Only positions are added; turns of the parents are not taken into account. The root's own
    // position is left out, so the result is relative to the root.
    for (RObject* o = node; o != nullptr && o != root; o = o->GetParent())
        at += o->GetPosition();
    return at;
}

} // namespace

CUZO::CUZO(RScene* scene, RViewport* viewport, RCamera* camera)
    : CLookout("UZO.DSF", scene, viewport, camera, false)
{
    m_fYaw = c_fHeading;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    // Equal limits mean no limit: UpdateView then wraps the yaw round the full circle instead of
    // clamping it.
    m_fYawMin = m_fYawMax = 0.0f;
    m_fPitch = 0.0f;
    m_fPitchMin = -PITCH_LIMIT;
    m_fPitchMax = PITCH_LIMIT;
    m_bTargetMarker = true;
    m_pViewList = AppViewList();
}

CUZO::~CUZO()
{
    c_fHeading = m_fYaw;
    c_fElevation = m_fHeight;
    c_fDistance = m_fDistance;
}

void CUZO::ResetStatics()
{
    c_fHeading = 0.0f;
    c_fElevation = 15.0f;
    c_fDistance = 120.0f;
}

// Null when the running game is not a CKV2Sim. The station then adds no view passes.
CViewList* CUZO::AppViewList()
{
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim != nullptr ? sim->GetViewList() : nullptr;
}

void CUZO::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);
    if (m_pLight != nullptr && !IsBoatNight())
        m_pLight->m_uFlags |= LIGHT_FLAG_OFF;

    m_bHasBinocular = profile.GetRect("VIEWPORT", "BinocView", &m_rBinocular, 1.0f);
    // Without a BinocView rectangle there is no magnified view and no model scene. The second test
    // keeps a repeated reading from creating the objects and passes again.
    if (!m_bHasBinocular || m_pBinocViewport != nullptr)
        return;
    m_pBinocViewport = new RViewport(m_rBinocular);
    m_pBinocCamera = new RCamera();
    m_pBinocCamera->SetRange(BINOC_NEAR, BINOC_FAR);
    m_pBinocCamera->SetFieldOfView(BINOC_FOV, m_pBinocViewport);
    m_pModelScene = new RScene();
    if (CViewList* list = m_pViewList) {
        // The binocular pass draws the same world through the narrow camera into its own
        // rectangle. The model pass draws the separate model scene with the station's camera.
        // OnViewPass recognises both by the numbers returned here.
        m_nBinocPass = list->Add(m_pBinocViewport, m_pScene, m_pBinocCamera, 0);
        m_nModelPass = list->Add(m_pViewport, m_pModelScene, m_pCamera, 0);
    }
}

bool CUZO::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;

    // The cast gives null for an overlay that is absent or of another kind, and DoUpdate checks
    // for that.
    m_pTrueDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL));
    const bool heading = CLookout::HeadingStripsShown();
    ShowOverlay(ID_TRUE_DIAL, heading);
    ShowOverlay(ID_TRUE_PLATE, heading);
    m_pTiltDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TILT_DIAL));
    ShowOverlay(ID_TILT_DIAL, false);
    ShowOverlay(ID_TILT_PLATE, false);

    // The eye stands behind the boat's own transmitter, which the station's
    // model takes the place of.
    m_vPivot = DEFAULT_PIVOT;
    RObject* boat = RenderOf(GetPlayerUnit());
    m_pBoatUZO = boat != nullptr ? boat->FindObject("UZO") : nullptr;
    if (m_pBoatUZO != nullptr) {
        m_vPivot = PlaceInModel(m_pBoatUZO, boat);
        // Hidden so that it does not stand in the same place as the station's model.
        // DoDestroyInterface shows it again.
        m_pBoatUZO->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    }
    // With the default pivot of -0.13, 5.55, 3.65 the eye stands at -0.13, 5.70, 3.33.
    m_vEyeOffset = RVector3(m_vPivot.x, m_vPivot.y + EYE_ABOVE, m_vPivot.z - EYE_BEHIND);

    if (m_pCamera != nullptr) {
        // The near plane is pulled in because the model is close to the eye. The camera is not the
        // station's own, so the old value is kept and put back on closing.
        m_fSavedNear = m_pCamera->m_fNear;
        m_pCamera->SetRange(UZO_NEAR, m_pCamera->m_fFar);
    }
    if (g_pSubControl != nullptr)
        g_pSubControl->SetShipNodeMode(true);

    PPath folder;
    folder.ToSubFolder("Models");
    TPtr<RMaterialLibrary> library;
    m_spNodeUZO = RNode::LoadModel(folder, "UZO", library, nullptr);
    Required(m_spNodeUZO.Get(), "m_spNodeUZO == 0");
    m_pObjUZO = m_spNodeUZO->CreateObject(library, 0);
    Required(m_pObjUZO, "m_pObjUZO == 0");
    m_pObjBinoc = m_pObjUZO->FindObject("d2");
    Required(m_pObjBinoc, "m_pObjBinoc == 0");
    m_pObjUZO->SetPosition(m_vEyeOffset);
    // The model is attached to the boat and so moves with it; its position is given in the boat's
    // space. DoDestroyInterface must detach it in the same way.
    if (g_pSubControl != nullptr)
        g_pSubControl->AddModelChild(m_pObjUZO);
    else if (boat != nullptr)
        boat->AddChild(m_pObjUZO);
    m_pObjBinoc->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY;
    // The binocular part is drawn through the model scene, in a pass of its own. It still belongs
    // to the station's model, so it has to leave this scene before the scene is deleted.
    if (m_pModelScene != nullptr)
        m_pModelScene->AddObject(m_pObjBinoc);

    m_pTargetText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TARGET_LABEL));
    m_pRangeText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_RANGE_TEXT));
    m_pDamageText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_DAMAGE_TEXT));
    m_pViewLockedText = FindOverlay(ID_VIEW_LOCKED);
    Required(m_pViewLockedText, "m_pViewLockedText == 0");
    m_pViewLockedOvly = m_pViewLockedText;
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    // Gives the model its place at once, without waiting for the first UpdateView.
    PlaceModel();
    return true;
}

// Takes down what DoReadScript and DoCreateInterface set up. The order matters: objects are
// detached and passes removed before anything they refer to is deleted.
void CUZO::DoDestroyInterface()
{
    if (m_pBoatUZO != nullptr)
        m_pBoatUZO->m_uFlags |= ROBJ_FLAG_VISIBLE;
    m_pBoatUZO = nullptr;
    if (m_pObjUZO != nullptr) {
        if (g_pSubControl != nullptr)
            g_pSubControl->RemoveModelChild(m_pObjUZO);
        else if (m_pObjUZO->GetParent() != nullptr)
            m_pObjUZO->GetParent()->RemoveChild(m_pObjUZO);
    }
    ICmpsitr::ShowCursor(true);
    if (CViewList* list = m_pViewList) {
        // The passes go first, as they refer to the viewport, scene and camera deleted below.
        if (m_nBinocPass >= 0)
            list->Remove(m_nBinocPass);
        if (m_nModelPass >= 0)
            list->Remove(m_nModelPass);
    }
    m_nBinocPass = m_nModelPass = -1;
    if (m_pModelScene != nullptr && m_pObjBinoc != nullptr)
        m_pModelScene->RemoveObject(m_pObjBinoc);
    delete m_pModelScene;
    m_pModelScene = nullptr;
    // The scene remembers the camera it was last drawn with and reads it
    // while it updates: it must not be left holding the binoculars' camera.
    if (m_pScene != nullptr && m_pScene->m_pCamera == m_pBinocCamera)
        m_pScene->m_pCamera = m_pCamera;
    delete m_pBinocCamera;
    m_pBinocCamera = nullptr;
    delete m_pBinocViewport;
    m_pBinocViewport = nullptr;
    // The detail scale is shared by all render objects, and the last pass may have left it at the
    // binoculars' value.
    RObject::c_fLODScale = 1.0f;
    CStation::DoDestroyInterface();
    if (m_pCamera != nullptr)
        m_pCamera->SetRange(m_fSavedNear, m_pCamera->m_fFar);
    // Deleted only now that neither the boat nor the model scene refers to it. The node it was
    // created from is released afterwards.
    delete m_pObjUZO;
    m_pObjUZO = nullptr;
    m_pObjBinoc = nullptr;
    m_spNodeUZO.Release();
    m_pTrueDial = m_pTiltDial = nullptr;
    m_pViewLockedText = nullptr;
}

void CUZO::DoUpdate()
{
    // Once: the switch comes when the queue is read.
    if (!m_bSentBelow && g_pSubControl != nullptr && g_pSubControl->IsDiving() && g_pTopHandler != nullptr) {
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_NAVIGATION);
        m_bSentBelow = true;
    }
    CStation::DoUpdate();
    if (m_pTrueDial != nullptr) {
        // The yaw is relative to the bow, so the boat's heading is added for the true bearing:
        // heading 90 and yaw 45 degrees make 135.
        m_pTrueDial->m_fValue = CLookout::TurnFraction(GetBoatHeading() + m_fYaw);
        m_pTrueDial->UpdateStrip();
    }
    if (m_pTiltDial != nullptr) {
        m_pTiltDial->m_fValue = CLookout::TiltFraction(m_fPitch);
        m_pTiltDial->UpdateStrip();
    }
    UpdateMouseLook();
    // Checked on each update, so the lamp follows when day turns to night while the station is
    // open.
    if (m_pLight != nullptr) {
        if (IsBoatNight())
            m_pLight->m_uFlags &= ~LIGHT_FLAG_OFF;
        else
            m_pLight->m_uFlags |= LIGHT_FLAG_OFF;
    }
}

void CUZO::UpdateView()
{
    // The transmitter turns by the rates over the world's real-time clock,
    // so that it turns alike at every time compression and while paused.
    float dt = GetRealTime() - m_fLastTime;
    // Shortening the time step slows training and tilting alike. A step of 0.1 seconds counts as
    // 0.02 with Shift and 0.005 with Shift and Ctrl; Ctrl alone changes nothing.
    if (m_uShiftKeys != 0)
        dt *= m_uCtrlKeys != 0 ? SHIFT_CTRL_SLOW : SHIFT_SLOW;
    const bool onTarget = IsViewLocked() && GetBoatTarget() != nullptr;
    // While locked on a target the yaw is left to the base. The pitch below still follows its
    // rate.
    if (!onTarget) {
        m_fYaw += m_fYawRate * dt;
        m_fYaw
            = m_fYawMin == m_fYawMax ? WrapTwoPi(m_fYaw) : std::fmin(std::fmax(m_fYaw, m_fYawMin), m_fYawMax);
    }
    m_fPitch = std::fmin(std::fmax(m_fPitch + m_fPitchRate * dt, m_fPitchMin), m_fPitchMax);

    // The base places the camera on the view turned here (and on the target
    // while locked on one); its own turning is kept out.
    const float yawRate = m_fYawRate;
    const float pitchRate = m_fPitchRate;
    // With the rates left in place the base would turn the view a second time. They are restored
    // afterwards because a key or button sets them once and the movement has to go on in the next
    // frames.
    m_fYawRate = m_fPitchRate = 0.0f;
    CStation::UpdateView();
    m_fYawRate = yawRate;
    m_fPitchRate = pitchRate;
    // The notice appears only when the player tries to train the sight while the lock holds it.
    if (m_pViewLockedText != nullptr)
        m_pViewLockedText->Show(onTarget && yawRate != 0.0f);
    PlaceModel();
}

// Call it after the station's camera has been placed, since the binocular camera copies that
// camera's position and direction. The whole model takes the yaw, and only its binocular part
// takes the pitch.
void CUZO::PlaceModel()
{
    if (m_pObjUZO != nullptr) {
        RMatrix3 turn;
        turn.SetRotationY(m_fYaw);
        m_pObjUZO->SetPosition(m_vEyeOffset);
        m_pObjUZO->SetMatrix(turn);
        m_pObjUZO->UpdateTransform(true);
    }
    if (m_pObjBinoc != nullptr) {
        RMatrix3 tilt;
        tilt.SetPitchYaw(BINOC_TILT + m_fPitch, 0.0f);
        // The model's origin is at the eye, 0.15 above and 0.32 behind the pivot. The two
        // corrections turn a place measured from the pivot into one measured from the eye.
        m_pObjBinoc->SetPosition(RVector3(0.0f, BINOC_HEIGHT - EYE_ABOVE, BINOC_BACK + EYE_BEHIND));
        m_pObjBinoc->SetMatrix(tilt);
        m_pObjBinoc->UpdateTransform(true);
    }
    if (m_pBinocCamera != nullptr && m_pCamera != nullptr) {
        m_pBinocCamera->SetPosition(m_pCamera->GetWorldPosition());
        if (m_pBinocCamera->m_pTransform != nullptr)
            m_pBinocCamera->m_pTransform->SetMatrix(m_pCamera->GetWorldMatrix());
        m_pBinocCamera->Update();
    }
}

// Makes the lines in screen pixels, scaled by the width of the binocular rectangle. A rectangle
// from 100, 50 to 500, 450 has its centre at 300, 250, with w = 160 and step = 20. Earlier
// contents of the vector are dropped.
void CUZO::BuildReticle(const URect& binocular, std::vector<ReticleLine>* lines)
{
    lines->clear();
    const float width = static_cast<float>(binocular.right - binocular.left);
    const float cx = static_cast<float>(binocular.left) + width / 2.0f;
    const float cy
        = static_cast<float>(binocular.top) + static_cast<float>(binocular.bottom - binocular.top) / 2.0f;
    const float w = 0.4f * width;
    const float step = w / 8.0f;
    auto line = [lines](float x0, float y0, float x1, float y1) {
        lines->push_back({ static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
            static_cast<int32_t>(y1) });
    };
    // Half the length of a tick in pixels: 7 for every fourth, 5 for those midway between and 3
    // for the odd ones. These do not grow with the view.
    auto half = [](int32_t k) { return k % 4 == 0 ? 7.0f : (k % 4 == 2 ? 5.0f : 3.0f); };
    const float bar = cy + w / 8.0f;
    // In the example the bar lies at 270 and runs from 140 to 460, with 17 ticks 20 pixels apart.
    line(cx - w, bar, cx + w, bar);
    for (int32_t k = 0; k <= 16; ++k) {
        const float x = cx - w + static_cast<float>(k) * step;
        line(x, bar - half(k), x, bar + half(k));
    }
    // The upright scale stands at 420 in the example and runs from 190 to 310. Its tick for k = 4
    // is a long one and falls exactly on the bar, at 270.
    const float x = cx + 0.75f * w;
    const float y0 = cy - 3.0f * w / 8.0f;
    line(x, y0, x, y0 + 0.75f * w);
    for (int32_t k = 0; k <= 6; ++k) {
        const float y = y0 + static_cast<float>(k) * step;
        line(x - half(k), y, x + half(k), y);
    }
}

void CUZO::DrawBinocular()
{
    if (g_pEngine == nullptr || !m_bHasBinocular)
        return;
    URect screen;
    // The reticle's coordinates count from the corner of the screen, so the 2D viewport has to
    // cover all of it while the lines are drawn. The last call sets it to the binocular rectangle.
    screen.Set(0, 0, g_pEngine->m_nWidth, g_pEngine->m_nHeight);
    g_pEngine->SetViewport2D(screen);
    // The marker looks for its target round the middle of the magnified
    // view, where the binocular pass put the ships on the screen.
    const URect station = m_rViewport;
    // The base reads the rectangle from this member, so it is exchanged for the one call and put
    // back straight after.
    m_rViewport = m_rBinocular;
    CStation::DoDrawPrim(STATION_MARKER_OVERLAY);
    m_rViewport = station;

    std::vector<ReticleLine> lines;
    BuildReticle(m_rBinocular, &lines);
    const UColor colour = IsBoatNight() ? UColor(0, 60, 10, 255) : UColor(0, 0, 0, 255);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    for (const ReticleLine& l : lines) {
        g_pEngine->AddVertex(l.x0, l.y0, 0.0f, 0.0f);
        g_pEngine->AddVertex(l.x1, l.y1, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
    g_pEngine->SetViewport2D(m_rBinocular);
}

// Called before each pass is drawn. It sets the mode that DoMessage checks after the rendering,
// and shows the binocular part in the model pass only.
void CUZO::OnViewPass(int32_t pass)
{
    // A pass that was never added has the number -1, so a negative number must not count as a
    // match.
    if (pass == m_nBinocPass && pass >= 0) {
        m_nMode = MODE_BINOCULAR;
        RObject::c_fLODScale = BINOC_DETAIL;
        if (m_pObjBinoc != nullptr)
            m_pObjBinoc->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        return;
    }
    if (pass == m_nModelPass && pass >= 0) {
        m_nMode = MODE_MODEL;
        // The model scene is separate from the world, so it takes over the world's lighting each
        // time before it is drawn.
        if (m_pModelScene != nullptr && m_pScene != nullptr)
            m_pModelScene->CopyLighting(*m_pScene);
        if (m_pObjBinoc != nullptr)
            m_pObjBinoc->m_uFlags |= ROBJ_FLAG_VISIBLE;
        RObject::c_fLODScale = 1.0f;
        return;
    }
    m_nMode = MODE_NORMAL;
    if (m_pObjBinoc != nullptr)
        m_pObjBinoc->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
    RObject::c_fLODScale = 1.0f;
}

void CUZO::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case VIEW_MSG_BEFORE:
        OnViewPass(static_cast<int32_t>(param));
        return;
    case MSG_HEADING_STRIPS:
        ShowOverlay(ID_TRUE_DIAL, param != 0);
        ShowOverlay(ID_TRUE_PLATE, param != 0);
        return;
    case SCENE_MSG_AFTER_RENDER:
        // The after-render message does not say which pass it belongs to here; the mode set by the
        // last VIEW_MSG_BEFORE tells. Without this test the reticle would be drawn after the other
        // passes too.
        if (m_nMode == MODE_BINOCULAR)
            DrawBinocular();
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
    }
}

bool CUZO::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_ESCAPE:
        // Escape is used up only if it ended the mouse look. Otherwise the base gets the key.
        if (!EscapeMouseLook())
            break;
        return true;
    case KEY_UP:
        m_fPitchRate = TILT_RATE;
        return true;
    case KEY_DOWN:
        m_fPitchRate = -TILT_RATE;
        return true;
    case KEY_LEFT:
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

void CUZO::DoControlChange(int32_t controlId)
{
    if (controlId != ID_TRAIN_LEFT && controlId != ID_TRAIN_RIGHT) {
        CStation::DoControlChange(controlId);
        return;
    }
    const float rate = controlId == ID_TRAIN_LEFT ? -TRAIN_RATE : TRAIN_RATE;
    // The rate holds as long as the button is down; a change that finds it released stops the
    // training.
    m_fYawRate = CLookout::IsHeld(FindControl(controlId)) ? rate : 0.0f;
}

void CUZO::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    if (controlId == ID_TRAIN_LEFT || controlId == ID_TRAIN_RIGHT) {
        m_fYawRate = 0.0f;
        return;
    }
    CStation::DoControlActuate(controlId);
}

// Writes the static view, which an open station updates only in its destructor, not the angles it
// has at the moment.
int32_t CUZO::SaveState(PFile* file)
{
    CLookout::ViewBlock block;
    block.heading = c_fHeading;
    block.elevation = c_fElevation;
    block.distance = c_fDistance;
    return CLookout::WriteViewBlock(file, block, false);
}

int32_t CUZO::LoadState(PFile* file)
{
    CLookout::ViewBlock block;
    const int32_t n = CLookout::ReadViewBlock(file, &block, false, "UZO");
    // The values are taken over only after a complete read of three four-byte floats. A short or
    // failed read leaves the former view as it was. A station already open keeps its own angles;
    // the next one created uses these.
    if (n != BLOCK_SIZE || StateReadFailed(file))
        return n;
    c_fHeading = block.heading;
    c_fElevation = block.elevation;
    c_fDistance = block.distance;
    return n;
}

CSimModule* CUZO::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CUZO(scene, viewport, camera);
}
