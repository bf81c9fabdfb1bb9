/*
 * Builds the caption button and its variable-width form from a layout section and keeps their
 * overlays in step with the button's state. The constructors read a rectangle or colour per look,
 * with fallbacks for missing ones, and create the caption and cap overlays. From then on
 * UpdateImage asks GetStateImage for the current look and applies its colours, texture coordinates
 * and caption shift. When the button has been moved, LayoutChanged places the caption and caps
 * again from m_pMain's corner. SetWidth shares the width out between left cap, middle and right
 * cap and must run once both caps exist.
 */
#include "ui/ITextButton.h"

#include <cstdio>
#include <cstring>

#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/ITxtOvly.h"

namespace {

// The position here is the look number that indexes the rectangle, colour and fallback tables, and
// the word is the ending of the layout key. The four plain looks come first so that a button
// without an on state can read just those.
const char* const c_aLookNames[BUTTON_STATE_COUNT]
    = { "Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn" };
// The look a missing one falls back to: hilite shows up, disabled shows
// down, and each "on" look its plain counterpart.
const int c_aLookFallback[BUTTON_STATE_COUNT] = { -1, -1, 0, 1, 0, 1, 2, 3 };

// Setting bit 0x20 folds the case of ASCII letters, which is enough for the plain words compared
// here.
bool SameWord(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20))
            return false;
    // The loop ends with the shorter word, so both must have ended here: "left" matches "LEFT",
    // but "LEFTY" does not.
    return *a == *b;
}

} // namespace

void ReadButtonStateRects(
    UProfile& profile, const char* section, const char* prefix, int states, URect out[BUTTON_STATE_COUNT])
{
    bool has[BUTTON_STATE_COUNT] = {};
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
        // Looks that are not read start out empty, so without an Up rectangle the looks that fall
        // back to it are empty too.
        out[i].Set(0, 0, 0, 0);
        if (i < states) {
            char key[64];
            std::snprintf(key, sizeof(key), "%s%s", prefix, c_aLookNames[i]);
            has[i] = GetLayoutRect(profile, section, key, &out[i], 1.0f);
        }
    }
    // Going upwards matters: a fallback has a lower number than the look that needs it, so it is
    // already settled when copied. With just Up and Down given, DisableOn (7) copies Disable (3),
    // which has by then taken Down (1).
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i)
        if (!has[i] && c_aLookFallback[i] >= 0)
            out[i] = out[c_aLookFallback[i]];
}

void ReadButtonStateColors(
    UProfile& profile, const char* section, const char* prefix, int states, UColor out[BUTTON_STATE_COUNT])
{
    bool has[BUTTON_STATE_COUNT] = {};
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
        // White is the starting colour, and what stays for Up and Down when missing, as they have
        // no fallback.
        out[i] = UColor(255, 255, 255, 255);
        if (i < states) {
            char key[64];
            std::snprintf(key, sizeof(key), "%s%s", prefix, c_aLookNames[i]);
            has[i] = profile.GetColor(section, key, &out[i]);
        }
    }
    // Same upward order as for the rectangles, so that a chain such as HiliteOn to Hilite to Up
    // settles in one pass.
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i)
        if (!has[i] && c_aLookFallback[i] >= 0)
            out[i] = out[c_aLookFallback[i]];
}

// The result runs left, top, right, bottom as fractions of the image: pixels 32 to 64 across an
// image 128 wide give 0.25 and 0.5. Without an image the divisor is 1 and the pixel values pass
// through unchanged.
void PixelsToUV(const URect& rect, const BImage* image, float out[4])
{
    const float w = image != nullptr && image->m_nWidth > 0 ? static_cast<float>(image->m_nWidth) : 1.0f;
    const float h = image != nullptr && image->m_nHeight > 0 ? static_cast<float>(image->m_nHeight) : 1.0f;
    out[0] = rect.left / w;
    out[1] = rect.top / h;
    out[2] = rect.right / w;
    out[3] = rect.bottom / h;
}

// ---- the text button

ITextButton::ITextButton(UProfile& profile, const char* section, bool show, const char* text)
    : IButton(profile, section, show)
{
    char value[PROFILE_VALUE_LENGTH];
    m_nFont = g_nDefaultFont;
    if (profile.GetString(section, "Font", value, "", sizeof(value)))
        m_nFont = LoadLayoutFont(value);
    // Declared outside the branch because text may point into it until the caption overlay is made
    // below.
    char caption[PROFILE_VALUE_LENGTH];
    if (text == nullptr) {
        profile.GetString(section, "Text", caption, "", sizeof(caption));
        text = caption;
    }
    URect button = { 0, 0, 0, 0 };
    // Without a main image the rectangle stays at zero and the caption is placed from the screen
    // origin.
    if (m_pMain != nullptr)
        button = m_pMain->m_rBounds;
    GetLayoutPoint(profile, section, "TextLocation", &m_ptTextOffset);
    const int32_t ox = m_ptTextOffset.x, oy = m_ptTextOffset.y;
    // Without a known justification the caption starts at the offset from
    // the top-left corner, as a button without "Justify" has it.
    m_ptTextPos = UPoint { button.left + ox, button.top + oy };
    uint32_t justify = 0;
    if (profile.GetString(section, "Justify", value, "", sizeof(value))) {
        const int32_t fontHeight = g_pEngine != nullptr ? g_pEngine->GetFontHeight(m_nFont) : 0;
        // The top of a line of text centred in the button's height: for a button from 100 to 140
        // and a font 16 high it is 92 + 20 = 112, which leaves 12 pixels above and below.
        const int32_t yc = (button.top - fontHeight / 2) + (button.bottom - button.top) / 2;
        if (SameWord(value, "LEFT")) {
            m_ptTextPos = UPoint { button.left + ox, yc + oy };
        } else if (SameWord(value, "CENTER")) {
            // The position is the middle of the button, not the start of the text; the justify
            // flag tells the overlay so. A button from 200 to 300 without an offset gives 250.
            m_ptTextPos = UPoint { (button.right - button.left) / 2 + button.left + ox, yc + oy };
            justify = TEXT_JUSTIFY_CENTER;
        } else if (SameWord(value, "RIGHT")) {
            // Here the horizontal offset counts inwards from the right edge: 10 on a button ending
            // at 300 gives 290.
            m_ptTextPos = UPoint { button.right - ox, yc - oy };
            justify = TEXT_JUSTIFY_RIGHT;
        }
    }
    // A button that moves takes its caption along where the justification
    // put it.
    m_ptTextFromCorner = UPoint { m_ptTextPos.x - button.left, m_ptTextPos.y - button.top };
    // Check and radio buttons also have the four on looks; for other buttons those are filled from
    // the plain ones.
    const int states = (m_nFlags & (BUTTON_CHECK | BUTTON_RADIO)) ? 8 : 4;
    ReadButtonStateColors(profile, section, "TextColor", states, m_aTextColors);
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    // The caption takes the priority after the one the button's image parts use, 3 when the
    // section gives none.
    m_pText = new ITxtOvly(
        m_ptTextPos, text, m_nFont, m_aTextColors[BUTTON_UP], priority + 1, this, 0, justify, 10000);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pText);
    if (show)
        m_pText->Show(true);
    AddOverlay(m_pText);
    GetLayoutPoint(profile, section, "TextDownLocation", &m_ptDownOffset);
    UColor shadow;
    // A shadow is drawn only if the section names its colour; the offset is then one pixel right
    // and down unless given.
    if (profile.GetColor(section, "ShadowColor", &shadow)) {
        UPoint offset = { 1, 1 };
        GetLayoutPoint(profile, section, "ShadowOffset", &offset);
        m_pText->SetShadow(offset, shadow);
    }
    // Called from a constructor, this runs the text button's own version even in a derived object.
    // IVarWidthButton therefore brings its caps up to date later, through SetWidth.
    UpdateImage();
}

ITextButton::~ITextButton()
{
    // The caption goes with the button's overlays.
    m_pText = nullptr;
}

void ITextButton::GetText(char* out) const
{
    if (m_pText != nullptr)
        m_pText->GetText(out);
}

void ITextButton::SetText(const char* text)
{
    if (m_pText != nullptr)
        m_pText->SetTextFitted(text, nullptr);
}

void ITextButton::ShowOverlays(bool shown)
{
    IButton::ShowOverlays(shown);
    if (m_pText != nullptr)
        m_pText->Show(shown);
}

void ITextButton::UpdateImage()
{
    IButton::UpdateImage();
    // While the button is hidden the caption keeps its old colour and place; the next update once
    // it is shown sets them.
    if (m_pText == nullptr || !IsShown())
        return;
    const int32_t look = GetStateImage();
    if (look >= 0)
        m_pText->SetColor(m_aTextColors[look]);
    // Starting from the resting position each time keeps the shift from adding up: at (20, 10)
    // with a down offset of (1, 1) the caption goes to (21, 11) and back to (20, 10). A button
    // both pressed and on shifts once.
    UPoint at = m_ptTextPos;
    const bool on = (m_nFlags & (BUTTON_CHECK | BUTTON_RADIO)) != 0 && m_nState != 0;
    if ((m_nFlags & BUTTON_PRESSED) || on) {
        at.x += m_ptDownOffset.x;
        at.y += m_ptDownOffset.y;
    }
    m_pText->MoveTo(at);
}

void ITextButton::LayoutChanged()
{
    if (m_pMain == nullptr)
        return;
    // This is the resting place, without the pressed shift, which the next UpdateImage adds again
    // if it applies.
    m_ptTextPos = UPoint { m_pMain->m_rBounds.left + m_ptTextFromCorner.x,
        m_pMain->m_rBounds.top + m_ptTextFromCorner.y };
    if (m_pText != nullptr)
        m_pText->MoveTo(m_ptTextPos);
}

// ---- the variable-width button

IVarWidthButton::IVarWidthButton(UProfile& profile, const char* section, bool show, const char* text)
    : ITextButton(profile, section, show, text)
{
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
        m_aLeftUV[i][0] = m_aLeftUV[i][1] = m_aRightUV[i][0] = m_aRightUV[i][1] = 0.0f;
        m_aLeftUV[i][2] = m_aLeftUV[i][3] = m_aRightUV[i][2] = m_aRightUV[i][3] = 1.0f;
    }
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    URect bounds = { 0, 0, 0, 0 };
    if (m_pMain != nullptr)
        bounds = m_pMain->m_rBounds;
    // The main image's rectangle serves as the default when the section has no "Bounds".
    GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f);
    const int states = (m_nFlags & (BUTTON_CHECK | BUTTON_RADIO)) ? 8 : 4;
    URect left[BUTTON_STATE_COUNT], right[BUTTON_STATE_COUNT];
    ReadButtonStateRects(profile, section, "LeftUV", states, left);
    ReadButtonStateRects(profile, section, "RightUV", states, right);
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
        PixelsToUV(left[i], m_spTexture.Get(), m_aLeftUV[i]);
        PixelsToUV(right[i], m_spTexture.Get(), m_aRightUV[i]);
    }
    URect cap = { 0, 0, 0, 0 };
    // The cap widths come from the Up pictures alone and hold for the other looks too, so changing
    // the look does not move the seams.
    GetLayoutRect(profile, section, "LeftUVUp", &cap, 1.0f);
    m_nLeftWidth = cap.Width() > 0 ? cap.Width() : 0;
    // Cleared so that a missing right cap does not inherit the left one's width.
    cap.Set(0, 0, 0, 0);
    GetLayoutRect(profile, section, "RightUVUp", &cap, 1.0f);
    m_nRightWidth = cap.Width() > 0 ? cap.Width() : 0;
    // For bounds from 100 to 300 with caps 12 and 10 wide, the left cap covers 100 to 112 and the
    // right one 290 to 300.
    const URect leftBounds = { bounds.left, bounds.top, bounds.left + m_nLeftWidth, bounds.bottom };
    const URect rightBounds = { bounds.right - m_nRightWidth, bounds.top, bounds.right, bounds.bottom };
    m_pLeftCap = new IImgOvly(leftBounds, m_spTexture.Get(), priority, transparent, &m_aColors[BUTTON_UP],
        this, m_aLeftUV[0][0], m_aLeftUV[0][1], m_aLeftUV[0][2], m_aLeftUV[0][3]);
    m_pRightCap = new IImgOvly(rightBounds, m_spTexture.Get(), priority, transparent, &m_aColors[BUTTON_UP],
        this, m_aRightUV[0][0], m_aRightUV[0][1], m_aRightUV[0][2], m_aRightUV[0][3]);
    for (IImgOvly* part : { m_pLeftCap, m_pRightCap }) {
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(part);
        AddOverlay(part);
        if (show)
            part->Show(true);
    }
    // Must follow the creation of the caps: SetWidth returns at once while either is null.
    SetWidth(bounds.Width());
    if (show)
        Show(true);
    for (IOverlay* part : { static_cast<IOverlay*>(m_pMain), static_cast<IOverlay*>(m_pLeftCap),
             static_cast<IOverlay*>(m_pRightCap) })
        if (part != nullptr)
            part->Refresh(true);
}

IVarWidthButton::~IVarWidthButton()
{
    m_pLeftCap = nullptr;
    m_pRightCap = nullptr;
}

int32_t IVarWidthButton::GetWidth()
{
    return m_nWidth;
}

void IVarWidthButton::SetWidth(int32_t width)
{
    if (m_pMain == nullptr || m_pLeftCap == nullptr || m_pRightCap == nullptr)
        return;
    width = ClampLayoutValue(width);
    // The caps keep their full size, so a width below their sum is raised to it: 15 with caps of
    // 12 and 10 becomes 22, with no middle left.
    if (width < m_nLeftWidth + m_nRightWidth)
        width = m_nLeftWidth + m_nRightWidth;
    m_nWidth = width;
    m_nMiddleWidth = width - m_nLeftWidth - m_nRightWidth;
    // The left cap is the fixed point and the rest is laid out to its right. With that cap ending
    // at 112, a width of 200 and caps of 12 and 10, the middle covers 112 to 290 and the right cap
    // starts at 290.
    const int32_t middleLeft = m_pLeftCap->m_rBounds.right;
    URect middle = m_pMain->m_rBounds;
    middle.left = middleLeft;
    middle.right = middleLeft + m_nMiddleWidth;
    m_pMain->SetBounds(middle);
    m_pRightCap->SetLocation(UPoint { middleLeft + m_nMiddleWidth, m_pRightCap->m_rBounds.top });
    // A button no wider than its caps has no middle to show.
    m_pMain->Show(m_nMiddleWidth > 0 && IsShown());
    Redraw();
    UpdateImage();
    // The limit spans the whole button, caps included. It governs the next SetText; the present
    // caption is not cut again here.
    if (m_pText != nullptr)
        m_pText->m_nMaxWidth = width;
}

void IVarWidthButton::UpdateImage()
{
    ITextButton::UpdateImage();
    const int32_t look = GetStateImage();
    if (look < 0 || m_pLeftCap == nullptr || m_pRightCap == nullptr)
        return;
    if (m_nMiddleWidth > 0 && m_pMain != nullptr && m_spTexture) {
        const float w = m_spTexture->m_nWidth > 0 ? static_cast<float>(m_spTexture->m_nWidth) : 1.0f;
        // The third coordinate comes from the current middle width, not from the look's rectangle:
        // 128 pixels on a texture 64 wide give 2.0. SetWidth therefore has to call this again
        // after a change of width.
        m_pMain->SetUVFloat(m_aUV[look][0], m_aUV[look][1], m_nMiddleWidth / w, m_aUV[look][3]);
    }
    m_pLeftCap->SetUVFloat(m_aLeftUV[look][0], m_aLeftUV[look][1], m_aLeftUV[look][2], m_aLeftUV[look][3]);
    m_pRightCap->SetUVFloat(
        m_aRightUV[look][0], m_aRightUV[look][1], m_aRightUV[look][2], m_aRightUV[look][3]);
}

void IVarWidthButton::LayoutChanged()
{
    // The caption must be placed first, while m_pMain still stands at the button's corner;
    // SetWidth below moves it to the right of the left cap.
    ITextButton::LayoutChanged();
    if (m_pMain == nullptr || m_pLeftCap == nullptr || m_pRightCap == nullptr)
        return;
    // The caller must have set m_pMain to the corner of the whole button, because SetWidth leaves
    // it one left cap further right. With the corner at 50 and a left cap of 12, the middle ends
    // up starting at 62.
    const UPoint corner = { m_pMain->m_rBounds.left, m_pMain->m_rBounds.top };
    m_pLeftCap->SetLocation(corner);
    // Only the height matters here; SetWidth then sets the right cap's horizontal place and keeps
    // its top.
    m_pRightCap->SetLocation(corner);
    SetWidth(m_nWidth);
}

// ---- the dialog's creators

IControl* ITextButton::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    char text[PROFILE_VALUE_LENGTH];
    // Passing the text on, even if empty, means the constructor does not read "Text" itself.
    profile.GetString(section, "Text", text, "", sizeof(text));
    ITextButton* button = new ITextButton(profile, section, true, text);
    dialog->AddControl(button);
    // The focus overlay is optional, and a new button starts with it hidden.
    if (button->GetFocusOverlay() != nullptr)
        button->GetFocusOverlay()->Show(false);
    dialog->InitControlState(profile, section, button->GetId());
    dialog->ReadControlKeyCmd(profile, section, button);
    return button;
}

IControl* IVarWidthButton::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    char text[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Text", text, "", sizeof(text));
    // The constructor has already laid out the caps and the width, so the dialog receives a
    // finished button.
    IVarWidthButton* button = new IVarWidthButton(profile, section, true, text);
    dialog->AddControl(button);
    dialog->InitControlState(profile, section, button->GetId());
    return button;
}
