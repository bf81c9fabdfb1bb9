// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "campaign/CCamDB.h"
#include "render/BD3DEngine.h"
#include "shell/EEditorDD.h"
#include "support/DisplayDevice.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"

namespace {

// The career screens drawn at both sizes from the staged game, over a career
// of the Atlantic campaign with two patrols and two awards, kept as
// display/shell/<name>-<width>.png.
class CampaignScreensDisplay : public kvtest::ShellAppTest
{
protected:
    CampaignScreensDisplay() { m_bRealDisplay = true; }

    void Capture(const std::string& name, int32_t width, int32_t height)
    {
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        ASSERT_NE(engine, nullptr);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, m_frame));
        engine->EndFrame();
        std::filesystem::create_directories(std::filesystem::path(KV_BINARY_DIR) / "display" / "shell");
        kvtest::KeepPicture("shell/" + name + "-" + std::to_string(width) + ".png", width, height, m_frame);
    }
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
        if (IsSkipped() || HasFatalFailure())
            return;
        const float k = static_cast<float>(width) / 1024.0f;
        const auto s = [k](int32_t v) { return static_cast<int32_t>(v * k); };

        ASSERT_TRUE(m_app->SetScreenByName("CampaignNew", nullptr));
        Capture("CampaignNew", width, height);
        EXPECT_GT(Variety(width, s(72), s(594), s(588), s(626)), 20) << "the proposed name";

        ASSERT_NE(g_pCamDB, nullptr);
        ASSERT_TRUE(g_pCamDB->NewCareer("Kretschmer", "atlantic"));
        m_app->m_bCampaign = true;
        // The first patrol opens the campaign's first block.
        ASSERT_TRUE(m_app->SetScreenByName("CampaignStart", nullptr));
        Capture("NewBlock", width, height);
        EXPECT_GT(Variety(width, s(84), s(208), s(580), s(400)), 200) << "the block's text";

        CCamHistoryEntry& first = g_pCamDB->m_aHistory[0];
        first.m_uFlags |= CAM_ENTRY_SUCCESS;
        first.m_fTonnageA = 23500.0f;
        first.m_aAwards[0] = first.m_aAwards[8] = 1;
        ASSERT_TRUE(g_pCamDB->AdvanceScenario());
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
        TearDown();
    }
}
