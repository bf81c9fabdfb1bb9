/*
 * Shows the captain's cabin with a month calendar and a pop-up of sun and moon times for the day
 * under the mouse. OpenCalendar fills the cells from the mission date and keeps the month's first
 * weekday and length; CalendarHover uses these two to turn a mouse position back into a day. It
 * then passes the date, the boat's position and a moon picture to CCaptInfo::ShowDay, which writes
 * the pop-up's lines in a fixed order. Layout texts are preferred throughout, with English ones
 * built in as a fallback. The pop-up belongs to the station, which creates it with the interface
 * and frees it before the base class takes the interface down.
 */
#include "stations/CCaptQuarters.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "stations/FormatCheck.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"
#include "world/SEphemeris.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

constexpr int32_t ID_TO_LOG = 10;
constexpr int32_t ID_OPEN_CALENDAR = 11;
constexpr int32_t ID_CLOSE_CALENDAR = 12;
constexpr int32_t ID_NIGHT = 112;
constexpr int32_t ID_CALENDAR = 120;
constexpr int32_t ID_TITLE = 121;
constexpr int32_t ID_HEADING = 130;
// First ids of three parallel grids, to which Cell adds 0 to 56: numbers take 140 to 196, past
// marks 340 to 396, moons 440 to 496.
constexpr int32_t ID_DAY = 140;
constexpr int32_t ID_PAST = 340;
constexpr int32_t ID_MOON = 440;
// The six text lines take 502 to 507 and the moon follows directly at 508, so a seventh line would
// run into its id.
constexpr int32_t ID_INFO_TEXT = 502;
constexpr int32_t ID_INFO_MOON = 508;

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_NIGHT = 3319;
constexpr uint32_t IMAGE_FILTERED = 0x10;

// The day grid of the open calendar picture.
constexpr int32_t GRID_LEFT = 14;
constexpr int32_t GRID_TOP = 46;
constexpr int32_t GRID_WIDTH = 325;
constexpr int32_t GRID_HEIGHT = 294;
// Shift from a cell's top left corner to the pop-up's corner: left and up.
constexpr int32_t POPUP_DX = -113;
constexpr int32_t POPUP_DY = -42;

constexpr float FIELD_OF_VIEW = 1.0471976f;
const RVector3 EYE_OFFSET(0.0f, 18.0f, 22.0f);

const char* const c_apMonths[12] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char* const c_apWeekdays[7]
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
// The events' own texts: their formats and the words for a day without.
const char* const c_apEventFormats[4]
    = { "Sunrise %02d:%02d", "Sunset %02d:%02d", "Moonrise %02d:%02d", "Moonset %02d:%02d" };
// Same order as the formats above, since one event number indexes both tables.
const char* const c_apNoEvent[4] = { "No sunrise", "No sunset", "No moonrise", "No moonset" };

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 640;
}

int32_t ScreenHeight()
{
    return g_pEngine != nullptr ? g_pEngine->m_nHeight : 480;
}

int32_t Cell(int32_t row, int32_t column)
{
    // Overlay ids step by ten a row, not seven: row 2, column 3 gives 23, so its day number is
    // overlay 163. Day arithmetic uses 7 * row + column instead.
    return 10 * row + column;
}

SDateTime MissionDate()
{
    // Returned by value, so callers may change the day without touching the mission's clock.
    return g_pEnviroMgr != nullptr ? g_pEnviroMgr->m_dateCurrent : SDateTime();
}

} // namespace

// ---- the captain info pop-up

CCaptInfo::CCaptInfo()
    : IDialog("CaptInfo.DSF")
{
}

CCaptInfo::~CCaptInfo() = default;

void CCaptInfo::DoReadScript(UNumberedProfile& profile)
{
    IDialog::DoReadScript(profile);
    // Formats sit at 19, 21, 23 and 25, each followed by its text for a day without the event.
    // They come from the layout and later serve as printf formats, so they are checked for two
    // integers before use.
    for (int32_t e = 0; e < 4; ++e)
        m_apEventFormats[e] = CheckedFormat(
            Text(19 + 2 * e, c_apEventFormats[e]), "dd", c_apEventFormats[e], "CaptInfo.DSF [STRINGS]");
}

bool CCaptInfo::DoCreateInterface()
{
    if (!IDialog::DoCreateInterface())
        return false;
    for (int32_t i = 0; i < CAPT_INFO_TEXT_CNT; ++i) {
        m_aTextOvlys[i] = dynamic_cast<ITxtOvly*>(FindOverlay(ID_INFO_TEXT + i));
        if (m_aTextOvlys[i] == nullptr)
            FatalError(-1, "m_aTextOvlys[i] == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    m_pMoon = dynamic_cast<IImgOvly*>(FindOverlay(ID_INFO_MOON));
    if (m_pMoon == nullptr)
        FatalError(-1, "m_pMoon == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return true;
}

const char* CCaptInfo::Text(int32_t n, const char* fallback) const
{
    const UStringList& strings = GetStrings();
    const char* text = strings.InBounds(n) ? strings.GetString(n) : nullptr;
    return text != nullptr ? text : fallback;
}

const char* CCaptInfo::GetLineText(int32_t i) const
{
    return i >= 0 && i < CAPT_INFO_TEXT_CNT && m_aTextOvlys[i] != nullptr ? m_aTextOvlys[i]->GetText()
                                                                          : nullptr;
}

void CCaptInfo::AddLine(const char* format, ...)
{
    // ShowDay resets the cursor and then writes two date lines and four event lines, which fills
    // the six overlays exactly. One more line without a reset is fatal.
    if (m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CAPT_INFO_TEXT_CNT)
        FatalError(-1, "m_nTextOvlyCur < 0 || m_nTextOvlyCur >= CAPT_INFO_TEXT_CNT", __LINE__, KV_SOURCE_FILE,
            __TIMESTAMP__);
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (ITxtOvly* text = m_aTextOvlys[m_nTextOvlyCur]) {
        text->SetText(line);
        text->Show(true);
    }
    // The cursor moves on even without an overlay, so later lines keep their places.
    ++m_nTextOvlyCur;
}

void CCaptInfo::DateLines(int32_t year, int32_t month, int32_t day, int32_t weekday)
{
    // Values out of range fall back to Sunday and January, which keeps both table lookups in
    // bounds. Weekday 3 reads text 15, month 5 reads text 4.
    const int32_t w = weekday >= 0 && weekday < 7 ? weekday : 0;
    const int32_t m = month >= 1 && month <= 12 ? month : 1;
    AddLine("%s", Text(w + 12, c_apWeekdays[w]));
    AddLine("%d %s, %d", day, Text(m - 1, c_apMonths[m - 1]), year);
}

void CCaptInfo::EventLine(int32_t event, int32_t hours, int32_t minutes)
{
    if (event < 0 || event > 3)
        return;
    if (hours < 0) {
        AddLine("%s", Text(20 + 2 * event, c_apNoEvent[event]));
        return;
    }
    // The checked format is null until DoReadScript has run; the built-in one serves until then.
    const char* format
        = m_apEventFormats[event] != nullptr ? m_apEventFormats[event] : c_apEventFormats[event];
    char line[512];
    std::snprintf(line, sizeof line, format, hours, minutes);
    // The finished line goes through "%s" so that a percent sign in it is not read as a format
    // again.
    AddLine("%s", line);
}

void CCaptInfo::SetMoon(const URect& rect)
{
    if (m_pMoon == nullptr || m_pMoon->GetImage() == nullptr)
        return;
    // Pixel edges become fractions of the picture: with a width of 200, a left edge of 52 gives
    // 0.26. The size is taken without its sign, and a zero size leaves before the division.
    const float w = std::fabs(static_cast<float>(m_pMoon->GetImage()->m_nWidth));
    const float h = std::fabs(static_cast<float>(m_pMoon->GetImage()->m_nHeight));
    if (w <= 0.0f || h <= 0.0f)
        return;
    m_pMoon->SetUVFloat(rect.left / w, rect.top / h, rect.right / w, rect.bottom / h);
}

void CCaptInfo::ShowDay(const SDateTime& date, double longitude, double latitude, const URect& moon)
{
    m_nTextOvlyCur = 0;
    SDateTime day = date;
    // Just the zone changes, so the lines stay on the calendar day that was asked for.
    day.m_nZone = ZoneOfLongitudeDegrees(longitude);
    DateLines(day.m_nYear, day.m_nMonth, day.m_nDay, day.GetWeekday());
    SDateTime rise = day, set = day;
    bool neverRises = false, neverSets = false;
    ComputeSunriseSunset(longitude, latitude, day, rise, set, neverRises, neverSets);
    const bool noSun = neverRises || neverSets;
    EventLine(0, noSun ? -1 : rise.m_nHour, rise.m_nMinute);
    EventLine(1, noSun ? -1 : set.m_nHour, set.m_nMinute);
    // This reuses rise and set, so the sun's two lines must be written before it.
    ComputeMoonriseMoonset(longitude, latitude, day, rise, set, neverRises, neverSets);
    const bool noMoon = neverRises || neverSets;
    EventLine(2, noMoon ? -1 : rise.m_nHour, rise.m_nMinute);
    EventLine(3, noMoon ? -1 : set.m_nHour, set.m_nMinute);
    SetMoon(moon);
}

// ---- the quarters

CSimModule* CCaptQuarters::CreateModule(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CCaptQuarters(scene, viewport, camera);
}

CCaptQuarters::CCaptQuarters(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("CaptQuarters.DSF", scene, viewport, camera)
{
    // Eight pictures of 18 by 18 pixels in two rows of four, starting at x = 52. Phase 5 lies at
    // column 1, row 1: from (70, 18) to (88, 36).
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t x = 52 + 18 * (k % 4), y = 18 * (k / 4);
        m_aMoonRects[k].Set(x, y, x + 18, y + 18);
    }
}

CCaptQuarters::~CCaptQuarters()
{
    // Covers a station destroyed with its pop-up still there; DoDestroyInterface nulls the
    // pointer, so nothing is freed twice.
    delete m_pInfo;
}

int32_t CCaptQuarters::MoonPhaseIndex(float lunation)
{
    if (!std::isfinite(lunation))
        return 0;
    // Adding a sixteenth, half a phase, rounds a share from 0 to 1 to the nearest eighth. 0.95
    // becomes 1.0125, times 8 is 8.1, and 8 % 8 gives phase 0 again.
    int32_t phase = static_cast<int32_t>(std::trunc((lunation + 0.0625f) * 8.0f)) % 8;
    if (phase < 0)
        phase += 8;
    return phase;
}

bool CCaptQuarters::CellAt(const URect& calendar, const UPoint& pt, int32_t* row, int32_t* column)
{
    const int32_t x0 = calendar.left + GRID_LEFT, y0 = calendar.top + GRID_TOP;
    // The right and bottom edges are excluded, which keeps the column at 6 or less: 324 * 7 / 325
    // is 6. Outside the grid, row and column are left unwritten.
    if (pt.x < x0 || pt.x >= calendar.left + GRID_LEFT + GRID_WIDTH || pt.y < y0
        || pt.y >= calendar.top + GRID_TOP + GRID_HEIGHT)
        return false;
    *column = (pt.x - x0) * 7 / GRID_WIDTH;
    *row = (pt.y - y0) * CALENDAR_ROWS / GRID_HEIGHT;
    return true;
}

UPoint CCaptQuarters::PopupCorner(
    const URect& calendar, int32_t row, int32_t column, int32_t width, int32_t height)
{
    const int32_t x0 = calendar.left + GRID_LEFT, y0 = calendar.top + GRID_TOP;
    UPoint corner { x0 + column * GRID_WIDTH / 7 + POPUP_DX,
        y0 + row * GRID_HEIGHT / CALENDAR_ROWS + POPUP_DY };
    // The margin limits the corner itself: with the calendar at x = 400, column 6 gives 414 + 278
    // - 113 = 579, which a 640 pixel screen cuts to 504.
    if (corner.x > width - POPUP_MARGIN)
        corner.x = width - POPUP_MARGIN;
    if (corner.y > height - POPUP_MARGIN)
        corner.y = height - POPUP_MARGIN;
    return corner;
}

void CCaptQuarters::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (m_bHasViewport && g_pEngine != nullptr)
        g_pEngine->SetFogEnable(true);
    m_b3DView = m_bHasViewport;
    if (m_pCamera != nullptr)
        m_pCamera->SetFieldOfView(FIELD_OF_VIEW, m_pViewport);
}

bool CCaptQuarters::DoCreateInterface()
{
    if (!CStation::DoCreateInterface())
        return false;
    m_fLastTime = GetRealTime();
    m_vEyeOffset = EYE_OFFSET;
    m_pImgCalendar = dynamic_cast<IImgOvly*>(FindOverlay(ID_CALENDAR));
    if (m_pImgCalendar == nullptr)
        FatalError(-1, "m_pImgCalendar == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pImgCalendar->SetFlag(IMAGE_FILTERED, true);
    // Hides whatever the layout shows at first. The pop-up does not exist yet, which CloseCalendar
    // allows for.
    CloseCalendar();
    ApplyViewport();
    m_pInfo = new CCaptInfo;
    // A pop-up that cannot be created is not fatal: the pointer goes back to null and
    // CalendarHover does nothing.
    if (!m_pInfo->Create(this)) {
        delete m_pInfo;
        m_pInfo = nullptr;
    } else {
        m_pInfo->Show(false);
    }
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    ShowOverlay(ID_NIGHT, g_pWorld != nullptr && IsBoatNight());
    return true;
}

void CCaptQuarters::DoDestroyInterface()
{
    // The pop-up was created with this station as its parent, so it is closed and freed before the
    // base class tears down.
    if (m_pInfo != nullptr) {
        m_pInfo->Show(false);
        m_pInfo->Close();
        delete m_pInfo;
        m_pInfo = nullptr;
    }
    m_pImgCalendar = nullptr;
    CStation::DoDestroyInterface();
}

// ---- the calendar

void CCaptQuarters::OpenCalendar()
{
    m_bCalendarOpen = true;
    if (m_pImgCalendar != nullptr)
        m_pImgCalendar->Show(true);
    const SDateTime today = MissionDate();
    const UStringList& strings = GetStrings();
    const int32_t m = today.m_nMonth >= 1 && today.m_nMonth <= 12 ? today.m_nMonth : 1;
    const char* month = strings.InBounds(m - 1) ? strings.GetString(m - 1) : c_apMonths[m - 1];
    if (auto* title = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TITLE))) {
        char text[128];
        std::snprintf(text, sizeof text, "%s %d", month, today.m_nYear);
        title->SetText(text);
        title->Show(true);
    }
    for (int32_t d = 0; d < 7; ++d)
        ShowOverlay(ID_HEADING + d, true);
    // The brass stud that closes the sheet belongs to the sheet.
    ShowOverlay(ID_CLOSE_CALENDAR, true);
    m_nFirstWeekday = today.GetFirstWeekdayOfMonth();
    m_nDays = today.GetDaysInMonth();
    for (int32_t d = 1; d <= m_nDays; ++d) {
        // Counts cells from the sheet's first one. With a first weekday of 3, day 15 is cell 17:
        // row 2, column 3. CalendarHover reverses it: 7 * 2 + 3 - 3 + 1 = 15.
        const int32_t p = m_nFirstWeekday + d - 1;
        const int32_t row = p / 7, column = p % 7;
        if (row >= CALENDAR_ROWS)
            break;
        if (auto* number = dynamic_cast<ITxtOvly*>(FindOverlay(ID_DAY + Cell(row, column)))) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", d);
            number->SetText(text);
            number->Show(true);
        }
        // Today itself is not marked, just the days before it.
        if (d < today.m_nDay)
            ShowOverlay(ID_PAST + Cell(row, column), true);
        if (auto* moon = dynamic_cast<IImgOvly*>(FindOverlay(ID_MOON + Cell(row, column)))) {
            SDateTime day = today;
            day.m_nDay = d;
            moon->SetUV(m_aMoonRects[MoonPhaseIndex(day.GetMoonPhase())]);
            moon->Show(true);
        }
    }
}

void CCaptQuarters::CloseCalendar()
{
    m_bCalendarOpen = false;
    if (m_pImgCalendar != nullptr)
        m_pImgCalendar->Show(false);
    ShowOverlay(ID_TITLE, false);
    ShowOverlay(ID_CLOSE_CALENDAR, false);
    for (int32_t d = 0; d < 7; ++d)
        ShowOverlay(ID_HEADING + d, false);
    // Clears all 42 cells, whatever the month's length, because OpenCalendar shows the cells it
    // needs but hides none.
    for (int32_t row = 0; row < CALENDAR_ROWS; ++row)
        for (int32_t column = 0; column < 7; ++column) {
            ShowOverlay(ID_DAY + Cell(row, column), false);
            ShowOverlay(ID_PAST + Cell(row, column), false);
            ShowOverlay(ID_MOON + Cell(row, column), false);
        }
    if (m_pInfo != nullptr)
        m_pInfo->Show(false);
}

void CCaptQuarters::CalendarHover(const UPoint& pt)
{
    if (m_pInfo == nullptr)
        return;
    IDialog* panel = GetSlidingPanel();
    // While the sliding panel is out the pop-up is left as it is, neither moved nor hidden.
    if (panel != nullptr && panel->m_bVisible)
        return;
    if (m_pImgCalendar == nullptr || !m_pImgCalendar->IsVisible()) {
        m_pInfo->Show(false);
        return;
    }
    URect calendar;
    m_pImgCalendar->GetBounds(calendar);
    int32_t row = 0, column = 0;
    // Outside the grid the day is 0, and blank cells before the first give 0 or less: row 0,
    // column 1 with a first weekday of 3 gives -1. The range test below rejects both.
    const int32_t day = CellAt(calendar, pt, &row, &column) ? 7 * row + column - m_nFirstWeekday + 1 : 0;
    if (day < 1 || day > m_nDays) {
        m_pInfo->Show(false);
        return;
    }
    // Moved before it is shown, so it does not appear at the former cell first.
    m_pInfo->MoveTo(PopupCorner(calendar, row, column, ScreenWidth(), ScreenHeight()));
    m_pInfo->Show(true);
    // Without a boat or its physics object the times are worked out for longitude 0, latitude 0.
    double longitude = 0.0, latitude = 0.0;
    SUnit* boat = g_pWorld != nullptr ? GetPlayerUnit() : nullptr;
    if (boat != nullptr && boat->GetPhysicsObject() != nullptr) {
        const SGeoPosition& where = boat->GetPhysicsObject()->GetGeoPosition(false);
        longitude = where.GetLongitude();
        latitude = where.GetLatitude();
    }
    SDateTime date = MissionDate();
    date.m_nDay = day;
    // The same date and phase rule as in OpenCalendar, so the pop-up's moon matches the one in the
    // cell.
    m_pInfo->ShowDay(date, longitude, latitude, m_aMoonRects[MoonPhaseIndex(date.GetMoonPhase())]);
}

// ---- the player's hands

void CCaptQuarters::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    if (overlay != nullptr) {
        switch (overlay->GetId()) {
        case ID_TO_LOG:
            // Posted rather than carried out here: the station changes when the queue is read, not
            // in the middle of this handler.
            if (g_pTopHandler != nullptr)
                g_pTopHandler->PostMessage(
                    reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_SHIPS_LOG);
            break;
        case ID_OPEN_CALENDAR:
            OpenCalendar();
            break;
        case ID_CLOSE_CALENDAR:
        case ID_CALENDAR:
            CloseCalendar();
            break;
        default:
            break;
        }
    }
    CStation::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CCaptQuarters::DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    m_fYawRate = 0.0f;
    CStation::DoOverlayUp(overlay, pt, button, shift, ctrl);
}

void CCaptQuarters::DoMouseMove(const UPoint& pt, bool shift, bool ctrl)
{
    CStation::DoMouseMove(pt, shift, ctrl);
    CalendarHover(pt);
}

void CCaptQuarters::DoOverlayHover(IOverlay* overlay, bool entering)
{
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    CStation::DoOverlayHover(overlay, entering);
}

void CCaptQuarters::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Keeps the night picture current after DoCreateInterface set its first state; the base class
    // gets the message as well.
    if (id == MSG_NIGHT)
        ShowOverlay(ID_NIGHT, param != 0);
    CStation::DoMessage(source, id, param, extra);
}

void CCaptQuarters::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    CStation::DoControlActuate(controlId);
}
