// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PUserTree.h"
#include "port/PortFile.h"
#include "shell/CClipGen.h"
#include "support/ShellApp.h"
#include "ui/IClickMenu.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/ITxtOvly.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The value of the first line that starts with key, after " = ".
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(key + " = ", 0) == 0)
            return lines[i].substr(key.size() + 3);
    return "";
}

bool SameRect(const URect& a, const URect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

SRandomMissionSettings Settings(int32_t kind, int32_t period, int32_t area, int32_t size, int32_t escort)
{
    SRandomMissionSettings s;
    s.kind = kind;
    s.period = period;
    s.area = area;
    s.size = size;
    s.escort = escort;
    return s;
}

} // namespace

TEST(RandomMission, TemplateNamesFollowTheSettings)
{
    const struct
    {
        SRandomMissionSettings settings;
        const char* name;
    } cases[] = {
        { Settings(0, 0, 0, 0, 0), "BrConvoySmlNoEarly" },
        { Settings(1, 2, 5, 2, 1), "BrWarshipLrgYesLate" },
        // The early period in American waters still uses the middle one.
        { Settings(0, 0, 2, 0, 0), "AmConvoySmlNoMid" },
        { Settings(0, 0, 4, 1, 1), "AmConvoyMedYesMid" },
        { Settings(1, 2, 3, 0, 0), "AmWarshipSmlNoLate" },
        // A submarine hunt ignores the escort and the period.
        { Settings(2, 2, 6, 1, 1), "BrSubsMed" },
        { Settings(2, 0, 2, 2, 0), "AmSubsLrg" },
    };
    for (const auto& c : cases) {
        char name[64];
        CClipGen::GetTemplateName(c.settings, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(RandomMission, DatesStayInTheWarsMonths)
{
    SeedRandom(1234);
    for (int32_t period = 0; period < 3; ++period)
        for (int i = 0; i < 3000; ++i) {
            const int32_t date = RandomMission::DrawDate(period);
            const int32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
            SCOPED_TRACE(date);
            const int32_t first[] = { 1939, 1941, 1944 }, last[] = { 1940, 1943, 1945 };
            ASSERT_GE(year, first[period]);
            ASSERT_LE(year, last[period]);
            if (year == 1945) {
                ASSERT_LE(month, 5) << "no 1945 mission after May";
            }
            if (year == 1939) {
                ASSERT_GE(month, 9) << "no 1939 mission before September";
            }
            ASSERT_GE(month, 1);
            ASSERT_LE(month, 12);
            // A day the month does not have is its last.
            const int32_t days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
            const bool leap = year % 4 == 0;
            ASSERT_GE(day, 1);
            ASSERT_LE(day, days[month - 1] + (month == 2 && leap ? 1 : 0));
        }
    ResetRandom();
}

TEST(RandomMission, DuskAndDawnWithoutSunsetOrSunrise)
{
    // The Norwegian Sea's northern point under the midnight sun and in the
    // polar night: 19:00 and 7:00, each 15 minutes early.
    EXPECT_EQ(RandomMission::SunTime(19420621, 14.0f, 70.5f, true), 1845);
    EXPECT_EQ(RandomMission::SunTime(19421221, 14.0f, 70.5f, false), 645);
    // An ordinary day at Biscay: the sun rises before 8:00 local time and
    // sets after 17:00, and the times are 15 minutes before it.
    const int32_t dawn = RandomMission::SunTime(19421015, -5.0f, 46.0f, false);
    const int32_t dusk = RandomMission::SunTime(19421015, -5.0f, 46.0f, true);
    EXPECT_GT(dawn, 500);
    EXPECT_LT(dawn, 800);
    EXPECT_GT(dusk, 1600);
    EXPECT_LT(dusk, 1900);
    EXPECT_LT(dusk % 100, 60);
}

TEST(RandomMission, TemplatePointsAreTurnedAndPlacedOnTheArea)
{
    const std::string text
        = "; comment kept\r\n[TEMPLATE]\r\nOrigin = 2.0, 3.0\r\n"
          "[GROUP2]\r\nName = Convoy\r\nOrder1.1 = WayPt, 2.0, 4.0\r\nOrder1.2 = Speed, Exact, 4\r\n"
          "[UNIT2]\r\nGroup = 2\r\nLocation = 2.0, 3.0\r\nOrientation = 0\r\n"
          "[UNIT3]\r\nLocation = 3.0, 3.0\r\n[OTHER]\r\nLocation = 2.0, 3.0\r\n";
    const float lon = -30.0f, lat = 40.0f;
    for (float heading : { 0.0f, 90.0f, 125.0f }) {
        SCOPED_TRACE(heading);
        std::string out;
        ASSERT_TRUE(RandomMission::CopyTemplate(text, lon, lat, heading, out));
        const std::vector<std::string> lines = Lines(out);
        ASSERT_EQ(lines[0], "; comment kept");
        EXPECT_EQ(lines[2], "Origin = 2.0, 3.0");
        EXPECT_EQ(lines[6], "Order1.2 = Speed, Exact, 4");
        // At the Origin: exactly the area's point; one east of it: turned.
        EXPECT_EQ(lines[9], "Location = -30.000000,40.000000");
        EXPECT_EQ(lines[10], "Orientation = " + std::to_string(static_cast<int>(heading)));
        const double h = heading * 3.141593 / 180.0;
        double x = 0.0, z = 0.0;
        ASSERT_EQ(std::sscanf(lines[12].c_str(), "Location = %lf,%lf", &x, &z), 2) << lines[12];
        EXPECT_NEAR(x, lon + std::cos(h), 1e-5);
        EXPECT_NEAR(z, lat - std::sin(h), 1e-5);
        // A waypoint one north of the Origin lies one degree along the heading.
        ASSERT_EQ(std::sscanf(lines[5].c_str(), "Order1.1 = WayPt,%lf,%lf,-1,-1", &x, &z), 2) << lines[5];
        EXPECT_NEAR(x, lon + std::sin(h), 1e-5);
        EXPECT_NEAR(z, lat + std::cos(h), 1e-5);
        // A section the copier does not know ends the unit before it: its
        // lines are copied as they stand.
        EXPECT_EQ(lines[14], "Location = 2.0, 3.0");
    }
    // A group or unit before the Origin cannot be placed.
    std::string out;
    EXPECT_FALSE(RandomMission::CopyTemplate(
        "[UNIT2]\r\nLocation = 1, 1\r\n[TEMPLATE]\r\nOrigin = 0, 0\r\n", lon, lat, 0.0f, out));
}

// A template whose points land off the globe, or on no number at all once
// turned (a huge Origin or Location overflows), writes no mission: it would
// set units at inf or nan.
TEST(RandomMission, TemplatePointsOffTheGlobeAreRefused)
{
    const char* const templates[] = {
        "[TEMPLATE]\r\nOrigin = 1e308, 0\r\n[UNIT2]\r\nLocation = -1e308, 0\r\n",
        "[TEMPLATE]\r\nOrigin = 0, 0\r\n[UNIT2]\r\nLocation = 1e308, 1e308\r\n",
        "[TEMPLATE]\r\nOrigin = 0, 0\r\n[UNIT2]\r\nLocation = 500, 0\r\n",
        "[TEMPLATE]\r\nOrigin = 0, 0\r\n[UNIT2]\r\nLocation = 0, -200\r\n",
        "[TEMPLATE]\r\nOrigin = -1e308, 1e308\r\n[GROUP2]\r\nOrder1.1 = WayPt, 1e308, -1e308\r\n",
        "[TEMPLATE]\r\nOrigin = 0, 0\r\n[GROUP2]\r\nOrder1.1 = WayPt, 0, 120\r\n",
        // The mission's reader takes a header only at a line's start: the
        // Location after an indented one is still the unit's own.
        "[TEMPLATE]\r\nOrigin = 0, 0\r\n[UNIT2]\r\n  [SIDE1]\r\nLocation = 1e308, 0\r\n",
    };
    for (const char* text : templates) {
        std::string out;
        EXPECT_FALSE(RandomMission::CopyTemplate(text, -30.0f, 40.0f, 35.0f, out)) << text;
        EXPECT_EQ(std::string::npos, out.find("inf")) << out;
        EXPECT_EQ(std::string::npos, out.find("nan")) << out;
    }
}

TEST(RandomMission, HeaderOfTheMission)
{
    SeedRandom(77);
    SRandomMissionSettings s = Settings(0, 1, 0, 0, 0);
    s.variant = 1;
    s.weather = 3;
    s.timeOfDay = 2;
    s.boatModel = 5;
    s.approach = 2;
    std::string out;
    ASSERT_TRUE(RandomMission::Write(s, "[TEMPLATE]\r\nOrigin = 0, 0\r\n", out));
    const std::vector<std::string> lines = Lines(out);
    ASSERT_GE(lines.size(), 41u);
    EXPECT_EQ(lines[0], "[SCENARIO]");
    EXPECT_EQ(lines[26], "[UNIT1]") << "line 27";
    EXPECT_EQ(lines[38], " ");
    EXPECT_EQ(lines[39], "[TEMPLATE]");
    EXPECT_EQ(ValueOf(lines, "Time"), "1200");
    EXPECT_EQ(ValueOf(lines, "Origin"), "-15.000000,50.000000");
    EXPECT_EQ(ValueOf(lines, "Weather"), "SQUALLS");
    EXPECT_EQ(ValueOf(lines, "Doctrine"), "British");
    EXPECT_EQ(ValueOf(lines, "Class"), "NSSUBoat7C");
    EXPECT_EQ(ValueOf(lines, "Depth"), "10.000000");
    // Astern of a convoy heading about 090: the boat lies west of the point,
    // an eighth of a degree away.
    double x = 0.0, z = 0.0;
    ASSERT_EQ(std::sscanf(ValueOf(lines, "Location").c_str(), "%lf,%lf", &x, &z), 2);
    EXPECT_NEAR(std::hypot(x + 15.0, z - 50.0), 0.125, 1e-4);
    EXPECT_LT(x, -15.0);
    ResetRandom();
}

namespace {

class RandomMissionScreen : public kvtest::ShellAppTest
{
protected:
    void TearDown() override
    {
        CClipGen::ResetSettings();
        kvtest::ShellAppTest::TearDown();
    }
};

} // namespace

// Every setting the screen offers has its template, and the mission written
// from it reads as a scenario.
TEST_F(RandomMissionScreen, EverySettingWritesAMission)
{
    Start("-m");
    int32_t written = 0;
    for (int32_t kind = 0; kind < 3; ++kind)
        for (int32_t period = 0; period < 3; ++period)
            for (int32_t area = 0; area < CClipGen::AREA_CNT; ++area)
                for (int32_t size = 0; size < 3; ++size)
                    for (int32_t escort = 0; escort < 2; ++escort) {
                        g_RandomMission = Settings(kind, period, area, size, escort);
                        g_RandomMission.timeOfDay = (kind + area) % 6;
                        SCOPED_TRACE(kind * 10000 + period * 1000 + area * 100 + size * 10 + escort);
                        ASSERT_TRUE(GenerateRandomMission());
                        ++written;
                    }
    EXPECT_GT(written, 0);
    std::string path, text;
    ASSERT_TRUE(PUserTree::GetPath(PUserTree::USER_DATA, RANDOM_MISSION_FILE, path));
    ASSERT_TRUE(port::ReadWholeFile(path.c_str(), text, 1 << 20, nullptr));
    // The mission is named after its settings, so that its results and its
    // debriefing say which patrol it was.
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 27u);
    EXPECT_EQ(lines[1], "TitleEnglish = Random patrol: Submarines, Indian Ocean");
    EXPECT_EQ(lines[27], "[UNIT1]");
    EXPECT_NE(text.find("[GROUP2]"), std::string::npos);
}

// A choice turns when its box is clicked, not only its word: the click area
// of each choice is its box, before and after it turned.
TEST_F(RandomMissionScreen, AChoiceTurnsWhereverItsBoxIsClicked)
{
    Start("-m");
    ASSERT_TRUE(m_app->SetScreenByName("ScenarioGen", nullptr));
    auto* screen = dynamic_cast<CClipGen*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    for (int32_t id = CClipGen::ID_KIND; id <= CClipGen::ID_APPROACH; ++id) {
        SCOPED_TRACE(id);
        auto* cycle = dynamic_cast<ITextCycle*>(screen->FindControl(id));
        ASSERT_NE(cycle, nullptr);
        const URect word = cycle->GetText()->Bounds();
        const URect box = screen->BoxAround(word);
        EXPECT_GT(box.right - box.left, word.right - word.left) << "the box is wider than the word";
        EXPECT_TRUE(SameRect(cycle->GetSelect()->Bounds(), box));
        // Near the box's right end, far from the word: the choice turns,
        // and its click area stays the box.
        const UPoint far { box.right - 4, (box.top + box.bottom) / 2 };
        ASSERT_TRUE(far.x >= word.right);
        const int32_t before = cycle->GetState();
        g_pCmpsitr->DoMouseDown(far, 0, false, false);
        g_pCmpsitr->DoMouseUp(far, 0, false, false);
        Deliver();
        EXPECT_NE(cycle->GetState(), before);
        EXPECT_TRUE(SameRect(cycle->GetSelect()->Bounds(), box));
    }
}

TEST_F(RandomMissionScreen, SubmarinesTakeNoEscortAndStartWritesTheMission)
{
    Start("-m");
    ASSERT_TRUE(m_app->SetScreenByName("ScenarioGen", nullptr));
    auto* screen = dynamic_cast<CClipGen*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMode(), CClip::MODE_GENERATOR);
    IControl* escort = screen->FindControl(CClipGen::ID_ESCORT);
    IControl* kind = screen->FindControl(CClipGen::ID_KIND);
    ASSERT_NE(escort, nullptr);
    ASSERT_NE(kind, nullptr);
    escort->SetStateQuietly(1);
    screen->DoControlActuate(CClipGen::ID_ESCORT);
    EXPECT_EQ(g_RandomMission.escort, 1);
    kind->SetStateQuietly(2);
    screen->DoControlActuate(CClipGen::ID_KIND);
    EXPECT_EQ(g_RandomMission.escort, 0);
    EXPECT_EQ(escort->GetState(), 0);
    EXPECT_FALSE(escort->IsEnabled());
    kind->SetStateQuietly(0);
    screen->DoControlActuate(CClipGen::ID_KIND);
    EXPECT_TRUE(escort->IsEnabled());

    // The settings last while the front end runs.
    IControl* area = screen->FindControl(CClipGen::ID_AREA);
    ASSERT_NE(area, nullptr);
    area->SetStateQuietly(5);
    screen->DoControlActuate(CClipGen::ID_AREA);
    ASSERT_TRUE(m_app->SetScreenByName("ScenarioGen", nullptr));
    screen = dynamic_cast<CClipGen*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->FindControl(CClipGen::ID_AREA)->GetState(), 5);
    EXPECT_GT(g_RandomMission.latitude, 55.0f);

    screen->DoControlActuate(CClip::ID_START);
    Deliver();
    std::string path;
    ASSERT_TRUE(PUserTree::GetPath(PUserTree::USER_DATA, RANDOM_MISSION_FILE, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_STREQ(g_sLaunchProgram, "Sim");
    EXPECT_NE(std::string(g_sLaunchArgs).find(path), std::string::npos) << g_sLaunchArgs;
}

// A mission whose template cannot be read is not started: the player is told
// and stays on the screen.
TEST_F(RandomMissionScreen, MissingTemplateKeepsThePlayerOnTheScreen)
{
    Start("-m");
    ASSERT_TRUE(m_app->SetScreenByName("ScenarioGen", nullptr));
    auto* screen = dynamic_cast<CClipGen*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    g_sLaunchProgram[0] = '\0';
    // A home whose layouts and art are the game's but which has no
    // templates.
    const PPath home = g_pathHome;
    TempFolder temp;
    const std::filesystem::path shell = std::filesystem::path(temp.Path()) / "Shell";
    std::filesystem::create_directories(shell);
    for (const char* folder : { "DSF", "Art" })
        std::filesystem::create_directory_symlink(
            std::filesystem::path(home.GetText()) / folder, shell / folder);
    ASSERT_TRUE(g_pathHome.Set(shell.c_str(), nullptr));
    screen->StartMission();
    Deliver();
    g_pathHome = home;
    EXPECT_NE(screen->GetChildDialog(), nullptr);
    EXPECT_EQ(m_app->GetScreen(), screen);
    EXPECT_STREQ(g_sLaunchProgram, "");
}
