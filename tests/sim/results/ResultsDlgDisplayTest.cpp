// ctest-labels: display
// ctest-resource-lock: game-data
// The results screen from the staged game's layouts and art at both screen
// sizes: the logbook page filled from a results record, the outcome line in
// its colour, and the buttons on their rail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UTokenTable.h"
#include "sim/game/CResults.h"
#include "sim/results/CResultsTable.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "wwii/WWIISWorld.h"

namespace {

// The tonnage parameters are integers that hold a float's bits; memcpy moves the pattern without
// the aliasing trouble of a pointer cast.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The convoy mission's end: its two objectives, two steamers and an escort
// sunk, a Wildcat shot down.
void FillRecord(WWIISWorld& world, CResults& results)
{
    // For kind 14 the parameters are the tons asked for and the tons sunk, both as float bits. For
    // kind 1 the second parameter is the percentage asked for, and the value is the one reached.
    struct Objective
    {
        int32_t kind;
        bool primary;
        uint8_t achieved, value;
        int32_t p1, p2;
    } objectives[] = {
        { 14, true, 1, 0, FloatBits(10000.0f), FloatBits(13181.0f) },
        { 1, false, 1, 100, 0, 90 },
    };
    for (const Objective& o : objectives) {
        WWIISObjective& w = world.m_aObjectives[world.m_nObjectiveCnt];
        w.m_nKind = o.kind;
        w.m_bPrimary = o.primary;
        w.m_nAlignment = UNIT_ALIGN_AXIS;
        ResultsObjective r;
        r.m_uType = (uint8_t)o.kind;
        // The count goes up only here, after w was bound to the slot, so the record's index and
        // the world's slot agree.
        r.m_uIndex = (uint8_t)world.m_nObjectiveCnt++;
        r.m_uPrimary = o.primary;
        r.m_uAchieved = o.achieved;
        r.m_uValue = o.value;
        r.m_nParam1 = o.p1;
        r.m_nParam2 = o.p2;
        results.AddObjective(r);
    }
    struct Unit
    {
        const char* name;
        uint32_t type;
        int tons;
    } units[] = { { "SS Harbury", 0x40E000, 5081 }, { "SS Empire Gold", 0x40F000, 8028 },
        { "HMS Kite", 0x402000, 1350 }, { "Wildcat", 0xC01000, 0 } };
    // No health and the killed flag together make each of these a loss; the Wildcat has no tonnage
    // and shows as an aircraft count.
    for (const Unit& u : units) {
        ResultsUnitRecord r;
        r.SetName(u.name);
        r.m_uType = u.type;
        r.m_uCategory = u.type & 0xFFC00000u;
        r.m_uSide = UNIT_ALIGN_ALLIES;
        r.m_uHealth = 0;
        r.SetKillerName("U-482");
        r.m_uTonnage = (uint16_t)u.tons;
        r.m_uFlags = RESULTS_FLAG_KILLED;
        results.AddUnit(r, false);
    }
}

// The parameter is the screen width; the height follows from it in the test.
class ResultsScreen : public ::testing::TestWithParam<int32_t>
{
};

TEST_P(ResultsScreen, theLogbookPageShowsTheRowsAndTheOutcomeInItsColour)
{
    const int32_t W = GetParam();
    const int32_t H = W == 1024 ? 768 : 600;
    BD3DEngine* engine = nullptr;
    kvtest::OpenDisplayDevice(W, H, engine);
    // A skip or fatal failure inside the helper only leaves the helper, so the test has to return
    // by itself before it uses the engine.
    if (IsSkipped() || HasFatalFailure())
        return;
    kvtest::RenderScope render;
    PClock clock;
    g_pClock = &clock;
    // The font folder has to be known before LoadFont is called.
    engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
    const int32_t savedFont = g_nStdFont;
    g_nStdFont = engine->LoadFont("StdFont");
    PPath savedHome = g_pathHome;
    ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
    UTokenTable strings(256);
    PPath text;
    ASSERT_TRUE(text.Set(KV_GAME_DIR "/Text/English", nullptr));
    ASSERT_TRUE(strings.Load(text, "Sim.stb"));
    // Set before the first layout is created, since the wording expected below comes from this
    // table. The table is declared outside the inner block and so outlives the dialogs.
    IDialog::c_pDictionary = &strings;
    // Both globals are the same object, so it is deleted once at the end and both are cleared.
    g_pCmpsitr = new ICmpsitr;
    g_pTopHandler = g_pCmpsitr;
    {
        // The inner block ends the lives of the world, the record and the dialogs before the
        // compositor is deleted.
        WWIISWorld world;
        g_pWorld = &world;
        CResults results;
        FillRecord(world, results);

        IDialog dialog("ResultsDlg.DSF");
        ASSERT_TRUE(dialog.Create(nullptr));
        // The cast gives null for an absent control as well as for one of another kind, so the
        // assertions cover both.
        auto* list = dynamic_cast<IListBox*>(dialog.FindControl(2));
        auto* outcome = dynamic_cast<ITxtOvly*>(dialog.FindOverlay(1));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(outcome, nullptr);
        EXPECT_EQ(list->m_nListColumnCnt, 4);
        for (int32_t id : { 3, 4, 5, 6 })
            EXPECT_NE(dialog.FindControl(id), nullptr) << id;
        ASSERT_NE(dialog.FindOverlay(3), nullptr);

        CResultsTable table;
        // Zero means that no format of the bundled layout had to be replaced.
        EXPECT_EQ(table.SetTexts(dialog.GetStrings()), 0);
        table.m_nHeadingFont = LoadLayoutFont("Helvetica12");
        bool home = false;
        const bool allMet = table.AddObjectiveSection(results, UNIT_ALIGN_AXIS, &home);
        EXPECT_TRUE(allMet);
        table.AddLossSections(results, UNIT_ALIGN_AXIS);
        table.ApplyTo(list);
        char line[256];
        bool favourable = false;
        // A running mission, state 0, with its primary objective met is raised to an accomplished
        // one, as the page does not take its outcome from the record.
        table.OutcomeText(CResultsTable::RaiseState(0, allMet, home), line, sizeof line, &favourable);
        EXPECT_STREQ(line, "Mission accomplished");
        outcome->SetText(line);
        outcome->SetColor(favourable ? table.m_cFavourable : table.m_cUnfavourable);
        dialog.SetOverlayText(3, "Results: Convoy in the Bay of Biscay");

        EXPECT_EQ(list->GetItemCount(), table.GetRowCount());
        // Row 0 is the heading and row 1 the blank under it, so the first objective is row 2. Its
        // 10000 has come through the float bits.
        EXPECT_STREQ(list->GetItemText(2, 0), "Sink 10000 tons of shipping");
        EXPECT_STREQ(list->GetItemText(2, 1), "Achieved");

        std::vector<uint8_t> frame;
        // The picture is read after both layers are drawn and before EndFrame; the two later
        // pictures keep the same order.
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "SimResults1024.png" : "SimResults800.png", W, H, frame);
        engine->EndFrame();
        // Gives 0xRRGGBB from four bytes a pixel, stored blue first. It holds the frame by
        // reference, so after each new ReadFrame it looks at the new picture. Coordinates are not
        // checked and must lie on the screen.
        auto pixel = [&](int x, int y) {
            const uint8_t* p = &frame[(size_t(y) * size_t(W) + size_t(x)) * 4];
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        };
        // The positions below are for the 1024 by 768 screen. Both 800/1024 and 600/768 are
        // 0.78125, so one factor serves both axes: 400, 640 becomes 312, 500.
        const double k = W / 1024.0;
        // Counts the pixels that pass the test in a rectangle without its right and bottom edges,
        // scaled like the single positions: 60 to 652 becomes 46 to 509 on the small screen.
        auto count = [&](int l, int t, int r, int b, auto test) {
            int n = 0;
            for (int y = int(t * k); y < int(b * k); ++y)
                for (int x = int(l * k); x < int(r * k); ++x)
                    n += test(pixel(x, y));
            return n;
        };
        auto red = [](uint32_t c) { return int(c >> 16 & 0xFF); };
        auto green = [](uint32_t c) { return int(c >> 8 & 0xFF); };
        auto blue = [](uint32_t c) { return int(c & 0xFF); };
        // The page is paper, and its rows are written on it in ink.
        const uint32_t paper = pixel(int(400 * k), int(640 * k));
        EXPECT_GT(red(paper), 180) << std::hex << paper;
        // Counting dark pixels over the upper page, not looking at one spot, keeps the check
        // independent of where a letter falls.
        EXPECT_GT(count(60, 96, 652, 400, [&](uint32_t c) { return red(c) < 90 && green(c) < 90; }), 200);
        // The outcome line of a success is green.
        EXPECT_GT(count(60, 664, 652, 700,
                      [&](uint32_t c) { return green(c) > 150 && red(c) < 120 && blue(c) < 120; }),
            30);
        // The save slip over the page: its prompt, the name typed, its keys.
        IDialog save("Save.DSF");
        ASSERT_TRUE(save.Create(nullptr));
        for (int32_t id : { 65, 66, 67 })
            EXPECT_NE(save.FindControl(id), nullptr) << id;
        ASSERT_NE(save.FindOverlay(68), nullptr);
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(W == 1024 ? "SimResultsSave1024.png" : "SimResultsSave800.png", W, H, frame);
        engine->EndFrame();
        // The slip is paper in the middle of the screen.
        const uint32_t slip = pixel(W / 2, int(470 * k));
        EXPECT_GT(red(slip), 180) << std::hex << slip;
        // Closed before the next slip opens, because the next check looks at the same spot and
        // would otherwise find this slip's paper.
        save.Close();
        // A career's quit question over the page, in its words.
        IDialog leave("QuitCareer.DSF");
        ASSERT_TRUE(leave.Create(nullptr));
        for (int32_t id : { 1, 3 })
            EXPECT_NE(leave.FindControl(id), nullptr) << id;
        auto* question = dynamic_cast<ITxtOvly*>(leave.FindOverlay(68));
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(question->GetText(), "It is saved with the career and goes on later.");
        // The overlay shows the first wording; the layout's second string is the one for a patrol
        // that ends when it is left.
        ASSERT_EQ(leave.GetStrings().GetCount(), 2);
        EXPECT_STREQ(leave.GetStrings().GetString(1), "The patrol ends here and goes into the career.");
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(engine, W, H, frame));
        kvtest::KeepPicture(
            W == 1024 ? "SimResultsQuitCareer1024.png" : "SimResultsQuitCareer800.png", W, H, frame);
        engine->EndFrame();
        EXPECT_GT(red(pixel(W / 2, int(470 * k))), 180);
        leave.Close();
        dialog.Close();
        // Cleared while the world still exists, as it is destroyed at the end of this block.
        g_pWorld = nullptr;
    }
    // What the test changed globally is put back before the locals behind it go: the text table
    // and the clock live on this stack. The focus may still point at a control of a closed dialog,
    // so it is cleared too. The device is closed last.
    IDialog::c_pDictionary = nullptr;
    delete g_pCmpsitr;
    g_pCmpsitr = nullptr;
    g_pTopHandler = nullptr;
    g_pFocusControl = nullptr;
    g_pathHome = savedHome;
    g_nStdFont = savedFont;
    g_pClock = nullptr;
    kvtest::CloseDisplayDevice(engine);
}

// Runs the whole test once for each width; the part after the slash in the test's name is the
// position here, 0 for 1024 and 1 for 800.
INSTANTIATE_TEST_SUITE_P(BothSizes, ResultsScreen, ::testing::Values(1024, 800));

} // namespace
