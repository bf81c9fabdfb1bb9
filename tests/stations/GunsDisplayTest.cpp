// ctest-labels: display
// ctest-resource-lock: game-data
// The gun stations, the external camera, damage control and the emergency
// orders panel on the real device at 1024 x 768: the deck gun and the
// anti-aircraft gun trained on the convoy, the camera following one of its
// ships, the plan of a damaged boat with its repair list, and the panel
// with the abandon-ship question.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RNode.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "stations/CAbandonPanel.h"
#include "stations/CDamage.h"
#include "stations/CDeckGun.h"
#include "stations/CExternal.h"
#include "stations/CMachineGun.h"
#include "support/ConvoyScene.h"
#include "support/EnvironmentScene.h"
#include "support/SceneDisplay.h"
#include "systems/SWeapon.h"
#include "ui/ICmpsitr.h"
#include "ui/IOverlay.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISDirectorTurret.h"

namespace {

// Renders whole frames of a station over a generated convoy and checks the station's state and,
// for the deck gun, the pixels read back. Each test fills a World with Build, creates its station
// on that world's scene, viewport and camera, calls Frame a few times and keeps the last picture.
// The station is closed and deleted before Unbuild takes the boat's hull away. Clock, compositor,
// sound and boat control are reached through globals, which is why SetUp and Build install them
// and TearDown and Unbuild clear them. Gun tests hand one CViewList to both the station and Frame,
// so that the station's extra passes are drawn.
class GunPictures : public kvtest::SceneDisplayTest<1024, 768>
{
protected:
    using Base = kvtest::SceneDisplayTest<1024, 768>;

    void SetUp() override
    {
        Base::SetUp();
        // The base may have skipped or failed, and then the engine used below cannot be relied on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        // The font and the home path are process-wide, so the old values are kept for TearDown to
        // put back.
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        // Stepped from a fixed 100 seconds, so that the pictures do not depend on how long the
        // test takes to run.
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        g_pCmpsitr = new ICmpsitr;
        // Both globals point at the same compositor; TearDown deletes it once and clears the two
        // of them.
        g_pTopHandler = g_pCmpsitr;
        CStation::ResetStatics();
        CDeckGun::ResetStatics();
        CExternal::ResetStatics();
        CMachineGun::ResetStatics();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        g_pSoundCtl = new CSoundCtl;
    }
    void TearDown() override
    {
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        g_realism.Reset();
        CStation::ResetStatics();
        CDeckGun::ResetStatics();
        CExternal::ResetStatics();
        CMachineGun::ResetStatics();
        // Static, so a scale left behind by a station's passes would carry over into later tests.
        RObject::c_fLODScale = 1.0f;
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        g_nStdFont = m_savedFont;
        g_pathHome = m_savedHome;
        // The base goes last, the reverse of SetUp, so that the engine outlives what was built on
        // it.
        Base::TearDown();
    }

    // The convoy ahead, and the player's Type VIIC 1 km astern of its
    // leading steamer with its boat control.
    struct World
    {
        // Declared before the convoy, which is built on it: members are destroyed in reverse
        // order, so the convoy goes first.
        kvtest::EnvironmentScene view { 1024, 768 };
        std::unique_ptr<kvtest::ConvoyScene> convoy;
        // The boat is handed to the convoy's world and is not deleted by the tests, whereas
        // Unbuild deletes the hull.
        SUnit* boat = nullptr;
        RObject* hull = nullptr;
        TPtr<RNode> model;
        TPtr<RMaterialLibrary> library;
        // In the order of the convoy's ships, one contact for each.
        std::vector<SContact*> contacts;
    };
    // Depth counts downwards, so 30 puts the hull at y = -30. A failed assertion in here only
    // returns from Build, which is why each caller tests HasFatalFailure before it goes on.
    void Build(World& w, float depth)
    {
        kvtest::SkyState noon;
        noon.sunElevation = 50.0f;
        noon.sunBearing = 160.0f;
        w.view.SetSky(noon);
        w.view.Build();
        kvtest::ConvoyOptions options;
        options.ships = 4;
        options.burning = 0;
        options.firstRow = 900.0f;
        w.convoy.reset(new kvtest::ConvoyScene(w.view, options));
        ASSERT_FALSE(w.convoy->Ships().empty()) << "the generated hulls are staged";

        w.boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 50, "U-boat");
        w.boat->SetHumanControlled(true);
        w.convoy->World().AddUnit(w.boat);
        // The plot has to be on the boat before the loop below, which adds the contacts through
        // GetPlot.
        w.boat->AddSystem(new SPlot(w.boat));
        w.boat->SetOwnPlot(true);
        PPath models;
        models.Set(KV_GAME_DIR "/Sim/Models", nullptr);
        w.model = RNode::LoadModel(models, "TypeVIIC", w.library, nullptr);
        ASSERT_TRUE(w.model);
        w.hull = w.model->CreateObject(w.library, 0);
        ASSERT_NE(w.hull, nullptr);
        w.hull->SetPosition(RVector3(30.0f, -depth, -40.0f));
        w.hull->UpdateTransform(true);
        w.boat->GetPhysicsObject()->SetRenderObject(w.hull);
        // The drawn hull and the physics object are given the same place; if they differed, the
        // picture and the simulated boat would disagree.
        w.boat->GetPhysicsObject()->SetLocalPosition(RVector3(30.0f, -depth, -40.0f));
        w.view.Scene().AddObject(w.hull);
        for (RShipObject* ship : w.convoy->Ships()) {
            SContact* contact = w.boat->GetPlot()->AddContact(ship->GetUnit());
            // Marked as seen, with range and type known, so that the stations find identified
            // ships without any lookout having run.
            contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE | CONTACT_TYPE_KNOWN;
            w.contacts.push_back(contact);
        }
        // The directors a boat cannot fight without: with them it takes
        // orders.
        w.boat->AddSystem(new WWIISDirectorTurret(43, w.boat, 3));
        w.boat->AddSystem(new WWIISDirectorTorpedo(43, w.boat, 6));
        // Made last, when the boat already has its hull, plot and directors.
        g_pSubControl = new CSubControl(w.boat, &w.view.Scene());
    }
    // The boat control goes first, while the boat it was made for is still whole. The hull is then
    // taken out of the scene and off the physics object before it is deleted, so neither keeps a
    // pointer to freed memory. It is null if Build stopped early.
    void Unbuild(World& w)
    {
        delete g_pSubControl;
        g_pSubControl = nullptr;
        if (w.hull != nullptr) {
            w.view.Scene().RemoveObject(w.hull);
            w.boat->GetPhysicsObject()->SetRenderObject(nullptr);
            delete w.hull;
            w.hull = nullptr;
        }
    }

    // One frame as the sim draws it: the world and the station's work, the
    // 3D view, then the interface over it.
    void Frame(World& w, CStation& station, std::vector<uint8_t>& bgra, CViewList* passes = nullptr,
        float seconds = 1.0f / 30.0f)
    {
        w.convoy->Step(seconds);
        // The real-time stamp is moved by hand by the same step as the convoy, as no application
        // loop is running here to do it.
        w.convoy->World().m_fLastRealTime += seconds;
        // Renewed each frame, so that the contacts count as seen now and do not grow old during
        // the test.
        for (SContact* c : w.contacts)
            c->m_fLastVisual = w.convoy->World().GetTime();
        station.DoMessage(0, 1004, 0, 0);
        station.DoUpdate();
        BEngine* engine = g_pEngine;
        // The scene advances by a fixed thirtieth of a second, whatever step the world was given.
        w.view.Scene().Update(1.0f / 30.0f);
        w.view.Env().Update(&w.view.Camera());
        // The reflection is drawn before the main frame begins, as the water in that frame shows
        // it.
        w.view.Env().RenderReflection(&w.view.Camera());
        engine->BeginFrame(nullptr);
        // With a list, the main view and the station's extra views are drawn from it; without one,
        // the scene is rendered once through the main camera.
        if (passes != nullptr)
            passes->Draw();
        else
            w.view.Scene().Render(&w.view.Viewport(), &w.view.Camera(),
                SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
        g_pCmpsitr->DrawForeground();
        // Read after the interface is drawn, so that it is in the picture, and before the frame is
        // ended.
        ASSERT_TRUE(ReadFrame(bgra));
        engine->EndFrame();
    }

    float BearingTo(World& w, int ship) const
    {
        // Measured from the boat's hull, in radians and not relative to its heading; callers
        // subtract the heading themselves.
        return GetVectorHeading(w.convoy->Ships()[ship]->GetWorldPosition() - w.hull->GetWorldPosition());
    }

    // Pixels in a box that are nearly black (the reticle) or red (the
    // target marker).
    int Count(const std::vector<uint8_t>& f, int x0, int y0, int x1, int y1, bool red) const
    {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint8_t* p = f.data() + (static_cast<size_t>(y) * W + x) * 4;
                n += red ? (p[2] > p[1] + 30 && p[2] > p[0] + 30) : (p[0] + p[1] + p[2] < 80);
            }
        return n;
    }

    PClock m_clock;
    int32_t m_savedFont = -1;
    PPath m_savedHome { PPath::EmptyTag {} };
};

TEST_F(GunPictures, DeckGunTrainedOnTheConvoy)
{
    World w;
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    w.boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    CViewList passes;
    passes.Add(&w.view.Viewport(), &w.view.Scene(), &w.view.Camera(), 0);
    // The gun takes its first heading from this static, so it is set before construction. The
    // remainder wraps the difference to within half a turn either way: bearing 0.2 less heading
    // 6.2 is -6.0, which becomes 0.283.
    CDeckGun::c_fHeading = std::remainder(BearingTo(w, 0) - g_pSubControl->GetHeading(), 6.2831855f);
    auto* gun = new CDeckGun(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    gun->m_pViewList = &passes;
    ASSERT_TRUE(gun->Create(nullptr));
    std::vector<uint8_t> frame;
    // Each call overwrites the frame, so the picture kept is the sixth, after 0.2 seconds of world
    // time.
    for (int i = 0; i < 6; ++i)
        Frame(w, *gun, frame, &passes);
    KeepPicture("DeckGun_convoy_1024.png", frame);

    EXPECT_EQ(passes.CountEnabled(), 3);
    ASSERT_NE(gun->m_pGun, nullptr);
    EXPECT_EQ(gun->m_pBoatGun->m_uFlags & ROBJ_FLAG_VISIBLE, 0u) << "the boat's own gun gives way";
    // The crosshair's vertical line through the sight's middle.
    const URect& s = gun->m_rSight;
    const int cx = (s.left + s.right) / 2;
    // Black by day, green under the night light.
    int line = 0;
    // Rows within 40 pixels of the sight's edges are left out. A row counts once if any of the
    // five pixels around the middle column looks like the line, which allows for a line a pixel or
    // two off.
    for (int y = s.top + 40; y <= s.bottom - 40; ++y) {
        bool drawn = false;
        for (int x = cx - 2; x <= cx + 2; ++x) {
            // Four bytes a pixel in the order blue, green, red, alpha.
            const uint8_t* p = frame.data() + (static_cast<size_t>(y) * W + x) * 4;
            // Blue, green and red of 10, 20 and 30 add up to 60 and pass as black; 20, 120 and 40
            // pass as green, since 120 is above both 40 + 40 and 20 + 20.
            drawn = drawn || (p[0] + p[1] + p[2] < 80) || (p[1] > p[2] + 40 && p[1] > p[0] + 20);
        }
        line += drawn ? 1 : 0;
    }
    EXPECT_GT(line, 60) << "the crosshair";
    gun->Close();
    delete gun;
    Unbuild(w);
}

TEST_F(GunPictures, AntiAircraftGunOverTheConvoy)
{
    World w;
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    w.boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    // The boat's 2 cm Flak on the platform aft of the bridge.
    auto* weapon = new SWeapon(31, w.boat);
    w.boat->AddSystem(weapon);
    weapon->m_fFiringRate = 8.0f;
    // Takes the next free mount and raises the count in one step. It must be filled in before the
    // station is created; as the first mount it is expected as gun 0 below.
    CSubControl::SMachineGun& mount = g_pSubControl->m_aMGs[g_pSubControl->m_nMGCnt++];
    mount.pWeapon = weapon;
    // The mount type is what sets this test apart from the 37 mm one: this gun adds no view of its
    // own, the other adds two.
    mount.nMountType = CSubControl::MG_SINGLE_20MM;
    mount.pNode = w.hull->FindObject("Aa1");
    CViewList passes;
    passes.Add(&w.view.Viewport(), &w.view.Scene(), &w.view.Camera(), 0);
    auto* guns = new CMachineGun(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    guns->m_pViewList = &passes;
    ASSERT_TRUE(guns->Create(nullptr));
    // Set on the station after Create, unlike the deck gun's heading, because the yaw belongs to
    // the instance.
    guns->m_fYaw = std::remainder(BearingTo(w, 0) - g_pSubControl->GetHeading(), 6.2831855f);
    guns->m_fPitch = -0.05f;
    std::vector<uint8_t> frame;
    for (int i = 0; i < 6; ++i)
        Frame(w, *guns, frame, &passes);
    KeepPicture("MachineGun_convoy_1024.png", frame);
    EXPECT_EQ(guns->m_nCurrent, 0);
    EXPECT_NE(guns->m_aGuns[0].pGun, nullptr);
    EXPECT_EQ(passes.CountEnabled(), 1) << "the 2 cm gun has no telescope";
    EXPECT_FALSE(guns->m_pTargetCircle->IsVisible());

    guns->m_fYaw = std::remainder(BearingTo(w, 0) - g_pSubControl->GetHeading(), 6.2831855f);
    guns->Close();
    delete guns;
    Unbuild(w);
}

TEST_F(GunPictures, ThirtySevenMillimetreGunWithItsTelescope)
{
    World w;
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    w.boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    auto* weapon = new SWeapon(31, w.boat);
    w.boat->AddSystem(weapon);
    weapon->m_fFiringRate = 2.5f;
    CSubControl::SMachineGun& mount = g_pSubControl->m_aMGs[g_pSubControl->m_nMGCnt++];
    mount.pWeapon = weapon;
    // Same weapon number and hull node as in the 2 cm test; the type alone brings the telescope
    // and its target circle.
    mount.nMountType = CSubControl::MG_OTHER_CALIBRE;
    mount.pNode = w.hull->FindObject("Aa1");
    CViewList passes;
    passes.Add(&w.view.Viewport(), &w.view.Scene(), &w.view.Camera(), 0);
    auto* guns = new CMachineGun(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    guns->m_pViewList = &passes;
    ASSERT_TRUE(guns->Create(nullptr));
    guns->m_fYaw = std::remainder(BearingTo(w, 0) - g_pSubControl->GetHeading(), 6.2831855f);
    guns->m_fPitch = -0.02f;
    std::vector<uint8_t> frame;
    for (int i = 0; i < 6; ++i)
        Frame(w, *guns, frame, &passes);
    KeepPicture("MachineGun_37mm_convoy_1024.png", frame);
    EXPECT_EQ(passes.CountEnabled(), 3) << "the telescope's pass and the gun's own";
    EXPECT_TRUE(guns->m_pTargetCircle->IsVisible());
    guns->Close();
    delete guns;
    Unbuild(w);
}

TEST_F(GunPictures, ExternalCameraOnAShipOfTheConvoy)
{
    World w;
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    auto* view = new CExternal(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(view->Create(nullptr));
    // Two buffers, so that the view of the boat and the later view of the ship are kept as
    // separate pictures.
    std::vector<uint8_t> boat, ship;
    for (int i = 0; i < 6; ++i)
        Frame(w, *view, boat);
    KeepPicture("External_boat_1024.png", boat);
    // The key makes the camera follow the convoy's first ship; the frames after it let the view
    // move there before the picture is taken.
    view->DoKeyDown(52, false, false);
    EXPECT_EQ(view->m_pFollowUnit, w.convoy->Ships()[0]->GetUnit());
    for (int i = 0; i < 6; ++i)
        Frame(w, *view, ship);
    KeepPicture("External_ship_1024.png", ship);
    view->Close();
    delete view;
    Unbuild(w);
}

TEST_F(GunPictures, DamageControlOfADamagedBoat)
{
    World w;
    // Submerged at 30 metres, so the surfaced flag the gun tests set is left alone.
    Build(w, 30.0f);
    ASSERT_FALSE(HasFatalFailure());
    // Eight of the 44 men are lost. The damage is written straight into the boat and its control
    // before the station is created, so no hits have to be simulated.
    w.boat->m_nCrewComplement = 44;
    w.boat->m_nCrew = 36;
    w.boat->m_fHullCondition = 0.55f;
    w.boat->m_fFireRate = 0.04f;
    g_pSubControl->m_fCO2Level = 0.3f;
    auto* station = new CDamage(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(station->Create(nullptr));
    station->DoKeyDown(57, false, false);
    station->m_pNotes->Show(true);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 3; ++i)
        Frame(w, *station, frame);
    KeepPicture("Damage_1024.png", frame);
    // The boat puts its fire party at the head of the list.
    EXPECT_EQ(station->m_Queue.aPlaces[0], SUB_SYS_FIRE);
    ASSERT_NE(station->m_pNotes, nullptr);
    station->Close();
    delete station;
    Unbuild(w);
}

TEST_F(GunPictures, EmergencyPanelWithTheAbandonShipQuestion)
{
    World w;
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    w.boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    // The panel is only interface, so an external view serves as the station that Frame needs
    // beneath it.
    auto* view = new CExternal(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(view->Create(nullptr));
    auto* panel = new CAbandonPanel;
    ASSERT_TRUE(panel->Create(nullptr));
    // Actuating the control must bring up the question and not carry out the order at once.
    panel->DoControlActuate(CAbandonPanel::ID_ABANDON);
    ASSERT_NE(panel->m_pConfirm, nullptr);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 3; ++i) {
        // Frame updates only the station it is given, so the panel has to be updated here.
        panel->DoUpdate();
        Frame(w, *view, frame);
    }
    KeepPicture("AbandonPanel_1024.png", frame);
    // Closed in the reverse order of creation: the panel first, then the view under it, and the
    // world last.
    panel->Close();
    delete panel;
    view->Close();
    delete view;
    Unbuild(w);
}

} // namespace
