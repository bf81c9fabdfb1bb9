/*
 * Turns the listening bearing and keeps the list of contacts heard, both brought up to date once a
 * frame. The input handlers do not move the bearing themselves: they set a rate, a drag or a seek
 * target, and DoUpdate settles the rate that Turn then applies over world time. The bearing and
 * the on/off state live in the boat control, so they are read back from there and not copied.
 * UpdateContacts prunes and refreshes m_aHeard before FillList rebuilds the rows from it. Bearings
 * are radians from the bow, except in SHeard, which holds degrees.
 */
#include "stations/CSonar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/FormatCheck.h"
#include "systems/SPropulsion.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/IListBox.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// Passes the member's own name to FatalError when a lookup or cast gave null. The do/while makes
// it one statement, so it can stand in an unbraced if.
#define SONAR_REQUIRE(member)                                                                                \
    do {                                                                                                     \
        if ((member) == nullptr)                                                                             \
            FatalError(-1, #member " == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                        \
    } while (0)

namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 2.0f * PI;

constexpr int32_t ID_DIAL = 10;
constexpr int32_t ID_OPERATOR = 11;
constexpr int32_t ID_INACTIVE = 12;
constexpr int32_t ID_DARK_MAP = 13;
constexpr int32_t ID_WHEEL_L = 14;
constexpr int32_t ID_WHEEL_R = 15;
constexpr int32_t ID_WHEEL_AREA = 16;
constexpr int32_t ID_BEARING_DIAL = 17;
constexpr int32_t ID_CONTACT_LIST = 20;

constexpr int32_t MSG_SYSTEM_DAMAGED = 2010;
constexpr int32_t MSG_SYSTEM_REPAIRED = 2011;
constexpr intptr_t SUB_SYSTEM_SONAR = 15;

constexpr uint32_t KEY_LEFT = 203;
constexpr uint32_t KEY_RIGHT = 205;

// Within two degrees a seek lands on its bearing.
constexpr float SEEK_SNAP = 0.03490659f;
// Shift slows turning to a fifth. Ctrl slows it to a twentieth, but only with Shift held; alone it
// changes nothing in Turn.
constexpr float SHIFT_FACTOR = 0.2f;
constexpr float SHIFT_CTRL_FACTOR = 0.05f;
// The wheel turns by hand; a few pixels either side of its hub is still.
constexpr int32_t WHEEL_DEAD_PIXELS = 5;
constexpr uint32_t WHEEL_FRAME_MS = 100;
// The hand wheels' picture is a strip of this many frames of one turn.
constexpr int32_t WHEEL_FRAMES = 8;
constexpr float FIELD_OF_VIEW = 1.0471976f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);
const UColor WHEEL_CURSOR_COLOUR(255, 224, 64, 255);

// Built-in rows, for layouts whose texts do not take a time and a bearing.
const char* const c_apDefaultFormats[CSonar::SONAR_KINDS] = { "%s  Contact  %03d", "%s  Merchant  %03d",
    "%s  Warship  %03d", "%s  Submarine  %03d", "%s  Torpedo  %03d" };

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 640;
}

void DefaultCursor()
{
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
}

// Brings an angle into [0, 2 pi), and NaN or infinity to 0, so that no bad number reaches the boat
// control through SetBearing.
float Wrap(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, TWO_PI);
    if (a < 0.0f)
        a += TWO_PI;
    // A tiny negative angle such as -1e-9 rounds to exactly 2 pi when a whole turn is added in
    // float; that result becomes 0 to keep the upper end open.
    return a >= TWO_PI ? 0.0f : a;
}

bool SonarWorks()
{
    return g_pSubControl != nullptr && g_pSubControl->GetSystemDamage(SUB_SYSTEM_SONAR) == 0
        && g_pSubControl->HasSonar();
}

SPlot* BoatPlot()
{
    SUnit* boat = g_pSubControl != nullptr ? g_pSubControl->GetUnit() : nullptr;
    return boat != nullptr ? boat->GetPlot() : nullptr;
}

// Compares pointers only and never reads through contact, so it can be asked about a contact that
// no longer exists. A null plot holds nothing.
bool InPlot(const SPlot* plot, const SContact* contact)
{
    for (SContact* c = plot != nullptr ? plot->GetFirstContact() : nullptr; c != nullptr; c = c->GetNext())
        if (c == contact)
            return true;
    return false;
}

// A unit whose screws have stopped is no longer heard.
bool StillHeard(SUnit* unit)
{
    if (unit == nullptr || unit->GetIntegrity() <= 0.0f)
        return false;
    // A unit whose propulsion is missing or of another type has no throttle to judge by, and
    // counts as heard while its integrity lasts.
    auto* plant = dynamic_cast<SPropulsion*>(unit->GetPropulsion());
    return plant == nullptr || plant->GetThrottle() != 0.0f;
}

// Seconds of the world's clock: they pass faster under time compression and
// not at all while the game is paused.
float WorldTime()
{
    return g_pWorld != nullptr ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

CSimModule* CSonar::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CSonar(scene, viewport, camera);
}

CSonar::CSonar(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Sonar.DSF", scene, viewport, camera)
{
}

CSonar::~CSonar() = default;

// Every noise not named here, including an unknown one, falls to warship, so the result is a valid
// index into the row formats.
int32_t CSonar::KindOfNoise(int32_t noise)
{
    switch (noise) {
    case SOUND_ID_SONAR_ELECTRIC:
    case SOUND_ID_SONAR_DIESEL:
        return SONAR_SUBMARINE;
    case SOUND_ID_SONAR_MERCH:
        return SONAR_MERCHANT;
    case SOUND_ID_SONAR_TORPEDO:
        return SONAR_TORPEDO;
    default:
        return SONAR_WARSHIP;
    }
}

float CSonar::BearingDifference(float to, float from)
{
    // The remainder lies between -2 pi and 2 pi, so one correction is enough. From 6.2 to 0.1
    // gives -6.1, which becomes about 0.18: a short turn to the right across the bow instead of
    // nearly a full one to the left.
    float d = std::fmod(to - from, TWO_PI);
    if (d > PI)
        d -= TWO_PI;
    else if (d <= -PI)
        d += TWO_PI;
    return d;
}

float CSonar::GetBearing() const
{
    return g_pSubControl != nullptr ? g_pSubControl->GetSonarListenBearing() : 0.0f;
}

void CSonar::SetBearing(float bearing)
{
    if (g_pSubControl != nullptr)
        g_pSubControl->SetSonarListenBearing(Wrap(bearing));
    // The dial takes the bearing read back from the boat control, not the argument, so the picture
    // shows what is really in force.
    if (m_pDialRotate != nullptr)
        m_pDialRotate->m_fAngle = GetBearing();
}

bool CSonar::IsListening()
{
    return g_pSubControl != nullptr && g_pSubControl->IsSonarOn();
}

// ---- the interface

void CSonar::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
    m_b3DView = m_bHasViewport;
    const UStringList& strings = GetStrings();
    for (int32_t kind = 0; kind < SONAR_KINDS; ++kind) {
        const char* text = strings.InBounds(kind) ? strings.GetString(kind) : nullptr;
        // FillList hands this text to snprintf with a string and an int, in that order. A layout
        // text is therefore checked for those two arguments, and a missing one is replaced by the
        // built-in row.
        m_apFormats[kind] = text != nullptr
            ? CheckedFormat(text, "sd", c_apDefaultFormats[kind], "Sonar.DSF [STRINGS]")
            : c_apDefaultFormats[kind];
    }
}

// Only shows a state and sets the sound to match; it does not switch the sonar. Callers pass
// IsListening() after any switching is done.
void CSonar::ShowListening(bool listening)
{
    SetControlState(ID_OPERATOR, listening ? 1 : 0);
    ShowOverlay(ID_DARK_MAP, !listening);
    ShowOverlay(ID_INACTIVE, !listening);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(listening ? 2 : 0);
}

bool CSonar::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    // Starts the frame clock at the present world time; otherwise the first DoUpdate would take
    // all the time since the station was last shown as one step.
    m_fLastWorldTime = WorldTime();
    m_pDialRotate = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL));
    SONAR_REQUIRE(m_pDialRotate);
    m_pDarkMap = FindOverlay(ID_DARK_MAP);
    SONAR_REQUIRE(m_pDarkMap);
    m_pWheelL = dynamic_cast<IImgOvly*>(FindOverlay(ID_WHEEL_L));
    SONAR_REQUIRE(m_pWheelL);
    m_pWheelR = dynamic_cast<IImgOvly*>(FindOverlay(ID_WHEEL_R));
    SONAR_REQUIRE(m_pWheelR);
    m_pContactListBox = dynamic_cast<IListBox*>(FindControl(ID_CONTACT_LIST));
    SONAR_REQUIRE(m_pContactListBox);
    m_pDialRotate->m_fAngle = GetBearing();
    m_vEyeOffset = EYE_OFFSET;
    if (IOverlay* area = FindOverlay(ID_WHEEL_AREA)) {
        URect r;
        area->GetBounds(r);
        // At least 1, because DoUpdate divides by the radius.
        m_nWheelRadius = std::max(1, (r.bottom - r.top) / 2);
        // The hub is taken one radius in from the left edge, with the radius being half the area's
        // height and not half its width.
        m_nWheelCentreX = r.left + m_nWheelRadius;
    }
    ApplyViewport();
    m_aHeard.clear();
    // Fills the list from the plot before the first frame. Hear stamps these contacts with the
    // present time and bearing, not with those of an earlier hearing. If the sonar is off, the
    // next UpdateContacts empties the list again.
    if (SPlot* plot = BoatPlot())
        for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext())
            if ((c->m_uFlags & 0x200) != 0)
                Hear(c);
    FillList();
    if (!SonarWorks()) {
        ShowOverlay(ID_DARK_MAP, true);
        ShowOverlay(ID_INACTIVE, true);
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->SetOutside(0);
    } else {
        ShowListening(IsListening());
    }
    return true;
}

void CSonar::DoDestroyInterface()
{
    m_aHeard.clear();
    m_bDragging = false;
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() != nullptr)
        g_pCmpsitr->ReleaseCapture();
    // SetBearing, FillList and StepWheels test these for null, so they leave the interface alone
    // once it is gone.
    m_pDialRotate = nullptr;
    m_pDarkMap = nullptr;
    m_pWheelL = m_pWheelR = nullptr;
    m_pContactListBox = nullptr;
    CStation::DoDestroyInterface();
}

// ---- the contacts heard

CSonar::SHeard* CSonar::FindHeard(const SContact* contact)
{
    // The result points into m_aHeard and holds only until an entry is added or erased.
    for (SHeard& h : m_aHeard)
        if (h.pContact == contact)
            return &h;
    return nullptr;
}

void CSonar::Hear(SContact* contact)
{
    SUnit* unit = contact->GetUnit();
    SUnit* boat = g_pSubControl != nullptr ? g_pSubControl->GetUnit() : nullptr;
    SHeard* heard = FindHeard(contact);
    if (heard == nullptr) {
        m_aHeard.emplace_back();
        // Taken after emplace_back, which may move the whole array. New entries go to the end, so
        // the rows stand in the order in which contacts were first heard.
        heard = &m_aHeard.back();
        heard->pContact = contact;
    }
    // Set again on each hearing, so the kind follows a change in the unit's noise.
    heard->nKind = unit != nullptr && g_pSoundCtl != nullptr ? KindOfNoise(g_pSoundCtl->GetScrewSound(unit))
                                                             : SONAR_WARSHIP;
    float bearing = 0.0f;
    if (unit != nullptr && boat != nullptr && unit->GetPhysicsObject() != nullptr
        && boat->GetPhysicsObject() != nullptr) {
        const RVector3& to = unit->GetPhysicsObject()->GetLocalPosition();
        const RVector3& from = boat->GetPhysicsObject()->GetLocalPosition();
        // Zero is along +z and angles grow towards +x. A unit 100 to the +x side with no
        // difference in z lies at pi/2; with the boat also heading pi/2 the bearing is 0, dead
        // ahead. If either position is lacking, the bearing stays 0.
        bearing = Wrap(std::atan2(to.x - from.x, to.z - from.z) - g_pSubControl->GetHeading());
    }
    heard->fBearing = bearing * 180.0f / PI;
    heard->fTime = g_pWorld != nullptr ? g_pWorld->GetTime() : 0.0f;
    int h = 0, m = 0, s = 0;
    if (g_pEnviroMgr != nullptr)
        g_pEnviroMgr->GetTimeOfDay(h, m, s);
    heard->nHours = h;
    heard->nMinutes = m;
}

void CSonar::UpdateContacts()
{
    if (!IsListening()) {
        // Switching off forgets everything heard; the list fills afresh when listening starts
        // again.
        m_aHeard.clear();
        return;
    }
    SPlot* plot = BoatPlot();
    // Removal first: a contact gone from the plot must not be read.
    for (size_t i = 0; i < m_aHeard.size();) {
        const SContact* c = m_aHeard[i].pContact;
        // The order of the tests matters: c may be read for its unit only once InPlot has found it
        // in the plot.
        if (!InPlot(plot, c) || !StillHeard(c->GetUnit()))
            m_aHeard.erase(m_aHeard.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (g_pSoundCtl == nullptr || plot == nullptr)
        return;
    // Only units playing in these two loop slots are added or refreshed. An entry outlives its
    // loop and keeps its last time and bearing until the contact leaves the plot or its screws
    // stop.
    for (int32_t slot = CSoundCtl::SLOT_CONTACTS; slot < CSoundCtl::SLOT_CONTACTS + 2; ++slot) {
        const CSoundCtl::LoopSlot& loop = g_pSoundCtl->GetLoopSlot(slot);
        if (loop.m_pOwner == nullptr || loop.m_nSound == 0)
            continue;
        SUnit* unit = static_cast<SUnit*>(const_cast<void*>(loop.m_pOwner));
        // The owner pointer is not read until it matches the unit of a contact in the plot. An
        // owner without such a contact is passed over.
        for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext())
            if (c->GetUnit() == unit && StillHeard(unit)) {
                Hear(c);
                break;
            }
    }
}

void CSonar::FillList()
{
    if (m_pContactListBox == nullptr)
        return;
    // The rows are rebuilt every frame, so the scroll position is saved here and put back at the
    // end; without that the player could not scroll.
    const int32_t top = m_pContactListBox->GetTopRow();
    m_pContactListBox->Clear();
    for (const SHeard& h : m_aHeard) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d", h.nHours % 100, h.nMinutes % 100);
        const int32_t kind = h.nKind >= 0 && h.nKind < SONAR_KINDS ? h.nKind : SONAR_WARSHIP;
        const char* format = m_apFormats[kind] != nullptr ? m_apFormats[kind] : c_apDefaultFormats[kind];
        char row[128];
        // Rounding can give 360, as with 359.6 degrees, and the remainder turns that into 000.
        std::snprintf(row, sizeof row, format, time, static_cast<int>(std::lround(h.fBearing)) % 360);
        m_pContactListBox->AddItem(row, 0, -1);
    }
    const int32_t rows = m_pContactListBox->GetItemCount();
    // The list may have shrunk: with 3 rows left, an old top row of 5 becomes 2, and an empty list
    // gives 0.
    m_pContactListBox->SetTopItem(std::min(top, std::max(rows - 1, 0)));
}

// ---- turning

void CSonar::StepWheels(int32_t step)
{
    // Adding a full strip first keeps the remainder from going negative: frame 0 with step -1
    // gives 7.
    m_nWheelFrame = (m_nWheelFrame + step + WHEEL_FRAMES) % WHEEL_FRAMES;
    for (IImgOvly* wheel : { m_pWheelL, m_pWheelR }) {
        // The right wheel's picture is left alone on screens 640 wide or less.
        if (wheel == nullptr || (wheel == m_pWheelR && ScreenWidth() <= 640))
            continue;
        // The frames lie side by side across the strip.
        const float cell = 1.0f / WHEEL_FRAMES;
        wheel->SetUVFloat(cell * m_nWheelFrame, wheel->m_fV0, cell * (m_nWheelFrame + 1), wheel->m_fV1);
    }
}

void CSonar::Turn(float dt, bool shift, bool ctrl)
{
    // No rate, or no world time passed as when paused, leaves both the bearing and the wheels as
    // they are.
    if (m_fRate == 0.0f || !std::isfinite(dt) || dt <= 0.0f)
        return;
    if (shift)
        dt *= ctrl ? SHIFT_CTRL_FACTOR : SHIFT_FACTOR;
    // The rate is in radians per world second: a rate of 1 over 0.5 s turns 0.5 radians, or 0.1
    // with Shift and 0.025 with Shift and Ctrl.
    float step = dt * m_fRate;
    if (m_bSeeking) {
        // A long frame must not carry the seek past its bearing.
        const float left = BearingDifference(m_fSeekBearing, GetBearing());
        // With 0.05 left and a step of 0.2, the bearing is set exactly on the target and the seek
        // ends, where a plain step would overshoot and swing back.
        if (std::fabs(step) >= std::fabs(left)) {
            SetBearing(m_fSeekBearing);
            m_fRate = 0.0f;
            m_bSeeking = false;
            return;
        }
    }
    SetBearing(GetBearing() + step);
    const uint32_t now = GetClock();
    // Unsigned subtraction stays right when the clock wraps. The wheels thus change picture at
    // most once per 100 ms, whatever the frame rate.
    if (now - m_uLastWheelFrame >= WHEEL_FRAME_MS) {
        m_uLastWheelFrame = now;
        StepWheels(m_fRate > 0.0f ? -1 : 1);
    }
}

void CSonar::ShowWheelCursor(int32_t x)
{
    if (!m_spCursor)
        return;
    if (x < m_nWheelCentreX - WHEEL_DEAD_PIXELS) {
        const URect uv = { 0, 0, 56, 32 };
        ICmpsitr::SetCursor(m_spCursor.Get(), 2, 15, &uv, &WHEEL_CURSOR_COLOUR, false);
    } else if (x > m_nWheelCentreX + WHEEL_DEAD_PIXELS) {
        // Left and right are swapped to mirror the same picture for the other direction, and the
        // hot spot moves from x 2 to x 54 to match.
        const URect uv = { 56, 0, 0, 32 };
        ICmpsitr::SetCursor(m_spCursor.Get(), 54, 15, &uv, &WHEEL_CURSOR_COLOUR, false);
    } else {
        DefaultCursor();
    }
}

void CSonar::DoUpdate()
{
    CStation::DoUpdate();
    UpdateContacts();
    FillList();
    const float now = WorldTime();
    const float dt = now - m_fLastWorldTime;
    m_fLastWorldTime = now;
    // A seek outranks a drag and sets the rate anew each frame. With neither, the rate stays as
    // the arrow keys left it.
    if (m_bSeeking) {
        const float diff = BearingDifference(m_fSeekBearing, GetBearing());
        if (std::fabs(diff) >= SEEK_SNAP) {
            m_fRate = diff > 0.0f ? 1.0f : -1.0f;
        } else {
            SetBearing(m_fSeekBearing);
            m_fRate = 0.0f;
            m_bSeeking = false;
        }
    } else if (m_bDragging) {
        const int32_t x = ICmpsitr::GetCursorPos().x;
        // The rate grows with the distance from the hub, up to 1 either way: with a radius of 40,
        // a pointer 20 pixels to the right gives 0.5.
        if (std::abs(x - m_nWheelCentreX) > WHEEL_DEAD_PIXELS)
            m_fRate = std::fmax(-1.0f,
                std::fmin(
                    1.0f, static_cast<float>(x - m_nWheelCentreX) / static_cast<float>(m_nWheelRadius)));
        else
            m_fRate = 0.0f;
        ShowWheelCursor(x);
    }
    Turn(dt, m_uShiftKeys != 0 || m_bShift, m_uCtrlKeys != 0 || m_bCtrl);
}

// ---- the player's hands

bool CSonar::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        // An arrow key cancels a seek, which would otherwise overwrite the rate on the next frame.
        // The rate then holds until DoKeyUp clears it.
        m_bSeeking = false;
        m_fRate = key == KEY_LEFT ? -1.0f : 1.0f;
        m_bShift = shift;
        m_bCtrl = ctrl;
        return true;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CSonar::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_LEFT || key == KEY_RIGHT) {
        m_fRate = 0.0f;
        m_bShift = m_bCtrl = false;
        return;
    }
    CStation::DoKeyUp(key, shift, ctrl);
}

void CSonar::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // The wheels and the dial answer the mouse only while listening; until then clicks go to the
    // base class.
    if (overlay == nullptr || !IsListening()) {
        CStation::DoOverlayDown(overlay, pt, button, shift, ctrl);
        return;
    }
    if (overlay->GetId() == ID_WHEEL_AREA) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(overlay);
        m_bDragging = true;
        m_bSeeking = false;
        m_bShift = shift;
        m_bCtrl = ctrl;
        return;
    }
    if (overlay->GetId() == ID_BEARING_DIAL) {
        URect r;
        overlay->GetBounds(r);
        const float radius = 0.5f * static_cast<float>(r.right - r.left);
        const float dx = static_cast<float>(pt.x) - 0.5f * static_cast<float>(r.left + r.right);
        const float dy = static_cast<float>(pt.y) - 0.5f * static_cast<float>(r.top + r.bottom);
        // The overlay is a rectangle but the dial is round: a click in a corner starts no seek and
        // goes no further.
        if (std::sqrt(dx * dx + dy * dy) < radius) {
            // Screen y grows downwards, so dy is negated to put 0 at the top and count clockwise.
            // A click 50 pixels right of the centre gives pi/2.
            m_fSeekBearing = Wrap(std::atan2(dx, -dy));
            m_bSeeking = true;
        }
        return;
    }
    CStation::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CSonar::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    // This ends a drag but not a seek: m_bSeeking stays set and DoUpdate gives the rate back, so a
    // click on the dial runs on after the button is released.
    m_fRate = 0.0f;
    m_bDragging = false;
    m_bShift = m_bCtrl = false;
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() != nullptr)
        g_pCmpsitr->ReleaseCapture();
    CStation::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

void CSonar::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (overlay != nullptr && overlay->GetId() == ID_WHEEL_AREA && entering && IsListening()) {
        ShowWheelCursor(ICmpsitr::GetCursorPos().x);
        return;
    }
    // During a drag the cursor is left to DoUpdate, so it keeps its arrow when the pointer strays
    // off the wheel area.
    if (!m_bDragging)
        DefaultCursor();
    CStation::DoOverlayHover(overlay, entering);
}

void CSonar::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    if (controlId != ID_OPERATOR) {
        CStation::DoControlActuate(controlId);
        return;
    }
    IControl* control = FindControl(ID_OPERATOR);
    const bool want = control != nullptr && control->GetState() != 0;
    if (g_pSubControl != nullptr) {
        if (want && !SonarWorks())
            QueueVoice(SPEAKER_ENGINEER, 29);
        else
            g_pSubControl->SetSonar(want);
    }
    // Shows the state the boat control really holds, so the operator's switch springs back when
    // turning on was refused.
    ShowListening(IsListening());
}

void CSonar::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (id == MSG_SYSTEM_DAMAGED || id == MSG_SYSTEM_REPAIRED) {
        if (param != SUB_SYSTEM_SONAR)
            return;
        if (id == MSG_SYSTEM_DAMAGED) {
            if (g_pSubControl != nullptr)
                g_pSubControl->SetSonar(false);
            SetControlState(ID_OPERATOR, 0);
            ShowOverlay(ID_DARK_MAP, true);
            ShowOverlay(ID_INACTIVE, true);
            if (g_pSoundCtl != nullptr)
                g_pSoundCtl->SetOutside(0);
        } else {
            // A repair does not switch the sonar on; it only shows the present state again.
            ShowListening(IsListening());
        }
        return;
    }
    CStation::DoMessage(source, id, param, extra);
}
