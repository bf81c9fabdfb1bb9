/*
 * Steers an orbiting camera through the yaw, height, distance and rates it shares with the station
 * base class. Follow switches the camera to another unit and sets its distance; ApplyLimits then
 * derives the height range from that unit, and DoUpdate renews the range ahead of the base update
 * because a boat may dive or surface meanwhile. Keys, mouse and controls set rates rather than
 * positions. World events move the camera off a torpedo that has hit or a unit that goes away.
 * Three statics carry the view from one instance to the next and into the saved game.
 */
#include "stations/CExternal.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStateStream.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CLookout.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

// Radians: minus a quarter turn. These three starting values are repeated in ResetStatics, so a
// change here has to be made there too.
float CExternal::c_fHeading = -1.5707964f;
float CExternal::c_fElevation = 15.0f;
float CExternal::c_fDistance = 75.0f;

namespace {

enum : int32_t {
    ID_TURN_LEFT = 10,
    ID_TURN_RIGHT = 11,
    ID_BEARING_DIAL = 12,
    ID_TILT_DIAL = 13,
    ID_BEARING_PLATE = 14,
    ID_TILT_PLATE = 15,
};

enum : uint32_t {
    KEY_ESCAPE = 1,
    KEY_L = 38,
    KEY_COMMA = 51,
    KEY_PERIOD = 52,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t MSG_PITCH_STRIPS = 3203;
constexpr int32_t MSG_NEXT_TORPEDO = 3207;
constexpr int32_t MSG_OWN_BOAT = 3208;
constexpr int32_t MSG_NEXT_SHIP = 3209;
constexpr int32_t MSG_PREVIOUS_SHIP = 3210;
// Three floats of four bytes: heading, elevation, distance.
constexpr int32_t BLOCK_SIZE = 12;
constexpr float PI = 3.1415927f;
// Radians, 60 degrees.
constexpr float STATION_FOV = 1.0471976f;
constexpr float FAR = 16384.0f;
constexpr float SURFACED_NEAR = 10.0f;
constexpr float SUBMERGED_NEAR = 1.0f;
constexpr float HEIGHT_LIMIT = 40.0f;
constexpr float SURFACED_LOW = 20.0f;
constexpr float BELOW_SURFACE = 5.0f;
constexpr float TORPEDO_DISTANCE = 40.0f;
constexpr float TORPEDO_DISTANCE_MAX = 140.0f;
constexpr float TORPEDO_HEIGHT = -5.0f;
constexpr float SHIP_DISTANCE_MIN = 50.0f;
constexpr float SHIP_DISTANCE_MAX = 200.0f;
// The saved camera's height and distance are held within what any followed
// object allows.
constexpr float SAVED_HEIGHT_MIN = -40.0f;
constexpr float SAVED_DISTANCE_MIN = 40.0f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);

bool IsShipOrSubmarine(uint32_t category)
{
    category &= UNIT_CAT_MASK;
    return category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE;
}

// A NaN comes out as lo, because fmax returns its other argument. With hi below lo the result is
// hi, so callers whose limits can cross have to order them first.
float Clamp(float v, float lo, float hi)
{
    return std::fmin(std::fmax(v, lo), hi);
}

} // namespace

CExternal::CExternal(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("External.DSF", scene, viewport, camera)
{
    m_fYaw = c_fHeading;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    m_fHeightMin = -20.0f;
}

// Yaw and height outlive the instance here, for the next constructor and for SaveState. The
// distance is not copied back: c_fDistance stays the distance that Follow gives the player's boat.
CExternal::~CExternal()
{
    c_fHeading = m_fYaw;
    c_fElevation = m_fHeight;
}

void CExternal::ResetStatics()
{
    c_fHeading = -1.5707964f;
    c_fElevation = 15.0f;
    c_fDistance = 75.0f;
}

CSimModule* CExternal::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CExternal(scene, viewport, camera);
}

void CExternal::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(STATION_FOV, m_pViewport);
}

bool CExternal::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    m_fLastTime = GetRealTime();
    m_vEyeOffset = EYE_OFFSET;
    m_nViewMode = STATION_VIEW_ORBIT;
    // The cast gives null for an overlay that is absent or of another type, and DoUpdate tests
    // both pointers before it uses them.
    m_pBearingDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_BEARING_DIAL));
    m_pTiltDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TILT_DIAL));
    const bool heading = CLookout::HeadingStripsShown();
    const bool pitch = CLookout::PitchStripsShown();
    ShowOverlay(ID_BEARING_DIAL, heading);
    ShowOverlay(ID_BEARING_PLATE, heading);
    ShowOverlay(ID_TILT_DIAL, pitch);
    ShowOverlay(ID_TILT_PLATE, pitch);
    m_bTargetMarker = IsViewLocked();
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(1);
    // The view starts on the station's own unit unless one is followed already. Follow is not
    // called here, so the distance stays as the constructor took it from c_fDistance.
    if (m_pFollowUnit == nullptr)
        m_pFollowUnit = m_pViewUnit;
    // The constructor's height has not been checked against the unit yet: the default 15 becomes
    // 20 over a surfaced boat.
    ApplyLimits();
    return true;
}

void CExternal::DoDestroyInterface()
{
    // Mouse look may still be on when the view closes, and it hides the cursor.
    ICmpsitr::ShowCursor(true);
    m_bFollowingTorpedo = false;
    CStation::DoDestroyInterface();
}

// Compares addresses with the current tracks and does not look into the unit. A torpedo whose
// track is gone therefore no longer counts as one, and ApplyLimits and Follow then treat it like
// any other unit.
bool CExternal::IsTrackedTorpedo(const SUnit* unit)
{
    if (unit == nullptr || g_pSubControl == nullptr)
        return false;
    for (int32_t i = 0; i < g_pSubControl->GetTrackCount(); ++i)
        if (g_pSubControl->GetTrack(i).pTorpedo == unit)
            return true;
    return false;
}

void CExternal::ApplyLimits()
{
    SUnit* unit = m_pFollowUnit;
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    // The widest range, -40 to 40, stands for a torpedo and for a unit without a physics body; the
    // camera's near and far distances are left as they were for these.
    m_fHeightMin = -HEIGHT_LIMIT;
    m_fHeightMax = HEIGHT_LIMIT;
    if (body != nullptr && !IsTrackedTorpedo(unit)) {
        // Only a submarine's body says whether it is up; a ship always is,
        // and the camera looks at her from above the water.
        const bool submarine = (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE;
        if (!submarine || (body->GetFlags() & OBJ_FLAG_SURFACED) != 0) {
            m_fHeightMin = SURFACED_LOW;
            if (m_pCamera != nullptr)
                m_pCamera->SetRange(SURFACED_NEAR, FAR);
        } else {
            // Under water the camera stays at least 5 m below the surface.
            const float depth = -static_cast<float>(body->GetGeoPosition(true).GetHeight());
            // The height counts from the followed boat, so at 30 m depth the limit is 25, and at 3
            // m it is -2, below the boat. From 45 m down the general limit of 40 applies. A depth
            // that is not finite leaves the limit at 40.
            if (!g_bFullCameraElevation && std::isfinite(depth))
                m_fHeightMax = std::fmin(HEIGHT_LIMIT, depth - BELOW_SURFACE);
            if (m_pCamera != nullptr)
                m_pCamera->SetRange(SUBMERGED_NEAR, FAR);
        }
    }
    // The upper limit can fall below the lower one, for example -45 against -40 when the body's
    // height is 40 without the surfaced flag. Raising it to the lower limit for the clamp makes
    // the height -40 then.
    m_fHeight = Clamp(m_fHeight, m_fHeightMin, std::fmax(m_fHeightMin, m_fHeightMax));
}

// Null means the player's boat; without a player either, nothing changes. The unit becomes both
// the viewed and the followed one, so the station and this class work on the same object.
// ApplyLimits comes last since it reads m_pFollowUnit.
void CExternal::Follow(SUnit* unit)
{
    SUnit* player = GetPlayerUnit();
    if (unit == nullptr)
        unit = player;
    if (unit == nullptr)
        return;
    m_pViewUnit = m_pFollowUnit = unit;
    // The sea, the sky and their light go with the camera's object: round
    // a ship 20 km from the boat they would otherwise stay round the boat.
    if (g_pREnviroMgr != nullptr)
        g_pREnviroMgr->m_pFocusUnit = unit;
    if (unit == player) {
        m_fDistance = c_fDistance;
    } else {
        SObject* body = unit->GetPhysicsObject();
        RObject* model = body != nullptr ? body->GetRenderObject() : nullptr;
        if (model != nullptr) {
            // Starting from zeros, a box that is not filled in gives an extent of 0, which the
            // test below rejects; the distance then stays as it was until the clamp.
            float box[6] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
            model->GetBoundingBox(box);
            const float extent = 1.2f * (box[1] - box[0]);
            if (std::isfinite(extent) && extent > 0.0f)
                m_fDistance = extent;
        }
        // The fixed torpedo distance replaces whatever the bounding box gave.
        if (IsTrackedTorpedo(unit)) {
            m_fDistance = TORPEDO_DISTANCE;
            m_fDistanceMin = TORPEDO_DISTANCE;
            m_fDistanceMax = TORPEDO_DISTANCE_MAX;
        } else {
            m_fDistanceMin = SHIP_DISTANCE_MIN;
            m_fDistanceMax = SHIP_DISTANCE_MAX;
        }
        // A narrow ship's beam would put the camera inside its limits'
        // near end: it starts within them.
        m_fDistance = Clamp(m_fDistance, m_fDistanceMin, m_fDistanceMax);
    }
    ApplyLimits();
}

SUnit* CExternal::Cycle(const std::vector<SUnit*>& list, SUnit* current, int32_t direction)
{
    if (list.empty())
        return nullptr;
    const auto at = std::find(list.begin(), list.end(), current);
    if (at == list.end())
        return list.front();
    const int32_t n = static_cast<int32_t>(list.size());
    const int32_t i = static_cast<int32_t>(at - list.begin());
    const int32_t step = direction > 0 ? 1 : (direction < 0 ? -1 : 0);
    // Adding n keeps the remainder from going negative: in a list of three, stepping back from
    // index 0 gives (0 - 1 + 3) % 3 = 2, the last entry.
    return list[static_cast<size_t>((i + step + n) % n)];
}

// A contact counts when it is in sight, its type is known and the category held by the contact,
// not by the unit, is a ship or submarine. The player's boat is skipped in the loop so that it
// can't appear twice.
void CExternal::ShipList(std::vector<SUnit*>* list)
{
    list->clear();
    SUnit* player = GetPlayerUnit();
    SPlot* plot = player != nullptr ? player->GetPlot() : nullptr;
    if (plot != nullptr) {
        for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext()) {
            if (!c->IsVisualContact() || (c->m_uFlags & CONTACT_TYPE_KNOWN) == 0)
                continue;
            uint32_t category = 0;
            c->GetCategory(&category);
            SUnit* unit = c->GetUnit();
            if (unit != nullptr && unit != player && IsShipOrSubmarine(category))
                list->push_back(unit);
        }
    }
    // With the boat last, stepping on from the final ship returns to the boat and then to the
    // first ship. With no ship in sight the list stays empty and NextShip leaves the camera where
    // it is.
    if (!list->empty() && player != nullptr)
        list->push_back(player);
}

void CExternal::TorpedoList(std::vector<SUnit*>* list)
{
    list->clear();
    if (g_pSubControl == nullptr)
        return;
    for (int32_t i = 0; i < g_pSubControl->GetTrackCount(); ++i)
        if (SUnit* torpedo = g_pSubControl->GetTrack(i).pTorpedo)
            list->push_back(torpedo);
}

void CExternal::NextShip(int32_t direction)
{
    std::vector<SUnit*> list;
    ShipList(&list);
    if (SUnit* next = Cycle(list, m_pFollowUnit, direction))
        Follow(next);
}

void CExternal::NextTorpedo(int32_t direction)
{
    std::vector<SUnit*> list;
    TorpedoList(&list);
    // Cycle would return null for an empty list, and Follow would take that as a request for the
    // player's boat.
    if (list.empty())
        return;
    // A camera above -5 is lowered to it, while one already deeper, say at -20, keeps its height.
    // The torpedo limits of -40 to 40 that Follow applies leave either value alone.
    if (m_fHeight > TORPEDO_HEIGHT)
        m_fHeight = TORPEDO_HEIGHT;
    Follow(Cycle(list, m_pFollowUnit, direction));
}

void CExternal::DoUpdate()
{
    SUnit* player = GetPlayerUnit();
    // Renewed on each update, since a track can end without any call to Follow.
    m_bFollowingTorpedo = m_pFollowUnit != player && IsTrackedTorpedo(m_pFollowUnit);
    // Has to come before the station's update, so that this works with limits matching the unit's
    // present depth.
    ApplyLimits();
    CStation::DoUpdate();
    if (m_bMouseLook && g_pMouse != nullptr) {
        UPoint delta { 0, 0 };
        g_pMouse->GetDelta(&delta);
        float heading = 0.0f;
        CLookout::MouseLookRates(delta.x, delta.y, &heading, nullptr);
        m_fYawRate = -heading;
        // 40 units of mouse movement give a rate of 10; from 80 on it stays at 20. Moving against
        // the sign of delta.y makes the height rise.
        m_fHeightRate = Clamp(static_cast<float>(delta.y) * -0.25f, -20.0f, 20.0f);
        // Putting the pointer back in the middle keeps it from running into a screen edge during a
        // long turn.
        if (g_pEngine != nullptr)
            g_pMouse->SetPosition(UPoint { g_pEngine->m_nWidth / 2, g_pEngine->m_nHeight / 2 });
    }
    if (g_pSoundCtl != nullptr) {
        int32_t environment = 0;
        // The torpedo test comes first, so a torpedo followed under water gives 2 and not 1.
        if (m_bFollowingTorpedo)
            environment = 2;
        else if (m_pCamera != nullptr && m_pCamera->GetWorldPosition().y < 0.0f)
            environment = 1;
        g_pSoundCtl->SetEnvironment(environment);
    }
    if (m_pBearingDial != nullptr) {
        // The dial is fed the yaw plus half a turn: the default yaw of -1.57 is passed on as
        // +1.57.
        m_pBearingDial->m_fValue = CLookout::TurnFraction(m_fYaw + PI);
        m_pBearingDial->UpdateStrip();
    }
    if (m_pTiltDial != nullptr) {
        // The angle whose tangent is height over distance: 15 over 75 gives about 0.2 radians, or
        // 11 degrees. A negative height gives a negative angle.
        const float pitch = std::atan2(m_fHeight, m_fDistance);
        m_pTiltDial->m_fValue = CLookout::TiltFraction(pitch);
        m_pTiltDial->UpdateStrip();
    }
    m_bTargetMarker = IsViewLocked();
}

// Changes the followed unit before the station handles the event, so the base class already finds
// the new one in m_pFollowUnit.
void CExternal::OnSimEvent(const SWorldEvent* event)
{
    if (event != nullptr && m_pFollowUnit != nullptr) {
        switch (event->m_nKind) {
        case WORLD_EVENT_UNIT_HIT:
            // In a hit the torpedo is m_pOther and the unit it struck is m_pSubject. Once the
            // camera has gone to the struck unit, a later event about the torpedo no longer
            // matches m_pFollowUnit.
            if (event->m_pOther == m_pFollowUnit && IsTrackedTorpedo(m_pFollowUnit))
                Follow(event->m_pSubject);
            break;
        case WORLD_EVENT_UNIT_DESTROYED:
            if (event->m_pSubject == m_pFollowUnit && IsTrackedTorpedo(m_pFollowUnit))
                Follow(nullptr);
            break;
        case WORLD_EVENT_UNIT_LEAVES:
            // Applies to any followed unit, not just torpedoes: the camera must not hold on to a
            // unit that leaves the world.
            if (event->m_pSubject == m_pFollowUnit)
                Follow(nullptr);
            break;
        default:
            break;
        }
    }
    CStation::OnSimEvent(event);
}

void CExternal::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case MSG_HEADING_STRIPS:
        ShowOverlay(ID_BEARING_DIAL, param != 0);
        ShowOverlay(ID_BEARING_PLATE, param != 0);
        return;
    case MSG_PITCH_STRIPS:
        ShowOverlay(ID_TILT_DIAL, param != 0);
        ShowOverlay(ID_TILT_PLATE, param != 0);
        return;
    case MSG_NEXT_TORPEDO:
        NextTorpedo(1);
        return;
    case MSG_OWN_BOAT:
        Follow(nullptr);
        return;
    case MSG_NEXT_SHIP:
        NextShip(1);
        return;
    case MSG_PREVIOUS_SHIP:
        NextShip(-1);
        return;
    default:
        CStation::DoMessage(source, id, param, extra);
    }
}

bool CExternal::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_ESCAPE:
        // Escape is used up here just while mouse look is on; otherwise it goes on to the station.
        if (!m_bMouseLook)
            break;
        m_bMouseLook = false;
        CLookout::EndMouseLook(*this);
        // DoUpdate stops writing this rate once mouse look is off, so the last movement's value
        // has to be cleared.
        m_fHeightRate = 0.0f;
        return true;
    // Reported as handled without any effect, so the key does not reach the station.
    case KEY_L:
        return true;
    case KEY_COMMA:
        if (ctrl)
            NextTorpedo(-1);
        else
            NextShip(-1);
        return true;
    case KEY_PERIOD:
        if (ctrl)
            NextTorpedo(1);
        else
            NextShip(1);
        return true;
    case KEY_UP:
        // Ctrl turns the arrow from height to distance: up moves closer, down moves away. The rate
        // stands until DoKeyUp clears it.
        if (ctrl)
            m_fDistanceRate = -DISTANCE_RATE;
        else
            m_fHeightRate = HEIGHT_RATE;
        return true;
    case KEY_DOWN:
        if (ctrl)
            m_fDistanceRate = DISTANCE_RATE;
        else
            m_fHeightRate = -HEIGHT_RATE;
        return true;
    case KEY_LEFT:
        m_fYawRate = QUARTER_TURN_RATE;
        return true;
    case KEY_RIGHT:
        m_fYawRate = -QUARTER_TURN_RATE;
        return true;
    default:
        break;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CExternal::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        // Ctrl may be released before the arrow, so the key alone does not tell which rate it had
        // set; all of them are cleared.
        m_fHeightRate = m_fPitchRate = m_fDistanceRate = 0.0f;
        return;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return;
    default:
        CStation::DoKeyUp(key, shift, ctrl);
    }
}

// Button 1 switches mouse look on and off with each press and is not passed to the station; other
// buttons are.
void CExternal::DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (button != 1) {
        CStation::DoMouseDown(pt, button, shift, ctrl);
        return;
    }
    m_bMouseLook = !m_bMouseLook;
    if (m_bMouseLook) {
        ICmpsitr::ShowCursor(false);
    } else {
        CLookout::EndMouseLook(*this);
        m_fHeightRate = 0.0f;
    }
}

void CExternal::DoControlChange(int32_t controlId)
{
    if (controlId != ID_TURN_LEFT && controlId != ID_TURN_RIGHT) {
        CStation::DoControlChange(controlId);
        return;
    }
    const float rate = controlId == ID_TURN_LEFT ? QUARTER_TURN_RATE : -QUARTER_TURN_RATE;
    // A change is reported for pressing and for letting go alike, so the control's held state
    // decides between turning and stopping.
    m_fYawRate = CLookout::IsHeld(FindControl(controlId)) ? rate : 0.0f;
}

void CExternal::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    if (controlId == ID_TURN_LEFT || controlId == ID_TURN_RIGHT) {
        m_fYawRate = 0.0f;
        return;
    }
    CStation::DoControlActuate(controlId);
}

// LoadState reads the fields in this same order. What is written are the statics, not the members
// of an open view.
int32_t CExternal::SaveState(PFile* file)
{
    int32_t n = WriteBigEndian32(file, &c_fHeading);
    n += WriteBigEndian32(file, &c_fElevation);
    n += WriteBigEndian32(file, &c_fDistance);
    return n;
}

int32_t CExternal::LoadState(PFile* file)
{
    if (StateReadFailed(file))
        return 0;
    if (StateBytesLeft(file) < static_cast<uint32_t>(BLOCK_SIZE)) {
        STATE_READ_FAULT(file, "external view block is short");
        return 0;
    }
    // Read into locals, so that a block failing halfway leaves all three statics as they were.
    float heading = 0.0f, elevation = 0.0f, distance = 0.0f;
    int32_t n = ReadBigEndian(file, &heading);
    n += ReadBigEndian(file, &elevation);
    n += ReadBigEndian(file, &distance);
    if (StateReadFailed(file))
        return n;
    // Has to precede the clamps, which would turn a NaN into the lower limit and so hide the bad
    // value.
    if (!std::isfinite(heading) || !std::isfinite(elevation) || !std::isfinite(distance)) {
        STATE_READ_FAULT(file, "external view block holds a value that is not a number");
        return n;
    }
    c_fHeading = heading;
    c_fElevation = Clamp(elevation, SAVED_HEIGHT_MIN, HEIGHT_LIMIT);
    // A stored distance of 500 becomes 200, and one of 10 becomes 40. The heading is taken over as
    // it is.
    c_fDistance = Clamp(distance, SAVED_DISTANCE_MIN, SHIP_DISTANCE_MAX);
    return n;
}
