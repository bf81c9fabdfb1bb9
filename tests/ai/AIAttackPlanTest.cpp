/*
 * Checks how an attack plan keeps its attackers, targets and assignments, and how a commander
 * fills such a plan with fires. The first tests arm attackers by hand and follow rounds as they
 * are assigned, taken back and detached. The later ones let unit AIs supply the weapons:
 * AssignFires collects them from the attackers and leaves candidates with their rounds under each
 * target, and CompletePlan first adds targets that attackers already hold rounds for. Plans link
 * everything in lists, and the tests look units, contacts and ammunition up by pointer.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAttackPlan.h"
#include "ai/AICommander.h"
#include "ai/AIOfficer.h"
#include "systems/SProjectile.h"
#include "world/SContact.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Holds two units and two contacts that the tests use as identities: nothing here depends on where
// they are or what they can do.
class AttackPlanTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_a.reset(MakeTestUnit(0x405000, 1, "first"));
        m_b.reset(MakeTestUnit(0x405000, 2, "second"));
        m_target.reset(new SContact(nullptr, nullptr));
        m_other.reset(new SContact(nullptr, nullptr));
    }
    // The units are released before the base takes down the world; left to the member destructors,
    // they would go only afterwards.
    void TearDown() override
    {
        m_a.reset();
        m_b.reset();
        WorldFixture::TearDown();
    }
    // Rounds and reserved rounds are separate figures: Assign draws on the reserved ones, while
    // the search for a next attacker looks at the plain rounds. The new node belongs to whichever
    // list the caller links it into.
    static AIWeaponListNode* Entry(SProjectile* ammo, int32_t rounds, int32_t reserved)
    {
        AIWeaponListNode* e = new AIWeaponListNode();
        e->m_pItem = ammo;
        e->m_nRounds = rounds;
        e->m_nReserved = reserved;
        return e;
    }
    // The attacker carries the ammunition in one weapon and in its master
    // list.
    static void Arm(AIPlanAttacker* a, SProjectile* ammo, int32_t rounds, int32_t reserved)
    {
        // The same ammunition gets two separate nodes, one in the master list and one under the
        // weapon, so a commitment has to be entered in both. Both go in at the front, so right
        // after a call m_pWeapons is the weapon just added.
        AIWeaponListNode* master = Entry(ammo, rounds, reserved);
        master->m_pNext = a->m_pMasterAmmo;
        a->m_pMasterAmmo = master;
        // The list type for targets serves for weapons too: here m_pObject is the ammunition and
        // m_pSubList holds its rounds.
        AIPlanTarget* weapon = new AIPlanTarget();
        weapon->m_pObject = ammo;
        weapon->m_pSubList = Entry(ammo, rounds, reserved);
        weapon->m_pNext = a->m_pWeapons;
        a->m_pWeapons = weapon;
    }

    std::unique_ptr<SUnit> m_a, m_b;
    std::unique_ptr<SContact> m_target, m_other;
    // Only their addresses matter: ammunition is told apart by pointer.
    SProjectile m_shell, m_charge;
};

} // namespace

// A second entry for the same unit is refused and so is null, and neither changes the count of
// two. A new target starts with a weight of 1.
TEST_F(AttackPlanTest, AttackersAndTargetsAreHeldOnce)
{
    AIAttackPlan plan;
    EXPECT_TRUE(plan.AddAttacker(m_a.get()));
    EXPECT_FALSE(plan.AddAttacker(m_a.get()));
    EXPECT_FALSE(plan.AddAttacker(nullptr));
    EXPECT_TRUE(plan.AddAttacker(m_b.get()));
    EXPECT_EQ(2, plan.GetAttackerCount());

    AIPlanTarget* t = plan.AddTarget(m_target.get());
    EXPECT_FLOAT_EQ(1.0f, t->m_fWeight);
    EXPECT_TRUE(plan.HasTarget(m_target.get()));
    EXPECT_FALSE(plan.HasTarget(m_other.get()));
    EXPECT_EQ(1, plan.GetTargetCount());
    // A plan without fires holds an inverted range, lowest at the int32 maximum and highest at the
    // minimum, and adding attackers and targets leaves it so.
    EXPECT_EQ(0x7FFFFFFF, plan.m_nLowest);
    EXPECT_EQ((int32_t)0x80000000u, plan.m_nHighest);
}

// The steps run in sequence on one plan, so each row builds on the one before. Of the 4 reserved
// rounds, 5 are refused, 3 are accepted, then 2 are refused because 1 is left, and that 1 is
// accepted. A negative count takes rounds back. A refused step must leave every figure as it was.
TEST_F(AttackPlanTest, AssignCommitsReservedRoundsAndTakesThemBack)
{
    AIAttackPlan plan;
    plan.AddAttacker(m_a.get());
    plan.AddTarget(m_target.get());
    Arm(plan.GetAttackers(), &m_shell, 10, 4);
    // Both nodes are kept from before the first step, since the plan is expected to update the
    // commitment in place, in the master list and the weapon's list alike.
    AIWeaponListNode* master = plan.GetAttackers()->FindMasterAmmo(&m_shell);
    AIWeaponListNode* weaponEntry = plan.GetAttackers()->m_pWeapons->m_pSubList;

    struct Step
    {
        SProjectile* ammo;
        SContact* target;
        SUnit* attacker;
        int32_t rounds;
        bool ok;
        int32_t assigned;
        int32_t committed;
    };
    const Step steps[] = {
        // Only the reserved rounds are free for a plan.
        { &m_shell, m_target.get(), m_a.get(), 5, false, 0, 0 },
        { &m_shell, m_target.get(), m_a.get(), 3, true, 3, 3 },
        { &m_shell, m_target.get(), m_a.get(), 2, false, 3, 3 },
        { &m_shell, m_target.get(), m_a.get(), 1, true, 4, 4 },
        // Taking back fewer than assigned keeps the assignment.
        { &m_shell, m_target.get(), m_a.get(), -1, true, 3, 3 },
        // Nothing to take back from, or no one to assign.
        { &m_shell, m_other.get(), m_a.get(), -1, false, 3, 3 },
        { &m_shell, m_target.get(), m_b.get(), 1, false, 3, 3 },
        { nullptr, m_target.get(), m_a.get(), 1, false, 3, 3 },
        { &m_shell, nullptr, m_a.get(), 1, false, 3, 3 },
        // Taking back all of it removes the assignment.
        { &m_shell, m_target.get(), m_a.get(), -3, true, 0, 0 },
    };
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(s.ok, plan.Assign(s.ammo, s.target, s.attacker, s.rounds)) << "step " << i;
        // The lookup uses the same ammunition, target and attacker in each step, even when the
        // step names others. That shows a refused order for another target or unit has not
        // disturbed the real assignment.
        AIPlanAssignment* a = plan.FindAssignment(&m_shell, m_target.get(), m_a.get());
        EXPECT_EQ(s.assigned, a ? a->m_nRounds : 0) << "step " << i;
        EXPECT_EQ(s.assigned != 0, a != nullptr) << "step " << i;
        EXPECT_EQ(s.committed, master->m_nCommitted) << "step " << i;
        EXPECT_EQ(s.committed, weaponEntry->m_nCommitted) << "step " << i;
        ++i;
    }
    EXPECT_EQ(nullptr, plan.GetAssignments());
}

// Asks for a shell and passes over an attacker with none free and one with zero rounds, so the
// third, at index 2, is the first to qualify.
TEST_F(AttackPlanTest, NextAttackerForSkipsAttackersWithoutFreeRounds)
{
    std::unique_ptr<SUnit> c(MakeTestUnit(0x405000, 3, "third"));
    AIAttackPlan plan;
    plan.AddAttacker(m_a.get());
    plan.AddAttacker(m_b.get());
    plan.AddAttacker(c.get());
    // Attackers are listed in the order they were added, which lets the test name them by walking
    // the chain.
    AIPlanAttacker* first = plan.GetAttackers();
    AIPlanAttacker* second = static_cast<AIPlanAttacker*>(first->m_pNext);
    AIPlanAttacker* third = static_cast<AIPlanAttacker*>(second->m_pNext);
    Arm(first, &m_charge, 6, 0);
    Arm(second, &m_shell, 0, 0);
    Arm(third, &m_shell, 2, 0);
    // The first one's shells are all committed, and the ones it has are
    // barred from plans.
    Arm(first, &m_shell, 2, 0);
    // This must directly follow its Arm call, because it relies on the new weapon being at the
    // front of the list.
    first->m_pWeapons->m_pSubList->m_nCommitted = 2;
    Arm(first, &m_shell, 5, 0);
    first->m_pWeapons->m_pSubList->m_bUnusable = true;

    AIPlanAttacker* attacker = nullptr;
    AIPlanTarget* weapon = nullptr;
    int32_t index = 0;
    ASSERT_TRUE(plan.FirstAttackerFor(&m_shell, &attacker, &weapon, &index));
    EXPECT_EQ(third, attacker);
    EXPECT_EQ(2, index);
    EXPECT_EQ(&m_shell, weapon->m_pObject);
    // Next carries on from the attacker, weapon and index left by the call before it; after the
    // third attacker there is no one else.
    EXPECT_FALSE(plan.NextAttackerFor(&m_shell, &attacker, &weapon, &index));

    // First starts over from the head of the list, whatever the three variables still hold from
    // the last search.
    ASSERT_TRUE(plan.FirstAttackerFor(&m_charge, &attacker, &weapon, &index));
    EXPECT_EQ(first, attacker);
    EXPECT_EQ(0, index);
}

TEST_F(AttackPlanTest, AssignmentsAreDetachedPerAttackerInOrder)
{
    AIAttackPlan plan;
    plan.AddAttacker(m_a.get());
    plan.AddAttacker(m_b.get());
    // No plain rounds at all, only 10 reserved ones, which is enough for the assignments below.
    Arm(plan.GetAttackers(), &m_shell, 0, 10);
    Arm(static_cast<AIPlanAttacker*>(plan.GetAttackers()->m_pNext), &m_shell, 0, 10);
    ASSERT_TRUE(plan.Assign(&m_shell, m_target.get(), m_a.get(), 2));
    ASSERT_TRUE(plan.Assign(&m_shell, m_target.get(), m_b.get(), 3));
    ASSERT_TRUE(plan.Assign(&m_shell, m_other.get(), m_a.get(), 4));

    // A detached assignment belongs to the caller and comes with its link cleared. For the first
    // unit the 2 rounds come out before the 4, and the second unit's 3 in between stay in the
    // plan.
    std::unique_ptr<AIPlanAssignment> first(plan.DetachAssignmentFor(m_a.get()));
    ASSERT_TRUE(first);
    EXPECT_EQ(2, first->m_nRounds);
    EXPECT_EQ(nullptr, first->m_pNext);
    std::unique_ptr<AIPlanAssignment> second(plan.DetachAssignmentFor(m_a.get()));
    ASSERT_TRUE(second);
    EXPECT_EQ(4, second->m_nRounds);
    EXPECT_EQ(nullptr, plan.DetachAssignmentFor(m_a.get()));

    // Only the second unit's assignment is left, so removing it empties the list. The one detached
    // earlier is no longer in the plan, so asking to remove it is refused.
    EXPECT_TRUE(plan.RemoveAssignment(plan.GetAssignments()));
    EXPECT_EQ(nullptr, plan.GetAssignments());
    EXPECT_FALSE(plan.RemoveAssignment(first.get()));
}

namespace {

// A weapon of the war's own layer as the tests need it: it rates every
// target alike and spends a number of rounds on one attack.
class RatedWeapon : public AIWeaponListNode
{
public:
    // The rounds are a member of the base class, so they are set in the body and not in the
    // initializer list.
    RatedWeapon(float rating, int32_t perTarget, int32_t rounds)
        : m_fRating(rating)
        , m_nPerTarget(perTarget)
    {
        m_nRounds = rounds;
    }
    float RateTarget(SContact*) override { return m_fRating; }
    int32_t RoundsPerTarget() const override { return m_nPerTarget; }
    float m_fRating;
    int32_t m_nPerTarget;
};

// A unit AI whose unit carries the weapons given.
class ArmedUnitAI : public AIUnit
{
public:
    // Appends new nodes on each call and leaves m_weapons alone, so a later plan starts again with
    // full rounds. The unit passed in is ignored.
    void AddUnitWeapons(AIWeaponList& list, SUnit*) override
    {
        for (const Spec& w : m_weapons)
            list.Append(new RatedWeapon(w.rating, w.perTarget, w.rounds));
    }
    struct Spec
    {
        float rating;
        int32_t perTarget;
        int32_t rounds;
    };
    std::vector<Spec> m_weapons;
};

// Reads the rounds in list order, so an expected { 3, 1 } also checks which candidate comes first.
std::vector<int32_t> CandidateRounds(const AIPlanTarget* target)
{
    std::vector<int32_t> out;
    for (AIListNode* c = target->m_pSubList; c; c = c->m_pNext)
        out.push_back(static_cast<AIWeaponListNode*>(c)->m_nRounds);
    return out;
}

} // namespace

// The need is counted in attacks. In "short" the first weapon has 3 of the 4 rounds for one attack
// and covers 0.75; the remaining 0.25 at 2 rounds an attack is half a round, which becomes 1. In
// "unrated" a need of 2 at one round an attack gives 2. In "least" the second candidate stays
// listed with 0 rounds.
TEST_F(AttackPlanTest, FiresCoverEachTargetsNeedWithItsCandidatesInTurn)
{
    struct Weapon
    {
        float rating;
        int32_t perTarget;
        int32_t rounds;
    };
    struct Case
    {
        const char* name;
        std::vector<Weapon> first;
        std::vector<Weapon> second;
        float need;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        // One round an attack: one round covers the whole need.
        { "single", { { 1.0f, 0, 5 } }, {}, 1.0f, { 1 } },
        // Four rounds an attack, a need of 1.5: six rounds.
        { "pattern", { { 1.0f, 4, 10 } }, {}, 1.5f, { 6 } },
        // Short of rounds: the next candidate makes up the rest.
        { "short", { { 1.0f, 4, 3 } }, { { 0.5f, 2, 10 } }, 1.0f, { 3, 1 } },
        // Weapons that do not rate the target, or have no rounds, are no
        // candidates.
        { "unrated", { { 0.0f, 1, 5 }, { 1.0f, 1, 0 } }, { { 0.2f, 1, 5 } }, 2.0f, { 2 } },
        // A small need still gets a round.
        { "least", { { 1.0f, 1, 5 } }, { { 1.0f, 1, 5 } }, 0.1f, { 1, 0 } },
    };
    for (const Case& c : cases) {
        ArmedUnitAI firstAI, secondAI;
        for (const Weapon& w : c.first)
            firstAI.m_weapons.push_back({ w.rating, w.perTarget, w.rounds });
        for (const Weapon& w : c.second)
            secondAI.m_weapons.push_back({ w.rating, w.perTarget, w.rounds });
        firstAI.m_pUnit = m_a.get();
        secondAI.m_pUnit = m_b.get();
        m_a->SetAIObject(&firstAI);
        m_b->SetAIObject(&secondAI);

        AIAttackPlan plan;
        plan.AddAttacker(m_a.get());
        plan.AddAttacker(m_b.get());
        // The target's weight is the need that the fires have to cover.
        plan.AddTarget(m_target.get())->m_fWeight = c.need;
        AICommander cmdr;
        EXPECT_EQ(&plan, cmdr.AssignFires(&plan, true));
        EXPECT_EQ(c.expected, CandidateRounds(plan.GetTargets())) << c.name;

        // The AIs are locals of the loop body, so the units must let go of them before it ends.
        m_a->SetAIObject(nullptr);
        m_b->SetAIObject(nullptr);
    }
}

TEST_F(AttackPlanTest, CompletePlanAddsTheTargetsAttackersKeepRoundsFor)
{
    // Reservations for the plan's own target and for another one.
    class Keeper : public AIWeaponOfficer
    {
    public:
        ~Keeper() override
        {
            m_list->DeleteChain();
            delete m_list;
        }
        // This is where the commander learns which targets the attacker holds rounds for.
        AIListNode* GetReservedRounds() override { return m_list; }
        AIReservedRounds* m_list = nullptr;
    };
    ArmedUnitAI ai;
    ai.m_weapons.push_back({ 1.0f, 1, 4 });
    ai.m_pUnit = m_a.get();
    Keeper* keeper = new Keeper();
    keeper->m_list = new AIReservedRounds();
    // One reservation is for a target the plan already has and one for a target it lacks, so the
    // count below must be 2 and not 3.
    keeper->m_list->m_pTarget = m_target.get();
    keeper->m_list->m_pNext = new AIReservedRounds();
    static_cast<AIReservedRounds*>(keeper->m_list->m_pNext)->m_pTarget = m_other.get();
    ai.m_pAttackListOfficer = keeper;
    m_a->SetAIObject(&ai);

    AICommander cmdr;
    // Null comes back as null, and a plan with no attackers comes back without targets.
    EXPECT_EQ(nullptr, cmdr.CompletePlan(nullptr, true, 0));
    AIAttackPlan empty;
    EXPECT_EQ(&empty, cmdr.CompletePlan(&empty, true, 0));
    EXPECT_EQ(0, empty.GetTargetCount());

    AIAttackPlan plan;
    plan.AddAttacker(m_a.get());
    plan.AddTarget(m_target.get());
    EXPECT_EQ(&plan, cmdr.CompletePlan(&plan, false, 0));
    EXPECT_EQ(2, plan.GetTargetCount());
    EXPECT_TRUE(plan.HasTarget(m_other.get()));
    // Both were given fire: one round each from the one weapon.
    EXPECT_EQ((std::vector<int32_t> { 1 }), CandidateRounds(plan.GetTargets()));
    // The added target was appended behind the first, so it is found through m_pNext. At one round
    // an attack the two targets use 2 of the weapon's 4 rounds.
    EXPECT_EQ((std::vector<int32_t> { 1 }),
        CandidateRounds(static_cast<AIPlanTarget*>(plan.GetTargets()->m_pNext)));
    // The AI is a local, so the unit lets go of it before the test returns.
    m_a->SetAIObject(nullptr);
}
