/*
 * Builds, saves, loads and copies single orders. The New... builders fill the value words of a
 * fresh order. SaveOrder writes a kind word, a body whose layout depends on the kind, then flags,
 * time limit and start time; LoadOrderAt reads the same layout back, so the two switches must
 * change together. Waypoints and kind-1007 orders carry children, which makes both directions
 * recursive. CopyOrder duplicates one order without its links. Some kinds own a heap record
 * through value 1, and load and copy both give the new order a record of its own.
 */
#include "ai/AIOrderFactory.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Orders hold orders only through waypoint legs and kind-1007 children; no
// writer nests deeper than this.
constexpr int MAX_NESTING = 8;

// Keeps the low 32 bits of a value word, enough for integers and float bit patterns but not for a
// pointer. Returns the bytes written, which the callers add up.
int W(PFile* file, intptr_t v)
{
    return WriteBigEndian32(file, (uint32_t)v);
}

// Passes the address of the float, so its bits are stored unchanged rather than converted to an
// integer.
int WF(PFile* file, float v)
{
    return WriteBigEndian32(file, &v);
}

// Integer words come back sign-extended.
int RS(PFile* file, intptr_t* out)
{
    int32_t v = 0;
    const int n = ReadBigEndian(file, &v);
    *out = v;
    return n;
}

int RI(PFile* file, int32_t* out)
{
    return ReadBigEndian(file, out);
}

int RF(PFile* file, float* out)
{
    return ReadBigEndian(file, out);
}

// Without a world the clock reads 0, so a builder that adds a delay then stamps the delay alone.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Starts from the defaults of Reset: values and links 0, actors SELF, ORDER_AUTO_COMPLETE set.
// Running out of memory ends the program, so callers use the result unchecked.
AIOrder* Plain(uint32_t kind)
{
    AIOrder* p = new (std::nothrow) AIOrder();
    if (p == NULL)
        FatalError(-1, "(pNewOrder==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    p->m_eOrder = kind;
    return p;
}

// For the larger order classes; the constructor of T sets the kind, so the caller fills in only
// the extra words.
template <class T> T* Make()
{
    T* p = new (std::nothrow) T();
    if (p == NULL)
        FatalError(-1, "(pNewOrder==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return p;
}

// The extra words of an order of a larger class; an order of the kind built
// as a plain order reads as that class's defaults.
template <class T> const T& As(const AIOrder* o)
{
    // One shared object for each T, handed out by reference as const; it must stay at its
    // defaults, since later calls return it again.
    static const T defaults;
    const T* t = dynamic_cast<const T*>(o);
    return t ? *t : defaults;
}

// Kinds whose value 1 points to an AIContactSnapshot. The same four are spelled out as case labels
// in LoadOrderAt, SaveOrder and CopyOrder, so a new one has to be added in each place.
bool HasSnapshot(uint32_t kind)
{
    return kind == 209 || kind == 210 || kind == 213 || kind == 227;
}

// The orders whose block is some of their three value words, in order:
// which words a kind carries (PLAIN_EMPTY: none), 0 for a kind whose block
// is its own.
constexpr uint32_t PLAIN_V1 = 0x1;
constexpr uint32_t PLAIN_V2 = 0x2;
constexpr uint32_t PLAIN_V3 = 0x4;
// Not 0, so the kind still counts as known, yet outside the three bits that the loops test, so no
// value is written for it.
constexpr uint32_t PLAIN_EMPTY = 0x8;

// Save and load share this table, so a kind listed here has the same layout both ways. Bit i
// stands for value i + 1: kind 223 gives 0x6, which stores value 2 and then value 3, while value 1
// comes back as 0.
uint32_t PlainValueWords(uint32_t kind)
{
    switch (kind) {
    case 8:
    case 15:
    case 16:
    case 17:
    case 205:
    case 207:
    case 208:
    case 211:
    case 214:
    case 216:
    case 217:
    case 222:
    case 225:
    case 226:
    case 233:
    case 237:
        return PLAIN_V1;
    case 3:
    case 13:
    case 9:
    case 14:
    case 206:
    case 212:
    case 218:
    case 220:
    case 221:
    case 229:
    case 230:
    case 1001:
    case 1002:
    case 1005:
        return PLAIN_V1 | PLAIN_V2;
    case 12:
    case 203:
    case 204:
    case 215:
    case 232:
    case 238:
    case 1000:
    case 1006:
    case 1008:
    case 1009:
    case 1503:
    case 1505:
    case 1506:
        return PLAIN_V1 | PLAIN_V2 | PLAIN_V3;
    case 223:
        return PLAIN_V2 | PLAIN_V3;
    case 224:
    case 228:
    case 231:
    case 234:
    case 235:
    case 239:
    case 240:
    case 241:
        return PLAIN_EMPTY;
    default:
        return 0;
    }
}

intptr_t* ValueWord(AIOrder* o, int i)
{
    return i == 0 ? &o->m_nValue1 : i == 1 ? &o->m_nValue2 : &o->m_nValue3;
}

int SaveValueWords(PFile* file, const AIOrder* o, uint32_t words)
{
    const intptr_t values[3] = { o->m_nValue1, o->m_nValue2, o->m_nValue3 };
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (words & (1u << i))
            n += W(file, values[i]);
    return n;
}

// The link is left out of the stream; LoadSnapshot sets it to 0.
int SaveSnapshot(PFile* file, const AIContactSnapshot& s)
{
    int n = W(file, s.bValid ? 1 : 0);
    n += W(file, s.nTargetId);
    n += W(file, s.nKind);
    for (float m : s.aMotion)
        n += WF(file, m);
    return n;
}

int LoadSnapshot(PFile* file, AIContactSnapshot& s)
{
    int32_t valid = 0;
    int n = RI(file, &valid);
    // Whatever non-zero word was stored becomes 1.
    s.bValid = valid ? 1 : 0;
    n += RI(file, &s.nTargetId);
    s.pLink = 0;
    n += RI(file, &s.nKind);
    for (float& m : s.aMotion)
        n += RF(file, &m);
    return n;
}

// With legsOnly, children other than route legs are left out. The count goes first because the
// reader needs it, so both loops must apply the same test.
int SaveChildren(PFile* file, const AIOrder* order, bool legsOnly)
{
    int count = 0;
    for (const AIOrder* c = order->m_pChild; c; c = c->m_pSibling)
        if (!legsOnly || c->m_eOrder == ORDER_KIND_ROUTE_LEG)
            ++count;
    int n = W(file, count);
    for (const AIOrder* c = order->m_pChild; c; c = c->m_pSibling)
        if (!legsOnly || c->m_eOrder == ORDER_KIND_ROUTE_LEG)
            n += SaveOrder(file, c);
    return n;
}

AIOrder* LoadOrderAt(PFile* file, int* bytes, int depth);

// Reads the count, then that many orders, and appends them in stream order. The result is the
// number of bytes read, also when reading stops early.
int LoadChildren(PFile* file, AIOrder* order, int depth)
{
    int32_t count = 0;
    int n = RI(file, &count);
    // Every order takes at least its kind word.
    if (count < 0 || (uint32_t)count > StateBytesLeft(file) / 4 || (count > 0 && depth >= MAX_NESTING)) {
        // The count is checked before the loop, so a damaged word cannot start a huge load: with
        // 40 bytes left, at most 10 children are accepted. The outermost order has depth 0, so an
        // order at depth 8 may still be read but may have no children of its own.
        STATE_READ_FAULT(file, "order children");
        return n;
    }
    // Children read before a failure stay attached to the order, which the caller still owns.
    for (int32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        int m = 0;
        if (AIOrder* c = LoadOrderAt(file, &m, depth + 1))
            order->AppendChild(c);
        // Counted for a child that came back null too, as its bytes are consumed all the same.
        n += m;
    }
    return n;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Reads one order and, through LoadChildren, those under it. The result is null for a bad waypoint
// or an unknown kind; *bytes is set on every return, so the caller's total stays right.
AIOrder* LoadOrderAt(PFile* file, int* bytes, int depth)
{
    int32_t kindWord = 0;
    int n = RI(file, &kindWord);
    const uint32_t kind = (uint32_t)kindWord;
    AIOrder* o = nullptr;
    switch (kind) {
    case 1:
    case 2: {
        float lon = 0, lat = 0, radius = 0;
        n += RF(file, &lon);
        n += RF(file, &lat);
        n += RF(file, &radius);
        // The order keeps the radius squared, which must stay a number too.
        if (!Finite(lon) || !Finite(lat) || !Finite(radius) || !Finite(radius * radius)) {
            // A radius of 1e20 is finite by itself, but its square overflows a float and ends here
            // as well. No order has been allocated yet, so there is nothing to free.
            STATE_READ_FAULT(file, "waypoint order");
            *bytes = n;
            return nullptr;
        }
        o = kind == 1 ? NewWaypointOrder(lon, lat, radius) : NewWaypoint2Order(lon, lat, radius);
        n += LoadChildren(file, o, depth);
        break;
    }
    case 4: {
        int32_t formation = 0, guide = 0;
        float spacing = 0;
        n += RI(file, &formation);
        n += RF(file, &spacing);
        n += RI(file, &guide);
        o = NewFormationOrder(formation, spacing, guide);
        break;
    }
    case 5: {
        int32_t lo = 0, hi = 0;
        n += RI(file, &lo);
        n += RI(file, &hi);
        o = Plain(kind);
        // Joins two 16-bit halves. Words 3 and -2 give 0xFFFE0000 + 3 = 0xFFFE0003; the mask stops
        // a negative low word from spilling into the high half.
        o->m_nValue1 = (int32_t)(((uint32_t)hi << 16) + ((uint32_t)lo & 0xFFFFu));
        n += RS(file, &o->m_nValue2);
        n += RS(file, &o->m_nValue3);
        break;
    }
    case 6:
        o = Plain(kind);
        n += RS(file, &o->m_nValue1);
        // Value 2 is in the stream only for these two settings of value 1. Reading it in other
        // cases would swallow the first trailing word and shift the rest.
        if (o->m_nValue1 == 1 || o->m_nValue1 == 2)
            n += RS(file, &o->m_nValue2);
        break;
    case 7: {
        int32_t degrees = 0;
        n += RI(file, &degrees);
        o = NewCourseOrder((float)degrees * 3.141593f / 180.0f);
        break;
    }
    case 10:
    case 11:
        o = Plain(kind);
        n += RS(file, &o->m_nValue2);
        // Value 2 comes first because it decides whether value 1 follows; without it value 1 stays
        // 0.
        if (o->m_nValue2 == 5)
            n += RS(file, &o->m_nValue1);
        break;
    case 202: {
        // Allocated with calloc because the order releases value 1 with free; new would not match.
        // The zero fill also covers members that the stream does not carry.
        AIDoctrineActionRecord* r = (AIDoctrineActionRecord*)std::calloc(1, sizeof(AIDoctrineActionRecord));
        if (!r)
            FatalError(-1, "!pNewOrder", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        int32_t actors = 0;
        n += RI(file, &r->nActionKind);
        n += RI(file, &actors);
        r->uActors = (uint32_t)actors;
        n += RI(file, &r->nParam1);
        n += RI(file, &r->nParam2);
        n += RI(file, &r->nDuration);
        n += LoadSnapshot(file, r->target);
        o = Plain(kind);
        o->m_nValue1 = (intptr_t)r;
        o->m_uFlags |= ORDER_OWNS_VALUE1;
        break;
    }
    case 209:
    case 210:
    case 213:
    case 227: {
        o = Plain(kind);
        // Value 2 precedes the snapshot in the stream, although the snapshot belongs to value 1.
        n += RS(file, &o->m_nValue2);
        AIContactSnapshot* s = (AIContactSnapshot*)std::calloc(1, sizeof(AIContactSnapshot));
        if (!s)
            FatalError(-1, "!pNewOrder", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        n += LoadSnapshot(file, *s);
        o->m_nValue1 = (intptr_t)s;
        o->m_uFlags |= ORDER_OWNS_VALUE1;
        break;
    }
    case 219: {
        AIOrderKeyValue* kv = Make<AIOrderKeyValue>();
        // Keys and values alternate in the stream, though the order holds them in two arrays.
        for (int i = 0; i < 4; ++i) {
            n += RI(file, &kv->m_aKeys[i]);
            n += RI(file, &kv->m_aValues[i]);
        }
        o = kv;
        break;
    }
    case ORDER_KIND_ATTACK: {
        int32_t target = 0, battery = 0, database = 0;
        n += RI(file, &target);
        n += RI(file, &battery);
        n += RI(file, &database);
        o = NewAttackOrder(target, battery, database != 0);
        break;
    }
    case ORDER_KIND_1007:
        o = Plain(kind);
        n += RS(file, &o->m_nValue1);
        n += LoadChildren(file, o, depth);
        break;
    case ORDER_KIND_ROE: {
        AIOrderROE* roe = Make<AIOrderROE>();
        int32_t w[5] = {};
        for (int32_t& v : w)
            n += RI(file, &v);
        roe->m_uTargetClass = (uint32_t)w[0];
        roe->m_uEngagement = (uint32_t)w[1];
        roe->m_uObjective = (uint32_t)w[2];
        roe->m_uSpeedMode = (uint32_t)w[3];
        roe->m_uInitiative = (uint32_t)w[4];
        o = roe;
        break;
    }
    case ORDER_KIND_UNIT_INFO: {
        AIOrderUnitInfo* info = Make<AIOrderUnitInfo>();
        // The stream order is that of the arguments of NewUnitInfoOrder, not of the array: words a
        // to f in the array are stored as c, d, a, b, e, f. SaveOrder uses the same index list.
        for (int i : { 2, 3, 0, 1, 4, 5 })
            n += RI(file, &info->m_aExtra[i]);
        o = info;
        break;
    }
    case ORDER_KIND_PICKET_LINE: {
        AIOrderPicketLine* line = Make<AIOrderPicketLine>();
        // The two middle words are swapped against the array, as in SaveOrder.
        for (int i : { 0, 2, 1, 3 })
            n += RF(file, &line->m_aExtra[i]);
        o = line;
        break;
    }
    case ORDER_KIND_1504: {
        AIOrder1504* x = Make<AIOrder1504>();
        n += RS(file, &x->m_nValue1);
        n += RI(file, &x->m_aExtra[0]);
        n += RI(file, &x->m_aExtra[1]);
        o = x;
        break;
    }
    default: {
        const uint32_t words = PlainValueWords(kind);
        if (!words) {
            // Only logged, not a read fault. SaveOrder writes a kind it does not know as the kind
            // word alone, with no trailing words, so stopping after that word leaves the stream at
            // the next item.
            LogPrintf("Defaulted order on load %d\n", (int)kind);
            *bytes = n;
            return nullptr;
        }
        o = Plain(kind);
        for (int i = 0; i < 3; ++i)
            if (words & (1u << i))
                n += RS(file, ValueWord(o, i));
        break;
    }
    }
    // Kind 2 has the body of a waypoint and lives on as kind 1, so a later save writes 1.
    o->m_eOrder = kind == 2 ? ORDER_KIND_WAYPOINT : kind;
    // These three words follow the body of each kind that got this far. They replace what a
    // builder set, such as the start time that NewAttackOrder takes from the clock.
    uint32_t flags = 0;
    float limit = 0, start = 0;
    n += ReadBigEndian(file, &flags);
    n += RF(file, &limit);
    n += RF(file, &start);
    // The owned record stays owned whatever the flags word says.
    o->m_uFlags = (flags & ~ORDER_OWNS_VALUE1) | (o->m_uFlags & ORDER_OWNS_VALUE1);
    // An infinite or NaN time would upset later comparisons, so it becomes 0 instead of failing
    // the load.
    o->m_fTimeLimit = Finite(limit) ? limit : 0.0f;
    o->m_fStartTime = Finite(start) ? start : 0.0f;
    *bytes = n;
    return o;
}

} // namespace

// ---------------------------------------------------------------- builders

AIOrder* NewWaypointOrder(float longitude, float latitude, float radius)
{
    AIOrder* o = Plain(ORDER_KIND_WAYPOINT);
    o->SetFloat1(longitude);
    o->SetFloat2(latitude);
    o->SetFloat3(radius * radius);
    return o;
}

AIOrder* NewWaypoint2Order(float longitude, float latitude, float radius)
{
    AIOrder* o = NewWaypointOrder(longitude, latitude, radius);
    o->m_uFlags |= ORDER_WAYPOINT_MARK2;
    return o;
}

// Value 2 holds the bits of a float here, between two integers.
AIOrder* NewFormationOrder(int32_t formation, float spacing, int32_t guide)
{
    AIOrder* o = Plain(ORDER_KIND_FORMATION);
    o->m_nValue1 = formation;
    o->SetFloat2(spacing);
    o->m_nValue3 = guide;
    return o;
}

AIOrder* NewCourseOrder(float heading)
{
    AIOrder* o = Plain(ORDER_KIND_COURSE);
    o->SetFloat1(heading);
    return o;
}

AIOrder* NewAttackOrder(int32_t targetId, int32_t battery, bool database)
{
    AIOrder* o = Plain(ORDER_KIND_ATTACK);
    o->m_nValue1 = targetId;
    o->m_nValue2 = battery;
    o->m_nValue3 = 0;
    // The start time lies 5 ahead of the world clock: at time 100 it is 105.
    o->m_fStartTime = Now() + 5.0f;
    if (database)
        o->m_uFlags |= ORDER_FLAG_DATABASE;
    return o;
}

// The arguments are stored crosswise: the mode in value 1, the sensor kind in value 2.
AIOrder* NewSensorOrder(int32_t sensorKind, int32_t mode)
{
    AIOrder* o = Plain(AI_ORDER_SENSOR);
    o->m_nValue1 = mode;
    o->m_nValue2 = sensorKind;
    return o;
}

AIOrder* NewTelegraphOrder(int32_t telegraph)
{
    AIOrder* o = Plain(AI_ORDER_SPEED);
    o->m_nValue1 = 1;
    o->m_nValue2 = telegraph;
    return o;
}

AIOrder* NewAltitudeOrder(float altitude)
{
    AIOrder* o = Plain(AI_ORDER_ALTITUDE);
    o->SetFloat1(altitude);
    o->m_nValue2 = 5;
    return o;
}

AIOrder* NewDepthOrder(float depth)
{
    AIOrder* o = Plain(AI_ORDER_DEPTH);
    o->SetFloat1(depth);
    o->m_nValue2 = 5;
    return o;
}

AIOrder* NewOrder1005(float a, float b)
{
    AIOrder* o = Plain(AI_ORDER_1005);
    o->SetFloat1(a);
    o->SetFloat2(b);
    o->m_uFlags |= ORDER_FLAG_DATABASE;
    return o;
}

AIOrder* NewForm2PosOrder(float a, float b)
{
    AIOrder* o = Plain(AI_ORDER_FORM2_POS);
    o->SetFloat1(a);
    o->SetFloat2(b);
    return o;
}

// The first four arguments go in as two swapped pairs: w1 and w2 land in words 2 and 3, w3 and w4
// in words 0 and 1.
AIOrderUnitInfo* NewUnitInfoOrder(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t w6)
{
    AIOrderUnitInfo* o = Make<AIOrderUnitInfo>();
    o->m_aExtra[2] = w1;
    o->m_aExtra[3] = w2;
    o->m_aExtra[0] = w3;
    o->m_aExtra[1] = w4;
    o->m_aExtra[4] = w5;
    o->m_aExtra[5] = w6;
    return o;
}

// Value 1 holds the plan's address without ORDER_OWNS_VALUE1, so deleting the order leaves the
// plan alone; its lifetime is up to others. No plan, no order.
AIOrder* NewStrikeOrder(AIAttackPlan* plan)
{
    if (!plan)
        return nullptr;
    AIOrder* o = Plain(AI_ORDER_STRIKE);
    o->m_nValue1 = (intptr_t)plan;
    return o;
}

// The kind comes from the constructor and the four float words start at 0, for the caller to fill.
AIOrderPicketLine* NewPicketLineOrder()
{
    return Make<AIOrderPicketLine>();
}

// The parameter order differs from the storage: a goes to value 1, b to value 2 and c, as a float,
// to value 3.
AIOrder* NewOrder1006(int32_t a, float c, int32_t b)
{
    AIOrder* o = Plain(AI_ORDER_1006);
    o->m_nValue1 = a;
    o->m_nValue2 = b;
    o->SetFloat3(c);
    // A deadline only in the word: the order is not marked time limited.
    o->m_fTimeLimit = b > 0 ? Now() + c : -1.0f;
    return o;
}

AIOrder* NewOrder1008(bool flag, float value)
{
    AIOrder* o = Plain(AI_ORDER_1008);
    // The flag becomes one of two codes, 2 for true and 3 for false, so value 1 is never 0 here.
    o->m_nValue1 = flag ? 2 : 3;
    o->m_nValue2 = 0;
    o->SetFloat3(value);
    o->m_fStartTime = Now() + 15.0f;
    return o;
}

// ---------------------------------------------------------------- stream

int SaveOrder(PFile* file, const AIOrder* o)
{
    if (!file || !o)
        return 0;
    const uint32_t kind = o->m_eOrder;
    int n = W(file, kind);
    switch (kind) {
    case 1:
    case 2: {
        const float c = o->GetFloat3();
        // Value 1 and value 2 already hold float bit patterns, so writing them as words gives what
        // LoadOrderAt reads with RF.
        n += W(file, o->m_nValue1);
        n += W(file, o->m_nValue2);
        // Undoes the squaring: 250000 is written as 500. A square that is 0, negative or NaN is
        // written as a radius of 1000, so after a load the order holds 1000000.
        n += WF(file, c > 0.0f ? std::sqrt(c) : 1000.0f);
        n += SaveChildren(file, o, true);
        break;
    }
    case 4:
        n += SaveValueWords(file, o, PLAIN_V1 | PLAIN_V2 | PLAIN_V3);
        break;
    case 5:
        // Splits value 1 into its low half, always 0 to 65535, and its high half, whose shift
        // keeps the sign: 0xFFFE0003 is written as 3 and -2.
        n += W(file, o->m_nValue1 & 0xFFFF);
        n += W(file, (int32_t)o->m_nValue1 >> 16);
        n += W(file, o->m_nValue2);
        n += W(file, o->m_nValue3);
        break;
    case 6:
        n += W(file, o->m_nValue1);
        if (o->m_nValue1 == 1 || o->m_nValue1 == 2)
            n += W(file, o->m_nValue2);
        break;
    case 7: {
        // Whole degrees, toward zero; a heading no writer makes is held
        // within the word.
        const double degrees = (double)(o->GetFloat1() * 180.0f / 3.1415929f);
        // Converting NaN or a number too large for an int32_t is undefined in C++, so such a
        // heading is written as 0. A heading of 1.5708 gives 90.0002 and is stored as 90.
        n += W(file, std::isfinite(degrees) && std::fabs(degrees) < 2147483520.0 ? (int32_t)degrees : 0);
        break;
    }
    case 10:
    case 11:
        n += W(file, o->m_nValue2);
        if (o->m_nValue2 == 5)
            n += W(file, o->m_nValue1);
        break;
    case 202:
        if (const AIDoctrineActionRecord* r = (const AIDoctrineActionRecord*)o->m_nValue1) {
            n += W(file, r->nActionKind);
            n += W(file, r->uActors);
            n += W(file, r->nParam1);
            n += W(file, r->nParam2);
            n += W(file, r->nDuration);
            n += SaveSnapshot(file, r->target);
        }
        break;
    case 209:
    case 210:
    case 213:
    case 227:
        n += W(file, o->m_nValue2);
        if (const AIContactSnapshot* s = (const AIContactSnapshot*)o->m_nValue1)
            n += SaveSnapshot(file, *s);
        break;
    case 219: {
        // The reference from As is either the order itself or the shared defaults, so an order of
        // this kind built as a plain one still writes a full body.
        const AIOrderKeyValue* kv = &As<AIOrderKeyValue>(o);
        for (int i = 0; i < 4; ++i) {
            n += W(file, kv->m_aKeys[i]);
            n += W(file, kv->m_aValues[i]);
        }
        break;
    }
    case ORDER_KIND_ATTACK:
        n += W(file, o->m_nValue1);
        n += W(file, o->m_nValue2);
        // The flag gets a word of its own in the body, besides being part of the flags word below.
        n += W(file, (o->m_uFlags & ORDER_FLAG_DATABASE) ? 1 : 0);
        break;
    case ORDER_KIND_1007:
        n += W(file, o->m_nValue1);
        // Unlike a waypoint, this kind stores its children whatever their kind.
        n += SaveChildren(file, o, false);
        break;
    case ORDER_KIND_ROE: {
        const AIOrderROE* roe = &As<AIOrderROE>(o);
        n += W(file, roe->m_uTargetClass);
        n += W(file, roe->m_uEngagement);
        n += W(file, roe->m_uObjective);
        n += W(file, roe->m_uSpeedMode);
        n += W(file, roe->m_uInitiative);
        break;
    }
    case ORDER_KIND_UNIT_INFO: {
        const AIOrderUnitInfo* info = &As<AIOrderUnitInfo>(o);
        for (int i : { 2, 3, 0, 1, 4, 5 })
            n += W(file, info->m_aExtra[i]);
        break;
    }
    case ORDER_KIND_PICKET_LINE: {
        const AIOrderPicketLine* line = &As<AIOrderPicketLine>(o);
        for (int i : { 0, 2, 1, 3 })
            n += WF(file, line->m_aExtra[i]);
        break;
    }
    case ORDER_KIND_1504: {
        const AIOrder1504* x = &As<AIOrder1504>(o);
        n += W(file, x->m_nValue1);
        n += W(file, x->m_aExtra[0]);
        n += W(file, x->m_aExtra[1]);
        break;
    }
    default:
        if (const uint32_t words = PlainValueWords(kind)) {
            n += SaveValueWords(file, o, words);
            break;
        }
        // Leaves before the trailing words are written, which is what LoadOrderAt expects of a
        // kind it does not know.
        LogPrintf("Defaulted order on store %d\n", (int)kind);
        return n;
    }
    n += W(file, o->m_uFlags);
    n += WF(file, o->m_fTimeLimit);
    n += WF(file, o->m_fStartTime);
    return n;
}

// Null does not always mean a damaged stream: an unknown kind gives it too, with its 4-byte kind
// word consumed. The byte count is optional.
AIOrder* LoadOrder(PFile* file, int* bytes)
{
    int n = 0;
    AIOrder* o = file ? LoadOrderAt(file, &n, 0) : nullptr;
    if (bytes)
        *bytes = n;
    return o;
}

// ---------------------------------------------------------------- copy

namespace {

// Kinds that CopyOrder accepts. A new kind needs an entry here besides its cases in save and load,
// or copying it ends the program.
bool CopyableKind(uint32_t k)
{
    return (k >= 1 && k <= 17) || (k >= 202 && k <= 228) || (k >= 230 && k <= 235) || (k >= 237 && k <= 241)
        || (k >= 1000 && k <= 1003) || (k >= 1005 && k <= 1009) || (k >= 1500 && k <= 1506);
}

// A copy of the record an order owns in value 1; no memory for it, or an
// order that owns none, ends the program with the texts.
template <class R> intptr_t CopyRecord(intptr_t from, const char* noMemory, const char* noSource)
{
    // From malloc, because the copy releases it with free.
    R* r = (R*)std::malloc(sizeof(R));
    if (!r)
        FatalError(-1, noMemory, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!from)
        FatalError(-1, noSource, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // A bytewise copy, so R must stay a plain struct; a pointer inside it would be shared by both
    // records.
    std::memcpy(r, (const void*)from, sizeof *r);
    return (intptr_t)r;
}

} // namespace

// Copies one order with its values, flags, actors and times. The child, sibling and next links of
// the copy stay 0, so the caller rebuilds the chains. A null or strike order gives null, which the
// caller has to handle.
AIOrder* CopyOrder(const AIOrder* o)
{
    if (!o)
        return nullptr;
    const uint32_t kind = o->m_eOrder;
    if (kind == ORDER_KIND_STRIKE)
        return nullptr;
    // Stricter than save and load, which log a kind they do not know and go on.
    if (!CopyableKind(kind))
        FatalError(-1, "!pNewOrder", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    AIOrder* c = nullptr;
    switch (kind) {
    case ORDER_KIND_FORMATION:
        c = NewFormationOrder((int32_t)o->m_nValue1, o->GetFloat2(), (int32_t)o->m_nValue3);
        break;
    case ORDER_KIND_DOCTRINE_ACTION:
        c = Plain(kind);
        // The copy gets its own record; sharing the address would make both orders free the same
        // block.
        c->m_nValue1 = CopyRecord<AIDoctrineActionRecord>(o->m_nValue1, "!pDA", "!pCopyDA");
        break;
    case 209:
    case 210:
    case 213:
    case 227:
        c = Plain(kind);
        c->m_nValue1 = CopyRecord<AIContactSnapshot>(o->m_nValue1, "!pCT", "!pCopyCT");
        break;
    case ORDER_KIND_KEY_VALUE: {
        AIOrderKeyValue* kv = Make<AIOrderKeyValue>();
        const AIOrderKeyValue* from = &As<AIOrderKeyValue>(o);
        std::memcpy(kv->m_aKeys, from->m_aKeys, sizeof kv->m_aKeys);
        std::memcpy(kv->m_aValues, from->m_aValues, sizeof kv->m_aValues);
        c = kv;
        break;
    }
    case ORDER_KIND_ROE: {
        AIOrderROE* roe = Make<AIOrderROE>();
        const AIOrderROE* from = &As<AIOrderROE>(o);
        roe->m_uTargetClass = from->m_uTargetClass;
        roe->m_uEngagement = from->m_uEngagement;
        roe->m_uObjective = from->m_uObjective;
        roe->m_uSpeedMode = from->m_uSpeedMode;
        roe->m_uInitiative = from->m_uInitiative;
        c = roe;
        break;
    }
    case ORDER_KIND_UNIT_INFO: {
        AIOrderUnitInfo* info = Make<AIOrderUnitInfo>();
        std::memcpy(info->m_aExtra, As<AIOrderUnitInfo>(o).m_aExtra, sizeof info->m_aExtra);
        c = info;
        break;
    }
    case ORDER_KIND_PICKET_LINE: {
        AIOrderPicketLine* line = Make<AIOrderPicketLine>();
        std::memcpy(line->m_aExtra, As<AIOrderPicketLine>(o).m_aExtra, sizeof line->m_aExtra);
        c = line;
        break;
    }
    case ORDER_KIND_1504: {
        AIOrder1504* x = Make<AIOrder1504>();
        std::memcpy(x->m_aExtra, As<AIOrder1504>(o).m_aExtra, sizeof x->m_aExtra);
        c = x;
        break;
    }
    default:
        c = Plain(kind);
        break;
    }
    // From here on the kinds share one path. Formation is left out of the value copy because its
    // builder has already set all three values.
    const bool ownsRecord = kind == ORDER_KIND_DOCTRINE_ACTION || HasSnapshot(kind);
    if (kind != ORDER_KIND_FORMATION) {
        // An owned record was copied above.
        if (!ownsRecord)
            c->m_nValue1 = o->m_nValue1;
        c->m_nValue2 = o->m_nValue2;
        c->m_nValue3 = o->m_nValue3;
    }
    c->m_eOrder = kind;
    // Ownership follows from the kind, not from the source's flag, so the copy frees value 1 only
    // when a new record was made for it above.
    c->m_uFlags = (o->m_uFlags & ~ORDER_OWNS_VALUE1) | (ownsRecord ? ORDER_OWNS_VALUE1 : 0u);
    c->m_uActors = o->m_uActors;
    c->m_fStartTime = o->m_fStartTime;
    c->m_fTimeLimit = o->m_fTimeLimit;
    return c;
}
