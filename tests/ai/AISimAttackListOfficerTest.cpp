#include "support/OfficerFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AISimAttackListOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ammunition that answers for the targets it is meant for.
class TestRound : public SProjectile
{
public:
    TestRound(uint32_t type, bool engages, float reach)
        : SProjectile(type, 1, "round")
        , m_bEngages(engages)
    {
        m_aRange[0] = reach;
        m_aRange[1] = reach / 2.0f;
    }
    bool CanEngage(uint32_t) override { return m_bEngages; }
    bool m_bEngages;
};

class AttackListOfficerTest : public kvtest::OfficerFixture
{
protected:
    void SetUp() override
    {
        OfficerFixture::SetUp();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
        m_torpedo = new TestRound(7, true, 6000.0f);
        m_bomb = new TestRound(11, true, 500.0f);
        m_shell = new TestRound(4, false, 9000.0f);
        m_world->AddAmmoProto(m_torpedo);
        m_world->AddAmmoProto(m_bomb);
        m_world->AddAmmoProto(m_shell);
        m_ai = new AIUnit();
        MakeOwnShip(UNIT_CAT_SHIP, "destroyer", m_ai);
        m_officer = new AISimAttackListOfficer();
        m_officer->SetUnit(m_ship);
        m_officer->SetOwner(m_ai);
        m_ai->m_pAttackListOfficer = m_officer;
        m_tubes = Mount(32, 4, m_torpedo, 3);
        m_turret = Mount(31, 2, m_shell, 2);
        m_target = Target(2, 3000.0);
    }
    SWeapon* Mount(uint32_t type, int guns, SProjectile* round, int loaded)
    {
        SWeapon* w = new SWeapon(type, m_ship);
        w->m_nNumGuns = guns;
        w->AttachToNode(nullptr);
        w->AddAmmoInfo(round, 10);
        for (int g = 0; g < loaded; ++g) {
            SGunStateCell& cell = w->m_aGunStateCells[(size_t)g];
            cell.m_nRounds = 1;
            cell.m_fLoad = 1.0f;
            cell.m_pLoaded = round;
            cell.m_uAmmoId = round->GetKey();
        }
        m_ship->AddSystem(w);
        return w;
    }
    SContact* Target(int32_t id, double north)
    {
        return OfficerFixture::Target(id, UNIT_CAT_SHIP, 2, north, 0.0, "freighter");
    }
    static AIAttackListEntry* Entry(SProjectile* ammo, int32_t rounds, SContact* target)
    {
        AIAttackListEntry* e = new AIAttackListEntry();
        e->SetAmmo(ammo);
        e->m_nCount = rounds;
        e->m_pTarget = target;
        return e;
    }
    static AIAttackListEntry* List(std::vector<AIAttackListEntry*> entries)
    {
        for (size_t i = 1; i < entries.size(); ++i)
            entries[i - 1]->m_pNext = entries[i];
        return entries.empty() ? nullptr : entries[0];
    }
    // Guns with a fire order at the contact.
    static int Aimed(SWeapon* w, SContact* at)
    {
        int n = 0;
        for (const SGunStateCell& g : w->m_aGunStateCells)
            n += (g.m_uState & GUN_STATE_FIRE_CONTACT) && g.m_pTgtContact == at;
        return n;
    }

    TestRound* m_torpedo = nullptr;
    TestRound* m_bomb = nullptr;
    TestRound* m_shell = nullptr;
    AIUnit* m_ai = nullptr;
    AISimAttackListOfficer* m_officer = nullptr;
    SWeapon* m_tubes = nullptr;
    SWeapon* m_turret = nullptr;
    SContact* m_target = nullptr;
};

} // namespace

TEST_F(AttackListOfficerTest, EachEntryIsFiredRoundByRoundAndTheListIsDone)
{
    SContact* second = Target(3, 2000.0);
    // Two torpedoes at the freighter, one at its consort, and a bomb the
    // ship has no bay for.
    AIAttackListEntry* list = List({ Entry(m_torpedo, 2, m_target), Entry(m_bomb, 1, m_target),
        Entry(m_torpedo, 1, second), Entry(nullptr, 4, m_target) });
    // The list is what the unit holds back while it waits.
    EXPECT_EQ(m_torpedo->GetKey(), list->m_uKindKey);
    EXPECT_TRUE(m_ai->AssignAllocations(list));
    EXPECT_EQ(2, Aimed(m_tubes, m_target));
    EXPECT_EQ(1, Aimed(m_tubes, second));
    EXPECT_EQ(0, Aimed(m_turret, m_target));
    EXPECT_EQ(nullptr, m_ai->GetReservedRounds());
}

TEST_F(AttackListOfficerTest, ANewListWaitsForTheOldAndNothingReadyIsNoAttack)
{
    AIAttackListEntry* held = List({ Entry(m_torpedo, 1, nullptr), Entry(nullptr, 1, nullptr) });
    ASSERT_TRUE(m_officer->SetAttackList(held));
    // A second list is not taken, nor fired.
    AIAttackListEntry* refused = List({ Entry(m_torpedo, 1, m_target) });
    EXPECT_FALSE(m_ai->AssignAllocations(refused));
    EXPECT_EQ(0, Aimed(m_tubes, m_target));
    EXPECT_EQ(held, m_ai->GetReservedRounds());
    m_officer->ClearAttackList();
    EXPECT_EQ(nullptr, m_officer->GetAttackList());

    delete refused;

    // Only bombs, and no bay: the list is used up and nothing was fired.
    EXPECT_FALSE(m_ai->AssignAllocations(List({ Entry(m_bomb, 3, m_target) })));
    EXPECT_EQ(nullptr, m_officer->GetAttackList());
    EXPECT_FALSE(m_officer->SetAttackList(nullptr));
    EXPECT_FALSE(m_officer->FireAttackList());

    // Nodes that are not entries are not taken.
    AIListNode stranger;
    EXPECT_FALSE(m_officer->SetAttackList(&stranger));
}

TEST_F(AttackListOfficerTest, WithoutAmmunitionNamedEverySuitableRoundGoesAtTheFirstTarget)
{
    // The shells cannot engage a ship and the torpedoes reach it: the three
    // loaded torpedoes go, and the list stays.
    AIAttackListEntry* list = List({ Entry(nullptr, 0, nullptr), Entry(nullptr, 2, m_target) });
    ASSERT_TRUE(m_officer->SetAttackList(list));
    EXPECT_TRUE(m_officer->FireAttackList());
    EXPECT_EQ(3, Aimed(m_tubes, m_target));
    EXPECT_EQ(0, Aimed(m_turret, m_target));
    EXPECT_EQ(list, m_officer->GetAttackList());

    // Out of the torpedoes' reach nothing goes.
    m_officer->ClearAttackList();
    for (SGunStateCell& g : m_tubes->m_aGunStateCells)
        g.m_uState = 0;
    ASSERT_TRUE(m_officer->SetAttackList(List({ Entry(nullptr, 1, Target(4, 7000.0)) })));
    EXPECT_FALSE(m_officer->FireAttackList());
    // No target at all, or none known by its unit: nothing to aim at.
    m_officer->ClearAttackList();
    ASSERT_TRUE(m_officer->SetAttackList(List({ Entry(nullptr, 1, nullptr) })));
    EXPECT_FALSE(m_officer->FireAttackList());
}

TEST_F(AttackListOfficerTest, AForgottenContactLeavesTheList)
{
    ASSERT_TRUE(
        m_officer->SetAttackList(List({ Entry(m_torpedo, 1, m_target), Entry(m_torpedo, 1, m_target) })));
    m_officer->DropTarget(m_target);
    for (AIListNode* n = m_officer->GetAttackList(); n; n = n->m_pNext)
        EXPECT_EQ(nullptr, static_cast<AIAttackListEntry*>(n)->m_pTarget);
}

TEST_F(AttackListOfficerTest, StateBlockRoundTripsAndRefusesCountsBeyondTheBlock)
{
    ASSERT_TRUE(m_officer->SetAttackList(
        List({ Entry(m_torpedo, 2, m_target), Entry(nullptr, 1, nullptr), Entry(m_bomb, 3, nullptr) })));
    const Bytes saved = Save(*m_officer);
    ASSERT_EQ(16u + 8u + 44u + 4u + 3u * 12u, saved.size());
    // The entry without a target is saved with id 0, one without ammunition
    // with id 0.
    const size_t second = 16 + 8 + 44 + 4 + 12;
    for (size_t i = second + 4; i < second + 12; ++i)
        EXPECT_EQ(0, saved[i]);

    AISimAttackListOfficer copy;
    copy.SetUnit(m_ship);
    ASSERT_TRUE(copy.SetAttackList(List({ Entry(m_bomb, 9, nullptr) })));
    ASSERT_TRUE(Load(copy, saved));
    AIAttackListEntry* first = copy.GetAttackList();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(m_torpedo, first->m_pAmmo);
    EXPECT_EQ(m_target, first->m_pTarget);
    EXPECT_EQ(2, first->m_nCount);
    EXPECT_EQ(saved, Save(copy));

    // A count the bytes cannot hold is refused before anything is made.
    Bytes bad = saved;
    bad[16 + 8 + 44] = 0x10;
    EXPECT_FALSE(Load(copy, bad));
    EXPECT_EQ(nullptr, copy.GetAttackList());
    EXPECT_FALSE(Load(copy, Bytes(saved.begin(), saved.end() - 5)));
}
