/*
 * Checks a calendar record that keeps its date, clock time and whole-hour zone as separate fields.
 * The helpers build a record from scenario-style numbers and print it as text, so one string
 * comparison covers all the printed fields. A new record takes its values from the global
 * environment manager when there is one, so the tests expect that pointer to be null outside the
 * one place that sets it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/ProfileTestSupport.h"
#include "engine/UFileProfile.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"

using ::testing::HasSubstr;

namespace {

SDateTime Date(int ymd, int hhmm, int second = 0, int zone = 0)
{
    SDateTime d;
    // Set takes neither seconds nor a zone, so both are written directly. The numbers are plain
    // decimals: 2359 is 23:59 and half past midnight is 30, since a leading zero would make the
    // literal octal.
    d.m_nZone = zone;
    d.Set(ymd, hhmm);
    d.m_nSecond = second;
    return d;
}

std::string Text(const SDateTime& d)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d z%d", d.m_nYear, d.m_nMonth, d.m_nDay,
        d.m_nHour, d.m_nMinute, d.m_nSecond, d.m_nZone);
    return s;
}

class DateTimeProfile : public kvprofile::ProfileTest
{
};

} // namespace

TEST(DateTime, DatesAndTimesOfDayFromScenarioNumbers)
{
    EXPECT_EQ("1940-03-01 12:00:00 z0", Text(Date(19400301, 1200)));
    EXPECT_EQ("1940-03-01 23:59:00 z0", Text(Date(19400301, 2359)));
    SDateTime d = Date(19400301, 1200);
    // 12 * 3600 + 34 * 60 + 56 = 45296; the fraction of 0.9 is cut off, not rounded up.
    d.SetSecondsOfDay(45296.9);
    EXPECT_EQ("1940-03-01 12:34:56 z0", Text(d));
    EXPECT_FLOAT_EQ(45296.0f, d.GetSecondsOfDay());

    // Without an environment manager a new record is the start of 1900.
    ASSERT_EQ(nullptr, g_pEnviroMgr);
    EXPECT_EQ("1900-01-01 00:00:00 z0", Text(SDateTime()));
    // With one, it is the manager's date and clock, in the zone of its place.
    SEnviroMgr manager;
    manager.m_fTimeOfDay = 3723.5f;
    g_pEnviroMgr = &manager;
    EXPECT_EQ("1940-03-01 01:02:03 z-8", Text(SDateTime()));
    // The manager is a local, so leaving the pointer set would hand later records a dead object.
    g_pEnviroMgr = nullptr;
}

TEST(DateTime, JulianDaysBothWays)
{
    struct Case
    {
        int ymd, hhmm, second;
        double jd;
    };
    // Julian days begin at noon, so midnight ends in .5. The calendar jumps from 4 to 15 October
    // 1582, and the two are one day apart here.
    const Case cases[] = {
        { 20000101, 1200, 0, 2451545.0 },
        { 19571004, 1926, 24, 2436116.31 },
        { 15821015, 0, 0, 2299160.5 },
        { 15821004, 0, 0, 2299159.5 }, // the Julian-calendar day before
        { 19400101, 0, 0, 2429629.5 },
    };
    for (const Case& c : cases) {
        SDateTime d = Date(c.ymd, c.hhmm, c.second);
        EXPECT_NEAR(c.jd, d.GetJulianDay(), 1e-6) << c.ymd;
        SDateTime back;
        // About 9 ms are added so that rounding in the double can't drop the result into the
        // previous second.
        back.SetJulianDay(c.jd + 1e-7);
        EXPECT_EQ(Text(d), Text(back)) << c.ymd;
    }
    SDateTime leap = Date(19400228, 1200);
    EXPECT_EQ("1940-02-29 12:00:00 z0", Text(leap.AddDays(1)));
    EXPECT_DOUBLE_EQ(1.0, Date(19400301, 1200).DaysSince(Date(19400229, 1200)));
}

TEST(DateTime, DaysMonthsAndYearsRollOver)
{
    SDateTime d = Date(19401231, 1200);
    d.NextDay();
    EXPECT_EQ("1941-01-01 12:00:00 z0", Text(d));
    d.PrevDay();
    EXPECT_EQ("1940-12-31 12:00:00 z0", Text(d));
    d = Date(19400301, 0);
    d.PrevDay();
    EXPECT_EQ("1940-02-29 00:00:00 z0", Text(d));
    d = Date(19410301, 0);
    d.PrevDay();
    EXPECT_EQ("1941-02-28 00:00:00 z0", Text(d));

    struct Leap
    {
        int year;
        bool leap;
    };
    // A century year is a leap year only when 400 divides it: 2000 is, 1900 is not.
    for (Leap c : { Leap { 1940, true }, Leap { 1941, false }, Leap { 1900, false }, Leap { 2000, true } }) {
        SDateTime y = Date(c.year * 10000 + 201, 0);
        EXPECT_EQ(c.leap, y.IsLeapYear()) << c.year;
        EXPECT_EQ(c.leap ? 29 : 28, y.GetDaysInMonth()) << c.year;
    }
}

TEST(DateTime, Weekdays)
{
    struct Case
    {
        int ymd, weekday;
    };
    const Case cases[] = {
        { 19400101, 1 }, // Monday
        { 20000101, 6 }, // Saturday
        { 19390901, 5 }, // Friday
        { 19411207, 0 }, // Sunday
        { 19440606, 2 }, // Tuesday
        { 19400301, 5 }, // Friday, after a leap day
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.weekday, Date(c.ymd, 0).GetWeekday()) << c.ymd;
    // Both answers ignore the day in the record: 1 January 1940 was a Monday, 1 March a Friday.
    EXPECT_EQ(1, Date(19400315, 0).GetNewYearWeekday());
    EXPECT_EQ(5, Date(19400315, 0).GetFirstWeekdayOfMonth());
}

TEST(DateTime, ZonesAndComparisons)
{
    struct Zone
    {
        double degrees;
        int zone;
    };
    // A zone is 15 degrees wide and centred on its meridian: 7.4 / 15 rounds to 0 and 7.6 / 15 to
    // 1. Setting the zone leaves the clock at 23, while the conversions below shift it.
    for (Zone c : { Zone { -125.0, -8 }, Zone { 7.4, 0 }, Zone { 7.6, 1 }, Zone { 140.0, 9 } }) {
        SDateTime d = Date(19420630, 2330);
        d.SetTimeZone(c.degrees * M_PI / 180.0);
        EXPECT_EQ(c.zone, d.m_nZone) << c.degrees;
        EXPECT_EQ(23, d.m_nHour);
    }

    SDateTime d = Date(19420630, 2330);
    d.ConvertToZone(2);
    EXPECT_EQ("1942-07-01 01:30:00 z2", Text(d));
    d.ConvertToZone(0);
    EXPECT_EQ("1942-06-30 23:30:00 z0", Text(d));
    d = Date(19420101, 30);
    d.ConvertToLongitudeZone(-60.0 * M_PI / 180.0);
    EXPECT_EQ("1941-12-31 20:30:00 z-4", Text(d));
    // Exactly a day on is the next day's midnight, never hour 24.
    d = Date(19420630, 2200);
    d.ConvertToZone(2);
    EXPECT_EQ("1942-07-01 00:00:00 z2", Text(d));

    // The same instant in two zones is neither earlier nor later.
    SDateTime london = Date(19420630, 2330);
    SDateTime berlin = Date(19420701, 130, 0, 2);
    EXPECT_FALSE(london < berlin);
    EXPECT_FALSE(london > berlin);
    berlin.m_nMinute = 31;
    EXPECT_TRUE(london < berlin);
    EXPECT_TRUE(berlin > london);
}

TEST(DateTime, MoonAge)
{
    SDateTime d;
    d.SetJulianDay(2423407.0);
    EXPECT_NEAR(0.0, d.GetMoonPhase(), 1e-6);
    d.AddDays(14.7653);
    EXPECT_NEAR(0.5, d.GetMoonPhase(), 1e-4);
    // A quarter of the 29.5306-day cycle before phase 0 gives 0.75, not -0.25, so the phase wraps
    // into 0 to 1.
    d.SetJulianDay(2423407.0 - 7.38265);
    EXPECT_NEAR(0.75, d.GetMoonPhase(), 1e-4);
}

TEST_F(DateTimeProfile, ReadingFromAScenarioSection)
{
    Write("scen.ini",
        "[OBJECTIVE]\nDateStart = 19420615\nTimeStart = 0630\nTimeEnd = 1800\n"
        "[BAD]\nDate = 19421345\nTime = 2575\n");
    UFileProfile profile(Data(), "scen.ini");
    ASSERT_TRUE(profile.Open());

    SDateTime d = Date(19400101, 1200);
    // The last argument completes the key names, here DateStart and TimeStart.
    EXPECT_TRUE(d.Read(profile, "OBJECTIVE", "Start"));
    EXPECT_EQ("1942-06-15 06:30:00 z0", Text(d));
    // A time without its date leaves the record as it was.
    EXPECT_FALSE(d.Read(profile, "OBJECTIVE", "End"));
    EXPECT_EQ("1942-06-15 06:30:00 z0", Text(d));

    // A date that is no date is mended into range, with a log line.
    EXPECT_TRUE(d.Read(profile, "BAD", ""));
    // Each field is held to its own limit without carrying over: month 13 to 12, day 45 to 31,
    // hour 25 to 23, minute 75 to 59.
    EXPECT_EQ("1942-12-31 23:59:00 z0", Text(d));
    EXPECT_THAT(
        m_log.Text(), HasSubstr("SDateTime: 1942-13-45 25:75 in BAD is no date; 1942-12-31 23:59 used"));
}
