// ctest-resource-lock: game-data
// The hydrophone station over the bundled convoy mission: turning by a click
// on the dial on the real-time clock, the operator's switch and damage, and
// the list of the contacts heard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stations/CSonar.h"
#include "stations/FormatCheck.h"
#include "support/RoomStations.h"
#include "systems/SPropulsion.h"
#include "systems/SSystem.h"
#include "ui/IListBox.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SWorld.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr int32_t SUB_SYSTEM_SONAR = 15;

TEST(StationFormats, LayoutFormatsMustTakeTheStationsValues)
{
    const struct
    {
        const char* format;
        const char* kinds;
        bool takes;
    } cases[] = {
        { "%s  Merchant  %03d", "sd", true },
        { "100%% at %s, %-4d", "sd", true },
        { "%d %s", "sd", false },
        { "%s only", "sd", false },
        { "%s %d %d", "sd", false },
        { "%s %ld", "sd", false },
        { "%s %*d", "sd", false },
        { "%s %n", "s", false },
        { "Range %5.1f m", "f", true },
        { "Trailing %", "", false },
        { "Plain", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.takes, FormatTakes(c.format, c.kinds)) << c.format;
    EXPECT_STREQ("own %s", CheckedFormat("%n", "s", "own %s", "test"));
}

TEST(SonarRules, KindsAndBearingDifferences)
{
    EXPECT_EQ(CSonar::SONAR_SUBMARINE, CSonar::KindOfNoise(SOUND_ID_SONAR_DIESEL));
    EXPECT_EQ(CSonar::SONAR_SUBMARINE, CSonar::KindOfNoise(SOUND_ID_SONAR_ELECTRIC));
    EXPECT_EQ(CSonar::SONAR_MERCHANT, CSonar::KindOfNoise(SOUND_ID_SONAR_MERCH));
    EXPECT_EQ(CSonar::SONAR_TORPEDO, CSonar::KindOfNoise(SOUND_ID_SONAR_TORPEDO));
    EXPECT_EQ(CSonar::SONAR_WARSHIP, CSonar::KindOfNoise(SOUND_ID_SONAR_WAR));
    const float cases[][3] = { { 0.1f, 6.2f, 0.1f + 2.0f * PI - 6.2f },
        { 6.2f, 0.1f, 6.2f - 0.1f - 2.0f * PI }, { PI, 0.0f, PI }, { 1.0f, 1.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(c[2], CSonar::BearingDifference(c[0], c[1]), 1e-5f) << c[0] << " " << c[1];
}

class SonarRoom : public kvtest::RoomStationTest
{
protected:
    CSonar& Room() { return *static_cast<CSonar*>(m_station); }
    void Listen()
    {
        ASSERT_TRUE(Boat().HasSonar());
        m_station->FindControl(11)->SetState(1, false);
        m_station->DoControlActuate(11);
        ASSERT_TRUE(Room().IsListening());
        m_world->SetTimeCompression(1);
        m_world->SyncRealTime();
    }
    // A click on the bearing dial at a bearing, 200 pixels from its centre.
    void ClickDial(float degrees)
    {
        IOverlay* dial = m_station->FindOverlay(17);
        ASSERT_NE(nullptr, dial);
        URect r;
        dial->GetBounds(r);
        const float a = degrees * PI / 180.0f;
        const UPoint pt = { (r.left + r.right) / 2 + static_cast<int32_t>(std::lround(200.0f * std::sin(a))),
            (r.top + r.bottom) / 2 - static_cast<int32_t>(std::lround(200.0f * std::cos(a))) };
        m_station->DoOverlayDown(dial, pt, 0, false, false);
    }
    // How far the turn may be off: the world's clock moves by whole steps.
    float Step() const { return m_world->GetTimeStep() * 1.01f; }
    // One frame after that many seconds of the program's clock, the world
    // stepped on at its compression as the sim's frame does.
    void Frame(float seconds)
    {
        PClock::Step(seconds);
        m_world->AdvanceClock();
        m_world->RunSteps();
        m_station->DoUpdate();
    }
};

TEST_F(SonarRoom, AClickNearByJumpsAndAFarOneTurnsAtOneRadianASecond)
{
    Open<CSonar>();
    Listen();
    Room().SetBearing(0.0f);
    ClickDial(1.0f);
    ASSERT_TRUE(Room().m_bSeeking);
    const float target = Room().m_fSeekBearing;
    EXPECT_NEAR(1.0f * PI / 180.0f, target, 0.01f);
    Frame(0.0f);
    EXPECT_EQ(target, Room().GetBearing()) << "within two degrees it lands at once";
    EXPECT_FALSE(Room().m_bSeeking);

    Room().SetBearing(0.0f);
    ClickDial(90.0f);
    const float quarter = Room().m_fSeekBearing;
    EXPECT_NEAR(PI / 2.0f, quarter, 1e-4f);
    int frames = 0;
    for (; Room().m_bSeeking && frames < 200; ++frames) {
        Frame(1.0f / 30.0f);
        if (frames == 14) {
            EXPECT_NEAR(0.5f, Room().GetBearing(), 0.02f) << "one radian a second";
        }
    }
    EXPECT_EQ(quarter, Room().GetBearing()) << "it stops exactly on the bearing";
    EXPECT_GE(frames, 45);
    EXPECT_LE(frames, 48);
    EXPECT_FLOAT_EQ(quarter, Boat().GetSonarListenBearing()) << "the boat keeps the bearing";

    // A long frame does not carry it past the bearing, and the other way
    // round is the short way.
    ClickDial(300.0f);
    Frame(5.0f);
    Frame(0.0f);
    EXPECT_NEAR(300.0f * PI / 180.0f, Room().GetBearing(), 1e-3f);
    EXPECT_FALSE(Room().m_bSeeking);
    EXPECT_EQ(0.0f, Room().m_fRate);
}

TEST_F(SonarRoom, TheWheelsTurnByTheWorldsClockUnderCompressionAndStandWhilePaused)
{
    Open<CSonar>();
    Listen();
    Room().SetBearing(0.0f);
    m_station->DoKeyDown(205, false, false);
    // A quarter of a second at four times: one second of the world's time
    // (the world's clock moves by whole steps).
    m_world->SetTimeCompression(4);
    Frame(0.25f);
    EXPECT_NEAR(1.0f, Room().GetBearing(), Step());
    // Paused, the hand wheels and the bearing stand however long the player
    // waits (once the world has dropped what was left of its last step).
    m_world->SetTimeCompression(0);
    Frame(0.5f);
    const float bearing = Room().GetBearing();
    const int32_t wheel = Room().m_nWheelFrame;
    for (int i = 0; i < 10; ++i)
        Frame(0.5f);
    EXPECT_EQ(bearing, Room().GetBearing());
    EXPECT_EQ(wheel, Room().m_nWheelFrame);
    m_world->SetTimeCompression(1);
    Frame(0.5f);
    EXPECT_NEAR(bearing + 0.5f, Room().GetBearing(), Step());
    EXPECT_NE(wheel, Room().m_nWheelFrame);
}

TEST_F(SonarRoom, KeysTurnAndShiftSlowsTheTurn)
{
    Open<CSonar>();
    Listen();
    Room().SetBearing(1.0f);
    m_station->DoKeyDown(205, false, false);
    Frame(0.5f);
    EXPECT_NEAR(1.5f, Room().GetBearing(), Step());
    m_station->DoKeyUp(205, false, false);
    const float turned = Room().GetBearing();
    Frame(0.5f);
    EXPECT_EQ(turned, Room().GetBearing());
    m_station->DoKeyDown(203, true, false);
    Frame(1.0f);
    EXPECT_NEAR(turned - 0.2f, Room().GetBearing(), Step());
    m_station->DoKeyUp(203, true, false);
    m_station->DoKeyDown(203, true, true);
    Frame(1.0f);
    EXPECT_NEAR(turned - 0.25f, Room().GetBearing(), Step());
}

TEST_F(SonarRoom, ADamagedSetHearsNothingAndIgnoresTheDial)
{
    Open<CSonar>();
    Listen();
    EXPECT_FALSE(m_station->FindOverlay(13)->IsVisible());
    EXPECT_EQ(2, m_sound.m_nOutside);
    SSystem* sonar = Boat().GetSystemObject(SUB_SYSTEM_SONAR);
    ASSERT_NE(nullptr, sonar);
    sonar->SetCondition(0.5f);
    m_station->DoMessage(0, 2010, SUB_SYSTEM_SONAR, 0);
    EXPECT_EQ(0, m_station->FindControl(11)->GetState());
    EXPECT_TRUE(m_station->FindOverlay(13)->IsVisible());
    EXPECT_TRUE(m_station->FindOverlay(12)->IsVisible());
    EXPECT_EQ(0, m_sound.m_nOutside);

    Room().SetBearing(0.0f);
    ClickDial(90.0f);
    m_station->DoOverlayDown(m_station->FindOverlay(16), UPoint { 0, 0 }, 0, false, false);
    EXPECT_FALSE(Room().m_bSeeking);
    EXPECT_FALSE(Room().m_bDragging);
    // Switching the operator on is refused with the engineer's word.
    m_station->FindControl(11)->SetState(1, false);
    m_station->DoControlActuate(11);
    EXPECT_EQ(0, m_station->FindControl(11)->GetState());
    EXPECT_EQ(SPEAKER_ENGINEER * 1000 + 29, Voices().back());

    sonar->SetCondition(1.0f);
    m_station->DoMessage(0, 2011, SUB_SYSTEM_SONAR, 0);
    EXPECT_EQ(0, m_station->FindControl(11)->GetState()) << "the operator stood down";
}

TEST_F(SonarRoom, HeardContactsAreListedAndLeaveWithTheirScrews)
{
    // Two ships of the convoy heard before the station opens. The boat's
    // first frame settles the plot it keeps: under water with the scope
    // housed, its own.
    Boat().Update();
    SPlot* plot = m_boat->GetPlot();
    ASSERT_NE(nullptr, plot);
    std::vector<SUnit*> ships;
    for (int i = 0; i < m_world->GetUnitCount() && ships.size() < 2; ++i) {
        SUnit* u = m_world->GetUnit(i);
        if (u != m_boat && dynamic_cast<SPropulsion*>(u->GetPropulsion()) != nullptr
            && u->GetPhysicsObject() != nullptr)
            ships.push_back(u);
    }
    ASSERT_EQ(2u, ships.size());
    for (SUnit* u : ships) {
        SContact* c = plot->FindContactForUnit(u);
        if (c == nullptr)
            c = plot->AddContact(u);
        ASSERT_NE(nullptr, c);
        c->m_uFlags |= CONTACT_SONAR;
        dynamic_cast<SPropulsion*>(u->GetPropulsion())->SetThrottle(0.5f);
    }
    Boat().SetSonar(true);
    Open<CSonar>();
    ASSERT_EQ(2u, Room().GetHeard().size());
    IListBox* list = Room().m_pContactListBox;
    ASSERT_EQ(2, list->GetItemCount());
    const std::string row = list->GetItemText(0, 0);
    EXPECT_EQ(':', row[2]) << row;
    const int bearing = static_cast<int>(std::lround(Room().GetHeard()[0].fBearing)) % 360;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", bearing);
    EXPECT_NE(std::string::npos, row.find(digits)) << row;

    // Stopped screws leave the list in the next frame; so does a contact
    // the plot let go.
    dynamic_cast<SPropulsion*>(ships[0]->GetPropulsion())->SetThrottle(0.0f);
    m_station->DoUpdate();
    ASSERT_EQ(1u, Room().GetHeard().size());
    EXPECT_EQ(1, list->GetItemCount());
    SContact* gone = plot->FindContactForUnit(ships[1]);
    plot->DropContact(gone);
    delete gone;
    m_station->DoUpdate();
    EXPECT_TRUE(Room().GetHeard().empty());
    EXPECT_EQ(0, list->GetItemCount());

    // Nobody listening: nothing is listed.
    Boat().SetSonar(false);
    m_station->DoUpdate();
    EXPECT_TRUE(Room().GetHeard().empty());
}

} // namespace
