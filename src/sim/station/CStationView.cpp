/*
 * Turns the player's view input into a camera and keeps the marked target in step with it.
 * UpdateView measures the time step, settles the view lock and runs the camera update chosen by
 * m_nViewMode. DoDrawPrim picks m_pTarget from the screen positions of the plot's contacts, tells
 * the boat of a change and draws the marker; UpdateTargetTexts reads the same m_pTarget for its
 * texts. Angles are in radians, and m_fYaw depends on the mode: on board it counts from the bow,
 * in orbit it does not.
 */
#include "sim/station/CStation.h"

#include <cmath>
#include <cstdio>

#include "engine/RMatrix3.h"
#include "engine/UColor.h"
#include "engine/UTokenTable.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/IControl.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// Shift slows the camera to a fifth, Shift with Ctrl to a twentieth.
constexpr float SHIFT_SLOW = 0.2f;
constexpr float SHIFT_CTRL_SLOW = 0.05f;
// The free camera travels this many metres a second per unit of its rate.
constexpr float FREE_FORWARD = -100.0f;
// The orbit camera keeps this far above the terrain or the sea.
constexpr float ORBIT_CLEARANCE = 1.0f;
// H turns the boat only when the view is more than 2 degrees off its heading.
constexpr float STEER_THRESHOLD = 0.0349066f;
// The marker's search starts beyond every screen and every range.
constexpr int32_t SEARCH_PIXELS = 2000;
constexpr int32_t SEARCH_RANGE = 100000;
// Within this many pixels of the centre the nearer contact in range wins.
constexpr int32_t NEAR_CENTRE = 8;
constexpr uint32_t BLINK_PERIOD = 500;

constexpr int32_t MSG_TRACK_ON = 3003;
constexpr int32_t MSG_TRACK_OFF = 3004;

// PickTarget passes over contacts with the first bit; the other two let UpdateTargetTexts show
// range and damage, each on its own.
constexpr uint32_t CONTACT_REPORT_SKIPPED = 0x20000;
constexpr uint32_t CONTACT_RANGE_KNOWN = 0x1000;
constexpr uint32_t CONTACT_DAMAGE_KNOWN = 0x10;

// Floor rounds towards minus infinity, so negative angles wrap as well: -1 gives floor(-0.16) =
// -1, and -1 + 6.28 = 5.28.
float WrapTwoPi(float value)
{
    return value - std::floor(value / TWO_PI) * TWO_PI;
}

// A unit may lack a physics body and a body may lack a model, so callers must expect null and take
// it as nothing to show.
RObject* RenderOf(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? body->GetRenderObject() : nullptr;
}

float ModelHeading(RObject* model)
{
    return model->GetAngles().y;
}

} // namespace

// A disabled lock control does not lock the view, even when its state is still 1.
bool CStation::IsViewLocked()
{
    IDialog* panel = GetViewPanel();
    IControl* lock = panel != nullptr ? panel->FindControl(VIEW_PANEL_LOCK_CONTROL) : nullptr;
    return lock != nullptr && lock->IsEnabled() && lock->GetState() == 1;
}

// The position is in degrees: the environment manager gets radians, the world origin the degrees
// as they stand. The free and orbit cameras call this again for m_pFollowUnit after UpdateView has
// done so for m_pViewUnit, so the later call decides the frame's origin.
void CStation::FollowUnit(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    if (body == nullptr)
        return;
    const SGeoPosition& position = body->GetGeoPosition(true);
    if (g_pEnviroMgr != nullptr)
        g_pEnviroMgr->SetReferencePosition(static_cast<float>(position.GetLongitude() * PI / 180.0),
            static_cast<float>(position.GetLatitude() * PI / 180.0));
    if (g_pWorld != nullptr)
        g_pWorld->SetOrigin(position.GetLongitude(), position.GetLatitude());
}

void CStation::UpdateView()
{
    const float now = GetRealTime();
    float dt = now - m_fLastTime;
    m_fLastTime = now;
    FollowUnit(m_pViewUnit);
    // Scaling dt instead of the rates slows turning, height and travel alike: 0.1 s counts as 0.02
    // with Shift and 0.005 with Ctrl too. Ctrl alone changes nothing.
    if (m_uShiftKeys != 0)
        dt *= m_uCtrlKeys != 0 ? SHIFT_CTRL_SLOW : SHIFT_SLOW;

    // The lock zeroes this copy for the cameras, while m_fYawRate keeps the player's input for the
    // locked notice at the end.
    float yawRate = m_fYawRate;
    const bool locked = IsViewLocked();
    if (RenderOf(m_pViewUnit) != nullptr && m_pCamera != nullptr) {
        if (locked) {
            SContact* target = GetBoatTarget();
            SUnit* player = GetPlayerUnit();
            RObject* own = RenderOf(player);
            RObject* other = target != nullptr ? RenderOf(target->GetUnit()) : nullptr;
            if (own != nullptr && other != nullptr && m_nViewMode == STATION_VIEW_ON_BOARD) {
                // The bearing is made relative to the bow: a target at heading 0.5 with the boat
                // on 1.0 gives -0.5, wrapped to 5.78. Without a target, or in another mode, the
                // lock just holds the yaw where it is.
                const RVector3 d = other->GetWorldPosition() - own->GetWorldPosition();
                m_fYaw = WrapTwoPi(GetVectorHeading(d) - GetBoatHeading());
            }
            yawRate = 0.0f;
        }
        switch (m_nViewMode) {
        case STATION_VIEW_FREE:
            UpdateFreeCamera(dt, yawRate);
            break;
        case STATION_VIEW_ON_BOARD:
            UpdateOnBoardCamera(dt, yawRate);
            break;
        case STATION_VIEW_ORBIT:
            UpdateOrbitCamera(dt, yawRate);
            break;
        default:
            break;
        }
        m_pCamera->Update();
    }

    // The notice shows only while the player tries to turn a locked view.
    if (m_pViewLockedOvly != nullptr)
        m_pViewLockedOvly->Show(locked && m_fYawRate != 0.0f);
}

// A move that would end strictly inside the gap jumps to the edge in the direction of travel. With
// a gap from -2 to 3, rising to -1.5 gives 3 and sinking to 2.5 gives -2. The edges themselves are
// allowed heights.
void CStation::MoveHeight(float dt)
{
    if (m_fHeightRate == 0.0f)
        return;
    float height = m_fHeight + m_fHeightRate * dt;
    height = std::fmin(std::fmax(height, m_fHeightMin), m_fHeightMax);
    if (height > m_fHeightGapLow && height < m_fHeightGapHigh)
        height = m_fHeightRate > 0.0f ? m_fHeightGapHigh : m_fHeightGapLow;
    m_fHeight = height;
}

// m_vFreePos is an offset from the followed unit in axes that turn with its heading, so the camera
// travels and swings round with the unit even when no key is held.
void CStation::UpdateFreeCamera(float dt, float yawRate)
{
    RObject* model = RenderOf(m_pFollowUnit);
    if (model == nullptr)
        return;
    FollowUnit(m_pFollowUnit);
    if (yawRate != 0.0f)
        m_fYaw += yawRate * dt;
    MoveHeight(dt);
    // A positive rate moves towards negative z at yaw 0: rate 1 over 0.1 s gives a step of -10,
    // all of it in z. Pitch plays no part; y comes from MoveHeight, which has to run first.
    const float step = FREE_FORWARD * m_fDistanceRate * dt;
    m_vFreePos.x += step * std::sin(-m_fYaw);
    m_vFreePos.z += step * std::cos(-m_fYaw);
    m_vFreePos.y = m_fHeight;

    const float heading = ModelHeading(model);
    if (m_pCamera->m_pTransform != nullptr)
        m_pCamera->m_pTransform->SetAnglesXYZ(RVector3(m_fPitch, heading - m_fYaw, 0.0f));
    // Only the heading turns the offset, so the unit's roll and pitch do not throw the camera
    // about.
    RMatrix3 turn;
    turn.SetRotationY(heading);
    RVector3 offset = m_vFreePos;
    offset *= turn;
    m_pCamera->SetPosition(model->GetWorldPosition() + offset);
}

void CStation::UpdateOnBoardCamera(float dt, float yawRate)
{
    // Not checked for null here: UpdateView calls this only after finding the model of
    // m_pViewUnit.
    RObject* model = RenderOf(m_pViewUnit);
    if (yawRate != 0.0f) {
        m_fYaw += yawRate * dt;
        // Equal limits stand for a free circle, where the yaw wraps instead of stopping. One
        // correction is enough as long as a single step turns less than a full circle.
        if (m_fYawMin == m_fYawMax) {
            if (m_fYaw < 0.0f)
                m_fYaw += TWO_PI;
            else if (m_fYaw > TWO_PI)
                m_fYaw -= TWO_PI;
        } else {
            m_fYaw = std::fmin(std::fmax(m_fYaw, m_fYawMin), m_fYawMax);
        }
    }
    if (m_fPitchRate != 0.0f)
        m_fPitch = std::fmin(std::fmax(m_fPitch + m_fPitchRate * dt, m_fPitchMin), m_fPitchMax);

    // The eye is fixed in the model's own axes, so the whole world matrix applies and the eye
    // moves with the boat's roll and pitch, unlike the free camera.
    const RMatrix3& world = model->GetWorldMatrix();
    RVector3 eye = m_vEyeOffset;
    eye *= world;
    eye += model->GetWorldPosition();
    // The view's own turn first, then the boat's.
    RMatrix3 rotation;
    rotation.SetPitchYaw(m_fPitch, m_fYaw);
    rotation *= world;
    m_pCamera->SetPosition(eye);
    if (m_pCamera->m_pTransform != nullptr)
        m_pCamera->m_pTransform->SetMatrix(rotation);
}

void CStation::UpdateOrbitCamera(float dt, float yawRate)
{
    RObject* model = RenderOf(m_pFollowUnit);
    if (model == nullptr)
        return;
    FollowUnit(m_pFollowUnit);
    if (yawRate != 0.0f)
        m_fYaw += yawRate * dt;
    MoveHeight(dt);
    if (m_fDistanceRate != 0.0f)
        m_fDistance
            = std::fmin(std::fmax(m_fDistance + m_fDistanceRate * dt, m_fDistanceMin), m_fDistanceMax);
    // The camera must be placed before the ground below it can be looked up. With ground at 12 and
    // the camera at 10, low is 12 + 1 - 10 = 3, so m_fHeight rises by 3 and the second placing
    // applies it in the same frame. The raised height is kept afterwards.
    model->PlaceCamera(m_pCamera, true, m_fYaw, m_fHeight, m_fDistance);
    if (g_pEnviroMgr == nullptr)
        return;
    const SGeoPosition& at = m_pCamera->m_GeoPosition;
    const float ground = g_pEnviroMgr->GetElevation(at.GetLongitude(), at.GetLatitude(), nullptr);
    const float low = ground + ORBIT_CLEARANCE - m_pCamera->GetWorldPosition().y;
    if (low > 0.0f) {
        m_fHeight += low;
        model->PlaceCamera(m_pCamera, true, m_fYaw, m_fHeight, m_fDistance);
    }
}

void CStation::SteerToView()
{
    if (g_pSubControl == nullptr)
        return;
    const float boat = GetBoatHeading();
    // On board the yaw is relative to the bow, so the heading is added. The orbit yaw lies half a
    // turn from the course it stands for: 4 gives 7.14, wrapped to 0.86.
    const float wanted = WrapTwoPi(m_nViewMode == STATION_VIEW_ORBIT ? m_fYaw + PI : boat + m_fYaw);
    if (std::fabs(wanted - boat) > STEER_THRESHOLD)
        SetBoatCourse(wanted);
}

// Sets the yaw from which SteerToView would work out the boat's present heading, in orbit as well
// as on board.
void CStation::ResetViewYaw()
{
    m_fYaw = m_nViewMode == STATION_VIEW_ORBIT ? WrapTwoPi(GetBoatHeading() + PI) : 0.0f;
}

// On false neither output is written. Either pointer may be null when the caller does not need
// that value. Both results are cut to whole numbers, and the range is the straight line including
// height.
bool CStation::GetContactScreenOffset(SContact* contact, int32_t* pixels, int32_t* range)
{
    RObject* model = contact != nullptr ? RenderOf(contact->GetUnit()) : nullptr;
    if (model == nullptr || m_pCamera == nullptr)
        return false;
    const int32_t x = model->m_nScreenX;
    const int32_t y = model->m_nScreenY;
    if (!m_rViewport.Contains(x, y))
        return false;
    // The offset is taken from the viewport's centre: with left 100 and right 740 the centre is
    // 420, so x = 430 gives dx = 10.
    const int32_t dx = x - (m_rViewport.right - m_rViewport.left) / 2 - m_rViewport.left;
    const int32_t dy = y - (m_rViewport.bottom - m_rViewport.top) / 2 - m_rViewport.top;
    const RVector3& at = model->GetWorldPosition();
    const RVector3& eye = m_pCamera->GetWorldPosition();
    const RMatrix3& view = m_pCamera->GetWorldMatrix();
    // A horizontal dot product with the view matrix's third row: zero or less means beside or
    // behind the camera, which is refused whatever screen position the model holds.
    if ((at.x - eye.x) * view.m[2][0] + (at.z - eye.z) * view.m[2][2] <= 0.0f)
        return false;
    const RVector3 d = at - eye;
    if (pixels != nullptr)
        *pixels = static_cast<int32_t>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    if (range != nullptr)
        *range = static_cast<int32_t>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    return true;
}

// Compares pointers and never reads through contact, so it can be asked about a contact that has
// already left the plot.
bool CStation::PlotHolds(SContact* contact) const
{
    SUnit* player = GetPlayerUnit();
    SPlot* plot = player != nullptr ? player->GetPlot() : nullptr;
    if (plot == nullptr)
        return false;
    for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext())
        if (c == contact)
            return true;
    return false;
}

// Leaves m_pTarget alone when nothing fits, so the caller must clear it first, as DoDrawPrim does.
void CStation::PickTarget()
{
    SUnit* player = GetPlayerUnit();
    SPlot* plot = player != nullptr ? player->GetPlot() : nullptr;
    if (plot == nullptr)
        return;
    int32_t bestPixels = SEARCH_PIXELS;
    int32_t bestRange = SEARCH_RANGE;
    for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext()) {
        if (!c->IsVisualContact() || (c->m_uFlags & CONTACT_REPORT_SKIPPED) != 0)
            continue;
        uint32_t category = 0;
        c->GetCategory(&category);
        category &= UNIT_CAT_MASK;
        const bool wanted = category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE
            || (category == UNIT_CAT_AIRCRAFT && m_bAircraftTargets);
        int32_t pixels = 0;
        int32_t range = 0;
        if (!wanted || !GetContactScreenOffset(c, &pixels, &range))
            continue;
        // Example: A at 30 pixels, range 4000, is taken first. B at 5 pixels, range 6000, replaces
        // it because 30 is more than 8. C at 7 pixels, range 3000, wins by range through the
        // second branch, which leaves bestPixels at 5. D at 3 pixels, range 9000, then loses,
        // being farther off than C.
        if (pixels < bestPixels) {
            if (bestPixels > NEAR_CENTRE || range < bestRange) {
                m_pTarget = c;
                bestRange = range;
                bestPixels = pixels;
            }
        } else if (pixels < NEAR_CENTRE && range < bestRange) {
            m_pTarget = c;
            bestRange = range;
        }
    }
}

void CStation::DoDrawPrim(int32_t value)
{
    if (!m_bTargetMarker || value != STATION_MARKER_OVERLAY)
        return;
    // The old target is kept to detect a change at the end; m_pTarget is chosen afresh on each
    // marker pass. Auto-tracking holds on to the boat's target, otherwise the view's centre
    // decides.
    SContact* old = m_pTarget;
    m_pTarget = nullptr;
    if (g_pEngine != nullptr) {
        g_pEngine->SetTexture(nullptr, 0);
        g_pEngine->SetAlphaBlendEnable(true);
    }
    const bool tracking = IsBoatAutoTrack();
    if (tracking)
        m_pTarget = GetBoatTarget();
    if (m_pTarget == nullptr) {
        SetBoatAutoTrack(false);
        PickTarget();
    }
    // This check must come before the marker is drawn, because drawing reads through m_pTarget and
    // a tracked contact may have dropped out of the plot. Tracking ends with it.
    if (m_pTarget != nullptr && !PlotHolds(m_pTarget)) {
        SetBoatAutoTrack(false);
        SetBoatTarget(nullptr);
        m_pTarget = nullptr;
    }
    if (m_pTarget != nullptr) {
        const uint32_t now = GetClock();
        if (now > m_uBlinkTime) {
            m_bBlinkOn = !m_bBlinkOn;
            m_uBlinkTime = now + BLINK_PERIOD;
        }
        // Steady while tracking, blinking while the target is merely in view. Tracking is asked
        // again because the steps above may have ended it.
        if (IsBoatAutoTrack() || m_bBlinkOn)
            DrawTargetMarker();
    }
    if (m_pTarget != old)
        SetBoatTarget(m_pTarget);
}

void CStation::DrawTargetMarker()
{
    RObject* model = m_pTarget != nullptr ? RenderOf(m_pTarget->GetUnit()) : nullptr;
    if (model == nullptr || (model->m_uFlags & ROBJ_FLAG_CULLED) != 0 || g_pEngine == nullptr)
        return;
    const int32_t x = model->m_nScreenX;
    const int32_t y = model->m_nScreenY;
    if (!m_rViewport.Contains(x, y))
        return;
    // Fainter for the orbit view of a submerged boat: 32 of 255 instead of 96.
    const int alpha = IsBoatSubmerged() && m_nViewMode == STATION_VIEW_ORBIT ? 0x20 : 0x60;
    const UColor red(255, 0, 0, alpha);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
    g_pEngine->BeginTriangleFan();
    g_pEngine->SetColor(&red);
    // A triangle below the contact with its tip towards it: for a contact at (100, 100) the
    // corners are (100, 105), (108, 117) and (92, 117).
    g_pEngine->AddVertex(x, y + 5, 0.0f, 0.0f);
    g_pEngine->AddVertex(x + 8, y + 17, 0.0f, 0.0f);
    g_pEngine->AddVertex(x - 8, y + 17, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
}

// Without a target tracking can only go off, and the off message is sent even if it was off
// already. The on message carries the target as its parameter, the off message 0.
void CStation::ToggleAutoTrack()
{
    SContact* target = GetBoatTarget();
    if (target == nullptr) {
        SetBoatAutoTrack(false);
        if (g_pTopHandler != nullptr)
            g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), MSG_TRACK_OFF, 0, 0);
        return;
    }
    const bool on = !IsBoatAutoTrack();
    SetBoatAutoTrack(on);
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), on ? MSG_TRACK_ON : MSG_TRACK_OFF,
            on ? reinterpret_cast<intptr_t>(target) : 0, 0);
}

// Halves go up: 1234 gives floor(123.9) * 10 = 1230, 1235 gives 1240, and anything under 5 gives
// 0.
int32_t CStation::RoundRangeToTens(float range)
{
    return static_cast<int32_t>(std::floor(range / 10.0f + 0.5f) * 10.0f);
}

// Takes the lost share of integrity. Each bound belongs to the heavier step: 0.2 is already
// medium, and an integrity of 0.7 gives 0.3, also medium.
const char* CStation::DamageTextKey(float damage)
{
    if (damage < 0.01f)
        return "CHART_DAMAGE_NONE";
    if (damage < 0.2f)
        return "CHART_DAMAGE_LIGHT";
    if (damage < 0.5f)
        return "CHART_DAMAGE_MEDIUM";
    if (damage < 1.0f)
        return "CHART_DAMAGE_HEAVY";
    return "CHART_DAMAGE_DESTROYED";
}

void CStation::UpdateTargetTexts()
{
    if (m_pRangeText == nullptr && m_pTargetText == nullptr && m_pDamageText == nullptr)
        return;
    bool rangeShown = false;
    bool damageShown = false;
    SUnit* unit = m_pTarget != nullptr ? m_pTarget->GetUnit() : nullptr;
    // With the TARGET_DATA realism setting on, nothing is filled in and all three texts are hidden
    // below.
    if (!g_realism.IsSet(CRealismSettings::TARGET_DATA) && m_pTarget != nullptr
        && (m_pTarget->m_uFlags & CONTACT_RANGE_KNOWN) != 0 && unit != nullptr) {
        if (m_pRangeText != nullptr) {
            rangeShown = true;
            float range = 0.0f;
            float error = 0.0f;
            SObject* body = m_pViewUnit != nullptr ? m_pViewUnit->GetPhysicsObject() : nullptr;
            if (body != nullptr)
                m_pTarget->GetSlantRange(&range, &error, body->GetGeoPosition(true));
            char text[16];
            std::snprintf(text, sizeof(text), "%d", RoundRangeToTens(range));
            m_pRangeText->SetText(text);
        }
        // Damage has its own flag, so the range can show without it. The key itself is displayed
        // when the string table has no text for it.
        if (m_pDamageText != nullptr && (m_pTarget->m_uFlags & CONTACT_DAMAGE_KNOWN) != 0) {
            const char* key = DamageTextKey(1.0f - unit->GetIntegrity());
            const char* text = g_pStringTable != nullptr ? g_pStringTable->GetText(key, true) : key;
            m_pDamageText->SetText(text != nullptr ? text : key);
            damageShown = true;
        }
    }
    // The target text follows the range text, and none of the three shows while the marker is off.
    const bool showRange = rangeShown && m_bTargetMarker;
    if (m_pRangeText != nullptr)
        m_pRangeText->Show(showRange);
    if (m_pTargetText != nullptr)
        m_pTargetText->Show(showRange);
    if (m_pDamageText != nullptr)
        m_pDamageText->Show(damageShown && m_bTargetMarker);
}
