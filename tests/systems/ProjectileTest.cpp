/*
 * Checks the projectile class and its ammunition entries: kinds and keys, copying, saving and
 * loading, and the aim at a moving target. The save tests build a launched shell with a sorted hit
 * list, write it to a scratch file and read the bytes back, either untouched or with one value
 * overwritten. Blocks refer to units and prototypes by id, so these must stand in the world before
 * a load can turn the ids back into pointers. Each load runs inside a reading scope, so a test
 * sees both the return value and whether the game's reading was marked as failed.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A big-endian float as a block holds it.
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    // The bits are copied unchanged through memcpy, and the shifts then put the highest byte first
    // whatever the host's own order: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    uint32_t w;
    std::memcpy(&w, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(w >> (24 - 8 * i));
}

// Overwrites four bytes in place, highest first, and neither grows the vector nor checks its end:
// at + 3 must lie inside it.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (uint8_t)(w >> (24 - 8 * i));
}

class ProjectileTest : public kvtest::WorldFixture
{
protected:
    // The unit joins the world under the given id, which is what lets a later load find the target
    // again. Its position is set before the world position is worked out from it.
    SUnit* Place(int32_t id, const RVector3& at)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id);
        u->GetPhysicsObject()->SetLocalPosition(at);
        u->GetPhysicsObject()->UpdateWorldPosition();
        m_world->AddUnit(u);
        return u;
    }
    // Gives back the file's bytes and, through size, what Store itself returned, so that a test
    // can compare the two counts.
    std::vector<uint8_t> StoreBytes(SProjectile* p, int* size)
    {
        // A test may store more than once, so the last call's file goes first. On the first call
        // there is none, and the failure of remove is ignored.
        std::remove(m_folder.File("proj.bin").c_str());
        {
            // The inner block ends the PFile's life before the bytes are read back through the
            // folder.
            PFile f(m_folder.Path(), "proj.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            *size = p->Store(&f);
        }
        return m_folder.ReadBytes("proj.bin");
    }
    int LoadBytes(SProjectile* p, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        // As a saved game reads it: the game's own reading hears of a fault.
        UStateReadScope game(&f);
        // The scope must already exist when Load runs and still exist when Failed is asked. Load
        // gives the number of bytes taken, or -1 for a refused block.
        const int n = p->Load(&f);
        m_bGameFailed = game.Failed();
        return n;
    }
    // Belongs to the latest LoadBytes only; each call overwrites it.
    bool m_bGameFailed = false;
    // A shell in flight at a target, with a hit list of the target, a land
    // base's body and the ground.
    SProjectile* ShellInFlight(SUnit* target)
    {
        // The caller deletes the shell. Its values differ from one another so that two swapped
        // fields would show, and the speed has a fraction because the block drops it.
        SProjectile* p = new SProjectile(3, -2, "105mm HE", "Shell");
        p->m_aRange[SProjectile::RANGE_SURFACE] = 12000.0f;
        p->m_aRange[SProjectile::RANGE_AIR] = 6000.0f;
        p->m_fSpeed = 512.75f;
        p->m_fDamagePoints = 40.0f;
        p->m_fFourthBallisticValue = 0.5f;
        p->m_nPenetration = 3;
        p->m_uGuidanceFlags = 0xABCD;
        p->MarkLaunched();
        p->m_fTimeOfFlight = 4.5f;
        p->m_fArmingTime = 1.25f;
        p->m_fDudProbability = 0.1f;
        p->m_uSpareValue = 77;
        p->m_pTargetUnit = target;
        SHitEntry* unit = new SHitEntry;
        unit->m_pUnit = target;
        unit->m_fTime = 9.0f;
        SHitEntry* base = new SHitEntry;
        base->m_pObject = &m_baseBody;
        base->m_fTime = 5.0f;
        SHitEntry* ground = new SHitEntry;
        ground->m_fTime = 20.0f;
        // The entries go in with times 9, 5 and 20 and must come out as 5, 9, 20: base, target,
        // ground. The insertion may change the head, so its result is stored each time.
        for (SHitEntry* e : { unit, base, ground })
            p->m_pHitList = InsertSortedByKey(p->m_pHitList, e);
        return p;
    }
    kvtest::ScratchFolder m_folder;
    // Hit entries hold only the address of this body, so it lives in the fixture and outlasts the
    // shells a test makes.
    SObjectBase m_baseBody { 1e6f, 300.0f };
};

} // namespace

TEST(ProjectileKindTest, TypesAndIds)
{
    struct Case
    {
        uint32_t type;
        bool shell, torpedo, missile, depthCharge, depthChargeClass, bomb;
    };
    // The rows take the ends of each range of types and the values just outside. Type 14 tells the
    // two depth charge questions apart: it is of the class without being a depth charge itself.
    const Case cases[] = {
        { 0, false, false, false, false, false, false },
        { 1, true, false, false, false, false, false },
        { 5, true, false, false, false, false, false },
        { 6, false, true, false, false, false, false },
        { 7, false, true, false, false, false, false },
        { 8, false, false, true, false, false, false },
        { 9, false, false, false, true, true, false },
        { 10, false, false, false, true, true, false },
        { 11, false, false, false, false, false, true },
        { 13, false, false, false, false, false, true },
        { 14, false, false, false, false, true, false },
        { 15, false, false, false, false, false, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsShellType(c.type), c.shell) << c.type;
        EXPECT_EQ(IsTorpedoType(c.type), c.torpedo) << c.type;
        EXPECT_EQ(IsMissileType(c.type), c.missile) << c.type;
        EXPECT_EQ(IsDepthChargeType(c.type), c.depthCharge) << c.type;
        EXPECT_EQ(IsDepthChargeClass(c.type), c.depthChargeClass) << c.type;
        EXPECT_EQ(IsBombType(c.type), c.bomb) << c.type;
    }
    EXPECT_EQ(SProjectile(3, 2).GetKey(), (3u << 16) + 2u);
    // The id is added to the shifted type, not masked into the low half, so a negative id borrows
    // from the type: 0x60000 - 1 is 0x5FFFF, whose upper half reads 5.
    EXPECT_EQ(SProjectile(6, -1).GetKey(), (6u << 16) - 1u);
}

TEST(ProjectileKindTest, NamesAreCutToTheirFields)
{
    const std::string name(70, 'n'), className(40, 'c');
    SProjectile p(1, 0, name.c_str(), className.c_str());
    EXPECT_EQ(std::string(p.GetName()), name.substr(0, 63));
    EXPECT_EQ(std::string(p.GetClassName()), className.substr(0, 31));
    // Without a name the getter gives an empty string and not a null pointer, so callers can print
    // it as it is.
    SProjectile none(1, 0);
    EXPECT_STREQ(none.GetName(), "");
}

TEST_F(ProjectileTest, CloneHasItsOwnHitList)
{
    SUnit* target = Place(7, RVector3(0, 0, 5000));
    SProjectile* shell = ShellInFlight(target);
    SProjectile* copy = shell->Clone();
    EXPECT_EQ(copy->GetKey(), shell->GetKey());
    EXPECT_STREQ(copy->GetName(), "105mm HE");
    EXPECT_EQ(copy->m_pTargetUnit, target);
    EXPECT_EQ(copy->m_uFlags, shell->m_uFlags);
    EXPECT_FLOAT_EQ(copy->m_fDudProbability, 0.1f);
    ASSERT_NE(copy->m_pHitList, nullptr);
    // The entries are copied, but what they point at is shared: the head of the copy is another
    // node naming the same body.
    EXPECT_NE(copy->m_pHitList, shell->m_pHitList);
    EXPECT_EQ(copy->m_pHitList->m_pObject, &m_baseBody);
    // Forgetting the target in the copy leaves the original's list alone.
    copy->ForgetUnit(target);
    EXPECT_EQ(copy->m_pTargetUnit, nullptr);
    int copyEntries = 0, shellEntries = 0;
    for (SHitEntry* e = copy->m_pHitList; e; e = e->m_pNext) {
        EXPECT_NE(e->m_pUnit, target);
        ++copyEntries;
    }
    for (SHitEntry* e = shell->m_pHitList; e; e = e->m_pNext)
        ++shellEntries;
    EXPECT_EQ(copyEntries, 2);
    EXPECT_EQ(shellEntries, 3);
    // One entry unlinked by hand: the base's, at the head.
    shell->RemoveUnitEntry(shell->m_pHitList);
    EXPECT_EQ(shell->m_pHitList->m_pUnit, target);
    delete copy;
    delete shell;
}

TEST_F(ProjectileTest, StateBlockSizesAndRoundTrip)
{
    SUnit* target = Place(7, RVector3(0, 0, 5000));
    int size = 0;
    SProjectile proto(4, 3, "AP", "Shell");
    proto.m_fSpeed = 700.9f;
    std::vector<uint8_t> bytes = StoreBytes(&proto, &size);
    // A round not in flight has the 126 fixed bytes and the closing size word, with no flight
    // part.
    EXPECT_EQ(size, 126 + 4);
    EXPECT_EQ(bytes.size(), 130u);

    SProjectile* shell = ShellInFlight(target);
    bytes = StoreBytes(shell, &size);
    // The base's entry has no id to be stored by: two of three entries.
    EXPECT_EQ(size, 126 + 24 + 2 * 8 + 4);

    // Made for its type, as the world makes one from the type word before
    // the block.
    SProjectile back(3, 0);
    ASSERT_EQ(LoadBytes(&back, bytes), size);
    EXPECT_FALSE(m_bGameFailed);
    EXPECT_EQ(back.GetKey(), shell->GetKey());
    EXPECT_STREQ(back.GetName(), "105mm HE");
    EXPECT_STREQ(back.GetClassName(), "Shell");
    EXPECT_FLOAT_EQ(back.m_aRange[SProjectile::RANGE_SURFACE], 12000.0f);
    EXPECT_FLOAT_EQ(back.m_aRange[SProjectile::RANGE_AIR], 6000.0f);
    // The speed keeps its whole metres per second.
    EXPECT_FLOAT_EQ(back.m_fSpeed, 512.0f);
    EXPECT_FLOAT_EQ(back.m_fDamagePoints, 40.0f);
    EXPECT_FLOAT_EQ(back.m_fFourthBallisticValue, 0.5f);
    EXPECT_EQ(back.m_nPenetration, 3);
    EXPECT_EQ(back.m_uFlags, PROJ_FLAG_LAUNCHED);
    EXPECT_EQ(back.m_uGuidanceFlags, 0xABCDu);
    EXPECT_FLOAT_EQ(back.m_fTimeOfFlight, 4.5f);
    EXPECT_FLOAT_EQ(back.m_fArmingTime, 1.25f);
    EXPECT_FLOAT_EQ(back.m_fDudProbability, 0.1f);
    EXPECT_EQ(back.m_uSpareValue, 77u);
    EXPECT_EQ(back.m_pTargetUnit, target);
    ASSERT_NE(back.m_pHitList, nullptr);
    EXPECT_EQ(back.m_pHitList->m_pUnit, target);
    EXPECT_FLOAT_EQ(back.m_pHitList->m_fTime, 9.0f);
    ASSERT_NE(back.m_pHitList->m_pNext, nullptr);
    // The ground's entry has neither unit nor body, yet it is kept, as its time is all it needs.
    EXPECT_EQ(back.m_pHitList->m_pNext->m_pUnit, nullptr);
    EXPECT_FLOAT_EQ(back.m_pHitList->m_pNext->m_fTime, 20.0f);
    EXPECT_EQ(back.m_pHitList->m_pNext->m_pNext, nullptr);
    // Stored again, the same bytes.
    int again = 0;
    // The lost fraction of the speed does no harm here: 512.75 was stored as 512, and 512 is
    // stored as 512 again.
    EXPECT_EQ(StoreBytes(&back, &again), bytes);
    delete shell;
}

TEST_F(ProjectileTest, DamagedBlocksAreRefusedAndChangeNothing)
{
    SUnit* target = Place(7, RVector3(0, 0, 5000));
    SProjectile* shell = ShellInFlight(target);
    int size = 0;
    const std::vector<uint8_t> good = StoreBytes(shell, &size);
    delete shell;
    // Offsets: 126 fixed bytes, then age, second time, dud, spare, target
    // id (142), entry count (146), entries from 150, size word last.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // A hundred bytes end inside the fixed part; the next case has every field and lacks only the
    // closing word.
    cases.push_back({ "cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100) });
    cases.push_back({ "no size word", std::vector<uint8_t>(good.begin(), good.end() - 4) });
    // Each case starts again from the good block, so a refusal can be put down to one fault alone.
    Case c { "wrong size word", good };
    PutWord(c.bytes, c.bytes.size() - 4, 999);
    cases.push_back(c);
    c = { "unknown target", good };
    PutWord(c.bytes, 142, 4242);
    cases.push_back(c);
    c = { "unknown unit in the hit list", good };
    PutWord(c.bytes, 150, 4242);
    cases.push_back(c);
    c = { "more entries than bytes", good };
    // At 8 bytes an entry this count comes to 2^33 bytes, which wraps to 0 in 32 bits; a length
    // check made in 32 bits would let it through.
    PutWord(c.bytes, 146, 0x40000000);
    cases.push_back(c);
    c = { "surface range not a number", good };
    PutFloat(c.bytes, 99, std::nanf(""));
    cases.push_back(c);
    c = { "age infinite", good };
    PutFloat(c.bytes, 126, INFINITY);
    cases.push_back(c);
    c = { "hit time not a number", good };
    // The first entry has its id at 150 and its time at 154.
    PutFloat(c.bytes, 154, std::nanf(""));
    cases.push_back(c);
    // An armour-piercing round's block in the high-explosive shell the world
    // made for the type word in front of it: taken, the world would save
    // the shell under the other type, which makes another class on a load.
    c = { "a block of another type", good };
    c.bytes[0] = 4;
    cases.push_back(c);
    for (const Case& k : cases) {
        // The receiving shell starts with values of its own, so a load that wrote some fields
        // before finding the fault would be caught: the block must be checked in full before
        // anything is taken over.
        SProjectile p(3, 5, "kept", "Kept");
        p.m_aRange[SProjectile::RANGE_SURFACE] = 33.0f;
        EXPECT_EQ(LoadBytes(&p, k.bytes), -1) << k.what;
        EXPECT_TRUE(m_bGameFailed) << k.what;
        EXPECT_EQ(p.GetKey(), (3u << 16) + 5u) << k.what;
        EXPECT_STREQ(p.GetName(), "kept") << k.what;
        EXPECT_FLOAT_EQ(p.m_aRange[SProjectile::RANGE_SURFACE], 33.0f) << k.what;
        EXPECT_EQ(p.m_pHitList, nullptr) << k.what;
        EXPECT_EQ(p.m_uFlags, 0u) << k.what;
    }
}

TEST_F(ProjectileTest, InterceptHeadingLeadsTheTarget)
{
    // The target lies at bearing 6.2 rad from the projectile and crosses
    // at right angles at a speed that asks for a lead of 0.3 rad: 6.5 rad
    // comes back round to 0.2168.
    const float bearing = 6.2f, lead = 0.3f, speed = 100.0f;
    SUnit* target = Place(7, RVector3(2000.0f * std::sin(bearing), 0.0f, 2000.0f * std::cos(bearing)));
    SObject* body = target->GetPhysicsObject();
    // The heading is the bearing plus a quarter turn, less a full turn: 6.2 + 1.5708 - 6.2832 =
    // 1.4876 rad, straight across the line of sight.
    body->SetOrientation(RVector3(0.0f, bearing + 1.5707963f - 6.2831853f, 0.0f));
    RVector3 run;
    MakeHeadingVector(run, body->GetHeading(true));
    // The crossing speed is 100 * sin(0.3), about 29.6 m/s. A 100 m/s projectile cancels it by
    // turning asin(0.296) = 0.3 rad ahead of the bearing.
    body->SetVelocity(run * (speed * std::sin(lead)));
    // Declared before the projectile that will point to it, so it is destroyed after it.
    SObject shellBody(nullptr, "shell");
    shellBody.UpdateWorldPosition();
    SProjectile p(3, 0);
    p.m_fSpeed = speed;
    // The argument is the answer to fall back on: it comes back without a target, and also with a
    // target while the projectile has no body to measure from.
    EXPECT_FLOAT_EQ(p.GetInterceptHeading(1.0f), 1.0f);
    p.m_pTargetUnit = target;
    EXPECT_FLOAT_EQ(p.GetInterceptHeading(1.0f), 1.0f);
    p.m_pBody = &shellBody;
    EXPECT_NEAR(p.GetInterceptHeading(1.0f), 0.2168f, 2e-3f);

    // The target 100 m up at 100 m: 45 degrees, measured downwards.
    body->SetLocalPosition(RVector3(0, 100, 100));
    body->UpdateWorldPosition();
    EXPECT_NEAR(p.GetTargetHeight(0.0f), 100.0f, 1e-3f);
    EXPECT_NEAR(p.GetTargetElevation(0.0f), -std::atan2(100.0f, std::sqrt(2.0f) * 100.0f), 1e-3f);
    p.m_pTargetUnit = nullptr;
    EXPECT_FLOAT_EQ(p.GetTargetHeight(-5.0f), -5.0f);
    EXPECT_FLOAT_EQ(p.GetTargetElevation(-5.0f), -5.0f);
}

TEST_F(ProjectileTest, AmmunitionEntriesNameTheirPrototypeById)
{
    SProjectile* proto = new SProjectile(6, 2, "G7e", "Torpedo");
    // The entry is stored by the prototype's key, so the world must know the prototype before the
    // entry can be read back.
    m_world->AddAmmoProto(proto);
    SAmmoInfo info(proto, 14);
    std::remove(m_folder.File("ammo.bin").c_str());
    {
        PFile f(m_folder.Path(), "ammo.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(info.Store(&f), 8);
    }
    std::vector<uint8_t> bytes = m_folder.ReadBytes("ammo.bin");
    ASSERT_EQ(bytes.size(), 8u);
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        int count = 100;
        SAmmoInfo back(&f, &count);
        // The constructor adds the bytes it read to the caller's running count: 100 + 8.
        EXPECT_EQ(count, 108);
        EXPECT_EQ(back.m_pProjectile, proto);
        EXPECT_EQ(back.m_nCount, 14);
    }
    // An id that names no prototype is refused; the entry keeps its values.
    PutWord(bytes, 0, (6u << 16) + 3u);
    m_folder.Write("load.bin", bytes);
    PFile f(m_folder.Path(), "load.bin");
    f.Open(FILE_PERM_READ);
    EXPECT_EQ(info.Load(&f), -1);
    EXPECT_EQ(info.m_pProjectile, proto);
}
