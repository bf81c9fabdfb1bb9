// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/boat/CSubControl.h"
#include "stations/CDamage.h"
#include "support/LookoutFixture.h"
#include "ui/IRect.h"
#include "world/SUnit.h"

namespace {

using Places = std::vector<int32_t>;

// Copies the fixed array into a vector, so that whole queues can be compared and printed in one
// check.
Places PlacesOf(const CDamage::Queue& queue)
{
    return Places(queue.aPlaces, queue.aPlaces + CDamage::PLACES);
}

Places BoatOrder()
{
    Places order;
    for (int32_t slot = 0; slot < CDamage::PLACES; ++slot) {
        // The boat and the station each have their own constant for an empty place. Mapping one to
        // the other lets both orders be compared with the same lists.
        const int32_t s = g_pSubControl->GetRepairPriority(slot);
        order.push_back(s == CSubControl::SUB_REPAIR_EMPTY ? CDamage::EMPTY : s);
    }
    return order;
}

class DamageTest : public kvtest::LookoutFixture
{
protected:
    void TearDown() override
    {
        // Only some tests open a station, so the pointer may still be null here.
        if (m_pStation != nullptr)
            Close(m_pStation);
        LookoutFixture::TearDown();
    }
    CDamage* m_pStation = nullptr;
};

constexpr int32_t E = CDamage::EMPTY;

TEST_F(DamageTest, RaisingFillsTheQueueAndASixthSubSystemTakesTheLastPlace)
{
    CDamage::Queue queue;
    // A sub-system not yet queued takes the first free place, not the head, so these five stay in
    // the order raised. With no place free, the next one replaces the last: 9 pushes out 6.
    for (int32_t s : { 2, 3, 4, 5, 6 })
        queue.Raise(s);
    EXPECT_EQ(PlacesOf(queue), (Places { 2, 3, 4, 5, 6 }));
    queue.Raise(9);
    EXPECT_EQ(PlacesOf(queue), (Places { 2, 3, 4, 5, 9 }));
    EXPECT_EQ(BoatOrder(), (Places { 2, 3, 4, 5, 9 })) << "the boat repairs in the queue's order";
    // The fire and flood parties are never queued by a click.
    queue.Raise(0);
    queue.Raise(1);
    EXPECT_EQ(PlacesOf(queue), (Places { 2, 3, 4, 5, 9 }));
}

// Raising something already queued moves it forward and shifts the ones it passes back by one.
// Places 0 and 1 hold if the fire and flood parties stand there: in { 0, 1, 5, 6, 7 } raising 7
// puts it third, ahead of 5 and 6. One already first behind the parties stays where it is.
TEST_F(DamageTest, ARaisedSubSystemGoesToTheHeadButBehindTheFireAndFloodParties)
{
    struct Case
    {
        Places before;
        int32_t raised;
        Places after;
    } const cases[] = {
        { { 2, 3, 4, E, E }, 4, { 4, 2, 3, E, E } },
        { { 0, 1, 5, 6, 7 }, 7, { 0, 1, 7, 5, 6 } },
        { { 1, 5, 6, E, E }, 6, { 1, 6, 5, E, E } },
        { { 0, 5, 6, E, E }, 6, { 0, 6, 5, E, E } },
        { { 0, 5, E, E, E }, 5, { 0, 5, E, E, E } },
        { { 8, 5, E, E, E }, 8, { 8, 5, E, E, E } },
    };
    for (const Case& c : cases) {
        CDamage::Queue queue;
        // The places are written directly because Raise does not queue 0 and 1, which some rows
        // need at the head.
        std::copy(c.before.begin(), c.before.end(), queue.aPlaces);
        queue.Raise(c.raised);
        EXPECT_EQ(PlacesOf(queue), c.after) << c.raised;
    }
}

TEST_F(DamageTest, RemovingClosesTheGapAndTheBoatsOrderReadsBackWithoutIt)
{
    CDamage::Queue queue;
    for (int32_t s : { 2, 3, 4 })
        queue.Raise(s);
    queue.Remove(3);
    EXPECT_EQ(PlacesOf(queue), (Places { 2, 4, E, E, E }));
    // A second queue, filled only from the boat, shows that Remove changed the boat's order and
    // not just the first queue's own places.
    CDamage::Queue read;
    read.ReadFromBoat();
    EXPECT_EQ(PlacesOf(read), (Places { 2, 4, E, E, E }));
    queue.Remove(7); // not queued
    EXPECT_EQ(PlacesOf(queue), (Places { 2, 4, E, E, E }));
}

// At a rate of 0.5, u shifts the value by 0.0175 down or up before the root is taken: 0.4825 at 0
// and 0.5175 at 1. The result is capped at 1, as 0.99 shows, and a rate of zero stays zero
// whatever u is.
TEST(DamageDials, AFloodRateBelowOneHundredthShowsItsRootWithoutJitter)
{
    struct Case
    {
        float rate, u, shown;
    } const cases[] = {
        { 0.005f, 0.0f, std::sqrt(0.005f) },
        { 0.005f, 1.0f, std::sqrt(0.005f) },
        { 0.5f, 1.0f, std::sqrt(0.5175f) },
        { 0.5f, 0.0f, std::sqrt(0.4825f) },
        { 0.99f, 1.0f, 1.0f },
        { 0.0f, 0.3f, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CDamage::JitterFloodRate(c.rate, c.u), c.shown, 1e-6f) << c.rate << " " << c.u;
}

// At 0.5, u swings the fire by 0.125 either way. The top is held at 1 and the bottom at 0.01, so
// 0.011 can't flicker below that; a fire already under 0.01 is shown unchanged.
TEST(DamageDials, TheFireFlickersWithinItsScale)
{
    struct Case
    {
        float fire, u, shown;
    } const cases[] = {
        { 0.5f, 1.0f, 0.625f },
        { 0.5f, 0.0f, 0.375f },
        { 0.9f, 1.0f, 1.0f },
        { 0.011f, 0.0f, 0.01f },
        { 0.005f, 1.0f, 0.005f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CDamage::JitterFire(c.fire, c.u), c.shown, 1e-6f) << c.fire << " " << c.u;
}

TEST_F(DamageTest, ThePlanHasARectanglePerViewTheBoatHasAndAnIconPerCrewMember)
{
    // Complement and crew differ on purpose: icons run from 450 to 450 + 43, so their number
    // follows the complement of 44 and not the 40 aboard. Both are set before the station is
    // built.
    m_pPlayer->m_nCrewComplement = 44;
    m_pPlayer->m_nCrew = 40;
    m_pStation = new CDamage(nullptr, &m_viewport, &m_camera);
    CDamage& station = Open(m_pStation);
    EXPECT_NE(station.FindOverlay(300 + 2), nullptr) << "the port diesel from the side";
    EXPECT_NE(station.FindOverlay(350 + 2), nullptr) << "and from above";
    EXPECT_EQ(station.FindOverlay(300 + 14), nullptr) << "no radar on this boat";
    EXPECT_EQ(station.FindOverlay(300 + 16), nullptr) << "nor a radar detector";
    EXPECT_NE(station.FindOverlay(450 + 43), nullptr);
    EXPECT_EQ(station.FindOverlay(450 + 44), nullptr);

    Frame(station, 0.1f);
    IRect* diesel = station.m_aRecords[2].apRects[0];
    ASSERT_NE(diesel, nullptr);
    EXPECT_FALSE(diesel->IsVisible()) << "nothing damaged: the plan is clear";
    station.DoKeyDown(57, false, false);
    // The key alone is not enough: the rectangles are checked after a frame has run, both on press
    // and on release.
    Frame(station, 0.1f);
    EXPECT_TRUE(diesel->IsVisible()) << "Space shows every part";
    EXPECT_TRUE(diesel->m_cFill == station.m_aColors[0]);
    station.DoKeyUp(57, false, false);
    Frame(station, 0.1f);
    EXPECT_FALSE(diesel->IsVisible());
}

TEST_F(DamageTest, TheRepairListsMarkersRaiseOrTakeOffTheirPlace)
{
    m_pStation = new CDamage(nullptr, &m_viewport, &m_camera);
    CDamage& station = Open(m_pStation);
    ASSERT_NE(station.m_pNotes, nullptr);
    for (int32_t s : { 2, 3, 4 })
        station.m_Queue.Raise(s);
    // The markers are the list's own overlays, not the plan's rectangles
    // that share their ids.
    IOverlay* second = station.m_pNotes->FindOverlay(411);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, station.FindOverlay(411));
    station.m_pNotes->DoOverlayDown(second, UPoint { 0, 0 }, 0, false, false);
    EXPECT_EQ(PlacesOf(station.m_Queue), (Places { 3, 2, 4, E, E }));
    // The last number but two tells the clicks apart: 0 raises the marker's place, 1 takes it off.
    // The head is 3 after the raise, so its removal leaves 2 and 4.
    station.m_pNotes->DoOverlayDown(station.m_pNotes->FindOverlay(410), UPoint { 0, 0 }, 1, false, false);
    EXPECT_EQ(PlacesOf(station.m_Queue), (Places { 2, 4, E, E, E }));
}

} // namespace
