/*
 * Turns mouse input into an integer between a minimum and a maximum and shows it as a thumb on a
 * track. A template, read from a layout section or filled by code, goes to Build, which makes the
 * background and thumb overlays. ValueAt maps a track position to a value for SetState, and
 * PlaceThumb does the reverse from m_nState. The scroll bar lets the slider build first, then cuts
 * room for two buttons out of the track and steps the value from DoUpdate while one is held. Both
 * mappings rest on m_rTrack, so code that changes its length must call UpdateTravel.
 */
#include "ui/ISlider.h"
#include "ui/ILayoutValues.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"

bool ISlider::ReadTemplate(UProfile& profile, const char* section, SliderTemplate& out)
{
    profile.GetBool(section, "Transparent", &out.transparent, false);
    profile.GetBool(section, "ThumbTransparent", &out.thumbTransparent, false);
    // The image comes first because a failure here ends the read, with the keys below left at the
    // template's defaults. The profile constructor then skips Build.
    if (!IButton::ReadStateImage(
            profile, section, nullptr, out.transparent, out.texture, nullptr, &out.color)) {
        LogPrintf("Slider %s: no image, not made\n", section != nullptr ? section : "");
        return false;
    }
    char text[PROFILE_VALUE_LENGTH];
    // The default "NONE" makes a missing key and an explicit NONE in any letter case mean the
    // same: no background overlay.
    profile.GetString(section, "Background", text, "NONE", sizeof(text));
    out.hasBackground = strcasecmp(text, "NONE") != 0;
    if (out.hasBackground)
        GetLayoutRect(profile, section, "Background", &out.backgroundUV, 1.0f);
    GetLayoutRect(profile, section, "Thumb", &out.thumbUV, 1.0f);
    profile.GetColor(section, "ThumbColor", &out.thumbColor);
    profile.GetString(section, "Orientation", text, "", sizeof(text));
    // Only VERTICAL, in any letter case, gives 1; a missing or unknown word means horizontal.
    out.orientation = strcasecmp(text, "VERTICAL") == 0 ? 1 : 0;
    GetLayoutRect(profile, section, "Bounds", &out.bounds, 1.0f);
    GetLayoutInt(profile, section, "ThumbWidth", &out.thumbWidth, 16);
    GetLayoutInt(profile, section, "ThumbHeight", &out.thumbHeight, 16);
    GetLayoutInt(profile, section, "Priority", &out.priority, 2);
    GetLayoutInt(profile, section, "ID", &out.id, 0);
    GetLayoutInt(profile, section, "State", &out.state, 0);
    return true;
}

ISlider::ISlider(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    // If the read fails, the control exists without overlays and m_bBuilt stays false. Mouse
    // presses are then ignored, and callers can ask IsBuilt.
    SliderTemplate tmpl;
    if (ReadTemplate(profile, section, tmpl))
        Build(tmpl, show);
}

ISlider::ISlider(const SliderTemplate& tmpl, bool show)
    : IControl(tmpl.id)
{
    // Build reads the image size through this pointer, so a template filled by code must bring a
    // texture.
    if (!tmpl.texture)
        FatalError(-1, "spTexture == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    Build(tmpl, show);
}

ISlider::~ISlider()
{
    // The capture is given up only if this slider's own thumb holds it, so another control's
    // capture is left alone. It must happen before the thumb is deleted.
    if (g_pCmpsitr != nullptr && IsDragging() && m_pThumb != nullptr
        && g_pCmpsitr->GetCapturedOverlay() == m_pThumb)
        g_pCmpsitr->ReleaseCapture();
    // The overlays hold the texture too; they go first.
    DeleteOverlays();
    m_pThumb = nullptr;
    m_pBackground = nullptr;
    m_spTexture.Release();
}

void ISlider::Build(const SliderTemplate& tmpl, bool show)
{
    m_nOrientation = tmpl.orientation;
    m_nState = 0;
    m_nMin = 0;
    m_nMax = 100;
    m_nDragX = m_nDragY = 0;
    m_nInsetMin = m_nInsetMax = m_nPageMode = 0;
    m_spTexture = tmpl.texture;
    m_rTrack = tmpl.bounds;
    // The track runs the full length of the bounds but is only as thick as the thumb, and centred
    // across. With bounds 30 high and a thumb 16 high, top moves down by (30 - 16) / 2 = 7 and
    // bottom is top + 16.
    if (m_nOrientation == 0) {
        m_rTrack.top += (tmpl.bounds.Height() - tmpl.thumbHeight) / 2;
        m_rTrack.bottom = m_rTrack.top + tmpl.thumbHeight;
    } else {
        m_rTrack.left += (tmpl.bounds.Width() - tmpl.thumbWidth) / 2;
        m_rTrack.right = m_rTrack.left + tmpl.thumbWidth;
    }
    m_rHit = m_rTrack;
    m_rHit.Inflate(SLIDER_HIT_MARGIN, SLIDER_HIT_MARGIN);
    if (show)
        m_nFlags |= CONTROL_SHOWN;
    if (tmpl.hasBackground) {
        const uint32_t mode
            = m_nOrientation == 0 ? (TEXIMAGE_HORIZONTAL | TEXIMAGE_SIDE_BY_SIDE) : (2 | TEXIMAGE_STACKED);
        m_pBackground = new ITexImage(tmpl.bounds, m_spTexture.Get(), tmpl.priority, tmpl.backgroundUV,
            tmpl.transparent, mode, &tmpl.color, this);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(m_pBackground);
        m_pBackground->Show(show);
        AddOverlay(m_pBackground);
    }
    // Texture pixels are divided by the image size to give fractions: pixel 32 of a 128 wide image
    // becomes 0.25. A size of zero is replaced by 1 to avoid dividing by it.
    const float iw = m_spTexture->m_nWidth > 0 ? static_cast<float>(m_spTexture->m_nWidth) : 1.0f;
    const float ih = m_spTexture->m_nHeight > 0 ? static_cast<float>(m_spTexture->m_nHeight) : 1.0f;
    const URect thumb
        = { m_rTrack.left, m_rTrack.top, m_rTrack.left + tmpl.thumbWidth, m_rTrack.top + tmpl.thumbHeight };
    // The thumb sits one priority above the background, starting at the minimum end of the track.
    m_pThumb = new IImgOvly(thumb, m_spTexture.Get(), tmpl.priority + 1, tmpl.thumbTransparent,
        &tmpl.thumbColor, this, tmpl.thumbUV.left / iw, tmpl.thumbUV.top / ih, tmpl.thumbUV.right / iw,
        tmpl.thumbUV.bottom / ih);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pThumb);
    m_pThumb->Show(show);
    AddOverlay(m_pThumb);
    // The travel depends on the thumb's size, so the thumb must exist by now. The first state
    // comes last, when range, track and overlays are ready to place it.
    UpdateTravel();
    m_bBuilt = true;
    SetState(tmpl.state, false);
}

void ISlider::UpdateTravel()
{
    const int32_t thumb = m_pThumb == nullptr
        ? 0
        : (m_nOrientation == 0 ? m_pThumb->m_rBounds.Width() : m_pThumb->m_rBounds.Height());
    // The travel is how far the thumb's leading edge can move: a 200 pixel track with a 16 pixel
    // thumb leaves 184. Without a thumb it is the whole track.
    m_nTravel = (m_nOrientation == 0 ? m_rTrack.Width() : m_rTrack.Height()) - thumb;
}

int32_t ISlider::Clamp(int32_t value) const
{
    if (value < m_nMin)
        return m_nMin;
    if (value > m_nMax)
        return m_nMax;
    return value;
}

int32_t ISlider::ValueAt(int32_t position) const
{
    // A thumb as long as the track cannot travel: every point means the
    // minimum, as the thumb stands there.
    if (m_nTravel <= 0)
        return m_nMin;
    const int64_t range = static_cast<int64_t>(m_nMax) - m_nMin;
    // The product is formed in 64 bits because position times range can exceed 32. With a travel
    // of 184 and a range of 0 to 100, position 92 gives 50, and position 91 gives 9100 / 184 = 49
    // with the fraction dropped. Positions off either end are held to the limits below.
    const int64_t value = static_cast<int64_t>(position) * range / m_nTravel + m_nMin;
    if (value < m_nMin)
        return m_nMin;
    if (value > m_nMax)
        return m_nMax;
    return static_cast<int32_t>(value);
}

void ISlider::PlaceThumb()
{
    if (m_pThumb == nullptr)
        return;
    // With an empty range there is nothing to choose, so the thumb is hidden. Returning here also
    // keeps the division below from having a zero divisor.
    if (m_nMax <= m_nMin) {
        m_pThumb->Show(false);
        return;
    }
    if (!m_pThumb->IsVisible())
        m_pThumb->Show(true);
    const int32_t length = m_nOrientation == 0 ? m_pThumb->m_rBounds.Width() : m_pThumb->m_rBounds.Height();
    const int32_t span = (m_nOrientation == 0 ? m_rTrack.Width() : m_rTrack.Height()) - length;
    // This is the reverse of ValueAt: with a span of 184 and a range of 0 to 100, state 50 gives
    // 92 and state 49 gives 90. A drag to position 91 therefore shows the thumb at 90, since it
    // stands only where whole values fall.
    const int64_t offset = static_cast<int64_t>(span) * (static_cast<int64_t>(m_nState) - m_nMin)
        / (static_cast<int64_t>(m_nMax) - m_nMin);
    const int32_t off = ClampLayoutValue(offset);
    const UPoint at = m_nOrientation == 0 ? UPoint { m_rTrack.left + off, m_rTrack.top }
                                          : UPoint { m_rTrack.left, m_rTrack.top + off };
    m_pThumb->SetLocation(at);
}

void ISlider::DoStateChange(int32_t state)
{
    (void)state;
    // PlaceThumb works from m_nState, not from the argument. While the slider is hidden or
    // disabled the thumb is not moved from here.
    if (IsShown() && IsEnabled())
        PlaceThumb();
}

void ISlider::SetMin(int32_t value)
{
    m_nMin = value;
    // A state below the new minimum is pulled up to it, as 10 becomes 20 after SetMin(20). This
    // writes m_nState directly and calls DoStateChange itself, without going through SetState.
    if (m_nState < m_nMin) {
        m_nState = m_nMin;
        DoStateChange(m_nState);
    }
}

void ISlider::SetMax(int32_t value)
{
    m_nMax = value;
    if (m_nState > m_nMax) {
        m_nState = m_nMax;
        DoStateChange(m_nState);
    }
}

void ISlider::SetValue(int32_t value)
{
    // Clamping before the comparison means that asking for 150 when the state is already at a
    // maximum of 100 changes nothing.
    value = Clamp(value);
    if (value != m_nState)
        SetState(value, false);
}

void ISlider::SetInsetMin(int32_t inset)
{
    // The inset is a total, not a step, so only the difference from the last one is applied. An
    // inset of 5 followed by 8 moves the edge by 3 more, and repeating 8 moves nothing.
    const int32_t d = inset - m_nInsetMin;
    m_nInsetMin = inset;
    if (m_nOrientation == 0)
        m_rTrack.left += d;
    else
        m_rTrack.bottom -= d;
    UpdateTravel();
}

void ISlider::SetInsetMax(int32_t inset)
{
    // As in SetInsetMin, the difference is applied so that repeated calls do not add up.
    const int32_t d = inset - m_nInsetMax;
    m_nInsetMax = inset;
    if (m_nOrientation == 0)
        m_rTrack.right -= d;
    else
        m_rTrack.top += d;
    UpdateTravel();
}

void ISlider::SetPageMode(int32_t rows)
{
    // DoLButtonDown tests only whether this is above zero: if so a click on the background pages,
    // otherwise it jumps.
    m_nPageMode = rows;
}

void ISlider::Move(const UPoint& offset)
{
    if (m_pBackground != nullptr)
        m_pBackground->Offset(offset);
    if (m_pThumb != nullptr)
        m_pThumb->Offset(offset);
    // The track and hit area are in the same coordinates as the mouse, so they must shift with the
    // overlays or clicks would map to wrong values. The travel is a length and stays valid.
    m_rTrack.OffsetBy(offset);
    m_rHit.OffsetBy(offset);
}

void ISlider::MoveTo(const UPoint& pt)
{
    // The target is turned into an offset from the current corner: from (40, 10) to (50, 10) it is
    // (10, 0).
    Move(UPoint { pt.x - GetLeft(), pt.y - GetTop() });
}

void ISlider::Resize(int32_t width, int32_t height)
{
    URect bounds;
    // The qualified call skips the scroll bar's override, which includes the buttons. Width and
    // height here mean the slider's own part, which is what the scroll bar's Resize passes in.
    ISlider::GetBounds(bounds);
    const int32_t dw = width - bounds.Width();
    const int32_t dh = height - bounds.Height();
    if (m_pBackground != nullptr)
        m_pBackground->Resize(width, height);
    m_rHit.right += dw;
    m_rHit.bottom += dh;
    m_rTrack.right += dw;
    m_rTrack.bottom += dh;
    // Both calls read m_rTrack and so follow its change. The value is kept and the thumb moves to
    // where it lies on the new length.
    UpdateTravel();
    PlaceThumb();
}

void ISlider::GetBounds(URect& out)
{
    // Without a background the size reported is the hit area, which is larger than the track by
    // the margin.
    out = m_pBackground != nullptr ? m_pBackground->m_rBounds : m_rHit;
}

int32_t ISlider::GetLeft()
{
    URect r;
    GetBounds(r);
    return r.left;
}

int32_t ISlider::GetTop()
{
    URect r;
    GetBounds(r);
    return r.top;
}

int32_t ISlider::GetRight()
{
    URect r;
    GetBounds(r);
    return r.right;
}

int32_t ISlider::GetBottom()
{
    URect r;
    GetBounds(r);
    return r.bottom;
}

void ISlider::Redraw()
{
    if (m_pBackground != nullptr)
        m_pBackground->Refresh(false);
    if (m_pThumb != nullptr)
        m_pThumb->Refresh(false);
}

void ISlider::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    // The m_bBuilt test also guards JumpToPoint, which uses the thumb without checking it for
    // null.
    if (!IsShown() || !IsEnabled() || !m_bBuilt)
        return;
    SetFocus(true);
    // The null test matters for a slider without a background: a null overlay would otherwise
    // equal the null pointer and count as a click on the track.
    if (overlay == m_pBackground && overlay != nullptr) {
        if (m_nPageMode > 0)
            PageClick(pt);
        else
            JumpToPoint(pt);
    } else if (overlay == m_pThumb && overlay != nullptr) {
        m_nFlags |= SLIDER_DRAGGING;
        // Capture ties the mouse to the thumb during the drag; DoLButtonUp ends the drag only when
        // it is told of this same overlay.
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->CaptureMouse(m_pThumb);
        NotifyChange();
        // The grip point within the thumb is kept so that the thumb does not jump under the
        // pointer: pressed at 105 with its left edge at 100, the offset is 5.
        m_nDragX = pt.x - m_pThumb->m_rBounds.left;
        m_nDragY = pt.y - m_pThumb->m_rBounds.top;
    }
}

void ISlider::JumpToPoint(const UPoint& pt)
{
    // Half the thumb is taken off so that its middle lands on the click. With the track starting
    // at 100 and a 16 pixel thumb, a click at 200 gives 200 - 8 - 100 = 92.
    const int32_t p = m_nOrientation == 0 ? pt.x - m_pThumb->m_rBounds.Width() / 2 - m_rTrack.left
                                          : pt.y - m_pThumb->m_rBounds.Height() / 2 - m_rTrack.top;
    SetState(ValueAt(p), false);
    Actuate();
}

bool ISlider::IsBeforeThumb(const UPoint& pt)
{
    return m_pThumb != nullptr && pt.y < m_pThumb->m_rBounds.top;
}

void ISlider::PageClick(const UPoint& pt)
{
    // Paging belongs to the control the slider scrolls; alone it does nothing.
    if (m_pParent == nullptr)
        return;
    // The slider does not set its own value here; the parent is handed the key and decides how far
    // to scroll.
    m_pParent->DoKeyDown(IsBeforeThumb(pt) ? KEY_PAGE_UP : KEY_PAGE_DOWN, false, false);
    Actuate();
}

bool ISlider::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)inside, (void)shift, (void)ctrl;
    // Outside the hit area the value stops following, but SLIDER_DRAGGING stays set, so the drag
    // picks up again when the pointer returns with the button still down.
    if (!IsDragging() || !IsShown() || !IsEnabled() || !m_rHit.Contains(pt))
        return false;
    // Taking off the grip offset gives the thumb's leading edge on the track: pointer 197, grip 5
    // and track start 100 give 92.
    const int32_t p = m_nOrientation == 0 ? pt.x - m_nDragX - m_rTrack.left : pt.y - m_nDragY - m_rTrack.top;
    SetState(ValueAt(p), false);
    return true;
}

void ISlider::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled() || !IsDragging() || overlay != m_pThumb)
        return;
    // The flag is cleared before NotifyChange, so whoever reacts to it already sees IsDragging as
    // false. The press does the opposite and sets the flag first.
    m_nFlags &= ~SLIDER_DRAGGING;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    Actuate();
}

void ISlider::DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // Turning the wheel towards the user moves on towards the maximum.
    int64_t value = static_cast<int64_t>(m_nState) + (amount < 0 ? 1 : -1);
    if (value < m_nMin)
        value = m_nMin;
    if (value > m_nMax)
        value = m_nMax;
    if (value != m_nState)
        SetState(static_cast<int32_t>(value), false);
}

// ---- scroll bar

void IScrollBar::ReadButtons(UProfile& profile, const char* section, ScrollBarTemplate& out)
{
    static const char* const states[4] = { "Up", "Down", "Hilite", "Disable" };
    // These point into the template, so the loop fills both arrays directly. The keys are button
    // name plus look, such as UpHilite or DownDisable.
    URect* sets[2] = { out.upUV, out.downUV };
    const char* prefixes[2] = { "Up", "Down" };
    for (int b = 0; b < 2; ++b) {
        bool has[4] = {};
        for (int i = 0; i < 4; ++i) {
            char key[32];
            std::snprintf(key, sizeof(key), "%s%s", prefixes[b], states[i]);
            has[i] = GetLayoutRect(profile, section, key, &sets[b][i], 1.0f);
        }
        // A missing Hilite look is the Up look, a missing Disable the Down.
        if (!has[2])
            sets[b][2] = sets[b][0];
        if (!has[3])
            sets[b][3] = sets[b][1];
    }
    // The colours have one key per look, shared by both buttons, and fall back in the same way as
    // the image parts.
    bool hasColor[4] = {};
    for (int i = 0; i < 4; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "ButtonColor%s", states[i]);
        hasColor[i] = profile.GetColor(section, key, &out.buttonColors[i]);
    }
    if (!hasColor[2])
        out.buttonColors[2] = out.buttonColors[0];
    if (!hasColor[3])
        out.buttonColors[3] = out.buttonColors[1];
    GetLayoutInt(profile, section, "ButtonWidth", &out.buttonWidth, 16);
    GetLayoutInt(profile, section, "ButtonHeight", &out.buttonHeight, 16);
    GetLayoutInt(profile, section, "ThumbWidth", &out.thumbWidth, 16);
    GetLayoutInt(profile, section, "ThumbHeight", &out.thumbHeight, 16);
    profile.GetBool(section, "ButtonTransparent", &out.buttonTransparent, false);
    GetLayoutInt(profile, section, "Priority", &out.priority, 2);
}

IScrollBar::IScrollBar(UProfile& profile, const char* section, bool show)
    : ISlider(profile, section, show)
{
    // A slider without an image has no texture to cut the buttons from, so none are made.
    if (!m_bBuilt)
        return;
    ScrollBarTemplate tmpl;
    // The slider constructor's template was local to it, so the section is read again, this time
    // with the button keys as well.
    ISlider::ReadTemplate(profile, section, tmpl);
    ReadButtons(profile, section, tmpl);
    BuildButtons(tmpl, show);
}

IScrollBar::IScrollBar(const ScrollBarTemplate& tmpl, bool show)
    : ISlider(tmpl, show)
{
    BuildButtons(tmpl, show);
}

IScrollBar::~IScrollBar()
{
    // The buttons are children; the control base deletes them.
    m_pUpButton = m_pDownButton = nullptr;
}

void IScrollBar::BuildButtons(const ScrollBarTemplate& tmpl, bool show)
{
    m_nStep = 1;
    m_nRepeatInterval = SCROLLBAR_REPEAT_INTERVAL;
    m_nRepeatDelta = 0;
    m_nNextRepeat = 0;
    const int32_t bw = tmpl.buttonWidth;
    const int32_t bh = tmpl.buttonHeight;
    URect up, down;
    URect background = tmpl.bounds;
    // The buttons take their places from the full track before it is shortened, so this order
    // matters. Track, hit area and background then lose one button at each end: a track from 0 to
    // 200 with 16 pixel buttons becomes 16 to 184, and a 16 pixel thumb is left a travel of 152.
    if (m_nOrientation == 0) {
        up.Set(m_rTrack.left, m_rTrack.top, m_rTrack.left + bw, m_rTrack.top + bh);
        down.Set(m_rTrack.right - bw, m_rTrack.top, m_rTrack.right, m_rTrack.top + bh);
        m_rTrack.left += bw;
        m_rTrack.right -= bw;
        m_rHit.left += bw;
        m_rHit.right -= bw;
        background.left += bw;
        background.right -= bw;
    } else {
        up.Set(m_rTrack.left, m_rTrack.top, m_rTrack.left + bw, m_rTrack.top + bh);
        down.Set(m_rTrack.left, m_rTrack.bottom - bh, m_rTrack.left + bw, m_rTrack.bottom);
        m_rTrack.top += bh;
        m_rTrack.bottom -= bh;
        m_rHit.top += bh;
        m_rHit.bottom -= bh;
        background.top += bh;
        background.bottom -= bh;
    }
    UpdateTravel();
    if (m_pBackground != nullptr)
        m_pBackground->SetBounds(background);
    if (m_pThumb != nullptr)
        m_pThumb->SetLocation(UPoint { m_rTrack.left, m_rTrack.top });
    IButtonDesc desc;
    desc.priority = tmpl.priority;
    desc.texture = m_spTexture;
    desc.transparent = tmpl.buttonTransparent;
    for (int i = 0; i < 4; ++i) {
        // The descriptor has eight looks but the template only four, so the second half repeats
        // the first; the image parts below do likewise.
        desc.colors[i] = desc.colors[i + 4] = tmpl.buttonColors[i];
    }
    // Unsigned arithmetic lets a large id wrap without signed overflow. Slider id 3 gives the
    // buttons 769 and 770.
    const uint32_t base = static_cast<uint32_t>(m_nId) * 256u;
    for (int b = 0; b < 2; ++b) {
        const URect* uv = b == 0 ? tmpl.upUV : tmpl.downUV;
        for (int i = 0; i < 4; ++i)
            desc.uv[i] = desc.uv[i + 4] = uv[i];
        desc.bounds = b == 0 ? up : down;
        desc.id = static_cast<int32_t>(base + 1u + static_cast<uint32_t>(b));
        IButton* button = new IButton(desc, show);
        AddChild(button);
        (b == 0 ? m_pUpButton : m_pDownButton) = button;
    }
}

void IScrollBar::DoChildChange(int32_t childId)
{
    (void)childId;
    // Whichever arrow is held down steps; none held, the stepping stops.
    if (m_pUpButton != nullptr && (m_pUpButton->m_nFlags & BUTTON_PRESSED))
        m_nRepeatDelta = -m_nStep;
    else if (m_pDownButton != nullptr && (m_pDownButton->m_nFlags & BUTTON_PRESSED))
        m_nRepeatDelta = m_nStep;
    else
        m_nRepeatDelta = 0;
}

void IScrollBar::DoUpdate()
{
    IControl::DoUpdate();
    if (m_nRepeatDelta == 0 || g_pClock == nullptr)
        return;
    const uint32_t now = g_pClock->GetElapsed();
    // The signed difference stays right when the millisecond counter wraps: with the next step due
    // at 5 and now at 0xFFFFFFFE it is -7, so it still waits. The due time is kept between
    // presses, so after a pause longer than the interval a new press steps on the next update.
    if (static_cast<int32_t>(now - m_nNextRepeat) < 0)
        return;
    // The next step is counted from now, not from the missed time, so a slow frame gives one step
    // and no burst.
    m_nNextRepeat = now + m_nRepeatInterval;
    const int64_t value = static_cast<int64_t>(m_nState) + m_nRepeatDelta;
    const int32_t clamped = value < m_nMin ? m_nMin : (value > m_nMax ? m_nMax : static_cast<int32_t>(value));
    if (clamped != m_nState)
        SetState(clamped, false);
}

bool IScrollBar::IsButtonFlagged() const
{
    return (m_pUpButton != nullptr && (m_pUpButton->m_nFlags & BUTTON_CAPTURED))
        || (m_pDownButton != nullptr && (m_pDownButton->m_nFlags & BUTTON_CAPTURED));
}

void IScrollBar::Move(const UPoint& offset)
{
    ISlider::Move(offset);
    if (m_pUpButton != nullptr)
        m_pUpButton->Move(offset);
    if (m_pDownButton != nullptr)
        m_pDownButton->Move(offset);
}

void IScrollBar::MoveTo(const UPoint& pt)
{
    Move(UPoint { pt.x - GetLeft(), pt.y - GetTop() });
}

void IScrollBar::Resize(int32_t width, int32_t height)
{
    URect part;
    // This is the part between the buttons. The up button stays put, the middle takes the whole
    // difference and the down button moves by it: growing a bar from 200 to 250 with a middle of
    // 168 gives d = 50 and a middle of 218. Only the size along the bar's direction is used.
    ISlider::GetBounds(part);
    if (m_nOrientation == 0) {
        const int32_t d = width - GetWidth();
        ISlider::Resize(part.Width() + d, part.Height());
        if (m_pDownButton != nullptr)
            m_pDownButton->Move(UPoint { d, 0 });
    } else {
        const int32_t d = height - GetHeight();
        ISlider::Resize(part.Width(), part.Height() + d);
        if (m_pDownButton != nullptr)
            m_pDownButton->Move(UPoint { 0, d });
    }
}

void IScrollBar::GetBounds(URect& out)
{
    // Starts from the track and grows to take in each button that exists.
    out = m_rTrack;
    if (m_pUpButton != nullptr) {
        URect r;
        m_pUpButton->GetBounds(r);
        out.Union(r, &out);
    }
    if (m_pDownButton != nullptr) {
        URect r;
        m_pDownButton->GetBounds(r);
        out.Union(r, &out);
    }
}

int32_t IScrollBar::GetLeft()
{
    // The up button stands at the left or top end and the down button at the right or bottom, so
    // left and top come from the one, right and bottom from the other. A missing button leaves the
    // track's edge.
    return m_pUpButton != nullptr ? m_pUpButton->GetLeft() : m_rTrack.left;
}

int32_t IScrollBar::GetTop()
{
    return m_pUpButton != nullptr ? m_pUpButton->GetTop() : m_rTrack.top;
}

int32_t IScrollBar::GetRight()
{
    return m_pDownButton != nullptr ? m_pDownButton->GetRight() : m_rTrack.right;
}

int32_t IScrollBar::GetBottom()
{
    return m_pDownButton != nullptr ? m_pDownButton->GetBottom() : m_rTrack.bottom;
}

int32_t IScrollBar::GetWidth()
{
    // Measured from button to button, so Resize must work out its difference before it moves the
    // down button.
    return GetRight() - GetLeft();
}

int32_t IScrollBar::GetHeight()
{
    return GetBottom() - GetTop();
}
