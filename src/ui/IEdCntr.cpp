/*
 * Runs a one-line text box: it turns keys, characters and clicks into edits and keeps a bound
 * buffer or number up to date. An edit takes the text from the overlay, changes a copy, puts it
 * back, and then goes through Commit to the owner's data and ShowFitted to the screen, before
 * listeners are notified. KeyCodes decides whether DoKeyDown or DoChar acts on Enter, Escape and
 * Backspace, so that one press is not applied twice. SetOwnerData must bind a value before Commit
 * has anything to write to.
 */
#include "ui/IEdCntr.h"
#include "ui/ILayoutValues.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

// Scan codes the box edits with.
constexpr uint32_t KEY_ESCAPE = 1;
constexpr uint32_t KEY_BACKSPACE = 14;
constexpr uint32_t KEY_RETURN = 28;
constexpr uint32_t KEY_SPACE = 57;
constexpr uint32_t KEY_HOME = 199;
constexpr uint32_t KEY_LEFT = 203;
constexpr uint32_t KEY_RIGHT = 205;
constexpr uint32_t KEY_END = 207;
constexpr uint32_t KEY_DELETE = 211;
// These codes are also in IsPadDigit, so they move the caret only while num lock is off.
constexpr uint32_t PAD_HOME = 71, PAD_LEFT = 75, PAD_RIGHT = 77, PAD_END = 79;

// Keys the box leaves to the handlers: function keys, the lock keys, and a
// few the screens use.
bool IsHandlerKey(uint32_t key)
{
    // A match makes DoKeyDown return false at once, with no edit, no commit and no actuation.
    return (key >= 59 && key <= 70) || key == 87 || key == 88 || key == 183 || key == 197 || key == 201;
}

// The keypad keys that type digits while num lock is on.
bool IsPadDigit(uint32_t key)
{
    // Codes 74 and 78 lie inside the range but are left out on purpose of the switch, so num lock
    // does not affect how they are treated.
    switch (key) {
    case 71:
    case 72:
    case 73:
    case 75:
    case 76:
    case 77:
    case 79:
    case 80:
    case 81:
    case 82:
        return true;
    default:
        return false;
    }
}

// True at the first letter after a space: in "ab cd" only position 3 qualifies. Position 0 does
// not, so the caret loops that use this need their own stop at the ends of the text.
bool IsWordStart(const std::string& text, size_t at)
{
    return at > 0 && at < text.size() && text[at - 1] == ' ' && text[at] != ' ';
}

int64_t ReadInteger(const char* text)
{
    errno = 0;
    // Text without a leading number gives 0, and a number too large for the type gives its nearest
    // limit, which Commit then clamps to the bound range.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int64_t>(value);
}

} // namespace

bool IEdCntr::KeyCodes()
{
    // Without a configuration this is false, and DoChar handles the editing characters.
    return g_pConfig != nullptr && g_pConfig->m_bUIKeyCodes;
}

// The rectangle comes from the first layout form found: Dimensions with Location, then Width with
// Origin and Height, then Bounds. The overlays are created afterwards, and each is handed to the
// compositor, if there is one, as well as to the control.
IEdCntr::IEdCntr(UProfile& profile, const char* section, const char* text, bool show)
    : IControl(profile, section)
{
    URect rect = { 0, 0, 0, 0 };
    UPoint size = { 0, 0 };
    int width = -1;
    if (GetLayoutPoint(profile, section, "Dimensions", &size)) {
        UPoint location = { 0, 0 };
        GetLayoutPoint(profile, section, "Location", &location);
        rect.Set(location.x, location.y, location.x + size.x, location.y + size.y);
    } else if (GetLayoutInt(profile, section, "Width", &width, -1)) {
        UPoint origin = { 0, 0 };
        int height = -1;
        GetLayoutPoint(profile, section, "Origin", &origin);
        GetLayoutInt(profile, section, "Height", &height, -1);
        rect.Set(origin.x, origin.y, origin.x + width, origin.y + height);
    } else {
        GetLayoutRect(profile, section, "Bounds", &rect, 1.0f);
    }
    // A box without width gets no overlays, so m_pText stays null; this is why the other methods
    // test it before use.
    if (rect.Width() == 0)
        return;
    char value[PROFILE_VALUE_LENGTH];
    int32_t font = g_nDefaultFont;
    if (profile.GetString(section, "Font", value, "", sizeof(value)))
        font = LoadLayoutFont(value);
    int priority = 0, group = -1;
    GetLayoutInt(profile, section, "Priority", &priority, 0);
    GetLayoutInt(profile, section, "Group", &group, -1);
    m_nGroup = group;
    bool transparent = false;
    profile.GetBool(section, "Transparent", &transparent, false);
    // The default is the opposite of Transparent, while a Background key in the section decides
    // for itself.
    bool background = !transparent;
    profile.GetBool(section, "Background", &background, !transparent);
    char initial[PROFILE_VALUE_LENGTH] = "";
    if (text == nullptr) {
        profile.GetString(section, "Text", initial, "", sizeof(initial));
        text = initial;
    }
    UColor color(255, 255, 255, 255), back(0, 0, 0, 255);
    profile.GetColor(section, "Color", &color);
    profile.GetColor(section, "BGColor", &back);
    int maxLength = -1;
    GetLayoutInt(profile, section, "MaxLength", &maxLength, -1);
    // Caps the limit at what the overlay holds: 300 becomes 255. A negative value passes through
    // and means that the section sets no limit.
    m_nMaxLength = maxLength > EDIT_TEXT_MAX ? EDIT_TEXT_MAX : maxLength;

    const int32_t fontHeight = g_pEngine != nullptr ? g_pEngine->GetFontHeight(font) : 0;
    // Centres the line vertically: a box 30 high with a font 16 high starts the text 7 below the
    // top.
    const UPoint anchor = { rect.left, rect.top + (rect.Height() - fontHeight) / 2 };
    // The text gets priority + 1, the bevel priority and the background priority - 1, which keeps
    // the bevel between the other two.
    m_pText = new ITxtOvly(anchor, text, font, color, priority + 1, this, 0, 0, rect.Width());
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pText);
    AddOverlay(m_pText);
    m_pText->Show(show);
    if (show)
        m_nFlags |= CONTROL_SHOWN;
    if (background)
        m_pBackground = new IRect(rect, back, priority - 1, false, this);
    else
        m_pBackground = new IOverlay(rect, priority - 1, this, true);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pBackground);
    AddOverlay(m_pBackground);
    m_pBackground->Show(true);
    if (IBevel::ReadBevel(profile, section, m_aBevelColors, m_rBevel)) {
        m_pBevel = new IBevel(m_rBevel, m_aBevelColors, priority, this, true);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->AddOverlay(m_pBevel);
        AddOverlay(m_pBevel);
        m_pBevel->Show(true);
    }
}

IEdCntr::~IEdCntr()
{
    // Must come before DeleteOverlays: the compositor may still hold one of this box's overlays as
    // the captured one, and would be left pointing at a deleted object.
    if (g_pCmpsitr != nullptr && g_pCmpsitr->GetCapturedOverlay() != nullptr
        && g_pCmpsitr->GetCapturedOverlay()->m_pOwner == this)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pText = nullptr;
    m_pBackground = nullptr;
    m_pBevel = nullptr;
}

// ---- text and owner data

const char* IEdCntr::GetText() const
{
    // Gives an empty string rather than null when there is no overlay, so callers can build a
    // std::string from it directly.
    return m_pText != nullptr ? m_pText->GetText() : "";
}

void IEdCntr::GetText(char* out) const
{
    std::snprintf(out, EDIT_TEXT_MAX + 1, "%s", GetText());
}

int32_t IEdCntr::GetCaret() const
{
    // A result of -1 means either no overlay or a hidden caret.
    return m_pText != nullptr ? m_pText->GetCaret() : -1;
}

// Changes the display and tells linked controls, but does not write the owner's data; that waits
// for the next Commit.
void IEdCntr::SetText(const char* text)
{
    if (m_pText != nullptr)
        m_pText->SetText(text != nullptr ? text : "");
    LinkChange(this, text, -1);
}

// Unlike SetText, this sends no link change, so loading the owner's buffer does not reach linked
// controls. A limit of 0 leaves an empty text.
void IEdCntr::SetTextLimited(const char* text)
{
    std::string shown = text != nullptr ? text : "";
    if (m_nMaxLength >= 0 && shown.size() > static_cast<size_t>(m_nMaxLength))
        shown.resize(static_cast<size_t>(m_nMaxLength));
    if (m_pText != nullptr)
        m_pText->SetText(shown.c_str());
}

void IEdCntr::SetOwnerData(char* buffer, int32_t size)
{
    // With a MaxLength of 10, a buffer of 64 bytes is used up to 11 bytes, while one of 8 bytes
    // keeps its size of 8.
    m_nOwnerDataType = EDIT_OWNER_TEXT;
    pOwnerData = buffer;
    // MaxLength counts characters: the buffer needs one more for the end.
    m_nMaxOrSize = m_nMaxLength >= 1 && size > m_nMaxLength + 1 ? m_nMaxLength + 1 : size;
    if (buffer != nullptr && size > 0) {
        // Ends the buffer before it is read, so a caller's unterminated contents cannot be read
        // past the end.
        buffer[size - 1] = '\0';
        SetTextLimited(buffer);
    }
}

void IEdCntr::SetOwnerData(int32_t* value, int32_t minimum, int32_t maximum)
{
    // The value is printed into the box before CommitNumber, because Commit copies from the box to
    // the value; otherwise the old text would overwrite the caller's number. With limits 0 to 100,
    // a value of 150 is shown, committed as 100, and then both the box and the variable hold 100.
    m_nOwnerDataType = EDIT_OWNER_INT;
    pOwnerData = value;
    m_nMin = minimum;
    m_nMaxOrSize = maximum;
    // The box shows the bound value, kept within the limits.
    if (value != nullptr && m_pText != nullptr) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d", *value);
        m_pText->SetText(text);
    }
    CommitNumber();
}

void IEdCntr::SetOwnerData(float* value, int32_t minimum, int32_t maximum)
{
    m_nOwnerDataType = EDIT_OWNER_FLOAT;
    pOwnerData = value;
    m_nMin = minimum;
    m_nMaxOrSize = maximum;
    if (value != nullptr && m_pText != nullptr) {
        char text[64];
        // Infinity and NaN are shown as 0.00. Since the box is committed straight afterwards, the
        // caller's variable takes on the two shown decimals: 1.239 becomes 1.24, if the limits
        // allow it.
        std::snprintf(text, sizeof(text), "%.2f", std::isfinite(*value) ? static_cast<double>(*value) : 0.0);
        m_pText->SetText(text);
    }
    CommitNumber();
}

void IEdCntr::CommitNumber()
{
    if (m_nOwnerDataType != EDIT_OWNER_INT && m_nOwnerDataType != EDIT_OWNER_FLOAT)
        return;
    // A numeric binding needs a real pointer; binding null ends up in FatalError here.
    if (pOwnerData == nullptr)
        FatalError(-1, "pOwnerData == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    Commit();
    // Prints the number back from the owner's variable, so the box shows the clamped value in
    // normal form: "007" turns into "7". Commit alone leaves the typed text as it is, which lets
    // the user pass through an empty box or a lone minus sign.
    char text[64];
    if (m_nOwnerDataType == EDIT_OWNER_INT)
        std::snprintf(text, sizeof(text), "%0d", *static_cast<int32_t*>(pOwnerData));
    else
        std::snprintf(text, sizeof(text), "%0.2lf", static_cast<double>(*static_cast<float*>(pOwnerData)));
    if (m_pText != nullptr)
        m_pText->SetText(text);
}

// Parses or copies the shown text into the bound data and leaves the wording in the box unchanged.
// Text that is not a number counts as 0 before clamping.
bool IEdCntr::Commit()
{
    const std::string text = GetText();
    switch (m_nOwnerDataType) {
    case EDIT_OWNER_TEXT:
        if (pOwnerData == nullptr)
            FatalError(-1, "pOwnerData == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // A size of 0 or less writes nothing; otherwise the copy is cut to the buffer and always
        // terminated.
        if (m_nMaxOrSize > 0)
            std::snprintf(
                static_cast<char*>(pOwnerData), static_cast<size_t>(m_nMaxOrSize), "%s", text.c_str());
        break;
    case EDIT_OWNER_INT: {
        if (pOwnerData == nullptr)
            FatalError(-1, "pOwnerData == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // Clamping is done in 64 bits, so a long number such as 5000000000 ends at the maximum
        // instead of wrapping when it is narrowed to 32 bits.
        int64_t value = ReadInteger(text.c_str());
        if (value < m_nMin)
            value = m_nMin;
        if (value > m_nMaxOrSize)
            value = m_nMaxOrSize;
        *static_cast<int32_t*>(pOwnerData) = static_cast<int32_t>(value);
        break;
    }
    case EDIT_OWNER_FLOAT: {
        if (pOwnerData == nullptr)
            FatalError(-1, "pOwnerData == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        double value = std::strtod(text.c_str(), nullptr);
        // Only NaN gets through this test. It needs its own case because both comparisons below
        // are false for NaN, while an infinity is clamped by them.
        if (!std::isfinite(value) && !std::isinf(value))
            value = m_nMin;
        if (value < m_nMin)
            value = m_nMin;
        if (value > m_nMaxOrSize)
            value = m_nMaxOrSize;
        *static_cast<float*>(pOwnerData) = static_cast<float>(value);
        break;
    }
    default:
        break;
    }
    if (m_pText != nullptr) {
        // The caret is read first and put back afterwards, so setting the text again does not move
        // it.
        const int32_t caret = m_pText->GetCaret();
        m_pText->SetText(text.c_str());
        m_pText->SetCaret(caret);
    }
    return true;
}

// Keeps the caret inside what was kept of the text: if 10 characters fit and the caret was to be
// at 12, it goes to 10.
void IEdCntr::ShowFitted(const char* text, int32_t caret)
{
    if (m_pText == nullptr)
        return;
    int32_t length = 0;
    m_pText->SetTextFitted(text, &length);
    m_pText->SetCaret(caret > length ? length : caret);
}

void IEdCntr::Post(int32_t id, bool shift, bool ctrl)
{
    // A handler set on this box takes precedence over the top one. The box's own address goes
    // along as the sender, and shift with ctrl gives the parameter 3.
    IHandler* handler = pMyHandler != nullptr ? pMyHandler : g_pTopHandler;
    if (handler != nullptr)
        handler->PostMessage(reinterpret_cast<intptr_t>(this), id, (shift ? 1 : 0) + (ctrl ? 2 : 0));
}

// The flag is true only during NotifyActuate, so a listener has to ask IsEntered from inside that
// call. Links are told next, and the message is posted last.
void IEdCntr::Enter(bool post, bool shift, bool ctrl)
{
    m_bEntered = true;
    NotifyActuate();
    m_bEntered = false;
    LinkChange(this, GetText(), -1);
    if (post)
        Post(EDIT_MSG_ENTER, shift, ctrl);
}

// ---- keys

bool IEdCntr::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (!IsEnabled())
        return false;
    const bool codes = KeyCodes();
    if (key == KEY_ESCAPE) {
        if (codes)
            Post(EDIT_MSG_ESCAPE, shift, ctrl);
        return Commit();
    }
    // Without key codes these two keys arrive again in DoChar, which erases or inserts there.
    // Editing here as well would apply the press twice, so the key is only claimed.
    if ((key == KEY_BACKSPACE || key == KEY_SPACE) && !codes)
        return Commit();
    if (key == KEY_RETURN) {
        // Left unhandled here, since DoChar runs Enter when the character 10 or 13 arrives.
        if (!codes)
            return false;
        Enter(true, shift, ctrl);
        return Commit();
    }
    if (IsHandlerKey(key))
        return false;
    // Tab finishes the entry without posting a message, then goes on to the base class like other
    // keys.
    if (key == KEY_TAB)
        Enter(false, shift, ctrl);
    if (IControl::DoKeyDown(key, shift, ctrl))
        return Commit();
    // The first press edits through the same code as the repeats. While the box has focus, a key
    // that gets this far is reported as handled even if it did nothing.
    const bool handled = DoKeyRepeat(key, shift, ctrl);
    return HasFocus() ? true : handled;
}

bool IEdCntr::DoKeyRepeat(uint32_t key, bool shift, bool ctrl)
{
    (void)shift;
    if (!IsEnabled() || m_pText == nullptr)
        return false;
    std::string text = GetText();
    int32_t caret = m_pText->GetCaret();
    const int32_t length = static_cast<int32_t>(text.size());
    if (caret > length)
        caret = length;
    // With num lock on, a keypad key types a digit through DoChar; treating it as Home or an arrow
    // too would move the caret as well.
    bool handled = !(g_bNumLock && IsPadDigit(key));
    if (handled) {
        switch (key) {
        case KEY_BACKSPACE:
            if (!text.empty() && caret > 0) {
                text.erase(static_cast<size_t>(caret - 1), 1);
                --caret;
            }
            break;
        case KEY_HOME:
        case PAD_HOME:
            caret = 0;
            break;
        case KEY_LEFT:
        case PAD_LEFT:
            if (caret > 0) {
                --caret;
                // With ctrl the caret runs back to the start of a word: in "one two" it goes from
                // 7 to 4, and the next press takes it to 0, where the bound stops the loop.
                while (ctrl && caret > 0 && !IsWordStart(text, static_cast<size_t>(caret)))
                    --caret;
            }
            break;
        case KEY_RIGHT:
        case PAD_RIGHT:
            if (caret >= 0 && caret < length) {
                ++caret;
                // The mirror image of ctrl and left: in "one two" the caret goes from 0 to 4, then
                // to the end at 7.
                while (ctrl && caret < length && !IsWordStart(text, static_cast<size_t>(caret)))
                    ++caret;
            }
            break;
        case KEY_END:
        case PAD_END:
            caret = length;
            break;
        case KEY_DELETE:
            // Removes the character after the caret, so the caret stays put, unlike Backspace. A
            // hidden caret of -1 deletes nothing.
            if (caret >= 0 && caret < length)
                text.erase(static_cast<size_t>(caret), 1);
            break;
        default:
            handled = false;
            break;
        }
    }
    if (handled) {
        // Commit reads its text from the overlay, so the edited copy has to be there first.
        if (m_pText != nullptr)
            m_pText->SetText(text.c_str());
        Commit();
        ShowFitted(text.c_str(), caret);
    }
    // This also runs for plain caret moves and for keys not handled above, so an actuation does
    // not prove that the text changed. Clearing the flag tells it apart from Enter and Tab.
    m_bEntered = false;
    NotifyActuate();
    return HasFocus() ? true : handled;
}

bool IEdCntr::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    (void)key, (void)shift, (void)ctrl;
    // Claims the release of a key while focused, to match the presses claimed in DoKeyDown.
    return HasFocus();
}

bool IEdCntr::DoChar(int32_t ch, bool shift, bool ctrl)
{
    if (!IsEnabled() || m_pText == nullptr)
        return false;
    std::string text = GetText();
    int32_t caret = m_pText->GetCaret();
    // A hidden caret of -1 or one beyond the end is taken as the end, so typing appends.
    if (caret < 0 || caret > static_cast<int32_t>(text.size()))
        caret = static_cast<int32_t>(text.size());
    bool handled = false;
    bool changed = false;
    // With key codes on, DoKeyDown has already dealt with these keys, and the control characters
    // fall through unhandled.
    if (!KeyCodes()) {
        if (ch == 8) {
            if (caret > 0) {
                text.erase(static_cast<size_t>(caret - 1), 1);
                --caret;
                changed = true;
            }
            handled = true;
        } else if (ch == 10 || ch == 13) {
            // Returns at once because Enter has already notified listeners; going on would send a
            // second actuation with the flag cleared.
            Enter(true, shift, ctrl);
            return true;
        } else if (ch == 27) {
            Post(EDIT_MSG_ESCAPE, shift, ctrl);
            handled = true;
        }
    }
    int32_t limit = 1;
    switch (m_nOwnerDataType) {
    case EDIT_OWNER_TEXT:
        limit = m_nMaxOrSize;
        break;
    case EDIT_OWNER_INT:
    case EDIT_OWNER_FLOAT:
        limit = EDIT_NUMBER_MAX;
        break;
    case EDIT_OWNER_NONE:
        // All the text overlay holds, so its terminator is never overwritten.
        limit = EDIT_TEXT_MAX;
        break;
    default:
        break;
    }
    // MaxLength can only tighten the limit: a number box allows 16 characters, or 5 if the section
    // says 5.
    if (m_nMaxLength >= 1 && m_nMaxLength < limit)
        limit = m_nMaxLength;
    if (limit > EDIT_TEXT_MAX)
        limit = EDIT_TEXT_MAX;
    if ((ch >= 32 && ch <= 126) || (ch >= 191 && ch <= 255)) {
        // A printable character is claimed even when the box is full, in which case it is dropped
        // and the text stays the same. Codes 127 to 190 are not accepted.
        handled = true;
        if (static_cast<int32_t>(text.size()) < limit) {
            text.insert(static_cast<size_t>(caret), 1, static_cast<char>(ch));
            ++caret;
            changed = true;
        }
    }
    if (changed) {
        m_pText->SetText(text.c_str());
        Commit();
        ShowFitted(text.c_str(), caret);
    }
    m_bEntered = false;
    NotifyActuate();
    return handled;
}

// ---- mouse, focus and looks

void IEdCntr::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    if (!IsEnabled() || m_pText == nullptr)
        return;
    // Focus comes before the caret is placed, because DoFocus puts a hidden caret at the end of
    // the text and would otherwise override the clicked position.
    SetFocus(true);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->CaptureMouse(overlay);
    NotifyChange();
    // Turns the pointer position into an offset from the overlay: a click at 130 on an overlay
    // starting at 100 gives 30.
    m_pText->SetCaretFromX(pt.x - (overlay != nullptr ? overlay->m_rBounds.left : 0));
}

void IEdCntr::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    // Releasing the button brings a bound number into range and normal form; other boxes are left
    // as they are.
    CommitNumber();
}

bool IEdCntr::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    if (inside && IsShown())
        NotifyChange();
    return false;
}

void IEdCntr::ShowOverlays(bool shown)
{
    IControl::ShowOverlays(shown);
    // A bound number is clamped and printed afresh before the overlays are shown, so no stale text
    // appears.
    if (shown)
        CommitNumber();
    if (m_pBackground != nullptr)
        m_pBackground->Show(shown);
    if (m_pText != nullptr)
        m_pText->Show(shown);
}

void IEdCntr::DoHilite(bool hilited)
{
    if (m_pText == nullptr)
        return;
    // A caret already in the text is kept; only a hidden one is put at the end. Losing the
    // highlight, or being disabled, hides it with -1.
    if (hilited && IsEnabled()) {
        if (m_pText->GetCaret() < 0)
            m_pText->SetCaret(static_cast<int32_t>(std::strlen(m_pText->GetText())));
    } else {
        m_pText->SetCaret(-1);
    }
}

void IEdCntr::DoFocus(bool focused)
{
    // A disabled box leaves its bevel as it was, but still loses the caret below.
    if (m_pBevel != nullptr && IsEnabled())
        m_pBevel->SetHilite(focused);
    if (m_pText == nullptr)
        return;
    if (focused && IsEnabled()) {
        if (m_pText->GetCaret() < 0)
            m_pText->SetCaret(static_cast<int32_t>(std::strlen(m_pText->GetText())));
    } else {
        m_pText->SetCaret(-1);
    }
}

void IEdCntr::RefreshOverlays()
{
    if (m_pBackground != nullptr)
        m_pBackground->Refresh(false);
    if (m_pText != nullptr)
        m_pText->Refresh(false);
}

void IEdCntr::DoUpdate()
{
    IControl::DoUpdate();
    if (m_pText == nullptr || g_pClock == nullptr)
        return;
    // The difference is taken as signed, so the test still works when the clock's 32-bit count
    // wraps round. The overlays are redrawn only once the blink time has passed.
    if (static_cast<int32_t>(g_pClock->GetElapsed() - m_pText->m_nCaretBlink) > 0)
        RefreshOverlays();
}

void IEdCntr::Actuate() { }

// ---- links

void IEdCntr::OnLinkInsert(IControl* source, const char* text, int32_t index)
{
    // The box holds a single text, so an inserted item simply replaces it.
    OnLinkChange(source, text, index);
}

void IEdCntr::OnLinkChange(IControl* source, const char* text, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled || text == nullptr)
        return;
    // Hands the old text to the base class, which has to happen before SetText below replaces it.
    IControl::SetText(GetText());
    // An index of -1 means none was given, and the last one is kept.
    if (index != -1)
        m_nLinkIndex = index;
    // SetText tells linked controls, which may call back into this box. Switching links off for
    // the call stops two linked boxes from updating each other without end.
    m_bLinkEnabled = false;
    SetText(text);
    m_bLinkEnabled = true;
}

void IEdCntr::OnLinkDelete(IControl* source, int32_t index)
{
    (void)source;
    if (!m_bLinkEnabled)
        return;
    IControl::SetText(GetText());
    if (index != -1)
        m_nLinkIndex = index;
    m_bLinkEnabled = false;
    // Deleting the linked item empties the box, under the same guard as a change.
    SetText("");
    m_bLinkEnabled = true;
}

void IEdCntr::OnLinkUndo(IControl* source, int32_t operation, int32_t index)
{
    // Operation 1 empties the box using the remembered index; 2 and 3 both end in OnLinkChange
    // with the saved text. Other codes do nothing.
    switch (operation) {
    case 1:
        OnLinkDelete(source, m_nLinkIndex);
        break;
    case 2:
        OnLinkChange(source, m_pSavedText, index);
        break;
    case 3:
        OnLinkInsert(source, m_pSavedText, index);
        break;
    default:
        break;
    }
}

void IEdCntr::ClearValue()
{
    // Goes through SetText, so linked controls receive the empty text too.
    SetText("");
}

void IEdCntr::ClearContent()
{
    SetText("");
}
