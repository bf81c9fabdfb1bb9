/*
 * Runs the boat's per-frame pass: it measures the frame time, notes whether the boat is surfaced,
 * moves the snorkel toward its ordered position and then refreshes the time compression limit. The
 * snorkel step drives most of the rest, since the mast's position and the boat's depth decide when
 * the unit snorkels, when the diesels must stop and how far the telegraph may go. The scene node
 * is posed last, from the position just worked out. On a boat without diesel-electric propulsion
 * the snorkel and diesel steps do nothing.
 */
#include "sim/CSubControl.h"

#include "sim/CKV2Sim.h"
#include "sim/CMsgLog.h"
#include "sim/CSoundCtl.h"

#include "ai/AIObject.h"
#include "scene/RObject.h"
#include "scene/RTransform.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.2831853f;
constexpr float c_fRudderFull = 0.6981318f; // 40 degrees
constexpr float c_fPlanesFull = 0.5235988f; // 30 degrees
// At this rate a full raise or lowering takes five seconds.
constexpr float c_fSnorkelRate = 0.2f; // of the full travel per second
constexpr float c_fSnorkelMastTravel = 4.0f; // metres, the telescoping mast
constexpr float c_fPeriscopeLimit = 40.0f; // deeper than this it comes down
constexpr float c_fCourseReached = 0.0175f; // one degree
constexpr float c_fDepthReached = 0.5f;

// Speakers.
constexpr int32_t CAPTAIN = 38;
constexpr int32_t WATCH = 39;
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

[[maybe_unused]] void LogInt(int32_t n, int32_t value)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(n, value);
}

[[maybe_unused]] float WrapTwoPiAngle(float a)
{
    a = std::fmod(a, c_fTwoPi);
    // fmod keeps the sign of its input, so a negative remainder needs one more turn: -1 becomes
    // about 5.28.
    if (a < 0.0f)
        a += c_fTwoPi;
    return a;
}

// Into (-pi, pi].
[[maybe_unused]] float WrapHalfTurn(float a)
{
    // The remainder is less than one turn either side of zero, so a single correction is enough: 4
    // becomes about -2.28.
    a = std::fmod(a, c_fTwoPi);
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a <= -c_fPi)
        a += c_fTwoPi;
    return a;
}

} // namespace

// ---- Per frame -------------------------------------------------------------------

void CSubControl::Update()
{
    const float now = Now();
    // The clock is read and stored before the early return, so time spent suspended does not reach
    // the snorkel as one long frame.
    m_fFrameTime = now - m_fLastTime;
    m_fLastTime = now;
    if (m_bSuspended || m_pUnit == nullptr || m_pszMissingPart != nullptr)
        return;
    m_bSurfaced = IsSurfaced();
    if (HasSnorkel())
        AnimateSnorkel();
    UpdateMaxTimeCompression();
}

void CSubControl::AnimateSnorkel()
{
    SPropSeaDieselElec* propulsion = DieselElectric();
    if (propulsion == nullptr)
        return;
    bool raisedNow = false;
    if (m_fSnorkelPos != m_fSnorkelOrder) {
        if (m_fSnorkelOrder < m_fSnorkelPos) {
            // Lowering ends snorkeling at once, not when the mast is down, and stops the diesels
            // too unless the boat is surfaced.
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
                // Clamped to exactly 1, which the equality tests below rely on.
                m_fSnorkelPos = 1.0f;
                raisedNow = true;
            }
        }
    }
    bool report = raisedNow;
    // Submerged away from snorkel depth, the diesels stop even with the mast fully up. Back at
    // that depth with the mast still up, snorkeling resumes and is reported again.
    if (!IsAtSnorkelDepth() && !IsSurfaced()) {
        m_pUnit->SetSnorkel(false);
        SetDiesels(false);
    } else if (m_fSnorkelPos == 1.0f && !m_pUnit->IsSnorkeling()) {
        m_pUnit->SetSnorkel(true);
        report = true;
    }
    if (report && m_pUnit->IsSnorkeling()) {
        Voice(ENGINEER, 44);
        Log(204);
    }
    // With the mast fully up the telegraph is held to 2 or less: 3 to 5 drop to 2, and 6 or more
    // go to 0. The new value no longer passes this test, so one order is logged and sent once.
    if (m_fSnorkelPos == 1.0f && m_nTelegraph > 2) {
        m_nTelegraph = m_nTelegraph >= 6 ? 0 : 2;
        Log(221);
        propulsion->SetThrottle(SPropulsion::TelegraphToThrottle(m_nTelegraph));
        Send(SUB_MSG_TELEGRAPH, m_nTelegraph);
    }
    if (m_pSnorkelNode == nullptr)
        return;
    // Type 3 slides its mast up from the rest position; the others swing it from a quarter turn to
    // zero. Halfway, that is 2 metres or 45 degrees.
    if (m_eBoatType == 3) {
        RVector3 p = m_vSnorkelRest;
        p.y += c_fSnorkelMastTravel * m_fSnorkelPos;
        SetNodePosition(m_pSnorkelNode, p);
    } else {
        SetNodeAngles(m_pSnorkelNode, RVector3((1.0f - m_fSnorkelPos) * c_fPi / 2.0f, 0.0f, 0.0f));
    }
}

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
    const int engines = propulsion->GetEngineCount() < 2 ? propulsion->GetEngineCount() : 2;
    if (on) {
        // Only engines in electric mode change over; an engine in another mode keeps it.
        for (int engine = 0; engine < engines; ++engine)
            if (propulsion->GetEngine(engine) == ENGINE_MODE_ELECTRIC)
                propulsion->SetEngineMode(engine, ENGINE_MODE_CHARGING);
        if (AreDieselsRunning())
            Send(SUB_MSG_DIESELS, 1);
    } else if (AreDieselsRunning()) {
        // AnimateSnorkel asks for this every frame while the boat is submerged away from snorkel
        // depth; the check for running diesels keeps the message from being repeated.
        for (int engine = 0; engine < engines; ++engine)
            propulsion->SetEngineMode(engine, ENGINE_MODE_ELECTRIC);
        Send(SUB_MSG_DIESELS, 0);
    }
}
