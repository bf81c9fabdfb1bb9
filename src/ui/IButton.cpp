/*
 * Runs an image button whose looks are cut from one texture: input changes flag bits, and the
 * flags choose which cut is drawn. Either constructor, fed by a layout section or by a filled
 * descriptor, turns pixel rectangles into a table of texture coordinates and creates the main
 * overlay. The mouse, focus, hilite and enable hooks then work through m_nFlags and UpdateImage,
 * which asks GetStateImage for an index into that table, so flags must change before it is called.
 * Button down captures the mouse; button up releases it and calls Actuate if the press still
 * holds.
 */
#include "ui/IButton.h"
#include "ui/ILayoutValues.h"

#include <cctype>
#include <cstring>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UObjectRegistry.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"

namespace {

// The order must match EButtonState, because the index builds the layout keys: entry 2 gives
// "UVHilite" and "ColorHilite", entry 6 "UVHiliteOn" and "ColorHiliteOn".
const char* const c_aStateNames[BUTTON_STATE_COUNT]
    = { "Up", "Down", "Hilite", "Disable", "UpOn", "DownOn", "HiliteOn", "DisableOn" };

// Without a clock the time reads 0, so a button last actuated at 0 sees no time pass and Redraw
// does not repeat it.
uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

} // namespace

BImage* IButton::TextureOnly(BImage* image)
{
    // Null passes straight through, so callers can wrap a load in this check and test only the
    // result.
    if (image == nullptr || (image->m_eUse >= IMAGE_USE_TEXTURE_MAP && image->m_eUse < IMAGE_USE_MAX))
        return image;
    LogPrintf("Image %s is no texture (use %d): not drawn\n", image->GetName(), image->m_eUse);
    return nullptr;
}

BImage* IButton::LoadSharedImage(const char* name, int32_t use, uint32_t flags)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // The registry is asked first so that buttons naming the same image share it. A registered
    // image made for another use gives null here and is not loaded a second time.
    if (g_pObjectRegistry != nullptr)
        if (BImage* known = static_cast<BImage*>(g_pObjectRegistry->GetObject(name, BImageSignature)))
            return TextureOnly(known);
    if (g_pEngine == nullptr)
        return nullptr;
    BImage* image = TextureOnly(g_pEngine->LoadImage(nullptr, name, use, 0, flags, 0));
    // The name is looked up again after the load, so an entry that exists by now is not added
    // twice. An image that TextureOnly turned down is not registered here.
    if (image != nullptr && g_pObjectRegistry != nullptr
        && g_pObjectRegistry->GetObject(name, BImageSignature) == nullptr)
        g_pObjectRegistry->AddObject(name, image, BImageSignature);
    return image;
}

// A prefix P reads the keys "P", "PUV" and "PColor"; a null or empty one reads "Image", "UV" and
// "Color". The rectangle and the colour are written only when their keys are found, so the
// caller's defaults survive a section that leaves them out. Either pointer may be null to skip
// that part.
bool IButton::ReadStateImage(UProfile& profile, const char* section, const char* prefix, bool transparent,
    TPtr<BImage>& image, URect* uv, UColor* color)
{
    char key[64];
    std::snprintf(key, sizeof(key), "%s", prefix != nullptr && prefix[0] ? prefix : "Image");
    char name[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, key, name, "", sizeof(name)))
        return false;
    bool deep = false;
    profile.GetBool(section, "DeepAlpha", &deep, false);
    BImage* loaded
        = LoadSharedImage(name, deep ? TEXTURE_ALPHA : (transparent ? INTERFACE_MASKED : INTERFACE), 0);
    if (loaded == nullptr)
        return false;
    image = loaded;
    const char* p = prefix != nullptr ? prefix : "";
    URect rect;
    std::snprintf(key, sizeof(key), "%sUV", p);
    if (uv != nullptr && GetLayoutRect(profile, section, key, &rect, 1.0f))
        *uv = rect;
    UColor c;
    std::snprintf(key, sizeof(key), "%sColor", p);
    if (color != nullptr && profile.GetColor(section, key, &c))
        *color = c;
    return true;
}

IButton::IButton(UProfile& profile, const char* section, bool show)
    : IControl(profile, section)
{
    // Without a texture these values stay, covering the full 0 to 1 range; with one, the table is
    // overwritten below.
    for (auto& uv : m_aUV) {
        uv[0] = uv[1] = 0.0f;
        uv[2] = uv[3] = 1.0f;
    }
    for (UColor& c : m_aColors)
        c = UColor(0u);
    char text[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Type", text, "", sizeof(text));
    // Upper-casing in place makes the substring tests ignore case, so "CheckBox" becomes
    // "CHECKBOX" and matches. CHECK is tested first and wins if both words appear.
    for (char* c = text; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // A push button reads four looks only; its four On entries are still filled from the fallback
    // table, so the table holds no unset rows.
    int states = 4;
    if (std::strstr(text, "CHECK") != nullptr) {
        m_nFlags |= BUTTON_CHECK;
        states = 8;
    } else if (std::strstr(text, "RADIO") != nullptr) {
        m_nFlags |= BUTTON_RADIO;
        states = 8;
    }
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    if (profile.GetString(section, "Image", text, "", sizeof(text))) {
        bool deep = false;
        profile.GetBool(section, "DeepAlpha", &deep, false);
        m_spTexture
            = LoadSharedImage(text, deep ? TEXTURE_ALPHA : (transparent ? INTERFACE_MASKED : INTERFACE), 0);
    }
    if (m_spTexture) {
        URect rects[BUTTON_STATE_COUNT];
        bool has[BUTTON_STATE_COUNT] = {};
        UColor colors[BUTTON_STATE_COUNT];
        bool hasColor[BUTTON_STATE_COUNT] = {};
        for (int i = 0; i < states; ++i) {
            char key[32];
            std::snprintf(key, sizeof(key), "UV%s", c_aStateNames[i]);
            has[i] = GetLayoutRect(profile, section, key, &rects[i], 1.0f);
            std::snprintf(key, sizeof(key), "Color%s", c_aStateNames[i]);
            hasColor[i] = profile.GetColor(section, key, &colors[i]);
        }
        // Missing looks take the look they stand in for.
        static const int fallback[BUTTON_STATE_COUNT] = { -1, -1, 0, 1, 0, 1, 2, 3 };
        // Each fallback index is lower than the entry it serves, so one ascending pass resolves
        // chains: a missing HiliteOn (6) takes Hilite (2), which has already taken Up (0) if it
        // was missing itself. Rectangles and colours fall back separately.
        for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
            if (!has[i]) {
                if (fallback[i] >= 0) {
                    rects[i] = rects[fallback[i]];
                    has[i] = true;
                } else {
                    rects[i].Set(0, 0, 0, 0);
                }
            }
            if (!hasColor[i]) {
                colors[i] = fallback[i] >= 0 ? colors[fallback[i]] : UColor(255, 255, 255, 255);
                hasColor[i] = true;
            }
        }
        // Layout rectangles are in pixels and the overlay wants fractions of the image: a left
        // edge of 32 on an image 128 wide becomes 0.25. The 1.0 guards against dividing by a zero
        // size.
        const float iw = m_spTexture->m_nWidth > 0 ? m_spTexture->m_nWidth : 1.0f;
        const float ih = m_spTexture->m_nHeight > 0 ? m_spTexture->m_nHeight : 1.0f;
        for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
            m_aUV[i][0] = rects[i].left / iw;
            m_aUV[i][1] = rects[i].top / ih;
            m_aUV[i][2] = rects[i].right / iw;
            m_aUV[i][3] = rects[i].bottom / ih;
            m_aColors[i] = colors[i];
        }
    }
    URect bounds = { 0, 0, 0, 0 };
    // Bounds wins outright; Location and Size are read only when it is missing.
    if (!GetLayoutRect(profile, section, "Bounds", &bounds, 1.0f)) {
        UPoint location = { 0, 0 };
        // A layout without a place for the button puts it at the origin
        // and says so; the rest of the layout still loads.
        if (!GetLayoutPoint(profile, section, "Location", &location))
            LogPrintf(
                "IButton: section %s has neither Bounds nor Location\n", section != nullptr ? section : "");
        UPoint size = { 0, 0 };
        GetLayoutPoint(profile, section, "Size", &size);
        // With no width given, both dimensions come from the Up picture, even if Size named a
        // height. Fractions are turned back into pixels and 0.5 rounds them: 0.25 of a 128 wide
        // image gives 32.5, cut to 32.
        if (size.x <= 0 && m_spTexture) {
            size.x = static_cast<int32_t>((m_aUV[0][2] - m_aUV[0][0]) * m_spTexture->m_nWidth + 0.5f);
            size.y = static_cast<int32_t>((m_aUV[0][3] - m_aUV[0][1]) * m_spTexture->m_nHeight + 0.5f);
        }
        bounds.Set(location.x, location.y, location.x + size.x, location.y + size.y);
    }
    int group = 0;
    GetLayoutInt(profile, section, "Group", &group, 0);
    m_nGroup = group;
    int priority = 2;
    GetLayoutInt(profile, section, "Priority", &priority, 2);
    // This creates m_pMain, so it has to run before the hit test is set, and after the
    // coordinates, colours and bounds are known.
    MakeMainOverlay(bounds, priority, transparent, show);
    // A transparent button tests hits by pixel unless the section says otherwise.
    bool hitTest = transparent;
    profile.GetBool(section, "HitTest", &hitTest, transparent);
    m_pMain->SetPixelHitTest(hitTest);
    bool enable = true;
    profile.GetBool(section, "Enable", &enable, true);
    if (!enable)
        m_nFlags &= ~CONTROL_ENABLED;
    m_nLastActuate = 0;
    if (profile.GetString(section, "Action", text, "", sizeof(text)))
        SetAction(text);
    UColor focus;
    // FocusColor selects a plain frame as the focus mark; a bevel is tried only without it. With
    // neither, m_pFocus stays null and DoFocus shows focus through the hilite look.
    if (profile.GetColor(section, "FocusColor", &focus)) {
        URect frame = bounds;
        // The default frame reaches two units past the button at the right and bottom, so bounds
        // of 10 to 50 give a frame of 10 to 52. FocusBounds replaces it whole.
        frame.right += 2;
        frame.bottom += 2;
        URect given;
        if (GetLayoutRect(profile, section, "FocusBounds", &given, 1.0f))
            frame = given;
        m_pFocus = new IRect(frame, focus, priority + 1, true, this);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(m_pFocus);
        AddOverlay(m_pFocus);
    } else {
        UColor colors[BEVEL_COLOR_COUNT];
        URect bevelBounds;
        if (IBevel::ReadBevel(profile, section, colors, bevelBounds)) {
            m_pFocus = new IBevel(bounds, colors, priority + 1, this, true);
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->AddOverlay(m_pFocus);
            AddOverlay(m_pFocus);
            m_pFocus->Show(true);
        }
    }
    // A button built hidden is left alone here, as GetStateImage gives -1; its overlay keeps the
    // Up coordinates it was created with.
    UpdateImage();
}

IButton::IButton(const IButtonDesc& desc, bool show)
    : IControl(desc.id)
{
    // The type is compared as a whole value, not tested as bits, so a descriptor holding both
    // flags at once makes a push button.
    if (desc.type == static_cast<int32_t>(BUTTON_CHECK))
        m_nFlags |= BUTTON_CHECK;
    else if (desc.type == static_cast<int32_t>(BUTTON_RADIO))
        m_nFlags |= BUTTON_RADIO;
    m_nGroup = desc.group;
    // Unlike the layout path, this one needs a texture: its size is read below without another
    // check.
    if (!desc.texture)
        FatalError(-1, "m_spTexture == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_spTexture = desc.texture;
    const float iw = m_spTexture->m_nWidth > 0 ? m_spTexture->m_nWidth : 1.0f;
    const float ih = m_spTexture->m_nHeight > 0 ? m_spTexture->m_nHeight : 1.0f;
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
        m_aUV[i][0] = desc.uv[i].left / iw;
        m_aUV[i][1] = desc.uv[i].top / ih;
        m_aUV[i][2] = desc.uv[i].right / iw;
        m_aUV[i][3] = desc.uv[i].bottom / ih;
        m_aColors[i] = desc.colors[i];
    }
    MakeMainOverlay(desc.bounds, desc.priority, desc.transparent, show);
    UpdateImage();
}

// Both constructors fill m_aUV and m_aColors before calling this, since the Up entries are handed
// to the new overlay. The overlay joins two lists: the compositor's, when there is one, and the
// control's own, which the destructor empties.
void IButton::MakeMainOverlay(const URect& bounds, int32_t priority, bool transparent, bool show)
{
    m_pMain = new IImgOvly(bounds, m_spTexture.Get(), priority, transparent, &m_aColors[BUTTON_UP], this,
        m_aUV[0][0], m_aUV[0][1], m_aUV[0][2], m_aUV[0][3]);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pMain);
    AddOverlay(m_pMain);
    if (show) {
        m_pMain->Show(true);
        m_nFlags |= CONTROL_SHOWN;
    }
}

IButton::~IButton()
{
    // Capture is given up only if the compositor's captured overlay is this button's main one, so
    // destroying the button does not break another control's drag.
    if (g_pCmpsitr != nullptr && (m_nFlags & BUTTON_CAPTURED) && g_pCmpsitr->GetCapturedOverlay() == m_pMain)
        g_pCmpsitr->ReleaseCapture();
    // The overlays hold the texture too; they go first.
    DeleteOverlays();
    m_pMain = nullptr;
    m_pFocus = nullptr;
    m_spTexture.Release();
}

// Picks the look by rank: disabled beats pressed, pressed beats hilited. An enabled check button
// with state 1 that is both pressed and hilited gives BUTTON_DOWN_ON (5). A push button ignores
// m_nState. Hidden buttons give -1, which callers must not use as an index.
int32_t IButton::GetStateImage() const
{
    if (!(m_nFlags & CONTROL_SHOWN))
        return -1;
    const bool disabled = !(m_nFlags & CONTROL_ENABLED);
    const bool pressed = (m_nFlags & BUTTON_PRESSED) != 0;
    const bool hilited = (m_nFlags & CONTROL_HILITED) != 0;
    if ((m_nFlags & (BUTTON_CHECK | BUTTON_RADIO)) && m_nState != 0)
        return disabled ? BUTTON_DISABLE_ON
            : pressed   ? BUTTON_DOWN_ON
            : hilited   ? BUTTON_HILITE_ON
                        : BUTTON_UP_ON;
    return disabled ? BUTTON_DISABLE : pressed ? BUTTON_DOWN : hilited ? BUTTON_HILITE : BUTTON_UP;
}

void IButton::UpdateImage()
{
    const int32_t state = GetStateImage();
    if (state < 0 || m_pMain == nullptr)
        return;
    m_pMain->SetUVFloat(m_aUV[state][0], m_aUV[state][1], m_aUV[state][2], m_aUV[state][3]);
}

// Changes the look only: no listener is told and nothing is actuated.
void IButton::SetPressed(bool on)
{
    if (on)
        m_nFlags |= BUTTON_PRESSED;
    else
        m_nFlags &= ~BUTTON_PRESSED;
    UpdateImage();
}

// An empty hook that runs after Move, MoveTo and Resize, for derived buttons that must follow the
// new place or size.
void IButton::LayoutChanged() { }

void IButton::Move(const UPoint& offset)
{
    if (m_pMain != nullptr)
        m_pMain->Offset(offset);
    LayoutChanged();
}

void IButton::MoveTo(const UPoint& pt)
{
    if (m_pMain != nullptr)
        m_pMain->SetLocation(pt);
    LayoutChanged();
}

void IButton::Resize(int32_t width, int32_t height)
{
    if (m_pMain != nullptr)
        m_pMain->SetSize(width, height);
    LayoutChanged();
}

// Without a main overlay the caller's rectangle is left untouched, whereas the single-edge getters
// return 0.
void IButton::GetBounds(URect& out)
{
    if (m_pMain != nullptr)
        m_pMain->GetBounds(out);
}

int32_t IButton::GetLeft()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.left : 0;
}

int32_t IButton::GetTop()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.top : 0;
}

int32_t IButton::GetRight()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.right : 0;
}

int32_t IButton::GetBottom()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.bottom : 0;
}

int32_t IButton::GetWidth()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.Width() : 0;
}

int32_t IButton::GetHeight()
{
    return m_pMain != nullptr ? m_pMain->m_rBounds.Height() : 0;
}

void IButton::DoEnable(bool enabled)
{
    // Disabling in the middle of a press ends it here, because DoLButtonUp returns early on a
    // disabled button and would leave the pressed bit set, which Redraw takes as a reason to keep
    // repeating.
    if (!enabled && (m_nFlags & BUTTON_CAPTURED)) {
        m_nFlags &= ~(BUTTON_CAPTURED | BUTTON_PRESSED);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->ReleaseCapture();
    }
    UpdateImage();
}

void IButton::ShowOverlays(bool shown)
{
    // The look is set before the overlays appear. It needs CONTROL_SHOWN to be set already, or
    // UpdateImage changes nothing.
    if (shown)
        UpdateImage();
    IControl::ShowOverlays(shown);
}

void IButton::DoHilite(bool hilited)
{
    (void)hilited;
    UpdateImage();
}

void IButton::DoFocus(bool focused)
{
    if (m_pFocus != nullptr) {
        m_pFocus->SetHilite(focused);
    } else if (focused) {
        m_nFlags |= CONTROL_HILITED;
    } else {
        m_nFlags &= ~CONTROL_HILITED;
    }
    UpdateImage();
}

void IButton::DoStateChange(int32_t state)
{
    m_nFlags |= static_cast<uint32_t>(state);
    UpdateImage();
}

void IButton::Redraw()
{
    IControl::Redraw();
    // Repeats while held, at most once per redraw; an interval of 0 turns this off. With an
    // interval of 100 and a last report at 1000, 1100 is too early and 1101 fires. The unsigned
    // difference stays right when the clock wraps. Only NotifyActuate is called, so a held check
    // button does not flip.
    if (m_nRepeatInterval > 0 && (m_nFlags & BUTTON_PRESSED) && Now() - m_nLastActuate > m_nRepeatInterval) {
        NotifyActuate();
        m_nLastActuate = Now();
    }
}

// A check button flips between 0 and 1, while a radio button can only switch itself on; switching
// it off is left to its owner, as IButtonBar does. The state report goes out before the actuate
// report, so listeners of the second find the new state. The closing time stamp restarts the
// repeat interval.
void IButton::Actuate()
{
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    if (m_nFlags & BUTTON_CHECK) {
        m_nState = m_nState == 0 ? 1 : 0;
        NotifyState();
    } else if ((m_nFlags & BUTTON_RADIO) && m_nState == 0) {
        m_nState = 1;
        NotifyState();
    }
    NotifyActuate();
    UpdateImage();
    m_nLastActuate = Now();
}

void IButton::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled())
        return;
    // Focus is taken before the hilite bit is cleared, because DoFocus sets that bit on a button
    // without a focus overlay.
    SetFocus(true);
    m_nFlags &= ~CONTROL_HILITED;
    m_nFlags |= BUTTON_CAPTURED | BUTTON_PRESSED;
    UpdateImage();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    NotifyChange();
}

void IButton::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled())
        return;
    // The pressed bit is saved before it is cleared: after a drag off the button it is already
    // gone, and the release ends the capture without a click. Actuate comes last, when flags and
    // capture are settled.
    const bool pressed = (m_nFlags & BUTTON_PRESSED) != 0;
    m_nFlags &= ~(BUTTON_CAPTURED | BUTTON_PRESSED);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    if (pressed)
        Actuate();
}

bool IButton::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    if (!IsShown() || !IsEnabled())
        return false;
    if (!inside && IsHilited()) {
        SetHilite(false);
        UpdateImage();
        return true;
    }
    // While captured, the pressed bit follows the pointer: dragging off clears it, dragging back
    // sets it again, and only a change is reported. Hiliting on entry is not reached in this mode.
    if (m_nFlags & BUTTON_CAPTURED) {
        const bool pressed = (m_nFlags & BUTTON_PRESSED) != 0;
        if (!inside && pressed) {
            m_nFlags &= ~BUTTON_PRESSED;
            UpdateImage();
            NotifyChange();
        } else if (inside && !pressed) {
            m_nFlags |= BUTTON_PRESSED;
            UpdateImage();
            NotifyChange();
        }
        return true;
    }
    if (inside && !IsHilited()) {
        SetHilite(true);
        UpdateImage();
        NotifyChange();
        return true;
    }
    return false;
}

// Shows a press made by code and does not actuate; the caller does that itself if wanted.
void IButton::Press()
{
    if (!IsEnabled()) {
        UpdateImage();
        return;
    }
    if (!(m_nFlags & BUTTON_PRESSED))
        SetPressed(true);
    // The wait below blocks this thread, so the pressed look has to be drawn by an update now.
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoUpdate();
    // A stepped clock stands still within a frame: waiting on it would never end.
    if (g_pClock != nullptr && !PClock::IsStepped()) {
        const uint32_t start = g_pClock->GetElapsed();
        while (g_pClock->GetElapsed() - start < BUTTON_PRESS_TIME) { }
    }
    // Tested again because the update may have run code that already cleared the bit.
    if (m_nFlags & BUTTON_PRESSED)
        SetPressed(false);
}
