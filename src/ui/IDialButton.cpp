/*
 * Reads a rotary selector from a profile section and turns mouse presses on it into states. The
 * constructor loads the numbered positions and makes two overlays: a hit overlay that takes the
 * mouse, and a picture or needle that lets clicks through. A press is tested against the radius,
 * matched to a sector by its angle, and then goes through SetState and Actuate; DoStateChange
 * brings the picture or needle to a state. On a hold dial the press also captures the mouse, and
 * SpringBack ends that hold on release or when the pointer leaves.
 */
#include "ui/IDialButton.h"

#include <cmath>
#include <cstdio>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 3.141593f / 180.0f;

} // namespace

IDialButton::IDialButton(UProfile& profile, const char* section, bool shown)
    : IControl(profile, section)
{
    bool transparent = false, dialTransparent = true;
    profile.GetBool(section, "Transparent", &transparent, false);
    profile.GetBool(section, "DialTransparent", &dialTransparent, true);
    TPtr<BImage> background;
    URect backgroundUV = { 0, 0, 0, 0 };
    UColor backgroundColor(255, 255, 255, 255);
    const bool hasBackground = IButton::ReadStateImage(
        profile, section, "Background", transparent, background, &backgroundUV, &backgroundColor);
    URect bounds = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    GetLayoutPoint(profile, section, "Center", &m_ptCenter);
    float radius = 0.0f;
    GetLayoutFloat(profile, section, "Radius", &radius, 0.0f);
    // Kept squared so that InsideRadius needs no square root. A radius of 0 means no limit, and
    // the whole hit overlay takes presses.
    m_fRadius2 = radius * radius;
    profile.GetBool(section, "Normalize", &m_bNormalize, false);
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    bool rotate = false;
    profile.GetBool(section, "Rotate", &rotate, false);
    profile.GetBool(section, "Hold", &m_bHold, false);
    char text[PROFILE_VALUE_LENGTH];
    // Only the presence of Prompt1 matters here: it turns on prompts for each position, and its
    // text is not kept.
    m_bPrompts = profile.GetString(section, "Prompt1", text, "", sizeof(text));
    float offsetX = 0.0f, offsetY = 0.0f;
    if (rotate) {
        GetLayoutFloat(profile, section, "OffsetX", &offsetX, 0.0f);
        GetLayoutFloat(profile, section, "OffsetY", &offsetY, 0.0f);
    }
    UColor dialColor(255, 255, 255, 255);
    profile.GetColor(section, "DialColor", &dialColor);

    char key[32];
    // Positions must be numbered without gaps, since the first missing Deg key ends the list:
    // Deg1, Deg2 and Deg4 give two positions.
    for (int32_t n = 1; n <= DIAL_POSITIONS_MAX; ++n) {
        std::snprintf(key, sizeof(key), "Deg%d", n);
        if (!profile.GetString(section, key, text, "", sizeof(text)))
            break;
        Position& position = m_aImageStates[n - 1];
        int first = 0, last = 0;
        profile.GetListInt(text, 0, &first);
        profile.GetListInt(text, 1, &last);
        position.first = first;
        position.last = last;
        // A needle dial has one picture for all its positions, so the later ones copy the first
        // and need only their Deg key.
        if (rotate && n > 1) {
            position.image = m_aImageStates[0].image;
            position.uv = m_aImageStates[0].uv;
            position.bounds = m_aImageStates[0].bounds;
        } else {
            std::snprintf(key, sizeof(key), "Image%d", n);
            if (!IButton::ReadStateImage(
                    profile, section, key, dialTransparent, position.image, &position.uv, nullptr))
                break;
            std::snprintf(key, sizeof(key), "Bounds%d", n);
            position.bounds = bounds;
            GetLayoutRect(profile, section, key, &position.bounds, 1.0f);
        }
        // Counted last, so a position whose image could not be read is left out along with those
        // after it.
        m_nStates = n;
    }
    // With no positions this is -1, which keeps the search in AngleToPosition from running at all;
    // the dial then gets no overlays and is not shown.
    m_nLast = m_nStates - 1;
    if (m_nStates == 0)
        return;
    m_spTexture = m_aImageStates[0].image;

    if (hasBackground) {
        // With a background the picture goes one priority above it, 2 and 3 by default. Without
        // one, the bare hit overlay gets 3 and the picture 2.
        m_pHit = new IImgOvly(
            bounds, background.Get(), backgroundUV, priority, transparent, &backgroundColor, this);
        ++priority;
    } else {
        m_pHit = new IOverlay(bounds, priority + 1, this, true);
    }
    AddOverlay(m_pHit);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pHit);
    const Position& zero = m_aImageStates[0];
    IOverlay* shows = nullptr;
    if (!rotate) {
        m_pImage = new IImgOvly(
            zero.bounds, zero.image.Get(), zero.uv, priority, dialTransparent, &dialColor, this);
        shows = m_pImage;
    } else {
        float uv[4];
        // The needle takes its texture coordinates as fractions of the image: a right edge of 64
        // in an image 128 wide gives 0.5. A size of 0 is taken as 1 to avoid dividing by zero.
        const float w = zero.image->m_nWidth > 0 ? static_cast<float>(zero.image->m_nWidth) : 1.0f;
        const float h = zero.image->m_nHeight > 0 ? static_cast<float>(zero.image->m_nHeight) : 1.0f;
        uv[0] = zero.uv.left / w;
        uv[1] = zero.uv.top / h;
        uv[2] = zero.uv.right / w;
        uv[3] = zero.uv.bottom / h;
        m_pNeedle = new IRotImage(m_ptCenter, zero.image.Get(), static_cast<float>(zero.bounds.Width()),
            static_cast<float>(zero.bounds.Height()), nullptr, priority, &dialColor, this, uv[0], uv[1],
            uv[2], uv[3]);
        // The needle turns about the centre; the offsets place its picture
        // off that point.
        m_pNeedle->m_fX0 += offsetX;
        m_pNeedle->m_fX1 += offsetX;
        m_pNeedle->m_fY0 += offsetY;
        m_pNeedle->m_fY1 += offsetY;
        shows = m_pNeedle;
    }
    // Clicks go through the picture to the dial under it.
    shows->SetClickable(false);
    AddOverlay(shows);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(shows);
    // The picture overlay was built with position 0 already in it, but the needle still needs its
    // angle.
    if (m_pNeedle != nullptr)
        DoStateChange(0);
    // A window's layer takes its overlays to the window's coordinates; the
    // presses come in those, so the centre goes with them.
    m_ptCenter.x += m_pHit->m_rBounds.left - bounds.left;
    m_ptCenter.y += m_pHit->m_rBounds.top - bounds.top;
    if (shown)
        Show(true);
}

IDialButton::~IDialButton()
{
    // The capture is given back while m_pHit still exists, and only if this dial holds it, so
    // another overlay's capture is left alone.
    if (m_bHolding && g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == m_pHit)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pHit = nullptr;
    m_pImage = nullptr;
    m_pNeedle = nullptr;
}

// Passing x first and y negated puts 0 straight up and makes angles grow clockwise, with y growing
// downwards. A point right of the centre gives 90, one to the left -90, and the centre itself 180.
int32_t IDialButton::AngleToPosition(const UPoint& pt) const
{
    const double degrees
        = std::atan2(static_cast<double>(pt.x - m_ptCenter.x), -static_cast<double>(pt.y - m_ptCenter.y))
        * 180.0 / 3.14159265358979323846;
    // The fraction is dropped, so 44.9 becomes 44 and sectors of 0 to 44 and 45 to 89 meet without
    // a gap.
    int32_t angle = static_cast<int32_t>(degrees);
    // Without Normalize the left half of the dial has negative angles, and its sectors must be
    // written that way. With it, -90 becomes 270.
    if (m_bNormalize && angle < 0)
        angle += 360;
    // Both ends belong to the sector, and the lowest position wins where sectors overlap. A sector
    // must have first no greater than last; one of 350 to 10 holds no angle.
    for (int32_t p = m_nFirst; p <= m_nLast; ++p)
        if (m_aImageStates[p].first <= angle && angle <= m_aImageStates[p].last)
            return p;
    return -1;
}

bool IDialButton::InsideRadius(const UPoint& pt) const
{
    if (m_fRadius2 <= 0.0f)
        return true;
    const float dx = static_cast<float>(pt.x - m_ptCenter.x);
    const float dy = static_cast<float>(pt.y - m_ptCenter.y);
    // The edge counts as inside: with a radius of 50, a point 30 across and 40 down gives 2500 on
    // both sides.
    return dx * dx + dy * dy <= m_fRadius2;
}

void IDialButton::SpringBack()
{
    // Cleared before the calls below, so that a button up or mouse move arriving during them does
    // not spring the dial back twice.
    m_bHolding = false;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    SetState(0, false);
    Actuate();
}

void IDialButton::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    // The null test is needed: a dial with no positions has a null m_pHit, which a null overlay
    // would match.
    if (overlay == nullptr || overlay != m_pHit || !IsShown() || !IsEnabled() || !InsideRadius(pt))
        return;
    const int32_t position = AngleToPosition(pt);
    if (position < 0)
        return;
    SetState(position, false);
    Actuate();
    // The capture is meant to bring the release here even when the pointer is off the dial. The
    // hold is noted with or without a compositor.
    if (m_bHold) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(m_pHit);
        m_bHolding = true;
    }
}

void IDialButton::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // The overlay and point are not looked at, as a release anywhere ends the hold.
    if (m_bHolding)
        SpringBack();
}

bool IDialButton::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    if (overlay == nullptr || overlay != m_pHit)
        return false;
    // The hit overlay is a rectangle, so its corners beyond the radius count as off the dial and
    // end a hold too.
    inside = inside && InsideRadius(pt);
    if (m_bHolding && !inside) {
        SpringBack();
        return true;
    }
    if (m_bPrompts && inside && ICmpsitr::GetHoverControl() == this) {
        const int32_t position = AngleToPosition(pt);
        // Moving between sectors does not change the hovered control, so the prompt is renewed
        // here, and only when the position differs from the last one.
        if (position != m_nHovered)
            DoHover(true);
    }
    return false;
}

void IDialButton::DoHover(bool entering)
{
    // The call brings no point, so the cursor is read and taken to the handler's client
    // coordinates, where m_ptCenter is.
    UPoint pt = ICmpsitr::GetCursorPos();
    if (pMyHandler != nullptr)
        pMyHandler->ScreenToClient(pt);
    if (!InsideRadius(pt))
        entering = false;
    const int32_t position = entering ? AngleToPosition(pt) : -1;
    if (m_bPrompts && entering && position >= 0) {
        // The dialog finds the position's own prompt under the dial's id in
        // the upper half and the position in the lower.
        const int32_t id = m_nId;
        // The base class reads the id from the member, so it is swapped for the call and put back
        // straight after. Id 5 at position 2 becomes 5 * 65536 + 3 = 327683. The unsigned product
        // avoids signed overflow for large ids.
        m_nId = static_cast<int32_t>(
            static_cast<uint32_t>(id) * 0x10000u + static_cast<uint32_t>(position + 1));
        IControl::DoHover(true);
        m_nId = id;
        m_nHovered = position;
        return;
    }
    // Between sectors the dial hovers under its own id, and -1 makes the next sector entered count
    // as a change.
    m_nHovered = -1;
    IControl::DoHover(entering);
}

void IDialButton::DoStateChange(int32_t state)
{
    if (state < 0 || state >= m_nStates)
        return;
    const Position& position = m_aImageStates[state];
    if (m_pImage != nullptr) {
        m_pImage->SetImage(position.image.Get());
        m_pImage->SetUV(position.uv);
        m_pImage->SetBounds(position.bounds);
    } else if (m_pNeedle != nullptr) {
        // The needle points to the middle of the sector in whole degrees: 30 to 60 gives 45, and 0
        // to 45 gives 22. The 64-bit difference cannot overflow, whatever the profile holds.
        const int64_t middle = (static_cast<int64_t>(position.last) - position.first) / 2 + position.first;
        m_pNeedle->m_fAngle = static_cast<float>(middle) * DEGREES_TO_RADIANS;
    }
}

IControl* IDialButton::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IDialButton* dial = new IDialButton(profile, section, true);
    dialog->AddControl(dial);
    return dial;
}
