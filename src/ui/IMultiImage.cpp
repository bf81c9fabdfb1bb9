/*
 * Shows one frame of a shared image through a single overlay and steps to the next frame on a
 * click. The constructor turns the section's pixel rectangles into texture coordinates in
 * m_aFrames, and DoStateChange hands the overlay the four values of the chosen state. Without a
 * count or an image there is no overlay, and the other methods then do nothing with it.
 */
#include "ui/IMultiImage.h"

#include <cstdio>

#include "engine/UNumberedProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/ITextButton.h"

IMultiImage::IMultiImage(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    // Each frame starts as the whole image, so one without its own UV key shows the full picture.
    for (auto& frame : m_aFrames) {
        frame[0] = frame[1] = 0.0f;
        frame[2] = frame[3] = 1.0f;
    }
    int count = 0;
    if (!GetLayoutInt(profile, section, "Count", &count, 0))
        return;
    // The clamp keeps later indexes inside m_aFrames: a count of 20 becomes 16 and -3 becomes 0.
    m_nCount = count < 0 ? 0 : count > MULTI_IMAGE_FRAMES_MAX ? MULTI_IMAGE_FRAMES_MAX : count;
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect bounds = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    int priority = 0;
    GetLayoutInt(profile, section, "Priority", &priority, 0);
    UColor color(255, 255, 255, 255);
    profile.GetColor(section, "Color", &color);
    IButton::ReadStateImage(profile, section, "Image", transparent, m_spImage, nullptr, nullptr);
    if (!m_spImage)
        return;
    for (int32_t n = 1; n <= m_nCount; ++n) {
        char key[16];
        // Keys count from 1 and frames from 0, so UV1 fills m_aFrames[0].
        std::snprintf(key, sizeof(key), "UV%d", n);
        URect uv;
        if (GetLayoutRect(profile, section, key, &uv, 1.0f))
            PixelsToUV(uv, m_spImage.Get(), m_aFrames[n - 1]);
    }
    if (m_nCount <= 0)
        return;
    m_pOverlay = new IImgOvly(bounds, m_spImage.Get(), priority, transparent, &color, this, m_aFrames[0][0],
        m_aFrames[0][1], m_aFrames[0][2], m_aFrames[0][3]);
    AddOverlay(m_pOverlay);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pOverlay);
    if (show)
        Show(true);
}

IMultiImage::~IMultiImage()
{
    // The overlay was built on the bare image pointer, so it goes before the image is released.
    DeleteOverlays();
    m_pOverlay = nullptr;
    m_spImage.Release();
}

void IMultiImage::DoStateChange(int32_t state)
{
    // A state beyond the frames (from the layout or the saved states) leaves
    // the picture as it is.
    if (m_pOverlay == nullptr || state < 0 || state >= m_nCount)
        return;
    const float* frame = m_aFrames[state];
    m_pOverlay->SetUVFloat(frame[0], frame[1], frame[2], frame[3]);
}

void IMultiImage::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (!IsEnabled() || overlay == nullptr || overlay != m_pOverlay)
        return;
    // With three frames the states run 0, 1, 2, 0. The INT32_MAX test avoids signed overflow, and
    // a negative or too large state returns to 0.
    int32_t next = m_nState < INT32_MAX ? m_nState + 1 : 0;
    if (next < 0 || next >= m_nCount)
        next = 0;
    SetState(next, false);
    NotifyActuate();
}

IControl* IMultiImage::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IMultiImage* multi = new IMultiImage(profile, section, true);
    dialog->AddControl(multi);
    dialog->InitControlState(profile, section, multi->GetId());
    return multi;
}
