/*
 * Runs a submarine station whose dials both show the boat's state and take the player's orders.
 * The layout script supplies the controls, and DoCreateInterface looks them up by number, sets
 * them from the boat's current orders and adds the coloured depth bands. From then on DoUpdate
 * copies readings from g_pSubControl to the needles, while DoControlActuate turns a moved control
 * into an order for the same object. The conversion functions between dial and boat units serve
 * both directions, so a change to one scale has to be made in its counterpart too. DoMessage sets
 * the dials when course, depth or speed is reported from elsewhere.
 */
#include "stations/CNavigation.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CDialSelect.h"
#include "stations/CDiveBubble.h"
#include "stations/CSlidingNav.h"
#include "systems/SObjectSubmarine.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// A member the layout must give; the program stops naming it when missing.
#define NAV_REQUIRE(member)                                                                                  \
    do {                                                                                                     \
        if ((member) == nullptr)                                                                             \
            FatalError(-1, #member " == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                        \
    } while (0)

namespace {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 2.0f * PI;
constexpr float DEG = PI / 180.0f;

// Dial scales: the depth dial turns 300 degrees for 300 m; the speed
// needle 252 / 22 degrees a unit of speed x 1.8; the stores' needles 249
// degrees from empty to full; the rudder dial 135 degrees for 40 degrees
// of rudder; the bubble reaches the end of its vial at 80 degrees of pitch.
constexpr float DEPTH_DIAL_RADIANS = 5.236f;
constexpr float DEPTH_DIAL_METRES = 300.0f;
constexpr float SPEED_FACTOR = 1.8f;
constexpr float SPEED_NEEDLE_RADIANS = 0.19991818f;
constexpr float STORE_NEEDLE_DEGREES = 249.0f;
// The dial turns 135 / 40 = 3.375 degrees for each degree of rudder. DialToRudder and the knob
// angle in DoUpdate both rest on this pair, in opposite directions.
constexpr int32_t RUDDER_DIAL_LIMIT = 135;
constexpr float RUDDER_FULL_DEGREES = 40.0f;
constexpr float PLANE_NEEDLE_FACTOR = 3.0f;
constexpr float INCLINOMETER_PITCH = 1.3962636f;
// The bands' own dial: 0 m at -150 degrees, 300 m at +150.
constexpr float BAND_DIAL_RADIANS = 5.235988f;
// Subtracted in BandAngle so that band angles are centred on the middle of the scale, unlike
// DepthNeedle, which counts from zero at 0 m.
constexpr float BAND_DIAL_START = 2.617994f;
constexpr float BAND_GREEN_SHARE = 0.666f;
// The number of segments in a band that covers the full 300 degrees, not a count for each radian;
// shorter bands get a proportional share.
constexpr int32_t BAND_POINTS_PER_RADIAN_SPAN = 64;
constexpr int32_t BAND_PRIORITY = 1;

// These numbers must agree with the ids the layout gives its controls and overlays, since
// FindMembers looks them up by number and stops the program when one is not found.
constexpr int32_t ID_COMPASS = 12;
constexpr int32_t ID_SPEED = 14;
constexpr int32_t ID_DEPTH = 15;
constexpr int32_t ID_KNOTS = 16;
constexpr int32_t ID_PORT_CHARGING = 18;
constexpr int32_t ID_PORT_PROPULSION = 19;
constexpr int32_t ID_STBD_CHARGING = 20;
constexpr int32_t ID_STBD_PROPULSION = 21;
constexpr int32_t ID_FUEL = 22;
constexpr int32_t ID_COMPRESSED_AIR = 23;
constexpr int32_t ID_RUDDER = 24;
constexpr int32_t ID_BOW_PLANE = 25;
constexpr int32_t ID_STERN_PLANE = 26;
constexpr int32_t ID_CO2 = 27;
constexpr int32_t ID_SNORKEL = 29;
constexpr int32_t ID_BATTERY = 30;
constexpr int32_t ID_DEPTH_UNDER_KEEL = 31;

constexpr int32_t MSG_COURSE = 3302;
constexpr int32_t MSG_DEPTH = 3303;
constexpr int32_t MSG_SPEED = 3304;
constexpr int32_t MSG_SYSTEM_DAMAGED = 2010;
constexpr int32_t MSG_SYSTEM_REPAIRED = 2011;
constexpr int32_t MSG_NIGHT = 3319;
// Compared with the message parameter of the damaged and repaired messages; other systems are
// passed over here.
constexpr intptr_t SUB_SYSTEM_SNORKEL = 12;

// The telegraph lever springs back to the ordered speed this long after a
// diesel order (clock ms).
constexpr uint32_t TELEGRAPH_SPRING_BACK = 400;
// Sixty degrees, in radians.
constexpr float FIELD_OF_VIEW = 1.0471976f;
// In metres, the end of the depth scale. Over deeper water the needle for the sea floor is hidden,
// as it would run past the last mark.
constexpr float SEA_FLOOR_SHOWN = 300.0f;

const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);

// Gives null both when the id is missing and when the overlay is of another kind, so one
// NAV_REQUIRE catches either mistake in the layout.
template <typename T> T* Overlay(CStation& station, int32_t id)
{
    return dynamic_cast<T*>(station.FindOverlay(id));
}

// Drops the fraction toward zero, so 12.9 becomes 12 and -12.9 becomes -12. A NaN or infinite
// angle gives 0, because converting such a float to an integer is undefined.
int32_t TruncDegrees(float radians)
{
    const float degrees = std::trunc(radians * 180.0f / PI);
    return std::isfinite(degrees) ? static_cast<int32_t>(degrees) : 0;
}

// Builds a ring segment between radii r1 and r2 as a strip of vertex pairs, one pair for each step
// of angle. Angle 0 lies at cy minus the radius, and growing angles move toward larger x first.
// The caller keeps the returned strip and has to delete it; CNavigation does so in
// DoDestroyInterface.
ILineStrip* MakeBand(float start, float end, const UColor& color, float cx, float cy, float r1, float r2)
{
    const float span = std::fabs(end - start);
    // One point more than there are segments: a band over half the dial, 2.618 radians, gets 1 +
    // 32 = 33 points. An empty band gets a single point.
    int32_t n = 1 + static_cast<int32_t>(std::trunc(BAND_POINTS_PER_RADIAN_SPAN * span / BAND_DIAL_RADIANS));
    if (n < 1)
        n = 1;
    auto* band = new ILineStrip(color, BAND_PRIORITY);
    band->SetClickable(false);
    // Each point needs two vertices of three coordinates, hence 6 * n floats here and 2 * n
    // vertices in SetLine.
    float* points = new float[static_cast<size_t>(6 * n)];
    // The first and last points fall on the band's two ends, so neighbouring bands meet. With one
    // point there is no step, and the test avoids dividing by zero.
    const float step = n > 1 ? (end - start) / static_cast<float>(n - 1) : 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float a = start + static_cast<float>(i) * step;
        float* p = points + 6 * i;
        p[0] = cx + std::sin(a) * r1;
        p[1] = cy - std::cos(a) * r1;
        p[2] = 0.0f;
        p[3] = cx + std::sin(a) * r2;
        p[4] = cy - std::cos(a) * r2;
        p[5] = 0.0f;
    }
    band->SetLine(0, points, nullptr, 1, 2 * n);
    delete[] points;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(band);
    band->Show(true);
    return band;
}

// For example, 0 m gives -2.618 radians, 150 m gives 0 and 300 m gives +2.618.
float BandAngle(float depth)
{
    return depth / DEPTH_DIAL_METRES * BAND_DIAL_RADIANS - BAND_DIAL_START;
}

} // namespace

// The id and host arguments are ignored. Note that the constructor takes scene, viewport and
// camera in the reverse of the order used here.
CSimModule* CreateNavigation(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CNavigation(scene, viewport, camera);
}

CNavigation::CNavigation(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("NavigationDP.DSF", scene, viewport, camera)
{
}

CNavigation::~CNavigation() = default;

// ---- the dial scales

int32_t CNavigation::DepthToDial(float depth)
{
    // Gives whole degrees for SetState, where DepthNeedle gives unrounded radians for a needle:
    // 150 m becomes 2.618 radians and then 150. Negative depths rest at 0.
    return TruncDegrees(std::fmax(depth, 0.0f) * DEPTH_DIAL_RADIANS / DEPTH_DIAL_METRES);
}

// The inverse of DepthToDial, less an offset, for which the caller passes the draught: state 90
// with an offset of 5 gives about 85 m. The result is never below 0.
float CNavigation::DialToDepth(int32_t state, float offset)
{
    // The scale leaves a gap of 60 degrees between 300 m and 0. A knob stopped in the half next to
    // zero counts as 0; without this, -10 would wrap to 350 degrees and order a dive to about 350
    // m.
    if (state >= -31 && state <= -1)
        state = 0;
    float angle = static_cast<float>(state) * PI / 180.0f;
    // The remaining negative states are the deep end reached the other way round: -60 becomes 300
    // degrees, which is 300 m before the offset.
    if (angle < 0.0f)
        angle += TWO_PI;
    return std::fmax(angle * DEPTH_DIAL_METRES / DEPTH_DIAL_RADIANS - offset, 0.0f);
}

int32_t CNavigation::ClampRudderDial(int32_t state)
{
    return state < -RUDDER_DIAL_LIMIT ? -RUDDER_DIAL_LIMIT
        : state > RUDDER_DIAL_LIMIT   ? RUDDER_DIAL_LIMIT
                                      : state;
}

// Turns dial degrees into radians of rudder: 27 gives 8 degrees, or about 0.14 radians, and
// anything beyond 135 gives the full 40 degrees.
float CNavigation::DialToRudder(int32_t state)
{
    return static_cast<float>(ClampRudderDial(state)) * RUDDER_FULL_DEGREES / RUDDER_DIAL_LIMIT * DEG;
}

// A speed of 5 is scaled to 9, which puts the needle at about 1.8 radians, or 103 degrees. Nothing
// limits the angle at the top of the scale.
float CNavigation::SpeedNeedle(float speed)
{
    return speed * SPEED_FACTOR * SPEED_NEEDLE_RADIANS;
}

float CNavigation::StoreNeedle(float fraction)
{
    return fraction * STORE_NEEDLE_DEGREES * DEG;
}

float CNavigation::DepthNeedle(float depth)
{
    return std::fmax(depth, 0.0f) * DEPTH_DIAL_RADIANS / DEPTH_DIAL_METRES;
}

// Reverses the sign and scales to the range -1 to 1: a pitch of -0.698 radians gives 0.5. A value
// that is not finite centres the bubble, since fmin and fmax would otherwise turn a NaN into one
// of the limits.
float CNavigation::InclinometerValue(float pitch)
{
    const float value = pitch / -INCLINOMETER_PITCH;
    if (!std::isfinite(value))
        return 0.0f;
    return std::fmin(std::fmax(value, -1.0f), 1.0f);
}

void CNavigation::BuildDepthBands(
    ILineStrip** band1, ILineStrip** band2, ILineStrip** band3, float cx, float cy, float r1, float r2)
{
    // The test depth sets where the bands change: at 150 m, green runs to 99.9 m, yellow to 150 m
    // and red to 300 m. With no boat the whole scale is used, leaving red empty; a negative or
    // non-finite depth makes the whole dial red.
    float limit = g_pSubControl != nullptr ? g_pSubControl->GetTestDepth() : DEPTH_DIAL_METRES;
    if (!std::isfinite(limit) || limit < 0.0f)
        limit = 0.0f;
    // A boat rated deeper than the dial reads has no red on it.
    limit = std::fmin(limit, DEPTH_DIAL_METRES);
    const float green = BAND_GREEN_SHARE * limit;
    if (band1 != nullptr)
        *band1 = MakeBand(BandAngle(0.0f), BandAngle(green), UColor(0, 80, 0, 192), cx, cy, r1, r2);
    if (band2 != nullptr)
        *band2 = MakeBand(BandAngle(green), BandAngle(limit), UColor(128, 128, 0, 192), cx, cy, r1, r2);
    if (band3 != nullptr)
        *band3 = MakeBand(
            BandAngle(limit), BandAngle(DEPTH_DIAL_METRES), UColor(128, 0, 0, 192), cx, cy, r1, r2);
}

// ---- the interface

void CNavigation::DoReadScript(UNumberedProfile& profile)
{
    // The base reads the script first, so the 3D view and field of view set below have the last
    // word.
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    m_b3DView = true;
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
    profile.GetFloatPair(
        "COORDS", "DepthGaugeCenter", &m_afDepthGaugeCentre[0], &m_afDepthGaugeCentre[1], 1.0f);
    profile.GetFloat("COORDS", "DepthGaugeRadiusIn", &m_fDepthGaugeRadiusIn, 461.0f);
    profile.GetFloat("COORDS", "DepthGaugeRadiusOut", &m_fDepthGaugeRadiusOut, 185.0f);
}

// Handles the DIVEBUBBLE class, in any letter case, and leaves all other classes to the base. A
// second bubble in the layout is skipped, so the first one stays in m_pDiveBubble, which
// DoDestroyInterface deletes.
void CNavigation::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    char className[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Class", className, "", sizeof(className));
    if (strcasecmp(className, "DIVEBUBBLE") != 0) {
        CStation::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    // The station has one inclinometer.
    if (m_pDiveBubble != nullptr)
        return;
    int priority = 2;
    profile.GetInt(section, "Priority", &priority, 2);
    m_pDiveBubble = new CDiveBubble(profile, section, priority);
    m_pDiveBubble->SetId(id);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pDiveBubble);
    m_pDiveBubble->Show(true);
    char prompt[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Prompt", prompt, "", sizeof(prompt)))
        AddOverlayPrompt(id, prompt);
}

// Fills every control pointer or stops the program. The other methods rely on this: a set
// m_pCompass is their sign that the rest are there too, so a new member needs its lookup here
// before DoUpdate or DoMessage uses it.
void CNavigation::FindMembers()
{
    m_pCompass = dynamic_cast<CDialSelect*>(FindControl(ID_COMPASS));
    NAV_REQUIRE(m_pCompass);
    m_pDepth = dynamic_cast<CDialSelect*>(FindControl(ID_DEPTH));
    NAV_REQUIRE(m_pDepth);
    m_pKnots = Overlay<IRotImage>(*this, ID_KNOTS);
    NAV_REQUIRE(m_pKnots);
    m_pSpeed = FindControl(ID_SPEED);
    NAV_REQUIRE(m_pSpeed);
    m_pPortCharging = FindControl(ID_PORT_CHARGING);
    NAV_REQUIRE(m_pPortCharging);
    m_pPortPropulsion = FindControl(ID_PORT_PROPULSION);
    NAV_REQUIRE(m_pPortPropulsion);
    m_pStbdCharging = FindControl(ID_STBD_CHARGING);
    NAV_REQUIRE(m_pStbdCharging);
    m_pStbdPropulsion = FindControl(ID_STBD_PROPULSION);
    NAV_REQUIRE(m_pStbdPropulsion);
    m_pFuel = Overlay<IRotImage>(*this, ID_FUEL);
    NAV_REQUIRE(m_pFuel);
    m_pCompressedAir = Overlay<IRotImage>(*this, ID_COMPRESSED_AIR);
    NAV_REQUIRE(m_pCompressedAir);
    m_pRudder = dynamic_cast<CDialSelect*>(FindControl(ID_RUDDER));
    NAV_REQUIRE(m_pRudder);
    m_pBowPlane = Overlay<IRotImage>(*this, ID_BOW_PLANE);
    NAV_REQUIRE(m_pBowPlane);
    m_pSternPlane = Overlay<IRotImage>(*this, ID_STERN_PLANE);
    NAV_REQUIRE(m_pSternPlane);
    m_pCO2 = Overlay<IDialLinear>(*this, ID_CO2);
    NAV_REQUIRE(m_pCO2);
    m_pBattery = Overlay<IDialLinear>(*this, ID_BATTERY);
    NAV_REQUIRE(m_pBattery);
    m_pSnorkel = FindControl(ID_SNORKEL);
    NAV_REQUIRE(m_pSnorkel);
    m_pDepthUnderKeel = Overlay<IRotImage>(*this, ID_DEPTH_UNDER_KEEL);
    NAV_REQUIRE(m_pDepthUnderKeel);
}

bool CNavigation::DoCreateInterface()
{
    // The base has to build the controls before FindMembers can look for them.
    const bool created = CStation::DoCreateInterface();
    m_vEyeOffset = EYE_OFFSET;
    if (!created)
        return false;
    // Without a world (a layout shown on its own) there is no boat to read.
    if (g_pWorld != nullptr) {
        m_pUnit = GetPlayerUnit();
        NAV_REQUIRE(m_pUnit);
    }
    FindMembers();
    CSubControl* boat = g_pSubControl;
    if (boat != nullptr) {
        // The dial state holds the ordered depth plus the draught; DoControlActuate takes the same
        // draught off again when the player turns the dial.
        const float offset = boat->GetDraught();
        m_pCompass->SetState(TruncDegrees(boat->GetOrderedCourse()), false);
        m_pDepth->SetState(DepthToDial(boat->GetOrderedDepth() + offset), false);
        // The periscope-depth mark of the dial.
        m_pDepth->m_fLowerLimit = std::fmax(offset + boat->GetReferenceDepth() - 1.0f, 0.0f)
            * DEPTH_DIAL_RADIANS / DEPTH_DIAL_METRES;
        // A boat without a snorkel keeps the control, hidden, because FindMembers requires it in
        // the layout. The switch shows the order given, not how far the snorkel has moved.
        m_pSnorkel->Show(boat->HasSnorkel());
        if (boat->HasSnorkel())
            m_pSnorkel->SetState(boat->m_fSnorkelOrder >= 1.0f ? 1 : 0, false);
        if (IsBoatNight())
            SetBackground("GaugesRedDP");
        m_pSpeed->SetState(CSubControl::GetTelegraphPosition(boat->GetTelegraph()), true);
    } else {
        m_pSnorkel->Show(false);
    }
    // Stays hidden until DoUpdate finds the water depth within the scale.
    m_pDepthUnderKeel->Show(false);
    BuildDepthBands(&m_apDepthBands[0], &m_apDepthBands[1], &m_apDepthBands[2], m_afDepthGaugeCentre[0],
        m_afDepthGaugeCentre[1], m_fDepthGaugeRadiusIn, m_fDepthGaugeRadiusOut);
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    return true;
}

void CNavigation::DoDestroyInterface()
{
    // The bubble and bands are deleted before the base takes down the rest. Clearing the pointers
    // makes a repeated call harmless and lets CreateCustomControl build a new bubble when the
    // interface is opened again.
    if (m_pDiveBubble != nullptr) {
        delete m_pDiveBubble;
        m_pDiveBubble = nullptr;
    }
    for (ILineStrip*& band : m_apDepthBands) {
        delete band;
        band = nullptr;
    }
    CStation::DoDestroyInterface();
}

// ---- each frame

void CNavigation::ShowDiesels()
{
    // Needs a boat; DoUpdate checks for one before calling.
    CSubControl* boat = g_pSubControl;
    IControl* switches[2][2]
        = { { m_pPortCharging, m_pPortPropulsion }, { m_pStbdCharging, m_pStbdPropulsion } };
    const bool running = boat->AreDieselsRunning();
    for (int32_t engine = 0; engine < 2; ++engine) {
        // Mode 2 lights both switches of an engine, mode 1 propulsion alone, and any other mode
        // neither. Stopped diesels count as -1, so their switches show off whatever mode is set.
        const int32_t mode = running ? boat->GetDieselMode(engine) : -1;
        const int32_t charging = mode == 2 ? 1 : 0;
        const int32_t propulsion = mode == 2 || mode == 1 ? 1 : 0;
        switches[engine][0]->Enable(true);
        switches[engine][1]->Enable(true);
        switches[engine][0]->SetState(charging, false);
        switches[engine][1]->SetState(propulsion, false);
    }
}

void CNavigation::DoUpdate()
{
    CSubControl* boat = g_pSubControl;
    // Both conditions matter: the boat supplies the readings, and the compass pointer shows that
    // FindMembers has run.
    if (boat != nullptr && m_pCompass != nullptr) {
        m_pCompass->GetKnob()->m_fAngle = -boat->GetHeading();
        m_pDepth->GetKnob()->m_fAngle = DepthNeedle(boat->GetDepth());
        // With no unit or no physics body, speed and compressed air read zero rather than stopping
        // the update. The cast below also gives null for a body that is not a submarine.
        SObject* body = m_pUnit != nullptr ? m_pUnit->GetPhysicsObject() : nullptr;
        m_pKnots->m_fAngle = SpeedNeedle(body != nullptr ? body->GetSpeed() : 0.0f);
        m_pFuel->m_fAngle = StoreNeedle(boat->GetFuelFraction());
        const auto* submarine = dynamic_cast<const SObjectSubmarine*>(body);
        m_pCompressedAir->m_fAngle
            = StoreNeedle(submarine != nullptr ? std::fmax(submarine->GetCompressedAir(), 0.0f) : 0.0f);
        m_pBattery->m_fValue = boat->GetBatteryCharge();
        m_pCO2->m_fValue = boat->GetCO2Level();
        m_pRudder->GetKnob()->m_fAngle = boat->GetRudderOrder() * RUDDER_DIAL_LIMIT / RUDDER_FULL_DEGREES;
        // Both plane needles follow the one planes order with opposite signs: an order of 0.1 puts
        // them at -0.3 and 0.3.
        m_pBowPlane->m_fAngle = -PLANE_NEEDLE_FACTOR * boat->GetPlanesOrder();
        m_pSternPlane->m_fAngle = PLANE_NEEDLE_FACTOR * boat->GetPlanesOrder();
        const float floor = boat->GetWaterDepth();
        if (floor <= SEA_FLOOR_SHOWN) {
            m_pDepthUnderKeel->Show(true);
            m_pDepthUnderKeel->m_fAngle = DepthNeedle(floor);
        } else {
            m_pDepthUnderKeel->Show(false);
        }
        if (m_pDiveBubble != nullptr)
            m_pDiveBubble->SetValue(InclinometerValue(boat->GetPitch()));
        if (boat->HasSnorkel())
            m_pSnorkel->SetState(boat->m_fSnorkelOrder >= 1.0f ? 1 : 0, false);
        ShowDiesels();
        // Zero means that no spring-back is pending. The lever goes to the telegraph position the
        // boat holds at this moment, which need not be the one the player chose.
        if (m_uTelegraphReset != 0 && GetClock() >= m_uTelegraphReset) {
            m_uTelegraphReset = 0;
            m_pSpeed->SetState(CSubControl::GetTelegraphPosition(boat->GetTelegraph()), false);
        }
    }
    CStation::DoUpdate();
}

// ---- orders

void CNavigation::OrderDiesel(int32_t controlId)
{
    CSubControl* boat = g_pSubControl;
    // Submerged without the snorkel, the order is dropped, and the next ShowDiesels sets the
    // switch back to the engine's actual mode.
    if (!boat->IsSurfaced() && !boat->IsSnorkeling())
        return;
    IControl* control = FindControl(controlId);
    const bool on = control != nullptr && control->GetState() != 0;
    const int32_t engine = controlId == ID_PORT_CHARGING || controlId == ID_PORT_PROPULSION ? 0 : 1;
    const bool charging = controlId == ID_PORT_CHARGING || controlId == ID_STBD_CHARGING;
    // Charging off falls back to propulsion, while propulsion off means mode 0 even if the engine
    // was charging. Turning charging on gives mode 2, after which ShowDiesels lights the
    // propulsion switch as well.
    boat->SetDieselMode(engine, charging ? (on ? 2 : 1) : (on ? 1 : 0));
}

void CNavigation::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    CSubControl* boat = g_pSubControl;
    IControl* control = FindControl(controlId);
    const int32_t value = control != nullptr ? control->GetState() : 0;
    if (boat == nullptr || control == nullptr) {
        CStation::DoControlActuate(controlId);
        return;
    }
    switch (controlId) {
    case ID_COMPASS:
        CSlidingNav::OrderCourse(value);
        break;
    case ID_SPEED:
        // An order at clock 10000 is due to spring back at 10400. Another order in this range
        // starts the wait afresh.
        if (value >= 1 && value <= 3)
            m_uTelegraphReset = GetClock() + TELEGRAPH_SPRING_BACK;
        boat->OrderSpeed(value);
        break;
    case ID_DEPTH: {
        const float offset = boat->GetDraught();
        boat->SetOrderedDepth(DialToDepth(value, offset));
        // The dial is set again from the depth the boat now holds, so it shows what was accepted.
        // With a draught of 5, a dial turned to 2 orders 0 m and, if the boat takes that as given,
        // returns to 5.
        m_pDepth->SetState(DepthToDial(boat->GetOrderedDepth() + offset), false);
        break;
    }
    case ID_PORT_CHARGING:
    case ID_PORT_PROPULSION:
    case ID_STBD_CHARGING:
    case ID_STBD_PROPULSION:
        OrderDiesel(controlId);
        break;
    case ID_RUDDER: {
        const int32_t clamped = ClampRudderDial(value);
        // Writing the clamped state back keeps the knob from resting past its stop: 150 returns to
        // 135 and orders 40 degrees.
        m_pRudder->SetState(clamped, false);
        boat->SetRudder(DialToRudder(clamped));
        break;
    }
    case ID_SNORKEL:
        // The boat control takes the order only while the mission goes on and
        // on a boat with a snorkel, and answers a damaged snorkel itself.
        boat->SetSnorkel(value != 0);
        break;
    default:
        CStation::DoControlActuate(controlId);
        break;
    }
}

void CNavigation::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Before the controls are found, messages go straight to the base. Afterwards the base still
    // receives each one, including those handled here.
    if (m_pCompass != nullptr) {
        switch (id) {
        case MSG_COURSE:
            // The parameter is used directly as the dial state, so it has to be in whole degrees.
            m_pCompass->SetState(static_cast<int32_t>(param), false);
            break;
        case MSG_DEPTH:
            m_pDepth->SetState(DepthToDial(static_cast<float>(param)), false);
            break;
        case MSG_SPEED:
            m_pSpeed->SetState(CSubControl::GetTelegraphPosition(static_cast<int32_t>(param)), false);
            break;
        case MSG_SYSTEM_DAMAGED:
            if (param == SUB_SYSTEM_SNORKEL && g_pSubControl != nullptr) {
                // The order is withdrawn along with the switch, so that DoUpdate, which copies the
                // order to the switch, does not have a raised order to show again.
                g_pSubControl->SetSnorkel(false);
                m_pSnorkel->SetState(0, false);
            }
            break;
        case MSG_SYSTEM_REPAIRED:
            if (param == SUB_SYSTEM_SNORKEL && g_pSubControl != nullptr)
                g_pSubControl->SetSnorkel(m_pSnorkel->GetState() != 0);
            break;
        case MSG_NIGHT:
            SetBackground(param != 0 ? "GaugesRedDP" : "GaugesDP");
            break;
        default:
            break;
        }
    }
    CStation::DoMessage(source, id, param, extra);
}

void CNavigation::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)button, (void)shift, (void)ctrl;
    // Releasing any button over an overlay stops the yaw, whichever overlay or button it was.
    m_fYawRate = 0.0f;
}

void CNavigation::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    CStation::DoOverlayHover(overlay, entering);
}
