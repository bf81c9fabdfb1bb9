/*
 * Runs the manned deck gun: training it, setting its range, firing it and looking through its
 * sight. Keys and controls only set rates; UpdateView turns the yaw rate into the gun's pose and
 * the cameras, while DoUpdate steps the range and hands yaw and range to the boat control. A
 * separate gun model replaces the boat's own between DoCreateInterface and DoDestroyInterface.
 * When the layout has a sight, two passes are added to the view list, and OnViewPass records which
 * one is being drawn so that the crosshair lands in the right one. What DoReadScript and
 * DoCreateInterface set up must be undone in DoDestroyInterface in its given order.
 */
#include "stations/CDeckGun.h"

#include <cmath>
#include <cstdio>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/RMatrix3.h"
#include "engine/UColor.h"
#include "engine/UNumberedProfile.h"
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
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CViewList.h"
#include "stations/CLookout.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"

// The last view outlives the station object: the destructor stores it here and the next
// constructor picks it up. ResetStatics puts these same starting values back.
float CDeckGun::c_fHeading = 0.0f;
float CDeckGun::c_fElevation = 15.0f;
float CDeckGun::c_fDistance = 120.0f;

namespace {

enum : int32_t {
    ID_RELOAD_TEXT = 2,
    ID_AMMO_TEXT = 3,
    ID_AUTO_MAN = 4,
    ID_RANGE_TEXT = 5,
    ID_DAMAGE_TEXT = 6,
    ID_TRAIN_LEFT = 10,
    ID_TRAIN_RIGHT = 11,
    ID_TRUE_DIAL = 12,
    ID_TRUE_PLATE = 14,
    ID_RANGE_DIAL = 16,
    ID_RANGE_SLIDE = 17,
};

enum : uint32_t {
    KEY_SPACE = 57,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr float TWO_PI = 6.2831855f;
constexpr float STATION_FOV = 1.0471976f;
// Two degrees in radians, against the 60 degrees of the station's own view.
constexpr float SIGHT_FOV = 0.0349066f;
constexpr float SIGHT_NEAR = 2.0f;
constexpr float SIGHT_FAR = 16384.0f;
constexpr float GUN_NEAR = 0.1f;
constexpr float SIGHT_DETAIL = 0.25f;
constexpr float LIGHT_RANGE = 3.0f;
// The gunner's eye beside the breech, looking down over the mount, and the
// lamp above and behind it.
const RVector3 EYE_ON_MOUNT(-0.41f, 1.326f, 0.048f);
const RVector3 LAMP_ON_MOUNT(0.0f, 1.65f, -0.5f);
// 27 degrees in radians.
constexpr float EYE_TILT = 0.4712390f;
// The station lamp is kept out of the engine's lights by day.
constexpr uint32_t LIGHT_FLAG_OFF = 0x100;
// Factors on the training step while Shift is held, the second one with Ctrl as well. Ctrl alone
// has no effect.
constexpr float SHIFT_SLOW = 0.2f;
constexpr float SHIFT_CTRL_SLOW = 0.05f;
constexpr float SHIFT_RANGE_SLOW = 0.25f;
// The built-in read-outs when the layout's own are missing or take other
// arguments than one number.
const char* const RANGE_FORMAT = "Range %d m";
const char* const DAMAGE_FORMAT = "Damage %d%%";

// Brings an angle into one turn from 0 up to two pi, negative ones included: -0.5 becomes about
// 5.78. The floor does this in one step however many turns the angle is off.
float WrapTwoPi(float value)
{
    return value - std::floor(value / TWO_PI) * TWO_PI;
}

RObject* RenderOf(SUnit* unit)
{
    // Either link may be missing, for instance before the unit has a body, and the result is then
    // null.
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetRenderObject() : nullptr;
}

void Required(const void* member, const char* text)
{
    if (member == nullptr)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// Adds up the positions from the node to just below the root, so the root's own position is left
// out. Parents' rotations aren't applied, so the sum is the true place when those parents are
// unturned.
RVector3 PlaceInModel(RObject* node, RObject* root)
{
    RVector3 at;
    for (RObject* o = node; o != nullptr && o != root; o = o->GetParent())
        at += o->GetPosition();
    return at;
}

int32_t ClampToDial(float value, int32_t low, int32_t high)
{
    // Drops the fraction, so 12.9 shows as 12. A non-finite value counts as 0 and is then clamped
    // like any other.
    const int32_t v = std::isfinite(value) ? static_cast<int32_t>(std::trunc(value)) : 0;
    return v < low ? low : (v > high ? high : v);
}

void SetShown(IControl* control, bool shown)
{
    if (control != nullptr)
        control->Show(shown);
}

} // namespace

CDeckGun::CDeckGun(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("DeckGun.DSF", scene, viewport, camera)
{
    m_fYaw = c_fHeading;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    m_fYawMin = m_fYawMax = 0.0f;
    m_bTargetMarker = true;
    // Starts from the range the boat control holds, so opening the station doesn't reset it.
    if (g_pSubControl != nullptr)
        m_fRange = g_pSubControl->m_fDeckGunRange;
    m_pViewList = AppViewList();
}

CDeckGun::~CDeckGun()
{
    c_fHeading = m_fYaw;
    c_fElevation = m_fHeight;
    c_fDistance = m_fDistance;
}

void CDeckGun::ResetStatics()
{
    c_fHeading = 0.0f;
    c_fElevation = 15.0f;
    c_fDistance = 120.0f;
}

// Null when the running game is not a CKV2Sim; the station then adds no passes of its own.
CViewList* CDeckGun::AppViewList()
{
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim != nullptr ? sim->GetViewList() : nullptr;
}

CSimModule* CDeckGun::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CDeckGun(scene, viewport, camera);
}

// Moves the range by rate times time and keeps it within 0..MAX_RANGE. From 1000 at a rate of 200
// over half a second it reaches 1100, or 1025 with Shift. A step that comes out non-finite leaves
// the range where it was.
float CDeckGun::StepRange(float range, float rate, bool shift, float dt)
{
    float next = range + rate * (shift ? SHIFT_RANGE_SLOW : 1.0f) * dt;
    if (!std::isfinite(next))
        next = range;
    return std::fmin(std::fmax(next, 0.0f), MAX_RANGE);
}

// Called on each update as well as at the start, so the lamp follows nightfall while the station
// is open.
void CDeckGun::SetLight()
{
    if (m_pLight == nullptr)
        return;
    if (IsBoatNight())
        m_pLight->m_uFlags &= ~LIGHT_FLAG_OFF;
    else
        m_pLight->m_uFlags |= LIGHT_FLAG_OFF;
}

void CDeckGun::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);
    SetLight();
    if (m_pLight != nullptr)
        m_pLight->m_fRange = LIGHT_RANGE;

    // The sight is optional. Without its rectangle there is no second camera, no scene of the
    // station's own and no added pass.
    m_bHasSight = profile.GetRect("VIEWPORT", "BinocView", &m_rSight, 1.0f);
    // The second test makes a repeated script read harmless: the viewport, cameras and passes are
    // created once.
    if (!m_bHasSight || m_pSightViewport != nullptr)
        return;
    m_pSightViewport = new RViewport(m_rSight);
    m_pSightCamera = new RCamera();
    m_pSightCamera->SetRange(SIGHT_NEAR, SIGHT_FAR);
    m_pSightCamera->SetFieldOfView(SIGHT_FOV, m_pSightViewport);
    if (m_pCamera != nullptr)
        m_pSightCamera->SetPosition(m_pCamera->GetWorldPosition());
    m_pOwnScene = new RScene();
    if (CViewList* list = m_pViewList) {
        // The sight pass draws the world's scene through the narrow camera, and the main pass
        // draws the station's own scene through the station camera. The returned numbers are what
        // OnViewPass compares with and what DoDestroyInterface removes.
        m_nSightPass = list->Add(m_pSightViewport, m_pScene, m_pSightCamera, 0);
        m_nMainPass = list->Add(m_pViewport, m_pOwnScene, m_pCamera, 0);
    }
}

bool CDeckGun::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    // DoUpdate and UpdateView each measure their own step, so both clocks start now; otherwise the
    // first step would span the time since an older reading.
    m_fLastTime = m_fViewTime = GetRealTime();
    // The read-outs' formats come from the layout: each takes one number.
    const char* const builtIn[2] = { RANGE_FORMAT, DAMAGE_FORMAT };
    // These strings go to snprintf as formats. One that asked for other arguments would make it
    // read values that weren't passed, so a bad or missing one is replaced before UpdateTargetData
    // uses it.
    for (int32_t i = 0; i < 2; ++i) {
        const char* format = m_Strings.GetString(i);
        if (format != nullptr && FormatMatchesArguments(format, "d"))
            continue;
        LogPrintf("DeckGun.DSF: string %d \"%s\" is not a format of one number; using \"%s\"\n", i + 1,
            format != nullptr ? format : "", builtIn[i]);
        // Pads the list until entry i exists, so that Set has an entry to replace.
        while (m_Strings.GetString(i) == nullptr)
            m_Strings.Add("");
        m_Strings.Set(i, builtIn[i]);
    }
    SetBoatShipNodeMode(false);
    CSubControl* boat = g_pSubControl;
    // Paired with the ManDeckGun(false, true) in DoDestroyInterface.
    if (boat != nullptr)
        boat->ManDeckGun(true, true);

    // The heading dial may be absent from a layout, and DoUpdate tests for it. The members passed
    // to Required below are used there without a test.
    m_pTrueDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL));
    const bool heading = CLookout::HeadingStripsShown();
    ShowOverlay(ID_TRUE_DIAL, heading);
    ShowOverlay(ID_TRUE_PLATE, heading);

    m_pRangeDial = dynamic_cast<IDialBigStrip*>(FindOverlay(ID_RANGE_DIAL));
    Required(m_pRangeDial, "m_pRangeDial == 0");
    m_pReloadText = FindOverlay(ID_RELOAD_TEXT);
    Required(m_pReloadText, "m_pReloadText == 0");
    m_pAmmoText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_AMMO_TEXT));
    Required(m_pAmmoText, "m_pAmmoText == 0");
    m_pAutoMan = FindControl(ID_AUTO_MAN);
    Required(m_pAutoMan, "m_pAutoMan == 0");
    m_pRangeSlide = FindControl(ID_RANGE_SLIDE);
    Required(m_pRangeSlide, "m_pRangeSlide == 0");

    // In automatic mode the range follows the target, so the slide is hidden; in manual mode the
    // dial starts at the range taken over from the boat control.
    const bool automatic = boat != nullptr && boat->m_bDeckGunAutoRange;
    m_pReloadText->Show(boat != nullptr && boat->CanLoadDeckGun());
    m_pAutoMan->SetState(automatic ? 1 : 0, false);
    if (automatic)
        m_pRangeSlide->Show(false);
    else
        m_pRangeDial->m_nValue = ClampToDial(m_fRange, m_pRangeDial->m_nLow, m_pRangeDial->m_nHigh);

    PPath folder;
    folder.ToSubFolder("Models");
    TPtr<RMaterialLibrary> library;
    // LoadModel comes first because CreateObject takes its materials from the same library.
    m_spGunModel = RNode::LoadModel(folder, "DeckGun_low", library, nullptr);
    Required(m_spGunModel.Get(), "m_spGunModel == 0");
    m_pGun = m_spGunModel->CreateObject(library, 0);
    Required(m_pGun, "m_pGun == 0");
    // The gun stands in for the boat's own; a boat that has no model yet
    // (the station opened before the mission's scene) shows none.
    RObject* own = RenderOf(GetPlayerUnit());
    if (own != nullptr) {
        m_pBoatGun = own->FindObject("Main1");
        Required(m_pBoatGun, "pGun == 0");
        m_pBoatGun->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        m_pGun->SetPosition(PlaceInModel(m_pBoatGun, own));
        if (boat != nullptr)
            boat->AddModelChild(m_pGun);
        else
            own->AddChild(m_pGun);
    }
    // The three parts move separately: UpdateView turns d2 with the training and tilts d3 with the
    // elevation, and the recoil slides d4. A model without d3 or d4 just lacks that movement,
    // while without d2 the view isn't placed at all.
    m_pMount = m_pGun->FindObject("d2");
    m_pCradle = m_pGun->FindObject("d3");
    m_pBarrel = m_pGun->FindObject("d4");
    if (m_pBarrel != nullptr)
        m_vBarrelRest = m_pBarrel->GetPosition();
    m_pGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
    // The gun now hangs in both the boat's model and the station's own scene, and has to leave
    // both before it is deleted.
    if (m_pOwnScene != nullptr)
        m_pOwnScene->AddObject(m_pGun);

    if (m_pCamera != nullptr) {
        // The eye sits close to the mount, so the near plane is drawn in to keep nearby gun parts
        // from being cut away. The old value is put back when the station closes, because the
        // camera was passed in and isn't this class's own.
        m_fSavedNear = m_pCamera->m_fNear;
        m_pCamera->SetRange(GUN_NEAR, m_pCamera->m_fFar);
    }
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    return true;
}

void CDeckGun::DoDestroyInterface()
{
    CStation::DoDestroyInterface();
    if (m_pCamera != nullptr)
        m_pCamera->SetRange(m_fSavedNear, m_pCamera->m_fFar);
    // The passes refer to the viewport, cameras and scene deleted below, so they are removed
    // first.
    if (CViewList* list = m_pViewList) {
        if (m_nSightPass >= 0)
            list->Remove(m_nSightPass);
        if (m_nMainPass >= 0)
            list->Remove(m_nMainPass);
    }
    m_nSightPass = m_nMainPass = -1;
    // The scene remembers the camera it was last drawn with: it must not be
    // left holding the sight's.
    if (m_pScene != nullptr && m_pScene->m_pCamera == m_pSightCamera)
        m_pScene->m_pCamera = m_pCamera;
    delete m_pSightCamera;
    m_pSightCamera = nullptr;
    delete m_pSightViewport;
    m_pSightViewport = nullptr;
    // The scene is deleted next, so the gun is taken out of it while both still exist.
    if (m_pOwnScene != nullptr && m_pGun != nullptr)
        m_pOwnScene->RemoveObject(m_pGun);
    delete m_pOwnScene;
    m_pOwnScene = nullptr;
    // The scale is shared by all objects; left at the sight's value it would carry over to
    // whatever is drawn next.
    RObject::c_fLODScale = 1.0f;
    // Takes the gun out the way it was put in: through the boat control when there is one,
    // otherwise directly from its parent.
    if (m_pGun != nullptr && m_pGun->GetParent() != nullptr) {
        if (g_pSubControl != nullptr)
            g_pSubControl->RemoveModelChild(m_pGun);
        else if (m_pGun->GetParent() != nullptr)
            m_pGun->GetParent()->RemoveChild(m_pGun);
    }
    // Mount, cradle and barrel are nodes inside the gun, so they are only cleared and never
    // deleted on their own. The model is released after the object made from it.
    delete m_pGun;
    m_pGun = m_pMount = m_pCradle = m_pBarrel = nullptr;
    m_spGunModel.Release();
    if (m_pBoatGun != nullptr)
        m_pBoatGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
    m_pBoatGun = nullptr;
    if (g_pSubControl != nullptr)
        g_pSubControl->ManDeckGun(false, true);
    m_pRangeDial = nullptr;
    m_pReloadText = nullptr;
    m_pAmmoText = nullptr;
    m_pAutoMan = m_pRangeSlide = nullptr;
    m_pTrueDial = nullptr;
}

void CDeckGun::UpdateTargetData()
{
    // Cleared first on each update, so automatic ranging can't go on using the range of a target
    // that is gone.
    m_fTargetRange = 0.0f;
    bool shown = false;
    // With TARGET_DATA set, neither the range nor the read-outs are worked out. The range then
    // stays 0, and automatic mode takes that 0.
    if (!g_realism.IsSet(CRealismSettings::TARGET_DATA)) {
        SObject* body = m_pViewUnit != nullptr ? m_pViewUnit->GetPhysicsObject() : nullptr;
        // The range needs a contact whose range is known and a body to measure from. The read-outs
        // below need only the contact's unit, so they can appear with a range of 0.
        if (m_pTarget != nullptr && (m_pTarget->m_uFlags & CONTACT_RANGE) != 0 && body != nullptr) {
            float error = 0.0f;
            m_pTarget->GetSlantRange(&m_fTargetRange, &error, body->GetGeoPosition(true));
            if (!std::isfinite(m_fTargetRange))
                m_fTargetRange = 0.0f;
        }
        SUnit* unit = m_pTarget != nullptr ? m_pTarget->GetUnit() : nullptr;
        if (unit != nullptr) {
            const char* range = m_Strings.GetString(0) != nullptr ? m_Strings.GetString(0) : RANGE_FORMAT;
            const char* damage = m_Strings.GetString(1) != nullptr ? m_Strings.GetString(1) : DAMAGE_FORMAT;
            char text[64];
            if (auto* overlay = dynamic_cast<ITxtOvly*>(FindOverlay(ID_RANGE_TEXT))) {
                std::snprintf(text, sizeof text, range, static_cast<int32_t>(std::trunc(m_fTargetRange)));
                overlay->SetText(text);
            }
            if (auto* overlay = dynamic_cast<ITxtOvly*>(FindOverlay(ID_DAMAGE_TEXT))) {
                // An integrity of 0.75 reads as 25 percent damage.
                const float hurt = (1.0f - unit->GetIntegrity()) * 100.0f;
                std::snprintf(text, sizeof text, damage,
                    std::isfinite(hurt) ? static_cast<int32_t>(std::trunc(hurt)) : 0);
                overlay->SetText(text);
            }
            shown = true;
        }
    }
    // Runs on each path, so the read-outs vanish as soon as there is no target to describe.
    ShowOverlay(ID_RANGE_TEXT, shown);
    ShowOverlay(ID_DAMAGE_TEXT, shown);
}

void CDeckGun::DoUpdate()
{
    const float now = GetRealTime();
    m_fRealStep = now - m_fLastTime;
    m_fLastTime = now;
    CSubControl* boat = g_pSubControl;
    // The change of module is posted, not carried out here, so the rest of this update still runs
    // on a whole station.
    if (boat != nullptr && boat->IsDiving() && g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_NAVIGATION);
    if (boat != nullptr)
        boat->TrainDeckGun(WrapTwoPi(m_fYaw));

    // The barrel runs back with the shot and out again over the recoil's
    // quarter second of mission time.
    if (m_fRecoilEnd != 0.0f) {
        // The time left doubles as the distance: with 0.1 seconds to go the barrel stands 0.1
        // units behind its rest. An end time of 0 means no recoil is running.
        const float remaining = m_fRecoilEnd - GetMissionTime();
        if (remaining <= 0.0f) {
            m_fRecoilEnd = 0.0f;
            if (m_pBarrel != nullptr)
                m_pBarrel->SetPosition(m_vBarrelRest);
        } else if (m_pBarrel != nullptr) {
            m_pBarrel->SetPosition(m_vBarrelRest + RVector3(0.0f, 0.0f, -remaining));
        }
    }
    if (m_pTrueDial != nullptr) {
        m_pTrueDial->m_fValue = CLookout::TurnFraction(GetBoatHeading() + m_fYaw);
        m_pTrueDial->UpdateStrip();
    }
    // Must run before the range is chosen, because automatic mode reads the m_fTargetRange it
    // sets.
    UpdateTargetData();

    // The boat control's flag decides when there is one; the button's state serves only without
    // it.
    const bool automatic = boat != nullptr ? boat->m_bDeckGunAutoRange : m_pAutoMan->GetState() != 0;
    if (automatic)
        m_fRange = m_fTargetRange;
    else
        m_fRange = StepRange(m_fRange, m_fRangeRate, m_uShiftKeys != 0, m_fRealStep);
    // Passed on in both modes, so the boat control has the same range the dial shows.
    if (boat != nullptr)
        boat->SetDeckGunRange(m_fRange);
    m_pRangeDial->m_nValue = ClampToDial(m_fRange, m_pRangeDial->m_nLow, m_pRangeDial->m_nHigh);
    m_pReloadText->Show(boat != nullptr && boat->CanLoadDeckGun());
    char text[16];
    std::snprintf(text, sizeof text, "%d", boat != nullptr ? boat->GetDeckGunRounds() : 0);
    m_pAmmoText->SetText(text);
    SetLight();
    CStation::DoUpdate();
}

void CDeckGun::UpdateView()
{
    FollowUnit(m_pViewUnit);
    // The view is placed before the frame's work, so it keeps its own step
    // of the real-time clock.
    const float now = GetRealTime();
    float step = now - m_fViewTime;
    m_fViewTime = now;
    // Slows the time step instead of the rate, so pressing or letting go of Shift takes effect in
    // the middle of a turn.
    if (m_uShiftKeys != 0)
        step *= m_uCtrlKeys != 0 ? SHIFT_CTRL_SLOW : SHIFT_SLOW;
    m_fYaw = WrapTwoPi(m_fYaw + m_fYawRate * step);
    if (m_pMount == nullptr || m_pGun == nullptr)
        return;
    RMatrix3 train;
    train.SetRotationY(m_fYaw);
    m_pMount->SetMatrix(train);
    // Brings the world matrices up to date. The eye, lamp and camera below are placed from the
    // mount's, and would trail the training by a frame otherwise.
    m_pGun->UpdateTransform(true);
    if (m_pCradle != nullptr) {
        RMatrix3 lay;
        // The elevation is negated because a positive turn about X looks down, as EYE_TILT does.
        lay.SetRotationX(g_pSubControl != nullptr ? -g_pSubControl->GetDeckGunElevation() : 0.0f);
        m_pCradle->SetMatrix(lay);
        m_pCradle->UpdateTransform(true);
    }
    const RMatrix3& mount = m_pMount->GetWorldMatrix();
    RVector3 eye = EYE_ON_MOUNT;
    // The offset is in the mount's own axes, so it is turned first and moved to the mount's place
    // afterwards; the other order would swing the position about the world's origin.
    eye *= mount;
    eye += m_pMount->GetWorldPosition();
    if (m_pCamera != nullptr) {
        RMatrix3 look;
        look.SetRotationX(EYE_TILT);
        // The tilt is applied before the mount's matrix, so the gunner looks down relative to the
        // gun whichever way it is trained.
        look *= mount;
        m_pCamera->SetPosition(eye);
        if (m_pCamera->m_pTransform != nullptr)
            m_pCamera->m_pTransform->SetMatrix(look);
        m_pCamera->Update();
    }
    if (m_pLight != nullptr) {
        RVector3 lamp = LAMP_ON_MOUNT;
        lamp *= mount;
        m_pLight->SetPosition(lamp + m_pMount->GetWorldPosition());
    }
    if (m_pSightCamera != nullptr) {
        RMatrix3 aim;
        // The sight turns about the vertical alone: a heading of 1.0 and a yaw of 0.5 aim it at
        // 1.5 radians. It shares the eye's position but, unlike the station camera, takes neither
        // the tilt nor the mount's matrix.
        aim.SetRotationY(GetBoatHeading() + m_fYaw);
        m_pSightCamera->SetPosition(eye);
        if (m_pSightCamera->m_pTransform != nullptr)
            m_pSightCamera->m_pTransform->SetMatrix(aim);
        m_pSightCamera->Update();
    }
}

// Lays out a cross with ticks at its arms' ends and halfway along the horizontal one. For a sight
// 200 by 160 at the origin the cross runs from x 20 to 180 at y 80 and from y 32 to 128 at x 100.
// The ticks stand at x 20, 60, 140 and 180, from y 75 to 85. Fractions are cut off.
void CDeckGun::BuildCrosshair(const URect& sight, CrossLine lines[6])
{
    const float w = static_cast<float>(sight.right - sight.left);
    const float h = static_cast<float>(sight.bottom - sight.top);
    const float cx = static_cast<float>(sight.left) + w / 2.0f;
    const float cy = static_cast<float>(sight.top) + h / 2.0f;
    const float a = 0.4f * w;
    const float b = 0.3f * h;
    auto line = [](float x0, float y0, float x1, float y1) {
        return CrossLine { static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
            static_cast<int32_t>(y1) };
    };
    lines[0] = line(cx - a, cy, cx + a, cy);
    lines[1] = line(cx, cy - b, cx, cy + b);
    lines[2] = line(cx - a / 2.0f, cy - 5.0f, cx - a / 2.0f, cy + 5.0f);
    lines[3] = line(cx + a / 2.0f, cy - 5.0f, cx + a / 2.0f, cy + 5.0f);
    lines[4] = line(cx - a, cy - 5.0f, cx - a, cy + 5.0f);
    lines[5] = line(cx + a, cy - 5.0f, cx + a, cy + 5.0f);
}

void CDeckGun::DrawSight()
{
    if (g_pEngine == nullptr || !m_bHasSight)
        return;
    URect screen;
    screen.Set(0, 0, g_pEngine->m_nWidth, g_pEngine->m_nHeight);
    // The crosshair is in screen coordinates, so drawing needs the whole screen as its viewport;
    // the sight's is set again at the end.
    g_pEngine->SetViewport2D(screen);
    const URect station = m_rViewport;
    // The station's viewport is swapped for the sight's while the base draws the markers, and must
    // be put back before leaving, since other methods use it.
    m_rViewport = m_rSight;
    CStation::DoDrawPrim(STATION_MARKER_OVERLAY);
    CrossLine lines[6];
    BuildCrosshair(m_rSight, lines);
    const UColor colour = IsBoatNight() ? UColor(0, 90, 20, 255) : UColor(0, 0, 0, 255);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    for (const CrossLine& l : lines) {
        g_pEngine->AddVertex(l.x0, l.y0, 0.0f, 0.0f);
        g_pEngine->AddVertex(l.x1, l.y1, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
    m_rViewport = station;
    g_pEngine->SetViewport2D(m_rSight);
}

// Runs before each pass of the view list. The mode it leaves behind tells the after-render message
// whether the sight was drawn, and the shared detail scale is set on each path so that no pass
// inherits the sight's.
void CDeckGun::OnViewPass(int32_t pass)
{
    // The pass numbers are -1 after DoDestroyInterface, so the test for pass >= 0 keeps -1 from
    // matching.
    if (pass == m_nSightPass && pass >= 0) {
        m_nDrawMode = DRAW_SIGHT;
        if (m_pGun != nullptr)
            m_pGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
        RObject::c_fLODScale = SIGHT_DETAIL;
        return;
    }
    if (pass == m_nMainPass && pass >= 0) {
        m_nDrawMode = DRAW_MAIN;
        // The station's own scene is lit by copying the world's lighting, renewed before each draw
        // so that it follows the world's changes.
        if (m_pOwnScene != nullptr && m_pScene != nullptr)
            m_pOwnScene->CopyLighting(*m_pScene);
        if (m_pGun != nullptr)
            m_pGun->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        RObject::c_fLODScale = 1.0f;
        return;
    }
    m_nDrawMode = DRAW_OTHER;
    if (m_pGun != nullptr)
        m_pGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
    RObject::c_fLODScale = 1.0f;
}

void CDeckGun::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case SUB_MSG_DECK_GUN_FIRED:
        // Uses mission time, as DoUpdate does, so the barrel moves at the pace of the mission and
        // not of the real clock. A new shot restarts the recoil.
        m_fRecoilEnd = GetMissionTime() + RECOIL_TIME;
        return;
    case VIEW_MSG_BEFORE:
        OnViewPass(static_cast<int32_t>(param));
        return;
    case MSG_HEADING_STRIPS:
        ShowOverlay(ID_TRUE_DIAL, param != 0);
        ShowOverlay(ID_TRUE_PLATE, param != 0);
        return;
    case SCENE_MSG_AFTER_RENDER:
        // The message comes after other renders too; the mode restricts the crosshair to the
        // sight's pass.
        if (m_nDrawMode == DRAW_SIGHT)
            DrawSight();
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
    }
}

bool CDeckGun::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_SPACE:
        if (g_pSubControl != nullptr)
            g_pSubControl->FireDeckGun();
        break;
    case KEY_UP:
        m_fRangeRate = -RANGE_RATE;
        break;
    case KEY_DOWN:
        m_fRangeRate = RANGE_RATE;
        break;
    case KEY_LEFT:
        // The rate stays until the key is released, and UpdateView applies it. The training keys
        // return at once and so never reach the base, unlike the range keys and Space.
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

void CDeckGun::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        // Letting go of either range key stops the range, even if the other one is still down.
        m_fRangeRate = 0.0f;
        break;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return;
    default:
        break;
    }
    CStation::DoKeyUp(key, shift, ctrl);
}

void CDeckGun::DoControlChange(int32_t controlId)
{
    switch (controlId) {
    case ID_TRAIN_LEFT:
    case ID_TRAIN_RIGHT: {
        const float rate = controlId == ID_TRAIN_LEFT ? -TRAIN_RATE : TRAIN_RATE;
        // A change is reported for letting go as well as for pressing, so the rate follows whether
        // the button is held now.
        m_fYawRate = CLookout::IsHeld(FindControl(controlId)) ? rate : 0.0f;
        return;
    }
    case ID_RANGE_SLIDE:
        // The slide's state is a signed multiple of RANGE_RATE, so a centred slide at 0 holds the
        // range.
        if (m_pRangeSlide != nullptr)
            m_fRangeRate = static_cast<float>(m_pRangeSlide->GetState()) * RANGE_RATE;
        return;
    default:
        CStation::DoControlChange(controlId);
    }
}

void CDeckGun::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    switch (controlId) {
    case ID_AUTO_MAN: {
        const bool automatic = m_pAutoMan != nullptr && m_pAutoMan->GetState() != 0;
        // DoUpdate reads the mode from the boat control, so the button must be passed on to take
        // effect.
        if (g_pSubControl != nullptr)
            g_pSubControl->SetDeckGunAutoRange(automatic);
        SetShown(m_pRangeSlide, !automatic);
        return;
    }
    case ID_TRAIN_LEFT:
    case ID_TRAIN_RIGHT:
        m_fYawRate = 0.0f;
        return;
    case ID_RANGE_SLIDE:
        // Letting go of the slide stops the range wherever the slide was left.
        m_fRangeRate = 0.0f;
        return;
    default:
        CStation::DoControlActuate(controlId);
    }
}
