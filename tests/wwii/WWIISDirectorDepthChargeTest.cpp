// The depth-charge director: its weapons in rows from the bow aft, the
// charges it counts ready, the attack settings it hands on, the patterns it
// fires row by row and its saved block.
#include "support/StateBlockFiles.h"
#include "support/WorldFixture.h"

#include "systems/SDepthChargeObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Negative x is port and larger z is nearer the bow. A mount at x 0 is expected on the starboard
// side of its row.
struct Mount
{
    float x;
    float z;
    int rounds;
};

// SetUp leaves the ship with a director but no weapons. A test first calls Arm to mount them, then
// gives the director its orders, and calls Run when shots have to be fired.
class DirectorTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->m_nFlags |= 0x10;
        m_world->SetNow(100.0);
        m_ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
        // The hull reaches from z -45 to 45, so a rack at z -44 stands just inside the stern.
        m_ship->GetPhysicsObject()->SetBoundingBox(-5, -4, -45, 5, 8, 45);
        m_world->AddUnit(m_ship);
        m_proto = new WWIISDepthCharge(
            9, 2, "Mk 9", "Mk 9", new SDepthChargeObject(154.0f, 6.0f), 26.0f, 69.0f, 4.4f);
        m_world->AddAmmoProto(m_proto);
        m_director = new WWIISDirectorDepthCharge(41, m_ship, 4);
        m_ship->AddSystem(m_director);
    }
    // Weapons of one loaded station each, joining the director in order.
    std::vector<WWIISWeaponDepthCharge*> Arm(const std::vector<Mount>& mounts)
    {
        std::vector<WWIISWeaponDepthCharge*> made;
        for (const Mount& m : mounts) {
            WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge(m_ship);
            w->m_nNumGuns = 1;
            w->AttachToNode(nullptr);
            w->AddAmmoInfo(m_proto, 1);
            // Cell 0 must exist by now, so the gun count and the attachment come first.
            SGunStateCell& g = w->m_aGunStateCells[0];
            g.m_nRounds = m.rounds;
            // A mount of 0 rounds still becomes a weapon with its ammunition named, but with no
            // load and no ready gun. It takes a place in the rows and adds nothing to the ready
            // count.
            g.m_fLoad = m.rounds > 0 ? 1.0f : 0.0f;
            g.m_pLoaded = m_proto;
            g.m_uAmmoId = m_proto->GetKey();
            w->m_nReadyGuns = m.rounds > 0 ? 1 : 0;
            w->m_fFiringRate = 1.0f;
            // The place is set before the weapon joins, because the rows are worked out from it.
            w->GetSubObject()->SetLocalPosition(RVector3(m.x, 2.0f, m.z));
            m_ship->AddSystem(w);
            m_director->AddWeapon(w);
            made.push_back(w);
        }
        // Arranging waits until the whole batch has joined. A second Arm in the same test adds to
        // the weapons already there and arranges them all together.
        m_director->ArrangeWeapons();
        return made;
    }
    // Steps the director and its weapons; the time of every shot.
    std::vector<std::pair<float, SWeapon*>> Run(
        const std::vector<WWIISWeaponDepthCharge*>& weapons, float seconds)
    {
        std::vector<std::pair<float, SWeapon*>> shots;
        const float step = 0.05f;
        for (float t = 0.0f; t < seconds; t += step) {
            m_world->SetNow(m_world->GetTime() + step);
            // The director steps before its weapons, so an order it gives can be acted on within
            // the same step.
            m_director->Update(step);
            for (WWIISWeaponDepthCharge* w : weapons) {
                const int before = w->m_uShotsFired;
                w->Update(step);
                // Only a change in the counter is seen, once per weapon and step. Weapons firing
                // in the same step get the same time and are listed in the order of the vector
                // passed in.
                if (w->m_uShotsFired != before)
                    shots.push_back({ m_world->GetTime(), w });
            }
        }
        return shots;
    }

    SUnit* m_ship = nullptr;
    WWIISDepthCharge* m_proto = nullptr;
    WWIISDirectorDepthCharge* m_director = nullptr;
};

TEST_F(DirectorTest, WeaponsStandInRowsFromTheBowAft)
{
    struct Case
    {
        const char* what;
        std::vector<Mount> mounts;
        int rows;
        // The weapon (index of joining) in each row, port and starboard; -1 none.
        std::vector<std::pair<int, int>> table;
    };
    // In the four-thrower case the pair at z 0 joined last but stands further forward, so row 0 is
    // weapons 2 and 3 and row 1 is weapons 0 and 1.
    const Case cases[] = {
        { "two racks abreast at the stern", { { -3, -40, 6 }, { 3, -40, 6 } }, 1, { { 0, 1 } } },
        { "a rack on the centre line", { { 0, -44, 6 } }, 1, { { -1, 0 } } },
        { "three to port joining from the stern forward", { { -4, -30, 1 }, { -4, -10, 1 }, { -4, 10, 1 } },
            3, { { 2, -1 }, { 1, -1 }, { 0, -1 } } },
        { "four throwers, two a side", { { -5, -20, 1 }, { 5, -20, 1 }, { -5, 0, 1 }, { 5, 0, 1 } }, 2,
            { { 2, 3 }, { 0, 1 } } },
        { "equal places keep their order", { { -5, 0, 1 }, { -6, 0, 1 } }, 2, { { 0, -1 }, { 1, -1 } } },
    };
    bool first = true;
    for (const Case& c : cases) {
        // Each case on a ship of its own.
        if (!first) {
            // The first case uses the ship made before the test body. Later ones rebuild it, or
            // the weapons of the case before would still stand in the rows.
            TearDown();
            SetUp();
        }
        first = false;
        std::vector<WWIISWeaponDepthCharge*> w = Arm(c.mounts);
        EXPECT_EQ(c.rows, m_director->GetRowCount()) << c.what;
        for (size_t r = 0; r < c.table.size(); ++r) {
            EXPECT_EQ(
                c.table[r].first < 0 ? nullptr : w[(size_t)c.table[r].first], m_director->GetPort((int)r))
                << c.what << " row " << r;
            EXPECT_EQ(c.table[r].second < 0 ? nullptr : w[(size_t)c.table[r].second],
                m_director->GetStarboard((int)r))
                << c.what << " row " << r;
        }
    }
}

TEST_F(DirectorTest, MoreThanEightOnASideKeepTheEightFurthestForward)
{
    // The nine stand at z -40, -35 and so on up to 0. Weapon 8 at z 0 leads, weapon 1 at z -35
    // takes the last row, and weapon 0 at z -40 is left out.
    std::vector<Mount> mounts;
    for (int i = 0; i < 9; ++i)
        mounts.push_back({ -4.0f, -40.0f + 5.0f * (float)i, 1 });
    std::vector<WWIISWeaponDepthCharge*> w = Arm(mounts);
    EXPECT_EQ(8, m_director->GetRowCount());
    EXPECT_EQ(w[8], m_director->GetPort(0));
    EXPECT_EQ(w[1], m_director->GetPort(7));
}

TEST_F(DirectorTest, ReadyRoundsCountTheFullerWeaponOfEachRow)
{
    // A port rack of 6 and a starboard rack of 4 in one row, an empty
    // rack alone in the row behind.
    std::vector<WWIISWeaponDepthCharge*> w = Arm({ { -3, -40, 6 }, { 3, -40, 4 }, { 3, -44, 0 } });
    // The first row gives the larger of 6 and 4 and the second gives 0, so the total is 6 and not
    // 10.
    EXPECT_EQ(6, m_director->GetReadyRounds());
    EXPECT_EQ(6, m_director->CountChargesReady());
    struct Case
    {
        int count;
        bool expected;
    };
    // With 6 ready, a count of 6 passes and 7 does not. Zero is refused, while a negative count
    // passes as long as something is ready.
    for (const Case& c : { Case { -1, true }, Case { 0, false }, Case { 1, true }, Case { 6, true },
             Case { 7, false }, Case { -5, true } })
        EXPECT_EQ(c.expected, m_director->CanFire(c.count)) << c.count;
    // A weapon that cannot fire has none ready.
    w[0]->ClearFlags(SYSTEM_FLAG_OPERATIONAL);
    // With the port rack out, the row falls back on the 4 charges to starboard.
    EXPECT_EQ(4, m_director->GetReadyRounds());
}

TEST_F(DirectorTest, AttackSettingsGoToEveryWeaponWhichKeepsItsOwnLimit)
{
    std::vector<WWIISWeaponDepthCharge*> w = Arm({ { -3, -40, 6 }, { 3, -40, 6 } });
    SUnit* plane = MakeTestUnit(UNIT_CAT_AIRCRAFT, 2, "plane", 1);
    m_world->AddUnit(plane);
    // A weapon that is no ship's takes the depth as it comes.
    WWIISWeaponDepthCharge* bay = new WWIISWeaponDepthCharge(plane);
    plane->AddSystem(bay);
    m_director->AddWeapon(bay);
    // A depth of 10 is raised to 16.67 in the director and the ship's rack, yet the bay ends with
    // 10. The director must therefore hand on the depth it was given, not its own limited one.
    m_director->SetAttackSettings(10.0f, 80.0f);
    EXPECT_FLOAT_EQ(16.67f, m_director->GetDepth());
    EXPECT_FLOAT_EQ(80.0f, m_director->GetThrowRange());
    EXPECT_FLOAT_EQ(16.67f, w[0]->m_fDepthSetting);
    EXPECT_FLOAT_EQ(80.0f, w[1]->m_fThrowSetting);
    EXPECT_FLOAT_EQ(10.0f, bay->m_fDepthSetting);
    EXPECT_TRUE(m_director->GetFlags() & SYSTEM_FLAG_ON);
    EXPECT_TRUE(m_director->GetFlags() & DIRECTOR_FLAG_DEAD_RECKONING);
    // The bay belongs to the plane, so it leaves the director before the units are torn down.
    m_director->RemoveWeapon(bay);
}

TEST_F(DirectorTest, APatternFiresRowByRowAtTheInterval)
{
    // Four throwers, two a side: an order of three rows fires row 0, row 1,
    // row 0 again, each at least the interval after the one before.
    std::vector<WWIISWeaponDepthCharge*> w
        = Arm({ { -5, -20, 2 }, { 5, -20, 2 }, { -5, 0, 2 }, { 5, 0, 2 } });
    m_director->OrderFire(3, 4.0f);
    // The remainder counts rows, not charges: three rows of two throwers make the six shots below.
    EXPECT_EQ(3, m_director->GetSalvoRemaining());
    const std::vector<std::pair<float, SWeapon*>> shots = Run(w, 20.0f);
    // This has to stop the test on failure, since the checks below index the list up to shot 4.
    ASSERT_EQ(6u, shots.size());
    const std::vector<SWeapon*> order = { w[2], w[3], w[0], w[1], w[2], w[3] };
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(order[i], shots[i].second) << i;
    EXPECT_FLOAT_EQ(shots[0].first, shots[1].first);
    EXPECT_GE(shots[2].first - shots[0].first, 4.0f);
    EXPECT_GE(shots[4].first - shots[2].first, 4.0f);
    EXPECT_EQ(0, m_director->GetSalvoRemaining());
}

TEST_F(DirectorTest, ARowWithOneReadySideIsStillASalvo)
{
    std::vector<WWIISWeaponDepthCharge*> w = Arm({ { -3, -40, 0 }, { 3, -40, 3 } });
    // The fuller side holds 3, so two rows can be ordered, and each drops a single charge.
    m_director->OrderFire(2, 0.0f);
    const std::vector<std::pair<float, SWeapon*>> shots = Run(w, 3.0f);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(w[1], shots[0].second);
    // The rows are at least 0.3 s apart even without an interval.
    EXPECT_GE(shots[1].first - shots[0].first, 0.3f);
}

TEST_F(DirectorTest, AnOrderWithNothingReadyOnlySetsTheInterval)
{
    Arm({ { -3, -40, 0 }, { 3, -40, 0 } });
    // The flag is cleared first so that the check below shows the refused order did not switch the
    // director on.
    m_director->ClearFlags(SYSTEM_FLAG_ON);
    m_director->OrderFire(3, 6.0f);
    EXPECT_EQ(0, m_director->GetSalvoRemaining());
    EXPECT_FLOAT_EQ(6.0f, m_director->m_fSalvoInterval);
    EXPECT_FALSE(m_director->GetFlags() & SYSTEM_FLAG_ON);
    // More rows than charges ready fire what there is.
    Arm({ { -3, -20, 2 } });
    // The empty racks from the first Arm still stand in the row behind and add 0, so the order for
    // 9 is cut to 2.
    m_director->OrderFire(9, 1.0f);
    EXPECT_EQ(2, m_director->GetSalvoRemaining());
}

TEST_F(DirectorTest, ACopyForAnotherShipNamesThatShipsWeapons)
{
    Arm({ { -3, -40, 6 }, { 3, -40, 6 }, { 5, 0, 1 } });
    m_director->SetAttackSettings(32.0f, 57.0f);
    SUnit* sister = MakeTestUnit(UNIT_CAT_SHIP, 2, "sister", 1);
    m_world->AddUnit(sister);
    std::vector<SWeapon*> theirs;
    for (int i = 0; i < 3; ++i) {
        // Her systems are numbered as the first ship's.
        while (sister->m_uSystemCnt + 1 < m_director->m_aWeapons[(size_t)i]->GetNumber())
            ++sister->m_uSystemCnt;
        WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge(sister);
        sister->AddSystem(w);
        theirs.push_back(w);
    }
    WWIISDirectorDepthCharge copy(*m_director, sister);
    // No places were set on the sister's weapons, so the two rows must follow the first ship's
    // layout.
    EXPECT_EQ(2, copy.GetRowCount());
    EXPECT_FLOAT_EQ(32.0f, copy.GetDepth());
    EXPECT_FLOAT_EQ(57.0f, copy.GetThrowRange());
    for (int r = 0; r < 2; ++r) {
        for (SWeapon* w : { copy.GetPort(r), copy.GetStarboard(r) }) {
            // Row 0 has no port weapon, because the mount at x 5, z 0 stands there alone.
            if (w) {
                EXPECT_EQ(sister, w->GetUnit());
            }
        }
    }
    EXPECT_EQ(theirs[2], copy.GetStarboard(0));
}

TEST_F(DirectorTest, TheBlockCarriesTheSettingsAndTheRowsAreBuiltAgain)
{
    Arm({ { -3, -40, 6 }, { 3, -40, 6 } });
    m_director->SetAttackSettings(49.0f, 57.0f);
    // Gives the file helper the Save and Load it calls, passing them on to the system's own Store
    // and Load.
    struct Block
    {
        SSystem* s;
        int Save(PFile* f) { return s->Store(f); }
        int Load(PFile* f) { return s->Load(f); }
    };
    kvtest::StateBlockFiles files;
    Block out { m_director };
    int size = 0;
    std::vector<uint8_t> bytes = files.Save(out, &size);
    ASSERT_EQ((size_t)size, bytes.size());
    WWIISDirectorDepthCharge back(41, m_ship, 4);
    Block in { &back };
    bool failed = true;
    EXPECT_EQ(size, files.Load(in, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_FLOAT_EQ(49.0f, back.GetDepth());
    EXPECT_FLOAT_EQ(57.0f, back.GetThrowRange());
    // Loading restores the settings but leaves the row table empty. Start builds it, and the two
    // racks abreast make one row.
    EXPECT_EQ(0, back.GetRowCount());
    back.Start();
    EXPECT_EQ(1, back.GetRowCount());
    // A size word that does not match refuses the block.
    bytes.back() ^= 1;
    // A fresh director is used, so an empty weapon list afterwards shows that the refused block
    // left nothing behind.
    WWIISDirectorDepthCharge damaged(41, m_ship, 4);
    Block bad { &damaged };
    std::string error;
    EXPECT_EQ(-1, files.Load(bad, bytes, &failed, &error));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(damaged.m_aWeapons.empty());
}

} // namespace
