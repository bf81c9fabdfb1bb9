// ctest-resource-lock: game-data
// The chart's information panel from the staged layout over a hand-built
// world: the player's boat at the origin, a contact and the boat's torpedo.
#include "charts/CChartInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "world/SContact.h"
#include "world/SPlot.h"

namespace {

// Supplies a world at time 600 with the player's boat in it and a panel created from the staged
// layout. Contacts and torpedoes are added by the tests.
class ChartInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        // Has to come before the panel is created, which takes its layout from below this path.
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pWorld = &m_world;
        // The times in the tests count from here: a torpedo launched at 500 has run 100 seconds,
        // and a contact updated at 300 is 300 seconds old.
        m_world.SetNow(600.0);
        m_pPlayer = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-482", 2);
        m_pPlayer->m_uType = 0x800000;
        m_pPlayer->SetHumanControlled(true);
        m_world.AddUnit(m_pPlayer);
        m_pPlayer->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-8.0, 46.0, 0.0));
        g_realism.Reset();
        // With this setting off the panel tells all it knows of a contact; the test of the setting
        // turns it on itself.
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        m_pInfo = new CChartInfo;
        ASSERT_TRUE(m_pInfo->Create(nullptr));
    }
    void TearDown() override
    {
        // The panel is closed while the world and the boat's controls still exist. The world is a
        // member and outlives this method, but the global pointer to it must not.
        m_pInfo->Close();
        delete m_pInfo;
        // Only the torpedo test creates these controls; for the others this deletes a null
        // pointer, which does nothing.
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_realism.Reset();
        g_pWorld = nullptr;
        g_pathHome = PPath(PPath::EmptyTag {});
        PClock::SetStepped(false);
    }
    // Entry n of the panel's formats with its arguments, as a line reads.
    std::string Entry(int32_t n, ...)
    {
        char text[512];
        va_list args;
        va_start(args, n);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // Takes the format from the panel itself, so the tests hold whatever the wording of the
        // layout. The caller must pass the arguments that entry expects, such as two ints for the
        // minutes and seconds of entry 19.
        std::vsnprintf(text, sizeof(text), m_pInfo->GetFormat(n), args);
#pragma GCC diagnostic pop
        va_end(args);
        return text;
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        // Hidden lines are skipped, so a position in the result equals the line number only as
        // long as no hidden line lies before it.
        for (int32_t i = 0; i < CHART_INFO_TEXT_CNT; ++i)
            if (m_pInfo->IsLineShown(i))
                out.push_back(m_pInfo->GetLineText(i));
        return out;
    }
    // Creates the unit from the category bits of its type and then stores the full type, so that
    // both agree.
    SUnit* Unit(uint32_t type, int32_t side, double lon, double lat)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, m_nextId++, "Empire Star", side);
        u->m_uType = type;
        m_world.AddUnit(u);
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        return u;
    }

    kvtest::UiScene m_ui { 1024, 768 };
    TestWorld m_world;
    SUnit* m_pPlayer = nullptr;
    CChartInfo* m_pInfo = nullptr;
    // Starts at 2 because the player's boat has id 1.
    int32_t m_nextId = 2;
};

TEST_F(ChartInfoTest, TheLayoutGivesElevenLinesAndFormatsOfTheRightArguments)
{
    for (int32_t i = 0; i < CHART_INFO_TEXT_CNT; ++i)
        EXPECT_NE(m_pInfo->m_aTextOvlys[i], nullptr) << i;
    // The bundled wording is the layout's own, not the fall-back.
    EXPECT_STRNE(m_pInfo->GetFormat(21), CChartInfo::DefaultFormat(21));
    // These formats come from a data file and are filled in printf style, where a conversion that
    // does not fit its argument is undefined behaviour.
    for (int32_t n = 0; n < CHART_INFO_STRING_CNT; ++n)
        EXPECT_TRUE(FormatMatchesArguments(m_pInfo->GetFormat(n), CChartInfo::EntryArguments(n))) << n;
}

// The limit of 10000 metres itself belongs to the long unit. Fractions are cut, not rounded:
// 9999.9 reads 9999, and 12000 and 10000 metres, 6.48 and 5.40 nautical miles, read 6 and 5.
TEST_F(ChartInfoTest, RangesBelowTenKilometresInMetresThenInTheLongUnit)
{
    struct Case
    {
        float range;
        int32_t entry;
        int value;
    } cases[] = { { 12000.0f, 21, 6 }, { 10000.0f, 21, 5 }, { 9999.9f, 20, 9999 }, { 850.0f, 20, 850 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        m_pInfo->m_nTextOvlyCur = 0;
        m_pInfo->AddRangeLine(c.range);
        EXPECT_EQ(m_pInfo->GetLineText(0), Entry(c.entry, c.value));
    }
}

TEST_F(ChartInfoTest, ATorpedoTellsTheTimeStillToRunOrHowLongItIsOverdue)
{
    g_pSubControl = new CSubControl(m_pPlayer, nullptr);
    SUnit* torpedo = Unit(UNIT_TYPE_TORPEDO, 2, -7.99, 46.0);
    g_pSubControl->m_aTracks[0].pTorpedo = torpedo;
    // With the clock at 600 the torpedo has run 100 seconds. A run time of 225 leaves 125, shown
    // as 2 minutes 5; one of 100 leaves 0 and still counts as running; one of 40 is 60 seconds
    // overdue and takes entry 31.
    g_pSubControl->m_aTracks[0].fLaunchTime = 500.0f;
    g_pSubControl->m_nTracks = 1;
    struct Case
    {
        float runTime;
        int32_t entry;
        int minutes, seconds;
    } cases[] = { { 130.0f, 19, 0, 30 }, { 225.0f, 19, 2, 5 }, { 100.0f, 19, 0, 0 }, { 40.0f, 31, 1, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runTime);
        g_pSubControl->m_aTracks[0].fRunTime = c.runTime;
        m_pInfo->ShowUnit(torpedo);
        const std::vector<std::string> lines = Shown();
        EXPECT_NE(std::find(lines.begin(), lines.end(), Entry(c.entry, c.minutes, c.seconds)), lines.end());
    }
}

TEST_F(ChartInfoTest, TargetDataShowsAContactsTimeAndDescriptionOnlyButTheOwnBoatWhole)
{
    SUnit* ship = Unit(0x40E000, 1, -7.9, 46.05);
    SPlot plot;
    SContact contact(&plot, ship);
    contact.m_uFlags = CONTACT_TYPE_KNOWN | CONTACT_ALIGNMENT_KNOWN | CONTACT_RANGE | CONTACT_BEARING
        | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
    contact.m_fPositionConfidence = 0.8f;
    contact.m_fLastUpdate = 300.0f;

    m_pInfo->ShowContact(&contact);
    const size_t full = Shown().size();
    EXPECT_GE(full, 8u);
    // Showing a contact leaves the line counter past the last line, so a line added afterwards
    // would be dropped.
    EXPECT_EQ(m_pInfo->GetNextLine(), CHART_INFO_TEXT_CNT);

    g_realism.SetFlag(CRealismSettings::TARGET_DATA, true);
    m_pInfo->ShowContact(&contact);
    ASSERT_EQ(Shown().size(), 2u);
    // With an empty argument the entry shrinks to its fixed words, and only these are compared
    // with the start of the line; the time after them is left open.
    EXPECT_EQ(Shown()[0].compare(0, Entry(4, "").size(), Entry(4, "")), 0);

    // The setting is still on here, yet the player's own boat keeps its full set of lines.
    m_pInfo->ShowUnit(m_pPlayer);
    const std::vector<std::string> own = Shown();
    ASSERT_GE(own.size(), 5u);
    EXPECT_EQ(own[0], "U-482");
    EXPECT_EQ(own[1], Entry(0));

    // A contact without a range reads "range unknown".
    g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
    contact.m_uFlags &= ~CONTACT_RANGE;
    m_pInfo->ShowContact(&contact);
    const std::vector<std::string> lines = Shown();
    EXPECT_NE(std::find(lines.begin(), lines.end(), Entry(22)), lines.end());
}

TEST_F(ChartInfoTest, LinesBeyondElevenAreDroppedAndLongLinesCut)
{
    // Fourteen lines go into eleven places: 0 to 10 are kept and the last three vanish without
    // moving the counter on.
    for (int i = 0; i < CHART_INFO_TEXT_CNT + 3; ++i)
        m_pInfo->AddLine("line %d", i);
    EXPECT_EQ(m_pInfo->GetNextLine(), CHART_INFO_TEXT_CNT + 0);
    EXPECT_STREQ(m_pInfo->GetLineText(10), "line 10");
    m_pInfo->m_nTextOvlyCur = 0;
    const std::string longText(700, 'x');
    m_pInfo->AddLine("%s", longText.c_str());
    // Cut, at the latest to the panel's width.
    const size_t kept = std::string(m_pInfo->GetLineText(0)).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 511u);
    // Touching the panel hides it.
    m_pInfo->Show(true);
    m_pInfo->DoOverlayMove(nullptr, UPoint { 1, 1 }, true, false, false);
    EXPECT_FALSE(m_pInfo->m_bVisible);
}

} // namespace
