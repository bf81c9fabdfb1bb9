/*
 * Turns mouse movement during a left-button drag into a whole number within a range. The
 * constructor reads the picture and builds one overlay, either a flat image or a turning one.
 * Pressing the button captures the mouse, DoUpdate samples the movement at intervals and changes
 * the state, and releasing ends the drag and actuates the control. DoStateChange turns a state
 * into an angle or an animation frame.
 */
#include "ui/IKnob.h"

#include <cstdio>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/UNumberedProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"

// Shared by all knobs, and written only while one is being dragged.
uint32_t IKnob::c_nLastSample = 0;

namespace {

constexpr float DEGREES_TO_RADIANS = 3.141593f / 180.0f;

uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// The non-negative remainder.
int64_t Modulo(int64_t value, int64_t by)
{
    // The % operator keeps the sign of the value: -1 % 100 is -1, which becomes 99 here. The
    // divisor must be positive.
    const int64_t r = value % by;
    return r < 0 ? r + by : r;
}

} // namespace

IKnob::IKnob(UProfile& profile, const char* section, bool shown)
    : IControl(profile, section)
{
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    bool leftRight = false, transparent = false;
    profile.GetBool(section, "LeftRight", &leftRight, false);
    profile.GetBool(section, "Transparent", &transparent, false);
    m_cColor = UColor(255, 255, 255, 255);
    // Without an image no overlay is made and the constructor stops here; Create then deletes the
    // knob if IsBuilt says no.
    if (!IButton::ReadStateImage(profile, section, nullptr, transparent, m_spTexture, nullptr, &m_cColor)) {
        LogPrintf("Knob %d: no image\n", m_nId);
        return;
    }
    m_cColor2 = m_cColor;
    URect idle = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "ImageUV", &idle, 1.0f);
    // The active picture falls back to the idle one, so a knob without ActiveUV looks the same
    // while pressed.
    URect active = idle;
    GetLayoutRect(profile, section, "ActiveUV", &active, 1.0f);
    UColor activeColor = m_cColor;
    profile.GetColor(section, "ActiveColor", &activeColor);
    URect bounds = { 0, 0, 0, 0 };
    if (!GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f)) {
        UPoint size = { 0, 0 }, location = { 0, 0 };
        GetLayoutPoint(profile, section, "Size", &size);
        GetLayoutPoint(profile, section, "Location", &location);
        bounds.Set(location.x, location.y, location.x + size.x, location.y + size.y);
    }
    GetLayoutInt(profile, section, "Min", &m_nMin, 0);
    GetLayoutInt(profile, section, "Max", &m_nMax, 100);
    GetLayoutInt(profile, section, "Step", &m_nStep, 1);
    bool rotate = false;
    profile.GetBool(section, "Rotate", &rotate, false);
    profile.GetBool(section, "Wrap", &m_bWrap, false);
    PixelsToUV(idle, m_afIdleUV);
    PixelsToUV(active, m_afActiveUV);
    int frames = 0;
    if (GetLayoutInt(profile, section, "AnimCount", &frames, 0) && frames > 0) {
        if (frames > KNOB_FRAMES_MAX) {
            LogPrintf("Knob %d: %d frames, keeping %d\n", m_nId, frames, KNOB_FRAMES_MAX);
            frames = KNOB_FRAMES_MAX;
        }
        GetLayoutInt(profile, section, "AnimRate", &m_nAnimRate, 1);
        m_pFrames = new float[frames][4];
        for (int32_t n = 1; n <= frames; ++n) {
            char key[32];
            std::snprintf(key, sizeof(key), "AnimUV%d", n);
            URect frame = { 0, 0, 0, 0 };
            // The first frame falls back to the idle picture; a later frame without a key starts
            // from an empty rectangle.
            if (n == 1)
                frame = idle;
            GetLayoutRect(profile, section, key, &frame, 1.0f);
            PixelsToUV(frame, m_pFrames[n - 1]);
        }
        m_nFrameCount = frames;
    }
    if (!rotate) {
        m_pImage = new IImgOvly(bounds, m_spTexture.Get(), priority, transparent, &m_cColor, this,
            m_afIdleUV[0], m_afIdleUV[1], m_afIdleUV[2], m_afIdleUV[3]);
    } else {
        // The sum is made in 64 bits, as two large edges could overflow 32.
        const UPoint centre = { static_cast<int32_t>((static_cast<int64_t>(bounds.left) + bounds.right) / 2),
            static_cast<int32_t>((static_cast<int64_t>(bounds.top) + bounds.bottom) / 2) };
        m_pRotImage = new IRotImage(centre, m_spTexture.Get(), static_cast<float>(bounds.Width()),
            static_cast<float>(bounds.Height()), nullptr, priority, &m_cColor, this, m_afIdleUV[0],
            m_afIdleUV[1], m_afIdleUV[2], m_afIdleUV[3]);
    }
    IOverlay* overlay = Shown();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
    AddOverlay(overlay);
    if (shown)
        Show(true);
    if (leftRight)
        m_nFlags |= KNOB_LEFT_RIGHT;
}

IKnob::~IKnob()
{
    // Capture is given up only if this knob's own overlay holds it, and before DeleteOverlays,
    // while that overlay still exists to compare with.
    if (IsDragging() && g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() == Shown())
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pImage = nullptr;
    m_pRotImage = nullptr;
    delete[] m_pFrames;
    m_spTexture.Release();
}

// Needs m_spTexture to be set; the constructor calls it only after the image was read.
void IKnob::PixelsToUV(const URect& rect, float out[4]) const
{
    const float w = m_spTexture->m_nWidth > 0 ? static_cast<float>(m_spTexture->m_nWidth) : 1.0f;
    const float h = m_spTexture->m_nHeight > 0 ? static_cast<float>(m_spTexture->m_nHeight) : 1.0f;
    out[0] = rect.left / w;
    out[1] = rect.top / h;
    out[2] = rect.right / w;
    out[3] = rect.bottom / h;
}

IOverlay* IKnob::Shown() const
{
    return m_pImage != nullptr ? static_cast<IOverlay*>(m_pImage) : static_cast<IOverlay*>(m_pRotImage);
}

void IKnob::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    // The null check is needed because Shown is null too in a knob without a picture, and the two
    // would compare equal.
    if (overlay == nullptr || overlay != Shown() || !IsEnabled())
        return;
    SetFocus(true);
    m_nFlags |= KNOB_DRAGGING;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    NotifyChange();
    // An animated knob keeps the frame of its value; only a plain one switches to the active
    // picture.
    if (m_pImage != nullptr && m_nFrameCount == 0)
        m_pImage->SetUVFloat(m_afActiveUV[0], m_afActiveUV[1], m_afActiveUV[2], m_afActiveUV[3]);
}

void IKnob::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // The drag flag decides, not the overlay, so a release without a matching press does nothing.
    if (!IsDragging())
        return;
    m_nFlags &= ~KNOB_DRAGGING;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    if (m_pImage != nullptr && m_nFrameCount == 0)
        m_pImage->SetUVFloat(m_afIdleUV[0], m_afIdleUV[1], m_afIdleUV[2], m_afIdleUV[3]);
    Actuate();
}

void IKnob::DoUpdate()
{
    if (!IsDragging())
        return;
    const uint32_t now = Now();
    // Unsigned subtraction stays right when the clock wraps: now 5 and last 0xFFFFFFFB differ by
    // 10.
    if (now - c_nLastSample <= KNOB_SAMPLE_TIME)
        return;
    c_nLastSample = now;
    UPoint delta = { 0, 0 };
    if (g_pMouse != nullptr)
        g_pMouse->GetDelta(&delta);
    // In 64 bits the step times the movement cannot overflow before it is brought into range.
    int64_t value = m_nState;
    if (m_nFlags & KNOB_LEFT_RIGHT)
        value += static_cast<int64_t>(m_nStep) * delta.x;
    else
        value -= static_cast<int64_t>(m_nStep) * delta.y;
    if (!m_bWrap) {
        value = value < m_nMin ? m_nMin : value > m_nMax ? m_nMax : value;
    } else if (m_nMax > m_nMin) {
        // The maximum is the minimum again, a full turn on.
        value = m_nMin + Modulo(value - m_nMin, static_cast<int64_t>(m_nMax) - m_nMin);
    } else {
        // An empty range has no length to wrap by, so the value rests on the minimum.
        value = m_nMin;
    }
    if (value != m_nState) {
        SetState(static_cast<int32_t>(value), false);
        NotifyChange();
    }
}

void IKnob::DoStateChange(int32_t state)
{
    if (m_pRotImage != nullptr) {
        // A knob without a range stays at its starting angle.
        const int64_t range = static_cast<int64_t>(m_nMax) - m_nMin;
        // The range is spread over a full turn in whole degrees: with 0 to 100, state 25 gives 90,
        // and 100 comes round to 0 again.
        const int64_t degrees
            = range != 0 ? Modulo((static_cast<int64_t>(state) - m_nMin) * 360 / range, 360) : 0;
        m_pRotImage->m_fAngle = static_cast<float>(degrees) * DEGREES_TO_RADIANS;
    }
    if (m_pImage != nullptr && m_nFrameCount > 0 && state != m_nLastFrameValue) {
        // A rate of 0 would divide by nothing: one frame per value then.
        const int32_t rate = m_nAnimRate != 0 ? m_nAnimRate : 1;
        // With rate 3 and 4 frames, state 14 gives step 4 and so frame 0. Modulo keeps negative
        // states inside the array: -3 gives frame 3.
        const int64_t frame = Modulo(static_cast<int64_t>(state) / rate, m_nFrameCount);
        const float* uv = m_pFrames[frame];
        m_pImage->SetUVFloat(uv[0], uv[1], uv[2], uv[3]);
        m_nLastFrameValue = state;
    }
}

IControl* IKnob::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IKnob* knob = new IKnob(profile, section, true);
    if (!knob->IsBuilt()) {
        delete knob;
        return nullptr;
    }
    // InitControlState gets only the knob's id, so the knob is added to the dialog first.
    dialog->AddControl(knob);
    dialog->InitControlState(profile, section, knob->GetId());
    return knob;
}
