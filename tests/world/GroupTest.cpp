/*
 * Checks unit groups against a test world: which groups count as near, centroid and radius, speed
 * limits, movement as one body, the walk over members, saving and loading, and the choice of
 * collision tests. Groups and units are built by the fixture and registered with the world, and
 * time passes only when a test sets the world's clock and calls the update it wants. Several tests
 * write a group's fields directly to set up a state. The order of steps inside a test matters,
 * since flags, positions and the clock carry over from one step to the next.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/PNetwork.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// A commander that keeps what its group tells it.
class RecordingCommander : public AIObject
{
public:
    // Keeps the message and its parameter at the same index of two lists, so a test can count
    // messages and match each with its parameter. The first argument is dropped.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        ids.push_back(id);
        params.push_back(param);
    }
    std::vector<uint32_t> ids;
    std::vector<intptr_t> params;
};

class GroupTest : public kvtest::WorldFixture
{
protected:
    // The group is handed to the world at once; the tests do not delete it themselves.
    SUnitGroup* AddGroup(int32_t id, int32_t side, bool plot = false)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", id, side, plot);
        m_world->AddGroup(g);
        return g;
    }
    // The unit takes its side from the group. It is placed and given its top speed before it
    // joins, so the group never sees it half set up. Joining also has an effect of its own: it
    // ends group movement in the tree.
    SUnit* AddMember(SUnitGroup* g, int32_t id, const RVector3& at, float maxSpeed = 10.0f)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "ship", g->GetSide());
        u->GetPhysicsObject()->SetLocalPosition(at);
        // Marks the body as moving by itself. Group movement takes this flag away and gives it
        // back on leaving, which the tests look for.
        u->GetPhysicsObject()->SetFlags(OBJ_FLAG_FREE);
        u->m_fMaxSpeed = maxSpeed;
        m_world->AddUnit(u);
        g->AddUnit(u, false);
        return u;
    }
    // Two groups whose centroids lie d apart (radii 0), the first seeing r.
    void Place(SUnitGroup* a, SUnitGroup* b, float r, float d)
    {
        // Writes the group's stored centroid and radius directly. The members may all stand at the
        // origin; it is these fields that decide the distance, so a Refresh after this call would
        // undo the setup.
        a->m_centroid.SetLocal(0, 0, 0);
        b->m_centroid.SetLocal(0, 0, d);
        a->m_fRadius = b->m_fRadius = 0.0f;
        a->m_fDetectionRange = r;
    }
};

std::vector<uint8_t> SaveBytes(kvtest::ScratchFolder& folder, const char* name, SUnitGroup* g, int* size)
{
    {
        // The inner block ends the file object's life before the folder reads the bytes back. The
        // size that Save reports goes out separately, so that the caller can compare it with the
        // true length of the file.
        PFile f(folder.Path(), name);
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        *size = g->Save(&f);
    }
    return folder.ReadBytes(name);
}

} // namespace

TEST_F(GroupTest, NearbyGroupFlagsHoldInABandAtTheEdgeOfDetection)
{
    // The groups are on sides 1 and 2, so the near flag and the enemy flag must change together.
    SUnitGroup* a = AddGroup(1, 1);
    SUnitGroup* b = AddGroup(2, 2);
    AddMember(a, 1, RVector3(0, 0, 0));
    AddMember(b, 2, RVector3(0, 0, 0));
    struct Case
    {
        float range, distance;
        bool near;
    };
    // In sequence: inside, drifting into the band (kept), out, back into the
    // band (kept clear); above 50 km the sensors count as 50 km.
    const Case cases[] = {
        { 30000, 29000, true },
        { 30000, 30100, true },
        { 30000, 30400, false },
        { 30000, 29800, false },
        { 80000, 49000, true },
        { 80000, 60000, false },
    };
    // The rows share one pair of groups, and the flags left by one row are the starting point of
    // the next. At a range of 30000, a distance of 30100 keeps a set flag, while 29800 does not
    // yet set a cleared one. With sensors of 80000 the distance of 60000 is still out, because the
    // range is cut to 50000.
    for (const Case& k : cases) {
        Place(a, b, k.range, k.distance);
        a->UpdateNearbyGroups();
        EXPECT_EQ((a->GetFlags() & GROUP_FLAG_GROUP_NEAR) != 0, k.near) << k.range << " " << k.distance;
        EXPECT_EQ((a->GetFlags() & GROUP_FLAG_ENEMY_NEAR) != 0, k.near) << k.range << " " << k.distance;
    }
    // The player's group counts as near the player's group itself.
    a->SetFlags(GROUP_FLAG_PLAYER);
    // The last row left the other group out of range and the near flags clear, so the player flag
    // can come only from the group itself.
    a->UpdateNearbyGroups();
    EXPECT_TRUE(a->GetFlags() & GROUP_FLAG_PLAYER_NEAR);
}

TEST_F(GroupTest, TheCentroidIsOfTheLivingAndTheRadiusOfAll)
{
    SUnitGroup* g = AddGroup(1, 1);
    SUnit* dead = AddMember(g, 1, RVector3(1000, 0, 0));
    AddMember(g, 2, RVector3(0, 0, 0));
    AddMember(g, 3, RVector3(0, 0, 200));
    // Zero integrity makes the unit dead for the centroid, though it remains a member. The living
    // stand at z 0 and 200, giving a centroid at z 100. The dead one at x 1000 still stretches the
    // radius to the root of 1000² + 100², about 1005, and is still counted.
    dead->m_fIntegrity = 0.0f;
    g->Refresh();
    RVector3 c;
    g->m_centroid.GetLocal(c);
    EXPECT_NEAR(c.x, 0.0f, 1e-3f);
    EXPECT_NEAR(c.z, 100.0f, 1e-3f);
    EXPECT_NEAR(g->m_fRadius, std::hypot(1000.0f, 100.0f), 0.01f);
    EXPECT_EQ(g->GetUnitCount(), 3);
}

TEST_F(GroupTest, TheSlowestMemberLimitsTheSpeedUntilItLeaves)
{
    SUnitGroup* g = AddGroup(1, 1);
    RecordingCommander* cmdr = new RecordingCommander();
    g->SetCommander(cmdr);
    AddMember(g, 1, RVector3(0, 0, 0), 12.0f);
    SUnit* slow = AddMember(g, 2, RVector3(0, 0, 100), 6.0f);
    // The order of 10 is more than the slow member's 6, so the group goes at 6 but remembers the
    // 10. The commander is told once, with the ID of the unit that holds the group back.
    g->SetSpeed(10.0f);
    EXPECT_FLOAT_EQ(g->GetSpeed(), 6.0f);
    EXPECT_FLOAT_EQ(g->m_fOrderedSpeed, 10.0f);
    ASSERT_EQ(cmdr->ids.size(), 1u);
    EXPECT_EQ(cmdr->ids[0], EVENT_GROUP_SPEED_LIMITED);
    EXPECT_EQ(cmdr->params[0], 2);
    RVector3 v = g->m_vVelocity;
    EXPECT_NEAR(v.Length(), 6.0f, 1e-4f);

    g->RemoveUnit(slow);
    // With the slow member gone the limit is 12, so the remembered order of 10 comes back into
    // force. Lifting the limit sends no second message.
    g->UpdateSpeedLimit(0.5f);
    EXPECT_FLOAT_EQ(g->GetSpeed(), 10.0f);
    EXPECT_EQ(cmdr->ids.size(), 1u);
    // Destroyed only after the group has let go of it, so the group is not left holding the unit.
    m_world->DestroyUnit(slow);
}

TEST_F(GroupTest, GroupMovementWaitsAMinuteAndNeverStartsInANetworkGame)
{
    SUnitGroup* g = AddGroup(1, 1);
    AddMember(g, 1, RVector3(0, 0, 0));
    // One second short of the minute, so the request is refused.
    m_world->SetNow(59.0);
    g->SetGroupMovement(true);
    EXPECT_FALSE(g->IsTopGroupMoving());

    PNetwork session;
    session.SetStarted();
    PNetwork* saved = g_pNetwork;
    // The session is a local, so the global pointer is put back right after the call. The clock
    // stays at 61 for the last request, which leaves the network game as the only reason for the
    // refusal in between.
    g_pNetwork = &session;
    m_world->SetNow(61.0);
    g->SetGroupMovement(true);
    g_pNetwork = saved;
    EXPECT_FALSE(g->IsTopGroupMoving());

    g->SetGroupMovement(true);
    EXPECT_TRUE(g->IsTopGroupMoving());
}

TEST_F(GroupTest, EnteringGroupMovementKeepsEveryoneWhereTheyAreAndLeavingFreesThem)
{
    SUnitGroup* g = AddGroup(1, 1);
    SUnit* a = AddMember(g, 1, RVector3(100, 0, 0));
    SUnit* b = AddMember(g, 2, RVector3(-100, 0, 300));
    // Past the first minute, so that group movement is allowed to start.
    m_world->SetNow(100.0);
    g->SetGroupMovement(true);
    ASSERT_TRUE(g->IsTopGroupMoving());
    // The members now hang on the group, yet their positions must read as before, both on entering
    // and, further down, on leaving.
    EXPECT_NEAR(a->GetPhysicsObject()->GetLocalPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(b->GetPhysicsObject()->GetLocalPosition().z, 300.0f, 1e-3f);
    EXPECT_FALSE(a->GetPhysicsObject()->GetFlags() & OBJ_FLAG_FREE);
    // Adding a unit sends the tree back to individual movement.
    AddMember(g, 3, RVector3(0, 0, 0));
    EXPECT_FALSE(g->IsTopGroupMoving());
    EXPECT_TRUE(a->GetPhysicsObject()->GetFlags() & OBJ_FLAG_FREE);
    EXPECT_NEAR(b->GetPhysicsObject()->GetLocalPosition().x, -100.0f, 1e-3f);
}

TEST_F(GroupTest, TheReferenceAdvancesEveryTenSecondsOrEveryHundredMetres)
{
    struct Case
    {
        float speed, interval;
    };
    // Whichever comes first decides. At 5 m/s a hundred metres would take 20 s, so the ten seconds
    // win and the step is 50 m. At 20 m/s the hundred metres are done in 5 s. The member's top
    // speed of 30 keeps the speed limit out of it.
    const Case cases[] = { { 5.0f, 10.0f }, { 20.0f, 5.0f } };
    int32_t id = 1;
    for (const Case& k : cases) {
        SUnitGroup* g = AddGroup(id, 1);
        SUnit* u = AddMember(g, id, RVector3(0, 0, 0), 30.0f);
        ++id;
        // The clock goes back to 100 for the second row too, so that both groups start from the
        // same moment.
        m_world->SetNow(100.0);
        g->SetGroupMovement(true);
        ASSERT_TRUE(g->IsTopGroupMoving());
        g->SetCourse(0.0f);
        g->SetSpeed(k.speed);
        const float start = (float)g->m_refPos.GetZ();
        // Half a second early the reference must not have moved at all: it goes in whole steps and
        // does not creep.
        m_world->SetNow(100.0 + k.interval - 0.5f);
        g->StepEveryStep();
        EXPECT_FLOAT_EQ((float)g->m_refPos.GetZ(), start) << k.speed;
        m_world->SetNow(100.0 + k.interval);
        g->StepEveryStep();
        EXPECT_NEAR((float)g->m_refPos.GetZ() - start, k.speed * k.interval, 0.01f) << k.speed;
        // The members ride along.
        EXPECT_NEAR(u->GetPhysicsObject()->GetLocalPosition().z - start, k.speed * k.interval, 0.01f);
    }
}

TEST_F(GroupTest, AGroupAtTheSouthernEdgeTurnsNorth)
{
    // The origin is moved before the group exists, so that the local zero position lies at 59.99
    // degrees south.
    m_world->SetOrigin(0.0, -59.99);
    m_world->UpdateOrigin();
    SUnitGroup* g = AddGroup(1, 1);
    SUnit* u = AddMember(g, 1, RVector3(0, 0, 0), 30.0f);
    m_world->SetNow(100.0);
    g->SetGroupMovement(true);
    // Half a turn from north, which is due south.
    g->SetCourse(3.14159265f);
    g->SetSpeed(20.0f);
    u->AddSystem(new SPropulsion(1, u, 1));
    // Run south until past 59.999 degrees south, then one more advance.
    for (int i = 1; i < 40 && g->GetCourse() > 3.0f; ++i) {
        m_world->SetNow(100.0 + 5.0 * i);
        g->StepEveryStep();
    }
    EXPECT_LT(g->GetCourse(), 0.01f);
    EXPECT_GT(g->m_vVelocity.z, 0.0f);
    EXPECT_GT(g->m_refPos.GetLatitude(), -60.01);
    EXPECT_GT(u->GetPhysicsObject()->GetLatitude(true), -60.01);
    // The member was turned about too, and is heading north.
    EXPECT_GT(u->GetPhysicsObject()->GetVelocity(false).z, 0.0f);
}

TEST_F(GroupTest, TheWalkVisitsMembersAndChildrenButNotGrandchildren)
{
    // Each level of the tree adds a byte above its parent's ID: 1, then 0x101, then 0x10101.
    SUnitGroup* root = AddGroup(1, 1);
    SUnitGroup* child = new SUnitGroup(0, "child", 0x101, 1, false);
    SUnitGroup* grandchild = new SUnitGroup(0, "grandchild", 0x10101, 1, false);
    root->AddChildGroup(child);
    child->AddChildGroup(grandchild);
    AddMember(root, 1, RVector3(0, 0, 0));
    AddMember(child, 2, RVector3(0, 0, 0));
    AddMember(grandchild, 3, RVector3(0, 0, 0));
    std::vector<int32_t> ids;
    SUnit* uc;
    SUnitGroup* gc;
    // GetFirstUnit sets the two cursors and GetNextUnit carries on from them, so they need no
    // starting value but must not be touched in between. CountLiveUnits and Contains, checked
    // below, do reach the grandchild.
    for (SUnit* u = root->GetFirstUnit(uc, gc); u; u = root->GetNextUnit(uc, gc))
        ids.push_back(u->GetID());
    EXPECT_EQ(ids, (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ(root->CountLiveUnits(), 3);
    EXPECT_TRUE(root->Contains(m_world->FindUnit(3)));
}

TEST_F(GroupTest, TheGroupBlockRoundTripsByteForByteWithItsTreeAndPlot)
{
    kvtest::ScratchFolder folder;
    int size = 0;
    SUnitGroup bare(0, "bare", 5, 1, false);
    const std::vector<uint8_t> bareBytes = SaveBytes(folder, "bare.bin", &bare, &size);
    EXPECT_EQ(size, 216);
    ASSERT_EQ(bareBytes.size(), 216u);
    // The block ends with its own size, lowest byte last, and 216 fits in that byte.
    EXPECT_EQ(bareBytes[215], 216);

    SUnitGroup* root = AddGroup(1, 1, true);
    root->AddChildGroup(new SUnitGroup(0, "first", 0x101, 1, false));
    root->AddChildGroup(new SUnitGroup(0, "second", 0x201, 1, false));
    AddMember(root, 1, RVector3(10, 0, 20));
    root->SetCommandUnit(root->GetFirstMember());
    root->SetCourse(1.0f);
    root->SetSpeed(4.0f);
    SContact* c = root->GetPlot()->AddContact(root->GetFirstMember());
    // A value set by hand, so that the contact has something of its own to carry through the file.
    c->m_fRangeError = 500.0f;
    const std::vector<uint8_t> first = SaveBytes(folder, "tree.bin", root, &size);
    EXPECT_EQ((int)first.size(), size);

    // This copy is not added to the world. Its member is looked up there, which is why both groups
    // end up pointing at the same unit.
    SUnitGroup back;
    {
        PFile f(folder.Path(), "tree.bin");
        f.Open(FILE_PERM_READ);
        EXPECT_EQ(back.Load(&f), size);
    }
    EXPECT_EQ(back.GetFirstMember(), root->GetFirstMember());
    EXPECT_TRUE(back.GetPlot() && back.GetPlot()->GetOwnerGroup() == &back);
    EXPECT_TRUE(back.GetFirstChild() && back.GetFirstChild()->GetNextSibling()
        && back.GetFirstChild()->GetNextSibling()->GetID() == 0x201);
    int again = 0;
    // Saving the copy again compares everything that is written at once, beyond the few links
    // checked above.
    EXPECT_EQ(SaveBytes(folder, "again.bin", &back, &again), first);
    // The copy only names the world's units; it must not take them along.
    back.m_pFirstUnit = nullptr;
    back.m_pCommandUnit = nullptr;
}

TEST_F(GroupTest, ADamagedGroupBlockIsRefusedAndLeavesNothingBehind)
{
    kvtest::ScratchFolder folder;
    SUnitGroup* root = AddGroup(1, 1, true);
    root->AddChildGroup(new SUnitGroup(0, "first", 0x101, 1, false));
    AddMember(root, 1, RVector3(0, 0, 0));
    int size = 0;
    const std::vector<uint8_t> good = SaveBytes(folder, "tree.bin", root, &size);
    // Offsets in the root's block: side at 88, first member at 96, child flag
    // at 108.
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t cut;
    };
    // A cut of 0 overwrites one byte, 1 flips the lowest bit of the file's last byte, and a larger
    // cut shortens the file to that length. Words are stored with the lowest byte last, so the
    // side at 88 is changed through byte 91. No unit 9 exists in this world, and 150 bytes end
    // inside the root's 216.
    const Case cases[] = {
        { "side above 16", 91, 17, 0 },
        { "unknown first member", 99, 9, 0 },
        { "commander without a factory's", 103, 1, 0 },
        { "cut short", 0, 0, 150 },
        { "size word wrong", 0, 0, 1 },
    };
    for (const Case& k : cases) {
        // Starts from the good bytes again, so each row carries one fault only.
        std::vector<uint8_t> bad = good;
        if (k.cut == 1)
            bad.back() ^= 1;
        else if (k.cut)
            bad.resize(k.cut);
        else
            bad[k.offset] = k.value;
        folder.Write("bad.bin", bad);
        PFile f(folder.Path(), "bad.bin");
        f.Open(FILE_PERM_READ);
        SUnitGroup back;
        EXPECT_EQ(back.Load(&f), -1) << k.what;
        EXPECT_EQ(back.GetFirstMember(), nullptr) << k.what;
        EXPECT_EQ(back.GetFirstChild(), nullptr) << k.what;
        EXPECT_EQ(back.GetPlot(), nullptr) << k.what;
    }

    // Children nested deeper than a group id can name.
    SUnitGroup* deep = AddGroup(2, 1);
    SUnitGroup* g = deep;
    // Four children below the root make five levels, while an ID of four bytes has room for four.
    // Saving is not refused; loading is.
    for (int level = 1; level < 5; ++level) {
        SUnitGroup* c = new SUnitGroup(0, "deep", 2 + (level << 8), 1, false);
        g->AddChildGroup(c);
        g = c;
    }
    SaveBytes(folder, "deep.bin", deep, &size);
    PFile f(folder.Path(), "deep.bin");
    f.Open(FILE_PERM_READ);
    SUnitGroup back;
    EXPECT_EQ(back.Load(&f), -1);
    EXPECT_EQ(back.GetFirstChild(), nullptr);
}

namespace {

// A unit that notes the collision tests it is asked to make.
class PairUnit : public SUnit
{
public:
    // The unit gets a body of its own because the moved flag is kept there. The list belongs to
    // the test and is shared by its units, so it also shows the order in which they were asked.
    PairUnit(uint32_t category, int32_t id, std::vector<std::pair<int32_t, int32_t>>* pairs)
        : SUnit(category, id, "unit", "unit")
        , m_pairs(pairs)
    {
        SetPhysicsObject(new SObject(this, "unit"));
    }
    float CheckCollision(SUnit* other) override
    {
        m_pairs->push_back({ GetID(), other->GetID() });
        return 0.0f;
    }
    std::vector<std::pair<int32_t, int32_t>>* m_pairs;
};

} // namespace

TEST_F(GroupTest, CollisionTestsPairOrdinaryUnitsOnceAndLetAircraftAndThePlayerTestAll)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    SUnitGroup* g = AddGroup(1, 1);
    SUnitGroup* other = AddGroup(2, 1);
    const struct
    {
        int32_t id;
        uint32_t category;
        SUnitGroup* group;
    } units[] = {
        { 1, UNIT_CAT_SHIP, g },
        { 2, UNIT_CAT_SHIP, g },
        { 3, UNIT_CAT_SHIP, other },
        { 4, UNIT_CAT_AIRCRAFT, g },
        { 5, UNIT_CAT_SUBMARINE, g },
    };
    for (const auto& k : units) {
        SUnit* u = new PairUnit(k.category, k.id, &pairs);
        u->SetSide(1);
        m_world->AddUnit(u);
        k.group->AddUnit(u, false);
    }
    // Makes the submarine the player's unit. It is then the only unit in the tree that can set the
    // group's player flag.
    m_world->FindUnit(5)->SetHumanControlled(true);
    auto moved = [&](std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            m_world->FindUnit(id)->GetPhysicsObject()->SetFlags(OBJ_FLAG_MOVED);
    };

    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    struct Case
    {
        const char* what;
        std::initializer_list<int32_t> moved;
        Pairs expected;
    };
    // Only the first group is asked. Ships test those after them, so 1 and 2 meet once, and the
    // aircraft tests everyone. The player tests 1, 2 and 3, but not 4, as that pair was already
    // made by the aircraft. In the last row a pair is tested because one of the two moved, which
    // leaves just the pairs with 3.
    const Case cases[] = {
        { "everybody moved", { 1, 2, 3, 4, 5 },
            Pairs { { 1, 2 }, { 1, 3 }, { 2, 3 }, { 4, 1 }, { 4, 2 }, { 4, 3 }, { 4, 5 }, { 5, 1 }, { 5, 2 },
                { 5, 3 } } },
        { "nobody moved", {}, Pairs {} },
        { "only the stranger moved", { 3 }, Pairs { { 1, 3 }, { 2, 3 }, { 4, 3 }, { 5, 3 } } },
    };
    for (const Case& k : cases) {
        pairs.clear();
        moved(k.moved);
        g->CheckCollisions();
        EXPECT_EQ(pairs, k.expected) << k.what;
        for (int32_t id : { 1, 2, 4, 5 })
            EXPECT_FALSE(m_world->FindUnit(id)->GetPhysicsObject()->GetFlags() & OBJ_FLAG_MOVED) << k.what;
        // Unit 3 belongs to the other group, so the test clears its flag here to keep it out of
        // the next row.
        m_world->FindUnit(3)->GetPhysicsObject()->ClearFlags(OBJ_FLAG_MOVED);
    }

    // The second's upkeep finds the player in the tree.
    g->ClearFlags(GROUP_FLAG_PLAYER);
    g->UpdateEverySecond();
    EXPECT_TRUE(g->GetFlags() & GROUP_FLAG_PLAYER);
    other->UpdateEverySecond();
    EXPECT_FALSE(other->GetFlags() & GROUP_FLAG_PLAYER);
}
