/*
 * Keeps a small helm in step with the boat: each update turns the needles from the boat's measured
 * state, while the dial positions hold what was ordered. A dial the player moves becomes an order
 * in DoControlActuate, and course, depth and speed messages move the matching dial without giving
 * an order. DoCreateInterface looks up the controls and treats a missing one as fatal, so the
 * later methods test only m_pCompass before using the others. CNavigation does the conversions
 * between dial positions, needle angles and physical values.
 */
#include "stations/CSlidingNav.h"

#include <cmath>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/URect.h"
#include "sim/boat/CSubControl.h"
#include "stations/CDialSelect.h"
#include "stations/CNavigation.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// Turns the member's name into text, so the fatal report says which pointer was null, with the
// line where the macro is used. The do-while wrapper makes it a single statement that takes a
// closing semicolon.
#define SLNAV_REQUIRE(member)                                                                                \
    do {                                                                                                     \
        if ((member) == nullptr)                                                                             \
            FatalError(-1, #member " == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                        \
    } while (0)

namespace {

constexpr float PI = 3.1415927f;
constexpr int32_t ID_COMPASS = 212;
constexpr int32_t ID_SPEED = 214;
constexpr int32_t ID_DEPTH = 215;
constexpr int32_t ID_KNOTS = 216;
constexpr int32_t ID_RUDDER = 218;
constexpr int32_t ID_DEPTH_UNDER_KEEL = 219;
constexpr int32_t MSG_COURSE = 3302;
constexpr int32_t MSG_DEPTH = 3303;
constexpr int32_t MSG_SPEED = 3304;
constexpr uint32_t SPEED_RESYNC = 400;
constexpr float SEA_FLOOR_SHOWN = 300.0f;
// Dial angle that stands for a rudder order of 40, so an order of 20 turns the knob by 67.5.
constexpr int32_t RUDDER_DIAL_LIMIT = 135;
// The depth gauge of the panel, from the panel's top left.
constexpr float GAUGE_X = 63.0f;
constexpr float GAUGE_Y = 161.0f;
constexpr float GAUGE_RADIUS_IN = 37.0f;
constexpr float GAUGE_RADIUS_OUT = 41.0f;

// Without a clock the time stays 0, so a resync deadline such as 400 is not reached until a clock
// exists.
uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

} // namespace

CSlidingPanel* CreateSlidingNav(int32_t)
{
    return new CSlidingNav;
}

CSlidingNav::CSlidingNav()
    : CSlidingPanel(SLIDING_PANEL_NAV)
{
}

CSlidingNav::~CSlidingNav() = default;

void CSlidingNav::OrderCourse(int32_t degrees)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetOrderedCourse(static_cast<float>(degrees) * PI / 180.0f);
}

// For example -20 gives 0 and -45 gives -60; -60 itself and positions from 0 up pass unchanged.
int32_t CSlidingNav::HoldDepthDial(int32_t state)
{
    if (state >= -30 && state <= -1)
        return 0;
    if (state >= -59 && state <= -31)
        return -60;
    return state;
}

bool CSlidingNav::DoCreateInterface()
{
    if (!CSlidingPanel::DoCreateInterface())
        return false;
    // Without a world (a layout shown on its own) there is no boat to read.
    if (g_pWorld != nullptr) {
        m_pUnit = g_pWorld->GetPlayerUnit();
        SLNAV_REQUIRE(m_pUnit);
    }
    // The cast gives null for a control of another class as well as for a missing id, so the check
    // below catches both kinds of layout error.
    m_pCompass = dynamic_cast<CDialSelect*>(FindControl(ID_COMPASS));
    SLNAV_REQUIRE(m_pCompass);
    m_pDepth = dynamic_cast<CDialSelect*>(FindControl(ID_DEPTH));
    SLNAV_REQUIRE(m_pDepth);
    m_pKnots = dynamic_cast<IRotImage*>(FindOverlay(ID_KNOTS));
    SLNAV_REQUIRE(m_pKnots);
    m_pSpeed = FindControl(ID_SPEED);
    SLNAV_REQUIRE(m_pSpeed);
    m_pRudder = dynamic_cast<CDialSelect*>(FindControl(ID_RUDDER));
    SLNAV_REQUIRE(m_pRudder);
    m_pDepthUnderKeel = dynamic_cast<IRotImage*>(FindOverlay(ID_DEPTH_UNDER_KEEL));
    SLNAV_REQUIRE(m_pDepthUnderKeel);
    if (CSubControl* boat = g_pSubControl) {
        const float offset = boat->GetDraught();
        // Truncation drops the fraction toward zero: an ordered course of 89.9 degrees sets the
        // dial to 89.
        m_pCompass->SetState(static_cast<int32_t>(std::trunc(boat->GetOrderedCourse() * 180.0f / PI)), false);
        // The draught is added before the conversion; DoControlActuate hands the same offset to
        // DialToDepth when it reads the dial.
        m_pDepth->SetState(CNavigation::DepthToDial(boat->GetOrderedDepth() + offset), false);
        m_pDepth->m_fLowerLimit = CNavigation::DepthNeedle(offset + boat->m_fPeriscopeDepth - 1.0f);
        m_pSpeed->SetState(CSubControl::GetTelegraphPosition(boat->GetTelegraph()), false);
    }
    // Stays hidden until DoUpdate has read a water depth of 300 or less.
    m_pDepthUnderKeel->Show(false);
    // The panel's layer draws in the panel's own coordinates.
    CNavigation::BuildDepthBands(&m_apDepthBands[0], &m_apDepthBands[1], &m_apDepthBands[2], GAUGE_X, GAUGE_Y,
        GAUGE_RADIUS_IN, GAUGE_RADIUS_OUT);
    return true;
}

void CSlidingNav::DoDestroyInterface()
{
    // The panel owns the bands made by BuildDepthBands. Clearing each pointer makes a second call
    // harmless, since deleting null does nothing.
    for (ILineStrip*& band : m_apDepthBands) {
        delete band;
        band = nullptr;
    }
    CSlidingPanel::DoDestroyInterface();
}

void CSlidingNav::DoUpdate()
{
    CSubControl* boat = g_pSubControl;
    if (boat != nullptr && m_pCompass != nullptr) {
        m_pCompass->GetKnob()->m_fAngle = -boat->GetHeading();
        m_pDepth->GetKnob()->m_fAngle = CNavigation::DepthNeedle(boat->GetDepth());
        SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
        // Without a physics object the needle rests at the angle for zero speed.
        m_pKnots->m_fAngle = CNavigation::SpeedNeedle(body != nullptr ? body->GetSpeed() : 0.0f);
        m_pRudder->GetKnob()->m_fAngle = boat->GetRudderOrder() * RUDDER_DIAL_LIMIT / 40.0f;
        const float floor = boat->GetWaterDepth();
        if (floor <= SEA_FLOOR_SHOWN) {
            m_pDepthUnderKeel->Show(true);
            m_pDepthUnderKeel->m_fAngle = CNavigation::DepthNeedle(floor);
        } else {
            m_pDepthUnderKeel->Show(false);
        }
        // The deadline is cleared first, so the telegraph is put back once for each order that set
        // it.
        if (m_uSpeedResync != 0 && Now() >= m_uSpeedResync) {
            m_uSpeedResync = 0;
            m_pSpeed->SetState(CSubControl::GetTelegraphPosition(boat->GetTelegraph()), false);
        }
    }
    IHandler::DoUpdate();
}

void CSlidingNav::DoControlActuate(int32_t controlId)
{
    CSubControl* boat = g_pSubControl;
    IControl* control = FindControl(controlId);
    if (boat == nullptr || control == nullptr || m_pCompass == nullptr) {
        CSlidingPanel::DoControlActuate(controlId);
        return;
    }
    const int32_t value = control->GetState();
    switch (controlId) {
    case ID_COMPASS:
        OrderCourse(value);
        break;
    case ID_SPEED:
        // Positions 1 to 3 are momentary: ordered at clock 1000, they set a deadline of 1400, when
        // DoUpdate moves the telegraph to the position the boat reports.
        if (value >= 1 && value <= 3)
            m_uSpeedResync = Now() + SPEED_RESYNC;
        boat->OrderSpeed(value);
        break;
    case ID_DEPTH: {
        const float offset = boat->GetDraught();
        boat->SetOrderedDepth(CNavigation::DialToDepth(HoldDepthDial(value), offset));
        // Read back from the boat, so the dial shows the depth it now holds as ordered. A dial
        // left at -20 was ordered as 0 and moves accordingly.
        m_pDepth->SetState(CNavigation::DepthToDial(boat->GetOrderedDepth() + offset), false);
        break;
    }
    case ID_RUDDER: {
        // The dial and the boat get the same clamped value, so the knob can't stay beyond what was
        // ordered.
        const int32_t clamped = CNavigation::ClampRudderDial(value);
        m_pRudder->SetState(clamped, false);
        boat->SetRudder(CNavigation::DialToRudder(clamped));
        break;
    }
    default:
        CSlidingPanel::DoControlActuate(controlId);
        break;
    }
}

void CSlidingNav::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (m_pCompass != nullptr) {
        if (id == MSG_COURSE)
            m_pCompass->SetState(static_cast<int32_t>(param), false);
        else if (id == MSG_DEPTH)
            m_pDepth->SetState(CNavigation::DepthToDial(static_cast<float>(param)), false);
        else if (id == MSG_SPEED)
            m_pSpeed->SetState(CSubControl::GetTelegraphPosition(static_cast<int32_t>(param)), false);
    }
    CSlidingPanel::DoMessage(source, id, param, extra);
}
