/*
 * Does civil calendar and clock arithmetic for the simulated world on plain integer fields.
 * Scenario values come in through Read, which has Set split the digits and CheckRange mend what
 * falls outside the calendar. Day steps, zone changes and weekdays work on the fields directly,
 * while day differences, sums and the moon phase go by way of the Julian day. The comparison
 * operators bring the other date to this record's zone before CompareFields decides. A
 * default-constructed date reads the global environment manager, so its value depends on whether
 * that manager exists yet.
 */
#include "world/SDateTime.h"

#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdio>

namespace {

const int kMonthDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

// The mean lunation and a new moon to count from (1922 December 18, 12:00 UT).
const double kLunation = 29.5306;
const double kReferenceNewMoon = 2423407.0;

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A month outside 1..12 counts as 31 days, which keeps the table index in range for fields that
// have not been checked yet.
int DaysIn(int year, int month)
{
    if (month < 1 || month > 12)
        return 31;
    return month == 2 && IsLeap(year) ? 29 : kMonthDays[month - 1];
}

} // namespace

int ZoneOfLongitudeDegrees(double degrees)
{
    // Adding a half before floor rounds to the nearest zone on both sides of Greenwich: 8 degrees
    // east gives 1, 8 degrees west gives -1, and 7 degrees either way gives 0.
    return (int)std::floor(degrees / 15.0 + 0.5);
}

SDateTime::SDateTime()
{
    if (g_pEnviroMgr) {
        const SDateTime& current = g_pEnviroMgr->m_dateCurrent;
        m_nYear = current.m_nYear;
        m_nMonth = current.m_nMonth;
        m_nDay = current.m_nDay;
        int h = 0, m = 0, s = 0;
        g_pEnviroMgr->GetTimeOfDay(h, m, s);
        m_nHour = h;
        m_nMinute = m;
        m_nSecond = s;
        m_nZone = ZoneOfLongitudeDegrees(g_pEnviroMgr->m_fRefLongitude * 180.0 / M_PI);
    }
}

void SDateTime::Set(int date, int time)
{
    // 19411207 splits into 1941, then 1207 / 100 = 12, then 7; a time of 1430 gives 14:30. Nothing
    // is checked here, so input from outside needs CheckRange afterwards.
    m_nYear = date / 10000;
    m_nMonth = (date - m_nYear * 10000) / 100;
    m_nDay = date - (m_nMonth + m_nYear * 100) * 100;
    m_nHour = time / 100;
    m_nMinute = time % 100;
    m_nSecond = 0;
}

bool SDateTime::Read(UFileProfile& profile, const char* section, const char* suffix)
{
    char key[64];
    std::snprintf(key, sizeof(key), "Date%s", suffix ? suffix : "");
    int date = 20000101;
    // A value that is no number reads as a missing key.
    if (!profile.GetInt(section, key, &date, 20000101))
        return false;
    std::snprintf(key, sizeof(key), "Time%s", suffix ? suffix : "");
    int time = 1200;
    // A section with a date but no time starts at noon.
    profile.GetInt(section, key, &time, 1200);
    Set(date, time);
    // A mended date still counts as read; the result of CheckRange is not passed on.
    CheckRange(section);
    return true;
}

bool SDateTime::CheckRange(const char* source)
{
    const SDateTime read = *this;
    auto clamp = [](int32_t& v, int32_t lo, int32_t hi) { v = v < lo ? lo : (v > hi ? hi : v); };
    clamp(m_nMonth, 1, 12);
    // The day's limit depends on the month, so the month has to be clamped first: 1941-13-40
    // becomes 1941-12-31. The year is left as it is.
    clamp(m_nDay, 1, GetDaysInMonth());
    clamp(m_nHour, 0, 23);
    clamp(m_nMinute, 0, 59);
    clamp(m_nSecond, 0, 59);
    if (CompareFields(read) == 0)
        return true;
    LogPrintf("SDateTime: %04d-%02d-%02d %02d:%02d in %s is no date; %04d-%02d-%02d %02d:%02d used\n",
        read.m_nYear, read.m_nMonth, read.m_nDay, read.m_nHour, read.m_nMinute, source ? source : "", m_nYear,
        m_nMonth, m_nDay, m_nHour, m_nMinute);
    return false;
}

bool SDateTime::IsLeapYear() const
{
    return IsLeap(m_nYear);
}

int SDateTime::LeapYearsBefore() const
{
    // Multiples of 4, less the centuries, plus the multiples of 400. For 1900 that is 79 - 3 + 1 =
    // 77.
    return (m_nYear - 1581) / 4 - (m_nYear - 1501) / 100 + (m_nYear - 1201) / 400;
}

int SDateTime::GetDaysInMonth() const
{
    return DaysIn(m_nYear, m_nMonth);
}

void SDateTime::NextDay()
{
    if (++m_nDay > GetDaysInMonth()) {
        m_nDay = 1;
        if (++m_nMonth > 12) {
            m_nMonth = 1;
            ++m_nYear;
        }
    }
}

void SDateTime::PrevDay()
{
    if (--m_nDay < 1) {
        if (--m_nMonth < 1) {
            m_nMonth = 12;
            --m_nYear;
        }
        // The month has already stepped back, so this is the length of the earlier month:
        // 1940-03-01 goes to 1940-02-29.
        m_nDay = GetDaysInMonth();
    }
}

// Expects 0 up to but not including 86400; larger values are not wrapped and would give an hour of
// 24 or more. 45296 becomes 12:34:56.
void SDateTime::SetSecondsOfDay(double s)
{
    m_nHour = (int)std::trunc(s / 3600.0);
    const double r = s - m_nHour * 3600.0;
    m_nMinute = (int)std::trunc(r / 60.0);
    m_nSecond = (int)std::trunc(r - m_nMinute * 60.0);
}

float SDateTime::GetSecondsOfDay() const
{
    return (float)(m_nSecond + m_nMinute * 60 + m_nHour * 3600);
}

// Meeus 7.1. The sums run in double precision with round-to-nearest, which
// is what the host's floating point gives without further setting.
double SDateTime::GetJulianDay() const
{
    const double d = m_nDay + m_nHour / 24.0 + m_nMinute / 1440.0 + m_nSecond / 86400.0;
    int y = m_nYear;
    int m = m_nMonth;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year. 2000-01-01 12:00 thus runs as month 13 of 1999 and gives
    // 2451545.0.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const int a = y / 100;
    int b = 2 - a + (int)std::floor(a / 4.0);
    if (y < 1582 || (y == 1582 && m < 10) || (y == 1582 && m == 10 && d < 15.0))
        b = 0;
    return std::floor(365.25 * (y + 4716)) + d + std::floor(30.6001 * (m + 1)) + b - 1524.5;
}

void SDateTime::SetJulianDay(double jd)
{
    // Julian days begin at noon, so the half day added here moves the break to midnight; z is then
    // the whole day and f the share of it gone by.
    const double z = std::trunc(jd + 0.5);
    const double f = jd + 0.5 - z;
    double a = z;
    if (z >= 2299161.0) {
        const long alpha = (long)std::trunc((z - 1867216.25) / 36524.25);
        a = z + 1 + alpha - alpha / 4;
    }
    const double b = a + 1524;
    const double c = std::trunc((b - 122.1) / 365.25);
    const double d = std::trunc(365.25 * c);
    const double e = std::trunc((b - d) / 30.6001);
    const double day = b - d - std::trunc(30.6001 * e) + f;
    m_nMonth = (int)(e < 14 ? e - 1 : e - 13);
    m_nYear = (int)(m_nMonth >= 3 ? c - 4716 : c - 4715);
    m_nDay = (int)std::trunc(day);
    double rest = (day - m_nDay) * 24.0;
    m_nHour = (int)rest;
    rest = (rest - m_nHour) * 60.0;
    m_nMinute = (int)rest;
    rest = (rest - m_nMinute) * 60.0;
    m_nSecond = (int)std::trunc(rest);
}

double SDateTime::DaysSince(const SDateTime& other) const
{
    // Both sides are local times, so the result is true elapsed time only when the two records
    // share a zone.
    return GetJulianDay() - other.GetJulianDay();
}

SDateTime& SDateTime::AddDays(double days)
{
    SetJulianDay(GetJulianDay() + days);
    return *this;
}

float SDateTime::GetMoonPhase() const
{
    const double x = (GetJulianDay() - kReferenceNewMoon) / kLunation;
    // Subtracting the floor keeps the phase from going negative for dates before the reference
    // moon: -0.25 lunations becomes 0.75.
    return (float)(x - std::floor(x));
}

void SDateTime::SetTimeZone(double longitude)
{
    m_nZone = ZoneOfLongitudeDegrees(longitude * 180.0 / M_PI);
}

void SDateTime::ConvertToZone(int zone)
{
    if (zone == m_nZone)
        return;
    // Goes through universal time. 23:30 in zone 1 taken to zone 9 gives 113400 s, which is 07:30
    // on the next day. One day step is enough as long as the zones lie no more than 24 hours
    // apart.
    double s = GetSecondsOfDay() - m_nZone * 3600.0 + zone * 3600.0;
    m_nZone = zone;
    if (s < 0.0) {
        s += 86400.0;
        PrevDay();
    } else if (s >= 86400.0) {
        // Exactly 86400 s is the next day's midnight, not hour 24.
        s -= 86400.0;
        NextDay();
    }
    SetSecondsOfDay(s);
}

void SDateTime::ConvertToLongitudeZone(double longitude)
{
    ConvertToZone(ZoneOfLongitudeDegrees(longitude * 180.0 / M_PI));
}

int SDateTime::GetNewYearWeekday() const
{
    // For 1900 this is (77 + 1900 - 1577) % 7 = 1, a Monday.
    const int w = (LeapYearsBefore() + m_nYear - 1577) % 7;
    return w < 0 ? w + 7 : w;
}

int SDateTime::GetFirstWeekdayOfMonth() const
{
    int days = 0;
    for (int m = 1; m < m_nMonth && m <= 12; ++m)
        days += kMonthDays[m - 1];
    if (m_nMonth > 2 && IsLeapYear())
        ++days;
    return (GetNewYearWeekday() + days) % 7;
}

int SDateTime::GetWeekday() const
{
    // 1941-12-07: December began on weekday 1, and (1 + 7 - 1) % 7 = 0 is a Sunday.
    const int w = (GetFirstWeekdayOfMonth() + m_nDay - 1) % 7;
    return w < 0 ? w + 7 : w;
}

int SDateTime::CompareFields(const SDateTime& other) const
{
    // Ordered from year to second, so the first difference decides. The zone is left out, which is
    // why the operators convert first.
    const int32_t mine[6] = { m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond };
    const int32_t theirs[6]
        = { other.m_nYear, other.m_nMonth, other.m_nDay, other.m_nHour, other.m_nMinute, other.m_nSecond };
    for (int i = 0; i < 6; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

bool SDateTime::operator<(SDateTime other) const
{
    // The parameter is a copy, so converting it leaves the caller's date alone.
    other.ConvertToZone(m_nZone);
    return CompareFields(other) < 0;
}

bool SDateTime::operator>(SDateTime other) const
{
    other.ConvertToZone(m_nZone);
    return CompareFields(other) > 0;
}
