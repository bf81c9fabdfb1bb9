/*
 * Builds a rotary dial from one layout section and turns presses or drags into a state in whole
 * degrees. The constructor reads the layout and creates a round sense area, a knob and an optional
 * target marker. The mouse handlers pass the cursor through AngleFromPoint, which applies the
 * relative offset or limits, then the snap or step, and hand the result to SetState. DoStateChange
 * turns the marker if there is one, otherwise the knob. Angles are radians inside and whole
 * degrees in the layout and the state.
 */
#include "stations/CDialSelect.h"

#include <cmath>

#include "engine/RVector3.h"
#include "engine/UProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"

namespace {

// The dial's pi: the layouts' whole degrees come back as the same whole
// degrees with it (10 gives 10, not 9).
constexpr float DIAL_PI = 3.141593f;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;
constexpr float TWO_PI = 2.0f * DIAL_PI;

// UV of a pixel rectangle of the image.
void PixelsToUV(const BImage* image, const URect& px, float uv[4])
{
    // A missing image or a zero size divides by 1 instead of by zero. With a 256 pixel wide image,
    // a left edge of 64 gives 0.25.
    const float w = image != nullptr && image->m_nWidth > 0 ? static_cast<float>(image->m_nWidth) : 1.0f;
    const float h = image != nullptr && image->m_nHeight > 0 ? static_cast<float>(image->m_nHeight) : 1.0f;
    uv[0] = px.left / w;
    uv[1] = px.top / h;
    uv[2] = px.right / w;
    uv[3] = px.bottom / h;
}

void OffsetRotImage(IRotImage* image, const UPoint& offset)
{
    image->m_fX0 += offset.x;
    image->m_fX1 += offset.x;
    image->m_fY0 += offset.y;
    image->m_fY1 += offset.y;
}

bool ReadDegrees(UProfile& profile, const char* section, const char* key, float* out)
{
    int degrees = 0;
    // The output is written only when the key is present, so a caller's default survives a failed
    // read.
    if (!GetLayoutInt(profile, section, key, &degrees, 0))
        return false;
    *out = CDialSelect::DegreesToRadians(static_cast<float>(degrees));
    return true;
}

} // namespace

CDialSense::CDialSense(const UPoint& centre, float radius, int32_t priority, IControl* owner)
    : IOverlay(URect { 0, 0, 0, 0 }, priority, owner, true)
    , m_ptCentre(centre)
    , m_fRadius2(radius * radius)
{
    // The square reaches past the circle so that the radius test in HitTest decides the edge: a
    // radius of 20 gives a reach of 21 pixels.
    const int32_t reach = static_cast<int32_t>(std::floor(radius + 1.0f));
    m_rBounds.Set(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
}

CDialSense::~CDialSense() = default;

void CDialSense::Offset(const UPoint& delta)
{
    IOverlay::Offset(delta);
    m_ptCentre.x += delta.x;
    m_ptCentre.y += delta.y;
}

bool CDialSense::HitTest(const UPoint& pt)
{
    if (!m_rBounds.Contains(pt))
        return false;
    // Compares squares, so no root is needed. The edge itself is outside: with radius 10, a point
    // 6 across and 8 down gives 100, which is not below 100.
    const float dx = static_cast<float>(pt.x - m_ptCentre.x);
    const float dy = static_cast<float>(pt.y - m_ptCentre.y);
    return dx * dx + dy * dy < m_fRadius2;
}

float CDialSelect::DegreesToRadians(float degrees)
{
    return degrees * DIAL_PI / 180.0f;
}

int32_t CDialSelect::RadiansToState(float radians)
{
    double degrees = std::trunc(static_cast<double>(radians) * RADIANS_TO_DEGREES);
    // NaN and infinity must be caught before the cast below, which is undefined for them.
    if (!std::isfinite(degrees))
        return 0;
    if (degrees < -180.0)
        degrees += 360.0;
    // One turn is taken off at most, so 200 becomes -160, while 180 and -180 both stay as they
    // are.
    if (degrees > 180.0)
        degrees -= 360.0;
    // Angles from the limits stay well inside; the bound only guards the
    // conversion.
    if (degrees < -540.0 || degrees > 540.0)
        return 0;
    return static_cast<int32_t>(degrees);
}

CDialSelect::CDialSelect(UProfile& profile, const char* section, bool shown)
    : IControl(profile, section)
{
    URect bounds = { 0, 0, 0, 0 };
    // Leaving here or at the image below keeps m_pKnob null, which the mouse handlers and
    // DoStateChange check before doing anything.
    if (!GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f))
        return;
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect uv = { 0, 0, 0, 0 };
    UColor color(255, 255, 255, 255);
    if (!IButton::ReadStateImage(profile, section, nullptr, transparent, m_spImage, &uv, &color))
        return;
    if (uv.Width() == 0 || uv.Height() == 0)
        uv.Set(0, 0, m_spImage->m_nWidth, m_spImage->m_nHeight);
    m_ptCentre = UPoint { bounds.left + bounds.Width() / 2, bounds.top + bounds.Height() / 2 };

    float width = 8.0f, height = 8.0f;
    GetLayoutFloat(profile, section, "Width", &width, 8.0f);
    GetLayoutFloat(profile, section, "Height", &height, 8.0f);
    RVector3 rotation(0.0f, 0.0f, 0.0f);
    if (profile.GetVector(section, "Rotation", &rotation, 1.0f))
        m_fRotation = DegreesToRadians(ClampLayoutFloat(rotation.z));
    // UpperLimit may come with a LowerLimit. Without UpperLimit, the single key Limit takes its
    // place, and the range then runs between zero and that angle.
    if (ReadDegrees(profile, section, "UpperLimit", &m_fUpperLimit)) {
        m_bUpperLimit = true;
        m_bLowerLimit = ReadDegrees(profile, section, "LowerLimit", &m_fLowerLimit);
    } else {
        m_bUpperLimit = ReadDegrees(profile, section, "Limit", &m_fUpperLimit);
    }
    // Snap wins over Resolution: a layout with Snap never has its Resolution read. The range is 4
    // degrees unless SnapRange replaces it.
    if (ReadDegrees(profile, section, "Snap", &m_fSnapAngle)) {
        m_bSnap = true;
        m_fSnapRange = DegreesToRadians(4.0f);
        ReadDegrees(profile, section, "SnapRange", &m_fSnapRange);
    } else {
        float resolution = 0.0f;
        GetLayoutFloat(profile, section, "Resolution", &resolution, 0.0f);
        m_fResolution = DegreesToRadians(resolution);
    }
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    UPoint offset = { 0, 0 };
    const bool hasOffset = GetLayoutPoint(profile, section, "Offset", &offset);
    profile.GetBool(section, "Relative", &m_bRelative, false);
    profile.GetBool(section, "Track", &m_bTrack, false);

    float knobUV[4];
    PixelsToUV(m_spImage.Get(), uv, knobUV);
    const float knobRotation[3] = { 0.0f, 0.0f, m_fRotation };
    m_pKnob = new IRotImage(m_ptCentre, m_spImage.Get(), width, height, knobRotation, priority, &color, this,
        knobUV[0], knobUV[1], knobUV[2], knobUV[3]);
    // The offset moves the picture only. Angles are still measured from m_ptCentre, the middle of
    // the bounds.
    if (hasOffset)
        OffsetRotImage(m_pKnob, offset);
    // Presses go through the picture to the round area under it.
    m_pKnob->SetClickable(false);

    URect targetUV;
    if (GetLayoutRect(profile, section, "TargetUV", &targetUV, 1.0f)) {
        int targetPriority = 1;
        GetLayoutInt(profile, section, "TargetPriority", &targetPriority, 1);
        // The marker takes the knob's size and colour unless the layout gives its own.
        float targetWidth = width, targetHeight = height;
        GetLayoutFloat(profile, section, "TargetWidth", &targetWidth, width);
        GetLayoutFloat(profile, section, "TargetHeight", &targetHeight, height);
        UColor targetColor = color;
        profile.GetColor(section, "TargetColor", &targetColor);
        float markerUV[4];
        PixelsToUV(m_spImage.Get(), targetUV, markerUV);
        m_pTarget = new IRotImage(m_ptCentre, m_spImage.Get(), targetWidth, targetHeight, knobRotation,
            targetPriority, &targetColor, this, markerUV[0], markerUV[1], markerUV[2], markerUV[3]);
        UPoint targetOffset = { 0, 0 };
        if (GetLayoutPoint(profile, section, "TargetOffset", &targetOffset))
            OffsetRotImage(m_pTarget, targetOffset);
        m_pTarget->SetClickable(false);
    }

    // The radius is half the width of the bounds; their height plays no part in it.
    m_pSense = new CDialSense(m_ptCentre, bounds.Width() / 2.0f, priority - 1, this);
    for (IOverlay* overlay : { static_cast<IOverlay*>(m_pSense), static_cast<IOverlay*>(m_pKnob),
             static_cast<IOverlay*>(m_pTarget) }) {
        if (overlay == nullptr)
            continue;
        AddOverlay(overlay);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(overlay);
    }
    // Presses come in the coordinates of the layer the dial landed in.
    m_ptCentre = m_pSense->m_ptCentre;
    Show(shown);
}

CDialSelect::~CDialSelect()
{
    // The capture must be given up while m_pSense still exists, and only if it is this dial's own.
    if (m_bPressed && g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == m_pSense)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pKnob = m_pTarget = nullptr;
    m_pSense = nullptr;
}

// Screen y grows downward, so atan2 gets x first and y negated: straight up is 0 and a point
// directly to the right is 90 degrees, before the rotation is subtracted.
int32_t CDialSelect::AngleFromPoint(const UPoint& pt) const
{
    float a = static_cast<float>(std::atan2(
                  static_cast<double>(pt.x - m_ptCentre.x), -static_cast<double>(pt.y - m_ptCentre.y)))
        - m_fRotation;
    if (m_bRelative && m_pTarget != nullptr) {
        // The state is counted from the knob, and DoStateChange adds the knob's angle back. With
        // the knob at 30 degrees, a point at 90 gives state 60 and the marker is drawn at 90.
        // Limits are not applied in this case.
        a -= m_pKnob->m_fAngle;
    } else if (m_bUpperLimit && !m_bLowerLimit) {
        // With one limit the range is limit to 0 when it is negative, else 0 to limit. For a
        // positive limit, negative angles first gain a full turn: with a limit of 270, a point at
        // -170 becomes 190 and is kept, and RadiansToState then reports it as -170.
        const float upper = m_fUpperLimit;
        if (upper < 0.0f) {
            if (a > DIAL_PI)
                a -= TWO_PI;
            if (a > 0.0f)
                a = 0.0f;
            if (a < upper)
                a = upper;
        } else {
            if (a < 0.0f)
                a += TWO_PI;
            if (a < 0.0f)
                a = 0.0f;
            if (a > upper)
                a = upper;
        }
    } else if (m_bUpperLimit) {
        // Sorting the pair lets the layout give the two limits in either order. No turn is added
        // here, so -45 and 45 simply clamp 100 to 45.
        const float bottom = std::fmin(m_fLowerLimit, m_fUpperLimit);
        const float top = std::fmax(m_fLowerLimit, m_fUpperLimit);
        a = std::fmin(std::fmax(a, bottom), top);
    }
    // This comes after the limits, so the snapped or rounded angle is not clamped again. With Snap
    // at 90 and a range of 4, 93 becomes 90 and 95 stays.
    if (m_bSnap) {
        if (std::fabs(a - m_fSnapAngle) < m_fSnapRange)
            a = m_fSnapAngle;
    } else if (m_fResolution != 0.0f) {
        const float r = m_fResolution;
        // Rounds to the nearest step alike on both sides of zero: with a step of 15, 23 gives 30
        // and -23 gives -30. A zero step skips this and its division.
        a = a >= 0.0f ? std::floor(a / r + 0.5f) * r : std::ceil(a / r - 0.5f) * r;
    }
    return RadiansToState(a);
}

void CDialSelect::DoStateChange(int32_t state)
{
    if (m_pKnob == nullptr)
        return;
    const float radians = DegreesToRadians(static_cast<float>(state));
    if (m_pTarget == nullptr) {
        m_pKnob->m_fAngle = radians;
        return;
    }
    // With a marker present the knob stays where it is and only the marker moves.
    m_pTarget->m_fAngle = m_bRelative ? radians + m_pKnob->m_fAngle : radians;
    m_bTargetShown = true;
    if (IsShown())
        m_pTarget->Show(true);
}

void CDialSelect::ShowOverlays(bool shown)
{
    IControl::ShowOverlays(shown);
    // The base call may have shown the marker with the rest, so it is hidden again until
    // DoStateChange has placed it once.
    if (m_pTarget != nullptr && !m_bTargetShown)
        m_pTarget->Show(false);
}

void CDialSelect::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)shift, (void)ctrl;
    if (m_pKnob == nullptr || !IsEnabled() || !IsShown())
        return;
    SetState(AngleFromPoint(pt), false);
    // A tracking dial starts a drag and captures the mouse, so moves outside the circle still
    // reach it. Any other dial acts at once on the press and never sets m_bPressed.
    if (m_bTrack) {
        m_bPressed = true;
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(m_pSense);
        NotifyChange();
    } else {
        NotifyActuate();
    }
}

bool CDialSelect::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)inside, (void)shift, (void)ctrl;
    if (m_pKnob == nullptr || !IsEnabled() || !IsShown() || !m_bPressed)
        return false;
    // A drag updates the state without notifying from here; the release does that.
    SetState(AngleFromPoint(pt), false);
    return true;
}

void CDialSelect::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // Only a tracking dial gets past this test. The release point is not read, so the state stays
    // as the last press or move left it.
    if (m_pKnob == nullptr || !IsEnabled() || !IsShown() || !m_bPressed)
        return;
    m_bPressed = false;
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == m_pSense)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    Actuate();
}
