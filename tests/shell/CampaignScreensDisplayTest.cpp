// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campaign/CCamDB.h"
#include "charts/CChartInfo.h"
#include "render/BD3DEngine.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "shell/CSelectArea.h"
#include "shell/CShellChartWindow.h"
#include "shell/EEditorDD.h"
#include "sim/game/CResults.h"
#include "support/DisplayDevice.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"
#include "world/SUnit.h"

namespace {

// The career screens drawn at both sizes from the staged game, over a career
// of the Atlantic campaign with two patrols and two awards, kept as
// display/shell/<name>-<width>.png.
class CampaignScreensDisplay : public kvtest::ShellAppTest
{
protected:
    // Set in the constructor, so the choice already stands when a test calls Start.
    CampaignScreensDisplay() { m_bRealDisplay = true; }

    // Draws the open screen once and leaves its pixels in m_frame, where Pixel and Variety look.
    // The next call replaces them, so the checks on a picture must come before another Capture.
    void Capture(const std::string& name, int32_t width, int32_t height)
    {
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        ASSERT_NE(engine, nullptr);
        // The foreground is drawn after the background so that it lies on top, and the pixels are
        // read back while the frame is still open.
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, m_frame));
        engine->EndFrame();
        std::filesystem::create_directories(std::filesystem::path(KV_BINARY_DIR) / "display" / "shell");
        kvtest::KeepPicture("shell/" + name + "-" + std::to_string(width) + ".png", width, height, m_frame);
    }
    // m_frame holds four bytes a pixel in rows of exactly width pixels, so width must be the one
    // given to Capture; x and y are not checked. Pixel (72, 594) at width 1024 starts at byte (594
    // * 1024 + 72) * 4 = 2433312. The fourth byte is left out and cannot make two pixels differ.
    uint32_t Pixel(int32_t width, int32_t x, int32_t y) const
    {
        const uint8_t* p = &m_frame[(static_cast<size_t>(y) * width + x) * 4];
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    // Pixels of a box that differ from its top-left one: drawn text or a
    // picture makes many, plain paper none.
    int32_t Variety(int32_t width, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        int32_t count = 0;
        const uint32_t first = Pixel(width, left, top);
        // Samples every second pixel of every second row; right and bottom lie outside the box. A
        // box of 516 by 32 gives 258 * 16 = 4128 samples, and the limits in the tests count
        // samples, not pixels.
        for (int32_t y = top; y < bottom; y += 2)
            for (int32_t x = left; x < right; x += 2)
                count += Pixel(width, x, y) != first;
        return count;
    }

    std::vector<uint8_t> m_frame;
};

} // namespace

TEST_F(CampaignScreensDisplay, CareerScreensAtBothSizes)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        Start("-m", width, height);
        // A skip or a fatal failure inside Start ends Start alone, so the test has to look for it
        // and leave by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The boxes are given for 1024 by 768. One factor serves both axes, as 800 / 1024 and 600
        // / 768 are both 0.78125. The cast drops the fraction: at the small size s(72) is 56 and
        // s(594) is 464.
        const float k = static_cast<float>(width) / 1024.0f;
        const auto s = [k](int32_t v) { return static_cast<int32_t>(v * k); };

        ASSERT_TRUE(m_app->SetScreenByName("CampaignNew", nullptr));
        Capture("CampaignNew", width, height);
        EXPECT_GT(Variety(width, s(72), s(594), s(588), s(626)), 20) << "the proposed name";

        // The test makes no database itself; it relies on one being there once CampaignNew is
        // open.
        ASSERT_NE(g_pCamDB, nullptr);
        ASSERT_TRUE(g_pCamDB->NewCareer("Kretschmer", "atlantic"));
        m_app->m_bCampaign = true;
        // The first patrol opens the campaign's first block.
        ASSERT_TRUE(m_app->SetScreenByName("CampaignStart", nullptr));
        // The picture is kept as NewBlock although the screen is opened as CampaignStart.
        Capture("NewBlock", width, height);
        EXPECT_GT(Variety(width, s(84), s(208), s(580), s(400)), 200) << "the block's text";

        // This reference is used only up to AdvanceScenario: a history that grows may move its
        // entries, so the later code indexes m_aHistory afresh.
        CCamHistoryEntry& first = g_pCamDB->m_aHistory[0];
        first.m_uFlags |= CAM_ENTRY_SUCCESS;
        first.m_fTonnageA = 23500.0f;
        // Slots 0 and 8 can stand in the cabinet together, neither hiding the other.
        first.m_aAwards[0] = first.m_aAwards[8] = 1;
        ASSERT_TRUE(g_pCamDB->AdvanceScenario());
        // The career has to be on disk before CampaignOld opens, because that screen lists the
        // career files.
        ASSERT_TRUE(g_pCamDB->SaveCareer());
        m_app->m_bCampaign = true;

        ASSERT_TRUE(m_app->SetScreenByName("CampaignOld", nullptr));
        Capture("CampaignOld", width, height);
        EXPECT_GT(Variety(width, s(84), s(208), s(580), s(300)), 50) << "the career in the list";

        ASSERT_TRUE(m_app->SetScreenByName("SetupMission", nullptr));
        Capture("SetupMission", width, height);
        EXPECT_GT(Variety(width, s(672), s(236), s(972), s(600)), 200) << "the choices";

        // A ship the first patrol sank, marked for the chart.
        CCamUnitStatus sunk;
        sunk.m_nFlags = 1;
        sunk.m_nCondition = 0;
        std::snprintf(sunk.m_szName, sizeof sunk.m_szName, "%s", "Harlesden");
        const float lon = 7.5f, lat = 54.2f;
        // The coordinates go in as the raw bytes of the floats, longitude first; a plain
        // assignment to an integer slot would cut 7.5 down to 7.
        std::memcpy(&sunk.m_aPosition[0], &lon, 4);
        std::memcpy(&sunk.m_aPosition[1], &lat, 4);
        g_pCamDB->m_aHistory[0].m_aUnits.push_back(sunk);
        ASSERT_TRUE(m_app->SetScreenByName("SelectArea", nullptr));
        Capture("SelectArea", width, height);
        EXPECT_GT(Variety(width, s(44), s(154), s(616), s(712)), 1000) << "the chart";

        ASSERT_TRUE(m_app->SetScreenByName("CampaignTotals", nullptr));
        Capture("CampaignTotals", width, height);
        EXPECT_GT(Variety(width, s(64), s(206), s(596), s(320)), 200) << "the totals' lines";

        ASSERT_TRUE(m_app->SetScreenByName("CamAwards", nullptr));
        Capture("CamAwards", width, height);
        // The smallest box of the test: 24 * 24 = 576 samples at 1024 and 19 * 19 = 361 at 800,
        // hence the low limit.
        EXPECT_GT(Variety(width, s(64), s(196), s(112), s(244)), 60) << "the first decoration";

        ASSERT_TRUE(m_app->SetScreenByName("TopCommanders", nullptr));
        Capture("TopCommanders", width, height);
        EXPECT_GT(Variety(width, s(96), s(256), s(560), s(400)), 200) << "the table's rows";

        for (const char* award :
            { "AwardIronCross2nd", "AwardKinghtsCrossSwords", "AwardUBoatBadgeDiamonds" }) {
            ASSERT_TRUE(m_app->SetScreenByName(award, nullptr));
            Capture(award, width, height);
            EXPECT_GT(Variety(width, s(210), s(250), s(450), s(490)), 500) << award;
        }

        ASSERT_TRUE(m_app->SetScreenByName("EndCampaign", nullptr));
        Capture("EndCampaign", width, height);
        EXPECT_GT(Variety(width, s(84), s(208), s(580), s(300)), 100) << "the closing words";
        // Called by hand so that the next size starts afresh. GoogleTest calls it once more after
        // the body, so it must bear being run twice.
        TearDown();
    }
}

// The patrol area over the Atlantic with a sunk ship clicked: the chart
// panel beside the ship, and the chart window (which the screen keeps
// hidden) opened over the chart's corner with the view framed on its
// thumbnail, kept as display/shell/SelectAreaPanel-<width>.png.
TEST_F(CampaignScreensDisplay, PatrolAreaPanelAndChartWindowAtBothSizes)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        // The chart window keeps static state that outlives a run, so it is put back before each
        // size.
        CShellChartWindow::ResetStatics();
        Start("-m", width, height);
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_app->SetScreenByName("CampaignNew", nullptr));
        ASSERT_NE(g_pCamDB, nullptr);
        ASSERT_TRUE(g_pCamDB->NewCareer("Kretschmer", "atlantic"));
        m_app->m_bCampaign = true;
        CCamUnitStatus sunk;
        sunk.m_nFlags = 1;
        sunk.m_nValueB = static_cast<int32_t>(UNIT_TYPE_MERCHANT);
        std::snprintf(sunk.m_szName, sizeof sunk.m_szName, "%s", "Harlesden");
        const float lon = -13.0f, lat = 51.0f;
        std::memcpy(&sunk.m_aPosition[0], &lon, 4);
        std::memcpy(&sunk.m_aPosition[1], &lat, 4);
        g_pCamDB->m_aHistory[0].m_aUnits.push_back(sunk);

        ASSERT_TRUE(m_app->SetScreenByName("SelectArea", nullptr));
        auto* area = dynamic_cast<CSelectArea*>(m_app->GetScreen());
        ASSERT_NE(area, nullptr);
        ASSERT_NE(area->m_pMap, nullptr);
        // The view is centred one degree west and south of the ship, which keeps the ship near the
        // middle. The fields are set first; the message then makes the screen act on them.
        area->m_dCentreLon = -14.0;
        area->m_dCentreLat = 50.0;
        area->DoMessage(0, CSelectArea::MSG_CENTRE, 0, 0);
        // One unit was put into the history, so the head of this chain is taken to be the
        // Harlesden.
        kvshell::CKV2MapIcon* ship = area->m_pMap->GetChain(kvshell::CKV2MapIcon::KIND_HISTORY);
        ASSERT_NE(ship, nullptr);
        // Stands in for the player's click: the icon's address travels as the first parameter, and
        // the panel must be visible when the call returns.
        area->DoMessage(0, CSelectArea::MSG_ICON_PRESSED, reinterpret_cast<intptr_t>(ship), 0);
        ASSERT_NE(area->GetInfoPanel(), nullptr);
        ASSERT_TRUE(area->GetInfoPanel()->m_bVisible);
        area->GetChartWindow()->Show(true);
        // Capture only draws, so the updates are made here by hand, the screen first and then its
        // window.
        area->DoUpdate();
        area->GetChartWindow()->DoUpdate();
        Capture("SelectAreaPanel", width, height);

        // The panel's lines are drawn on its paper, beside the ship.
        const URect& p = area->GetInfoPanel()->m_rBounds;
        EXPECT_GE(p.left, 0);
        EXPECT_LE(p.right, width);
        EXPECT_GE(p.top, 0);
        EXPECT_LE(p.bottom, height);
        // Bounds are already in pixels of the current size, so the insets are not scaled. They
        // keep the samples, and the first pixel they are compared with, off the panel's edge.
        EXPECT_GT(Variety(width, p.left + 6, p.top + 4, p.right - 4, p.top + 30), 40) << "name and kind";
        // The window's thumbnail shows the sea and land of its picture.
        const URect& w = area->GetChartWindow()->m_rBounds;
        EXPECT_GT(Variety(width, w.left + 10, w.top + 10, w.right - 10, w.bottom - 10), 200)
            << "the thumbnail";
        TearDown();
    }
    // Leaves no chart window state behind for the tests that run after this one.
    CShellChartWindow::ResetStatics();
}

// The debriefing of a career's patrol broken off at sea, as the sim's
// hand-back opens it: what became of the boat and of the patrol, for the
// career, over the objectives.
TEST_F(CampaignScreensDisplay, DebriefingOfAPatrolBrokenOffAtSeaAtBothSizes)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        // The first run only prepares the files: the career, its saved game and the results. The
        // second run has to find them on disk.
        Start("-m", width, height);
        if (IsSkipped() || HasFatalFailure())
            return;
        g_pCamDB = new CCamDatabase();
        ASSERT_TRUE(g_pCamDB->NewCareer("Lueth", "atlantic"));
        ASSERT_TRUE(g_pCamDB->SaveShellDat());
        ASSERT_TRUE(g_pCamDB->SendToSea());
        m_user.Write("data/kelvane/Save/Campaigns/Lueth.gam", "the patrol as it was saved");
        auto results = std::make_unique<CResults>();
        ResultsUnitRecord boat;
        boat.SetName("U-38");
        boat.m_uSide = 2;
        boat.m_uHealth = 100;
        results->AddUnit(boat, true);
        ResultsObjective tonnage;
        tonnage.m_uType = 14;
        tonnage.m_uPrimary = 1;
        // The objective carries its floats as raw bytes in integer fields: 15000 needed and 5200
        // sunk, so it is 9800 short.
        const float need = 15000.0f, sunk = 5200.0f;
        std::memcpy(&tonnage.m_nParam1, &need, 4);
        std::memcpy(&tonnage.m_nParam2, &sunk, 4);
        results->AddObjective(tonnage);
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        ASSERT_GT(results->Write(folder, RESULTS_FILE_NAME), 0u);
        TearDown();

        // No screen is set by name here. The command line alone, with the career's name in it,
        // must bring up the debriefing.
        Start("-n  -c -s\"Lueth\"", width, height);
        ASSERT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ReturnFromSim"));
        Capture("ReturnFromSim-CareerAtSea", width, height);
        const float k = static_cast<float>(width) / 1024.0f;
        const auto s = [k](int32_t v) { return static_cast<int32_t>(v * k); };
        EXPECT_GT(Variety(width, s(676), s(380), s(972), s(692)), 500) << width;
        TearDown();
    }
}
