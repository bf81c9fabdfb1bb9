/*
 * Checks how an AIUnit passes updates and messages on to its commander and crew, applies emission
 * orders, rates weapons, builds weapon lists and saves its state. The fixture holds one unit and
 * one AIUnit, and the tests put their crew straight into its member pointers. The logging doubles
 * append to one shared vector, so an expected log states who was called and in which order. State
 * tests go through Save and Load, which work on byte vectors, so two saves can be compared
 * directly.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Crew members that write down what they are asked to do, in one shared log.
class LoggingNavigator : public AINavigator
{
public:
    // The log is borrowed from the caller. Several doubles append to the same vector, which is
    // what lets a test compare the order of calls across them.
    explicit LoggingNavigator(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    void Update(float) override { m_log->push_back("navigator"); }
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        // Id and parameter are written in decimal, so the expected strings hold the numeric
        // message id: id 4012 with parameter 7 gives "navigator 4012 7".
        m_log->push_back("navigator " + std::to_string(id) + " " + std::to_string(param));
    }
    std::vector<std::string>* m_log;
};

// Logs updates but not messages, so a message handed to the officer leaves no line in the log.
class LoggingOfficer : public AIWeaponOfficer
{
public:
    explicit LoggingOfficer(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    void Update(float) override { m_log->push_back("officer"); }
    std::vector<std::string>* m_log;
};

class LoggingCommander : public AIObject
{
public:
    explicit LoggingCommander(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    void Update(float) override { m_log->push_back("commander"); }
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        m_log->push_back("commander " + std::to_string(id) + " " + std::to_string(param));
    }
    // Recorded in words rather than as an id, which sets this direct call apart from a message in
    // the log.
    void SetFlag4(bool on) override { m_log->push_back(on ? "commander flag4" : "commander no flag4"); }
    std::vector<std::string>* m_log;
};

// An emitting system of the unit, found by its number.
SSystem* AddEmitter(SUnit* unit, uint16_t number, uint32_t type)
{
    // The new system becomes the head of the unit's sensor list. Its link to the old head must be
    // set before m_pSensors is overwritten, or the sensors added earlier would be lost.
    SSystem* s = new SSystem(SYSTEM_CAT_SENSOR, type, unit);
    s->m_uNumber = number;
    s->SetNext(unit->m_pSensors);
    unit->m_pSensors = s;
    return s;
}

// The control and the system share nothing but the number, so both must be given the same one. The
// caller puts the returned control into an AIUnit slot.
AIEmitterControl* MakeControl(SUnit* unit, uint16_t number, uint32_t type)
{
    AddEmitter(unit, number, type);
    AIEmitterControl* c = new AIEmitterControl();
    c->m_pUnit = unit;
    c->m_uSystemId = number;
    return c;
}

class UnitAITest : public kvtest::WorldFixture
{
protected:
    // The base set-up has to run first because the world is used on the next line. The clock
    // starts at 100 s, and the emission cycle test counts on from that same value.
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_unit.reset(MakeTestUnit(0x404000, 3, "escort"));
        m_ai.m_pUnit = m_unit.get();
    }
    void TearDown() override
    {
        // A commander is a local of the test body and is already gone when this runs, so the
        // pointer is cleared before anything else is torn down. The unit goes next, while the
        // world still exists.
        m_ai.m_pCmdr = nullptr;
        m_unit.reset();
        WorldFixture::TearDown();
    }
    // The full crew: four emitters, the radio, a navigator and an officer.
    void Crew()
    {
        // The system numbers 11 to 15 differ so that a lookup by number cannot hit a neighbour's
        // emitter.
        m_ai.m_pAirRadar = MakeControl(m_unit.get(), 11, 64);
        m_ai.m_pSurfaceRadar = MakeControl(m_unit.get(), 12, 65);
        m_ai.m_pSonar = MakeControl(m_unit.get(), 13, 66);
        m_ai.m_pCommunications = MakeControl(m_unit.get(), 14, 67);
        m_ai.m_pJammer = MakeControl(m_unit.get(), 15, 68);
        m_ai.m_pNavigator = new LoggingNavigator(&m_log);
        m_ai.m_pAttackListOfficer = new LoggingOfficer(&m_log);
        m_ai.m_pAttackListOfficer->SetUnit(m_unit.get());
    }

    Bytes Save(AIUnit& ai) { return m_blocks.Save(ai); }
    // Turns the loader's failure flag into a success result. The error text is optional and
    // matters just to tests that check why a block was refused.
    bool Load(AIUnit& ai, const Bytes& bytes, std::string* error = nullptr)
    {
        bool failed = false;
        m_blocks.Load(ai, bytes, &failed, error);
        return !failed;
    }

    std::unique_ptr<SUnit> m_unit;
    AIUnit m_ai;
    std::vector<std::string> m_log;
    kvtest::StateBlockFiles m_blocks;
};

} // namespace

// The log is compared as a whole, so an extra call fails the test as surely as a missing one.
// After the destruction event the second update must add "commander" and nothing from the
// navigator or officer.
TEST_F(UnitAITest, UpdateGoesToCommanderThenCrewAndStopsAtTheCrewOnceDestroyed)
{
    Crew();
    LoggingCommander cmdr(&m_log);
    m_ai.m_pCmdr = &cmdr;
    m_ai.Update(1.0f);
    EXPECT_EQ((std::vector<std::string> { "commander", "navigator", "officer" }), m_log);

    m_log.clear();
    m_ai.OnMessage(0, AIEVT_UNIT_DESTROYED, 42);
    m_ai.Update(1.0f);
    // The second message carries the unit's address as its parameter, so the expected text has to
    // be built at run time.
    const std::string unit = std::to_string((intptr_t)m_unit.get());
    EXPECT_EQ((std::vector<std::string> { "commander 1005006 42", "commander 1005008 " + unit, "commander" }),
        m_log);
}

TEST_F(UnitAITest, MessagesAreRoutedToTheCrewMemberThatHandlesThem)
{
    Crew();
    LoggingCommander cmdr(&m_log);
    m_ai.m_pCmdr = &cmdr;
    struct Case
    {
        uint32_t id;
        std::vector<std::string> expected;
    };
    // The helm order from the player reaches the navigator as 4012 and the commander as 4013,
    // while the helm event reaches the navigator alone. The player command arrives at the
    // commander as a SetFlag4 call with true, not as a message. An empty list means that neither
    // the navigator nor the commander is told.
    const Case cases[] = {
        { AIMSG_PLAYER_HELM, { "navigator 4012 7", "commander 4013 7" } },
        { AIMSG_PLAYER_COMMAND, { "commander flag4" } },
        { AIMSG_NAV_HOLD_MODE, { "navigator 4016 7" } },
        { AIMSG_NAV_CLEAR_ALL, { "navigator 4017 7" } },
        { AIMSG_NAV_CLEAR_STATION, { "navigator 4018 7" } },
        { AIMSG_KEEP_FORMATION_STATION, { "navigator 4038 7" } },
        { AIMSG_PAUSE_STATION, { "navigator 4047 7" } },
        { AIEVT_CONTACT_CHANGED, { "commander 1002004 7" } },
        { AIEVT_HELM, { "navigator 4012 7" } },
        { AIMSG_STOP_FIRING, {} },
    };
    for (const Case& c : cases) {
        m_log.clear();
        m_ai.OnMessage(0, c.id, 7);
        EXPECT_EQ(c.expected, m_log) << c.id;
    }
}

TEST_F(UnitAITest, EmissionCycleAlternatesOffForThePeriodAndOnForTheDuration)
{
    // Period 60 with jitter 10: off for 50 to 69 s, then on for 5 s.
    AIEmitterControl* radar = MakeControl(m_unit.get(), 11, 64);
    m_ai.m_pAirRadar = radar;
    // Flag 0x1 starts the cycle, and it starts in the off phase, which the loops below rely on.
    m_ai.ApplyEmcon(AIEmconRecord { 0x1, EMITTER_AIR_RADAR, 60, 10, 5 });
    ASSERT_TRUE(radar->IsCycling());
    ASSERT_FALSE(radar->IsOn());

    double t = 100.0;
    // The off time varies within the jitter, so twenty cycles are run to sample the range rather
    // than one.
    for (int cycle = 0; cycle < 20; ++cycle) {
        double switched = t;
        while (!radar->IsOn()) {
            t += 0.25;
            // The world clock and the step passed to Update advance by the same quarter second, so
            // both tell the same elapsed time.
            m_world->SetNow(t);
            m_ai.Update(0.25f);
            // Also ends the loop: an emitter that fails to switch on stops the test here instead
            // of hanging it.
            ASSERT_LT(t - switched, 71.0);
        }
        const double off = t - switched;
        EXPECT_GE(off, 50.0);
        // A switch is noticed at the next quarter-second step, so the longest off time of 69 s may
        // be seen as 69.25 s.
        EXPECT_LE(off, 69.25);
        switched = t;
        while (radar->IsOn()) {
            t += 0.25;
            m_world->SetNow(t);
            m_ai.Update(0.25f);
            ASSERT_LT(t - switched, 10.0);
        }
        // One step of 0.25 s plus a little room for rounding.
        EXPECT_NEAR(5.0, t - switched, 0.26);
    }
}

TEST_F(UnitAITest, EmissionControlOrdersAddressFamiliesAndSetTheReportingMode)
{
    Crew();
    // The radio is switched off first, since an order for every family that wrongly included it
    // would then show as on.
    m_ai.m_pCommunications->SetOn(false);
    // Every family at once: all four emitters on, the radio untouched.
    m_ai.ApplyEmcon(AIEmconRecord { 0x2, EMITTER_ALL, 0, 0, 0 });
    EXPECT_TRUE(m_ai.m_pAirRadar->IsOn());
    EXPECT_TRUE(m_ai.m_pSurfaceRadar->IsOn());
    EXPECT_TRUE(m_ai.m_pSonar->IsOn());
    EXPECT_TRUE(m_ai.m_pJammer->IsOn());
    EXPECT_FALSE(m_ai.m_pCommunications->IsOn());

    m_ai.ApplyEmcon(AIEmconRecord { 0x4, EMITTER_SONAR, 0, 0, 0 });
    EXPECT_FALSE(m_ai.m_pSonar->IsOn());
    EXPECT_TRUE(m_ai.m_pAirRadar->IsOn());

    struct Case
    {
        int32_t flags;
        uint32_t mode;
    };
    // Either of the stricter modes wins when it is combined with 0x20: 0x20 with 0x40 gives the
    // tight report, and 0x20 with 0x80 gives radio silence.
    const Case cases[] = {
        { 0x20, EMITTER_FULL_REPORT },
        { 0x80, EMITTER_RADIO_SILENCE },
        { 0x40, EMITTER_TIGHT_REPORT },
        { 0x20 | 0x40, EMITTER_TIGHT_REPORT },
        { 0x20 | 0x80, EMITTER_RADIO_SILENCE },
    };
    for (const Case& c : cases) {
        // Starts with every mode bit set, so the order has to clear the other modes as well as set
        // its own. Setting a bit alone would leave the comparison unequal.
        m_ai.m_pCommunications->m_uFlags = EMITTER_REPORT_MODES;
        // Through the engine's event, as the mission sends it.
        AIEmconRecord record { c.flags, 0, 0, 0, 0 };
        // The record is passed by address in the message parameter, so it has to stay alive for
        // the length of the call. Its family mask is 0, which shows that the reporting mode does
        // not depend on a family being named.
        m_ai.OnMessage(0, AIEVT_EMCON_1005014, (intptr_t)&record);
        EXPECT_EQ(c.mode, m_ai.m_pCommunications->m_uFlags & EMITTER_REPORT_MODES) << c.flags;
    }
}

TEST_F(UnitAITest, EmitterStatusReportsEachEmitterAndTheUnitOverall)
{
    Crew();
    struct Case
    {
        bool air, surface, sonar, jammer;
        int32_t airPeriod;
        AIEmitterStatus expected;
    };
    // An emitter reads 4 when on, 5 when off, and 6 when it has a period, even if it is on at that
    // moment. The overall word is worked out differently: one emitter that is on makes it 4, and 6
    // appears when a period is set but nothing is on. So the air radar on with period 60 reads 6
    // itself but gives 4 overall.
    const Case cases[] = {
        { false, false, false, false, 0, { 5, 5, 5, 5, 5 } },
        { false, true, false, false, 0, { 5, 4, 5, 5, 4 } },
        { false, false, false, false, 60, { 6, 5, 5, 5, 6 } },
        { true, false, false, false, 60, { 6, 5, 5, 5, 4 } },
        { false, false, false, true, 60, { 6, 5, 5, 4, 4 } },
    };
    for (const Case& c : cases) {
        m_ai.m_pAirRadar->SetOn(c.air);
        m_ai.m_pSurfaceRadar->SetOn(c.surface);
        m_ai.m_pSonar->SetOn(c.sonar);
        m_ai.m_pJammer->SetOn(c.jammer);
        m_ai.m_pAirRadar->m_nPeriod = c.airPeriod;
        AIEmitterStatus s {};
        m_ai.GetEmitterStatus(&s);
        EXPECT_EQ(c.expected.nAirRadar, s.nAirRadar);
        EXPECT_EQ(c.expected.nSurfaceRadar, s.nSurfaceRadar);
        EXPECT_EQ(c.expected.nSonar, s.nSonar);
        EXPECT_EQ(c.expected.nJammer, s.nJammer);
        EXPECT_EQ(c.expected.nOverall, s.nOverall);
    }
    // A unit without emitters leaves their words empty and is passive.
    AIUnit bare;
    // Filled with 9 so that the zeros checked below must have been written by the call.
    AIEmitterStatus s { 9, 9, 9, 9, 9 };
    bare.GetEmitterStatus(&s);
    EXPECT_EQ(0, s.nAirRadar);
    EXPECT_EQ(0, s.nJammer);
    EXPECT_EQ(5, s.nOverall);
}

TEST_F(UnitAITest, RateWeaponsCountsMountsOfTheKindAndTheirRounds)
{
    struct Mount
    {
        uint32_t type;
        uint32_t fireMode;
        int rounds;
    };
    struct Case
    {
        std::vector<Mount> mounts;
        int32_t kind, minRounds, minTotal;
        float expected;
    };
    // Type 32 answers to kind 1, 33 to kind 0, 34 to kind 5 and 36 to kind 6. Without minimums the
    // result is a share of the matching mounts: two mounts of type 33, one with fire mode 1, give
    // 1 / 2 = 0.5. Mounts of another type stay out of the count, and no match gives 0. With a
    // minimum of 3, mounts holding 3 and 3 fail but 3 and 4 pass. With a total of 6, 3 + 3 passes
    // and 3 + 2 fails.
    const Case cases[] = {
        { { { 32, 0, 4 } }, 1, 0, 0, 1.0f },
        { { { 32, 0, 0 } }, 1, 0, 0, 0.0f },
        { { { 33, 0, 10 }, { 33, 1, 10 } }, 0, 0, 0, 0.5f },
        { { { 33, 0, 0 } }, 0, 0, 0, 0.0f },
        { { { 33, 4, 10 } }, 0, 0, 0, 1.0f },
        { { { 34, 0, 2 }, { 32, 0, 6 } }, 5, 0, 0, 1.0f },
        { { { 32, 0, 6 } }, 5, 0, 0, 0.0f },
        // Some mount must hold more than the least asked for, and all
        // together at least the total.
        { { { 32, 0, 3 }, { 32, 0, 3 } }, 1, 3, 0, 0.0f },
        { { { 32, 0, 3 }, { 32, 0, 4 } }, 1, 3, 0, 1.0f },
        { { { 36, 0, 3 }, { 36, 0, 3 } }, 6, 0, 6, 1.0f },
        { { { 36, 0, 3 }, { 36, 0, 2 } }, 6, 0, 6, 0.0f },
        // Asking for a total counts mounts without rounds too.
        { { { 33, 0, 0 } }, 0, 0, -1, 0.0f },
    };
    for (const Case& c : cases) {
        std::unique_ptr<SUnit> unit(MakeTestUnit(0x404000, 4, "ship"));
        for (const Mount& m : c.mounts) {
            SWeapon* w = new SWeapon(m.type, unit.get());
            // Three numbers are kept apart here: the mount's type goes to the constructor, its
            // fire mode into m_uWeaponKind, and the kind asked for is an argument of RateWeapons.
            w->m_uWeaponKind = m.fireMode;
            SGunStateCell gun;
            gun.m_nRounds = m.rounds;
            w->m_aGunStateCells.push_back(gun);
            w->SetNext(unit->m_pWeapons);
            unit->m_pWeapons = w;
        }
        // Declared after the unit and so destroyed before it, which keeps the raw pointer to the
        // unit valid for the AI's whole life.
        AIUnit ai;
        ai.m_pUnit = unit.get();
        EXPECT_FLOAT_EQ(c.expected, ai.RateWeapons(c.kind, c.minRounds, c.minTotal))
            << "kind " << c.kind << " mounts " << c.mounts.size();
    }
}

TEST_F(UnitAITest, StateBlockRoundTripsByteExact)
{
    Crew();
    m_ai.m_uFlags = 8;
    // Values other than the defaults are set on purpose, as a field left out of the block would
    // otherwise load as its default and go unnoticed.
    m_ai.ApplyEmcon(AIEmconRecord { 0x1 | 0x40, EMITTER_SURFACE_RADAR, 90, 0, 12 });
    m_ai.m_pAttackListOfficer->OrderFire(nullptr, 2, 3);
    const Bytes saved = Save(m_ai);

    AIUnit copy;
    copy.m_pUnit = m_unit.get();
    // Loading fills crew members that already exist, so blank ones are put in every slot the saved
    // unit had filled. Their unit is left unset here, and the check after the load shows that it
    // is restored.
    copy.m_pAirRadar = new AIEmitterControl();
    copy.m_pSurfaceRadar = new AIEmitterControl();
    copy.m_pSonar = new AIEmitterControl();
    copy.m_pCommunications = new AIEmitterControl();
    copy.m_pJammer = new AIEmitterControl();
    copy.m_pNavigator = new LoggingNavigator(&m_log);
    copy.m_pAttackListOfficer = new LoggingOfficer(&m_log);
    ASSERT_TRUE(Load(copy, saved));
    EXPECT_EQ(m_unit.get(), copy.m_pSurfaceRadar->m_pUnit);
    EXPECT_EQ(90, copy.m_pSurfaceRadar->m_nPeriod);
    EXPECT_EQ(2, copy.m_pAttackListOfficer->GetFireMode());
    // Saving the copy again covers the fields that are not compared one by one above.
    EXPECT_EQ(saved, Save(copy));

    // A unit AI without any crew writes the markers alone.
    AIUnit bare;
    const Bytes empty = Save(bare);
    // Seven crew slots with a 4-byte marker each after 16 other bytes: 16 + 28 = 44.
    EXPECT_EQ(16u + 7u * 4u, empty.size());
    AIUnit bare2;
    ASSERT_TRUE(Load(bare2, empty));
    EXPECT_EQ(empty, Save(bare2));
}

TEST_F(UnitAITest, BlockNamingACrewMemberTheUnitLacksIsRefused)
{
    Crew();
    const Bytes saved = Save(m_ai);
    struct Case
    {
        // The text of the condition that must refuse the block, as it appears in the error
        // message.
        const char* missing;
        void (*strip)(AIUnit&);
    };
    const Case cases[] = {
        { "(!(m_pAirRadar))",
            [](AIUnit& a) {
                // The pointer is cleared after the delete so that loading sees an absent member
                // and not a dangling one.
                delete a.m_pAirRadar;
                a.m_pAirRadar = nullptr;
            } },
        { "(!(m_pCommunications))",
            [](AIUnit& a) {
                delete a.m_pCommunications;
                a.m_pCommunications = nullptr;
            } },
        { "(!(m_pJammer))",
            [](AIUnit& a) {
                delete a.m_pJammer;
                a.m_pJammer = nullptr;
            } },
        { "(!(m_pNavigator))",
            [](AIUnit& a) {
                delete a.m_pNavigator;
                a.m_pNavigator = nullptr;
            } },
        { "(!(m_pAttackListOfficer))",
            [](AIUnit& a) {
                delete a.m_pAttackListOfficer;
                a.m_pAttackListOfficer = nullptr;
            } },
    };
    for (const Case& c : cases) {
        AIUnit other;
        other.m_pUnit = m_unit.get();
        other.m_pAirRadar = new AIEmitterControl();
        other.m_pSurfaceRadar = new AIEmitterControl();
        other.m_pSonar = new AIEmitterControl();
        other.m_pCommunications = new AIEmitterControl();
        other.m_pJammer = new AIEmitterControl();
        other.m_pNavigator = new LoggingNavigator(&m_log);
        other.m_pAttackListOfficer = new LoggingOfficer(&m_log);
        c.strip(other);
        std::string error;
        EXPECT_FALSE(Load(other, saved, &error)) << c.missing;
        // A refusal alone would not prove much, so the error must also name the member that was
        // stripped.
        EXPECT_NE(std::string::npos, error.find(c.missing)) << error;
    }
    // Cut short: refused too.
    AIUnit shortOne;
    // The crew is complete, so none of the missing-member refusals above can account for the
    // failure.
    shortOne.m_pAirRadar = new AIEmitterControl();
    shortOne.m_pSurfaceRadar = new AIEmitterControl();
    shortOne.m_pSonar = new AIEmitterControl();
    shortOne.m_pCommunications = new AIEmitterControl();
    shortOne.m_pJammer = new AIEmitterControl();
    shortOne.m_pNavigator = new LoggingNavigator(&m_log);
    shortOne.m_pAttackListOfficer = new LoggingOfficer(&m_log);
    EXPECT_FALSE(Load(shortOne, Bytes(saved.begin(), saved.end() - 6)));
}

namespace {

// An attack-list officer holding reservations of the test's choosing.
class ReservingOfficer : public AIWeaponOfficer
{
public:
    // The head is deleted separately after DeleteChain, the same pairing that Entries uses for the
    // lists it receives.
    ~ReservingOfficer() override
    {
        if (m_reserved) {
            m_reserved->DeleteChain();
            delete m_reserved;
        }
    }
    // New reservations go in at the head, so the list runs from the latest to the earliest.
    void Reserve(uint32_t key, int32_t count)
    {
        AIReservedRounds* r = new AIReservedRounds();
        r->m_uKindKey = key;
        r->m_nCount = count;
        r->m_pNext = m_reserved;
        m_reserved = r;
    }
    // Hands out the list without giving it up: the same reservations serve several calls and are
    // freed in the destructor.
    AIListNode* GetReservedRounds() override { return m_reserved; }
    AIListNode* m_reserved = nullptr;
};

// A plain copy of one node, so that values can still be checked after the list itself is freed.
struct ListEntry
{
    uint32_t key;
    int32_t rounds;
    int32_t reach;
};

// Takes over the list, copies it out and frees it, so the caller must not use the pointer
// afterwards. A null list gives an empty vector. The nodes are linked through their base type, so
// the cast is right just for lists made up of AIWeaponListNode.
std::vector<ListEntry> Entries(AIWeaponListNode* first)
{
    std::vector<ListEntry> out;
    for (AIListNode* n = first; n; n = n->m_pNext) {
        const AIWeaponListNode* w = static_cast<const AIWeaponListNode*>(n);
        out.push_back({ w->m_uKindKey, w->m_nRounds, w->m_nReach });
    }
    if (first) {
        first->DeleteChain();
        delete first;
    }
    return out;
}

} // namespace

TEST_F(UnitAITest, WeaponListMergesStoreCellsByKindLessWhatIsReserved)
{
    SProjectile shell, charge;
    shell.m_uType = 1;
    shell.m_nSubtype = 3;
    shell.m_aRange[0] = 9000.5f;
    shell.m_aRange[1] = 4500.0f;
    charge.m_uType = 9;
    charge.m_nSubtype = 1;
    // Two magazines, the shells in both.
    for (int i = 0; i < 2; ++i) {
        SAmmoStore* store = new SAmmoStore(44, m_unit.get());
        // The second and third numbers multiply: the shells come to 10 x 3 + 10 x 4 = 70 over both
        // stores, and the charges to 1 x 12 = 12.
        store->AddCell(&shell, 10, 3 + i);
        if (i == 1)
            store->AddCell(&charge, 1, 12);
        store->SetNext(m_unit->m_pAmmoStores);
        m_unit->m_pAmmoStores = store;
    }
    ReservingOfficer* officer = new ReservingOfficer();
    m_ai.m_pAttackListOfficer = officer;
    // The kind key holds the type in the upper 16 bits and the subtype in the lower: type 1,
    // subtype 3 gives 65536 + 3 = 65539.
    const uint32_t shellKey = (1u << 16) + 3, chargeKey = (9u << 16) + 1;

    // Looks entries up by key so that the tests do not depend on list order. A missing kind
    // returns -99, which differs from both a count of 0 and the reach of -1.
    auto find = [](const std::vector<ListEntry>& list, uint32_t key) {
        for (const ListEntry& e : list)
            if (e.key == key)
                return e;
        return ListEntry { 0, -99, -99 };
    };
    std::vector<ListEntry> list = Entries(m_ai.MakeWeaponList(true, false));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(12, find(list, chargeKey).rounds);
    EXPECT_EQ(70, find(list, shellKey).rounds);
    // A reach of -1 stands for a list made without a target.
    EXPECT_EQ(-1, find(list, shellKey).reach);
    EXPECT_TRUE(Entries(m_ai.MakeWeaponList(true, true)).empty());

    // Reservations come off the rounds, never below none.
    officer->Reserve(shellKey, 20);
    officer->Reserve(chargeKey, 15);
    list = Entries(m_ai.MakeWeaponList(true, false));
    // 12 - 15 would be -3 but is held at 0, and the kind stays in the list. The shells go from 70
    // to 70 - 20 = 50.
    EXPECT_EQ(0, find(list, chargeKey).rounds);
    EXPECT_EQ(50, find(list, shellKey).rounds);
    // With the first argument false the reservations are left out of account, so the full 12
    // charges return.
    list = Entries(m_ai.MakeWeaponList(false, false));
    EXPECT_EQ(12, find(list, chargeKey).rounds);

    // Against a target each entry tells how far it reaches.
    SUnit target(0x800000, 9, "boat", "boat");
    list = Entries(m_ai.MakeTargetWeaponList(&target, true));
    // The reach comes from the first range, 9000.5 cut to a whole 9000, and not from the second,
    // 4500. The charge has no range set and reaches 0.
    EXPECT_EQ(9000, find(list, shellKey).reach);
    EXPECT_EQ(0, find(list, chargeKey).reach);
    EXPECT_EQ(50, find(list, shellKey).rounds);
    // A null target is accepted and gives the same -1 as the plain list.
    list = Entries(m_ai.MakeTargetWeaponList(nullptr, true));
    EXPECT_EQ(-1, find(list, shellKey).reach);
}
