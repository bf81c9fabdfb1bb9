/*
 * Holds the message log's numbered printf texts and builds the words and figures that go into
 * them. SetCannedTexts has to run before the texts are of use: it copies the list and checks each
 * format against the argument table, and FormatCanned relies on that check when it hands its
 * arguments to vsnprintf. The lookup functions map unit types, sides, nations and sub-systems to
 * text numbers by fixed offsets, so the order of the texts in the layout matters. The contact
 * functions reveal a fact only when its flag is set on the contact.
 */
#include "sim/msglog/MsgLogTexts.h"

#include "sim/game/CUnitDB.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/UStringList.h"
#include "sim/boat/CSubControl.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

UStringList* s_pCanned = nullptr;

// The arguments of every canned text that takes any; all others take none.
struct CannedArgs
{
    int32_t first, last;
    const char* arguments;
};
// Each row must agree with what the callers pass for that number, since the formatter reads its
// arguments by these types. Both ends of a range are included, and a number without a row takes no
// arguments.
const CannedArgs c_aCannedArgs[] = {
    { 61, 61, "sd" }, // visual contact: description, bearing
    { 62, 68, "d" }, // sound and radar contacts: bearing
    { 74, 75, "d" }, // rudder order, torpedo fired
    { 88, 89, "d" }, // course order, depth report
    { 94, 94, "s" }, // one grid square
    { 95, 95, "ss" }, // two grid squares
    { 113, 113, "sdd" }, // date line: month, day, year
    { 116, 116, "ss" }, // collision: subject, other party
    { 117, 120, "s" }, // aground, sunk, ammunition store, torpedo hit
    { 122, 125, "s" }, // bomb, depth charge, destroyed, state change
    { 126, 126, "s" }, // waypoint: position
    { 127, 127, "ss" }, // sighting: kind, position
    { 134, 134, "ss" }, // sub-system state: name, state
    { 190, 191, "d" }, // course and depth reached
    { 195, 198, "d" }, // tube reports
    { 223, 230, "d?" }, // resupply and boat reports: one number or none
};

const char* const c_aNoArguments = "";

// The conversions of a printf format as argument letters; false for one that
// the log never hands (floats, pointers, '*' widths, %n).
bool ConversionLetters(const char* format, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // The test for the terminator is needed because strchr also finds the closing zero of its
        // own string, which would carry p past the end of the format.
        while (*p && std::strchr("-+ #0'", *p))
            ++p;
        // A field wider than a whole log text would only make the formatter
        // count out padding no line can hold.
        auto fieldFits = [&p]() {
            long value = 0;
            // Giving up at the first value above 512 also keeps a long run of digits from
            // overflowing. A width of 512 passes, 513 does not.
            for (; *p >= '0' && *p <= '9'; ++p)
                if ((value = value * 10 + (*p - '0')) > CANNED_TEXT_LENGTH)
                    return false;
            return true;
        };
        if (!fieldFits())
            return false;
        if (*p == '.') {
            ++p;
            if (!fieldFits())
                return false;
        }
        // One test covers a starred width and a starred precision, each of which would take an
        // extra int argument.
        if (*p == '*')
            return false;
        while (*p && std::strchr("hlLqjzt", *p)) {
            // The h forms still receive an int, because short and char arguments are promoted when
            // passed through varargs.
            if (*p != 'h')
                return false; // the arguments are int and char*
            ++p;
        }
        char letter;
        switch (*p) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
            letter = 'd';
            break;
        case 's':
            letter = 's';
            break;
        // A lone percent sign at the end of the text also lands here, on the terminator.
        default:
            return false;
        }
        // Keeps one place for the terminator, so a 32-byte buffer holds up to 31 letters.
        if (n + 1 >= size)
            return false;
        out[n++] = letter;
    }
    out[n] = 0;
    return true;
}

// A plain text that takes the arguments, for a text that did not.
void PlainFormat(int32_t n, const char* arguments, char* out, size_t size)
{
    int len = std::snprintf(out, size, "[%d]", n);
    // For text 113 with "sdd" this builds "[113] %s %d %d". snprintf returns the untruncated
    // length, so the size test has to stop the loop before out + len leaves the buffer.
    for (const char* a = arguments; *a && len >= 0 && size_t(len) < size; ++a) {
        if (*a == '?')
            continue;
        len += std::snprintf(out + len, size - size_t(len), " %s", *a == 's' ? "%s" : "%d");
    }
}

// The unit held by the boat's control goes first; the world's player unit serves only when that is
// missing.
SUnit* PlayerUnit()
{
    if (g_pSubControl && g_pSubControl->m_pUnit)
        return g_pSubControl->m_pUnit;
    return g_pWorld ? g_pWorld->GetPlayerUnit() : nullptr;
}

} // namespace

UStringList& GetCannedList()
{
    if (!s_pCanned)
        s_pCanned = new UStringList;
    return *s_pCanned;
}

void ResetCannedTexts()
{
    GetCannedList().Clear();
}

const char* CannedArguments(int32_t n)
{
    for (const CannedArgs& a : c_aCannedArgs)
        if (n >= a.first && n <= a.last)
            return a.arguments;
    return c_aNoArguments;
}

bool FormatMatchesArguments(const char* format, const char* arguments)
{
    char found[32];
    if (!format || !ConversionLetters(format, found, sizeof found))
        return false;
    // Optional arguments may be left out of the text.
    const char* f = found;
    // Walks both letter strings together. "d?" accepts a format with no conversion or with one
    // number, but not two numbers or a text; leftover letters in found mean the format asks for
    // too much.
    for (const char* a = arguments; *a; ++a) {
        if (a[1] == '?') {
            if (*f == *a)
                ++f;
            ++a;
            continue;
        }
        if (*f != *a)
            return false;
        ++f;
    }
    return *f == 0;
}

int32_t SetCannedTexts(const UStringList& strings)
{
    UStringList& list = GetCannedList();
    list = strings;
    int32_t replaced = 0;
    for (int32_t n = 0; n < list.GetCount(); ++n) {
        const char* args = CannedArguments(n);
        if (FormatMatchesArguments(list.GetString(n), args))
            continue;
        char plain[64];
        PlainFormat(n, args, plain, sizeof plain);
        // Logged before Set, while the list still holds the rejected text.
        LogPrintf("Message log text %d \"%s\" does not take the arguments \"%s\"; \"%s\" stands instead\n", n,
            list.GetString(n), args, plain);
        list.Set(n, plain);
        ++replaced;
    }
    return replaced;
}

const char* CannedText(int32_t n)
{
    const char* text = GetCannedList().GetString(n);
    return text ? text : "";
}

int32_t FormatCanned(char* buffer, size_t size, int32_t n, ...)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = 0;
    const char* format = GetCannedList().GetString(n);
    if (!format)
        return 0;
    va_list args;
    va_start(args, n);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format alone tells vsnprintf which arguments to read, so callers must pass the types
    // listed for n. The result can exceed size when the text was cut short.
    int len = std::vsnprintf(buffer, size, format, args);
#pragma GCC diagnostic pop
    va_end(args);
    return len < 0 ? 0 : len;
}

void FormatPosition(float longitude, float latitude, char* buffer, size_t size)
{
    // Infinity and NaN become 0 because converting them to int is undefined. The sign moves into
    // the letter and minutes are rounded down: a longitude of -30.5 gives 30 degrees, 30 minutes,
    // W.
    auto split = [](float value, char positive, char negative, int* degrees, int* minutes, char* hemisphere) {
        if (!std::isfinite(value))
            value = 0.0f;
        *hemisphere = value < 0.0f ? negative : positive;
        value = std::fabs(value);
        float d = std::floor(value);
        *degrees = int(d);
        *minutes = int(std::floor((value - d) * 60.0f));
    };
    int lonD, lonM, latD, latM;
    char lonH, latH;
    split(longitude, 'E', 'W', &lonD, &lonM, &lonH);
    split(latitude, 'N', 'S', &latD, &latM, &latH);
    // The degree sign is the single Latin-1 byte B0, not a UTF-8 sequence.
    std::snprintf(buffer, size, "%d\xB0%d'%c,%d\xB0%d'%c", lonD, lonM, lonH, latD, latM, latH);
}

void FormatClockTime(float seconds, char* buffer, size_t size)
{
    SDateTime when;
    if (g_pEnviroMgr)
        when = g_pEnviroMgr->m_dateStart;
    // A day has 86400 seconds, so 5400 adds 0.0625 days, an hour and a half. A time that is not
    // finite leaves the start time.
    if (std::isfinite(seconds))
        when.AddDays(double(seconds) / 86400.0);
    std::snprintf(buffer, size, "%02d:%02d", when.m_nHour, when.m_nMinute);
}

const char* UnitTypeText(uint32_t typeCode)
{
    int32_t base;
    switch (typeCode & UNIT_CAT_MASK) {
    case UNIT_CAT_SHIP:
        base = 8;
        break;
    case UNIT_CAT_SUBMARINE:
        base = 25;
        break;
    case UNIT_CAT_AIRCRAFT:
        base = 28;
        break;
    case UNIT_CAT_VEHICLE:
        base = 35;
        break;
    case UNIT_CAT_EMPLACEMENT:
        base = 42;
        break;
    case UNIT_CAT_PERSONNEL:
        base = 50;
        break;
    case UNIT_CAT_ORDNANCE:
        base = 52;
        break;
    default:
        base = -1;
        break;
    }
    // Bits 12 to 21 of the type code count up from the category's first text: a ship with 3 there
    // reads text 11. An unlisted category reads text 1 whatever those bits hold.
    int32_t n = base + int32_t((typeCode >> 12) & 0x3FF);
    return CannedText(n == -1 || base < 0 ? 1 : n);
}

const char* UnitTypeTextOfUnit(const SUnit* unit)
{
    return unit ? UnitTypeText(unit->GetType()) : CannedText(1);
}

const char* CategoryText(uint32_t category)
{
    switch (category) {
    case UNIT_CAT_SHIP:
        // Ships use 11 here, not the 8 that UnitTypeText counts from; the other categories use the
        // same number in both.
        return CannedText(11);
    case UNIT_CAT_SUBMARINE:
        return CannedText(25);
    case UNIT_CAT_AIRCRAFT:
        return CannedText(28);
    case UNIT_CAT_VEHICLE:
        return CannedText(35);
    case UNIT_CAT_EMPLACEMENT:
        return CannedText(42);
    case UNIT_CAT_PERSONNEL:
        return CannedText(50);
    case UNIT_CAT_ORDNANCE:
        return CannedText(52);
    default:
        return CannedText(1);
    }
}

const char* AlignmentText(const SUnit* unit)
{
    // The side must be in range before the alignment is asked for; otherwise text 59 serves, as
    // for an alignment other than 0 or 1.
    if (!unit || unit->GetSide() < 0 || unit->GetSide() >= WORLD_SIDE_MAX)
        return CannedText(59);
    int32_t alignment = unit->GetAlignment();
    return CannedText(alignment == 1 ? 58 : (alignment == 0 ? 60 : 59));
}

const char* NationTextOfName(const char* nation)
{
    // The nation's name among the canned texts, by nation number.
    static const int32_t c_aNationTexts[17]
        = { 1, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 231, 232 };
    // The index is used as it comes, so NationOfOrigin has to return 0 to 16. Number 1 reads text
    // 173, 15 reads 231.
    return CannedText(c_aNationTexts[CUnitDB::NationOfOrigin(nation)]);
}

const char* NationText(const SUnit* unit)
{
    return NationTextOfName(unit ? unit->m_szOrigin : nullptr);
}

const char* SightingKindText(int32_t kind)
{
    return CannedText(127 + kind);
}

const char* SubSystemName(int32_t eSys)
{
    // System 2 reads text 135. A 1 would reach text 134, which is the state format and takes two
    // arguments.
    if (eSys < 2)
        FatalError(-1, "eSys < SUB_SYS_DIESEL_PORT", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return CannedText(133 + eSys);
}

const char* ContactSideText(const SContact* contact)
{
    if (contact && (contact->m_uFlags & 0x1) && contact->GetUnit())
        return AlignmentText(contact->GetUnit());
    return CannedText(57);
}

const char* ContactNationText(const SContact* contact)
{
    if (contact && (contact->m_uFlags & 0x2) && contact->GetUnit())
        return NationText(contact->GetUnit());
    return CannedText(0);
}

const char* ContactTypeText(const SContact* contact)
{
    if (contact && (contact->m_uFlags & 0x4) && contact->GetUnit())
        return UnitTypeTextOfUnit(contact->GetUnit());
    return CannedText(1);
}

void ContactDescription(const SContact* contact, char* buffer, size_t size)
{
    // A known nation takes the place of the side; the type is added on its own flag, so it can be
    // unknown beside either.
    const char* first
        = (contact && (contact->m_uFlags & 0x2)) ? ContactNationText(contact) : ContactSideText(contact);
    std::snprintf(buffer, size, "%s %s", first, ContactTypeText(contact));
}

int32_t BearingDegrees(float radians)
{
    if (!std::isfinite(radians))
        return 0;
    // Rounds to the nearest 5 degrees for bearings from 0 to a full turn: 57.3 gives 11.96, cut to
    // 11, so 55. 358 rounds up to 360, which the next line folds to 0.
    int32_t degrees = int32_t(std::trunc(radians * 180.0f / 3.141593f * 0.2f + 0.5f)) * 5;
    return degrees == 360 ? 0 : degrees;
}

int32_t ContactBearing(SContact* contact, bool relative)
{
    SUnit* player = PlayerUnit();
    SObject* body = player ? player->GetPhysicsObject() : nullptr;
    // This 0 looks the same to the caller as a real bearing of 0.
    if (!contact || !body)
        return 0;
    float bearing = 0.0f, err = 0.0f;
    contact->GetBearing(&bearing, &err, body->GetGeoPosition(true));
    if (relative) {
        constexpr float TWO_PI = 6.283185f;
        float x = bearing - body->GetHeading(true);
        // Subtracting the floor brings negative differences into one turn as well: bearing 0.5
        // with heading 1.0 gives -0.5, then 5.783, which is reported as 330.
        bearing = x - std::floor(x / TWO_PI) * TWO_PI;
    }
    return BearingDegrees(bearing);
}
