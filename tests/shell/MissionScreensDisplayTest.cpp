// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/PPath.h"
#include "render/BD3DEngine.h"
#include "shell/CClipBriefing.h"
#include "shell/CRealism.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "support/DisplayDevice.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"

namespace {

// The mission screens drawn at both sizes from the staged game and kept as
// display/shell/<name>-<width>.png.
class MissionScreensDisplay : public kvtest::ShellAppTest
{
protected:
    // Set in the constructor so that it is in place before the test body calls Start.
    MissionScreensDisplay() { m_bRealDisplay = true; }

    // Draws the current screen as one frame, leaves its pixels in m_frame for Pixel and Variety,
    // and keeps them as a PNG.
    void Capture(const std::string& name, int32_t width, int32_t height)
    {
        auto* engine = dynamic_cast<BD3DEngine*>(g_pEngine);
        ASSERT_NE(engine, nullptr);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        // Read back after both draws and before EndFrame closes the frame.
        ASSERT_TRUE(kvtest::ReadFrame(engine, width, height, m_frame));
        engine->EndFrame();
        std::filesystem::create_directories(std::filesystem::path(KV_BINARY_DIR) / "display" / "shell");
        kvtest::KeepPicture("shell/" + name + "-" + std::to_string(width) + ".png", width, height, m_frame);
    }
    // The width must be that of the last Capture, as rows follow each other without a gap: at
    // width 1024, x 10, y 2 starts at byte (2 * 1024 + 10) * 4 = 8232. The third byte goes to bits
    // 16 to 23, the first stays lowest and the fourth is dropped. The point is not range checked.
    uint32_t Pixel(int32_t width, int32_t x, int32_t y) const
    {
        const uint8_t* p = &m_frame[(static_cast<size_t>(y) * width + x) * 4];
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    // Pixels of a box that differ from its top-left one: text drawn on plain
    // paper makes many.
    int32_t Variety(int32_t width, int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        int32_t count = 0;
        const uint32_t first = Pixel(width, left, top);
        // Every second pixel of every second row is sampled, so the count is at most about a
        // quarter of the box: the 496 by 114 mission list at width 1024 gives 248 * 57 = 14136
        // samples.
        for (int32_t y = top; y < bottom; y += 2)
            for (int32_t x = left; x < right; x += 2)
                count += Pixel(width, x, y) != first;
        return count;
    }

    static void SetRealism(bool allOn)
    {
        // An option whose weight is zero or negative stays off even with allOn.
        for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
            g_abRealism[i] = allOn && c_aRealismOptions[i].weight > 0.0f ? 1 : 0;
        SaveSimConfig();
    }

    void WriteResults(bool defeat)
    {
        auto results = std::make_unique<CResults>();
        std::snprintf(reinterpret_cast<char*>(results->m_aHeader), sizeof results->m_aHeader, "%s",
            "Convoy in the Bay of Biscay");
        ResultsUnitRecord unit;
        unit.SetName("U-650");
        unit.m_uSide = 2;
        unit.m_uHealth = defeat ? 0 : 90;
        results->AddUnit(unit, true);
        for (const char* name : { "Cedar Mills", "Empire Tamar" }) {
            // The record still holds the unit before, so name, side and health are all set again.
            unit.SetName(name);
            unit.m_uSide = 1;
            unit.m_uHealth = defeat ? 100 : 0;
            results->AddUnit(unit, false);
        }
        ResultsObjective tonnage;
        tonnage.m_uType = 14;
        tonnage.m_uPrimary = 1;
        tonnage.m_uAchieved = defeat ? 0 : 1;
        const float need = 10000.0f, sunk = defeat ? 0.0f : 17250.0f;
        // Copies the float's four bytes as they stand: 10000.0f goes in as 0x461C4000, where
        // assigning it to an integer would store the number 10000.
        std::memcpy(&tonnage.m_nParam1, &need, 4);
        std::memcpy(&tonnage.m_nParam2, &sunk, 4);
        results->AddObjective(tonnage);
        ResultsObjective home;
        home.m_uType = 17;
        home.m_uAchieved = defeat ? 0 : 1;
        results->AddObjective(home);
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        // Home with the orders carried out, or the boat lost.
        g_nGameState = defeat ? 3 : 2;
        ASSERT_GT(results->Write(folder, RESULTS_FILE_NAME), 0u);
        // Back to 0, so that the outcome set for this file does not carry over into the screens
        // opened next.
        g_nGameState = 0;
    }

    // Each Capture overwrites this, so checks on a picture must come before the next Capture.
    std::vector<uint8_t> m_frame;
};

} // namespace

TEST_F(MissionScreensDisplay, ScenarioListBriefingAndDebriefingAtBothSizes)
{
    for (const auto& [width, height] : { std::pair<int32_t, int32_t> { 1024, 768 }, { 800, 600 } }) {
        Start("-m", width, height);
        // A skip or fatal failure inside Start only leaves Start itself, so the test has to look
        // for it and return.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Boxes are given for the 1024 wide layout and truncated after scaling: at 800, k is
        // 0.78125 and 580 becomes 453. One factor serves both axes because both sizes are 4:3.
        const float k = static_cast<float>(width) / 1024.0f;
        const auto s = [k](int32_t v) { return static_cast<int32_t>(v * k); };

        ASSERT_TRUE(m_app->SetScreenByName("ScenarioNew", nullptr));
        Capture("ScenarioNew", width, height);
        // The mission list and the orders below it carry text.
        EXPECT_GT(Variety(width, s(84), s(208), s(580), s(322)), 200) << width;
        EXPECT_GT(Variety(width, s(84), s(386), s(580), s(690)), 1000) << width;

        auto* screen = dynamic_cast<CClipBriefing*>(m_app->GetScreen());
        ASSERT_NE(screen, nullptr);
        screen->DoControlActuate(CClip::ID_DOWN);
        ASSERT_TRUE(m_app->SetScreenByName("ScenarioBriefing", nullptr));
        Capture("ScenarioBriefing", width, height);

        SetRealism(true);
        WriteResults(false);
        ASSERT_TRUE(m_app->SetScreenByName("ReturnFromSim", nullptr));
        Capture("ReturnFromSim", width, height);
        EXPECT_GT(Variety(width, s(64), s(168), s(596), s(700)), 1000) << width;

        WriteResults(true);
        SetRealism(false);
        ASSERT_TRUE(m_app->SetScreenByName("ReturnFromSim", nullptr));
        Capture("ReturnFromSim-Defeat", width, height);
        EXPECT_GT(Variety(width, s(676), s(380), s(972), s(692)), 500) << width;
        // Continue, moved aside on a defeat, stands on the dark sea: with it
        // hidden, none of the command panel's brass shows where it was.
        auto* debriefing = dynamic_cast<CReturnFromSim*>(m_app->GetScreen());
        ASSERT_NE(debriefing, nullptr);
        IControl* next = debriefing->FindControl(CReturnFromSim::ID_CONTINUE);
        ASSERT_NE(next, nullptr);
        // Taken while the button is still shown, and used without s() as pixels of the frame
        // itself. Right and bottom are exclusive.
        const int32_t left = next->GetLeft(), top = next->GetTop();
        const int32_t right = left + next->GetWidth(), bottom = top + next->GetHeight();
        debriefing->ShowControl(CReturnFromSim::ID_CONTINUE, false);
        Capture("ReturnFromSim-Defeat-NoContinue", width, height);
        int32_t brass = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                const uint32_t p = Pixel(width, x, y);
                // Red or green above 100 counts as brass. Blue is left out, so a sea pixel such as
                // 0x203C78 passes while 0x70603C is counted.
                brass += ((p >> 16) & 0xFF) > 100 || ((p >> 8) & 0xFF) > 100;
            }
        EXPECT_EQ(brass, 0) << width << ": Continue at " << left << "," << top << " - " << right << ","
                            << bottom;
        // Called by hand so that the next size starts afresh. The framework calls it once more
        // after the body, so it must bear a second call without a Start between.
        TearDown();
    }
}
