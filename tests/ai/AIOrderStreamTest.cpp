/*
 * Checks that orders, order lists and order sets come back unchanged from the byte stream the save
 * code writes, and that damaged streams are refused. The fixture runs a save callback on a new
 * file and returns its raw bytes, or puts bytes in a file and runs a load callback under a scope
 * that records damage. Round-trip checks save, load and save again, then compare the bytes, so a
 * stored value lost in loading shows without a check for each field. Orders not handed to a list,
 * a set or another order are released with Free.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/UStateStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

class OrderStreamTest : public kvtest::WorldFixture
{
protected:
    // Returns the bytes that reached the file, while size receives the count the save callback
    // returned. Keeping the two apart lets a test check one against the other.
    Bytes Write(const std::function<int(PFile*)>& save, int* size = nullptr)
    {
        int n = 0;
        // A fresh file each time: creating a file keeps what an old one held.
        const std::string name = "out" + std::to_string(m_files++) + ".bin";
        {
            // The inner block destroys f before ReadBytes opens the same file by name, so the
            // bytes are not read while the writer still holds it.
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            n = save(&f);
        }
        if (size)
            *size = n;
        return m_folder.ReadBytes(name);
    }
    // Reads bytes back with a reading scope; failed tells whether the scope
    // recorded damage.
    int Read(const Bytes& bytes, const std::function<int(PFile*)>& load, bool* failed)
    {
        const std::string name = "in" + std::to_string(m_files++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        // The scope has to be in place before load runs and still be alive when Failed is asked.
        // The callback's result is returned even if damage was recorded, so the caller must look
        // at both.
        UStateReadScope scope(&f);
        const int n = load(&f);
        *failed = scope.Failed();
        return n;
    }
    Bytes SaveOne(const AIOrder* o, int* size = nullptr)
    {
        return Write([o](PFile* f) { return SaveOrder(f, o); }, size);
    }
    // For streams that should be undamaged: recorded damage fails the test but does not stop it.
    // The result can be null, so callers check it before use, and they own it.
    AIOrder* LoadOne(const Bytes& bytes, int* size = nullptr)
    {
        AIOrder* o = nullptr;
        bool failed = false;
        int n = Read(
            bytes,
            [&o](PFile* f) {
                int m = 0;
                o = LoadOrder(f, &m);
                return m;
            },
            &failed);
        EXPECT_FALSE(failed);
        if (size)
            *size = n;
        return o;
    }
    kvtest::ScratchFolder m_folder;
    int m_files = 0;
};

// i counts 32-bit words, not bytes, and the high byte comes first: Word(b, 2) joins bytes 8 to 11.
// Nothing checks the length, so the caller must know that the word is there.
uint32_t Word(const Bytes& b, size_t i)
{
    return (uint32_t)b[4 * i] << 24 | (uint32_t)b[4 * i + 1] << 16 | (uint32_t)b[4 * i + 2] << 8
        | b[4 * i + 3];
}

// The inverse of Word. The shifts run 24, 16, 8, 0, so 57 becomes the bytes 0, 0, 0, 57. The
// vector must already be long enough, as nothing is appended.
void PutWord(Bytes& b, size_t i, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[4 * i + k] = (uint8_t)(v >> (24 - 8 * k));
}

Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        PutWord(b, i++, w);
    return b;
}

// Copies the float's bytes instead of converting its value: 1.0f gives 0x3F800000, not 1. Orders
// and the stream both hold floats in this form.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// DeleteTree releases what hangs from the order but not the order itself, hence the delete after
// it. Null is accepted because loading or copying may give no order.
void Free(AIOrder* o)
{
    if (o) {
        o->DeleteTree();
        delete o;
    }
}

// Sets the kind and the three raw values and leaves the flags as the constructor set them. Float
// values must be passed through Bits, or they would be converted to whole numbers.
AIOrder* Plain(uint32_t kind, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0)
{
    AIOrder* o = new AIOrder();
    o->m_eOrder = kind;
    o->m_nValue1 = a;
    o->m_nValue2 = b;
    o->m_nValue3 = c;
    return o;
}

// calloc leaves the fields not set here at zero, so two saves of the block cannot differ through
// stray memory. The motion values run from -1.0 to 1.5 in steps of 0.5. The caller must free the
// block or give it to an order that has ORDER_OWNS_VALUE1.
AIContactSnapshot* Snapshot(int32_t target)
{
    AIContactSnapshot* s = (AIContactSnapshot*)std::calloc(1, sizeof(AIContactSnapshot));
    s->bValid = 1;
    s->nTargetId = target;
    s->nKind = 4;
    for (int i = 0; i < 6; ++i)
        s->aMotion[i] = 0.5f * (float)i - 1.0f;
    return s;
}

// One order of every kind the stream writes, with values its words keep.
std::vector<AIOrder*> EveryKind()
{
    std::vector<AIOrder*> v;
    // An order in memory holds the square of the radius, so the legs carry 250000, which is 500 *
    // 500, to match their waypoint. The stream holds the plain radius.
    AIOrder* wp = NewWaypointOrder(-20.5f, 48.25f, 500.0f);
    wp->AppendChild(Plain(229, Bits(-20.0f), Bits(48.0f), Bits(250000.0f)));
    wp->AppendChild(Plain(229, Bits(-20.25f), Bits(48.125f), Bits(250000.0f)));
    v.push_back(wp);
    v.push_back(NewWaypoint2Order(-3.0f, 47.0f, 2000.0f));
    for (uint32_t k : { 3u, 13u, 9u, 14u, 206u, 212u, 218u, 220u, 221u, 229u, 230u, 1001u, 1002u, 1005u })
        v.push_back(Plain(k, 11, -12));
    v.push_back(NewFormationOrder(12, 1200.0f, 3));
    for (uint32_t k : { 12u, 203u, 204u, 215u, 232u, 238u, 1000u, 1006u, 1008u, 1009u, 1503u, 1505u, 1506u })
        v.push_back(Plain(k, 21, -22, 23));
    // Kind 5 packs two numbers into its first value: here the low 16 bits hold 7 and the part
    // above them holds 3. The next order has -2 in the upper part, so the split and the joining
    // must also keep a sign.
    v.push_back(Plain(5, 3 * 65536 + 7, Bits(1.5f), Bits(-2.5f)));
    v.push_back(Plain(5, -2 * 65536 + 9, 0, 0));
    // The first value of kind 6 decides whether a second one is stored, and whether that is a
    // whole number as here or a float pattern as in the next order.
    v.push_back(Plain(6, 1, 9));
    v.push_back(Plain(6, 2, Bits(7.5f)));
    v.push_back(Plain(6, 4));
    // Courses are stored in whole degrees. This value lies just above a quarter turn, so it
    // becomes 90 whether the conversion rounds or cuts off, and the second save gives the same
    // word.
    v.push_back(NewCourseOrder(1.5707965f));
    for (uint32_t k :
        { 8u, 15u, 16u, 17u, 205u, 207u, 208u, 211u, 214u, 216u, 217u, 222u, 225u, 226u, 233u, 237u })
        v.push_back(Plain(k, -31));
    v.push_back(Plain(10, Bits(300.0f), 5));
    v.push_back(Plain(11, 0, 1));
    AIOrder* da = Plain(202);
    AIDoctrineActionRecord* r = (AIDoctrineActionRecord*)std::calloc(1, sizeof(AIDoctrineActionRecord));
    AIContactSnapshot* target = Snapshot(77);
    r->target = *target;
    // The record took a copy of the snapshot by value, so the temporary block can go. The record
    // itself lives on as the first value of the order, and ORDER_OWNS_VALUE1 below is what makes
    // DeleteTree release it.
    std::free(target);
    r->nActionKind = 12;
    r->uActors = 0x80000000u;
    r->nParam1 = (int32_t)0x80000009;
    r->nParam2 = 3;
    r->nDuration = 600;
    da->m_nValue1 = (intptr_t)r;
    da->m_uFlags |= ORDER_OWNS_VALUE1;
    v.push_back(da);
    for (uint32_t k : { 209u, 210u, 213u, 227u }) {
        AIOrder* o = Plain(k, (intptr_t)Snapshot(40 + (int)k), 5);
        o->m_uFlags |= ORDER_OWNS_VALUE1;
        v.push_back(o);
    }
    AIOrderKeyValue* kv = new AIOrderKeyValue();
    kv->SetValue(3, 30);
    kv->SetValue(5, -50);
    v.push_back(kv);
    v.push_back(Plain(223, 0, Bits(-4.0f), Bits(46.0f)));
    for (uint32_t k : { 224u, 228u, 231u, 234u, 235u, 239u, 240u, 241u })
        v.push_back(Plain(k));
    v.push_back(NewAttackOrder(17, 2, true));
    AIOrder* group = Plain(1007, 2);
    group->AppendChild(NewCourseOrder(1.5707965f));
    group->AppendChild(Plain(1007, 1));
    // The sibling of the first child is the inner group, so this order ends up two levels down and
    // the stream has to nest one group inside another.
    group->m_pChild->m_pSibling->AppendChild(Plain(224));
    v.push_back(group);
    AIOrderROE* roe = new AIOrderROE();
    roe->m_uTargetClass = 4;
    roe->m_uEngagement = 2;
    roe->m_uObjective = 7;
    roe->m_uSpeedMode = 3;
    roe->m_uInitiative = 1;
    v.push_back(roe);
    AIOrderUnitInfo* info = new AIOrderUnitInfo();
    for (int i = 0; i < 6; ++i)
        info->m_aExtra[i] = 100 + i;
    v.push_back(info);
    AIOrderPicketLine* line = new AIOrderPicketLine();
    for (int i = 0; i < 4; ++i)
        line->m_aExtra[i] = 1.25f * (float)(i + 1);
    v.push_back(line);
    AIOrder1504* x = new AIOrder1504();
    x->m_nValue1 = 8;
    x->m_aExtra[0] = 9;
    x->m_aExtra[1] = -10;
    v.push_back(x);
    // Gives each order its own tail values: the order at index 3 gets the time limit 103, the
    // start time 15 and the actors 0x40000003. The flags are added with |=, because a plain
    // assignment would drop ORDER_OWNS_VALUE1 and leak the owned blocks.
    for (size_t i = 0; i < v.size(); ++i) {
        v[i]->m_uFlags |= ORDER_STARTED | ((i & 1) ? ORDER_TIME_LIMITED : 0u);
        v[i]->m_fTimeLimit = 100.0f + (float)i;
        v[i]->m_fStartTime = 5.0f * (float)i;
        v[i]->m_uActors = 0x40000000u | (uint32_t)i;
    }
    return v;
}

} // namespace

// Pins the stored form in both directions with words written out by hand. A round trip alone would
// not notice a change made to the writer and the reader alike.
TEST_F(OrderStreamTest, WorkedValuesOfTheStoredForm)
{
    struct Case
    {
        // The rows show where the stream differs from memory. A course of 1.0 radian is 57.3
        // degrees and is stored as 57. A waypoint radius of 0 is written as 1000, and the 0 after
        // it is the leg count. Kind 6 with first value 3 drops its second value, kind 10 drops its
        // first, and kind 11 writes its second value before its first.
        AIOrder* order;
        std::vector<uint32_t> words; // after the kind word, before the tail
    } cases[] = {
        { NewCourseOrder(1.0f), { 57 } },
        { NewCourseOrder(-1.0f), { (uint32_t)-57 } },
        { NewWaypointOrder(-20.0f, 48.0f, 0.0f), { Bits(-20.0f), Bits(48.0f), Bits(1000.0f), 0 } },
        { NewWaypointOrder(-20.0f, 48.0f, 500.0f), { Bits(-20.0f), Bits(48.0f), Bits(500.0f), 0 } },
        { Plain(6, 3, 77), { 3 } },
        { Plain(6, 1, 4), { 1, 4 } },
        { Plain(5, 3 * 65536 + 7, 1, 2), { 7, 3, 1, 2 } },
        { Plain(10, Bits(50.0f), 3), { 3 } },
        { Plain(11, Bits(80.0f), 5), { 5, Bits(80.0f) } },
        { NewAttackOrder(12, 3, false), { 12, 3, 0 } },
        { Plain(223, 5, 6, 7), { 6, 7 } },
        { Plain(241, 1, 2, 3), {} },
    };
    for (Case& c : cases) {
        int size = 0;
        const Bytes b = SaveOne(c.order, &size);
        // One kind word, the listed words and a tail of three. A course takes 5 words or 20 bytes,
        // and kind 241, which lists none, takes 4.
        const size_t words = 1 + c.words.size() + 3;
        // Must stop the test on a mismatch, since the Word calls below would read past the end of
        // a shorter vector.
        ASSERT_EQ(words * 4, b.size()) << c.order->m_eOrder;
        EXPECT_EQ((int)b.size(), size);
        EXPECT_EQ(c.order->m_eOrder, Word(b, 0));
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(c.words[i], Word(b, 1 + i)) << c.order->m_eOrder << " word " << i;
        // The flags are the first of the three tail words.
        EXPECT_EQ(c.order->m_uFlags, Word(b, words - 3));
        Free(c.order);
    }

    struct Back
    {
        // The radius is squared on loading, so a stored 1000 is expected as 1000000 and a stored
        // 10 as 100. In the last row the 8 is already the flags word, because kind 6 with first
        // value 3 has no second value in the stream.
        Bytes bytes;
        uint32_t kind;
        float a, c;
        intptr_t b;
        uint32_t flags;
    } backs[] = {
        { Words({ 7, 57, 0x40000, 0, 0 }), 7, 0.9948377f, 0.0f, 0, 0x40000 },
        { Words({ 1, Bits(-20.0f), Bits(48.0f), Bits(1000.0f), 0, 0x40000, 0, 0 }), 1, -20.0f, 1000000.0f,
            Bits(48.0f), 0x40000 },
        // A second-form waypoint is a waypoint with its mark.
        { Words({ 2, Bits(1.0f), Bits(2.0f), Bits(10.0f), 0, 0x4000, 0, 0 }), 1, 1.0f, 100.0f, Bits(2.0f),
            0x4000 },
        { Words({ 6, 3, 8, 0, 0 }), 6, 0.0f, 0.0f, 0, 8 },
    };
    for (const Back& k : backs) {
        int size = 0;
        AIOrder* o = LoadOne(k.bytes, &size);
        ASSERT_NE(nullptr, o);
        EXPECT_EQ((int)k.bytes.size(), size);
        EXPECT_EQ(k.kind, o->m_eOrder);
        // Here the first value is the whole number 3, not a float pattern, so a is not used for
        // this kind.
        if (k.kind == 6) {
            EXPECT_EQ(3, o->m_nValue1);
        } else {
            EXPECT_FLOAT_EQ(k.a, o->GetFloat1());
        }
        EXPECT_EQ(k.b, o->m_nValue2);
        if (k.kind == 1) {
            EXPECT_FLOAT_EQ(k.c, o->GetFloat3());
        }
        EXPECT_EQ(k.flags, o->m_uFlags);
        Free(o);
    }
    // The two stored words 7 and 3 are joined again as 3 * 65536 + 7, which is 196615.
    AIOrder* five = LoadOne(Words({ 5, 7, 3, 1, 2, 0, 0, 0 }));
    EXPECT_EQ(3 * 65536 + 7, five->m_nValue1);
    Free(five);
    AIOrder* attack = LoadOne(Words({ 1003, 12, 3, 1, 0x40000, 0, 0 }));
    EXPECT_EQ(0x40000u, attack->m_uFlags); // the tail has the last word on flags
    Free(attack);
}

TEST_F(OrderStreamTest, EveryKindRoundTripsAndCopiesByteExact)
{
    std::vector<AIOrder*> orders = EveryKind();
    for (AIOrder* o : orders) {
        int size = 0;
        const Bytes saved = SaveOne(o, &size);
        EXPECT_EQ((int)saved.size(), size) << o->m_eOrder;
        int read = 0;
        AIOrder* back = LoadOne(saved, &read);
        ASSERT_NE(nullptr, back) << o->m_eOrder;
        EXPECT_EQ(size, read) << o->m_eOrder;
        EXPECT_EQ(o->m_eOrder, back->m_eOrder);
        EXPECT_EQ(saved, SaveOne(back)) << o->m_eOrder;
        EXPECT_EQ(o->CountChildren(), back->CountChildren()) << o->m_eOrder;

        // A copy has no links, its own records, and everything else. Route
        // legs are never copied on their own (they go with their waypoint's
        // route, which a copy plans again).
        if (o->m_eOrder == ORDER_KIND_ROUTE_LEG) {
            Free(back);
            Free(o);
            continue;
        }
        AIOrder* copy = CopyOrder(o);
        ASSERT_NE(nullptr, copy) << o->m_eOrder;
        EXPECT_EQ(nullptr, copy->m_pChild);
        EXPECT_EQ(o->m_uActors, copy->m_uActors);
        EXPECT_EQ(o->m_uFlags, copy->m_uFlags);
        // If the copy shared the block, the two Free calls below would release it twice.
        if (o->m_uFlags & ORDER_OWNS_VALUE1) {
            EXPECT_NE(o->m_nValue1, copy->m_nValue1);
        }
        // A copy has no children, so an order that has some would differ from it in the child
        // count and all that follows.
        if (!o->m_pChild) {
            EXPECT_EQ(saved, SaveOne(copy)) << o->m_eOrder;
        }
        Free(copy);
        Free(back);
        Free(o);
    }
    EXPECT_EQ(nullptr, CopyOrder(nullptr));
    // A null order counts as zero bytes, and the file is null too, so the order has to be checked
    // before the file is touched.
    EXPECT_EQ(0, SaveOrder(nullptr, nullptr));
}

TEST_F(OrderStreamTest, KindsWithoutAStoredFormKeepTheStreamAligned)
{
    // Has to exist before the first save, as both the saving and the loading messages are looked
    // for in it.
    kvprofile::LogCapture log;
    AIOrder* strike = NewStrikeOrder(new AIAttackPlan());
    AIOrder* other = Plain(1004);
    AIOrder* after = NewCourseOrder(0.5f);
    const Bytes b
        = Write([&](PFile* f) { return SaveOrder(f, strike) + SaveOrder(f, other) + SaveOrder(f, after); });
    // The two kinds without a stored form leave only their kind word, 4 bytes each. The course
    // takes 5 words, or 20 bytes.
    EXPECT_EQ(4u + 4u + 20u, b.size());
    EXPECT_THAT(log.Text(), HasSubstr("Defaulted order on store 236"));
    bool failed = true;
    std::vector<AIOrder*> back;
    const int n = Read(
        b,
        [&back](PFile* f) {
            int total = 0;
            for (int i = 0; i < 3; ++i) {
                int m = 0;
                // Nulls are pushed as well, so that the index in back matches the position in the
                // stream.
                back.push_back(LoadOrder(f, &m));
                total += m;
            }
            return total;
        },
        &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ((int)b.size(), n);
    EXPECT_EQ(nullptr, back[0]);
    EXPECT_EQ(nullptr, back[1]);
    ASSERT_NE(nullptr, back[2]);
    EXPECT_EQ(7u, back[2]->m_eOrder);
    EXPECT_THAT(log.Text(), HasSubstr("Defaulted order on load 1004"));
    // A strike order is not copied.
    EXPECT_EQ(nullptr, CopyOrder(strike));
    Free(back[2]);
    Free(strike);
    Free(other);
    Free(after);
}

TEST_F(OrderStreamTest, ListsAndSetsRoundTripWithTheirCursor)
{
    AIOrderList list;
    for (int i = 0; i < 5; ++i) {
        AIOrder* step = NewWaypointOrder(-20.0f + (float)i, 48.0f, 500.0f);
        if (i == 1)
            step->AppendSibling(Plain(6, 1, 4));
        list.AppendStep(step);
    }
    // The first call only enters the list, so three calls put the cursor on index 2.
    list.NextStep();
    list.NextStep();
    list.NextStep();
    ASSERT_EQ(list.StepAt(2), list.GetCursor());

    int size = 0;
    const Bytes saved = Write([&list](PFile* f) { return list.Save(f); }, &size);
    // 12 + 4 a step + the orders (five waypoints of 8 words and a speed of 6).
    EXPECT_EQ(12 + 4 * 5 + 4 * (5 * 8 + 6), size);
    // The cursor is stored as a step index, since a pointer would mean nothing after loading.
    EXPECT_EQ(2u, Word(saved, 2));

    AIOrderList back;
    bool failed = true;
    EXPECT_EQ(size,
        Read(
            saved, [&back](PFile* f) { return back.Load(f); }, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(5, back.CountSteps());
    EXPECT_EQ(back.StepAt(2), back.GetCursor());
    EXPECT_EQ(list.GetFlags(), back.GetFlags());
    EXPECT_EQ(saved, Write([&back](PFile* f) { return back.Save(f); }));

    // A set with every part filled.
    AIOrderSet set;
    set.m_main.CopyFrom(list);
    // The cursor of the copy must be one of the copy's own steps. A pointer taken over from the
    // source list would dangle once that list is gone.
    EXPECT_EQ(set.m_main.StepAt(2), set.m_main.GetCursor());
    set.Add(2, Plain(205, 3));
    set.AddStanding(NewAttackOrder(9, 2, false));
    set.AddStanding(new AIOrderKeyValue());
    AIOrderROE* roe = new AIOrderROE();
    roe->m_uTargetClass = 5;
    set.AddSetting(roe);
    set.m_nSuggestion = 42;
    set.m_uState = AIOrderSet::SET_INTERRUPT_RUNNING;
    const Bytes setBytes = Write([&set](PFile* f) { return set.Save(f); }, &size);
    AIOrderSet setBack;
    setBack.Add(1, Plain(3)); // replaced by what is read
    EXPECT_EQ(size,
        Read(
            setBytes, [&setBack](PFile* f) { return setBack.Load(f); }, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(42, setBack.m_nSuggestion);
    EXPECT_EQ(5, setBack.m_main.CountSteps());
    EXPECT_EQ(1, setBack.m_interrupt.CountSteps());
    // Standing orders are put in at the front, so the last one added comes first, and loading must
    // not turn the chain round.
    EXPECT_EQ(ORDER_KIND_KEY_VALUE, setBack.m_pStanding->m_eOrder);
    EXPECT_EQ(ORDER_KIND_ATTACK, setBack.m_pStanding->m_pSibling->m_eOrder);
    EXPECT_EQ(5u, static_cast<AIOrderROE*>(setBack.FindSetting(ORDER_KIND_ROE))->m_uTargetClass);
    EXPECT_EQ(setBytes, Write([&setBack](PFile* f) { return setBack.Save(f); }));

    AIOrderSet copy;
    copy.CopyFrom(set);
    EXPECT_EQ(setBytes, Write([&copy](PFile* f) { return copy.Save(f); }));
}

TEST_F(OrderStreamTest, CopiedListLeavesStrikeOrdersOut)
{
    kvprofile::LogCapture log;
    AIOrderList list;
    list.AppendStep(NewStrikeOrder(new AIAttackPlan()));
    AIOrder* mixed = NewStrikeOrder(new AIAttackPlan());
    mixed->AppendSibling(Plain(205, 4));
    list.AppendStep(mixed);
    list.AppendStep(Plain(8, 1));
    // After two calls the cursor is on the mixed step. Its leading strike order is not copied, so
    // the copy's cursor must go to the order that remains of that step. The step before it held
    // nothing but a strike order and vanishes, which moves the mixed step from index 1 to 0.
    list.NextStep();
    list.NextStep();
    AIOrderList copy;
    copy.CopyFrom(list);
    EXPECT_EQ(2, copy.CountSteps());
    EXPECT_EQ(205u, copy.StepAt(0)->m_eOrder);
    EXPECT_EQ(nullptr, copy.StepAt(0)->m_pSibling);
    EXPECT_EQ(copy.StepAt(0), copy.GetCursor());
    EXPECT_THAT(log.Text(), HasSubstr("Strike order not copied"));
}

TEST_F(OrderStreamTest, DamagedBlocksAreRefused)
{
    AIOrderList list;
    AIOrder* wp = NewWaypointOrder(-20.0f, 48.0f, 500.0f);
    wp->AppendChild(Plain(229, Bits(-20.0f), Bits(48.0f), 0));
    list.AppendStep(wp);
    list.AppendStep(Plain(1007, 1));
    const Bytes saved = Write([&list](PFile* f) { return list.Save(f); });
    // Words: 0 flags, 1 steps, 2 cursor, 3 count of step 1, 4 kind 1, 5..7,
    // 8 leg count, 9 kind 229 ...
    struct Damage
    {
        // Each row overwrites one word, then cuts bytes off the end. Cursor 2 is one past the last
        // of the two steps, and 0xFFFFFFFE is -2. 0x7FC00000 is a float that is not a number.
        // 0xF9000000 is minus 2 to the power 115, whose square is beyond the range of a float.
        // Cutting 6 bytes removes the last word and half of the one before it.
        size_t word;
        uint32_t value;
        size_t cut;
    } damages[] = {
        { 1, 1000000, 0 },
        { 1, 0xFFFFFFFFu, 0 },
        { 2, 2, 0 },
        { 2, 0xFFFFFFFEu, 0 },
        { 3, 0x7FFFFFFFu, 0 },
        { 8, 0x40000000u, 0 },
        { 5, 0x7FC00000u, 0 },
        // A radius whose square is no number.
        { 7, 0xF9000000u, 0 },
        { 0, 0, 6 },
    };
    for (const Damage& d : damages) {
        Bytes bad = saved;
        PutWord(bad, d.word, d.value);
        bad.resize(bad.size() - d.cut);
        AIOrderList back;
        // The list is not empty before loading, so a count of 0 afterwards shows that a refused
        // load also drops the old steps.
        back.AppendStep(Plain(3));
        bool failed = false;
        EXPECT_EQ(-1,
            Read(
                bad, [&back](PFile* f) { return back.Load(f); }, &failed))
            << d.word;
        EXPECT_TRUE(failed) << d.word;
        EXPECT_EQ(0, back.CountSteps()) << d.word;
    }

    // Orders nested past anything a writer makes: refused, not a deep recursion.
    Bytes deep;
    const int levels = 5000;
    // Each level is the kind, a value of 0 and a child count of 1, so it opens the next level
    // before it is complete. That makes 15000 words before the single whole order at the bottom.
    for (int i = 0; i < levels; ++i) {
        const Bytes w = Words({ 1007, 0, 1 });
        deep.insert(deep.end(), w.begin(), w.end());
    }
    const Bytes tail = Words({ 224, 0, 0, 0 });
    deep.insert(deep.end(), tail.begin(), tail.end());
    bool failed = false;
    Read(
        deep,
        [](PFile* f) {
            int m = 0;
            Free(LoadOrder(f, &m));
            return m;
        },
        &failed);
    EXPECT_TRUE(failed);

    // A set whose later part is damaged leaves nothing behind.
    AIOrderSet set;
    // Both the standing chain and the main list have content, so whichever part is read before the
    // cut end would be seen below if it were kept.
    set.AddStanding(Plain(219));
    set.m_main.AppendStep(Plain(8, 1));
    Bytes setBytes = Write([&set](PFile* f) { return set.Save(f); });
    setBytes.resize(setBytes.size() - 4);
    AIOrderSet back;
    EXPECT_EQ(-1,
        Read(
            setBytes, [&back](PFile* f) { return back.Load(f); }, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(0, back.m_main.CountSteps());
    EXPECT_EQ(nullptr, back.m_pStanding);
}
