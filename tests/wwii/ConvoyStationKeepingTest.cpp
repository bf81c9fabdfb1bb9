// ctest-resource-lock: game-data
// The bundled convoy mission over its first hour: the convoy makes good the
// 7.5 knots its orders give, its ships hold their places in the columns, and
// the escorts hold the stations they start on, ahead and on either beam.
#include <gtest/gtest.h>

#include "support/BundledMission.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

SUnit* Named(SWorld* world, const char* name)
{
    for (int i = 0; i < world->GetUnitCount(); ++i)
        if (std::strcmp(world->GetUnit(i)->GetName(), name) == 0)
            return world->GetUnit(i);
    return nullptr;
}

RVector3 At(const SUnit* u)
{
    return u->GetPhysicsObject()->GetLocalPosition();
}

TEST(ConvoyStationKeeping, TheConvoyMakesItsSpeedAndEveryShipKeepsItsStation)
{
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, world);
    struct Expected
    {
        const char* name;
        float tolerance; // metres off the place it started in
    };
    // The merchants steam in columns 800 m apart; the destroyer escort is
    // 3,000 m ahead and the corvettes 3,300 m out on the beams, where a
    // corvette weaving on its sonar sweep may stray a few hundred metres.
    const Expected ships[] = { { "Empire Tamar", 100.0f }, { "Harlesden", 100.0f }, { "Bayou Crest", 100.0f },
        { "Lynton Grange", 100.0f }, { "Kingsbury Hill", 100.0f }, { "USS Whitcomb", 300.0f },
        { "HMS Meadowsweet", 400.0f }, { "HMS Saxifrage", 400.0f } };
    constexpr size_t count = std::size(ships);
    SUnit* centre = Named(world, "Cedar Mills");
    ASSERT_NE(nullptr, centre);
    SUnit* units[count] = {};
    RVector3 stations[count]; // from the convoy's centre ship
    for (size_t i = 0; i < count; ++i) {
        units[i] = Named(world, ships[i].name);
        ASSERT_NE(nullptr, units[i]) << ships[i].name;
        stations[i] = At(units[i]) - At(centre);
    }

    // Ten minutes to work up to the ordered speed, then fifty at it.
    kvtest::RunWorld(*world, 600.0f);
    const RVector3 from = At(centre);
    const float knot = 1852.0f / 3600.0f;
    float worst[count] = {};
    for (int minute = 15; minute <= 60; minute += 5) {
        kvtest::RunWorld(*world, 300.0f);
        for (size_t i = 0; i < count; ++i) {
            const RVector3 off = At(units[i]) - At(centre) - stations[i];
            worst[i] = std::fmax(worst[i], std::sqrt(off.x * off.x + off.z * off.z));
            EXPECT_FALSE(units[i]->IsDestroyed()) << ships[i].name;
        }
    }
    const RVector3 made = At(centre) - from;
    EXPECT_NEAR(7.5f, made.z / 3000.0f / knot, 0.15f) << "knots made good northward";
    EXPECT_LT(std::fabs(made.x), 100.0f) << "metres off the northward track";
    for (size_t i = 0; i < count; ++i)
        EXPECT_LT(worst[i], ships[i].tolerance) << ships[i].name << " strayed from its station";
    kvtest::ReleaseMission(world);
}

} // namespace
