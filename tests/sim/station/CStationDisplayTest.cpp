// ctest-labels: display
// ctest-resource-lock: game-data
// The station's 3D view on the real device: the convoy seen from the boat at
// periscope height, the steamer in the middle of the view marked as the
// target and its range in the station's band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/station/CStation.h"
#include "support/ConvoyScene.h"
#include "support/EnvironmentScene.h"
#include "support/SceneDisplay.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"

namespace {

// The picture size is a template parameter, so one scenario runs at both resolutions and every
// pixel position below is worked out from W and H.
template <int32_t Width, int32_t Height>
class StationViewPictures : public kvtest::SceneDisplayTest<Width, Height>
{
protected:
    using Base = kvtest::SceneDisplayTest<Width, Height>;
    static constexpr int32_t W = Width;
    static constexpr int32_t H = Height;

    void SetUp() override
    {
        Base::SetUp();
        // A base class that has skipped or failed may have no engine to offer, and the next lines
        // use it at once.
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        this->m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = this->m_engine->LoadFont("StdFont");
        // A stepped clock: the marker's blink stays in its first phase
        // however long the device takes over a frame.
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        g_pCmpsitr = new ICmpsitr;
        // The compositor is also the top handler. Both globals point to one object, which TearDown
        // deletes once before it clears both.
        g_pTopHandler = g_pCmpsitr;
        CStation::ResetStatics();
        // The target's data shown, as the realism settings allow.
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
    }
    void TearDown() override
    {
        g_realism.Reset();
        CStation::ResetStatics();
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        g_nStdFont = m_savedFont;
        g_pathHome = m_savedHome;
        // The base goes last, since its SetUp ran first and the rest was built on top of it.
        Base::TearDown();
    }

    // One frame as the sim draws it: the 3D view, then the interface over it.
    void Frame(kvtest::EnvironmentScene& view, std::vector<uint8_t>& bgra)
    {
        BEngine* engine = g_pEngine;
        view.Scene().Update(1.0f / 30.0f);
        view.Env().Update(&view.Camera());
        // The reflection is rendered before BeginFrame, ahead of the main picture that is drawn
        // between BeginFrame and EndFrame.
        view.Env().RenderReflection(&view.Camera());
        engine->BeginFrame(nullptr);
        view.Scene().Render(&view.Viewport(), &view.Camera(),
            SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
        g_pCmpsitr->DrawForeground();
        // The pixels are read after the interface is drawn and before the frame ends, so the
        // picture holds both the 3D view and the range text.
        ASSERT_TRUE(this->ReadFrame(bgra));
        engine->EndFrame();
    }

    void Run(const char* picture)
    {
        kvtest::SkyState noon;
        noon.sunElevation = 50.0f;
        noon.sunBearing = 160.0f;
        kvtest::EnvironmentScene view(W, H);
        view.SetSky(noon);
        view.Build();
        kvtest::ConvoyOptions options;
        options.ships = 4;
        options.burning = 0;
        options.firstRow = 900.0f;
        kvtest::ConvoyScene convoy(view, options);
        // The steamer and its contact are later taken by index 0, which needs at least one ship.
        ASSERT_FALSE(convoy.Ships().empty()) << "the generated hulls are staged";

        // The boat 1 km astern of the convoy's leading steamer.
        SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 50, "U-boat");
        boat->SetHumanControlled(true);
        convoy.World().AddUnit(boat);
        boat->AddSystem(new SPlot(boat));
        boat->SetOwnPlot(true);
        auto* hull = new RObject(ROBJ_TRANSFORM);
        // The render object and the physics body get the same point. The view's bearing is
        // computed from the render object, so the two must agree for the steamer to end up in the
        // middle.
        hull->SetPosition(RVector3(30.0f, 0.0f, -40.0f));
        hull->UpdateTransform(true);
        boat->GetPhysicsObject()->SetRenderObject(hull);
        boat->GetPhysicsObject()->SetLocalPosition(RVector3(30.0f, 0.0f, -40.0f));
        std::vector<SContact*> contacts;
        for (RShipObject* ship : convoy.Ships()) {
            SUnit* unit = ship->GetUnit();
            SContact* contact = boat->GetPlot()->AddContact(unit);
            // The contacts are added in the order of the ships, so contacts[0] belongs to
            // Ships()[0], the steamer the view is turned to. The target check relies on this.
            contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE;
            contacts.push_back(contact);
        }

        CStation station("StandIn.dsf", &view.Scene(), &view.Viewport(), &view.Camera());
        station.m_bTargetMarker = true;
        ASSERT_TRUE(station.Create(nullptr));
        station.SetOverlay(STATION_MARKER_OVERLAY);
        // The cast gives null when overlay 2 is absent or is not a text overlay, and the next line
        // stops the run in that case.
        station.m_pRangeText = dynamic_cast<ITxtOvly*>(station.FindOverlay(2));
        ASSERT_NE(station.m_pRangeText, nullptr);
        station.ApplyViewport();
        view.Camera().SetFieldOfView(0.9f, &view.Viewport());

        // Periscope height, looking at the leading steamer.
        RShipObject* steamer = convoy.Ships()[0];
        station.m_nViewMode = STATION_VIEW_ON_BOARD;
        station.m_vEyeOffset = RVector3(0.0f, 6.0f, 0.0f);
        // Steamer minus boat is the vector from the boat towards the steamer, so its heading is
        // the yaw that centres the ship.
        station.m_fYaw = GetVectorHeading(steamer->GetWorldPosition() - hull->GetWorldPosition());
        station.m_fPitch = 0.0f;

        std::vector<uint8_t> frame;
        // Four frames of a thirtieth of a second each. Within a frame the convoy moves first, then
        // the contacts are refreshed, then the station updates, and only then is the picture
        // drawn, so the marker and the ship belong to the same moment.
        for (int i = 0; i < 4; ++i) {
            convoy.Step(1.0f / 30.0f);
            // Stamps each contact as seen at the present world time, after the step has moved that
            // time on.
            for (SContact* c : contacts)
                c->m_fLastVisual = convoy.World().GetTime();
            station.DoMessage(0, 1004, 0, 0);
            station.DoUpdate();
            Frame(view, frame);
        }
        // Kept before the checks, so the picture is there to look at when one of them fails.
        this->KeepPicture(picture, frame);

        ASSERT_NE(station.m_pTarget, nullptr) << "a steamer is marked";
        EXPECT_EQ(station.m_pTarget, contacts[0]) << "the steamer in the middle of the view";
        const int32_t x = steamer->m_nScreenX;
        const int32_t y = steamer->m_nScreenY;
        // The margins keep the marker search below inside the picture: with y under H - 40 the
        // lowest row read, y + 17, stays under H - 23.
        ASSERT_TRUE(x > 20 && x < W - 20 && y > 40 && y < H - 40) << x << "," << y;
        EXPECT_NEAR(x, W / 2, 4) << "the view looks at the steamer";

        // The range, rounded to tens, in the band.
        const std::string range = station.m_pRangeText->GetText();
        ASSERT_FALSE(range.empty());
        // atoi stops at the first character that is not a digit, so a unit after the number does
        // no harm. Text without a leading number gives 0 and fails the lower limit.
        const int metres = std::atoi(range.c_str());
        EXPECT_EQ(metres % 10, 0) << range;
        EXPECT_GT(metres, 500) << range;
        EXPECT_LT(metres, 2000) << range;
        EXPECT_TRUE(station.m_pRangeText->IsVisible());
        int amber = 0;
        for (int py = 4; py < 26; ++py)
            for (int px = W - 250; px < W - 170; ++px) {
                // Four bytes a pixel in the order blue, green, red, alpha. Amber is strong red and
                // fair green with little blue.
                const uint8_t* p = frame.data() + (static_cast<size_t>(py) * W + px) * 4;
                amber += p[2] > 150 && p[1] > 90 && p[0] < 100;
            }
        EXPECT_GT(amber, 10) << "the range text is drawn";
        // The blinking marker: red just below the steamer's projected point.
        int red = 0;
        for (int py = y + 5; py <= y + 17; ++py)
            for (int px = x - 8; px <= x + 8; ++px) {
                const uint8_t* p = frame.data() + (static_cast<size_t>(py) * W + px) * 4;
                // Red has to lead both other colours by more than 30, so grey and white pixels do
                // not count. The window is 17 by 13, or 221 pixels, of which more than 10 must
                // match.
                red += p[2] > p[1] + 30 && p[2] > p[0] + 30;
            }
        EXPECT_GT(red, 10) << "the target marker is drawn under the steamer";

        station.Close();
    }

    PClock m_clock;
    // The globals as they were before the test, put back by TearDown.
    int32_t m_savedFont = -1;
    PPath m_savedHome { PPath::EmptyTag {} };
};

using StationView1024 = StationViewPictures<1024, 768>;
using StationView800 = StationViewPictures<800, 600>;

TEST_F(StationView1024, ConvoyFromThePeriscopeWithTheSteamerMarked)
{
    Run("Station_convoy_1024.png");
}

// Here the steamer is expected within 4 pixels of x = 400 and the range text is sought in columns
// 550 to 629; at 1024 the figures are 512 and 774 to 853.
TEST_F(StationView800, ConvoyFromThePeriscopeWithTheSteamerMarked)
{
    Run("Station_convoy_800.png");
}

} // namespace
