/*
 * Checks when an AIDirectorOfficer opens fire, what holds it back, how it gives up a target and
 * how its state is saved. Each test starts with one escort carrying a two-gun turret under one
 * director; it places contacts, gives the officer a target and calls Update at a chosen world
 * time. Surface fire shows as a salvo on the director, while anti-aircraft and special fire show
 * as orders in the gun cells. LaidOutDirectorOfficer replaces the search for ships in the line of
 * fire with a list from the test, and ListeningUnitAI keeps the messages the officer sends to its
 * unit.
 */
#include "support/OfficerFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIDirectorOfficer.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The unit's AI as far as its officers talk to it.
class ListeningUnitAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_BATTERY_DONE) {
            const AIBatteryDoneRecord* r = reinterpret_cast<const AIBatteryDoneRecord*>(param);
            // The fields are copied out one by one, so the checks do not depend on the record
            // outlasting the call. The contact itself is kept as a pointer.
            done.push_back({ sender, r->pContact, r->nBattery });
        }
    }
    struct Done
    {
        intptr_t sender;
        SContact* contact;
        int32_t battery;
    };
    std::vector<Done> done;
};

// A director officer whose line of fire the test lays out.
class LaidOutDirectorOfficer : public AIDirectorOfficer
{
public:
    ContactAimNode* ContactsInLineOfFire() override
    {
        ContactAimNode* head = nullptr;
        float t = 0.0f;
        // Keys 1, 2, 3 keep the sorted list in the order of the vector, so nearness here is the
        // order the test wrote, not the contacts' positions. An empty vector gives a null list, a
        // clear line.
        for (SContact* c : m_lineOfFire)
            head = InsertSortedByKey(head, new ContactAimNode { c, t += 1.0f, nullptr });
        return head;
    }
    std::vector<SContact*> m_lineOfFire;
};

class DirectorOfficerTest : public kvtest::OfficerFixture
{
protected:
    void SetUp() override
    {
        OfficerFixture::SetUp();
        m_world->SetNow(100.0);
        // A WWII world: its weapons know their ammunition.
        m_world->m_nFlags |= 0x10;
        m_ai = new ListeningUnitAI();
        MakeOwnShip(UNIT_CAT_SHIP, "escort", m_ai);
        m_ship->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_director = new SWeaponDirector(43, m_ship, 1);
        m_ship->AddSystem(m_director);
        // The ranges are set before the gun is mounted and the officer made, because the officer's
        // maximum range of 8000 m comes from them.
        m_ap.m_aRange[0] = 8000.0f;
        m_ap.m_aRange[1] = 4000.0f;
        m_ap.m_fSpeed = 800.0f;
        m_aa.m_aRange[0] = 8000.0f;
        m_aa.m_fSpeed = 800.0f;
        m_star.m_aRange[0] = 6000.0f;
        m_gun = Mount(&m_ap);
        // The director needs its gun before NewOfficer runs, since UpdateRanges there works out
        // the reach of the director's weapons.
        m_director->AddWeapon(m_gun);
        m_officer = NewOfficer();
        m_battery.SetUnit(m_ship);
        m_battery.Add(m_officer);
    }
    void TearDown() override
    {
        // The officers point at the ship, the director and the unit's AI, so they go before the
        // base fixture is taken down.
        m_battery.Clear();
        OfficerFixture::TearDown();
    }
    LaidOutDirectorOfficer* NewOfficer()
    {
        LaidOutDirectorOfficer* o = new LaidOutDirectorOfficer();
        o->SetUnit(m_ship);
        o->SetDirector(m_director);
        o->SetOwner(m_ai);
        o->m_pBattery = &m_battery;
        o->UpdateRanges();
        // A negative value asks for the default close range, a share of the maximum range, so
        // UpdateRanges has to come first.
        o->SetCloseRange(-1.0f);
        return o;
    }
    // A turret of two guns loaded with the round given.
    SWeapon2* Mount(SProjectile* round)
    {
        SWeapon2* w = new SWeapon2(31, m_ship);
        w->m_nNumGuns = 2;
        w->AttachToNode(nullptr);
        // Star shell is carried beside the main round, so special fire can find it even when the
        // guns are loaded with something else.
        w->AddAmmoInfo(&m_star, 10);
        w->AddAmmoInfo(round, 10);
        Load(w, round);
        m_ship->AddSystem(w);
        return w;
    }
    using OfficerFixture::Load;
    // Declaring this overload hides the base fixture's Load for state blocks, which the using line
    // above brings back. Each cell is reset first, so loading also wipes earlier fire orders and a
    // later count shows only new ones.
    void Load(SWeapon* w, SProjectile* round)
    {
        for (SGunStateCell& g : w->m_aGunStateCells) {
            g = SGunStateCell();
            g.m_nRounds = 1;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = round;
            g.m_uAmmoId = round->GetKey();
        }
        // The ready count is kept apart from the cells and has to be brought back in step with
        // them.
        w->m_nReadyGuns = w->GetNumGuns();
    }
    void At(double t) { m_world->SetNow(t); }
    int Orders(SWeapon* w)
    {
        int n = 0;
        // Counts guns with a busy bit set, so a turret of two that has been ordered to fire gives
        // 2.
        for (const SGunStateCell& g : w->m_aGunStateCells)
            n += (g.m_uState & GUN_STATE_BUSY) != 0;
        return n;
    }

    ListeningUnitAI* m_ai = nullptr;
    SWeaponDirector* m_director = nullptr;
    SWeapon2* m_gun = nullptr;
    // The gun cells keep pointers to these rounds; as members of the fixture they are still there
    // when TearDown runs.
    SProjectile m_ap { AMMO_KIND_ARMOR_PIERCING, 1 };
    SProjectile m_aa { AMMO_KIND_ANTIAIRCRAFT, 1 };
    SProjectile m_star { 5, 1 };
    AIDirectorBattery m_battery;
    LaidOutDirectorOfficer* m_officer = nullptr;
};

} // namespace

TEST_F(DirectorOfficerTest, OpensFireOnlyOnASurfaceTargetInsideTheCloseRange)
{
    // The guns reach 8000 m, so the close range is 4400 m.
    EXPECT_FLOAT_EQ(8000.0f, m_officer->GetMaxRange());
    // The default close range is 0.55 of the maximum: 0.55 x 8000 = 4400.
    EXPECT_FLOAT_EQ(4400.0f, m_officer->GetCloseRange());
    struct Case
    {
        const char* what;
        uint32_t category;
        double north;
        double height;
        uint32_t extraFlags;
        bool fires;
    };
    const Case cases[] = {
        { "ship at 3000 m", UNIT_CAT_SHIP, 3000.0, 0.0, 0, true },
        { "ship beyond the close range", UNIT_CAT_SHIP, 4500.0, 0.0, 0, false },
        { "submerged boat alongside", UNIT_CAT_SUBMARINE, 300.0, -40.0, 0, false },
        { "surfaced boat", UNIT_CAT_SUBMARINE, 2000.0, 0.0, 0, true },
        { "ship, officer holding", UNIT_CAT_SHIP, 1000.0, 0.0, OFFICER_HOLD, false },
    };
    int id = 10;
    for (const Case& c : cases) {
        // The cases share one officer and director, so the last case's target, salvo and shot
        // count are cleared before the next.
        m_director->ClearTargets();
        m_director->m_nSalvoRemaining = 0;
        m_battery.m_nShots = 0;
        At(100.0);
        // Set after the clock has gone back to 100, so the timer runs out at 101 and the steps at
        // 100.5 and 101.5 fall on either side.
        m_officer->m_ReadyTimer.Set(1.0f);
        SContact* target = Target(id++, c.category, 2, c.north, c.height);
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE)) << c.what;
        EXPECT_EQ(target, m_director->GetTargetContact());
        m_officer->m_uOfficerFlags |= c.extraFlags;
        // Not before the ready timer has run out.
        At(100.5);
        m_officer->Update(0.5f);
        EXPECT_EQ(0, m_director->GetSalvoRemaining()) << c.what;
        At(101.5);
        m_officer->Update(1.0f);
        // The salvo counts guns, two for this turret, while the battery counts the whole salvo as
        // one shot.
        EXPECT_EQ(c.fires ? 2 : 0, m_director->GetSalvoRemaining()) << c.what;
        EXPECT_EQ(c.fires ? 1 : 0, m_battery.GetShots()) << c.what;
        // Taken off again so that a hold does not carry over into a later case.
        m_officer->m_uOfficerFlags &= ~c.extraFlags;
    }
}

TEST_F(DirectorOfficerTest, AFriendAheadOfTheFirstHostileBlocksTheShot)
{
    SContact* target = Target(10, UNIT_CAT_SHIP, 2, 3000.0);
    SContact* other = Target(11, UNIT_CAT_SHIP, 2, 2000.0);
    SContact* consort = Target(12, UNIT_CAT_SHIP, 1, 1500.0);
    SContact* neutral = Target(13, UNIT_CAT_SHIP, 0, 1500.0);
    SContact* wreck = Target(14, UNIT_CAT_SHIP, 1, 1500.0);
    wreck->m_uFlags |= CONTACT_DESTROYED;
    struct Case
    {
        const char* what;
        std::vector<SContact*> line;
        bool fires;
    };
    // The list is read from the near end and the first live contact decides: an enemy clears the
    // shot, a friend or neutral blocks it. That is why an enemy ahead of the consort lets the guns
    // fire although the consort is nearer than the target. Destroyed contacts are passed over.
    const Case cases[] = {
        { "clear", {}, true },
        { "consort before the target", { consort, target }, false },
        { "neutral before the target", { neutral, target }, false },
        { "target before the consort", { target, consort }, true },
        { "another enemy first", { other, consort, target }, true },
        { "a wreck in the way", { wreck, target }, true },
    };
    for (const Case& c : cases) {
        At(100.0);
        // A blocked case leaves five seconds on this timer; without the reset the next case would
        // not look at all.
        m_officer->m_ReadyTimer.Set(0.0f);
        m_director->m_nSalvoRemaining = 0;
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
        m_officer->m_lineOfFire = c.line;
        m_officer->Update(1.0f);
        EXPECT_EQ(c.fires ? 2 : 0, m_director->GetSalvoRemaining()) << c.what;
        // A blocked shot waits five seconds before the next look.
        if (!c.fires) {
            EXPECT_NEAR(5.0f, m_officer->m_ReadyTimer.Remaining(), 1e-3f) << c.what;
        } else {
            // A shot that goes off leaves the timer run out; only the blocked branch sets it
            // again.
            EXPECT_LE(m_officer->m_ReadyTimer.Remaining(), 0.0f) << c.what;
        }
    }
}

TEST_F(DirectorOfficerTest, AircraftAreEngagedByTheAntiAircraftRoundsOutToTwoThirdsOfTheRange)
{
    Load(m_gun, &m_aa);
    // The slant distance is the root of 5000² + 500², about 5025 m. That is over the 4400 m close
    // range but under 0.67 x 8000 = 5360 m, so only the anti-aircraft rule lets the guns fire.
    SContact* aircraft = Target(20, UNIT_CAT_AIRCRAFT, 2, 5000.0, 500.0);
    ASSERT_TRUE(m_officer->SetTarget(aircraft, OFFICER_WEAPONS_FREE));
    EXPECT_TRUE(m_officer->GetOfficerFlags() & OFFICER_AA_ENGAGEMENT);
    At(102.0);
    // 5025 m is beyond the close range but within 0.67 x 8000 m: the guns
    // fire on their own, not as a director salvo, and no salvo is counted.
    m_officer->Update(1.0f);
    EXPECT_EQ(2, Orders(m_gun));
    EXPECT_EQ(0, m_director->GetSalvoRemaining());
    EXPECT_EQ(0, m_battery.GetShots());

    // Guns loaded with other rounds stay silent.
    Load(m_gun, &m_ap);
    m_officer->Update(1.0f);
    EXPECT_EQ(0, Orders(m_gun));

    // A ship afterwards takes the officer out of the anti-aircraft branch.
    SContact* ship = Target(21, UNIT_CAT_SHIP, 2, 3000.0);
    ASSERT_TRUE(m_officer->SetTarget(ship, OFFICER_WEAPONS_FREE));
    EXPECT_FALSE(m_officer->GetOfficerFlags() & OFFICER_AA_ENGAGEMENT);
}

TEST_F(DirectorOfficerTest, ATargetOutOfActionIsDroppedAndTheUnitTold)
{
    struct Case
    {
        uint32_t flags;
        int32_t battery;
    };
    // The officer's main battery flag picks the number in the message: 2 with it, 3 without.
    const Case cases[] = { { 0, 3 }, { OFFICER_MAIN_BATTERY, 2 } };
    int id = 30;
    for (const Case& c : cases) {
        m_ai->done.clear();
        SContact* target = Target(id++, UNIT_CAT_SHIP, 2, 3000.0);
        ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE | c.flags));
        // Marked destroyed after SetTarget, so it is Update that finds the target out of action.
        target->m_uFlags |= CONTACT_DESTROYED;
        m_officer->Update(1.0f);
        EXPECT_EQ(nullptr, m_officer->GetTarget());
        EXPECT_EQ(nullptr, m_director->GetTargetContact());
        ASSERT_EQ(1u, m_ai->done.size());
        EXPECT_EQ((intptr_t)m_officer, m_ai->done[0].sender);
        // The officer's own target is already null here, so the contact in the message is how the
        // unit learns which target was finished.
        EXPECT_EQ(target, m_ai->done[0].contact);
        EXPECT_EQ(c.battery, m_ai->done[0].battery);
    }
}

TEST_F(DirectorOfficerTest, SpecialRoundsGoUpEveryThirtySecondsWithoutATarget)
{
    SContact* contact = Target(40, UNIT_CAT_SHIP, 2, 5000.0);
    // Without a contact the call still succeeds but leaves no special target.
    EXPECT_TRUE(m_officer->StartSpecialFire(5, nullptr));
    EXPECT_EQ(nullptr, m_officer->m_pSpecialTarget);
    // The first gun holds star shell already, so it fires at once.
    Load(m_gun, &m_star);
    ASSERT_TRUE(m_officer->StartSpecialFire(5, contact));
    // The director holds the contact; the officer has no target of its own.
    EXPECT_EQ(nullptr, m_officer->GetTarget());
    EXPECT_EQ(contact, m_director->GetTargetContact());
    EXPECT_EQ(OFFICER_WEAPONS_FREE, m_officer->GetOfficerFlags());
    EXPECT_EQ((int32_t)m_star.GetKey(), m_officer->m_nSpecialAmmoId);
    // The next round is due 30 s after this one: 100 + 30.
    EXPECT_FLOAT_EQ(130.0f, m_officer->m_fSpecialDeadline);
    EXPECT_TRUE(m_gun->m_aGunStateCells[0].m_uState & GUN_STATE_FIRE);

    // Loading again wipes the fire order just given, so an order seen later has to come from
    // Update.
    Load(m_gun, &m_star);
    At(120.0);
    m_officer->Update(1.0f);
    EXPECT_EQ(0, Orders(m_gun));
    At(130.5);
    m_officer->Update(1.0f);
    EXPECT_TRUE(m_gun->m_aGunStateCells[0].m_uState & GUN_STATE_FIRE);
    EXPECT_FALSE(m_gun->m_aGunStateCells[1].m_uState & GUN_STATE_FIRE);
    // The next deadline counts from the step that fired, 130.5 + 30, and not from the old
    // deadline, which would give 160.
    EXPECT_FLOAT_EQ(160.5f, m_officer->m_fSpecialDeadline);

    // Dropping the contact ends it.
    m_officer->DropTarget(contact);
    EXPECT_EQ(nullptr, m_officer->m_pSpecialTarget);
    EXPECT_EQ(0.0f, m_officer->m_fSpecialDeadline);
    // The ammunition id goes back to -1 rather than 0 when no special fire is under way.
    EXPECT_EQ(-1, m_officer->m_nSpecialAmmoId);
}

TEST_F(DirectorOfficerTest, StateBlockRoundTripsAndRefusesDamage)
{
    SContact* target = Target(50, UNIT_CAT_SHIP, 2, 3000.0);
    // A second contact, so that a load mixing up the target and the special target would be
    // caught.
    SContact* flare = Target(51, UNIT_CAT_SHIP, 2, 4000.0);
    ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
    m_officer->m_pSpecialTarget = flare;
    m_officer->m_pSpecialWeapon = m_gun;
    m_officer->m_nSpecialGun = 1;
    m_officer->m_nSpecialAmmoId = (int32_t)m_star.GetKey();
    m_officer->m_fSpecialDeadline = 125.0f;
    const Bytes saved = Save(*m_officer);
    // The weapon officer's block, then five words.
    ASSERT_EQ(16u + 8u + 44u + 20u, saved.size());

    LaidOutDirectorOfficer* copy = NewOfficer();
    m_battery.Add(copy);
    ASSERT_TRUE(Load(*copy, saved));
    EXPECT_EQ(target, copy->GetTarget());
    EXPECT_EQ(flare, copy->m_pSpecialTarget);
    EXPECT_EQ(m_gun, copy->m_pSpecialWeapon);
    EXPECT_EQ(saved, Save(*copy));

    // Without a special target or weapon both are saved as 0.
    copy->CancelSpecialFire();
    const Bytes none = Save(*copy);
    // The last two words hold the special target and the special weapon, eight bytes together.
    for (size_t i = none.size() - 8; i < none.size(); ++i)
        EXPECT_EQ(0, none[i]);

    Bytes bad = saved;
    const size_t deadline = saved.size() - 20;
    // The deadline is the first of the officer's five words, high byte first. 125.0 ends in two
    // zero bytes, so 7F C0 in front makes it a NaN.
    bad[deadline] = 0x7F;
    bad[deadline + 1] = 0xC0;
    LaidOutDirectorOfficer* other = NewOfficer();
    m_battery.Add(other);
    EXPECT_FALSE(Load(*other, bad));
    // A refused block must not leave the weapon set from the words behind the bad one.
    EXPECT_EQ(nullptr, other->m_pSpecialWeapon);
    // Six bytes short removes the last word and half of the one before it.
    EXPECT_FALSE(Load(*other, Bytes(saved.begin(), saved.end() - 6)));
}

TEST_F(DirectorOfficerTest, TheBatterySetsDirectorTargetsAndANewPlotRebindsThem)
{
    SContact* target = Target(60, UNIT_CAT_SHIP, 2, 3000.0);
    EXPECT_TRUE(m_battery.SetDirectorTargets(target, BATTERY_SCOPE_ALL, true));
    EXPECT_EQ(target, m_director->GetTargetContact());
    // The battery sets the director only; the officer's own target stays empty.
    EXPECT_EQ(nullptr, m_officer->GetTarget());
    EXPECT_TRUE(m_battery.SetDirectorTargets(target, BATTERY_SCOPE_FIRST, false));
    // False as the last argument clears the director's target even though a contact is passed, and
    // a null contact with true does the same below.
    EXPECT_EQ(nullptr, m_director->GetTargetContact());
    EXPECT_TRUE(m_battery.SetDirectorTargets(target, BATTERY_SCOPE_FIRST, true));
    EXPECT_TRUE(m_battery.SetDirectorTargets(nullptr, BATTERY_SCOPE_ALL, true));
    EXPECT_EQ(nullptr, m_director->GetTargetContact());
    // A scope that is neither of the two used above is refused.
    EXPECT_FALSE(m_battery.SetDirectorTargets(target, 3, true));
    // Without a director the officer cannot set one.
    m_officer->SetDirector(nullptr);
    EXPECT_FALSE(m_battery.SetDirectorTargets(target, BATTERY_SCOPE_FIRST, true));
    EXPECT_FALSE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
    m_officer->SetDirector(m_director);

    // The unit changes plots: the target and the special target are found
    // again there by their units.
    SContact* flare = Target(61, UNIT_CAT_SHIP, 2, 4000.0);
    ASSERT_TRUE(m_officer->SetTarget(target, OFFICER_WEAPONS_FREE));
    m_officer->m_pSpecialTarget = flare;
    SPlot other(m_ship);
    // Added in the opposite order to the old plot, so matching by place in the list instead of by
    // unit would swap the two.
    SContact* newFlare = other.AddContact(flare->GetUnit());
    SContact* newTarget = other.AddContact(target->GetUnit());
    m_battery.RebindTargets(&other);
    EXPECT_EQ(newTarget, m_officer->GetTarget());
    EXPECT_EQ(newFlare, m_officer->m_pSpecialTarget);
}
