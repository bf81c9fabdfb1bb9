/*
 * Lets the player train, lay and fire the boat's machine guns, with a detailed model of the gun in
 * front of the camera. DoReadScript loads one model per mount type, and has to do so before
 * SelectGun can hang one on the boat. Keys and mouse set rates, UpdateView turns them into angles
 * for the boat, the model and the cameras, and shots come back through OnSimEvent as sound and
 * recoil that DoUpdate carries on. Some types draw in extra passes of the view list, between which
 * OnViewPass rearranges the model. DetachCurrent undoes SelectGun and has to run before the models
 * are deleted.
 */
#include "stations/CMachineGun.h"

#include <cmath>
#include <cstdio>

#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "engine/RMatrix3.h"
#include "engine/UColor.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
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
#include "systems/SWeapon.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialStrip.h"
#include "ui/IInterfaceArt.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorldEvent.h"

// How long a barrel takes to slide back after a shot, in mission time. It is shared by the barrels
// of all types and set anew by OnSimEvent for each shot of the manned gun.
float CMachineGun::c_fShotRecoil = 0.125f;

namespace {

enum : int32_t {
    ID_TRACK = 1,
    ID_RELOAD_TEXT = 2,
    ID_AMMO_TEXT = 3,
    ID_TRUE_DIAL = 12,
    ID_TILT_DIAL = 13,
    ID_TRUE_PLATE = 14,
    ID_TILT_PLATE = 15,
    ID_TARGET_CIRCLE = 16,
    ID_RANGE_TEXT = 17,
    ID_TARGET_TEXT = 18,
    ID_DAMAGE_TEXT = 19,
};

enum : uint32_t {
    KEY_ESCAPE = 1,
    KEY_Z = 44,
    KEY_COMMA = 51,
    KEY_PERIOD = 52,
    KEY_SPACE = 57,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t MSG_PITCH_STRIPS = 3203;
constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float DEGREE = 0.017453292f;
constexpr float STATION_FOV = 1.0471976f;
constexpr float ZOOM_FOV = 0.34906584f;
constexpr float SIGHT_FOV = 0.0349066f;
constexpr float SIGHT_NEAR = 5.0f;
constexpr float SIGHT_FAR = 16384.0f;
constexpr float GUN_NEAR = 0.1f;
constexpr float SIGHT_DETAIL = 0.25f;
constexpr float PITCH_RATE = 10.0f * DEGREE;
constexpr float TRAIN_RATE = 45.0f * DEGREE;
constexpr float RECOIL_TRAVEL = 0.1f;
constexpr float SINGLE_SHOT_RECOIL = 0.4f;
constexpr uint32_t LIGHT_FLAG_OFF = 0x100;
constexpr uint32_t MATERIAL_SIGHT_FLAG = 0x8000;
constexpr float SHIFT_SLOW = 0.2f;
constexpr float SHIFT_CTRL_SLOW = 0.05f;
// An offset in the axes of the gun's elevating part; UpdateView rotates it with the gun, so the
// lamp stays in the same place relative to the eye.
const RVector3 LAMP_ABOVE(0.0f, 0.3f, -0.3f);

// Indexed by mount type, so the order has to follow the MG_ values of CSubControl.
const char* const c_aModels[CMachineGun::TYPES]
    = { "Single_20mm_C30_low", "Twin_20mm_C38_low", "Single_37mm_C30_low", "Twin_20mm_21mount_low" };

float WrapTwoPi(float value)
{
    // Gives 0 up to a full turn for either sign: -1 has the floor -1, so one turn is added and
    // 5.283 comes out.
    return value - std::floor(value / TWO_PI) * TWO_PI;
}

RObject* RenderOf(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetRenderObject() : nullptr;
}

void Required(const void* member, const char* text)
{
    // The text has to name the member, because the line reported is the one in this helper,
    // whoever calls it.
    if (member == nullptr)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

RVector3 PlaceInModel(RObject* node, RObject* root)
{
    RVector3 at;
    // Sums the offsets from the node up to, but not including, the root. Rotations of the nodes
    // between are not applied, so the sum is a place in the root's axes only while those nodes are
    // unturned. A null node gives the origin.
    for (RObject* o = node; o != nullptr && o != root; o = o->GetParent())
        at += o->GetPosition();
    return at;
}

bool HasSightPasses(int32_t type)
{
    // These types get a second view through the sight. The same test decides whether the target
    // circle is shown.
    return type == CSubControl::MG_OTHER_CALIBRE;
}

bool HasMainPass(int32_t type)
{
    // These types have the gun drawn from the station's own scene in a pass of its own over the
    // main viewport.
    return type == CSubControl::MG_OTHER_CALIBRE || type == CSubControl::MG_TWIN_20MM_TYPE_XXI;
}

} // namespace

CMachineGun::CMachineGun(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("MachineGun.DSF", scene, viewport, camera)
{
    // Pitch has the opposite sign to the weapon's elevation, so -70 degrees here is 70 degrees of
    // elevation and 10 is 10 degrees of depression.
    m_fPitchMin = -70.0f * DEGREE;
    m_fPitchMax = 10.0f * DEGREE;
    m_fPitch = 0.0f;
    // Half a turn is the heading at which DetachCurrent also leaves a gun.
    m_fYaw = PI;
    m_bTargetMarker = true;
    m_bAircraftTargets = true;
    m_pViewList = AppViewList();
}

CMachineGun::~CMachineGun()
{
    // Does nothing if DoDestroyInterface has already run; otherwise it keeps the boat from being
    // left with its firing switch on.
    StopFiring();
}

CViewList* CMachineGun::AppViewList()
{
    // The cast gives null when there is no game or it is of another class, so users of the list
    // have to test it.
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim != nullptr ? sim->GetViewList() : nullptr;
}

CSimModule* CMachineGun::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CMachineGun(scene, viewport, camera);
}

const char* CMachineGun::ModelName(int32_t type)
{
    // Null for a type outside the table, as a mount may carry one.
    return type >= 0 && type < TYPES ? c_aModels[type] : nullptr;
}

int32_t CMachineGun::BarrelCount(int32_t type)
{
    return type == CSubControl::MG_TWIN_20MM || type == CSubControl::MG_TWIN_20MM_TYPE_XXI ? 2 : 1;
}

int32_t CMachineGun::FiringSound(int32_t type, float rate)
{
    // Written as a negation so that a NaN rate also counts as a single shot.
    if (!(rate > 0.0f))
        return 4;
    switch (type) {
    case CSubControl::MG_SINGLE_20MM:
        // A rate of 7.9 plays 57, a rate of 8 plays 11.
        return rate < 8.0f ? 57 : 11;
    case CSubControl::MG_OTHER_CALIBRE:
        return 59;
    default:
        return 58;
    }
}

bool CMachineGun::PitchMoves(float rate, float newPitch, bool headingFree)
{
    // Laying is free while the gun points at a clear heading or the new pitch is below
    // HIGH_ELEVATION. Over a blocked heading a negative rate is still let through, since it raises
    // the barrels away from the obstacle.
    return rate != 0.0f && (headingFree || newPitch < HIGH_ELEVATION || rate < 0.0f);
}

bool CMachineGun::HeadingMoves(float pitch, bool newHeadingFree)
{
    // The counterpart of PitchMoves: a gun raised past the limit may train through blocked
    // headings, a lower one may only enter a free heading.
    return pitch < HIGH_ELEVATION || newHeadingFree;
}

CMachineGun::GunRecord* CMachineGun::Current()
{
    // Null while no gun is manned, for a type outside the table and for a type whose model is not
    // loaded, so each caller has to test the result.
    return m_nCurrentType >= 0 && m_nCurrentType < TYPES && m_abLoaded[m_nCurrentType]
        ? &m_aGuns[m_nCurrentType]
        : nullptr;
}

void CMachineGun::LoadGun(int32_t type, const RVector3& eye, const RVector3& sight)
{
    // Fills the record of one type. The caller checks the type's range and that it is not loaded
    // yet, as the record's old object would be overwritten without being deleted.
    GunRecord& gun = m_aGuns[type];
    PPath folder;
    folder.ToSubFolder("Models");
    TPtr<RMaterialLibrary> library;
    gun.spGunModel = RNode::LoadModel(folder, c_aModels[type], library, nullptr);
    Required(gun.spGunModel.Get(), "m_spGunModel == 0");
    // The sights' white marks are drawn black against the sky.
    for (int32_t i = 0; library && i < library->GetCount(); ++i) {
        RMaterial* material = library->GetMaterial(i);
        // Both tests have to hold, so a flagged material of another colour keeps it.
        if ((material->m_uFlags & MATERIAL_SIGHT_FLAG) != 0
            && material->m_cDiffuse == UColor(255, 255, 255, 255))
            material->m_cDiffuse = UColor(0, 0, 0, 255);
    }
    gun.pGun = gun.spGunModel->CreateObject(library, 0);
    Required(gun.pGun, "m_pGun == 0");
    gun.nType = type;
    // UpdateView turns "d21" by the heading and "d22" by the elevation. Only the types from
    // MG_OTHER_CALIBRE up are searched for "d30", a sight arm that is laid apart from the barrels.
    gun.pTrain = gun.pGun->FindObject("d21");
    gun.pCradle = gun.pGun->FindObject("d22");
    gun.pSightArm = type >= CSubControl::MG_OTHER_CALIBRE ? gun.pGun->FindObject("d30") : nullptr;
    gun.nBarrels = BarrelCount(type);
    // The barrels are consecutive siblings starting at "d23". A missing one leaves a null entry,
    // which DoUpdate skips.
    RObject* barrel = gun.pGun->FindObject("d23");
    for (int32_t b = 0; b < gun.nBarrels; ++b) {
        gun.apBarrels[b] = barrel;
        // The rest position is kept because recoil is an offset from it; adding to the current
        // position would let the barrel creep.
        gun.avRest[b] = barrel != nullptr ? barrel->GetPosition() : RVector3();
        gun.afRecoilEnd[b] = 0.0f;
        barrel = barrel != nullptr ? barrel->GetNextSibling() : nullptr;
    }
    gun.vEye = eye;
    // The lower types have no separate sight point and look from the eye.
    gun.vSight = type >= CSubControl::MG_OTHER_CALIBRE ? sight : eye;
    m_abLoaded[type] = true;
}

void CMachineGun::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    if (m_pLight != nullptr && !IsBoatNight())
        m_pLight->m_uFlags |= LIGHT_FLAG_OFF;
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);

    m_bHasSight = profile.GetRect("VIEWPORT", "BinocView", &m_rSight, 1.0f);
    // The null test keeps a second reading of the script from creating these again. The station
    // owns the viewport, the camera and the scene and deletes them in DoDestroyInterface.
    if (m_bHasSight && m_pSightViewport == nullptr) {
        m_pSightViewport = new RViewport(m_rSight);
        m_pSightCamera = new RCamera();
        m_pSightCamera->SetRange(SIGHT_NEAR, SIGHT_FAR);
        m_pSightCamera->SetFieldOfView(SIGHT_FOV, m_pSightViewport);
        // Made only together with the sight, so a layout without "BinocView" has no main pass
        // either.
        m_pOwnScene = new RScene();
    }
    RVector3 eyes[5];
    for (int32_t n = 0; n < 5; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "Position%d", n + 1);
        // Used when the key is missing or its text does not parse.
        float x = -0.078f, y = 0.13f, z = -0.5f;
        char text[PROFILE_VALUE_LENGTH];
        if (profile.GetString("VIEWPORT", key, text, "", sizeof text)) {
            float a = 0.0f, b = 0.0f, c = 0.0f;
            // Parsed into temporaries and taken over only when three finite numbers are there:
            // "0.1,0.2" yields two, and the default place stays whole instead of half replaced.
            if (std::sscanf(text, "%f,%f,%f", &a, &b, &c) == 3 && std::isfinite(a) && std::isfinite(b)
                && std::isfinite(c)) {
                x = a;
                y = b;
                z = c;
            }
        }
        eyes[n] = RVector3(x, y, z);
    }
    CSubControl* boat = g_pSubControl;
    // Position1 to Position4 are the eyes of types 0 to 3, and Position5 is the sight point shared
    // by the types that have one. Two mounts of the same type share one model, which works because
    // one gun is manned at a time.
    for (int32_t i = 0; boat != nullptr && i < boat->m_nMGCnt; ++i) {
        const int32_t type = boat->GetMachineGun(i).nMountType;
        if (type >= 0 && type < TYPES && !m_abLoaded[type])
            LoadGun(type, eyes[type], eyes[4]);
    }
}

bool CMachineGun::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    // Starts the view clock at the opening, so the first UpdateView does not turn the gun by the
    // time that passed before.
    m_fLastTime = m_fViewTime = GetRealTime();
    CSubControl* boat = g_pSubControl;
    if (boat != nullptr)
        boat->SetMachineGunStationActive(true);
    m_spCursor = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    // The overlays checked by Required end the program with an error when the layout lacks them.
    // The dials and the remaining texts may be absent, and a cast also gives null for an overlay
    // of another kind.
    m_pTrackOvly = FindOverlay(ID_TRACK);
    Required(m_pTrackOvly, "m_pTrackOvly == 0");
    m_pReloadText = FindOverlay(ID_RELOAD_TEXT);
    Required(m_pReloadText, "m_pReloadText == 0");
    m_pAmmoText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_AMMO_TEXT));
    Required(m_pAmmoText, "m_pAmmoText == 0");
    m_pTargetCircle = FindOverlay(ID_TARGET_CIRCLE);
    Required(m_pTargetCircle, "m_pTargetCircle == 0");
    m_pTrueDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL));
    m_pTiltDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TILT_DIAL));
    // The strips open as the view panel has them; later changes arrive as messages in DoMessage.
    const bool heading = CLookout::HeadingStripsShown();
    const bool pitch = CLookout::PitchStripsShown();
    ShowOverlay(ID_TRUE_DIAL, heading);
    ShowOverlay(ID_TRUE_PLATE, heading);
    ShowOverlay(ID_TILT_DIAL, pitch);
    ShowOverlay(ID_TILT_PLATE, pitch);
    m_pTargetCircle->Show(false);
    m_pRangeText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TARGET_TEXT));
    m_pTargetText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_RANGE_TEXT));
    m_pDamageText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_DAMAGE_TEXT));
    if (m_pCamera != nullptr) {
        // Saved before it is replaced, for DoDestroyInterface to put back. The short near distance
        // keeps the gun, which is right in front of the eye, from being cut away.
        m_fSavedNear = m_pCamera->m_fNear;
        m_pCamera->SetRange(GUN_NEAR, m_pCamera->m_fFar);
    }
    // Comes after the overlays are looked up, since SelectGun shows the target circle for some
    // types.
    if (boat != nullptr && boat->m_nMGCnt > 0)
        SelectGun(boat->GetSelectedMachineGun());
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    return true;
}

void CMachineGun::DetachCurrent()
{
    // Has to run while m_nCurrent and m_nCurrentType still name the gun being left; both callers
    // change them afterwards.
    GunRecord* gun = Current();
    CSubControl* boat = g_pSubControl;
    if (CViewList* list = m_pViewList) {
        if (m_nSightPass >= 0)
            list->Remove(m_nSightPass);
        if (m_nMainPass >= 0)
            list->Remove(m_nMainPass);
    }
    // With -1 stored, OnViewPass no longer takes a pass for one of this gun's.
    m_nSightPass = m_nMainPass = -1;
    if (m_pTargetCircle != nullptr)
        m_pTargetCircle->Show(false);
    if (gun != nullptr && gun->pGun != nullptr) {
        // The last view pass may have left the model in the station's own scene and SelectGun hung
        // it on the boat, so it is taken out of both and its visible flag is set again.
        if (m_pOwnScene != nullptr)
            m_pOwnScene->RemoveObject(gun->pGun);
        gun->pGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
        if (boat != nullptr && gun->pGun->GetParent() != nullptr)
            boat->RemoveModelChild(gun->pGun);
        else if (gun->pGun->GetParent() != nullptr)
            gun->pGun->GetParent()->RemoveChild(gun->pGun);
    }
    // The index is checked again because the boat's count is read live. The mount's own node is
    // shown, and the gun is trained back to half a turn at its present elevation.
    if (boat != nullptr && m_nCurrent >= 0 && m_nCurrent < boat->m_nMGCnt) {
        if (RObject* mount = boat->GetMachineGun(m_nCurrent).pNode)
            mount->m_uFlags |= ROBJ_FLAG_VISIBLE;
        boat->AimMachineGun(PI, -m_fPitch);
    }
}

void CMachineGun::SelectGun(int32_t index)
{
    // Done before the test below, so choosing the gun already manned still ends the zoom.
    m_bZoom = false;
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);
    CSubControl* boat = g_pSubControl;
    if (boat == nullptr || index == m_nCurrent || index < 0 || index >= boat->m_nMGCnt)
        return;
    // The old gun goes first, while the members still describe it.
    if (m_nCurrent >= 0)
        DetachCurrent();
    m_nCurrent = index;
    const CSubControl::SMachineGun& mount = boat->GetMachineGun(index);
    m_nCurrentType = mount.nMountType;
    GunRecord* gun = Current();
    RObject* own = RenderOf(GetPlayerUnit());
    if (gun != nullptr && gun->pGun != nullptr) {
        if (mount.pNode != nullptr)
            mount.pNode->m_uFlags |= ROBJ_FLAG_VISIBLE;
        // The model becomes a child of the boat's model, so it takes the mount's place measured
        // from the boat's root, not a place in the world.
        gun->pGun->SetPosition(mount.pNode != nullptr ? PlaceInModel(mount.pNode, own) : RVector3());
        // A hidden model still does its work: UpdateView turns it and takes the camera's place
        // from it.
        if (m_nCurrentType <= CSubControl::MG_TWIN_20MM)
            gun->pGun->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
        else
            gun->pGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
        boat->AddModelChild(gun->pGun);
    }
    boat->SelectMachineGun(index);
    // Add answers the handle that OnViewPass later compares with. The sight pass shows the common
    // scene through the sight camera; the main pass shows the station's own scene with the normal
    // camera on the normal viewport.
    if (CViewList* list = m_pViewList) {
        if (HasSightPasses(m_nCurrentType) && m_pSightViewport != nullptr) {
            m_nSightPass = list->Add(m_pSightViewport, m_pScene, m_pSightCamera, 0);
            if (m_pTargetCircle != nullptr)
                m_pTargetCircle->Show(true);
        }
        if (HasMainPass(m_nCurrentType) && m_pOwnScene != nullptr)
            m_nMainPass = list->Add(m_pViewport, m_pOwnScene, m_pCamera, 0);
    } else if (HasSightPasses(m_nCurrentType) && m_pTargetCircle != nullptr) {
        m_pTargetCircle->Show(true);
    }
    SWeapon* weapon = mount.pWeapon;
    LogPrintf("*** Maching gun rate of fire: %f\n",
        weapon != nullptr ? static_cast<double>(weapon->m_fFiringRate) : 0.0);
}

void CMachineGun::DoDestroyInterface()
{
    // Firing, sound and the model's links are ended first, while the boat, the gun record and the
    // scenes they refer to still exist.
    StopFiring();
    if (m_nSoundPlay != -1 && g_pSoundCtl != nullptr)
        g_pSoundCtl->StopPlaying(m_nSoundPlay);
    m_nSoundPlay = -1;
    CSubControl* boat = g_pSubControl;
    if (m_nCurrent >= 0)
        DetachCurrent();
    m_nCurrent = m_nCurrentType = -1;
    if (boat != nullptr) {
        boat->ReleaseMachineGuns();
        boat->SetMachineGunStationActive(false);
    }
    CStation::DoDestroyInterface();
    ICmpsitr::ShowCursor(true);
    if (m_pCamera != nullptr)
        m_pCamera->SetRange(m_fSavedNear, m_pCamera->m_fFar);
    // The scene may still point at the sight camera from its last pass; it gets the normal one
    // back before the sight camera is deleted.
    if (m_pScene != nullptr && m_pScene->m_pCamera == m_pSightCamera)
        m_pScene->m_pCamera = m_pCamera;
    delete m_pSightCamera;
    m_pSightCamera = nullptr;
    delete m_pSightViewport;
    m_pSightViewport = nullptr;
    delete m_pOwnScene;
    m_pOwnScene = nullptr;
    // The scale is static and so applies to every object; a sight pass may have left it at 0.25.
    RObject::c_fLODScale = 1.0f;
    for (GunRecord& gun : m_aGuns) {
        // The object goes before the model it was created from.
        delete gun.pGun;
        gun.pGun = nullptr;
        gun.spGunModel.Release();
    }
    // Cleared so that Current answers null from here on and the next DoReadScript loads the models
    // again.
    for (bool& loaded : m_abLoaded)
        loaded = false;
    m_pTrackOvly = m_pReloadText = m_pTargetCircle = nullptr;
    m_pAmmoText = nullptr;
    m_pTrueDial = m_pTiltDial = nullptr;
}

void CMachineGun::StartFiring()
{
    // This is the trigger only. Sound and recoil wait for the weapon's own fired events in
    // OnSimEvent.
    m_bFiring = true;
    if (g_pSubControl != nullptr)
        g_pSubControl->SetMachineGunFiring(true);
}

void CMachineGun::StopFiring()
{
    // Makes repeated calls harmless, as keys, mouse, closing and the destructor may each call this
    // for the same burst.
    if (!m_bFiring)
        return;
    m_bFiring = false;
    if (g_pSubControl != nullptr)
        g_pSubControl->SetMachineGunFiring(false);
}

void CMachineGun::DoUpdate()
{
    CSubControl* boat = g_pSubControl;
    // A diving boat cannot keep its guns manned, so the change to the navigation station is
    // requested on each update until it happens.
    if (boat != nullptr && boat->IsDiving() && g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_NAVIGATION);
    if (m_bMouseLook)
        CLookout::ApplyMouseLook(*this);
    SWeapon* weapon = boat != nullptr && m_nCurrent >= 0 ? boat->GetMachineGun(m_nCurrent).pWeapon : nullptr;
    // The running sound follows the weapon's own flag rather than the trigger, so it also ends
    // when the weapon stops while the trigger is held.
    const bool firing = weapon != nullptr && (weapon->GetFlags() & WEAPON_FLAG_FIRING) != 0;
    if (!firing && m_nSoundPlay != -1) {
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->StopPlaying(m_nSoundPlay);
        m_nSoundPlay = -1;
    }
    int32_t inGuns = 0, inStore = 0;
    if (boat != nullptr)
        boat->GetMachineGunAmmo(&inGuns, &inStore);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", inGuns, inStore);
    if (m_pAmmoText != nullptr)
        m_pAmmoText->SetText(text);
    if (m_pReloadText != nullptr)
        m_pReloadText->Show(boat != nullptr && boat->IsMachineGunWaiting());
    CStation::DoUpdate();

    if (GunRecord* gun = Current()) {
        const float now = GetMissionTime();
        for (int32_t b = 0; b < gun->nBarrels; ++b) {
            RObject* barrel = gun->apBarrels[b];
            if (barrel == nullptr)
                continue;
            // The barrel jumps back by RECOIL_TRAVEL at the shot and slides home in proportion to
            // the time left: with 0.05 left of 0.125 it stands 0.1 x 0.4 = 0.04 behind its rest
            // position. An end time of 0 marks a barrel at rest.
            const float remaining = gun->afRecoilEnd[b] - now;
            if (gun->afRecoilEnd[b] != 0.0f && remaining > 0.0f && c_fShotRecoil > 0.0f) {
                barrel->SetPosition(
                    gun->avRest[b] + RVector3(0.0f, 0.0f, -RECOIL_TRAVEL * remaining / c_fShotRecoil));
            } else {
                gun->afRecoilEnd[b] = 0.0f;
                barrel->SetPosition(gun->avRest[b]);
            }
        }
    }
    if (m_pTrueDial != nullptr) {
        // The gun's heading is relative to the boat, and the sum may pass a full turn: 5 + 3 = 8
        // radians is 1.273 turns and shows as 0.273.
        m_pTrueDial->m_fValue = CLookout::TurnFraction(GetBoatHeading() + m_fYaw);
        m_pTrueDial->UpdateStrip();
    }
    if (m_pTiltDial != nullptr) {
        // A level gun gives 0.25; the pitch limits of -70 and 10 degrees give about 0.66 and 0.19.
        m_pTiltDial->m_fValue = 0.25f - (m_fPitch / 1.48353f) * 0.5f;
        m_pTiltDial->UpdateStrip();
    }
    if (m_pLight != nullptr) {
        // Set anew on each update, so the lamp follows nightfall and dawn while the station is
        // open.
        if (IsBoatNight())
            m_pLight->m_uFlags &= ~LIGHT_FLAG_OFF;
        else
            m_pLight->m_uFlags |= LIGHT_FLAG_OFF;
    }
}

void CMachineGun::UpdateView()
{
    // The view is placed before the frame's work: it keeps its own step of
    // the real-time clock.
    const float now = GetRealTime();
    float step = now - m_fViewTime;
    m_fViewTime = now;
    // Scaling the step slows both axes alike. Training by key at 45 degrees a second drops to 9
    // with Shift and to 2.25 with Shift and Ctrl; Ctrl alone changes nothing.
    if (m_uShiftKeys != 0)
        step *= m_uCtrlKeys != 0 ? SHIFT_CTRL_SLOW : SHIFT_SLOW;
    FollowUnit(m_pViewUnit);
    CSubControl* boat = g_pSubControl;
    // Without a boat nothing stands in the way, so each heading counts as free.
    auto free = [boat](float heading) { return boat == nullptr || boat->CanTrainMachineGun(heading); };

    const float newPitch = std::fmin(std::fmax(m_fPitch + m_fPitchRate * step, m_fPitchMin), m_fPitchMax);
    // The test gets the pitch before clamping, while the value stored is the clamped one.
    if (PitchMoves(m_fPitchRate, m_fPitch + m_fPitchRate * step, free(m_fYaw)))
        m_fPitch = newPitch;
    if (m_fYawRate != 0.0f) {
        const float heading = WrapTwoPi(m_fYaw + m_fYawRate * step);
        // Uses the pitch just set above, so raising the gun past the limit frees the training in
        // the same frame.
        if (HeadingMoves(m_fPitch, free(heading)))
            m_fYaw = heading;
    }
    // The sign is turned because the boat counts elevation upward.
    if (boat != nullptr && m_nCurrent >= 0)
        boat->AimMachineGun(m_fYaw, -m_fPitch);

    GunRecord* gun = Current();
    if (gun == nullptr || gun->pTrain == nullptr || gun->Elevating() == nullptr)
        return;
    RMatrix3 train;
    train.SetRotationY(m_fYaw);
    gun->pTrain->SetMatrix(train);
    RMatrix3 lay;
    lay.SetRotationX(m_fPitch);
    // With a sight arm, the sight follows the player's pitch at once while the cradle takes the
    // elevation the weapon really has, so the two may differ. Without a weapon both use the
    // player's pitch.
    if (gun->pSightArm != nullptr) {
        gun->pSightArm->SetMatrix(lay);
        SWeapon* weapon = boat != nullptr ? boat->GetMachineGun(m_nCurrent).pWeapon : nullptr;
        RMatrix3 barrels;
        barrels.SetRotationX(weapon != nullptr ? -weapon->GetElevation() : m_fPitch);
        if (gun->pCradle != nullptr)
            gun->pCradle->SetMatrix(barrels);
    } else if (gun->pCradle != nullptr) {
        gun->pCradle->SetMatrix(lay);
    }
    // The world matrix and position read below are those of the new angles only after this.
    gun->pGun->UpdateTransform(true);
    RObject* elevating = gun->Elevating();
    const RMatrix3& world = elevating->GetWorldMatrix();
    const RVector3& at = elevating->GetWorldPosition();
    // The eye is an offset in the elevating part's axes: it is rotated first and then added to the
    // part's world position, so the view swings with the gun. The sight and the lamp below are
    // placed the same way.
    RVector3 eye = gun->vEye;
    eye *= world;
    if (m_pCamera != nullptr) {
        m_pCamera->SetPosition(at + eye);
        if (m_pCamera->m_pTransform != nullptr)
            m_pCamera->m_pTransform->SetMatrix(world);
        m_pCamera->Update();
    }
    if (m_pSightCamera != nullptr) {
        RVector3 sight = gun->vSight;
        sight *= world;
        m_pSightCamera->SetPosition(at + sight);
        if (m_pSightCamera->m_pTransform != nullptr)
            m_pSightCamera->m_pTransform->SetMatrix(world);
        m_pSightCamera->Update();
    }
    if (m_pLight != nullptr) {
        RVector3 lamp = gun->vEye + LAMP_ABOVE;
        lamp *= world;
        m_pLight->SetPosition(at + lamp);
    }
}

void CMachineGun::OnSimEvent(const SWorldEvent* event)
{
    CSubControl* boat = g_pSubControl;
    if (event != nullptr && event->m_nKind == WORLD_EVENT_WEAPON_FIRED && boat != nullptr
        && m_nCurrent >= 0) {
        const auto* shot = static_cast<const SLaunchRecord*>(event->m_pPayload);
        auto* weapon = static_cast<SWeapon*>(event->m_pOther);
        // The event may leave the weapon out; the launch record then supplies it.
        if (weapon == nullptr && shot != nullptr)
            weapon = shot->pWeapon;
        GunRecord* gun = Current();
        // Shots by other weapons are reported here too and must not move this gun or start its
        // sound.
        if (weapon != nullptr && weapon == boat->GetMachineGun(m_nCurrent).pWeapon && gun != nullptr) {
            const float rate = weapon->m_fFiringRate;
            // No usable rate means single shots: the sound is played for each one and the recoil
            // takes a fixed time. This also keeps the division below from a zero rate.
            if (!(rate > 0.0f) || !std::isfinite(rate)) {
                if (g_pSoundCtl != nullptr)
                    g_pSoundCtl->Play(FiringSound(m_nCurrentType, 0.0f), 0);
                c_fShotRecoil = SINGLE_SHOT_RECOIL;
            } else {
                // One sound runs for the whole burst, until DoUpdate stops it. A failed Play is
                // kept as -1, so the next shot tries again.
                if (m_nSoundPlay == -1 && g_pSoundCtl != nullptr) {
                    const int32_t id = g_pSoundCtl->Play(FiringSound(m_nCurrentType, rate), 0);
                    m_nSoundPlay = id > 0 ? id : -1;
                }
                // Nine tenths of the interval between shots, so the barrel is home before the
                // next: a rate of 8 gives 0.1125 of 0.125.
                c_fShotRecoil = 0.9f / rate;
            }
            // A shot naming a barrel the gun does not have moves none.
            const int32_t barrel = shot != nullptr ? shot->uTube : 0;
            if (barrel < gun->nBarrels)
                gun->afRecoilEnd[barrel] = GetMissionTime() + c_fShotRecoil;
        }
    }
    CStation::OnSimEvent(event);
}

void CMachineGun::DrawSight()
{
    if (g_pEngine == nullptr || !m_bHasSight)
        return;
    URect screen;
    screen.Set(0, 0, g_pEngine->m_nWidth, g_pEngine->m_nHeight);
    // The sight's rectangle is in screen coordinates, so the cross is drawn with the whole screen
    // as viewport; the sight's own viewport is set again at the end.
    g_pEngine->SetViewport2D(screen);
    const float w = static_cast<float>(m_rSight.right - m_rSight.left);
    const float h = static_cast<float>(m_rSight.bottom - m_rSight.top);
    const float cx = static_cast<float>(m_rSight.left) + w / 2.0f;
    const float cy = static_cast<float>(m_rSight.top) + h / 2.0f;
    // Each arm covers 0.4 of the side from the centre. A sight 200 wide starting at 100 has its
    // centre at 200 and the line from 120 to 280.
    const float a = 0.4f * w, b = 0.4f * h;
    const UColor colour = IsBoatNight() ? UColor(0, 90, 20, 255) : UColor(0, 0, 0, 255);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    g_pEngine->AddVertex(static_cast<int32_t>(cx - a), static_cast<int32_t>(cy), 0.0f, 0.0f);
    g_pEngine->AddVertex(static_cast<int32_t>(cx + a), static_cast<int32_t>(cy), 0.0f, 0.0f);
    g_pEngine->AddVertex(static_cast<int32_t>(cx), static_cast<int32_t>(cy - b), 0.0f, 0.0f);
    g_pEngine->AddVertex(static_cast<int32_t>(cx), static_cast<int32_t>(cy + b), 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
    g_pEngine->SetViewport2D(m_rSight);
}

void CMachineGun::OnViewPass(int32_t pass)
{
    // Runs before a view is drawn and sets the state that view needs. The detail scale and the
    // model's flag outlast the pass, so each branch sets them itself.
    GunRecord* gun = Current();
    RObject* model = gun != nullptr ? gun->pGun : nullptr;
    // The handle is tested too, because -1 stands for no pass.
    if (pass == m_nSightPass && pass >= 0) {
        // Mode 1 is what makes DoMessage draw the cross once this view has been rendered.
        m_nDrawMode = 1;
        if (model != nullptr) {
            if (m_pOwnScene != nullptr)
                m_pOwnScene->RemoveObject(model);
            model->m_uFlags |= ROBJ_FLAG_VISIBLE;
        }
        RObject::c_fLODScale = SIGHT_DETAIL;
        return;
    }
    if (pass == m_nMainPass && pass >= 0) {
        m_nDrawMode = 2;
        // The station's scene has no lighting of its own to follow the day, so it takes over that
        // of the common scene before the gun is drawn.
        if (m_pOwnScene != nullptr && m_pScene != nullptr)
            m_pOwnScene->CopyLighting(*m_pScene);
        if (model != nullptr) {
            model->m_uFlags &= ~ROBJ_FLAG_VISIBLE;
            if (m_pOwnScene != nullptr)
                m_pOwnScene->AddObject(model);
        }
        RObject::c_fLODScale = 1.0f;
        return;
    }
    // Other views of the two types with extra passes: the model goes back to the boat's scene
    // alone. The remaining types keep the visibility SelectGun gave them.
    if (m_nCurrentType == CSubControl::MG_OTHER_CALIBRE
        || m_nCurrentType == CSubControl::MG_TWIN_20MM_TYPE_XXI) {
        m_nDrawMode = 0;
        if (model != nullptr) {
            model->m_uFlags |= ROBJ_FLAG_VISIBLE;
            if (m_pOwnScene != nullptr)
                m_pOwnScene->RemoveObject(model);
        }
        RObject::c_fLODScale = 1.0f;
    }
}

void CMachineGun::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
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
    case VIEW_MSG_BEFORE:
        OnViewPass(static_cast<int32_t>(param));
        return;
    case SCENE_MSG_AFTER_RENDER:
        // Drawn after the render so that the cross lies over the picture, and only for the sight's
        // pass, as the message also follows the others.
        if (m_nDrawMode == 1)
            DrawSight();
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
    }
}

bool CMachineGun::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    CSubControl* boat = g_pSubControl;
    const int32_t count = boat != nullptr ? boat->m_nMGCnt : 0;
    switch (key) {
    case KEY_ESCAPE:
        // Esc is used up only when it ends mouse-look; otherwise the base class gets it.
        if (!m_bMouseLook)
            break;
        m_bMouseLook = false;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->ReleaseCapture();
        CLookout::EndMouseLook(*this);
        return true;
    case KEY_Z:
        // The type with a sight view of its own has no zoom.
        if (m_nCurrentType != CSubControl::MG_OTHER_CALIBRE) {
            m_bZoom = !m_bZoom;
            if (m_pCamera != nullptr)
                m_pCamera->SetFieldOfView(m_bZoom ? ZOOM_FOV : STATION_FOV, m_pViewport);
        }
        break;
    case KEY_COMMA:
        // Steps round the ends: with three guns, 0 goes to 2. With a single gun the index stays
        // the same and SelectGun merely resets the zoom.
        if (count > 0)
            SelectGun(m_nCurrent <= 0 ? count - 1 : m_nCurrent - 1);
        break;
    case KEY_PERIOD:
        StopFiring();
        if (count > 0)
            SelectGun(m_nCurrent >= count - 1 ? 0 : m_nCurrent + 1);
        break;
    case KEY_SPACE:
        StartFiring();
        break;
    case KEY_UP:
        // The rate stays set until DoKeyUp clears it; UpdateView does the turning, so the speed
        // does not depend on key repeat.
        m_fPitchRate = PITCH_RATE;
        return true;
    case KEY_DOWN:
        m_fPitchRate = -PITCH_RATE;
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

void CMachineGun::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_SPACE:
        StopFiring();
        break;
    case KEY_UP:
    case KEY_DOWN:
        // The base class does not see this release, so the rates it might have to stop are cleared
        // here.
        m_fHeightRate = m_fPitchRate = m_fDistanceRate = 0.0f;
        return;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return;
    default:
        break;
    }
    CStation::DoKeyUp(key, shift, ctrl);
}

void CMachineGun::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (button == 1) {
        m_bMouseLook = !m_bMouseLook;
        if (m_bMouseLook) {
            // The capture is paired with ReleaseCapture below and in the Esc branch of DoKeyDown.
            if (g_pCmpsitr != nullptr && m_pTrackOvly != nullptr)
                g_pCmpsitr->CaptureMouse(m_pTrackOvly);
            ICmpsitr::ShowCursor(false);
        } else {
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->ReleaseCapture();
            CLookout::EndMouseLook(*this);
        }
        return;
    }
    // With mouse-look on, the left button is the trigger and further buttons are ignored; clicks
    // reach the base class only while it is off.
    if (button == 0 && m_bMouseLook) {
        StartFiring();
        return;
    }
    if (!m_bMouseLook)
        CStation::DoMouseDown(pt, button, shift, ctrl);
}

void CMachineGun::DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // The release counts as letting go of the trigger only in mouse-look, matching DoMouseDown.
    if (button == 0 && m_bMouseLook) {
        StopFiring();
        return;
    }
    CStation::DoMouseUp(pt, button, shift, ctrl);
}

void CMachineGun::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // Letting go of an overlay stops the training, whichever overlay and button it was.
    m_fYawRate = 0.0f;
    CStation::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

void CMachineGun::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (m_spCursor)
        ICmpsitr::SetCursor(m_spCursor.Get(), 1, 1, nullptr, nullptr, false);
    CStation::DoOverlayHover(overlay, entering);
}

void CMachineGun::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    CStation::DoControlActuate(controlId);
}
