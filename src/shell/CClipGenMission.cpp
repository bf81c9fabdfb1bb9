// The random mission: a scenario header from the settings, the player's boat
// near the area's point, and the enemy of a template file turned and placed
// around it.
#include "shell/CClipGen.h"

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UString.h"
#include "engine/UTokenTable.h"
#include "port/PortFile.h"
#include "shell/EEditorDD.h"
#include "sim/game/CUnitDB.h"
#include "sim/msglog/MsgLogTexts.h"
#include "world/SDateTime.h"
#include "world/SEphemeris.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Indexed by the weather setting, 0 to 5; the word goes into the mission's Weather line.
const char* const WEATHER_WORDS[] = { "CLEAR", "HIGH_CLOUDS", "OVERCAST", "SQUALLS", "FOGGY", "STORM" };
constexpr double PI = 3.141593;
constexpr size_t LINE_LENGTH = 255;
constexpr size_t KEY_LENGTH = 31;
// A template far larger than any the game ships is not read.
constexpr size_t TEMPLATE_LIMIT = 1u << 20;
// Seconds of the day for a sun that does not set or does not rise. SunTime takes its 15 minutes
// off these too, which gives 1845 and 0645.
constexpr int32_t DUSK_DEFAULT = 19 * 3600;
constexpr int32_t DAWN_DEFAULT = 7 * 3600;
constexpr int32_t SUN_EARLIER = 900;

int32_t Clamp(int32_t value, int32_t count)
{
    return value < 0 ? 0 : (value >= count ? count - 1 : value);
}

void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Adds one line ended by CR LF. Text past 511 characters is cut, which template lines, at most 255
// long, do not reach. Copied lines are passed through "%s" so that a percent sign in them is not
// taken for a format.
void Appendf(std::string& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
    out += "\r\n";
}

// Only the beginning has to match, so "[UNIT" accepts "[UNIT12]" and "Order" accepts "Order3".
bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// The two numbers after the '=' of a line; false unless both read as finite
// numbers.
bool ReadPair(const char* value, double& a, double& b)
{
    char* end = nullptr;
    a = std::strtod(value, &end);
    if (end == value)
        return false;
    // Any run of blanks and commas separates the numbers: "5, 37" and "5 37" read alike.
    while (*end == ' ' || *end == '\t' || *end == ',')
        ++end;
    const char* second = end;
    b = std::strtod(second, &end);
    // If strtod moves nowhere there is no second number. It also accepts "inf" and "nan", which
    // the finite tests turn away.
    return end != second && std::isfinite(a) && std::isfinite(b);
}

// Returns a pointer into the line itself, good only while the line lives: null without an '=', an
// empty string when nothing follows it.
const char* ValueOf(const char* line)
{
    const char* eq = std::strchr(line, '=');
    if (eq == nullptr)
        return nullptr;
    ++eq;
    while (*eq == ' ' || *eq == '\t')
        ++eq;
    return eq;
}

// A unit name of the German database for the boat's class, or "U-666".
std::string DrawBoatName(const char* model, int32_t date)
{
    CUnitDB db;
    std::vector<std::string> before, all;
    if (db.OpenDB(EDB_GERMANY)) {
        UTokenizer record;
        while (db.ReadRecord(record)) {
            // Field 4 is matched against the class, field 5 is the name and field 6 a date as
            // yyyymmdd, so a record with fewer than seven fields is passed over.
            if (record.GetTokenCount() < 7 || strcasecmp(record.GetToken(4), model) != 0)
                continue;
            all.emplace_back(record.GetToken(5));
            if (std::atoi(record.GetToken(6)) < date)
                before.emplace_back(record.GetToken(5));
        }
        db.Close();
    }
    // Boats dated before the mission are preferred. If there are none, any boat of the class will
    // do, whatever its date.
    const std::vector<std::string>& names = before.empty() ? all : before;
    if (names.empty())
        return "U-666";
    return names[static_cast<size_t>(GetRandom()) % names.size()];
}

const char* Language()
{
    return g_pConfig != nullptr && g_pConfig->m_sLanguage[0] != '\0' ? g_pConfig->m_sLanguage : "English";
}

// A missing table or text gives an empty string and not null, so callers can test the first
// character directly.
const char* Word(const char* token)
{
    const char* text = g_pShellStringTable != nullptr ? g_pShellStringTable->GetText(token, false) : nullptr;
    return text != nullptr ? text : "";
}

} // namespace

namespace RandomMission {

std::string Title(const SRandomMissionSettings& settings)
{
    static const char* const c_aKinds[] = { "GEN_CONVOY", "GEN_WARSHIPS", "GEN_SUBS" };
    char area[32];
    std::snprintf(
        area, sizeof area, "GEN_AREA_%d", static_cast<int>(Clamp(settings.area, CClipGen::AREA_CNT)));
    const char* kind = Word(c_aKinds[Clamp(settings.kind, 3)]);
    const char* format = Word("GEN_MISSION_TITLE");
    // The format comes from the text table and goes to snprintf, so it must take exactly two
    // strings. If it does not, or a text is missing, the mission gets no title.
    if (format[0] == '\0' || kind[0] == '\0' || !FormatMatchesArguments(format, "ss"))
        return "";
    char title[128];
    std::snprintf(title, sizeof title, format, kind, Word(area));
    // A profile value ends at a line's end.
    std::string text = title;
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

int32_t DrawDate(int32_t period)
{
    int32_t year;
    switch (Clamp(period, 3)) {
    case 0:
        year = 1939 + (GetRandom() & 1);
        break;
    case 1:
        year = 1941 + GetRandom() % 3;
        break;
    default:
        year = 1944 + (GetRandom() & 1);
        break;
    }
    // 0 to 8 stands for March to November; the two tests below redraw the months that do not fit
    // the first and last year.
    const int32_t o = GetRandom() % 9;
    int32_t day = GetRandom() % 30 + 1;
    int32_t month = o + 3;
    // In 1945 March to May are kept and later months are redrawn from January to May, so no patrol
    // falls after May.
    if (year == 1945 && o > 2)
        month = GetRandom() % 5 + 1;
    // In 1939 March to August are redrawn as September to November, so no patrol falls before
    // September.
    if (year == 1939 && o < 6)
        month = GetRandom() % 3 + 9;
    // A day the month does not have (30 February) is its last.
    SDateTime date;
    date.m_nYear = year;
    date.m_nMonth = month;
    date.m_nDay = 1;
    // Day 30 drawn with February 1945 becomes 28, and the result is 19450228.
    if (day > date.GetDaysInMonth())
        day = date.GetDaysInMonth();
    return year * 10000 + month * 100 + day;
}

int32_t SunTime(int32_t date, float lon, float lat, bool sunset)
{
    SDateTime noon;
    // The zone follows from the longitude, so the sun's times are in the local time of the place.
    noon.m_nZone = ZoneOfLongitudeDegrees(lon);
    noon.Set(date, 1200);
    SDateTime rise, set;
    bool neverRises = false, neverSets = false;
    ComputeSunriseSunset(lon, lat, noon, rise, set, neverRises, neverSets);
    int32_t seconds;
    if (sunset)
        seconds = neverSets ? DUSK_DEFAULT : set.m_nHour * 3600 + set.m_nMinute * 60 + set.m_nSecond;
    else
        seconds = neverRises ? DAWN_DEFAULT : rise.m_nHour * 3600 + rise.m_nMinute * 60 + rise.m_nSecond;
    // A sunrise at 06:10:00 is 22200 seconds; less 900 that is 21300, which the last line turns
    // into 555, or 05:55.
    seconds -= SUN_EARLIER;
    // A time in the first quarter of an hour after midnight wraps to the evening: 00:05 becomes
    // 2350.
    if (seconds < 0)
        seconds += 24 * 3600;
    return seconds / 3600 * 100 + seconds / 60 % 60;
}

// The results are hhmm numbers: dawn, 0900 to 1159, noon, 1200 to 1459, dusk, and 2200 to 2359 for
// the last choice.
int32_t DrawTime(int32_t timeOfDay, int32_t date, float lon, float lat)
{
    switch (Clamp(timeOfDay, 6)) {
    case 0:
        return SunTime(date, lon, lat, false);
    case 1: {
        // Hours and minutes are drawn apart so that the minutes stay below 60: 200 and 37 give
        // 1137. The hour has its own statement because C++ does not fix which of two calls in one
        // sum runs first, and the draws would then depend on the compiler.
        const int32_t hours = GetRandom() % 3 * 100;
        return 900 + hours + GetRandom() % 60;
    }
    case 2:
        return 1200;
    case 3: {
        const int32_t hours = GetRandom() % 3 * 100;
        return 1200 + hours + GetRandom() % 60;
    }
    case 4:
        return SunTime(date, lon, lat, true);
    default: {
        const int32_t hour = 22 + (GetRandom() & 1);
        return hour * 100 + GetRandom() % 60;
    }
    }
}

// Goes through the template line by line, with the last section header deciding how a line is
// treated. Waypoints, unit locations and orientations are rewritten and the rest is copied. On
// false, out already holds the lines copied so far, so the caller must discard it.
bool CopyTemplate(const std::string& text, float lon, float lat, float heading, std::string& out)
{
    enum Kind { OTHER, TEMPLATE, GROUP, UNIT } kind = OTHER;
    bool placed = false;
    double ox = 0.0, oz = 0.0;
    const double h = heading * PI / 180.0;
    const double c = std::cos(h), s = std::sin(h);
    // False when the point lands off the globe (or on no number at all, as
    // a huge Location or Origin makes it): the mission would set a unit
    // there.
    const auto place = [&](double x, double z, double& X, double& Z) {
        // Turns the offset from the template's Origin clockwise, as a compass heading, and moves
        // it to the area's point. With heading 90, a point one degree north of the Origin lands
        // one degree east of lon, lat.
        const double dx = x - ox, dz = z - oz;
        X = dx * c + dz * s + lon;
        Z = -dx * s + dz * c + lat;
        return std::isfinite(X) && std::isfinite(Z) && std::fabs(X) <= 180.0 && std::fabs(Z) <= 90.0;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        // Characters past the 255th are dropped, since the next line starts after the real line
        // end.
        std::string line = text.substr(at, std::min(end - at, LINE_LENGTH));
        at = end;
        // CR LF, a lone CR and a lone LF each end one line, so templates with any of these line
        // ends read the same.
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
        // Lines are C strings to the copier: a zero byte ends one.
        line.resize(std::strlen(line.c_str()));

        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        // A section opens only at the start of a line, as the mission's
        // reader sees it: an indented header is a line of the unit it stands
        // in, and that unit's Location after it must still be placed.
        if (line[0] == '[') {
            if (StartsWithNoCase(p, "[TEMPLATE"))
                kind = TEMPLATE;
            else if (StartsWithNoCase(p, "[GROUP"))
                kind = GROUP;
            else if (StartsWithNoCase(p, "[UNIT"))
                kind = UNIT;
            else
                // A section the copier does not place (a side, the weather)
                // is copied as it stands, whatever came before it.
                kind = OTHER;
            Appendf(out, "%s", line.c_str());
            continue;
        }
        const char* value = ValueOf(p);
        double a = 0.0, b = 0.0;
        if (kind == TEMPLATE && StartsWithNoCase(p, "Origin")) {
            // An Origin that is not two numbers is copied but does not count, so the first group
            // or unit after it still fails.
            if (value != nullptr && ReadPair(value, a, b)) {
                ox = a;
                oz = b;
                placed = true;
            }
            Appendf(out, "%s", line.c_str());
            continue;
        }
        // Section headers have been dealt with above, and blank lines and ';' comments need no
        // position; the first real key without an Origin stops the copy.
        if ((kind == GROUP || kind == UNIT) && !placed && *p != '\0' && *p != ';') {
            LogPrintf("Random mission: the template places a %s before its Origin\n",
                kind == GROUP ? "group" : "unit");
            return false;
        }
        if (kind == GROUP && StartsWithNoCase(p, "Order") && value != nullptr
            && StartsWithNoCase(value, "WayPt")) {
            // Skips the five letters of "WayPt" and the separators before the first coordinate.
            const char* numbers = value + 5;
            while (*numbers == ' ' || *numbers == ',')
                ++numbers;
            char key[KEY_LENGTH + 1];
            size_t n = 0;
            // The key is kept as the template spells it, so "Order3" is still "Order3" in the
            // rewritten line.
            while (p[n] != '\0' && p[n] != '=' && p[n] != ' ' && p[n] != '\t' && n < KEY_LENGTH) {
                key[n] = p[n];
                ++n;
            }
            key[n] = '\0';
            double X = 0.0, Z = 0.0;
            if (!ReadPair(numbers, a, b)) {
                // Copied as it stands it would be a point of the template's
                // own chart, not of the sea the patrol is set in.
                LogPrintf("Random mission: the template's %s is not a point\n", key);
                return false;
            }
            if (!place(a, b, X, Z)) {
                LogPrintf("Random mission: the template's %s is placed off the globe\n", key);
                return false;
            }
            // The line is built anew from the key and the placed point; whatever followed the
            // coordinates in the template is replaced by -1,-1.
            Appendf(out, "%s = WayPt,%f,%f,-1,-1", key, X, Z);
            continue;
        }
        if (kind == UNIT && StartsWithNoCase(p, "Location") && value != nullptr) {
            if (!ReadPair(value, a, b)) {
                LogPrintf("Random mission: a unit of the template has a Location that is not a point\n");
                return false;
            }
            double X = 0.0, Z = 0.0;
            if (!place(a, b, X, Z)) {
                LogPrintf("Random mission: a unit of the template is placed off the globe\n");
                return false;
            }
            Appendf(out, "Location = %f,%f", X, Z);
            continue;
        }
        // A unit's own orientation is dropped, and it faces the heading the whole template is
        // turned by, cut to whole degrees.
        if (kind == UNIT && StartsWithNoCase(p, "Orientation")) {
            Appendf(out, "Orientation = %d", static_cast<int32_t>(heading));
            continue;
        }
        Appendf(out, "%s", line.c_str());
    }
    return true;
}

bool Write(const SRandomMissionSettings& settings, const std::string& templateText, std::string& out)
{
    float lon = 0.0f, lat = 0.0f, base = 0.0f;
    // The area is clamped and the variant masked to 0 to 3, so settings out of range still choose
    // a point.
    if (!CClipGen::GetAreaPoint(
            Clamp(settings.area, CClipGen::AREA_CNT), settings.variant & 3, lon, lat, base))
        return false;
    const bool american = CClipGen::IsAmericanArea(settings.area);
    // The point's base heading varies by up to 10 degrees in steps of 5: base 90 with a draw of 1
    // gives 85.
    const float heading = base - 10.0f + 5.0f * static_cast<float>(GetRandom() % 5);
    // The date is drawn before the time because dawn and dusk depend on it. Moving any of the
    // draws in this function changes the mission a given random sequence produces.
    const int32_t date = DrawDate(settings.period);
    const int32_t time = DrawTime(settings.timeOfDay, date, lon, lat);
    const char* model = CClipGen::GetBoatModelName(settings.boatModel);

    out.clear();
    Appendf(out, "[SCENARIO]");
    // The patrol is named after what was chosen, so that its results and its
    // debriefing say which one it was.
    const std::string title = Title(settings);
    // The language is part of the key, as in "TitleEnglish"; without a title the line is left out.
    if (!title.empty())
        Appendf(out, "Title%s = %s", Language(), title.c_str());
    Appendf(out, "Date = %d", date);
    Appendf(out, "Time = %d", time);
    Appendf(out, "Type = SINGLE");
    Appendf(out, "Duration = 3000.000000");
    // CopyTemplate moves the template's Origin to this same point, so the boat and its enemy share
    // one centre.
    Appendf(out, "Origin = %f,%f", lon, lat);
    Appendf(out, "Weather = %s", WEATHER_WORDS[Clamp(settings.weather, 6)]);
    Appendf(out, " ");
    Appendf(out, "[SIDE1]");
    Appendf(out, "Alignment = ALLIES");
    Appendf(out, "Name = Allies");
    Appendf(out, "Doctrine = %s", american ? "American" : "British");
    Appendf(out, " ");
    Appendf(out, "[SIDE2]");
    Appendf(out, "Alignment = AXIS");
    Appendf(out, "Name = Axis");
    Appendf(out, "Doctrine = German");
    Appendf(out, " ");
    // The player takes group 1 and unit 1. CopyTemplate does not renumber sections, so the
    // template's own groups and units need other numbers.
    Appendf(out, "[GROUP1]");
    Appendf(out, "Commander = HUMAN");
    Appendf(out, "Type = SUBWOLFPACK");
    Appendf(out, "UnitType = Submarine");
    Appendf(out, "Side = 2");
    Appendf(out, "Name = Wolfpack");
    Appendf(out, "Nationality = German");
    Appendf(out, " ");
    Appendf(out, "[UNIT1]");
    Appendf(out, "Group = 1");
    Appendf(out, "Class = %s", model);
    Appendf(out, "Name = %s", DrawBoatName(model, date).c_str());
    Appendf(out, "Control = HUMAN");
    Appendf(out, "Flag = TRUE");
    Appendf(out, "Guide = TRUE");
    float approach = 0.0f;
    // The side of the enemy's heading the boat starts on: 0 ahead, 90 or -90 abeam by a further
    // draw, 180 astern.
    switch (Clamp(settings.approach, 3)) {
    case 1:
        approach = (GetRandom() & 1) ? 90.0f : -90.0f;
        break;
    case 2:
        approach = 180.0f;
        break;
    default:
        break;
    }
    // The bearing varies by up to 15 degrees in steps of 5. Approach -90, a draw of 6 and heading
    // 85 give -90 - 15 + 30 + 85 = 10.
    const float h = approach - 15.0f + 5.0f * static_cast<float>(GetRandom() % 7) + heading;
    const double r = h * PI / 180.0;
    // An eighth of a degree from the point along that bearing; the sine goes to the longitude
    // because bearing 0 is north and 90 is east.
    Appendf(out, "Location = %f,%f", lon + 0.125 * std::sin(r), lat + 0.125 * std::cos(r));
    Appendf(out, "Depth = %f", 10.0);
    Appendf(out, "Orientation = %d", 0);
    Appendf(out, "Captain = 80");
    Appendf(out, "Crew = 80");
    Appendf(out, " ");
    return CopyTemplate(templateText, lon, lat, heading, out);
}

} // namespace RandomMission

bool GenerateRandomMission()
{
    char name[64];
    CClipGen::GetTemplateName(g_RandomMission, name, sizeof name);
    std::string path = g_pathHome.GetText();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += std::string("Scenarios/Random/") + name + ".sdf";
    std::string text;
    bool tooLarge = false;
    // A template that is missing, unreadable or over 1048576 bytes ends the attempt here, before
    // anything is drawn or written.
    if (!port::ReadWholeFile(path.c_str(), text, TEMPLATE_LIMIT, &tooLarge)) {
        LogPrintf("Random mission: the template %s cannot be read\n", path.c_str());
        return false;
    }
    std::string mission;
    // The mission is put together in memory first, so a template that cannot be placed leaves the
    // mission file on disk as it was.
    if (!RandomMission::Write(g_RandomMission, text, mission))
        return false;
    if (!PUserTree::WriteFile(PUserTree::USER_DATA, RANDOM_MISSION_FILE, mission.data(), mission.size())) {
        LogPrintf("Random mission: %s cannot be written\n", RANDOM_MISSION_FILE);
        return false;
    }
    return true;
}
