/*
 * Runs a station that looks through the periscope head: it trains and tilts the view, switches
 * between two fields of view, draws a reticle and works the raising lever. Keys and buttons only
 * set turning rates, while DoUpdate brings the strips and depth marks up to the present yaw, pitch
 * and depth. Heading, pitch, elevation and distance are copied from statics on construction and
 * back on destruction; the magnification lives in its static alone. SetMagnification keeps the
 * camera, detail scale, button and strips in step with it. DoDestroyInterface puts back the camera
 * range and the shared detail scale.
 */
#include "stations/CPeriscope.h"

#include <cmath>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "engine/UNumberedProfile.h"
#include "engine/UStateStream.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/CDiveBubble.h"
#include "stations/CLookout.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

float CPeriscope::c_fHeading = 0.0f;
float CPeriscope::c_fPitch = 0.0f;
float CPeriscope::c_fElevation = 15.0f;
float CPeriscope::c_fDistance = 120.0f;
bool CPeriscope::c_bMagnified = false;

namespace {

// These ids must match the layout. DoCreateInterface raises a fatal error when 20, 21, 26, 27 or
// 34 is missing or of the wrong kind, while the true bearing strip and the two 4x strips may be
// absent and are tested for null wherever they are used.
enum : int32_t {
    ID_TRAIN_LEFT = 10,
    ID_TRAIN_RIGHT = 11,
    ID_TILT_UP = 12,
    ID_TILT_DOWN = 13,
    ID_ANGLE_DIAL = 20,
    ID_PITCH_DIAL = 21,
    ID_MAGNIFY = 22,
    ID_VIEW_LOCK = 24,
    ID_DEPTH_SET = 26,
    ID_DEPTH_CTL = 27,
    ID_TRUE_DIAL = 28,
    ID_TRUE_LABEL = 29,
    ID_MAGNIFY_TEXT = 30,
    ID_TARGET_LABEL = 31,
    ID_RANGE_TEXT = 32,
    ID_DAMAGE_TEXT = 33,
    ID_VIEW_LOCKED = 34,
    ID_ANGLE_DIAL_4X = 35,
    ID_TRUE_DIAL_4X = 36,
};

enum : uint32_t {
    KEY_ESCAPE = 1,
    KEY_Z = 44,
    KEY_UP = 200,
    KEY_DOWN = 208,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
};

constexpr int32_t RETICLE_OVERLAY = 5;
constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t DEPTH_CTL_RAISE = 1;
constexpr int32_t DEPTH_CTL_LOWER = 2;
// LoadState accepts a block only when exactly this many bytes were read.
constexpr int32_t BLOCK_SIZE = 13;

// The fields of view and detail distance scales of 1x and 4x.
constexpr float FOV_1X = 0.3490659f;
// The angles are 20 degrees at 1x and 5 degrees at 4x, so their ratio gives the magnification.
constexpr float FOV_4X = 0.0872665f;
constexpr float DETAIL_1X = 1.0f;
constexpr float DETAIL_4X = 0.2f;
// The tilt strip's value range on the 800-wide screen and on the others.
constexpr float PITCH_SCALE_800 = 0.7442f;
constexpr float PITCH_SCALE = 0.7619f;
// The depth gauge and the periscope-height mark share one 0..18 m scale.
constexpr float DEPTH_SCALE = 18.0f;

// The text has to name the missing member, because __LINE__ here is the line of this helper
// whichever caller failed.
void Required(const void* member, const char* text)
{
    if (member == nullptr)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// Dial overlays that carry a value: the strips, the linear marks and the
// rotating images.
void SetDialValue(IOverlay* overlay, float value)
{
    // The kind is found by trial casts and the first match wins. A null overlay fails every cast
    // and nothing happens, so UpdateDepthMarks can pass a depth gauge that the layout did not
    // supply.
    if (auto* gauge = dynamic_cast<CDiveBubble*>(overlay)) {
        gauge->SetValue(value);
    } else if (auto* strip = dynamic_cast<IDialStrip*>(overlay)) {
        strip->m_fValue = value;
        // Storing the value is not enough; the strip has to be told to take it up.
        strip->UpdateStrip();
    } else if (auto* linear = dynamic_cast<IDialLinear*>(overlay)) {
        linear->m_fValue = value;
        linear->Refresh(true);
    }
}

} // namespace

// Opens with the view the last periscope left in the statics. The pitch limits let the view swing
// from -70 to +15 degrees, the same span TiltStripValue maps onto the tilt strip.
CPeriscope::CPeriscope(RScene* scene, RViewport* viewport, RCamera* camera)
    : CLookout("Periscope.DSF", scene, viewport, camera, true)
{
    m_fYaw = c_fHeading;
    m_fPitch = c_fPitch;
    m_fHeight = c_fElevation;
    m_fDistance = c_fDistance;
    m_fPitchMin = PITCH_UP_LIMIT;
    m_fPitchMax = PITCH_DOWN_LIMIT;
    m_fYawMin = m_fYawMax = 0.0f;
    m_bTargetMarker = true;
}

// The members hold the working view while the station exists, so they are handed back here for the
// next periscope. Statics changed during its life, by LoadState or ResetStatics, are overwritten
// at this point, except the magnification.
CPeriscope::~CPeriscope()
{
    c_fHeading = m_fYaw;
    c_fPitch = m_fPitch;
    c_fElevation = m_fHeight;
    c_fDistance = m_fDistance;
}

void CPeriscope::ResetStatics()
{
    // These values must stay equal to the initial ones at the definitions above, or a reset would
    // differ from a fresh start.
    c_fHeading = 0.0f;
    c_fPitch = 0.0f;
    c_fElevation = 15.0f;
    c_fDistance = 120.0f;
    c_bMagnified = false;
}

// The base builds the layout first, since the lookups below search for its overlays and controls.
// The required ones are checked at once, so a faulty layout fails here and not in a later frame.
bool CPeriscope::DoCreateInterface()
{
    const bool result = CStation::DoCreateInterface();
    m_fLastTime = GetRealTime();
    if (g_pSubControl != nullptr)
        m_vEyeOffset = g_pSubControl->GetEyePosition();

    m_pAngleDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_ANGLE_DIAL));
    Required(m_pAngleDial, "m_pAngleDial == 0");
    m_pPitchDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_PITCH_DIAL));
    Required(m_pPitchDial, "m_pPitchDial == 0");
    m_pDepthSet = FindOverlay(ID_DEPTH_SET);
    Required(m_pDepthSet, "m_pDepthSet == 0");
    m_pDepthCtl = FindControl(ID_DEPTH_CTL);
    Required(m_pDepthCtl, "m_pDepthCtl == 0");
    m_pViewLockedText = FindOverlay(ID_VIEW_LOCKED);
    Required(m_pViewLockedText, "m_pViewLockedText == 0");
    m_rPitchScale = g_pEngine != nullptr && g_pEngine->m_nWidth == 800 ? PITCH_SCALE_800 : PITCH_SCALE;

    m_pTrueDial = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL));
    m_pAngleDial4x = dynamic_cast<IDialStrip*>(FindOverlay(ID_ANGLE_DIAL_4X));
    m_pTrueDial4x = dynamic_cast<IDialStrip*>(FindOverlay(ID_TRUE_DIAL_4X));
    // Called only after all the strip pointers are looked up, since it shows and hides through
    // them and skips the null ones.
    ShowBearingStrips(CLookout::HeadingStripsShown());

    m_pRangeText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_RANGE_TEXT));
    m_pTargetText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TARGET_LABEL));
    m_pDamageText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_DAMAGE_TEXT));
    m_pViewLockedOvly = m_pViewLockedText;

    SetOverlay(STATION_MARKER_OVERLAY);
    // DoDrawPrim draws the reticle when it is called with this same number.
    SetOverlay(RETICLE_OVERLAY);

    // The magnification outlives the station, so a newly built button and read-out must be set to
    // match it.
    SetControlState(ID_MAGNIFY, c_bMagnified ? 1 : 0);
    SetOverlayText(ID_MAGNIFY_TEXT, c_bMagnified ? "4x" : "1x");

    // Starting again from the home path keeps repeated openings from nesting Art and Textures ever
    // deeper.
    g_pathCurrent = g_pathHome;
    g_pathCurrent.ToSubFolder("Art");
    g_pathCurrent.ToSubFolder("Textures");

    if (m_pCamera != nullptr) {
        // Both planes are saved before the near one is changed to 1, because DoDestroyInterface
        // gives them back to the camera.
        m_fSavedNear = m_pCamera->m_fNear;
        m_fSavedFar = m_pCamera->m_fFar;
        m_pCamera->SetRange(1.0f, m_fSavedFar);
    }
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    m_bTargetMarker = g_pSubControl != nullptr && g_pSubControl->IsPeriscopeAbove();
    return result;
}

void CPeriscope::DoDestroyInterface()
{
    // The gauge leaves the compositor before it is deleted, so no deleted overlay stays listed
    // there. Clearing the pointer also lets CreateCustomControl accept a gauge for the next
    // interface.
    if (m_pDepthGauge != nullptr) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(m_pDepthGauge);
        delete m_pDepthGauge;
        m_pDepthGauge = nullptr;
    }
    // The detail scale is a static of RObject, so a 4x value left here would carry over to the
    // views of other stations.
    RObject::c_fLODScale = DETAIL_1X;
    CStation::DoDestroyInterface();
    ICmpsitr::ShowCursor(true);
    if (m_pCamera != nullptr)
        m_pCamera->SetRange(m_fSavedNear, m_fSavedFar);
    m_pAngleDial = m_pPitchDial = m_pTrueDial = m_pAngleDial4x = m_pTrueDial4x = nullptr;
    m_pDepthSet = m_pViewLockedText = nullptr;
    m_pDepthCtl = nullptr;
}

// Maps the pitch span linearly onto 0 to scale: -70 degrees gives 0 and +15 degrees gives the full
// scale. Level pitch on the 0.7619 strip gives 0.7619 - (15 / 85) * 0.7619, about 0.627.
float CPeriscope::TiltStripValue(float pitch, float scale)
{
    const float range = -PITCH_UP_LIMIT + PITCH_DOWN_LIMIT;
    return scale - ((PITCH_DOWN_LIMIT - pitch) / range) * scale;
}

// The two scales are decided separately, as a layout may have one 4x strip without the other. At
// 4x with both present and wanted false, only the relative 4x strip shows and both true strips are
// hidden, together with the true label.
void CPeriscope::ShowBearingStrips(bool wanted)
{
    // Without the 4x strips the 1x ones stay at every magnification.
    const bool relative4x = c_bMagnified && m_pAngleDial4x != nullptr;
    const bool true4x = c_bMagnified && m_pTrueDial4x != nullptr;
    if (m_pAngleDial != nullptr)
        m_pAngleDial->Show(!relative4x);
    if (m_pAngleDial4x != nullptr)
        m_pAngleDial4x->Show(relative4x);
    if (m_pTrueDial != nullptr)
        m_pTrueDial->Show(wanted && !true4x);
    if (m_pTrueDial4x != nullptr)
        m_pTrueDial4x->Show(wanted && true4x);
    ShowOverlay(ID_TRUE_LABEL, wanted);
}

void CPeriscope::UpdateStrips()
{
    // Both scales are updated, including the hidden one, so a change of magnification shows the
    // right bearing at once.
    for (IDialStrip* strip : { m_pAngleDial, m_pAngleDial4x }) {
        if (strip == nullptr)
            continue;
        strip->m_fValue = CLookout::FloorFraction(m_fYaw);
        strip->UpdateStrip();
    }
    if (m_pPitchDial != nullptr) {
        m_pPitchDial->m_fValue = TiltStripValue(m_fPitch, m_rPitchScale);
        m_pPitchDial->UpdateStrip();
    }
}

// Both marks are fractions of the 18 m scale. The gauge is held to 0..1: a depth of 9 m gives 0.5,
// 25 m gives 1, and a depth above zero level gives 0.
void CPeriscope::UpdateDepthMarks()
{
    if (g_pSubControl == nullptr)
        return;
    const float depth = g_pSubControl->GetDepth();
    SetDialValue(m_pDepthGauge, std::fmin(std::fmax(depth / DEPTH_SCALE, 0.0f), 1.0f));
    SetDialValue(
        m_pDepthSet, (g_pSubControl->m_fPeriBase + g_pSubControl->GetPeriscopeHeight()) / DEPTH_SCALE);
}

void CPeriscope::DoUpdate()
{
    CStation::DoUpdate();
    UpdateStrips();
    UpdateMouseLook();
    UpdateDepthMarks();
    if (g_pSubControl != nullptr) {
        m_vEyeOffset = g_pSubControl->GetEyePosition();
        // Once the periscope has stopped moving the lever goes back to its middle state, 0, so it
        // does not keep showing an order that has ended.
        if (g_pSubControl->m_fPeriMotion == 0.0f && m_pDepthCtl != nullptr && m_pDepthCtl->GetState() != 0)
            m_pDepthCtl->SetStateQuietly(0);
        // Refreshed each frame because the head can break or leave the surface while the station
        // is open.
        m_bTargetMarker = g_pSubControl->IsPeriscopeAbove();
    }
    for (IDialStrip* strip : { m_pTrueDial, m_pTrueDial4x }) {
        if (strip == nullptr)
            continue;
        // The yaw is relative to the bow, so the boat's heading is added: heading 90 degrees and
        // yaw 30 give a true bearing of 120.
        strip->m_fValue = CLookout::TurnFraction(GetBoatHeading() + m_fYaw);
        strip->UpdateStrip();
    }
}

// The key, the button and DoReadScript all come through here. The strips and the button are tested
// for null, so it can run before the interface is complete.
void CPeriscope::SetMagnification(bool magnified)
{
    c_bMagnified = magnified;
    SetOverlayText(ID_MAGNIFY_TEXT, magnified ? "4x" : "1x");
    // When the button itself started the change its state already agrees and is left alone; after
    // the Z key it has to be brought into line.
    if (IControl* button = FindControl(ID_MAGNIFY))
        if ((button->GetState() != 0) != magnified)
            button->SetStateQuietly(magnified ? 1 : 0);
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(magnified ? FOV_4X : FOV_1X, m_pViewport);
    RObject::c_fLODScale = magnified ? DETAIL_4X : DETAIL_1X;
    // The bearing strips follow the view's scale.
    ShowBearingStrips(CLookout::HeadingStripsShown());
}

void CPeriscope::ToggleViewLock()
{
    IDialog* panel = GetViewPanel();
    // A null lock stands for a missing panel as well, so the panel needs no test of its own
    // further down.
    IControl* lock = panel != nullptr ? panel->FindControl(VIEW_PANEL_LOCK_CONTROL) : nullptr;
    if (lock == nullptr)
        return;
    // With a target the lock turns over, on to off or off to on. Without one the result is off
    // whatever the state was.
    const bool on = GetBoatTarget() != nullptr && lock->GetState() == 0;
    panel->SetControlState(VIEW_PANEL_LOCK_CONTROL, on ? 1 : 0);
}

// All sizes come from the viewport width. At 800 pixels the half length a is 320, the vertical
// line runs 320 either side of the centre, and the horizontal one lies 160 below the centre. The
// list is emptied first, so a caller may reuse it.
void CPeriscope::BuildReticle(const URect& viewport, bool magnified, std::vector<ReticleLine>* lines)
{
    lines->clear();
    const int32_t width = viewport.right - viewport.left;
    const float a = 0.4f * static_cast<float>(width);
    const float cx = static_cast<float>(viewport.left) + static_cast<float>(width) / 2.0f;
    const float cy
        = static_cast<float>(viewport.top) + static_cast<float>(viewport.bottom - viewport.top) / 2.0f;
    auto line = [lines](float x0, float y0, float x1, float y1) {
        lines->push_back({ static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
            static_cast<int32_t>(y1) });
    };
    line(cx, cy - a, cx, cy + a);
    const float bar = cy + a / 2.0f;
    line(cx - a, bar, cx + a, bar);
    // The odd count puts a tick on both ends and on the middle. With a = 320, 33 ticks 20 apart
    // and 17 ticks 40 apart both span 640, the full line.
    const int32_t ticks = magnified ? 17 : 33;
    const float step = a / (magnified ? 8.0f : 16.0f);
    for (int32_t i = 0; i < ticks; ++i) {
        // Half lengths of the marks: at 1x long and short alternate, 7 and 3. At 4x the pattern is
        // 7, 3, 5, 3, so indices 0, 4 and 8 are long and 2 and 6 medium.
        float h = 0.0f;
        if (magnified)
            h = i % 2 != 0 ? 3.0f : (i % 4 == 0 ? 7.0f : 5.0f);
        else
            h = i % 2 == 0 ? 7.0f : 3.0f;
        const float along = static_cast<float>(i) * step;
        line(cx - a + along, bar - h, cx - a + along, bar + h);
        line(cx - h, cy - a + along, cx + h, cy - a + along);
    }
}

// Rebuilt at each draw, so it follows the present viewport and magnification without any cached
// state. Each segment becomes two vertices of one line list, dark green at night and black by day.
void CPeriscope::DrawReticle()
{
    if (g_pEngine == nullptr)
        return;
    std::vector<ReticleLine> lines;
    BuildReticle(m_rViewport, c_bMagnified, &lines);
    const UColor colour = IsBoatNight() ? UColor(0, 60, 10, 255) : UColor(0, 0, 0, 255);
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    for (const ReticleLine& l : lines) {
        g_pEngine->AddVertex(l.x0, l.y0, 0.0f, 0.0f);
        g_pEngine->AddVertex(l.x1, l.y1, 0.0f, 0.0f);
    }
    g_pEngine->EndPrimitive();
}

void CPeriscope::DoDrawPrim(int32_t value)
{
    CStation::DoDrawPrim(value);
    if (value == RETICLE_OVERLAY)
        DrawReticle();
}

// The arrows set a rate and end the event here. Z changes the magnification but still goes on to
// the base, as does Escape when there was no mouse look to leave. The rate is chosen at the key
// press, so switching to 4x does not by itself slow a turn under way.
bool CPeriscope::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    switch (key) {
    case KEY_ESCAPE:
        if (!EscapeMouseLook())
            break;
        return true;
    case KEY_Z:
        SetMagnification(!c_bMagnified);
        break;
    case KEY_UP:
        m_fPitchRate = TiltRate();
        return true;
    case KEY_DOWN:
        m_fPitchRate = -TiltRate();
        return true;
    case KEY_LEFT:
        m_fYawRate = -TrainRate();
        return true;
    case KEY_RIGHT:
        m_fYawRate = TrainRate();
        return true;
    default:
        break;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

// Follows the button while it is pressed: held gives the rate of the present magnification,
// released gives zero. DoControlActuate zeroes the same rates, so either event ends the motion.
void CPeriscope::DoControlChange(int32_t controlId)
{
    const bool held = CLookout::IsHeld(FindControl(controlId));
    switch (controlId) {
    case ID_TRAIN_LEFT:
        m_fYawRate = held ? -TrainRate() : 0.0f;
        return;
    case ID_TRAIN_RIGHT:
        m_fYawRate = held ? TrainRate() : 0.0f;
        return;
    case ID_TILT_UP:
        m_fPitchRate = held ? TiltRate() : 0.0f;
        return;
    case ID_TILT_DOWN:
        m_fPitchRate = held ? -TiltRate() : 0.0f;
        return;
    default:
        CStation::DoControlChange(controlId);
    }
}

void CPeriscope::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    switch (controlId) {
    case ID_TRAIN_LEFT:
    case ID_TRAIN_RIGHT:
        m_fYawRate = 0.0f;
        return;
    case ID_TILT_UP:
    case ID_TILT_DOWN:
        m_fPitchRate = 0.0f;
        return;
    case ID_MAGNIFY: {
        IControl* button = FindControl(ID_MAGNIFY);
        // The button has already changed state, so its state is taken as the order; a layout
        // without the button gives 1x.
        SetMagnification(button != nullptr && button->GetState() != 0);
        return;
    }
    case ID_VIEW_LOCK:
        ToggleViewLock();
        return;
    case ID_DEPTH_CTL:
        if (g_pSubControl == nullptr || m_pDepthCtl == nullptr)
            return;
        // State 1 raises, 2 lowers and any other, the middle included, stops the periscope where
        // it is.
        if (m_pDepthCtl->GetState() == DEPTH_CTL_RAISE)
            g_pSubControl->RaisePeriscope();
        else if (m_pDepthCtl->GetState() == DEPTH_CTL_LOWER)
            g_pSubControl->LowerPeriscope(true);
        else
            g_pSubControl->StopPeriscope();
        return;
    default:
        CStation::DoControlActuate(controlId);
    }
}

void CPeriscope::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (id == MSG_HEADING_STRIPS) {
        ShowBearingStrips(param != 0);
        return;
    }
    CStation::DoMessage(source, id, param, extra);
}

// The magnification is applied after the viewport is set up, because the field of view is given to
// the camera together with that viewport.
void CPeriscope::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    ApplyViewport();
    SetMagnification(c_bMagnified);
}

void CPeriscope::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    char className[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Class", className, "", sizeof(className));
    // The depth gauge is the periscope's own: it sets its value each frame
    // and deletes it with the interface. One is kept.
    if (strcasecmp(className, "DIVEBUBBLE") != 0 || m_pDepthGauge != nullptr) {
        CStation::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    int32_t priority = 2;
    profile.GetInt(section, "Priority", &priority, 2);
    auto* gauge = new CDiveBubble(profile, section, priority);
    gauge->SetId(id);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(gauge);
    gauge->Show(true);
    char prompt[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Prompt", prompt, "", sizeof(prompt)))
        AddOverlayPrompt(id, prompt);
    // Keeping the pointer makes this object the gauge's owner; DoDestroyInterface removes and
    // deletes it.
    m_pDepthGauge = gauge;
}

CSimModule* CPeriscope::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CPeriscope(scene, viewport, camera);
}

// Writes the statics, not the members of an open periscope, whose heading, elevation and distance
// reach them only in its destructor. The pitch is not put in the block.
int32_t CPeriscope::SaveState(PFile* file)
{
    CLookout::ViewBlock block;
    block.heading = c_fHeading;
    block.elevation = c_fElevation;
    block.distance = c_fDistance;
    block.flag = c_bMagnified ? 1 : 0;
    return CLookout::WriteViewBlock(file, block, true);
}

// A short or failed read leaves the statics as they were, and the byte count is returned either
// way. The loaded heading, elevation and distance take effect in the next periscope constructed.
int32_t CPeriscope::LoadState(PFile* file)
{
    CLookout::ViewBlock block;
    const int32_t n = CLookout::ReadViewBlock(file, &block, true, "periscope");
    if (n != BLOCK_SIZE || StateReadFailed(file))
        return n;
    c_fHeading = block.heading;
    c_fElevation = block.elevation;
    c_fDistance = block.distance;
    c_bMagnified = block.flag != 0;
    return n;
}
