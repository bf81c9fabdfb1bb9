/*
 * Carries out the orders for the boat's engines, helm, planes, depth, snorkel, periscope and
 * search sensors. An order is checked against damage where that matters, handed to the unit, its
 * propulsion or its maneuver object, and kept in members as the ordered value. The per-frame
 * methods then move the masts by the frame time and watch for the ordered course and depth, which
 * are reported once when reached. New settings go to the interface through Send, while voices and
 * log entries tell the player what happened. Depths are positive downwards here, but the unit's
 * depth hold takes heights, so the sign changes on the way there and back.
 */
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"

#include "scene/RObject.h"
#include "scene/RTransform.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.2831853f;
constexpr float c_fRudderFull = 0.6981318f; // 40 degrees
constexpr float c_fPlanesFull = 0.5235988f; // 30 degrees
// At this rate the mast needs five seconds from fully down to fully up.
constexpr float c_fSnorkelRate = 0.2f; // of the full travel per second
constexpr float c_fSnorkelMastTravel = 4.0f; // metres, the telescoping mast
constexpr float c_fPeriscopeLimit = 40.0f; // deeper than this it comes down
constexpr float c_fCourseReached = 0.0175f; // one degree
constexpr float c_fDepthReached = 0.5f;

// Speakers.
constexpr int32_t CAPTAIN = 38;
constexpr int32_t RADIO = 40;
constexpr int32_t HELM = 41;
constexpr int32_t ENGINEER = 42;

// Sounds.
constexpr int32_t SOUND_PERISCOPE = 36;
constexpr int32_t SOUND_DIVE_ALARM = 49;
constexpr int32_t SOUND_SURFACE_ALARM = 50;
constexpr int32_t SOUND_BLOW_TANKS = 35;

void Log(int32_t n)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(n);
}

void LogInt(int32_t n, int32_t value)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(n, value);
}

// Brings a finite angle into the range from 0 up to a full turn: -0.5 becomes 5.783. It does not
// test for NaN or infinity, so the bearing setters do that before they call it.
float WrapTwoPiAngle(float a)
{
    a = std::fmod(a, c_fTwoPi);
    if (a < 0.0f)
        a += c_fTwoPi;
    return a;
}

// Into (-pi, pi].
float WrapHalfTurn(float a)
{
    // The remainder lies within one turn on either side of zero, so a single correction is enough:
    // 3.5 becomes -2.783.
    a = std::fmod(a, c_fTwoPi);
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a <= -c_fPi)
        a += c_fTwoPi;
    return a;
}

} // namespace

// ---- Per frame -------------------------------------------------------------------

void CSubControl::AnimateSnorkel()
{
    SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr)
        return;
    bool raisedNow = false;
    // The exact comparison works because the position is set to precisely 0 or 1 at the ends, the
    // same two values that SetSnorkel orders.
    if (m_fSnorkelPos != m_fSnorkelOrder) {
        if (m_fSnorkelOrder < m_fSnorkelPos) {
            // The unit stops snorkeling as soon as the mast starts down, not when it is stowed.
            // Under water the diesels stop with it, while on the surface they may run on.
            m_pUnit->SetSnorkel(false);
            if (!IsSurfaced())
                SetDiesels(false);
            m_fSnorkelPos -= c_fSnorkelRate * m_fFrameTime;
            if (m_fSnorkelPos <= 0.0f) {
                m_fSnorkelPos = 0.0f;
                Voice(HELM, 31);
                Log(203);
            }
        } else {
            m_fSnorkelPos += c_fSnorkelRate * m_fFrameTime;
            if (m_fSnorkelPos >= 1.0f) {
                m_fSnorkelPos = 1.0f;
                raisedNow = true;
            }
        }
    }
    bool report = raisedNow;
    // Checked on every frame, whatever the mast is doing: a submerged boat away from snorkel depth
    // loses the snorkel and its diesels. SetDiesels sends nothing if they are already off, so the
    // repetition stays quiet.
    if (!IsAtSnorkelDepth() && !IsSurfaced()) {
        m_pUnit->SetSnorkel(false);
        SetDiesels(false);
    } else if (m_fSnorkelPos == 1.0f && !m_pUnit->IsSnorkeling()) {
        m_pUnit->SetSnorkel(true);
        report = true;
    }
    // The unit is asked again, so the report is given only if it really is snorkeling now.
    if (report && m_pUnit->IsSnorkeling()) {
        Voice(ENGINEER, 44);
        Log(204);
    }
    // Catches a speed that was ordered before the mast was fully up, by the same limit as in
    // SetTelegraph. Settings 3 to 5 drop to 2, and 6 or more go to 0.
    if (m_fSnorkelPos == 1.0f && m_nTelegraph > 2) {
        m_nTelegraph = m_nTelegraph >= 6 ? 0 : 2;
        Log(221);
        propulsion->SetThrottle(SPropulsion::TelegraphToThrottle(m_nTelegraph));
        Send(SUB_MSG_TELEGRAPH, m_nTelegraph);
    }
    if (m_pSnorkelNode == nullptr)
        return;
    // Type 3 has a mast that slides up from its rest position, 2 metres at half travel. On the
    // others it swings through a quarter turn, lying at 90 degrees when down and at 0 when up.
    if (m_eBoatType == 3) {
        RVector3 p = m_vSnorkelRest;
        p.y += c_fSnorkelMastTravel * m_fSnorkelPos;
        SetNodePosition(m_pSnorkelNode, p);
    } else {
        SetNodeAngles(m_pSnorkelNode, RVector3((1.0f - m_fSnorkelPos) * c_fPi / 2.0f, 0.0f, 0.0f));
    }
}

// A node the model lacks, or one without a transform, is passed over, so callers need not check.
void CSubControl::SetNodeAngles(RObject* node, const RVector3& angles)
{
    if (node != nullptr && node->m_pTransform != nullptr)
        node->m_pTransform->SetAngles(angles);
}

void CSubControl::SetNodePosition(RObject* node, const RVector3& position)
{
    if (node != nullptr)
        node->SetPosition(position);
}

// ---- Engines -----------------------------------------------------------------

void CSubControl::SetDiesels(bool on)
{
    SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr)
        return;
    // At most the first two engines are handled, and fewer if the boat has fewer.
    const int engines = propulsion->GetEngineCount() < 2 ? propulsion->GetEngineCount() : 2;
    if (on) {
        // Only engines on electric drive are switched over. One that is already in another mode
        // keeps it.
        for (int engine = 0; engine < engines; ++engine)
            if (propulsion->GetEngine(engine) == ENGINE_MODE_ELECTRIC)
                propulsion->SetEngineMode(engine, ENGINE_MODE_CHARGING);
        // Asked after the switch, so the interface hears of running diesels only if they did
        // start.
        if (AreDieselsRunning())
            Send(SUB_MSG_DIESELS, 1);
    } else if (AreDieselsRunning()) {
        for (int engine = 0; engine < engines; ++engine)
            propulsion->SetEngineMode(engine, ENGINE_MODE_ELECTRIC);
        Send(SUB_MSG_DIESELS, 0);
    }
}

void CSubControl::SetDieselMode(int32_t engine, int32_t mode)
{
    SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr || engine < 0 || engine > 1 || engine >= propulsion->GetEngineCount())
        return;
    if (mode < 0 || mode > 2)
        return;
    // The diesels need air, so a mode can be chosen only on the surface or while snorkeling.
    // Otherwise the order is dropped without a message.
    if (IsSurfaced() || IsSnorkeling())
        propulsion->SetEngineMode(engine, static_cast<uint32_t>(mode));
}

// Puts the engines on electric drive as SetDiesels(false) does, but without telling the interface.
void CSubControl::StopDieselsIfRunning()
{
    SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr || !AreDieselsRunning())
        return;
    const int engines = propulsion->GetEngineCount() < 2 ? propulsion->GetEngineCount() : 2;
    for (int engine = 0; engine < engines; ++engine)
        propulsion->SetEngineMode(engine, ENGINE_MODE_ELECTRIC);
}

void CSubControl::SetTelegraph(int32_t setting)
{
    SPropulsion* propulsion = Propulsion();
    if (propulsion == nullptr || setting < 0 || setting > 9)
        return;
    if (m_fSnorkelPos == 1.0f && setting > 2) {
        // The diesels draw through the snorkel: no more than half ahead.
        setting = setting >= 6 ? 0 : 2;
        Voice(ENGINEER, 43);
        Log(220);
    }
    // The throttle is set first because the power read next shows whether the engines answer it.
    propulsion->SetThrottle(SPropulsion::TelegraphToThrottle(setting));
    // No power despite a setting other than 0 means that the order failed, so the telegraph goes
    // back to 0. The propulsion's condition decides whether the helmsman or the engineer speaks.
    if (setting != 0 && propulsion->GetPower() == 0.0f) {
        Log(222);
        m_nTelegraph = 0;
        if (propulsion->GetCondition() < 1.0f)
            Voice(HELM, 40);
        else
            Voice(ENGINEER, 45);
    } else {
        m_nTelegraph = setting;
    }
    // Any setting above 1 ends quiet running. SetQuietRunning itself orders 1, which stays within
    // the limit.
    if (IsQuietRunning() && m_nTelegraph > 1) {
        m_pUnit->SetQuietRunning(false);
        Send(SUB_MSG_QUIET_RUNNING_ENDED, 0);
    }
    // Sends the setting that came out in the end, which may be lower than the one ordered, so that
    // the telegraph shows the true state.
    Send(SUB_MSG_TELEGRAPH, m_nTelegraph);
}

void CSubControl::OrderSpeed(int32_t code)
{
    // The helmsman's answer by telegraph button.
    static const int32_t phrases[13] = { 13, -1, -1, -1, 8, 7, 6, 5, 4, 12, 11, 10, 9 };
    // Code 1 is ignored, and 2 and 3 switch the diesels below. The -1 entries in the table are
    // therefore not spoken.
    if (IsBoatLost() || code == 1 || code < 0 || code > 12)
        return;
    if (code == 2) {
        SetDiesels(true);
        return;
    }
    if (code == 3) {
        SetDiesels(false);
        return;
    }
    const int32_t telegraph = GetTelegraphForOrder(code);
    SetTelegraph(telegraph);
    // The helmsman confirms only an order that was carried out as given. If the snorkel limit or a
    // lack of power changed it, SetTelegraph has already spoken.
    if (m_nTelegraph == telegraph)
        Voice(HELM, phrases[code]);
}

bool CSubControl::IsQuietRunning() const
{
    return m_pUnit != nullptr && m_pUnit->m_bQuietRunning;
}

void CSubControl::SetQuietRunning(bool on)
{
    if (m_pUnit == nullptr)
        return;
    if (on) {
        // The noisy machinery is dealt with before the unit is marked quiet: diesels off,
        // telegraph to 1, and the snorkel ordered down.
        StopDieselsIfRunning();
        SetTelegraph(1);
        SetSnorkel(false);
        m_pUnit->SetQuietRunning(true);
        Voice(CAPTAIN, 10);
        Log(213);
    } else {
        m_pUnit->SetQuietRunning(false);
        Voice(CAPTAIN, 11);
        Log(214);
    }
}

// ---- Helm and planes ---------------------------------------------------------

void CSubControl::SetOrderedCourse(float heading)
{
    if (m_pUnit == nullptr)
        return;
    if (GetSystemDamage(SUB_SYS_RUDDER) != SUB_DAMAGE_OK) {
        Voice(HELM, 39);
        // With a damaged rudder the old course is sent again, so the display returns to the order
        // still in force.
        Send(SUB_MSG_COURSE, CourseDegrees(m_fOrderedCourse));
        return;
    }
    // A course given by hand takes the boat away from the navigator, which must let go before the
    // new heading is held.
    SetNavigator(false);
    Send(SUB_MSG_COURSE, CourseDegrees(heading));
    Voice(HELM, 0);
    // Arms CheckCourseReached, which reports the arrival once and then clears this flag.
    m_bCourseReport = true;
    m_bCourseHold = true;
    m_bNavigator = false;
    m_pUnit->SetHeadingHold(heading, false);
    m_fOrderedCourse = heading;
}

// Turns radians into whole degrees for display, cutting off the fraction and correcting by one
// turn at most. A heading of -0.5 gives -28 and then 332.
int32_t CSubControl::CourseDegrees(float heading)
{
    int32_t degrees = static_cast<int32_t>(heading * 180.0f / c_fPi);
    if (degrees < 0)
        degrees += 360;
    else if (degrees > 360)
        degrees -= 360;
    return degrees;
}

// Gives the last course again, provided one has been ordered before. It goes through
// SetOrderedCourse, so the damage check, the helmsman's answer and the arrival report all apply
// anew.
void CSubControl::ReissueCourse()
{
    if (!IsBoatLost() && m_bCourseHold)
        SetOrderedCourse(m_fOrderedCourse);
}

void CSubControl::SetRudder(float angle)
{
    // The helmsman's answer by angle in 5-degree steps from -40 to 40.
    static const int32_t phrases[17] = { 20, 43, 19, 18, 17, 16, 15, 14, 28, 21, 22, 23, 24, 25, 26, 42, 27 };
    SManSubmarine* man = Maneuver();
    if (IsBoatLost() || m_pUnit == nullptr)
        return;
    if (GetSystemDamage(SUB_SYS_RUDDER) != SUB_DAMAGE_OK) {
        Voice(HELM, 39);
        return;
    }
    const float degrees = angle * 180.0f / c_fPi;
    LogInt(74, static_cast<int32_t>(std::floor(degrees + 0.5f)));
    SetNavigator(false);
    // A rudder angle and a held heading exclude each other. The arrival report is dropped too,
    // since no course is being steered for any more.
    m_pUnit->ClearHeadingHold();
    m_bCourseReport = false;
    // The maneuver object takes a fraction of full rudder, so 20 degrees goes out as 0.5.
    if (man != nullptr)
        man->SetControlOrder(0, angle / c_fRudderFull);
    const long rounded = std::lround(degrees);
    // Only whole steps of 5 degrees have a phrase: -40 uses entry 0, 0 uses entry 8 and 40 uses
    // entry 16. At 12 degrees the rudder still moves, but nobody answers.
    if (rounded % 5 == 0 && rounded >= -40 && rounded <= 40)
        Voice(HELM, phrases[(rounded + 40) / 5]);
}

void CSubControl::SetPlanes(float angle)
{
    SManSubmarine* man = Maneuver();
    if (IsBoatLost() || m_pUnit == nullptr)
        return;
    // Damage to either pair of planes refuses the order, and the forward pair is reported first if
    // both are hit.
    if (GetSystemDamage(SUB_SYS_DIVE_FWD) != SUB_DAMAGE_OK) {
        Voice(ENGINEER, 25);
        return;
    }
    if (GetSystemDamage(SUB_SYS_DIVE_AFT) != SUB_DAMAGE_OK) {
        Voice(ENGINEER, 26);
        return;
    }
    SetNavigator(false);
    // The held depth is given up, because the planes now follow the angle set by hand.
    m_pUnit->ClearDepthHold();
    if (man != nullptr)
        man->SetControlOrder(1, angle / c_fPlanesFull);
}

// ---- Depth -------------------------------------------------------------------

void CSubControl::SetOrderedDepth(float depth)
{
    if (IsBoatLost() || m_pUnit == nullptr || !std::isfinite(depth))
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    // The submarine clamps heights, which are negative below the surface, so the sign is turned
    // before and after. Any other body is merely kept from going above 0.
    if (const auto* sub = dynamic_cast<const SObjectSubmarine*>(body))
        depth = -sub->ClampDepthOrder(-depth);
    else if (depth < 0.0f)
        depth = 0.0f;
    // The display counts from the keel, so the draught is added, and 0.5 rounds to the nearest
    // metre: 12.3 with a draught of 4.8 shows 17.
    Send(SUB_MSG_DEPTH, static_cast<int32_t>(depth + m_fDraught + 0.5f));
    // The order of the tests matters: the snorkel depth has to be tried before the comparison with
    // periscope depth, or its own phrase could be lost.
    if (depth <= m_fSurfaceDepth)
        Voice(CAPTAIN, 7);
    else if (HasSnorkel() && std::fabs(depth - m_fSnorkelDepth) <= 0.5f)
        Voice(CAPTAIN, 4);
    else if (depth > m_fPeriscopeDepth)
        Voice(HELM, 2);
    else
        Voice(CAPTAIN, 3);
    m_bDepthReport = true;
    m_pUnit->SetDepthHold(-depth, false);
    m_fOrderedDepth = depth;
    // Going deeper than 5 m clears the guns. The boat has only just been given the order, so a
    // surfaced crew can still be called in.
    if (depth > 5.0f)
        StandDownGuns();
}

void CSubControl::AbandonShip()
{
    // The captain's "Abandon ship!".
    Voice(38, 15);
    // The order is only posted to the top handler, with this object as the sender. Without a
    // handler nothing follows but the voice.
    if (g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), SUB_MSG_ABANDON_SHIP, 0);
}

void CSubControl::CrashDive()
{
    if (IsBoatLost() || m_pUnit == nullptr)
        return;
    const float depth = GetReferenceDepth();
    // Already below the test depth, the boat is not sent any deeper.
    if (depth > m_fTestDepth)
        return;
    // The next quarter of the crush depth at least 5 m below the boat.
    const float q = m_fCrushDepth / 4.0f;
    // With a crush depth of 200 and the boat at 60, the quarter at 50 is passed over and the one
    // at 100 taken, being more than 65. If none of the first three fits, the target stays at the
    // crush depth itself.
    float target = 4.0f * q;
    for (int n = 1; n <= 3; ++n) {
        if (n * q > depth + 5.0f) {
            target = n * q;
            break;
        }
    }
    // The guns are cleared before the dive is ordered, since their crews obey only while the boat
    // is surfaced.
    StandDownGuns();
    const bool submerged = !IsSurfaced();
    m_pUnit->OrderDive(target);
    const float now = Now();
    if (submerged) {
        Voice(CAPTAIN, 1);
        SoundAt(now + 1.0f, SOUND_DIVE_ALARM);
    } else {
        Voice(CAPTAIN, 0);
        SoundAt(now + 1.0f, SOUND_SURFACE_ALARM);
    }
    Log(208);
}

void CSubControl::EmergencySurface()
{
    if (IsBoatLost() || m_pUnit == nullptr)
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (body == nullptr)
        return;
    if (!CanEmergencySurface()) {
        Voice(ENGINEER, 7);
        return;
    }
    // A boat already rising fast ignores a second order, so the alarm and the voices are not
    // repeated.
    if ((body->GetFlags() & BALLAST_RISE_FAST) != 0)
        return;
    m_pUnit->OrderRise(0.0f);
    // The flag is read again to see whether the unit took the order. Only then come the alarm
    // after one second and the tanks after three.
    if ((body->GetFlags() & BALLAST_RISE_FAST) != 0) {
        const float now = Now();
        SoundAt(now + 1.0f, SOUND_DIVE_ALARM);
        SoundAt(now + 3.0f, SOUND_BLOW_TANKS);
        Voice(HELM, 35);
        Log(207);
    }
}

// ---- Snorkel and periscope ---------------------------------------------------

void CSubControl::SetSnorkel(bool raise)
{
    if (IsBoatLost() || !HasSnorkel())
        return;
    // Lowering is accepted even with a damaged snorkel. Here only the order is set, and
    // AnimateSnorkel moves the mast.
    if (!raise) {
        m_fSnorkelOrder = 0.0f;
        return;
    }
    if (GetSystemDamage(SUB_SYS_SNORKEL) != SUB_DAMAGE_OK) {
        m_fSnorkelOrder = 0.0f;
        Voice(ENGINEER, 28);
        return;
    }
    m_fSnorkelOrder = 1.0f;
    Voice(HELM, 30);
}

void CSubControl::RaisePeriscope()
{
    // Written as a negated test so that a depth that is not a number is refused as well. At
    // exactly 40 m the scope cannot go up, though one already up comes down only below that.
    if (!(GetReferenceDepth() < c_fPeriscopeLimit))
        return;
    if (GetSystemDamage(SUB_SYS_PERISCOPE) != SUB_DAMAGE_OK) {
        Voice(ENGINEER, 33);
        return;
    }
    // A scope that is already fully up gets neither motion nor sound.
    if (m_fPeriHeight < m_fPeriMax) {
        m_fPeriMotion = 1.0f;
        Voice(CAPTAIN, 8);
        SoundAt(Now() + 0.1f, SOUND_PERISCOPE);
    }
}

void CSubControl::LowerPeriscope(bool voice)
{
    // A damaged periscope stays at the height where it is, since neither raising nor lowering is
    // accepted.
    if (GetSystemDamage(SUB_SYS_PERISCOPE) != SUB_DAMAGE_OK) {
        Voice(ENGINEER, 33);
        return;
    }
    if (m_fPeriHeight > 0.0f) {
        m_fPeriMotion = -1.0f;
        if (voice)
            Voice(CAPTAIN, 9);
        SoundAt(Now() + 0.1f, SOUND_PERISCOPE);
    }
}

void CSubControl::StopPeriscope()
{
    m_fPeriMotion = 0.0f;
    StopSoundId(SOUND_PERISCOPE);
}

void CSubControl::AnimatePeriscope()
{
    const bool damaged = GetSystemDamage(SUB_SYS_PERISCOPE) != SUB_DAMAGE_OK;
    // Too deep, the scope comes down without an order and without the captain's voice.
    if (GetReferenceDepth() > c_fPeriscopeLimit && !damaged && m_fPeriHeight > 0.0f)
        LowerPeriscope(false);
    if (m_fPeriMotion != 0.0f) {
        // The motion is 1, 0 or -1, so the scope travels one metre per second whatever the frame
        // rate.
        m_fPeriHeight += m_fFrameTime * m_fPeriMotion;
        if (m_fPeriHeight < 0.0f || m_fPeriHeight > m_fPeriMax) {
            // Height is set to the exact end before stopping, so it never leaves the range from 0
            // to m_fPeriMax. StopPeriscope also ends the motor sound.
            m_fPeriHeight = m_fPeriHeight < 0.0f ? 0.0f : m_fPeriMax;
            StopPeriscope();
        }
    }
    PlacePeriscope(damaged);
}

void CSubControl::PlacePeriscope(bool damaged)
{
    if (m_pPeriscopeNode != nullptr) {
        RVector3 p = m_vPeriscopeRest;
        p.y += m_fPeriHeight;
        SetNodePosition(m_pPeriscopeNode, p);
    }
    // The optics count as above water only if the scope is more than a fifth out, undamaged and
    // higher than the surface. At a depth of 12 with a base of 8 and a height of 5, the difference
    // is -1, so it is clear of the water.
    m_bPeriAbove = !(
        m_fPeriHeight / m_fPeriMax <= 0.2f || damaged || GetDepth() - (m_fPeriBase + m_fPeriHeight) >= 0.0f);
    // The unit's periscope-raised flag follows the optics: at periscope
    // depth the boat sees and is seen only with the scope up (the unit also
    // wants its lookout whole). The flag goes into a saved game, and the
    // scope comes back up with it.
    m_pUnit->SetLookoutsUp(m_bPeriAbove);
    // The eye moves with the scope. It is given relative to the boat, with the draught taken off
    // the base height.
    m_vEyePos = RVector3(0.0f, m_fPeriBase - m_fDraught + m_fPeriHeight, 0.0f);
}

void CSubControl::AnimateControlSurfaces()
{
    const float rudder = GetRudderOrder();
    const float planes = GetPlanesOrder();
    for (RObject* node : m_apRudderNodes)
        SetNodeAngles(node, RVector3(0.0f, -rudder, 0.0f));
    // Bow and stern planes turn in opposite directions for the same order, hence the two signs.
    if (m_pBowPlanes != nullptr)
        m_pBowPlanes->SetAngles(RVector3(planes, 0.0f, 0.0f));
    if (m_pSternPlanes != nullptr)
        m_pSternPlanes->SetAngles(RVector3(-planes, 0.0f, 0.0f));
}

// ---- Navigator and reports ---------------------------------------------------

void CSubControl::SetNavigator(bool on)
{
    // The interface is told on each call, even if nothing changed. Helm and plane orders by hand
    // come through here to switch the navigator off.
    m_bNavigator = on;
    if (!on && m_pUnit != nullptr)
        m_pUnit->PostEvent1003002();
    Send(SUB_MSG_NAVIGATOR, on ? 1 : 0);
}

void CSubControl::FollowNavigator()
{
    SObject* body = m_pUnit->GetPhysicsObject();
    if (body == nullptr)
        return;
    if (m_bNavigator) {
        if (const SPropulsion* propulsion = Propulsion()) {
            const int32_t telegraph = SPropulsion::ThrottleToTelegraph(propulsion->GetThrottle());
            // Compared before sending, so the interface gets a message only when the navigator
            // changes something and not on every frame.
            if (telegraph != m_nTelegraph) {
                m_nTelegraph = telegraph;
                Send(SUB_MSG_TELEGRAPH, m_nTelegraph);
            }
        }
        if ((body->GetFlags() & OBJ_FLAG_HOLD_HEADING) != 0 && body->m_fHeldHeading != m_fOrderedCourse) {
            m_fOrderedCourse = body->m_fHeldHeading;
            Send(SUB_MSG_COURSE, CourseDegrees(m_fOrderedCourse));
        }
    }
    // Whoever changed the held depth (a crash dive, the AI), the order shows
    // it.
    if ((body->GetFlags() & OBJ_FLAG_HOLD_DEPTH) != 0 && -body->m_fHeldDepth != m_fOrderedDepth) {
        // The body holds a height, so the sign is turned to get a depth. The arrival report is
        // armed below as for an order by the player.
        m_fOrderedDepth = -body->m_fHeldDepth;
        Send(SUB_MSG_DEPTH, static_cast<int32_t>(m_fOrderedDepth + m_fDraught + 0.5f));
        m_bDepthReport = true;
    }
}

void CSubControl::CheckCourseReached()
{
    // Waits until the rudder is back amidships, so a boat swinging through the course is not
    // reported as steady on it.
    if (!m_bCourseReport || GetRudderOrder() != 0.0f)
        return;
    const float heading = GetHeading();
    // The difference is taken the short way round: 359 and 1 degrees are 2 apart and not 358.
    if (std::fabs(WrapHalfTurn(heading - m_fOrderedCourse)) < c_fCourseReached) {
        m_bCourseReport = false;
        Voice(HELM, 1);
        LogInt(190, static_cast<int32_t>(heading * 180.0f / c_fPi));
    }
}

void CSubControl::CheckDepthReached()
{
    // Level planes are required, so that merely passing through the ordered depth on the way down
    // or up does not count.
    if (!m_bDepthReport || GetPlanesOrder() != 0.0f)
        return;
    if (std::fabs(GetReferenceDepth() - m_fOrderedDepth) > c_fDepthReached)
        return;
    m_bDepthReport = false;
    Voice(HELM, GetRudderOrder() == 0.0f ? 3 : 34);
    // With the mast already fully up, reaching exactly the snorkel depth that was ordered starts
    // the snorkeling here.
    if (m_fSnorkelPos == 1.0f && m_fOrderedDepth == m_fSnorkelDepth && !m_pUnit->IsSnorkeling()) {
        m_pUnit->SetSnorkel(true);
        Voice(ENGINEER, 44);
    }
    LogInt(191, static_cast<int32_t>(GetDepth()));
}

// ---- Sensors -----------------------------------------------------------------

bool CSubControl::SwitchSensor(SSensor* sensor, bool on, int32_t damagedPhrase)
{
    // Anything short of full condition switches the sensor off, and the engineer speaks only if it
    // was meant to go on. The result is the state reached, which the callers store instead of the
    // one ordered.
    if (sensor->GetCondition() < 1.0f) {
        if (on)
            Voice(ENGINEER, damagedPhrase);
        sensor->ClearFlags(0x1);
        return false;
    }
    if (on && sensor->GetCondition() >= 0.2f)
        sensor->SetFlags(0x1);
    else
        sensor->ClearFlags(0x1);
    return on;
}

void CSubControl::SetSonar(bool on)
{
    if (m_pSonar != nullptr)
        m_bSonarOn = SwitchSensor(m_pSonar, on, 31);
}

void CSubControl::SetSonarListenBearing(float relativeBearing)
{
    if (std::isfinite(relativeBearing))
        m_fSonarBearing = WrapTwoPiAngle(relativeBearing);
}

void CSubControl::SetRadar(bool on)
{
    if (m_pRadar == nullptr)
        return;
    // Read beforehand so that the radio operator answers only for a working set. For a damaged one
    // SwitchSensor has the engineer speak instead.
    const bool working = m_pRadar->GetCondition() >= 1.0f;
    m_bRadarOn = SwitchSensor(m_pRadar, on, 30);
    if (working)
        Voice(RADIO, on ? 16 : 17);
}

void CSubControl::SetRadarManual(bool manual)
{
    if (m_pRadar == nullptr)
        return;
    m_bRadarManual = manual;
    m_pRadar->SetManualSweep(manual);
}

void CSubControl::SetRadarBearing(float relativeBearing)
{
    if (m_pRadar == nullptr || !m_bRadarManual || !std::isfinite(relativeBearing))
        return;
    // The bearing is kept relative to the bow, but the radar takes a true one. Heading 350 degrees
    // with 20 relative is therefore sent as 10 degrees.
    m_fRadarBearing = relativeBearing;
    m_pRadar->SetManualSweepBearing(WrapTwoPiAngle(GetHeading() + relativeBearing));
}

void CSubControl::SweepRadar()
{
    if (m_pRadar == nullptr || !m_bRadarOn || m_bRadarManual)
        return;
    // Advances the shown bearing by the radar's own rate while it sweeps by itself. In manual mode
    // SetRadarBearing sets it instead.
    m_fRadarBearing = WrapTwoPiAngle(m_fRadarBearing + m_pRadar->GetSweepRate() * m_fFrameTime);
}

// The state is kept only as a flag on the detector itself, with no copy in this class. A boat
// without a detector ignores the order.
void CSubControl::SetRadarDetectorSweep(bool on)
{
    if (m_pRadarDetector == nullptr)
        return;
    if (on)
        m_pRadarDetector->SetFlags(0x4);
    else
        m_pRadarDetector->ClearFlags(0x4);
}
