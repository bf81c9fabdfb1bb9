#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UnitSystemsTest : public kvtest::WorldFixture
{
protected:
    SUnit* Unit(uint32_t category, int32_t id)
    {
        SUnit* u = MakeTestUnit(category, id);
        m_world->AddUnit(u);
        return u;
    }
    static int Children(SObject* body)
    {
        int n = 0;
        for (SObjectBase* c = body->GetFirstChild(); c; c = c->GetSibling())
            ++n;
        return n;
    }
};

} // namespace

TEST_F(UnitSystemsTest, NamesAreCutToTheirFields)
{
    const std::string longName(100, 'n');
    const std::string longShort(40, 's');
    SUnit u(UNIT_CAT_VEHICLE, 3, longName.c_str(), longShort.c_str());
    EXPECT_EQ(std::string(u.GetName()), longName.substr(0, 63));
    EXPECT_EQ(std::string(u.GetShortName()), longShort.substr(0, 31));
    // A land unit brings its own plain body.
    ASSERT_NE(u.GetPhysicsObject(), nullptr);
    EXPECT_EQ(u.GetPhysicsObject()->GetUnit(), &u);
}

// Systems are filed by category and type and enrolled with damage control;
// a second bridge replaces the first, and systems the unit keeps nowhere
// leave nothing behind on its body.
TEST_F(UnitSystemsTest, SystemsAreFiledEnrolledAndReplaced)
{
    SUnit* ship = Unit(UNIT_CAT_SHIP, 1);
    SObject* body = ship->GetPhysicsObject();
    SDamageControl* dc = new SDamageControl(ship);
    ship->AddSystem(dc);
    SPropulsion* boiler = new SPropulsion(14, ship, 1);
    SPropulsion* fuel = new SPropulsion(15, ship, 1);
    SPropulsion* plant = new SPropulsion(2, ship, 2);
    SWeapon* gun = new SWeapon(31, ship);
    SSensor* lookout = new SSensor(SENSOR_TYPE_LOOKOUT, ship);
    SSystem* bridge = new SSystem(SYSTEM_CAT_HULL, 49, ship);
    SSystem* newBridge = new SSystem(SYSTEM_CAT_HULL, 49, ship);
    SSystem* odd = new SSystem(SYSTEM_CAT_HULL, 53, ship);
    SSystem* stranger = new SSystem(12, 1, ship);
    for (SSystem* s : { (SSystem*)boiler, (SSystem*)fuel, (SSystem*)plant, (SSystem*)gun, (SSystem*)lookout,
             bridge, newBridge, odd, stranger })
        ship->AddSystem(s);
    EXPECT_EQ(ship->m_pBoilers, boiler);
    EXPECT_EQ(ship->m_pFuelStores, fuel);
    EXPECT_EQ(ship->GetPropulsion(), plant);
    EXPECT_EQ(ship->m_pWeapons, gun);
    EXPECT_EQ(ship->m_pLookout, lookout);
    EXPECT_EQ(ship->m_pBridge, newBridge);
    // Boilers and fuel stores are not repaired; both bridges were enrolled.
    EXPECT_EQ(dc->m_aSystems.size(), 5u);
    // Ten systems were made for the unit; the body carries the eight it kept
    // and damage control's (the first bridge, the odd hull part and the
    // stranger went).
    EXPECT_EQ(ship->m_uSystemCnt, 10u);
    EXPECT_EQ(Children(body), 7);
    // A weapon is found before a boiler of the same number.
    boiler->m_uNumber = 77;
    gun->m_uNumber = 77;
    EXPECT_EQ(ship->FindSystem(77), gun);
}

TEST_F(UnitSystemsTest, SmallQueriesOfPropulsionSensorsAndSnorkel)
{
    SUnit* bare = Unit(UNIT_CAT_SHIP, 1);
    EXPECT_EQ(bare->GetMaxSensorRange(), 0.0f);
    EXPECT_EQ(bare->GetThrottle(), 0.0f);
    bare->SetThrottle(0.5f);
    EXPECT_EQ(bare->GetThrottle(), 0.0f);
    EXPECT_EQ(bare->GetBatteryCharge(), 0.0f);

    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 2);
    SPropSeaDieselElec* plant = new SPropSeaDieselElec(boat, 2);
    boat->AddSystem(plant);
    plant->m_pBatteries[0] = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, boat);
    boat->AddSystem(plant->m_pBatteries[0]);
    plant->m_pBatteries[0]->m_fLevel = 50.0f;
    // The second battery is missing and counts empty.
    EXPECT_FLOAT_EQ(boat->GetBatteryCharge(), 0.25f);
    SSensor* radar = new SSensor(SENSOR_TYPE_RADAR, boat);
    radar->m_fMaxRange = 20000.0f;
    SSensor* sonar = new SSensor(SENSOR_TYPE_SONAR, boat);
    sonar->m_fMaxRange = 8000.0f;
    boat->AddSystem(radar);
    boat->AddSystem(sonar);
    EXPECT_EQ(boat->GetMaxSensorRange(), 20000.0f);
    boat->SetSensorsOn(SENSOR_TYPE_RADAR, false);
    EXPECT_FALSE(boat->IsSensorOn(SENSOR_TYPE_RADAR));
    EXPECT_TRUE(boat->IsSensorOn(SENSOR_TYPE_SONAR));
    EXPECT_FALSE(boat->IsActiveSonarTransmitting());
    sonar->SetFlags(SENSOR_FLAG_TRANSMITTING);
    EXPECT_TRUE(boat->IsActiveSonarTransmitting());

    // The snorkel needs one fitted and in better than 0.2 condition.
    struct Case
    {
        bool fitted;
        float condition;
        bool snorkelling;
    };
    const Case cases[] = { { false, 1.0f, false }, { true, 0.2f, false }, { true, 0.21f, true } };
    for (const Case& k : cases) {
        if (k.fitted)
            plant->SetFlags(SYSTEM_FLAG_SNORKEL);
        plant->m_fSnorkelCondition = k.condition;
        boat->SetSnorkel(true);
        EXPECT_EQ(boat->IsSnorkeling(), k.snorkelling) << k.condition;
    }
    // With its head up the snorkel shows: the body no deeper than the
    // minimum submerged depth and 1.5 m.
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -6.5f, 0.0f));
    EXPECT_TRUE(boat->IsSnorkelHeadUp());
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -6.6f, 0.0f));
    EXPECT_FALSE(boat->IsSnorkelHeadUp());
    EXPECT_EQ(boat->GetPeriscopeDepth(), (5.0f + 25.0f) * 0.5f);
    EXPECT_EQ(bare->GetPeriscopeDepth(), 0.0f);

    boat->SwitchAllSystemsOff();
    EXPECT_FALSE(plant->GetFlags() & SYSTEM_FLAG_OPERATIONAL);
    EXPECT_FALSE(radar->GetFlags() & SYSTEM_FLAG_OPERATIONAL);
}

TEST_F(UnitSystemsTest, DiceRollOneToN)
{
    SeedRandom(3);
    int seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const int r = RollDice(6);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 6);
        ++seen[r];
    }
    for (int r = 1; r <= 6; ++r)
        EXPECT_GT(seen[r], 0) << r;
}

// A unit whose capacity is no figure (a body of no mass) counts as
// destroyed at its next condition check instead of sinking again and again.
TEST_F(UnitSystemsTest, AUnitOfNoCapacityIsDestroyedOnce)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    u->GetPhysicsObject()->SetMass(0.0f);
    u->ComputeSizeAndCapacity();
    EXPECT_EQ(u->m_fDamageCapacity, 0.0f);
    u->KillCrew(100);
    u->UpdateCondition(0.0f);
    EXPECT_EQ(u->GetIntegrity(), 0.0f);
}
