// ctest-labels: display
// ctest-resource-lock: game-data
// The captain's quarters in the convoy patrol as a player uses them, at
// 1024 x 768 and 800 x 600: opened by Num Lock, the wall calendar opened
// by a click and a day's card by the pointer over it, the calendar shut by
// its stud, and the war diary on the desk leading to the ship's log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CCaptQuarters.h"
#include "support/SimByHand.h"
#include "ui/IImgOvly.h"
#include "ui/ITxtOvly.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"

namespace {

class Quarters : public kvtest::SimByHandAtSize
{
protected:
    void SetUp() override
    {
        SimByHandAtSize::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LiftPauseAndPage();
    }
    static bool Brass(const uint8_t* p) { return p[2] > 140 && p[1] > 100 && p[0] < 120 && p[2] > p[0] + 40; }
    static bool RedInk(const uint8_t* p) { return p[2] > 110 && p[1] < 60 && p[0] < 60; }
    static bool Curtain(const uint8_t* p) { return p[1] > p[2] + 12 && p[1] > p[0] + 12 && p[1] < 120; }
    static bool Moonlit(const uint8_t* p) { return p[2] > 200 && p[1] > 190 && p[0] > 150; }
    // Each day's moon on the open calendar as the sky has it: lit from the
    // right while it waxes and from the left while it wanes, the crescents
    // thin and the gibbous moons nearly full.
    void ExpectMoonsFollowTheLunation(CCaptQuarters& room, const std::vector<uint8_t>& frame)
    {
        int lit[8] = {}, right[8] = {}, left[8] = {}, days[8] = {};
        SDateTime date = g_pEnviroMgr->m_dateCurrent;
        for (int32_t d = 1; d <= room.m_nDays; ++d) {
            const int32_t p = room.m_nFirstWeekday + d - 1;
            IOverlay* moon = room.FindOverlay(440 + 10 * (p / 7) + p % 7);
            ASSERT_NE(moon, nullptr);
            date.m_nDay = d;
            const int32_t phase = CCaptQuarters::MoonPhaseIndex(date.GetMoonPhase());
            URect r;
            moon->GetBounds(r);
            const int32_t mid = (r.left + r.right) / 2;
            left[phase] += Count(frame, URect { r.left, r.top, mid, r.bottom }, Moonlit);
            right[phase] += Count(frame, URect { mid, r.top, r.right, r.bottom }, Moonlit);
            ++days[phase];
        }
        for (int k = 0; k < 8; ++k)
            lit[k] = days[k] > 0 ? (left[k] + right[k]) / days[k] : -1;
        for (int k : { 1, 2, 3 }) {
            if (days[k] > 0) {
                EXPECT_GT(right[k], left[k]) << "waxing phase " << k << " is lit from the right";
            }
        }
        for (int k : { 5, 6, 7 }) {
            if (days[k] > 0) {
                EXPECT_GT(left[k], right[k]) << "waning phase " << k << " is lit from the left";
            }
        }
        if (days[1] > 0 && days[3] > 0) {
            EXPECT_LT(lit[1], lit[3]) << "a waxing crescent is thinner than a gibbous moon";
        }
        if (days[7] > 0 && days[5] > 0) {
            EXPECT_LT(lit[7], lit[5]) << "a waning crescent is thinner than a gibbous moon";
        }
    }
};

TEST_P(Quarters, TheCalendarOpensShowsADayAndShutsAndTheDiaryLeadsToTheLog)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    Key("Numlock");
    auto* room = dynamic_cast<CCaptQuarters*>(Station());
    ASSERT_NE(room, nullptr) << "Num Lock opens the quarters";
    Frames(2);
    std::vector<uint8_t> frame = Picture(Shot("QuartersByHand"));
    // The room is furnished: the curtain at the left, brass about the desk,
    // the calendar's red heading on the bulkhead; its stud belongs to the
    // open sheet only.
    EXPECT_GT(Count(frame, URect { 0, S(100), S(100), S(500) }, Curtain), S(100) * S(300) / 2);
    EXPECT_GT(Count(frame, URect { S(680), S(380), S(1024), S(520) }, Brass), 300);
    EXPECT_GT(Count(frame, URect { S(430), S(150), S(570), S(184) }, RedInk), S(140) * S(30) / 2);
    EXPECT_FALSE(room->FindOverlay(12)->IsVisible());

    // A click on the calendar opens the month of the patrol, October 1943.
    Click(S(500), S(240));
    ASSERT_TRUE(room->IsCalendarOpen());
    auto* title = dynamic_cast<ITxtOvly*>(room->FindOverlay(121));
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetText(), "October 1943");
    EXPECT_TRUE(room->FindOverlay(12)->IsVisible());
    URect calendar;
    room->m_pImgCalendar->GetBounds(calendar);
    EXPECT_LE(calendar.right, m_nWidth);
    EXPECT_LE(calendar.bottom, m_nHeight - m_nHeight * 56 / 768);

    // The pointer over the patrol's day (the 15th, a Friday) brings its card.
    const int32_t day = g_pEnviroMgr->m_dateCurrent.m_nDay;
    const int32_t p = room->m_nFirstWeekday + day - 1;
    const int32_t row = p / 7, column = p % 7;
    MoveMouse(calendar.left + 14 + column * 325 / 7 + 20, calendar.top + 46 + row * 49 + 24);
    ASSERT_TRUE(room->m_pInfo->m_bVisible);
    EXPECT_STREQ(room->m_pInfo->GetLineText(1), "15 October, 1943");
    EXPECT_EQ(std::strncmp(room->m_pInfo->GetLineText(2), "Sunrise ", 8), 0) << room->m_pInfo->GetLineText(2);
    frame = Picture(Shot("QuartersCalendarByHand"));
    URect card;
    room->m_pInfo->GetBounds(card);
    EXPECT_GT(Count(frame, card, Ink), 150) << "the card's lines";
    EXPECT_GT(Count(frame, calendar, Ink), 400) << "the days of the month";
    ExpectMoonsFollowTheLunation(*room, frame);

    // Its stud shuts it; the diary on the desk opens the ship's log.
    IOverlay* stud = room->FindOverlay(12);
    URect b;
    stud->GetBounds(b);
    Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_FALSE(room->IsCalendarOpen());
    EXPECT_FALSE(room->m_pInfo->m_bVisible);
    Click(S(820), S(470));
    Frames(3);
    EXPECT_EQ(Sim().GetModID(), MODULE_SHIPS_LOG);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, Quarters, testing::Values(1024, 800));

} // namespace
