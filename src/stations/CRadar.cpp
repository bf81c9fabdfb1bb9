/*
 * Runs a radar station whose display is a vertical trace: range goes up the screen and the
 * strength of an echo widens the line to both sides. In each update while surfaced, the knob and
 * antenna are matched first, then BuildTrace fills the bins from the boat's contacts and finds the
 * nearest, and the dials take the results. DoDrawPrim later draws those bins. The bounds
 * DoReadScript puts on the layout's measures are what keep the trace loops inside the array. The
 * range scale is static and outlives the station.
 */
#include "stations/CRadar.h"

#include <cmath>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "systems/SSensor.h"
#include "ui/IControl.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

bool CRadar::c_bLongRange = false;

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 2.0f * PI;

constexpr int32_t ID_POWER = 10;
constexpr int32_t ID_RANGE_SCALE = 11;
constexpr int32_t ID_ANTENNA_MODE = 12;
constexpr int32_t ID_RANGE = 13;
constexpr int32_t ID_BEARING = 14;
constexpr int32_t ID_FOCUS_ADJ = 15;

constexpr int32_t MSG_SYSTEM_DAMAGED = 2010;
constexpr int32_t MSG_SYSTEM_REPAIRED = 2011;
constexpr intptr_t SUB_SYSTEM_RADAR = 14;

constexpr int32_t TRACE_OVERLAY = 2;
constexpr float ECHO_FALL = 0.66f;
// Only a fresh look of the antenna paints an echo.
constexpr float ECHO_MAX_AGE = 2.0f;
// BuildTrace starts the nearest range at this mark, and DoUpdate shows 0 for anything not below
// the slightly smaller limit, so an empty trace reads 0.
constexpr float NO_ECHO = 100000.0f;
constexpr float NO_ECHO_SHOWN = 99999.0f;
constexpr float FIELD_OF_VIEW = 1.0471976f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);

// Brings an angle into 0 up to but not including a full turn, as BeamOffset needs; a value that is
// not finite becomes 0. The last test is for rounding: a tiny negative angle plus a full turn can
// come out as exactly a full turn.
float Wrap(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    return a >= TWO_PI ? 0.0f : a;
}

// The radar set itself: it knows whether its station is open.
constexpr uint32_t RADAR_STATION_OPEN = 0x4;

// Null without a boat or when the system object is not a sensor, so callers test the result.
SSensor* RadarSet()
{
    return g_pSubControl != nullptr ? dynamic_cast<SSensor*>(g_pSubControl->GetSystemObject(SUB_SYSTEM_RADAR))
                                    : nullptr;
}

SUnit* Boat()
{
    return g_pSubControl != nullptr ? g_pSubControl->GetUnit() : nullptr;
}

// The boat's own report of the contact from its radar, whichever band it has.
SContactReport* OwnRadarReport(const SContact* contact, const SUnit* boat)
{
    SContactReport* r = contact->FindReport(boat->GetID(), SENSOR_TYPE_RADAR_SURFACE);
    return r != nullptr ? r : contact->FindReport(boat->GetID(), SENSOR_TYPE_RADAR_AIR);
}

} // namespace

CSimModule* CRadar::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CRadar(scene, viewport, camera);
}

CRadar::CRadar(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Radar.DSF", scene, viewport, camera)
{
}

CRadar::~CRadar() = default;

void CRadar::ResetStatics()
{
    c_bLongRange = false;
}

bool CRadar::Surfaced() const
{
    return g_pSubControl != nullptr && g_pSubControl->IsSurfaced();
}

bool CRadar::Powered() const
{
    return g_pSubControl != nullptr && g_pSubControl->IsRadarOn();
}

// ---- the trace

float CRadar::BeamOffset(float antenna, float relativeBearing, bool manual)
{
    float diff = antenna - relativeBearing;
    if (!manual) {
        if (diff < 0.0f)
            diff += TWO_PI;
        return diff;
    }
    diff = std::fabs(diff);
    return diff > PI ? TWO_PI - diff : diff;
}

// The scale is a square root, which spreads out near ranges: a contact at a quarter of the display
// range lands at half the signal height. A result too large or not finite is replaced before the
// conversion to an integer, and AddEcho drops the bin returned for it.
int32_t CRadar::BinOfRange(float range) const
{
    const float bin = std::sqrt(std::fmax(range, 0.0f)) / std::sqrt(GetDisplayRange()) * m_fSignalHeight;
    // Far beyond the trace is as good as off it.
    return std::isfinite(bin) && bin < 1.0e6f ? static_cast<int32_t>(std::trunc(bin)) : TRACE_BINS;
}

// An echo fills up to three bins, each 0.66 of the one before: 50 adds 50, 33 and about 21.8. It
// adds to noise and other echoes already there, and the sum is held to the half width of the
// trace.
void CRadar::AddEcho(int32_t bin, float amplitude)
{
    if (bin < 0 || bin >= TRACE_BINS)
        return;
    for (int32_t b = bin; b < bin + 3 && b < TRACE_BINS; ++b) {
        m_afTrace[b] = std::fmin(m_afTrace[b] + amplitude, m_fHalfWidth);
        amplitude *= ECHO_FALL;
    }
}

void CRadar::BuildTrace()
{
    const int32_t lines = static_cast<int32_t>(std::trunc(m_fMaxHeight));
    const int32_t noise = static_cast<int32_t>(std::trunc(m_fHalfWidth * 0.1f));
    // Noise is a whole number below a tenth of the half width: 65 gives values below 6. The test
    // for at least 1 prevents a division by zero in the remainder when the layout gives little or
    // no width.
    for (int32_t i = 0; i < TRACE_BINS; ++i)
        m_afTrace[i] = i < lines && noise >= 1 ? static_cast<float>(GetRandom() % noise) : 0.0f;
    // Reset before the early return, so a set without power reports no range left over from an
    // earlier trace.
    m_fNearest = NO_ECHO;
    SUnit* boat = Boat();
    if (!Powered() || boat == nullptr || boat->GetPlot() == nullptr || boat->GetPhysicsObject() == nullptr)
        return;
    const bool manual = g_pSubControl->IsRadarManual();
    const float antenna = Wrap(g_pSubControl->GetRadarBearing());
    const float now = g_pWorld != nullptr ? g_pWorld->GetTime() : 0.0f;
    const RVector3& own = boat->GetPhysicsObject()->GetLocalPosition();
    for (SContact* c = boat->GetPlot()->GetFirstContact(); c != nullptr; c = c->GetNext()) {
        SUnit* unit = c->GetUnit();
        if (unit == nullptr || unit->GetPhysicsObject() == nullptr
            || !(c->HasRecentRadar22Report() || c->HasRecentRadar23Report()))
            continue;
        const RVector3& to = unit->GetPhysicsObject()->GetLocalPosition();
        // The bearing is measured from the z axis towards x, then made relative to the bow. A
        // contact equally far along x and z lies at 45 degrees; with the boat heading 90 it is at
        // -45, wrapped to 315.
        const float rel = Wrap(std::atan2(to.x - own.x, to.z - own.z) - g_pSubControl->GetHeading());
        const float diff = BeamOffset(antenna, rel, manual);
        const SContactReport* report = OwnRadarReport(c, boat);
        if (diff >= BEAM_WIDTH || report == nullptr || now - report->m_fLastDetection >= ECHO_MAX_AGE)
            continue;
        const float strength = std::isfinite(report->m_fStrength) ? report->m_fStrength : 0.0f;
        // The echo is strongest at zero offset and falls evenly to nothing at the beam width, so
        // half the beam width off gives half the amplitude.
        const float amplitude = (1.0f - diff / BEAM_WIDTH) * strength * m_fHalfWidth;
        const float dx = to.x - own.x, dy = to.y - own.y, dz = to.z - own.z;
        const float range = std::sqrt(dx * dx + dy * dy + dz * dz);
        AddEcho(BinOfRange(range), amplitude);
        if (range < m_fNearest)
            m_fNearest = range;
    }
}

// ---- the interface

void CRadar::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
    m_b3DView = m_bHasViewport;
    profile.GetFloat("SCALE", "CenterX", &m_fCentreX, 0.0f);
    profile.GetFloat("SCALE", "BaseY", &m_fBaseY, 0.0f);
    profile.GetFloat("SCALE", "SignalWidth", &m_fHalfWidth, 0.0f);
    profile.GetFloat("SCALE", "SignalHeight", &m_fSignalHeight, 0.0f);
    profile.GetFloat("SCALE", "MaxHeight", &m_fMaxHeight, 0.0f);
    // Bad numbers from the layout become 0 here, before other methods convert these values to
    // integers.
    for (float* v : { &m_fCentreX, &m_fBaseY, &m_fHalfWidth, &m_fSignalHeight, &m_fMaxHeight })
        if (!std::isfinite(*v) || std::fabs(*v) > 1.0e5f)
            *v = 0.0f;
    // The trace is drawn to both sides of the centre, so only half the signal width is kept.
    m_fHalfWidth *= 0.5f;
    // This limit must stay: DoDrawPrim indexes the trace up to this height with no check of its
    // own.
    m_fMaxHeight = std::fmin(std::fmax(m_fMaxHeight, 0.0f), static_cast<float>(TRACE_BINS));
}

bool CRadar::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    m_fOpenTime = GetMissionTime();
    m_vEyeOffset = EYE_OFFSET;
    ApplyViewport();
    m_pFocusAdj = FindControl(ID_FOCUS_ADJ);
    if (m_pFocusAdj == nullptr)
        FatalError(-1, "m_pFocusAdj == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SetOverlay(TRACE_OVERLAY);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    if (g_pSubControl != nullptr) {
        SetControlState(ID_POWER, Powered() ? 1 : 0);
        SetControlState(ID_ANTENNA_MODE, g_pSubControl->IsRadarManual() ? 1 : 0);
        const float degrees = std::trunc(Wrap(g_pSubControl->GetRadarBearing()) * 180.0f / PI);
        // The knob counts tenths of a degree but is set in whole degrees: a bearing of 123.7 gives
        // 123 and a state of 1230.
        m_pFocusAdj->SetState(10 * static_cast<int32_t>(degrees), false);
    }
    SetControlState(ID_RANGE_SCALE, c_bLongRange ? 1 : 0);
    // The flag lasts as long as the interface; DoDestroyInterface clears it.
    if (SSensor* set = RadarSet())
        set->SetFlags(RADAR_STATION_OPEN);
    return true;
}

void CRadar::DoDestroyInterface()
{
    // DoUpdate returns early on a null knob, so it no longer touches the control once teardown has
    // begun.
    m_pFocusAdj = nullptr;
    CStation::DoDestroyInterface();
    if (SSensor* set = RadarSet())
        set->ClearFlags(RADAR_STATION_OPEN);
}

void CRadar::DoUpdate()
{
    CStation::DoUpdate();
    if (m_pFocusAdj == nullptr || g_pSubControl == nullptr)
        return;
    // Submerged, the dials go to 0 and the trace is not rebuilt; DoDrawPrim makes the same test,
    // so the old bins are not drawn.
    if (!Surfaced()) {
        m_pFocusAdj->SetState(0, false);
        SetControlState(ID_BEARING, 0);
        SetControlState(ID_RANGE, 0);
        return;
    }
    int32_t degrees = 0;
    // In automatic mode the knob follows the antenna, in manual mode the antenna follows the knob.
    // The state may lie outside one turn: 3655 gives 365 and then 5 degrees, and -50 gives -5 and
    // then 355.
    if (!g_pSubControl->IsRadarManual()) {
        degrees = static_cast<int32_t>(std::trunc(Wrap(g_pSubControl->GetRadarBearing()) * 180.0f / PI));
        m_pFocusAdj->SetState(degrees * 10, false);
    } else {
        degrees = (m_pFocusAdj->GetState() / 10) % 360;
        if (degrees < 0)
            degrees += 360;
        g_pSubControl->SetRadarBearing(Wrap(static_cast<float>(degrees) * PI / 180.0f));
    }
    SetControlState(ID_BEARING, degrees);
    // Built after the bearing is settled, so the echoes belong to the antenna position of this
    // frame.
    BuildTrace();
    SetControlState(ID_RANGE, m_fNearest < NO_ECHO_SHOWN ? static_cast<int32_t>(m_fNearest) : 0);
}

void CRadar::DoDrawPrim(int32_t value)
{
    CStation::DoDrawPrim(value);
    if (value != TRACE_OVERLAY || g_pEngine == nullptr || !Surfaced() || !Powered())
        return;
    const UColor colour(0, 200, 0, 255);
    const int32_t lines = static_cast<int32_t>(std::trunc(m_fMaxHeight));
    const int32_t cx = static_cast<int32_t>(std::trunc(m_fCentreX));
    const int32_t base = static_cast<int32_t>(std::trunc(m_fBaseY));
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    // Bin i is one horizontal line i pixels above the base. With the centre at 400, the base at
    // 500 and a value of 33, bin 10 runs from 367 to 433 at height 490.
    for (int32_t i = 0; i < lines; ++i) {
        const int32_t s = static_cast<int32_t>(std::trunc(m_afTrace[i]));
        g_pEngine->AddVertex(cx - s, base - i, 0.0f, 0.0f);
        g_pEngine->AddVertex(cx + s, base - i, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
}

void CRadar::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    IControl* control = FindControl(controlId);
    const bool on = control != nullptr && control->GetState() != 0;
    switch (controlId) {
    case ID_POWER:
        if (g_pSubControl != nullptr)
            g_pSubControl->SetRadar(on);
        break;
    case ID_RANGE_SCALE:
        // Only the choice is stored; the next trace built takes it up.
        c_bLongRange = on;
        break;
    case ID_ANTENNA_MODE:
        if (g_pSubControl != nullptr)
            g_pSubControl->SetRadarManual(on);
        break;
    // Nothing to do on the event, because DoUpdate reads the knob each frame.
    case ID_FOCUS_ADJ:
        break;
    default:
        CStation::DoControlActuate(controlId);
        break;
    }
}

// Damage switches the radar off and turns the power switch to 0. Repair follows the switch as it
// then stands, so the set stays off unless the switch was turned on in between. Damage and repair
// messages for other systems end here too and do not reach the base.
void CRadar::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (id == MSG_SYSTEM_DAMAGED || id == MSG_SYSTEM_REPAIRED) {
        if (param != SUB_SYSTEM_RADAR || g_pSubControl == nullptr)
            return;
        if (id == MSG_SYSTEM_DAMAGED) {
            g_pSubControl->SetRadar(false);
            SetControlState(ID_POWER, 0);
        } else {
            IControl* power = FindControl(ID_POWER);
            g_pSubControl->SetRadar(power != nullptr && power->GetState() != 0);
        }
        return;
    }
    CStation::DoMessage(source, id, param, extra);
}
