// The gun director: the anti-aircraft director shares its targets among its
// mounts; the others lay theirs on the solution and fire salvoes.
#include "support/GunFixture.h"

#include "wwii/WWIISDirectorTurret.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DirectorTest : public kvtest::GunFixture
{
protected:
    WWIISDirectorTurret* Director(int32_t number)
    {
        WWIISDirectorTurret* d = new WWIISDirectorTurret(43, m_ship, number);
        m_ship->AddSystem(d);
        d->m_dLastUpdate = m_world->GetTime();
        return d;
    }
    std::vector<WWIISWeaponTurret*> Mounts(WWIISDirectorTurret* d, int count, int guns, int32_t gunClass)
    {
        std::vector<WWIISWeaponTurret*> mounts;
        for (int i = 0; i < count; ++i) {
            mounts.push_back(Mount(gunClass, guns, m_round));
            d->AddWeapon(mounts.back());
        }
        return mounts;
    }
    std::vector<SContact*> Targets(int count)
    {
        std::vector<SContact*> targets;
        for (int i = 0; i < count; ++i)
            targets.push_back(
                ContactOn(Ship(50 + i, RVector3(100.0f * (float)i, 500, 3000), UNIT_CAT_AIRCRAFT)));
        return targets;
    }
    // The index of each mount's target in the list given, -1 for none.
    static std::vector<int> Shares(
        const std::vector<WWIISWeaponTurret*>& mounts, const std::vector<SContact*>& t)
    {
        std::vector<int> out;
        for (WWIISWeaponTurret* m : mounts) {
            int k = -1;
            for (size_t i = 0; i < t.size(); ++i)
                if (m->GetTargetContact() == t[i])
                    k = (int)i;
            out.push_back(k);
        }
        return out;
    }
    void Later(double seconds) { m_world->SetNow(m_world->m_dClock + seconds); }

    WWIISShell* m_round = Shell(3);
};

} // namespace

TEST_F(DirectorTest, TheAntiAircraftDirectorSharesItsTargetsAmongItsMounts)
{
    struct Case
    {
        const char* what;
        int targets, mounts;
        std::vector<int> shares;
    };
    // The last mount of five held a target of its own before.
    const Case cases[] = {
        { "two targets, five mounts: two each, the fifth keeps its own", 2, 5, { 0, 0, 1, 1, 9 } },
        { "three targets, two mounts: one each, the third waits", 3, 2, { 0, 1 } },
        { "one target, three mounts", 1, 3, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        WWIISDirectorTurret* d = Director(3);
        std::vector<WWIISWeaponTurret*> mounts = Mounts(d, c.mounts, 1, GUN_CLASS_ANTIAIRCRAFT);
        std::vector<SContact*> targets = Targets(10);
        mounts.back()->SetTarget(targets[9]);
        for (int i = 0; i < c.targets; ++i)
            d->AddQueuedContact(targets[(size_t)i]);
        d->AssignTargets();
        EXPECT_EQ(Shares(mounts, targets), c.shares) << c.what;
        // A target given to the director goes on its list once; the answer
        // is false all the same.
        EXPECT_FALSE(d->SetTarget(targets[0])) << c.what;
        EXPECT_EQ((int)d->m_aQueuedContacts.size(), c.targets) << c.what;
        EXPECT_EQ(Shares(mounts, targets), c.shares) << c.what;
        // Its update shares them again, but lays nobody on a solution.
        Later(0.5);
        d->Update(0.0f);
        EXPECT_EQ(Shares(mounts, targets), c.shares) << c.what;
        for (WWIISWeaponTurret* m : mounts)
            EXPECT_FALSE(m->GetFlags() & WEAPON_FLAG_HAS_SOLUTION) << c.what;
        for (SSystem* s = m_ship->m_pWeapons; s; s = s->GetNext())
            static_cast<SWeapon*>(s)->DetachFromDirector();
    }
}

TEST_F(DirectorTest, DroppingATargetClearsItOnItsMountsAndSharesTheRestAgain)
{
    WWIISDirectorTurret* d = Director(3);
    std::vector<WWIISWeaponTurret*> mounts = Mounts(d, 2, 1, GUN_CLASS_ANTIAIRCRAFT);
    std::vector<SContact*> targets = Targets(3);
    for (SContact* t : targets)
        d->SetTarget(t);
    ASSERT_EQ(Shares(mounts, targets), std::vector<int>({ 0, 1 }));
    EXPECT_TRUE(d->DropTarget(targets[0]));
    EXPECT_EQ(Shares(mounts, targets), std::vector<int>({ 1, 2 }));
    EXPECT_FALSE(d->DropTarget(targets[0]));
    // None stands for the first of the list.
    EXPECT_TRUE(d->DropTarget(nullptr));
    EXPECT_EQ(Shares(mounts, targets), std::vector<int>({ 2, 2 }));
    EXPECT_TRUE(d->DropTarget(nullptr));
    EXPECT_EQ(Shares(mounts, targets), std::vector<int>({ -1, -1 }));
    EXPECT_FALSE(d->DropTarget(nullptr));
}

TEST_F(DirectorTest, TenRoundsOverTwoMountsOfFourGunsGoInSalvoesOfFourFourAndTwo)
{
    WWIISDirectorTurret* d = Director(1);
    std::vector<WWIISWeaponTurret*> mounts = Mounts(d, 2, 4, GUN_CLASS_MAIN);
    auto orders = [](WWIISWeaponTurret* w) {
        int n = 0;
        for (SGunStateCell& g : w->m_aGunStateCells) {
            n += (g.m_uState & GUN_STATE_BUSY) != 0;
            g.m_uState &= ~GUN_STATE_BUSY;
        }
        return n;
    };
    d->m_fTimeSinceSalvoShot = 1.0f;
    d->m_nSalvoRemaining = 10;
    d->m_fSalvoInterval = 0.1f;
    d->SetFlags(SYSTEM_FLAG_ON);
    // Steps of 1/8 s: a salvo, then none until more than 0.3 s passed. The
    // mounts are laid on the director's solution between the steps.
    std::vector<std::pair<int, int>> fired;
    for (int i = 0; i < 12; ++i) {
        Later(0.125);
        d->Update(0.0f);
        fired.push_back({ orders(mounts[0]), orders(mounts[1]) });
        for (WWIISWeaponTurret* m : mounts)
            m->UpdateLaying(10.0f);
    }
    const std::vector<std::pair<int, int>> expected = { { 4, 0 }, { 0, 0 }, { 0, 0 }, { 0, 4 }, { 0, 0 },
        { 0, 0 }, { 2, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(d->GetSalvoRemaining(), 0);
    // The time runs on after the order: a new one fires at the next step.
    d->m_nSalvoRemaining = 1;
    Later(0.125);
    d->Update(0.0f);
    EXPECT_EQ(orders(mounts[0]) + orders(mounts[1]), 1);
}

TEST_F(DirectorTest, TheMainDirectorLaysItsMountsOnItsSolution)
{
    WWIISDirectorTurret* d = Director(1);
    std::vector<WWIISWeaponTurret*> mounts = Mounts(d, 2, 1, GUN_CLASS_MAIN);
    d->SetManualSolution(0.5f, 4000.0f, 0.0f, 1.0f, 5.0f);
    for (WWIISWeaponTurret* m : mounts) {
        EXPECT_TRUE(m->GetFlags() & WEAPON_FLAG_HAS_SOLUTION);
        EXPECT_FLOAT_EQ(m->m_fTgtRange, 4000.0f);
        EXPECT_GT(m->m_fOrderedElevation, 0.0f);
    }
    // A director that is switched off lays nothing.
    WWIISDirectorTurret* off = Director(2);
    std::vector<WWIISWeaponTurret*> idle = Mounts(off, 1, 1, GUN_CLASS_SECONDARY);
    off->ClearFlags(SYSTEM_FLAG_ON);
    off->TrackTarget(0.1f);
    EXPECT_FALSE(idle[0]->GetFlags() & WEAPON_FLAG_HAS_SOLUTION);
}

TEST_F(DirectorTest, TheSavedBlockComesBackAndADamagedOneIsRefused)
{
    WWIISDirectorTurret* d = Director(3);
    Mounts(d, 2, 1, GUN_CLASS_ANTIAIRCRAFT);
    for (SContact* t : Targets(2))
        d->SetTarget(t);
    const std::vector<uint8_t> block = StoreBytes(d);
    WWIISDirectorTurret* back = Director(3);
    ASSERT_TRUE(LoadBytes(back, block));
    EXPECT_EQ(back->m_aQueuedContacts, d->m_aQueuedContacts);
    EXPECT_EQ(back->m_aWeapons.size(), 2u);
    std::vector<uint8_t> bad = block;
    bad.back() ^= 1;
    WWIISDirectorTurret* refused = Director(3);
    EXPECT_FALSE(LoadBytes(refused, bad));
    EXPECT_TRUE(refused->m_aWeapons.empty());
    EXPECT_TRUE(refused->m_aQueuedContacts.empty());
}
