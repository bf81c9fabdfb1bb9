// The orders a scenario writes for its groups ("Order<i>.<j>") and the orders
// the side's doctrine chooses, turned into order nodes.

#include "ai/AIKeywords.h"
#include "ai/AIOrderFactory.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Reads 0 while there is no world, so a limit built from it is then just the duration itself.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// The items of one mission order, read through the profile's list readers.
// Next() is the item after the last one the order tried to read, where the
// two optional times begin.
class OrderItems
{
public:
    // Keeps both pointers without copying, so the profile and the text must outlive the reader;
    // ParseOrder holds both for as long as it parses.
    OrderItems(UProfile* profile, const char* text)
        : m_profile(profile)
        , m_text(text)
    {
    }
    // The index is noted before the read, so an item that is missing still moves the place where
    // the optional times are looked for.
    bool Int(int index, int* out)
    {
        Tried(index);
        return m_profile->GetListInt(m_text, index, out);
    }
    // Reads into a copy of the caller's default. A number that is not finite leaves that default
    // in place but still returns true, so callers that require the item count it as present.
    bool Float(int index, float* out)
    {
        Tried(index);
        float f = *out;
        if (!m_profile->GetListFloat(m_text, index, &f))
            return false;
        if (std::isfinite(f))
            *out = f;
        return true;
    }
    // Doubles are kept as floats.
    bool Double(int index, float* out)
    {
        Tried(index);
        double d = *out;
        if (!m_profile->GetListDouble(m_text, index, &d))
            return false;
        // The bound lies just under the largest float, about 3.4e38, so the narrowing cast stays
        // in range. Larger or non-finite numbers keep the default and still count as read.
        if (std::isfinite(d) && std::fabs(d) < 3.0e38)
            *out = (float)d;
        return true;
    }
    bool Word(int index, char* out, int size)
    {
        Tried(index);
        // The buffer is emptied first, so it holds a valid string even before the profile writes
        // to it.
        out[0] = 0;
        return m_profile->GetListItem(m_text, index, out, size);
    }
    // The keyword code of a word item; -1 when absent or unknown.
    int32_t Code(int index, const AIKeyword* table)
    {
        char word[64];
        if (!Word(index, word, (int)sizeof word))
            return -1;
        // Trim may return a pointer past the start of word, so the result is only good while this
        // local buffer lives.
        return LookupKeyword(table, Trim(word));
    }
    int Next() const { return m_next; }
    // Works in place: the tail is cut by writing zeros and the head is skipped by moving the
    // pointer, so " DB \r" comes back as "DB". The caller must use the returned pointer, not the
    // buffer's start.
    static char* Trim(char* s)
    {
        while (*s == ' ' || *s == '\t')
            ++s;
        size_t n = std::strlen(s);
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r'))
            s[--n] = 0;
        return s;
    }

private:
    // Keeps the highest index seen plus one, so neither the order of the reads nor reading an item
    // twice matters. ParseSpeed may read item 2 as a word and again as a number, and Next() is
    // still 3.
    void Tried(int index)
    {
        if (index + 1 > m_next)
            m_next = index + 1;
    }
    UProfile* m_profile;
    const char* m_text;
    // Starts at 1 because item 0 is the order's keyword; a kind that reads no items of its own has
    // its times at items 1 and 2.
    int m_next = 1;
};

// Unlike the builders declared in the header, this returns null when memory runs out, so each
// caller tests the result before filling it.
AIOrder* NewPlain(uint32_t kind)
{
    AIOrder* o = new (std::nothrow) AIOrder();
    if (!o)
        return nullptr;
    o->m_eOrder = kind;
    return o;
}

// Sets no kind itself and neither do its callers here; m_eOrder is left to the constructor of T.
// Null when memory runs out.
template <class T> T* NewOf()
{
    return new (std::nothrow) T();
}

// Missing coordinates stay 0 and the order is still made; the radius is fixed at 500 for both
// waypoint kinds.
AIOrder* ParseWaypoint(OrderItems& items, bool second)
{
    float lon = 0.0f, lat = 0.0f;
    items.Float(1, &lon);
    items.Float(2, &lat);
    return second ? NewWaypoint2Order(lon, lat, 500.0f) : NewWaypointOrder(lon, lat, 500.0f);
}

AIOrder* ParseLoopPatrol(OrderItems& items)
{
    int step = 0, loops = -1;
    if (!items.Int(1, &step))
        return nullptr;
    items.Int(2, &loops);
    AIOrder* o = NewPlain(AI_ORDER_LOOP_PATROL);
    if (o) {
        // The step is stored one lower than written: 3 in the scenario becomes 2 here. The step is
        // required, while a missing loop count stays -1.
        o->m_nValue1 = step - 1;
        o->m_nValue2 = loops;
    }
    return o;
}

// Refuses the order when the formation word is unknown or either number is absent, since no
// default is offered for them.
AIOrder* ParseFormation(OrderItems& items)
{
    const int32_t formation = items.Code(1, g_aFormations);
    float spacing = 0.0f;
    int guide = 0;
    const bool haveSpacing = items.Float(2, &spacing);
    const bool haveGuide = items.Int(3, &guide);
    if (formation < 0 || !haveSpacing || !haveGuide)
        return nullptr;
    return NewFormationOrder(formation, spacing, guide);
}

AIOrder* ParseFormPos(OrderItems& items)
{
    int first = 0, second = 0;
    float b = 0.0f, c = 0.0f;
    // Every field is read, whichever are missing.
    const bool haveFirst = items.Int(1, &first);
    const bool haveSecond = items.Int(2, &second);
    const bool haveB = items.Float(3, &b);
    const bool haveC = items.Float(4, &c);
    if (!(haveFirst && haveSecond && haveB && haveC))
        return nullptr;
    AIOrder* o = NewPlain(AI_ORDER_FORM_POS);
    if (o) {
        // Unsigned arithmetic keeps a large second number from overflowing a signed int. First 3
        // and second 2 give 2 x 65536 + 3 = 131075.
        o->m_nValue1 = (int32_t)((uint32_t)second * 65536u + (uint32_t)first);
        o->SetFloat2(b);
        o->SetFloat3(c);
    }
    return o;
}

// The first item selects the layout. Mode 1 puts a telegraph code in value 2, mode 2 puts a float
// speed there, and otherwise item 1 is read again as a plain number for value 1. That last form
// never asks for item 2, so its optional times begin at item 2 rather than 3.
AIOrder* ParseSpeed(OrderItems& items)
{
    AIOrder* o = NewPlain(AI_ORDER_SPEED);
    if (!o)
        return nullptr;
    const int32_t mode = items.Code(1, g_aSpeedModes);
    if (mode == 1) {
        o->m_nValue1 = 1;
        int32_t code = items.Code(2, g_aTelegraphOrders);
        // Not a known telegraph word, so the same item is tried as a number; with neither present
        // the code is 0.
        if (code < 0) {
            int n = 0;
            items.Int(2, &n);
            code = n;
        }
        o->m_nValue2 = code;
    } else if (mode == 2) {
        float speed = 0.0f;
        items.Float(2, &speed);
        o->m_nValue1 = 2;
        o->SetFloat2(speed);
    } else {
        int n = 0;
        items.Int(1, &n);
        o->m_nValue1 = n;
        o->m_nValue2 = 0;
    }
    return o;
}

AIOrder* ParseCourse(OrderItems& items)
{
    int degrees = 0;
    items.Int(1, &degrees);
    // Whole degrees in the scenario become radians in the order: 90 gives about 1.5708.
    return NewCourseOrder((float)degrees * 3.141593f / 180.0f);
}

AIOrder* ParseEmcon(OrderItems& items)
{
    AIOrder* o = NewPlain(AI_ORDER_SENSOR);
    if (!o)
        return nullptr;
    // An unknown or missing mode word is stored as -1 and does not refuse the order. Value 2 is
    // written only when a second word is present.
    o->m_nValue1 = items.Code(1, g_aEmconModes);
    char word[64];
    if (items.Word(2, word, (int)sizeof word))
        o->m_nValue2 = LookupKeyword(g_aSensorKinds, OrderItems::Trim(word));
    return o;
}

// Altitude and depth share one layout: the float in value 1 and the mode number in value 2, each 0
// when missing.
AIOrder* ParseAltitudeDepth(OrderItems& items, uint32_t kind)
{
    float value = 0.0f;
    int mode = 0;
    items.Float(1, &value);
    items.Int(2, &mode);
    AIOrder* o = NewPlain(kind);
    if (o) {
        o->SetFloat1(value);
        o->m_nValue2 = mode;
    }
    return o;
}

// Up to three floats into the value words of a new order.
AIOrder* ParseThreeFloats(OrderItems& items, AIOrder* o)
{
    // Callers allocate the order in the call itself, so a failed allocation arrives here as null
    // and is passed on.
    if (!o)
        return nullptr;
    float v[3] = { 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 3; ++i)
        items.Float(i + 1, &v[i]);
    o->SetFloat1(v[0]);
    o->SetFloat2(v[1]);
    o->SetFloat3(v[2]);
    return o;
}

// Two 16-bit numbers packed as second x 65536 + first; set only when the
// second is present.
void PackPair(OrderItems& items, int firstItem, intptr_t* word)
{
    int first = 0, second = 0;
    items.Int(firstItem, &first);
    if (items.Int(firstItem + 1, &second))
        *word = (int32_t)((uint32_t)second * 65536u + (uint32_t)first);
}

// Items 1 and 2 pack into value 1, items 3 and 4 into value 2. Both pairs are always tried, so the
// optional times begin at item 5 even when a pair is missing.
AIOrder* ParseProfile(OrderItems& items)
{
    AIOrder* o = NewPlain(AI_ORDER_PROFILE);
    if (!o)
        return nullptr;
    PackPair(items, 1, &o->m_nValue1);
    PackPair(items, 3, &o->m_nValue2);
    return o;
}

AIOrder* ParseForm2Pos(OrderItems& items)
{
    float a = 0.0f, b = 0.0f;
    items.Float(1, &a);
    items.Float(2, &b);
    return NewForm2PosOrder(a, b);
}

AIOrder* ParseOneInt(OrderItems& items, uint32_t kind)
{
    int a = 0;
    items.Int(1, &a);
    AIOrder* o = NewPlain(kind);
    if (o)
        o->m_nValue1 = a;
    return o;
}

// The words are stored in another order than written: item 3 goes to value 1, and the coordinates
// in items 1 and 2 go to values 2 and 3. ParseReturnTo keeps the same layout with 0 in value 1.
AIOrder* ParseLand(OrderItems& items)
{
    float lon = 0.0f, lat = 0.0f;
    int a = 0;
    items.Double(1, &lon);
    items.Double(2, &lat);
    items.Int(3, &a);
    AIOrder* o = NewPlain(AI_ORDER_LAND);
    if (o) {
        o->m_nValue1 = a;
        o->SetFloat2(lon);
        o->SetFloat3(lat);
    }
    return o;
}

AIOrder* ParseReturnTo(OrderItems& items)
{
    float lon = 0.0f, lat = 0.0f;
    items.Double(1, &lon);
    items.Double(2, &lat);
    AIOrder* o = NewPlain(AI_ORDER_RETURN_TO);
    if (o) {
        o->m_nValue1 = 0;
        o->SetFloat2(lon);
        o->SetFloat3(lat);
    }
    return o;
}

AIOrder* ParseAttack(OrderItems& items)
{
    int target = 0;
    items.Int(1, &target);
    const int32_t battery = items.Code(2, g_aBatteries);
    char source[64];
    // The comparison is exact and case-sensitive after trimming; a missing or different third word
    // gives false. Item 3 counts as tried either way, so the times begin at item 4.
    const bool database
        = items.Word(3, source, (int)sizeof source) && std::strcmp(OrderItems::Trim(source), "DB") == 0;
    return NewAttackOrder(target, battery, database);
}

// Reads five words, one per field. Tables and fields are paired by index and follow the order of
// the items, so the two arrays must be changed together.
AIOrder* ParseROE(OrderItems& items)
{
    AIOrderROE* o = NewOf<AIOrderROE>();
    if (!o)
        return nullptr;
    const AIKeyword* tables[5]
        = { g_aTargetClasses, g_aEngagementLevels, g_aObjectives, g_aMovementModes, g_aInitiativeLevels };
    uint32_t* fields[5]
        = { &o->m_uTargetClass, &o->m_uEngagement, &o->m_uObjective, &o->m_uSpeedMode, &o->m_uInitiative };
    for (int i = 0; i < 5; ++i) {
        const int32_t code = items.Code(i + 1, tables[i]);
        // A word the table does not know leaves the value unset.
        if (code > 0)
            *fields[i] = (uint32_t)code;
    }
    return o;
}

// Copies the bit pattern instead of converting the number, so a float can travel through an
// integer parameter unchanged: 1.0 becomes 0x3F800000, not 1. The memcpy avoids reading a float
// through an int pointer.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The first four items are floats passed on as raw bits, the last two plain integers. A missing
// item 6 means 3, not 0.
AIOrder* ParseUnitInfo(OrderItems& items)
{
    float f[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
        items.Float(i + 1, &f[i]);
    int w5 = 0, w6 = 3;
    items.Int(5, &w5);
    items.Int(6, &w6);
    return NewUnitInfoOrder(FloatBits(f[0]), FloatBits(f[1]), FloatBits(f[2]), FloatBits(f[3]), w5, w6);
}

AIOrder* ParsePicketLine(OrderItems& items)
{
    float f[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < 4; ++i)
        items.Float(i + 1, &f[i]);
    float hours = 0.0f, start = 0.0f;
    items.Float(5, &hours);
    items.Float(6, &start);
    // The result is used without a null test because this builder treats running out of memory as
    // fatal.
    AIOrderPicketLine* o = NewPicketLineOrder();
    // Items 2 and 3 change places: the extra words hold items 1, 3, 2, 4 in that order.
    o->m_aExtra[0] = f[0];
    o->m_aExtra[1] = f[2];
    o->m_aExtra[2] = f[1];
    o->m_aExtra[3] = f[3];
    o->m_fStartTime = start;
    // Hours become seconds, so 2 gives 7200; zero, negative or missing hours give -1. Items 5 and
    // 6 belong to this order, so the general times in ParseOrder are items 7 and 8 and, when
    // present, replace these two.
    o->m_fTimeLimit = hours > 0.0f ? hours * 3600.0f : -1.0f;
    return o;
}

} // namespace

// Looks up the text, picks a parser by the keyword in item 0, and then adds the optional times.
// The parsers only have to read their own items through OrderItems, because that is how the place
// of the times is found. The caller receives the new order.
AIOrder* ParseOrder(UProfile* profile, const char* section, int i, int j)
{
    if (!profile || !section)
        return nullptr;
    char key[32];
    std::snprintf(key, sizeof key, "Order%d.%d", i, j);
    char text[PROFILE_VALUE_LENGTH];
    // An empty value is treated like a missing key.
    if (!profile->GetString(section, key, text, "", (int)sizeof text) || !text[0])
        return nullptr;
    OrderItems items(profile, text);
    char word[64];
    if (!items.Word(0, word, (int)sizeof word))
        return nullptr;
    // An unknown keyword gives a code that no case matches, so the default branch returns null.
    const int32_t kind = LookupKeyword(g_aOrderKinds, OrderItems::Trim(word));
    AIOrder* o = nullptr;
    switch (kind) {
    case AI_ORDER_WAYPT:
    case AI_ORDER_WAYPT2:
        o = ParseWaypoint(items, kind == AI_ORDER_WAYPT2);
        break;
    case AI_ORDER_LOOP_PATROL:
        o = ParseLoopPatrol(items);
        break;
    case AI_ORDER_FORMATION:
        o = ParseFormation(items);
        break;
    case AI_ORDER_FORM_POS:
        o = ParseFormPos(items);
        break;
    case AI_ORDER_SPEED:
        o = ParseSpeed(items);
        break;
    case AI_ORDER_COURSE:
        o = ParseCourse(items);
        break;
    case AI_ORDER_SENSOR:
        o = ParseEmcon(items);
        break;
    case AI_ORDER_ALTITUDE:
    case AI_ORDER_DEPTH:
        o = ParseAltitudeDepth(items, (uint32_t)kind);
        break;
    case AI_ORDER_PATROL:
        o = ParseThreeFloats(items, NewPlain(AI_ORDER_PATROL));
        break;
    case AI_ORDER_PROFILE:
        o = ParseProfile(items);
        break;
    case AI_ORDER_FORM2_POS:
        o = ParseForm2Pos(items);
        break;
    case AI_ORDER_DETACH:
    case AI_ORDER_ATTACH:
    case AI_ORDER_WAIT_DETACH:
        o = ParseOneInt(items, (uint32_t)kind);
        break;
    case AI_ORDER_LAND:
        o = ParseLand(items);
        break;
    case AI_ORDER_RETURN_TO:
        o = ParseReturnTo(items);
        break;
    case AI_ORDER_KAMIKAZE:
    case AI_ORDER_BOMB_HIGH:
    case AI_ORDER_BOMB_LOW:
    case AI_ORDER_BOMB_DC:
        o = NewPlain((uint32_t)kind);
        break;
    case AI_ORDER_ATTACK:
        o = ParseAttack(items);
        break;
    case AI_ORDER_ROE:
        o = ParseROE(items);
        break;
    case AI_ORDER_UNIT_INFO:
        o = ParseUnitInfo(items);
        break;
    case AI_ORDER_PICKET_LINE:
        o = ParsePicketLine(items);
        break;
    case AI_ORDER_LOITER:
        o = ParseThreeFloats(items, NewOf<AIOrderLoiter>());
        break;
    default:
        return nullptr;
    }
    if (!o)
        return nullptr;
    // Two optional whole numbers after the order's own items: the time
    // limit, then the start time (neither makes the order time limited).
    const int tail = items.Next();
    // The place depends on the items tried, not on those present: a course order tries only item
    // 1, so its limit is item 2 and its start item 3. Each time is written only when present, so
    // values set by the kind's own parser otherwise survive.
    int limit = 0, start = 0;
    if (items.Int(tail, &limit))
        o->m_fTimeLimit = (float)limit;
    if (items.Int(tail + 1, &start))
        o->m_fStartTime = (float)start;
    return o;
}

// ---------------------------------------------------------------- doctrine

namespace {

// Action kinds (the codes of the action-kind keywords).
enum : int32_t {
    ACT_COURSE = 1,
    ACT_SPEED = 2,
    ACT_FORMATION = 3,
    ACT_MAIN_BATTERY = 4,
    ACT_SEC_BATTERY = 5,
    ACT_TORP_BATTERY = 6,
    ACT_DEPTH_CHARGE = 7,
    ACT_COMM = 8,
    ACT_EMCON = 9,
    ACT_ROE_INITIATIVE = 10,
    ACT_COND_RANGE_LESS = 11,
    ACT_SHADOW = 12,
    ACT_DEPTH_CHARGE_RUN = 13,
    ACT_PATTERN = 14,
    ACT_ALTITUDE = 15,
    ACT_DEPTH = 16,
    ACT_REPORT_EVERY = 17,
    ACT_COND_TIME_AFTER = 18,
    ACT_ENGAGE_RANGE = 19,
    ACT_ENGAGE_PARMS = 20,
    ACT_REPORT_CONTACT = 21,
    ACT_INTERCEPT = 22,
    ACT_INITIATE_ASW = 23,
    ACT_WATCH_CONTACT = 24,
    ACT_TRACK = 25,
    ACT_PROSECUTE_SUB = 26,
    ACT_DD_MAJOR_ATTACK1 = 27,
    ACT_DIVE_BOMB_1 = 28,
    ACT_HLB_BOMB_1 = 29,
    ACT_TB_BOMB_1 = 30,
    ACT_STRAFE_1 = 31,
    ACT_CONDP_ETA_LESS = 32,
    ACT_CONDP_ETA_BY = 33,
    ACT_CONDP_INT_POSS = 34,
    ACT_CONDP_ASW_GROUP_AVAIL = 35,
    ACT_CHANGE_ACTION = 36,
    ACT_CHANGE_SUBACTION = 37,
    ACT_CANCEL = 38,
    ACT_MERCH_ILLUM = 39,
    ACT_TURN_FROM_THREAT = 40,
    ACT_FORMATION_CHAOS = 41,
    // Code 42 has no name here; ResolveDoctrineAction makes no order for it.
    ACT_BLOCK = 43,
    ACT_NO_ACTION = 44,
};

// Action parameters (the codes of the action-parameter keywords; the
// numbers without a word are written as numbers).
enum : int32_t {
    PAR_OFF_CONTACT_LEFT = 1,
    PAR_OFF_CONTACT_RIGHT = 2,
    PAR_PERP_CONTACT_LEFT = 3,
    PAR_PERP_CONTACT_RIGHT = 4,
    PAR_AWAY_CONTACT = 6,
    PAR_INTERCEPT_CONTACT = 7,
    PAR_CONTACT_LOC = 8,
    PAR_BY_COMPOSITION = 10,
    PAR_CHOOSE_90 = 11,
    PAR_RETIRE = 12,
    PAR_SIMPLE = 14,
    PAR_DIVE_BOMB1 = 15,
    PAR_DIVE_BOMB2 = 16,
    PAR_TORP_BOMB = 17,
    PAR_TORPEDO = 18,
    // The six range codes from here to PAR_RANGE_6 must stay consecutive and in this order,
    // because ResolveBattery subtracts PAR_RANGE13 from them to index a table.
    PAR_RANGE13 = 19,
    PAR_RANGE23 = 20,
    PAR_RANGE12 = 21,
    PAR_RANGE75 = 22,
    PAR_RANGE90 = 23,
    PAR_RANGE_6 = 24,
    PAR_LAUNCH_UNMASKED = 25,
    PAR_ASSIGN_TGTS = 26,
    PAR_LOCKDOWN = 27,
    PAR_FLANK = 28,
    PAR_FULL = 29,
    PAR_TWO_THIRDS = 30,
    PAR_ONE_THIRD = 31,
    PAR_SPEED_32 = 32,
    PAR_RUN_QUIET = 33,
    PAR_SPEED_34 = 34,
    PAR_FULL_REPORT = 35,
    PAR_TIGHT_REPORT = 36,
    PAR_RADIO_SILENT = 37,
    PAR_INITIATIVE_NONE = 40,
    PAR_INITIATIVE_PERM = 41,
    PAR_INITIATIVE_FULL = 42,
    PAR_SURFACE = 47,
    PAR_PERISCOPE = 48,
};

// Flag bits at the top of an action's first parameter, above the 24 bits that hold its code or
// number. ResolveDoctrineAction masks them off before comparing with the codes above.
constexpr uint32_t PARAM_NEW_TREE = 0x80000000u;
constexpr uint32_t PARAM_NUMBER = 0x40000000u;
constexpr uint32_t PARAM_TRUE = 0x10000000u;

// Compositions whose attack courses differ.
constexpr uint32_t COMP_TB_GROUP = 0xA0000010u;
constexpr uint32_t COMP_DB_GROUP = 0xA0000012u;
constexpr uint32_t COMP_HLB_GROUP = 0xA0000014u;
constexpr uint32_t COMP_FF_GROUP = 0xA0000016u;
// A single bit tested with a mask, not a whole code. The four group codes above contain it too, so
// they also count as aircraft when a default formation spacing is chosen.
constexpr uint32_t COMP_AIRCRAFT = 0x20000000u;

// Gives the order its own copy, because the record it comes from is freed once the action is
// resolved. The memory comes from malloc, matching the std::free used for value 1. Returns 0 on
// failure; the caller must set ORDER_OWNS_VALUE1 on success.
intptr_t OwnedSnapshot(const AIContactSnapshot& from)
{
    AIContactSnapshot* s = (AIContactSnapshot*)std::malloc(sizeof(AIContactSnapshot));
    if (!s)
        return 0;
    *s = from;
    return (intptr_t)s;
}

// Angles of a course action, in radians off the contact's bearing.
float CourseAngle(int32_t p)
{
    switch (p) {
    case PAR_OFF_CONTACT_LEFT:
        return 0.2618f;
    case PAR_OFF_CONTACT_RIGHT:
        return -0.2618f;
    case PAR_PERP_CONTACT_LEFT:
        return 1.5708f;
    case PAR_PERP_CONTACT_RIGHT:
        return -1.5708f;
    case PAR_AWAY_CONTACT:
    case PAR_RETIRE:
        return 3.14159f;
    default:
        // Parameters without an angle of their own, intercept among them, get 0, the bearing
        // itself.
        return 0.0f;
    }
}

// The message a composition answers a course-by-composition action with.
int32_t CourseMessage(uint32_t composition)
{
    switch (composition) {
    case COMP_TB_GROUP:
        return 4033;
    case COMP_DB_GROUP:
        return 4030;
    case COMP_HLB_GROUP:
        return 4032;
    case COMP_FF_GROUP:
        return 4034;
    default:
        return 0;
    }
}

// Makes one of two orders. A contact location becomes kind 213 with an owned snapshot; the rest
// become kind 203 with the target's id, an angle and a message number, which is 0 when the
// parameter calls for none. A failed snapshot shows as kind 213 with value 1 at 0, which the
// caller must check.
void ResolveCourse(
    AIOrder* o, int32_t p, int32_t target, const AIContactSnapshot& snapshot, uint32_t composition)
{
    o->m_uFlags |= ORDER_FLAG_DOCTRINE;
    if (p == PAR_CONTACT_LOC) {
        o->m_eOrder = 213;
        o->m_nValue1 = OwnedSnapshot(snapshot);
        if (o->m_nValue1)
            o->m_uFlags |= ORDER_OWNS_VALUE1;
        return;
    }
    o->m_eOrder = 203;
    o->m_nValue1 = target;
    // The angle is kept as a whole number of ten-thousandths of a radian: 0.2618 is stored as 2618
    // and 3.14159 as 31416. Rounding rather than truncating absorbs the float's small error.
    o->m_nValue2 = (int32_t)std::lround(10000.0 * (double)CourseAngle(p));
    o->m_nValue3 = 0;
    if (p == PAR_INTERCEPT_CONTACT)
        o->m_nValue3 = 4028;
    else if (p == PAR_CHOOSE_90)
        o->m_nValue3 = 4036;
    else if (p == PAR_BY_COMPOSITION)
        o->m_nValue3 = CourseMessage(composition);
}

void ResolveSpeed(AIOrder* o, int32_t p)
{
    o->m_eOrder = AI_ORDER_SPEED;
    o->m_uFlags |= ORDER_FLAG_DOCTRINE;
    struct Row
    {
        int32_t p, a, b;
    };
    // Each row maps a parameter to values 1 and 2. Rows with 1 in value 1 use the same telegraph
    // layout as ParseSpeed, so PAR_FLANK gives 1 and 5.
    static const Row rows[] = { { PAR_FLANK, 1, 5 }, { PAR_FULL, 1, 4 }, { PAR_TWO_THIRDS, 1, 3 },
        { PAR_ONE_THIRD, 1, 2 }, { PAR_SPEED_32, 1, 0 }, { PAR_RUN_QUIET, 3, 0 }, { PAR_SPEED_34, 4, 0 } };
    // A parameter not in the table leaves both values at 0, and the speed order is still made.
    o->m_nValue1 = o->m_nValue2 = 0;
    for (const Row& r : rows)
        if (r.p == p) {
            o->m_nValue1 = r.a;
            o->m_nValue2 = r.b;
        }
}

// Value 1 is the battery, value 2 the sort of instruction and value 3 its detail. Takes the whole
// first parameter besides p because the lockdown switch sits in a flag bit that p no longer has.
// An unlisted p leaves values 2 and 3 at 0.
void ResolveBattery(AIOrder* o, int32_t action, int32_t p, uint32_t param1)
{
    o->m_eOrder = 204;
    o->m_nValue1 = action == ACT_MAIN_BATTERY ? 1 : action == ACT_TORP_BATTERY ? 4 : 5;
    o->m_nValue2 = o->m_nValue3 = 0;
    switch (p) {
    case PAR_RANGE13:
    case PAR_RANGE23:
    case PAR_RANGE12:
    case PAR_RANGE75:
    case PAR_RANGE90:
    case PAR_RANGE_6: {
        // The stored codes do not follow the parameter order: PAR_RANGE23 is 20, so index 1 gives
        // 3, while PAR_RANGE12 at index 2 gives 2. The case labels keep the index within 0 to 5.
        static const int32_t range[] = { 1, 3, 2, 4, 5, 6 };
        o->m_nValue2 = 1;
        o->m_nValue3 = range[p - PAR_RANGE13];
        break;
    }
    case PAR_LAUNCH_UNMASKED:
        o->m_nValue2 = 2;
        o->m_uFlags &= ~ORDER_AUTO_COMPLETE;
        break;
    case PAR_ASSIGN_TGTS:
        o->m_nValue2 = 3;
        break;
    case PAR_LOCKDOWN:
        o->m_nValue2 = 4;
        o->m_nValue3 = (param1 & PARAM_TRUE) ? 1 : 0;
        break;
    default:
        break;
    }
}

// Kinds 4, 6 and 7 map to 2, 4 and 5 for both callers. With keepOthers, 5 becomes 3 and unlisted
// kinds pass through unchanged; without it, all of those become 0.
int32_t MapBatteryKind(int32_t kind, bool keepOthers)
{
    switch (kind) {
    case 4:
        return 2;
    case 5:
        return keepOthers ? 3 : 0;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return keepOthers ? kind : 0;
    }
}

// Each mode is a separate bit; a parameter not listed falls back to 0x100.
int32_t InterceptMode(int32_t p)
{
    switch (p) {
    case PAR_SIMPLE:
        return 0x8000;
    case PAR_DIVE_BOMB1:
        return 0x400;
    case PAR_DIVE_BOMB2:
        return 0x800;
    case PAR_TORP_BOMB:
        return 0x2000;
    case PAR_TORPEDO:
        return 0x200;
    default:
        return 0x100;
    }
}

} // namespace

// Builds the new order completely before touching the holder, so each path that returns null
// leaves the holder and its record intact and newTree unwritten. On success the caller receives
// the new order, and the holder's record is freed.
AIOrder* ResolveDoctrineAction(AIOrder* holder, uint32_t composition, bool* newTree)
{
    if (!holder || holder->m_eOrder != AI_ORDER_DOCTRINE_ACTION || !holder->m_nValue1)
        return nullptr;
    // Refers to the holder's own memory, so everything needed from r must be read before the free
    // near the end.
    const AIDoctrineActionRecord& r = *(const AIDoctrineActionRecord*)holder->m_nValue1;
    const uint32_t param1 = (uint32_t)r.nParam1;
    // Splits the parameter into its value and its flags: 0x4000012C means the number 300, while a
    // clear number bit means p is a keyword code.
    const int32_t p = (int32_t)(param1 & 0x00FFFFFFu);
    const bool number = (param1 & PARAM_NUMBER) != 0;
    const int32_t target = r.target.nTargetId;
    const int32_t param2 = r.nParam2;

    AIOrder* o = nullptr;
    // Initiative needs the larger order type, so the node is chosen before the switch, whose case
    // for this action then has nothing left to do.
    if (r.nActionKind == ACT_ROE_INITIATIVE) {
        AIOrderROE* roe = new (std::nothrow) AIOrderROE();
        if (roe) {
            // The codes run opposite to the parameters: full is 1, permission 2, none 3; anything
            // else is 0.
            roe->m_uInitiative = p == PAR_INITIATIVE_NONE ? 3
                : p == PAR_INITIATIVE_PERM                ? 2
                : p == PAR_INITIATIVE_FULL                ? 1
                                                          : 0;
        }
        o = roe;
    } else {
        o = NewPlain(0);
    }
    if (!o)
        return nullptr;

    switch (r.nActionKind) {
    case ACT_COURSE:
        ResolveCourse(o, p, target, r.target, composition);
        // The snapshot could not be allocated. The half-made order is dropped and the holder stays
        // as it was, so the action is not lost.
        if (o->m_eOrder == 213 && !o->m_nValue1) {
            delete o;
            return nullptr;
        }
        break;
    case ACT_SPEED:
        ResolveSpeed(o, p);
        break;
    case ACT_FORMATION:
        o->m_eOrder = AI_ORDER_FORMATION;
        o->m_nValue1 = p;
        // A spacing given in the second parameter wins; 0 means the default, 60 for compositions
        // with the aircraft bit and 1200 for the others.
        o->SetFloat2(param2 != 0 ? (float)param2 : ((composition & COMP_AIRCRAFT) ? 60.0f : 1200.0f));
        break;
    case ACT_MAIN_BATTERY:
    case ACT_TORP_BATTERY:
    case ACT_DEPTH_CHARGE:
        ResolveBattery(o, r.nActionKind, p, param1);
        break;
    case ACT_COMM:
        o->m_eOrder = AI_ORDER_COMM;
        o->m_uFlags |= ORDER_FLAG_DOCTRINE;
        o->m_nValue1 = p == PAR_FULL_REPORT ? 1 : p == PAR_TIGHT_REPORT ? 2 : p == PAR_RADIO_SILENT ? 3 : 0;
        break;
    case ACT_ROE_INITIATIVE:
        break;
    case ACT_COND_RANGE_LESS:
        o->m_eOrder = 205;
        o->m_nValue1 = p;
        o->m_nValue2 = param2;
        // Records how to read value 1: 0 when it is a plain number, 1 when it is a parameter code.
        o->m_nValue3 = number ? 0 : 1;
        break;
    case ACT_SHADOW:
        o->m_eOrder = 206;
        o->m_nValue1 = target;
        o->m_nValue2 = p;
        break;
    case ACT_DEPTH_CHARGE_RUN:
        o->m_eOrder = 207;
        o->m_nValue1 = target;
        break;
    case ACT_ALTITUDE:
        o->m_eOrder = AI_ORDER_ALTITUDE;
        o->m_uFlags |= ORDER_FLAG_DOCTRINE;
        // A number is stored as a float with mode 5. A keyword stores 0 and lets the mode carry
        // the meaning; the depth action below works the same way with its own mode codes.
        if (number) {
            o->SetFloat1((float)p);
            o->m_nValue2 = 5;
        } else {
            o->m_nValue1 = 0;
            o->m_nValue2 = p == PAR_PERISCOPE ? 4 : 3;
        }
        break;
    case ACT_DEPTH:
        o->m_eOrder = AI_ORDER_DEPTH;
        if (number) {
            o->SetFloat1((float)p);
            o->m_nValue2 = 5;
        } else {
            o->m_nValue1 = 0;
            o->m_nValue2 = p == PAR_SURFACE ? 0 : p == PAR_PERISCOPE ? 1 : 2;
        }
        break;
    case ACT_REPORT_EVERY:
        o->m_eOrder = 212;
        o->SetFloat1((float)p);
        o->m_uFlags &= ~ORDER_AUTO_COMPLETE;
        break;
    case ACT_COND_TIME_AFTER:
        o->m_eOrder = 211;
        o->m_nValue1 = p;
        o->m_uFlags &= ~ORDER_AUTO_COMPLETE;
        break;
    case ACT_ENGAGE_RANGE:
        o->m_eOrder = 220;
        o->m_nValue1 = p;
        o->m_nValue2 = MapBatteryKind(param2, true);
        break;
    case ACT_ENGAGE_PARMS:
        o->m_eOrder = 221;
        o->m_nValue1 = p;
        o->m_nValue2 = MapBatteryKind(param2, false);
        break;
    case ACT_REPORT_CONTACT:
        o->m_eOrder = 208;
        // Stores the whole first parameter, flag bits included, where most other cases store the
        // masked p.
        o->m_nValue1 = r.nParam1;
        break;
    case ACT_INTERCEPT:
        o->m_eOrder = 230;
        o->m_uFlags |= ORDER_FLAG_DOCTRINE;
        o->m_nValue1 = target;
        o->m_nValue2 = InterceptMode(p);
        break;
    case ACT_INITIATE_ASW:
        o->m_eOrder = 231;
        break;
    case ACT_WATCH_CONTACT:
        o->m_eOrder = 232;
        o->m_nValue1 = p;
        // The second parameter is scaled by 60: 10 gives 600, and anything below 1 counts as 5 and
        // gives 300.
        o->m_nValue2 = 60 * (param2 < 1 ? 5 : param2);
        o->m_nValue3 = target;
        break;
    case ACT_TRACK:
        o->m_eOrder = 238;
        // Here p is compared with bare numbers, not the PAR_ codes that share those values: 5, 6
        // and 7 give 3, 4 and 5, and anything else gives 2.
        o->m_nValue1 = p == 5 ? 3 : p == 6 ? 4 : p == 7 ? 5 : 2;
        o->m_nValue2 = param2;
        o->m_nValue3 = target;
        break;
    case ACT_PROSECUTE_SUB:
    case ACT_DIVE_BOMB_1:
    case ACT_HLB_BOMB_1:
    case ACT_TB_BOMB_1:
    case ACT_STRAFE_1:
    case ACT_CONDP_ASW_GROUP_AVAIL: {
        // These actions differ only in the order kind. The table must have a row for every case
        // label above, or the order would keep kind 0.
        static const struct
        {
            int32_t action;
            uint32_t kind;
        } kinds[] = { { ACT_PROSECUTE_SUB, 217 }, { ACT_DIVE_BOMB_1, 222 }, { ACT_HLB_BOMB_1, 225 },
            { ACT_TB_BOMB_1, 233 }, { ACT_STRAFE_1, 226 }, { ACT_CONDP_ASW_GROUP_AVAIL, 216 } };
        for (const auto& k : kinds)
            if (k.action == r.nActionKind)
                o->m_eOrder = k.kind;
        o->m_nValue1 = target;
        break;
    }
    case ACT_DD_MAJOR_ATTACK1:
        o->m_eOrder = 218;
        o->m_nValue1 = target;
        o->m_nValue2 = p;
        o->m_nValue3 = param2;
        break;
    case ACT_CONDP_ETA_LESS:
    case ACT_CONDP_ETA_BY:
    case ACT_CONDP_INT_POSS:
        o->m_eOrder = r.nActionKind == ACT_CONDP_ETA_LESS ? 210
            : r.nActionKind == ACT_CONDP_ETA_BY           ? 209
                                                          : 227;
        // These conditions need the contact as it was known, not just its id, so they take a copy.
        // The ownership flag is set only once that copy exists.
        o->m_nValue1 = OwnedSnapshot(r.target);
        if (!o->m_nValue1) {
            delete o;
            return nullptr;
        }
        o->m_nValue2 = p;
        o->m_uFlags |= ORDER_OWNS_VALUE1;
        break;
    case ACT_CANCEL:
        o->m_eOrder = 228;
        break;
    case ACT_MERCH_ILLUM:
        o->m_eOrder = 234;
        break;
    case ACT_BLOCK:
        o->m_eOrder = 235;
        o->m_uFlags &= ~ORDER_AUTO_COMPLETE;
        break;
    // These return a real order of kind 0, not null, so the holder is still used up and the actors
    // and time limit below still apply.
    case ACT_SEC_BATTERY:
    case ACT_EMCON:
    case ACT_PATTERN:
    case ACT_CHANGE_ACTION:
    case ACT_CHANGE_SUBACTION:
    case ACT_TURN_FROM_THREAT:
    case ACT_FORMATION_CHAOS:
    case ACT_NO_ACTION:
        // Actions the group commanders carry out themselves: an empty order.
        break;
    default:
        delete o;
        return nullptr;
    }

    o->m_uActors = r.uActors;
    if (r.nDuration > 0) {
        // The limit is a point on the world clock: a duration of 120 resolved at time 1000 gives
        // 1120. A duration of 0 or less sets neither the limit nor the flag.
        o->m_fTimeLimit = Now() + (float)r.nDuration;
        o->m_uFlags |= ORDER_TIME_LIMITED;
    }
    if (newTree)
        *newTree = (param1 & PARAM_NEW_TREE) != 0;

    // Must come after the last use of r. Clearing value 1 and the ownership flag along with the
    // free keeps the record from being released twice, and a later call with this holder returns
    // null.
    std::free((void*)holder->m_nValue1);
    holder->m_nValue1 = 0;
    holder->m_eOrder = 0;
    // Clears the progress flags together with ownership, so the holder is left simply done; its
    // other flags are kept.
    holder->m_uFlags
        = (holder->m_uFlags
              & ~(ORDER_STARTED | ORDER_ADVANCING | ORDER_FINISH | ORDER_HELD | ORDER_OWNS_VALUE1))
        | ORDER_DONE;
    return o;
}
