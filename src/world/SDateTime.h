#pragma once

#include <cstdint>

class UFileProfile;

// The calendar date and clock time of the simulated world: a civil date, a
// time of day to the second and a whole-hour time zone (local time = universal
// time + zone hours). Julian days follow Meeus, Astronomical Algorithms,
// chapter 7; dates before 1582 October 15 are Julian-calendar dates there.
// Scenario files give a date as yyyymmdd and a time of day as hhmm.
class SDateTime
{
public:
    // The environment manager's current date and time, or 1900-01-01 00:00:00
    // zone 0 when there is no manager.
    SDateTime();

    // date yyyymmdd, time hhmm; the zone is kept.
    void Set(int date, int time);
    // Keys "Date<suffix>" and "Time<suffix>" of the section; false (the record
    // unchanged) when there is no date key.
    bool Read(UFileProfile& profile, const char* section, const char* suffix);

    // Brings a month outside 1..12, a day outside its month or a time of day
    // outside the clock back into range, with a log line naming where the
    // date came from; false when something was mended.
    bool CheckRange(const char* source);

    bool IsLeapYear() const;
    // Leap years from 1582 to the year before this one.
    int LeapYearsBefore() const;
    int GetDaysInMonth() const;
    void NextDay();
    void PrevDay();

    void SetSecondsOfDay(double s);
    float GetSecondsOfDay() const;

    // The Julian day of the local date and time (the zone is not applied).
    double GetJulianDay() const;
    void SetJulianDay(double jd);
    double DaysSince(const SDateTime& other) const;
    SDateTime& AddDays(double days);
    // The moon's age as a share of a mean lunation: 0 new, 0.5 full.
    float GetMoonPhase() const;

    // The zone of a longitude in radians, the clock left as it is.
    void SetTimeZone(double longitude);
    // The same instant in another zone.
    void ConvertToZone(int zone);
    void ConvertToLongitudeZone(double longitude);

    // Weekdays count from 0 = Sunday.
    int GetNewYearWeekday() const;
    int GetFirstWeekdayOfMonth() const;
    int GetWeekday() const;

    // Compared at the same instant: the other is taken to this record's zone first.
    bool operator<(SDateTime other) const;
    bool operator>(SDateTime other) const;

    int32_t m_nYear = 1900;
    int32_t m_nMonth = 1;
    int32_t m_nDay = 1;
    int32_t m_nHour = 0;
    int32_t m_nMinute = 0;
    int32_t m_nSecond = 0;
    int32_t m_nZone = 0;

private:
    // -1, 0 or 1 as this record's fields come before, equal or after other's.
    int CompareFields(const SDateTime& other) const;
};

// The zone of a longitude given in degrees: whole hours, rounded.
int ZoneOfLongitudeDegrees(double degrees);
