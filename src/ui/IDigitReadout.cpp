/*
 * Builds a numeric counter control from a layout section and shows its value by sliding each
 * digit's window over a strip of numerals in one shared texture. The constructor makes the
 * background and one overlay per digit, fixes the modulus, and then applies a starting state;
 * DoStateChange splits a state into decimal places and moves the digits' texture coordinates. The
 * box variant adds two buttons as children, whose actuation comes back through DoChildActuate and
 * steps the state within the modulus. All drawing depends on the built flag, which stays false
 * when the digit count or the image is missing.
 */
#include "ui/IDigitReadout.h"

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/ITextButton.h"

IDigitReadout::IDigitReadout(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    int digits = 0;
    // Without a digit count the control stays unbuilt: no texture, no digits and a modulus of 1.
    if (!GetLayoutInt(profile, section, "DigitCnt", &digits, 0))
        return;
    if (digits < 0 || digits > DIGIT_COUNT_MAX) {
        LogPrintf(
            "Digit readout %d: %d digits, showing %d\n", m_nId, digits, digits < 0 ? 0 : DIGIT_COUNT_MAX);
        digits = digits < 0 ? 0 : DIGIT_COUNT_MAX;
    }
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    URect backgroundUV = { 0, 0, 0, 0 };
    if (!IButton::ReadStateImage(
            profile, section, "Background", transparent, m_spTexture, &backgroundUV, nullptr))
        return;
    // An empty rectangle stands for the whole picture.
    if (backgroundUV.Width() == 0 && backgroundUV.Height() == 0)
        backgroundUV.Set(0, 0, m_spTexture->m_nWidth, m_spTexture->m_nHeight);
    URect bounds = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    GetLayoutInt(profile, section, "Priority", &m_nPriority, 2);
    UColor color(255, 255, 255, 255);
    profile.GetColor(section, "Color", &color);
    IImgOvly* background
        = new IImgOvly(bounds, m_spTexture.Get(), backgroundUV, m_nPriority, transparent, &color, this);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(background);
    AddOverlay(background);
    int width = 0, height = 0, offsetX = 0, offsetY = 0, scale = 10;
    GetLayoutInt(profile, section, "Width", &width, 0);
    GetLayoutInt(profile, section, "Height", &height, 0);
    GetLayoutInt(profile, section, "OffsetX", &offsetX, 0);
    GetLayoutInt(profile, section, "OffsetY", &offsetY, 0);
    GetLayoutInt(profile, section, "Scale", &scale, 10);
    if (scale != 1 && scale != 10)
        scale = 1;
    // A scale below 1 is what DoStateChange later tests to see that the value counts tenths.
    m_fScale = 1.0f / static_cast<float>(scale);
    URect strip = { 0, 0, 0, 0 };
    GetLayoutRect(profile, section, "DigitUV", &strip, 1.0f);
    float uv[4];
    PixelsToUV(strip, m_spTexture.Get(), uv);
    m_fStripLeft = uv[0];
    m_fStripTop = uv[1];
    m_fStripRight = uv[2];
    m_fStripHeight = uv[3] - uv[1];
    // Eleven cells, not ten, let a rolling 9 run into the second 0: 9 with nine tenths starts at
    // cell 9.9 and ends at 10.9, still inside the strip.
    m_fCellHeight = m_fStripHeight / 11.0f;
    m_nDigits = digits;
    // The modulus is the scale times ten per digit, the first value too large to show. Three
    // digits with a scale of 10 give 10000, so 9999 shows as 999.9.
    m_nModulus = scale;
    for (int i = 0; i < digits; ++i)
        m_nModulus *= 10;
    for (int i = 0; i < digits; ++i) {
        const int32_t left = bounds.left + offsetX + i * width;
        const URect cell = { left, bounds.top + offsetY, left + width, bounds.top + offsetY + height };
        IImgOvly* digit = new IImgOvly(cell, m_spTexture.Get(), m_nPriority + 1, transparent, &color, this,
            m_fStripLeft, m_fStripTop, m_fStripRight, m_fStripTop + m_fCellHeight);
        // GetDigit finds the digits again by these consecutive ids, so they must follow the loop
        // index.
        digit->SetId(DIGIT_OVERLAY_ID + i);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(digit);
        AddOverlay(digit);
    }
    // Must be set before the starting state is applied below, because DoStateChange returns at
    // once while it is false.
    m_bBuilt = true;
    if (show)
        Show(true);
    int state = 0;
    if (GetLayoutInt(profile, section, "State", &state, 0))
        SetState(state, false);
}

IDigitReadout::~IDigitReadout()
{
    // The overlays were made with the bare texture pointer, so they go before the texture
    // reference is released.
    DeleteOverlays();
    m_spTexture.Release();
}

IImgOvly* IDigitReadout::GetDigit(int32_t index) const
{
    if (index < 0 || index >= m_nDigits)
        return nullptr;
    return static_cast<IImgOvly*>(FindOverlay(DIGIT_OVERLAY_ID + index));
}

// Takes the places off from the left. With three digits and tenths, 1234 has modulus 10000 and
// divisors 1000, 100 and 10: the digits are 1, 2 and 3, and the 4 left over moves the last window
// 0.4 of a cell further down. A state past the modulus wraps, so 11234 looks the same.
void IDigitReadout::DoStateChange(int32_t state)
{
    if (!m_bBuilt)
        return;
    int64_t rest = state % m_nModulus;
    int64_t divisor = m_nModulus;
    const bool tenths = m_fScale < 1.0f;
    for (int32_t i = 0; i < m_nDigits; ++i) {
        divisor /= 10;
        const int64_t d = rest / divisor;
        float top = m_fStripTop + static_cast<float>(d) * m_fCellHeight;
        // The tenths roll the last numeral on toward the next.
        if (tenths && i == m_nDigits - 1)
            top += static_cast<float>(rest - d * divisor) * 0.1f * m_fCellHeight;
        if (IImgOvly* digit = GetDigit(i))
            digit->SetUVFloat(m_fStripLeft, top, m_fStripRight, top + m_fCellHeight);
        rest -= d * divisor;
    }
}

// ---- the digit box

IDigitBox::IDigitBox(UProfile& profile, const char* section, bool show)
    : IDigitReadout(profile, section, show)
{
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    bool transparent = false;
    profile.GetBool(section, "ButtonTransparent", &transparent, false);
    GetLayoutInt(profile, section, "Increment", &m_nIncrement, 1);
    // The buttons are cut from the readout's image; without one there is
    // nothing to build them from.
    if (!m_spTexture)
        return;
    const char* const names[2][3]
        = { { "Up", "ColorUp", "UpBounds" }, { "Down", "ColorDown", "DownBounds" } };
    IButton** buttons[2] = { &m_pUp, &m_pDown };
    for (int b = 0; b < 2; ++b) {
        IButtonDesc desc;
        desc.texture = m_spTexture;
        desc.priority = priority + 1;
        desc.transparent = transparent;
        // The readout's id goes above the low 16 bits and 1 or 2 below, so readout 5 has buttons
        // 0x50001 and 0x50002. The sum is unsigned to avoid signed overflow.
        desc.id
            = static_cast<int32_t>(static_cast<uint32_t>(m_nId) * 0x10000u + static_cast<uint32_t>(b + 1));
        ReadButtonStateRects(profile, section, names[b][0], 4, desc.uv);
        ReadButtonStateColors(profile, section, names[b][1], 4, desc.colors);
        GetLayoutRect(profile, section, names[b][2], &desc.bounds, 1.0f);
        *buttons[b] = new IButton(desc, show);
        AddChild(*buttons[b]);
    }
}

IDigitBox::~IDigitBox()
{
    DeleteChildren();
    m_pUp = m_pDown = nullptr;
}

void IDigitBox::DoChildChange(int32_t childId)
{
    (void)childId;
}

void IDigitBox::DoChildActuate(int32_t childId)
{
    // Held in 64 bits so that adding the increment cannot overflow before the range check.
    int64_t value = m_nState;
    if (m_pUp != nullptr && childId == m_pUp->GetId())
        value += m_nIncrement;
    else if (m_pDown != nullptr && childId == m_pDown->GetId())
        value -= m_nIncrement;
    else
        return;
    // A step that would leave the range is dropped whole, neither wrapped nor clamped: at 98 of
    // 100, an increment of 5 changes nothing.
    if (value < 0 || value >= m_nModulus)
        return;
    SetState(static_cast<int32_t>(value), false);
    NotifyActuate();
}

void IDigitBox::DoUpdate() { }

// ---- the dialog's creators

IControl* IDigitReadout::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    // A section that cannot be built still yields a control, which is added and returned without
    // digits.
    IDigitReadout* readout = new IDigitReadout(profile, section, true);
    dialog->AddControl(readout);
    return readout;
}

IControl* IDigitReadout::CreateBox(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    IDigitBox* box = new IDigitBox(profile, section, true);
    dialog->AddControl(box);
    return box;
}
