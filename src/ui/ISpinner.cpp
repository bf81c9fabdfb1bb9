/*
 * Makes a button's caption a number that arrows and keys step up and down. The caption text itself
 * holds the value: Step reads it with GetValue, works out the next number by the spinner's type,
 * writes it back and reports it. A press on an arrow steps at once and arms m_pRepeating and
 * m_nNextRepeat, from which DoUpdate steps again until the button goes up or the pointer leaves
 * the arrow. A day spinner also asks two other spinners for its month and year. m_bShift, set by
 * presses and Shift keys, selects ShiftInc for times and plain numbers.
 */
#include "ui/ISpinner.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "ui/ITxtOvly.h"

namespace {

// Without a clock the time stands at 0, so a held arrow takes its first step but its repeat, due
// at 250, does not come.
uint32_t Now()
{
    return g_pClock != nullptr ? g_pClock->GetElapsed() : 0;
}

// Step counts in 64 bits so that adding Inc near the limits cannot overflow; this brings the
// result back by clamping, so 2147483647 stepped up by 1 stays 2147483647.
int32_t ToInt32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Days of a month; every fourth year is a leap year.
int32_t MonthLength(int32_t month, int32_t year)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    // A month number outside 1 to 12 also lands here and counts 31 days.
    default:
        return 31;
    }
}

constexpr int32_t YEAR_FIRST = 1800;
constexpr int32_t YEAR_LAST = 2100;

} // namespace

ISpinner::ISpinner(UProfile& profile, const char* section, bool shown)
    : IVarWidthButton(profile, section, shown, nullptr)
{
    char type[PROFILE_VALUE_LENGTH];
    // The position in names is the ESpinType value, so both lists must keep the same order. Case
    // does not matter, and an unknown word leaves the type at SPIN_SPIN.
    if (profile.GetString(section, "SpinType", type, "", sizeof(type))) {
        static const char* const names[] = { "MONTH", "DAY", "YEAR", "HOUR", "SPIN" };
        for (int32_t i = 0; i < 5; ++i)
            if (strcasecmp(type, names[i]) == 0)
                m_nSpinType = i;
    }
    GetLayoutInt(profile, section, "CtrlOne", &m_nCtrlOne, 0);
    GetLayoutInt(profile, section, "CtrlTwo", &m_nCtrlTwo, 0);
    GetLayoutInt(profile, section, "Inc", &m_nInc, 1);
    GetLayoutInt(profile, section, "ShiftInc", &m_nShiftInc, 1);
    // This only logs. The spinner is built all the same, and Step looks the two ids up anew when a
    // day is stepped.
    if (m_nSpinType == SPIN_DAY && (m_nCtrlOne <= 1 || m_nCtrlTwo <= 1))
        LogPrintf("Spinner %d: a day needs its month and year spinners (CtrlOne %d, CtrlTwo %d)\n", m_nId,
            m_nCtrlOne, m_nCtrlTwo);
    // A plain number runs between the two; for another kind of spinner they
    // are ids, and the bounds mean nothing.
    m_nMin = m_nCtrlOne;
    m_nMax = m_nCtrlTwo;
    int priority = 0;
    GetLayoutInt(profile, section, "Priority", &priority, 0);
    m_pUpArrow = MakeArrow(profile, section, "UpImageBounds", "UpImageUV", priority);
    m_pDnArrow = MakeArrow(profile, section, "DnImageBounds", "DnImageUV", priority);
}

ISpinner::~ISpinner()
{
    m_pRepeating = nullptr;
    m_pUpArrow = m_pDnArrow = nullptr;
}

IImgOvly* ISpinner::MakeArrow(
    UProfile& profile, const char* section, const char* boundsKey, const char* uvKey, int32_t priority)
{
    URect bounds, uv;
    // An arrow needs both its place and its picture. A null arrow is harmless later, because
    // DoLButtonDown rejects a null overlay before comparing it with the arrows.
    if (!GetLayoutRect(profile, section, boundsKey, &bounds, 1.0f)
        || !GetLayoutRect(profile, section, uvKey, &uv, 1.0f))
        return nullptr;
    // A missing or empty texture counts as one pixel wide and high, which keeps the divisions
    // below from dividing by zero.
    const float w
        = m_spTexture && m_spTexture->m_nWidth > 0 ? static_cast<float>(m_spTexture->m_nWidth) : 1.0f;
    const float h
        = m_spTexture && m_spTexture->m_nHeight > 0 ? static_cast<float>(m_spTexture->m_nHeight) : 1.0f;
    // Half a texel in from each edge, so that filtering takes nothing from
    // the neighbouring pictures.
    IImgOvly* arrow = new IImgOvly(bounds, m_spTexture.Get(), priority, false, &m_aColors[BUTTON_UP], this,
        (uv.left + 0.5f) / w, (uv.top + 0.5f) / h, (uv.right - 0.5f) / w, (uv.bottom - 0.5f) / h);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(arrow);
    AddOverlay(arrow);
    arrow->Show(true);
    return arrow;
}

void ISpinner::GetValue(int32_t* out) const
{
    if (out != nullptr)
        *out = GetValue();
}

// Reading stops at the first character that is no digit, and base 10 keeps a leading zero from
// meaning octal: "0930" gives 930. An empty caption gives 0.
int32_t ISpinner::GetValue() const
{
    if (m_pText == nullptr)
        return 0;
    return ToInt32(std::strtoll(m_pText->GetText(), nullptr, 10));
}

void ISpinner::SetValueText(int32_t value)
{
    // The longest 32-bit number takes 11 characters with its sign, so 16 bytes hold it and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof(text), m_nSpinType == SPIN_HOUR ? "%04d" : "%d", value);
    ITextButton::SetText(text);
}

bool ISpinner::LinkedValue(int32_t id, int32_t* out) const
{
    IControl* control = pMyHandler != nullptr ? pMyHandler->FindControlInStack(id) : nullptr;
    // The cast of a null pointer gives null, so a missing dialog, an unknown id and a control of
    // another kind all end in the same branch, with out left as it was.
    const ISpinner* spinner = dynamic_cast<const ISpinner*>(control);
    if (spinner == nullptr) {
        LogPrintf("Spinner %d: no spinner %d for its day's month or year\n", m_nId, id);
        return false;
    }
    *out = spinner->GetValue();
    return true;
}

void ISpinner::Step(bool up)
{
    const int64_t n = GetValue();
    int64_t next = n;
    switch (m_nSpinType) {
    case SPIN_MONTH:
        // The wrap goes by exact landing: with Inc 1, 12 stepped up reaches 13 and becomes 1, and
        // 1 stepped down reaches 0 and becomes 12.
        next = up ? n + m_nInc : n - m_nInc;
        if (up && next == 13)
            next = 1;
        else if (!up && next == 0)
            next = 12;
        break;
    case SPIN_DAY: {
        int32_t month = 0, year = 0;
        // If either spinner is missing the caption stays as it is and no state is reported.
        if (!LinkedValue(m_nCtrlOne, &month) || !LinkedValue(m_nCtrlTwo, &year))
            return;
        // The length is worked out afresh at each step, so changes to the month or year spinner
        // count at once. For month 2 of 2024 it is 29: 29 up gives 1, and 1 down gives 29.
        const int32_t length = MonthLength(month, year);
        // Past the month's end comes the first, before the first the last:
        // a 31st stepped up in a month of 30 days wraps as well.
        if (up) {
            next = n + m_nInc;
            if (next > length)
                next = 1;
        } else {
            next = n - m_nInc;
            if (next < 1)
                next = length;
        }
        break;
    }
    case SPIN_YEAR:
        // A year above YEAR_LAST moves back towards the range even when stepped up: with Inc 1,
        // 2105 becomes 2104. At YEAR_FIRST or below, a step down changes nothing.
        if (up)
            next = n == YEAR_LAST ? n : n < YEAR_LAST ? n + m_nInc : n - m_nInc;
        else
            next = n > YEAR_FIRST ? n - m_nInc : n;
        break;
    case SPIN_HOUR: {
        // The caption is hours and minutes run together, so 1359 splits into 13 and 59.
        int64_t hours = n / 100, minutes = n % 100;
        if (up) {
            // The hour changes only from minute 59, so a Shift step stops there first: with
            // ShiftInc 10, 1355 goes to 1359 and the next step to 1400. From 2359 the time goes to
            // 0000.
            if (minutes == 59) {
                minutes = 0;
                hours = hours == 23 ? 0 : hours + m_nInc;
            } else if (m_bShift) {
                minutes = std::min<int64_t>(minutes + m_nShiftInc, 59);
            } else {
                minutes += m_nInc;
            }
        } else {
            // Mirror of the step up: minute 0 is the turning point, so 1400 goes to 1359 and 0000
            // to 2359.
            if (minutes == 0) {
                minutes = 59;
                hours = hours == 0 ? 23 : hours - m_nInc;
            } else if (m_bShift) {
                minutes = std::max<int64_t>(minutes - m_nShiftInc, 0);
            } else {
                minutes -= m_nInc;
            }
        }
        char text[48];
        std::snprintf(text, sizeof(text), "%02lld%02lld", static_cast<long long>(hours),
            static_cast<long long>(minutes));
        // Hours and minutes are already formatted as a padded pair, so this case writes the
        // caption and reports by itself instead of going through SetValueText below.
        ITextButton::SetText(text);
        NotifyState();
        return;
    }
    default: {
        // A plain number is held to the bounds after the step: from 9 by 5 with a maximum of 10 it
        // stops at 10. The lower bound is tested last and so wins if the two are reversed.
        const int64_t by = m_bShift ? m_nShiftInc : m_nInc;
        next = up ? n + by : n - by;
        if (next > m_nMax)
            next = m_nMax;
        if (next < m_nMin)
            next = m_nMin;
        break;
    }
    }
    SetValueText(ToInt32(next));
    NotifyState();
}

void ISpinner::StopRepeat()
{
    m_pRepeating = nullptr;
}

void ISpinner::DoUpdate()
{
    // The signed difference keeps the order right when the millisecond counter wraps: with the
    // repeat due at 0x10 and the time at 0xFFFFFFF0 it is -32, so the step still waits.
    if (m_pRepeating != nullptr && static_cast<int32_t>(Now() - m_nNextRepeat) >= 0) {
        Step(m_pRepeating == m_pUpArrow);
        // Counting from the due time and not from now keeps the pace steady: a press at 1000
        // repeats at 1250, 1350 and 1450, and a late update is made up by one step per update.
        m_nNextRepeat += SPINNER_REPEAT;
    }
    IControl::DoUpdate();
}

void ISpinner::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    // A hidden or disabled spinner is not stepped.
    if (overlay != nullptr && (overlay == m_pUpArrow || overlay == m_pDnArrow) && IsShown() && IsEnabled()) {
        m_nNextRepeat = Now() + SPINNER_FIRST_REPEAT;
        m_pRepeating = overlay;
        // Must be set before Step, which picks its increment from it.
        m_bShift = shift;
        Step(overlay == m_pUpArrow);
    }
    IVarWidthButton::DoLButtonDown(overlay, pt, shift, ctrl);
}

bool ISpinner::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    // Coming back onto the arrow does not resume the repeat, since only a new press sets
    // m_pRepeating.
    if (m_pRepeating != nullptr && (overlay == nullptr || overlay != m_pRepeating || !inside))
        StopRepeat();
    return IVarWidthButton::DoMouseOver(overlay, pt, inside, shift, ctrl);
}

void ISpinner::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay, (void)pt, (void)shift, (void)ctrl;
    // The repeat and Shift are dropped before the shown and enabled test, so a spinner hidden or
    // disabled while its arrow is held does not go on stepping.
    StopRepeat();
    m_bShift = false;
    if (!IsShown() || !IsEnabled())
        return;
    // Read before the next line clears it. Without a press on record the release still reports a
    // change but does not actuate.
    const bool pressed = (m_nFlags & BUTTON_PRESSED) != 0;
    m_nFlags &= ~(BUTTON_PRESSED | BUTTON_CAPTURED);
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->ReleaseCapture();
    NotifyChange();
    if (pressed)
        Actuate();
}

bool ISpinner::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // Stepping by key uses m_bShift as the Shift keys last left it, not the shift argument.
    switch (key) {
    case KEY_LEFT_SHIFT:
    case KEY_RIGHT_SHIFT:
        m_bShift = true;
        return false;
    case KEY_UP:
        Step(true);
        return false;
    case KEY_DOWN:
        Step(false);
        return false;
    default:
        return IControl::DoKeyDown(key, shift, ctrl);
    }
}

bool ISpinner::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    (void)shift, (void)ctrl;
    // Either Shift key going up ends the Shift step, even if the other is still held.
    if (key == KEY_LEFT_SHIFT || key == KEY_RIGHT_SHIFT)
        m_bShift = false;
    return false;
}

IControl* ISpinner::Create(IDialog* dialog, UNumberedProfile& profile, const char* section)
{
    ISpinner* spinner = new ISpinner(profile, section, true);
    dialog->AddControl(spinner);
    dialog->InitControlState(profile, section, spinner->GetId());
    return spinner;
}
