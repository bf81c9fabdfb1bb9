// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "shell/CRealism.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "support/ShellApp.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

namespace {

ResultsObjective Objective(uint8_t type, bool required, bool achieved, uint8_t percent = 0)
{
    ResultsObjective o;
    o.m_uType = type;
    o.m_uPrimary = required ? 1 : 0;
    o.m_uAchieved = achieved ? 1 : 0;
    o.m_uValue = percent;
    return o;
}

int32_t BitsOf(float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class ReturnFromSim : public kvtest::ShellAppTest
{
protected:
    // Every option that makes the game harder on (a factor of 1) or all off
    // (0.34), kept where the screen reads them again.
    void SetRealism(bool allOn)
    {
        for (int32_t i = 0; i < REALISM_OPTION_CNT; ++i)
            g_abRealism[i] = allOn && c_aRealismOptions[i].weight > 0.0f ? 1 : 0;
        g_fVulnerabilityScale = 1.0f;
        SaveSimConfig();
    }

    // A mission's results: the player's boat (side 2) first, then the ships.
    void WriteResults(const std::vector<ResultsObjective>& objectives, bool boatLost,
        const std::vector<std::pair<const char*, uint8_t>>& sunk, int32_t state = 1,
        const char* header = "Convoy in the Bay of Biscay")
    {
        auto results = std::make_unique<CResults>();
        std::snprintf(reinterpret_cast<char*>(results->m_aHeader), sizeof results->m_aHeader, "%s", header);
        ResultsUnitRecord boat;
        boat.SetName("U-650");
        boat.m_uSide = 2;
        boat.m_uHealth = boatLost ? 0 : 80;
        results->AddUnit(boat, true);
        for (const auto& [name, side] : sunk) {
            ResultsUnitRecord ship;
            ship.SetName(name);
            ship.m_uSide = side;
            ship.m_uHealth = 0;
            results->AddUnit(ship, false);
        }
        ResultsUnitRecord afloat;
        afloat.SetName("Harlesden");
        afloat.m_uSide = 1;
        afloat.m_uHealth = 100;
        results->AddUnit(afloat, false);
        for (const ResultsObjective& o : objectives)
            results->AddObjective(o);
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        // The file takes the program's game state, as the sim writes it.
        g_nGameState = state;
        ASSERT_GT(results->Write(folder, RESULTS_FILE_NAME), 0u);
        g_nGameState = 0;
    }

    CReturnFromSim* Open()
    {
        EXPECT_TRUE(m_app->SetScreenByName("ReturnFromSim", nullptr));
        return dynamic_cast<CReturnFromSim*>(m_app->GetScreen());
    }

    static std::vector<std::string> Lines(CReturnFromSim* screen)
    {
        std::vector<std::string> lines;
        IListBox* list = screen->m_pTextList;
        for (int32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
            lines.emplace_back(list->GetItemText(i, 0));
        return lines;
    }

    // The rows run together, as the wrapped sentences read.
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + " ";
        return text;
    }
    static bool Says(const std::vector<std::string>& lines, const std::string& sentence)
    {
        return Joined(lines).find(sentence) != std::string::npos;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

} // namespace

TEST(ReturnFromSimDebriefing, NumberByOutcomeSurvivalAndRealism)
{
    const struct
    {
        uint32_t bits;
        bool survived;
        float realism;
        int32_t number;
    } cases[] = {
        // All required met, an optional one met: the best report at high realism.
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MET, true, 0.85f, 9 },
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MET, true, 0.75f, 6 },
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MET, false, 0.85f, 8 },
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MET, true, 0.80f, 9 },
        // A required objective failed.
        { DEBRIEF_REQUIRED_MISSED | DEBRIEF_REQUIRED_MET, true, 0.5f, 1 },
        { DEBRIEF_REQUIRED_MISSED | DEBRIEF_REQUIRED_MET, false, 0.9f, 0 },
        { DEBRIEF_REQUIRED_MISSED | DEBRIEF_OPTIONAL_MET, true, 0.5f, 2 },
        { DEBRIEF_REQUIRED_MISSED | DEBRIEF_OPTIONAL_MET, false, 0.5f, 0 },
        { DEBRIEF_REQUIRED_MISSED, false, 0.9f, 3 },
        { DEBRIEF_REQUIRED_MISSED, true, 0.9f, 4 },
        { DEBRIEF_REQUIRED_MISSED, false, 0.5f, 10 },
        { DEBRIEF_REQUIRED_MISSED | DEBRIEF_OPTIONAL_MISSED, true, 0.5f, 11 },
        // Required met, optional ones missed.
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MISSED | DEBRIEF_OPTIONAL_MET, false, 0.9f, 5 },
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MISSED, true, 0.9f, 7 },
        { DEBRIEF_REQUIRED_MET | DEBRIEF_OPTIONAL_MISSED, false, 0.9f, 5 },
        // Nothing optional at all; and no objectives (the campaign's case).
        { DEBRIEF_REQUIRED_MET, true, 0.9f, 6 },
        { 0, false, 0.9f, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReturnFromSim::DebriefNumber(c.bits, c.survived, c.realism), c.number)
            << "bits " << c.bits << " survived " << c.survived << " realism " << c.realism;
}

TEST_F(ReturnFromSim, SuccessShowsReportObjectivesAndLosses)
{
    Start("-nl");
    SetRealism(true);
    ResultsObjective tonnage = Objective(14, true, true);
    tonnage.m_nParam1 = BitsOf(10000.0f);
    tonnage.m_nParam2 = BitsOf(12345.9f);
    ResultsObjective tankers = Objective(6, false, true, 100);
    tankers.m_nParam1 = 0x400000 | (15 << 12);
    tankers.m_nParam2 = 100;
    WriteResults({ tonnage, tankers, Objective(17, false, true), Objective(18, false, true) }, false,
        { { "Cedar Mills", 1 }, { "HMS Saxifrage", 3 } }, 2);
    CReturnFromSim* screen = Open();
    ASSERT_NE(screen, nullptr);

    EXPECT_EQ(screen->m_nDebriefing, 9);
    EXPECT_FALSE(screen->m_bDefeat);
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_WIN);
    EXPECT_EQ(screen->m_pTextList, screen->FindControl(CReturnFromSim::ID_SUCCESS_LIST));
    EXPECT_FALSE(screen->FindControl(CReturnFromSim::ID_DEFEAT_LIST)->IsShown());
    const std::vector<std::string> lines = Lines(screen);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Convoy in the Bay of Biscay");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2].rfind("Every task was done", 0), 0u) << lines[2];
    EXPECT_TRUE(Says(lines, "The boat is back in base with the orders carried out.")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Objectives:"));
    EXPECT_TRUE(Has(lines, "Ordered: sink 10000 tons - achieved (12345 tons)"));
    EXPECT_TRUE(Has(lines, "Desired: sink 100% of the Tankers - achieved (100%)"));
    EXPECT_TRUE(Has(lines, "Desired: return to base - achieved"));
    // Both sunk ships are the enemy's; nothing of ours or of neutrals is lost.
    EXPECT_TRUE(Has(lines, "Enemy losses:"));
    EXPECT_TRUE(Has(lines, "Cedar Mills"));
    EXPECT_TRUE(Has(lines, "HMS Saxifrage"));
    EXPECT_FALSE(Has(lines, "Harlesden"));
    EXPECT_FALSE(Has(lines, "Our losses:"));
    EXPECT_FALSE(Has(lines, "Neutral losses:"));

    screen->DoControlActuate(CReturnFromSim::ID_CONTINUE);
    Deliver();
    EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ScenarioMenu"));
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_THEME);
}

// Each type of the game is named by its own number, those past their
// category's rows included: a merchant is no submarine and a scout plane no
// vehicle.
TEST_F(ReturnFromSim, EachUnitTypeIsNamedByItsNumber)
{
    Start("-nl");
    WriteResults({}, false, {});
    CReturnFromSim* screen = Open();
    ASSERT_NE(screen, nullptr);
    const struct
    {
        uint32_t code;
        const char* name;
    } cases[] = {
        { 0x400000 | (2 << 12), "Corvettes" },
        { 0x400000 | (5 << 12), "Destroyers" },
        { 0x400000 | (11 << 12), "Battleships" },
        { 0x400000 | (13 << 12), "Landing Ships" },
        { 0x400000 | (14 << 12), "Merchants" },
        { 0x400000 | (15 << 12), "Tankers" },
        { 0x400000 | (16 << 12), "Minelayers" },
        { 0x400000 | (17 << 12), "" },
        { 0x800000, "Submarines" },
        { 0xC00000 | (1 << 12), "Fighters" },
        { 0xC00000 | (5 << 12), "Torpedo Bombers" },
        { 0xC00000 | (6 << 12), "Scout Planes" },
        { 0xC00000 | (7 << 12), "Helicopters" },
        { 0xC00000 | (8 << 12), "" },
        { 0x1000000, "Vehicles" },
        { 0x1C00000, "" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(screen->UnitTypeName(c.code), c.name) << std::hex << c.code;
}

TEST_F(ReturnFromSim, DefeatMovesContinueAndHeadingAndPlaysTheLament)
{
    Start("-nl");
    SetRealism(false);
    WriteResults({ Objective(14, true, false), Objective(5, false, false, 0) }, true, {}, 3);
    CReturnFromSim* screen = Open();
    ASSERT_NE(screen, nullptr);
    IControl* next = screen->FindControl(CReturnFromSim::ID_CONTINUE);
    ASSERT_NE(next, nullptr);

    EXPECT_EQ(screen->m_nDebriefing, 10);
    EXPECT_TRUE(screen->m_bDefeat);
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_LOSE);
    EXPECT_EQ(screen->m_pTextList, screen->FindControl(CReturnFromSim::ID_DEFEAT_LIST));
    EXPECT_FALSE(screen->FindControl(CReturnFromSim::ID_SUCCESS_LIST)->IsShown());
    // The layout puts Continue at 672 and the heading's centre at 822 on the
    // 800-wide screen's scale.
    EXPECT_EQ(next->GetLeft(), 525 - 260);
    auto* heading = dynamic_cast<ITxtOvly*>(screen->FindOverlay(CReturnFromSim::ID_HEADING));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->m_cColor.GetValue(), UColor(255, 255, 255, 255).GetValue());
    const std::vector<std::string> lines = Lines(screen);
    EXPECT_TRUE(Has(lines, "Our losses:"));
    EXPECT_TRUE(Has(lines, "U-650"));
}

// A defeat's picture tells what became of the boat: going under when she was
// lost or her crew abandoned her, afloat and making for home when the patrol
// was broken off and she came through; a success keeps the chart.
TEST_F(ReturnFromSim, TheDebriefingsPictureShowsWhatBecameOfTheBoat)
{
    const struct
    {
        bool ordersMet;
        bool lost;
        int32_t state;
        const char* picture;
    } cases[] = {
        { false, false, 0, "BrokenOff.TGA" },
        { false, false, 8, "BrokenOff.TGA" },
        { false, true, 3, "Defeat.TGA" },
        { false, false, 4, "Defeat.TGA" },
        { false, false, 5, "Defeat.TGA" },
        { true, false, 1, "MenuBack.TGA" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Start("-nl");
        SetRealism(false);
        WriteResults({ Objective(14, true, c.ordersMet) }, c.lost, {}, c.state);
        CReturnFromSim* screen = Open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->m_bDefeat, !c.ordersMet);
        ASSERT_NE(screen->m_spBackgroundImage.Get(), nullptr);
        EXPECT_STREQ(screen->m_spBackgroundImage->GetName(), c.picture);
        TearDown();
    }
}

// Results that are missing, cut short or make no sense give a screen that
// says so; Continue still leads back.
TEST_F(ReturnFromSim, UnreadableResultsAreReported)
{
    const struct
    {
        const char* what;
        std::string bytes; // empty: no file at all
    } cases[] = {
        { "missing", "" },
        { "short", std::string(20, '\0') },
        { "damaged",
            std::string(32, 'x') + std::string(12, '\0') + std::string("\x7f\xff\xff\xff", 4)
                + std::string(64, '\0') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("-nl");
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        const std::string path = std::string(folder.GetText()) + "/" + RESULTS_FILE_NAME;
        std::filesystem::remove(path);
        if (!c.bytes.empty()) {
            std::ofstream out(path, std::ios::binary);
            out << c.bytes;
        }
        CReturnFromSim* screen = Open();
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->m_bResultsRead);
        std::string text;
        for (const std::string& line : Lines(screen))
            text += line + " ";
        EXPECT_NE(text.find("results file is missing or damaged"), std::string::npos) << text;
        EXPECT_EQ(text.find("Objectives:"), std::string::npos) << text;
        screen->DoControlActuate(CReturnFromSim::ID_CONTINUE);
        Deliver();
        EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ScenarioMenu"));
        TearDown();
    }
}

// The layout's objective formats take the arguments their lines give them;
// one that does not is shown as it stands instead of being formatted.
TEST_F(ReturnFromSim, ObjectiveFormatsAreCheckedAgainstTheirArguments)
{
    Start("-nl");
    WriteResults({}, false, {});
    CReturnFromSim* screen = Open();
    ASSERT_NE(screen, nullptr);
    for (int32_t n = CReturnFromSim::TEXT_FIRST_FORMAT; n <= CReturnFromSim::TEXT_LAST_FORMAT; ++n) {
        if (CReturnFromSim::FormatArguments(n) != nullptr) {
            EXPECT_TRUE(screen->FormatFits(n)) << "string " << n;
        }
    }

    auto& strings = const_cast<UStringList&>(screen->GetStrings());
    strings.Set(11, "%s: %s tons, %n");
    strings.Set(16, "%s");
    screen->CheckFormats();
    ResultsObjective tonnage = Objective(14, true, true);
    tonnage.m_nParam1 = BitsOf(5000.0f);
    EXPECT_EQ(screen->ObjectiveLine(tonnage), "%s: %s tons, %n");
    EXPECT_EQ(screen->ObjectiveLine(Objective(17, true, false)), "%s");
    EXPECT_EQ(screen->ObjectiveLine(Objective(18, true, false)), "") << "a type without a line";
}

// A mission broken off at sea reads as one: the outcome says where the boat
// is, the report does not send her home, and an order's line gives the share
// ordered and the share reached.
TEST_F(ReturnFromSim, AMissionEndedAtSeaSaysWhereTheBoatIs)
{
    const struct
    {
        int32_t state;
        bool lost;
        const char* outcome;
    } cases[] = {
        { 0, false, "The patrol was broken off at sea before the orders were carried out." },
        { 8, false, "The patrol was broken off at sea with the enemy close by." },
        { 3, true, "The boat was lost." },
        { 4, false, "The crew abandoned the boat and was taken prisoner." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        Start("-nl");
        SetRealism(false);
        ResultsObjective merchants = Objective(6, false, false, 20);
        merchants.m_nParam1 = 0x400000 | (14 << 12);
        merchants.m_nParam2 = 50;
        ResultsObjective tonnage = Objective(14, true, false);
        tonnage.m_nParam1 = BitsOf(10000.0f);
        WriteResults({ tonnage, merchants }, c.lost, {}, c.state);
        CReturnFromSim* screen = Open();
        ASSERT_NE(screen, nullptr);
        const std::vector<std::string> lines = Lines(screen);
        EXPECT_TRUE(Says(lines, c.outcome)) << Joined(lines);
        EXPECT_TRUE(Says(lines, "Desired: sink 50% of the Merchants - not achieved (20%)")) << Joined(lines);
        EXPECT_TRUE(Says(lines, "Ordered: sink 10000 tons - not achieved (0 tons)")) << Joined(lines);
        // Only the boat itself can be lost here.
        EXPECT_EQ(Says(lines, "No ship was sunk on either side."), !c.lost) << Joined(lines);
        for (const std::string& line : lines)
            for (const char* ashore : { " home", "ashore", "alongside", "pier" })
                EXPECT_EQ(line.find(ashore), std::string::npos) << line;
        TearDown();
    }
}

// A mission without objectives (the random patrol) still reports: its name,
// how it ended and that nothing was sunk; a header that is not text gives way
// to the mission's title.
TEST_F(ReturnFromSim, AMissionWithoutObjectivesStillTellsHowItEnded)
{
    for (const char* header : { "",
             "\x13\x02\x7f"
             "ConvoyBiscay" }) {
        SCOPED_TRACE(header);
        Start("-nl");
        const std::string mission = UserFile("Shell/Scenarios/Random/Random");
        m_user.Write("data/kelvane/Shell/Scenarios/Random/Random.sdf",
            "[SCENARIO]\r\nTitleEnglish = Random patrol: Convoy, North Atlantic\r\n");
        m_user.Write("data/kelvane/Shell/Shell.dat", "\r\n" + mission + "\r\nfalse\r\n");
        WriteResults({}, false, {}, 1, header);
        CReturnFromSim* screen = Open();
        ASSERT_NE(screen, nullptr);
        const std::vector<std::string> lines = Lines(screen);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Random patrol: Convoy, North Atlantic");
        EXPECT_TRUE(Says(lines, "The patrol ended at sea with the orders carried out.")) << Joined(lines);
        EXPECT_TRUE(Says(lines, "No ship was sunk on either side.")) << Joined(lines);
        EXPECT_FALSE(Has(lines, "Objectives:"));
        EXPECT_EQ(screen->m_nDebriefing, -1) << "no objectives, no report on them";
        TearDown();
    }
}

// A mission the sim could not load (its saved game was refused) was never
// played: the screen says so, and an earlier mission's results lying in the
// results file are not shown as this one's.
TEST_F(ReturnFromSim, AMissionTheSimCouldNotLoadSaysSoAndShowsNoResults)
{
    const struct
    {
        const char* commandLine;
        bool refused;
    } cases[] = {
        { "-nf -s\"Broken\" -e", true },
        { "-nf -s\"Broken\"", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Start(c.commandLine);
        SetRealism(false);
        WriteResults({ Objective(14, true, true) }, false, { { "Empire Sun", 1 } });
        CReturnFromSim* screen = Open();
        ASSERT_NE(screen, nullptr);
        const std::vector<std::string> lines = Lines(screen);
        EXPECT_EQ(Says(lines, "could not be loaded"), c.refused) << Joined(lines);
        EXPECT_EQ(Says(lines, "Empire Sun"), !c.refused) << Joined(lines);
        EXPECT_EQ(screen->m_bResultsRead, !c.refused);
        // Sailing again would send the sim the file it refused.
        EXPECT_EQ(screen->FindControl(CReturnFromSim::ID_FLY_AGAIN)->IsShown(), !c.refused);
        screen->DoControlActuate(CReturnFromSim::ID_CONTINUE);
        Deliver();
        EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("ScenarioMenu"));
        TearDown();
    }
}
