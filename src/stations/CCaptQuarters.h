#pragma once

#include <cstdint>

#include "engine/URect.h"
#include "sim/station/CStation.h"
#include "ui/IDialog.h"

class IImgOvly;
class ITxtOvly;
class SDateTime;

constexpr int32_t CAPT_INFO_TEXT_CNT = 6;

// The pop-up over a calendar day: weekday and date, sunrise, sunset,
// moonrise and moonset at the boat's position, and the moon's phase.
// Layout "CaptInfo.DSF"; its texts 0-11 are the month names, 12-18 the
// weekdays, then each of the four events' format (hours, minutes) and its
// text for a day without it.
class CCaptInfo : public IDialog
{
public:
    CCaptInfo();
    ~CCaptInfo() override;

    bool DoCreateInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;

    // The next line of the pop-up; a line longer than 511 characters is cut.
    void AddLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void DateLines(int32_t year, int32_t month, int32_t day, int32_t weekday);
    // event 0 sunrise, 1 sunset, 2 moonrise, 3 moonset; hours -1 for none.
    void EventLine(int32_t event, int32_t hours, int32_t minutes);
    void SetMoon(const URect& rect);
    // The lines of a day at a place (degrees).
    void ShowDay(const SDateTime& date, double longitude, double latitude, const URect& moon);
    const char* GetLineText(int32_t i) const;

    ITxtOvly* m_aTextOvlys[CAPT_INFO_TEXT_CNT] = {};
    int32_t m_nTextOvlyCur = 0;
    IImgOvly* m_pMoon = nullptr;

private:
    const char* Text(int32_t n, const char* fallback) const;
    // The four events' formats, checked against their hours and minutes.
    const char* m_apEventFormats[4] = {};
};

// The captain's quarters (module 15): the room with the wall calendar of
// the mission's month. The open calendar marks the days gone and shows
// every day's moon; hovering over a day opens the captain info pop-up.
// The logbook on the desk leads to the ship's log. Layout
// "CaptQuarters.DSF", texts 0-11 the month names.
class CCaptQuarters : public CStation
{
public:
    static constexpr int32_t CALENDAR_ROWS = 6;
    static constexpr int32_t POPUP_MARGIN = 136;

    CCaptQuarters(RScene* scene, RViewport* viewport, RCamera* camera);
    ~CCaptQuarters() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoReadScript(UNumberedProfile& profile) override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoOverlayUp(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMouseMove(const UPoint& pt, bool shift, bool ctrl) override;
    void DoOverlayHover(IOverlay* overlay, bool entering) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void DoControlActuate(int32_t controlId) override;

    static CSimModule* CreateModule(
        int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene);

    // The moon's phase 0..7 of a lunation share 0..1.
    static int32_t MoonPhaseIndex(float lunation);
    // The calendar cell under a point of the open calendar at its bounds:
    // false outside the day grid.
    static bool CellAt(const URect& calendar, const UPoint& pt, int32_t* row, int32_t* column);
    // The pop-up's corner for a cell, held inside the screen.
    static UPoint PopupCorner(
        const URect& calendar, int32_t row, int32_t column, int32_t width, int32_t height);

    void OpenCalendar();
    void CloseCalendar();
    void CalendarHover(const UPoint& pt);
    bool IsCalendarOpen() const { return m_bCalendarOpen; }

    IImgOvly* m_pImgCalendar = nullptr;
    URect m_aMoonRects[8];
    CCaptInfo* m_pInfo = nullptr;
    bool m_bCalendarOpen = false;
    // The shown month: the weekday of its first day and its length.
    int32_t m_nFirstWeekday = 0;
    int32_t m_nDays = 30;
};
