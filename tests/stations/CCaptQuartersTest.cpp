// ctest-resource-lock: game-data
// The captain's quarters over the bundled convoy mission: the calendar of
// the mission's month, the pop-up of a day and its place on the screen,
// and the sun's and moon's lines.
#include <gtest/gtest.h>

#include <string>

#include "stations/CCaptQuarters.h"
#include "support/RoomStations.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"

namespace {

TEST(CaptainsCalendar, MoonPhasesAndThePopupsPlace)
{
    // Eight phases share the cycle, each centred on a multiple of 0.125. The first change is
    // therefore at 0.0625, and from 0.9375 the index wraps back to 0. A negative fraction must
    // still give an index from 0 to 7.
    const float phases[][2] = { { 0.0f, 0 }, { 0.06f, 0 }, { 0.0625f, 1 }, { 0.3f, 2 }, { 0.5f, 4 },
        { 0.93f, 7 }, { 0.9375f, 0 }, { 0.999f, 0 }, { -0.2f, 7 } };
    for (const auto& p : phases)
        EXPECT_EQ(static_cast<int32_t>(p[1]), CCaptQuarters::MoonPhaseIndex(p[0])) << p[0];

    // The grid starts 14, 46 into the calendar and spans 325 x 294.
    const URect calendar { 336, 130, 688, 486 };
    // The three refused points lie just outside the grid, which begins at 336 + 14 = 350 and 130 +
    // 46 = 176. The right edge is exclusive: 350 + 325 = 675 is out, while 674 is in the last
    // column.
    int32_t row = -1, column = -1;
    EXPECT_FALSE(CCaptQuarters::CellAt(calendar, UPoint { 349, 200 }, &row, &column));
    EXPECT_FALSE(CCaptQuarters::CellAt(calendar, UPoint { 400, 175 }, &row, &column));
    EXPECT_FALSE(CCaptQuarters::CellAt(calendar, UPoint { 675, 200 }, &row, &column));
    ASSERT_TRUE(CCaptQuarters::CellAt(calendar, UPoint { 350, 176 }, &row, &column));
    EXPECT_EQ(0, row);
    EXPECT_EQ(0, column);
    ASSERT_TRUE(CCaptQuarters::CellAt(calendar, UPoint { 674, 469 }, &row, &column));
    EXPECT_EQ(5, row);
    EXPECT_EQ(6, column);

    // The corner is the cell's top left, less 113 across and 42 down. For row 2, column 3 the cell
    // lies 3 * 325 / 7 = 139 and 2 * 294 / 6 = 98 into the grid. In the last row of the table the
    // sums give 939 and 669, past the limits of 888 and 632, so both are held.
    const struct
    {
        URect calendar;
        int32_t row, column;
        UPoint corner;
    } corners[] = {
        { calendar, 0, 0, { 336 + 14 - 113, 130 + 46 - 42 } },
        { calendar, 2, 3, { 336 + 14 + 139 - 113, 130 + 46 + 98 - 42 } },
        // Near the bottom right the corner is held 136 from the edges.
        { URect { 760, 420, 1112, 776 }, 5, 6, { 1024 - 136, 768 - 136 } },
    };
    for (const auto& c : corners) {
        const UPoint at = CCaptQuarters::PopupCorner(c.calendar, c.row, c.column, 1024, 768);
        EXPECT_EQ(c.corner.x, at.x) << c.row << "," << c.column;
        EXPECT_EQ(c.corner.y, at.y) << c.row << "," << c.column;
    }
}

class Quarters : public kvtest::RoomStationTest
{
protected:
    // The cast is unchecked, so it holds only after the test has opened CCaptQuarters.
    CCaptQuarters& Room() { return *static_cast<CCaptQuarters*>(m_station); }
    std::string Text(int32_t id)
    {
        auto* t = dynamic_cast<ITxtOvly*>(m_station->FindOverlay(id));
        // A missing overlay or text reads as "?", so the comparison fails with a message instead
        // of crashing.
        return t != nullptr && t->GetText() != nullptr ? t->GetText() : "?";
    }
    bool Shown(int32_t id)
    {
        return m_station->FindOverlay(id) != nullptr && m_station->FindOverlay(id)->IsVisible();
    }
    void SetDate(int32_t yyyymmdd)
    {
        ASSERT_NE(nullptr, g_pEnviroMgr);
        g_pEnviroMgr->m_dateCurrent.Set(yyyymmdd, 1200);
    }
};

TEST_F(Quarters, AMonthFromSaturdayFillsSixRows)
{
    // Set before the station opens, so that the calendar is built for this month.
    SetDate(19430510); // 1 May 1943 was a Saturday
    Open<CCaptQuarters>();
    EXPECT_FALSE(Room().IsCalendarOpen());
    EXPECT_FALSE(Shown(120));
    EXPECT_FALSE(Shown(12)) << "the stud that closes the sheet is not on the wall";
    m_station->DoOverlayDown(m_station->FindOverlay(11), UPoint { 0, 0 }, 0, false, false);
    ASSERT_TRUE(Room().IsCalendarOpen());
    EXPECT_TRUE(Shown(120));
    EXPECT_TRUE(Shown(12));
    EXPECT_EQ("May 1943", Text(121));
    // Weekdays count from Sunday as 0. Text ids are 140 + row * 10 + column: the 1st is in column
    // 6 of row 0, and the 31st is 30 cells later, cell 36, which is row 5, column 1.
    EXPECT_EQ(6, Room().m_nFirstWeekday);
    EXPECT_EQ("1", Text(140 + 6));
    EXPECT_EQ("31", Text(140 + 51)) << "row 5 column 1";
    EXPECT_TRUE(Shown(140 + 51));
    EXPECT_FALSE(Shown(140 + 52)) << "after the last day";
    EXPECT_FALSE(Shown(140 + 0)) << "before the first day";
    // The marks use the same row and column numbering from other bases: 340 for days gone by, 440
    // for today. 9 May is cell 6 + 8 = 14, so row 2, column 0.
    EXPECT_TRUE(Shown(340 + 20)) << "9 May is gone";
    EXPECT_FALSE(Shown(340 + 21)) << "10 May is today";
    EXPECT_TRUE(Shown(440 + 21));

    // Hovering: an empty cell hides the pop-up, a day shows it.
    URect calendar;
    Room().m_pImgCalendar->GetBounds(calendar);
    const UPoint firstCell { calendar.left + 20, calendar.top + 60 };
    const UPoint saturday { calendar.left + 14 + 6 * 325 / 7 + 10, calendar.top + 60 };
    ASSERT_NE(nullptr, Room().m_pInfo);
    // The day comes first so that the pop-up is showing, and the empty cell then has something to
    // hide.
    Room().CalendarHover(saturday);
    EXPECT_TRUE(Room().m_pInfo->m_bVisible);
    EXPECT_STREQ("Saturday", Room().m_pInfo->GetLineText(0));
    EXPECT_STREQ("1 May, 1943", Room().m_pInfo->GetLineText(1));
    Room().CalendarHover(firstCell);
    EXPECT_FALSE(Room().m_pInfo->m_bVisible);

    // A click on the open sheet itself closes it, and the day texts and marks must go with it.
    m_station->DoOverlayDown(m_station->FindOverlay(120), UPoint { 0, 0 }, 0, false, false);
    EXPECT_FALSE(Room().IsCalendarOpen());
    EXPECT_FALSE(Shown(12));
    EXPECT_FALSE(Shown(140 + 51));
    EXPECT_FALSE(Shown(340 + 20));
    Room().CalendarHover(saturday);
    EXPECT_FALSE(Room().m_pInfo->m_bVisible) << "no pop-up over a closed calendar";
}

TEST_F(Quarters, InPolarSummerTheSunNeitherRisesNorSets)
{
    Open<CCaptQuarters>();
    ASSERT_NE(nullptr, Room().m_pInfo);
    SDateTime midsummer;
    midsummer.Set(19430621, 1200);
    // Longitude comes before latitude: 15 east, 80 north. At that latitude the sun stays up all
    // day in June.
    Room().m_pInfo->ShowDay(midsummer, 15.0, 80.0, Room().m_aMoonRects[4]);
    EXPECT_STREQ("Monday", Room().m_pInfo->GetLineText(0));
    EXPECT_STREQ("No sunrise", Room().m_pInfo->GetLineText(2)) << "entry 20";
    EXPECT_STREQ("No sunset", Room().m_pInfo->GetLineText(3)) << "entry 22";
    // In the Bay of Biscay the sun rises and sets.
    Room().m_pInfo->ShowDay(midsummer, -8.0, 46.0, Room().m_aMoonRects[4]);
    // A find result of 0 means the line begins with the text. This fixes a sunrise before ten
    // o'clock but leaves the exact minute open.
    EXPECT_EQ(0, std::string(Room().m_pInfo->GetLineText(2)).find("Sunrise 0"));
    EXPECT_EQ(0, std::string(Room().m_pInfo->GetLineText(3)).find("Sunset "));
}

} // namespace
