// ctest-labels: display
// ctest-resource-lock: game-data
// The look-out stations on the real device at both screen sizes with the
// convoy in view: the periscope trained on the leading steamer and marking
// it, the bridge with and without binoculars, the UZO and the identification
// book, from the staged game's layouts of each size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PKeyboard.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "stations/CBridge.h"
#include "stations/CPeriscope.h"
#include "stations/CUZO.h"
#include "stations/CVesselID.h"
#include "support/ConvoyScene.h"
#include "support/DisplayDevice.h"
#include "support/EnvironmentScene.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "ui/IMultiImage.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISDirectorTurret.h"

namespace {

// The screen's width is the parameter; the 800 x 600 layouts are those of
// 1024 x 768 scaled by 0.78125, so the places looked at scale with them.
class LookoutPictures : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        W = GetParam();
        H = W == 1024 ? 768 : 600;
        k = W == 1024 ? 1.0f : 0.78125f;
        kvtest::OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        CStation::ResetStatics();
        CPeriscope::ResetStatics();
        CBridge::ResetStatics();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        g_pSoundCtl = new CSoundCtl;
    }
    void TearDown() override
    {
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        g_realism.Reset();
        CStation::ResetStatics();
        CPeriscope::ResetStatics();
        CBridge::ResetStatics();
        RObject::c_fLODScale = 1.0f;
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        g_nStdFont = m_savedFont;
        g_pathHome = m_savedHome;
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pObjectStore = nullptr;
        kvtest::CloseDisplayDevice(m_engine);
    }

    // A place on the 1024 x 768 screen, on this one.
    int32_t S(int32_t v) const { return int32_t(float(v) * k); }
    // A count of pixels over an area of the 1024 x 768 screen, on this one.
    int32_t Area(int32_t n) const { return int32_t(float(n) * k * k); }
    // A count of pixels in the square from the origin to (side, side) of
    // the 1024 x 768 screen, as the same share of that square on this one.
    int32_t Share(int32_t n, int32_t side) const
    {
        const int32_t here = S(side) + 1;
        return n * here * here / ((side + 1) * (side + 1));
    }
    bool ReadFrame(std::vector<uint8_t>& bgra) { return kvtest::ReadFrame(m_engine, W, H, bgra); }
    // Kept as display/<name>_<width>.png in the build folder.
    void KeepPicture(const std::string& name, const std::vector<uint8_t>& bgra)
    {
        kvtest::KeepPicture(name + "_" + std::to_string(W) + ".png", W, H, bgra);
    }

    // The convoy ahead, and the player's Type VIIC 1 km astern of its
    // leading steamer with its boat control.
    struct World
    {
        World(int32_t width, int32_t height)
            : view(width, height)
        {
        }
        kvtest::EnvironmentScene view;
        std::unique_ptr<kvtest::ConvoyScene> convoy;
        SUnit* boat = nullptr;
        RObject* hull = nullptr;
        TPtr<RNode> model;
        TPtr<RMaterialLibrary> library;
        std::vector<SContact*> contacts;
    };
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
        w.boat->GetPhysicsObject()->SetLocalPosition(RVector3(30.0f, -depth, -40.0f));
        w.view.Scene().AddObject(w.hull);
        for (RShipObject* ship : w.convoy->Ships()) {
            SContact* contact = w.boat->GetPlot()->AddContact(ship->GetUnit());
            contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE;
            w.contacts.push_back(contact);
        }
        // The directors a boat cannot fight without: with them it takes
        // orders.
        w.boat->AddSystem(new WWIISDirectorTurret(43, w.boat, 3));
        w.boat->AddSystem(new WWIISDirectorTorpedo(43, w.boat, 6));
        g_pSubControl = new CSubControl(w.boat, &w.view.Scene());
    }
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
        w.convoy->World().m_fLastRealTime += seconds;
        for (SContact* c : w.contacts)
            c->m_fLastVisual = w.convoy->World().GetTime();
        station.DoMessage(0, 1004, 0, 0);
        station.DoUpdate();
        BEngine* engine = g_pEngine;
        w.view.Scene().Update(1.0f / 30.0f);
        w.view.Env().Update(&w.view.Camera());
        w.view.Env().RenderReflection(&w.view.Camera());
        engine->BeginFrame(nullptr);
        if (passes != nullptr)
            passes->Draw();
        else
            w.view.Scene().Render(&w.view.Viewport(), &w.view.Camera(),
                SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(ReadFrame(bgra));
        engine->EndFrame();
    }

    float BearingTo(World& w, int ship) const
    {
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

    int32_t W = 1024;
    int32_t H = 768;
    float k = 1.0f;
    kvtest::RenderScope m_render;
    UObjectStore m_store;
    BD3DEngine* m_engine = nullptr;
    PClock m_clock;
    int32_t m_savedFont = -1;
    PPath m_savedHome { PPath::EmptyTag {} };
};

TEST_P(LookoutPictures, PeriscopeOnTheLeadingSteamer)
{
    World w(W, H);
    Build(w, 12.0f);
    ASSERT_FALSE(HasFatalFailure());
    // At periscope depth with the periscope up: the head 3 m out of the
    // water.
    const float keel = g_pSubControl->m_fPeriBase + 2.9f;
    w.boat->GetPhysicsObject()->SetLocalPosition(
        RVector3(30.0f, -(keel - g_pSubControl->GetDraught()), -40.0f));
    w.hull->SetPosition(w.boat->GetPhysicsObject()->GetLocalPosition());
    w.hull->UpdateTransform(true);
    g_pSubControl->m_fPeriHeight = 5.9f;
    CPeriscope::c_fHeading = BearingTo(w, 0);
    auto* scope = new CPeriscope(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(scope->Create(nullptr));
    std::vector<uint8_t> frame;
    for (int i = 0; i < 6; ++i)
        Frame(w, *scope, frame);
    KeepPicture("Periscope_convoy", frame);

    EXPECT_TRUE(g_pSubControl->IsPeriscopeAbove());
    EXPECT_TRUE(scope->m_bTargetMarker);
    ASSERT_NE(scope->m_pTarget, nullptr) << "the steamer in the middle is marked";
    EXPECT_EQ(scope->m_pTarget, w.contacts[0]);
    // The reticle's vertical line through the centre, black on the sea and
    // sky; the corners of the screen are the eyepiece's enamel.
    EXPECT_GT(Count(frame, W / 2 - 2, S(120), W / 2 + 2, S(300), false), S(100)) << "the reticle";
    EXPECT_GT(Count(frame, 0, 0, S(60), S(60), false), Share(3000, 60)) << "the eyepiece's mask";
    const int32_t x = w.convoy->Ships()[0]->m_nScreenX;
    const int32_t y = w.convoy->Ships()[0]->m_nScreenY;
    EXPECT_NEAR(x, W / 2, 6);
    EXPECT_GT(Count(frame, x - 8, y + 5, x + 8, y + 17, true), 10) << "the target marker";

    scope->Close();
    delete scope;
    Unbuild(w);
}

TEST_P(LookoutPictures, BridgeWithAndWithoutBinoculars)
{
    World w(W, H);
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    CBridge::c_fHeading = BearingTo(w, 0);
    auto* bridge = new CBridge(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(bridge->Create(nullptr));
    std::vector<uint8_t> eyes, glasses;
    for (int i = 0; i < 4; ++i)
        Frame(w, *bridge, eyes);
    KeepPicture("Bridge_convoy", eyes);
    bridge->DoKeyDown(44, false, false);
    for (int i = 0; i < 4; ++i)
        Frame(w, *bridge, glasses);
    KeepPicture("Bridge_binoculars", glasses);

    // From the boat's bridge view point, not 5 m over its middle.
    EXPECT_NEAR(bridge->m_vEyeOffset.x, -0.8f, 1e-4f);
    EXPECT_NEAR(bridge->m_vEyeOffset.y, 5.7f, 1e-4f);
    EXPECT_NEAR(bridge->m_vEyeOffset.z, 3.6f, 1e-4f);
    // The binocular mask blacks the corners out; without it they show the
    // sky.
    EXPECT_LT(Count(eyes, 0, 0, S(60), S(60), false), Share(100, 60));
    EXPECT_GT(Count(glasses, 0, 0, S(60), S(60), false), Share(3000, 60));
    bridge->Close();
    delete bridge;
    Unbuild(w);
}

// The player's hands: keys and mouse buttons go into the port's input queue
// as the window system hands them over, and the keyboard and mouse take
// them to the station as the main loop's polls do.
class PlayerHands
{
public:
    PlayerHands()
    {
        port::InputReset();
        port::InputFeedFocus(true);
        g_pDirectInput = port::InputCreateSystem();
        m_ready = m_keyboard.Initialize() && m_mouse.Initialize()
            && port::InputAcquire(m_mouse.m_pDevice) == port::kInputOk;
        g_pMouse = &m_mouse;
        // The compositor follows the pointer and finds what it is over.
        ICmpsitr::EnableCursor(true);
    }
    ~PlayerHands()
    {
        ICmpsitr::EnableCursor(false);
        g_pMouse = nullptr;
        m_keyboard.m_pDevice = nullptr;
        port::InputReleaseSystem(g_pDirectInput);
        g_pDirectInput = nullptr;
        port::InputReset();
    }
    void Key(uint32_t scanCode, bool down)
    {
        port::InputFeedKey(scanCode, down);
        Deliver();
    }
    void Click(int32_t x, int32_t y)
    {
        port::InputFeedMouseMotion(x - m_x, y - m_y, x, y);
        m_x = x;
        m_y = y;
        port::InputFeedMouseButton(0, true, x, y);
        Deliver();
        port::InputFeedMouseButton(0, false, x, y);
        Deliver();
    }

private:
    void Deliver()
    {
        m_time += 100;
        m_keyboard.PollAt(m_time);
        m_mouse.Poll();
    }
    PKeyboard m_keyboard;
    PMouse m_mouse;
    uint32_t m_time = 100000;
    int32_t m_x = 0;
    int32_t m_y = 0;

public:
    bool m_ready = false;
};

TEST_P(LookoutPictures, RaiseTheScopeTrainOntoASteamerMarkAndLockIt)
{
    World w(W, H);
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g_pSubControl->GetMissingPart(), nullptr);
    // At periscope depth with the periscope down: the head is 2 m under.
    const float keel = g_pSubControl->m_fPeriBase + 2.0f;
    w.boat->GetPhysicsObject()->SetLocalPosition(
        RVector3(30.0f, -(keel - g_pSubControl->GetDraught()), -40.0f));
    w.hull->SetPosition(w.boat->GetPhysicsObject()->GetLocalPosition());
    w.hull->UpdateTransform(true);
    // Trained 40 degrees off the steamer.
    const float steamer = BearingTo(w, 1);
    CPeriscope::c_fHeading = steamer - 0.7f;
    // The station over the compositor, which finds what a click is on (the
    // convoy's scene keeps its own handler for the effects' notices).
    IHandler* notices = g_pTopHandler;
    g_pTopHandler = g_pCmpsitr;
    auto* scope = new CPeriscope(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    ASSERT_TRUE(scope->Create(nullptr));
    PlayerHands hands;
    ASSERT_TRUE(hands.m_ready);
    std::vector<uint8_t> frame;
    Frame(w, *scope, frame);
    EXPECT_FALSE(g_pSubControl->IsPeriscopeAbove());

    // The hoist lever: one click raises.
    hands.Click(S(70), S(360));
    EXPECT_EQ(scope->FindControl(27)->GetState(), 1);
    for (int i = 0; i < 40 && !g_pSubControl->IsPeriscopeAbove(); ++i)
        Frame(w, *scope, frame, nullptr, 0.25f);
    ASSERT_TRUE(g_pSubControl->IsPeriscopeAbove()) << g_pSubControl->GetPeriscopeHeight();
    EXPECT_TRUE(scope->m_bTargetMarker);

    // Train right until the steamer is in the middle of the view.
    hands.Key(205, true);
    float off = 1.0f;
    for (int i = 0; i < 200; ++i) {
        Frame(w, *scope, frame);
        off = std::remainder(scope->m_fYaw - steamer, 6.2831855f);
        if (std::fabs(off) < 0.01f)
            break;
    }
    hands.Key(205, false);
    EXPECT_LT(std::fabs(off), 0.02f);
    EXPECT_EQ(scope->m_fYawRate, 0.0f);
    for (int i = 0; i < 3; ++i)
        Frame(w, *scope, frame);
    ASSERT_NE(scope->m_pTarget, nullptr) << "the steamer is marked";
    EXPECT_EQ(scope->m_pTarget, w.contacts[1]);
    EXPECT_EQ(g_pSubControl->GetTdcTarget(), w.contacts[1]);

    // Lock the view on it.
    hands.Click(S(924), S(628));
    IDialog* panel = CStation::GetViewPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FindControl(VIEW_PANEL_LOCK_CONTROL)->GetState(), 1);
    Frame(w, *scope, frame);
    KeepPicture("Periscope_marked_locked", frame);
    scope->Close();
    delete scope;
    CStation::ResetStatics();
    g_pTopHandler = notices;
    Unbuild(w);
}

TEST_P(LookoutPictures, UZOWithTheSteamerInItsBinoculars)
{
    World w(W, H);
    Build(w, 0.0f);
    ASSERT_FALSE(HasFatalFailure());
    CViewList passes;
    passes.Add(&w.view.Viewport(), &w.view.Scene(), &w.view.Camera(), 0);
    CUZO::ResetStatics();
    CUZO::c_fHeading = BearingTo(w, 0);
    auto* uzo = new CUZO(&w.view.Scene(), &w.view.Viewport(), &w.view.Camera());
    uzo->m_pViewList = &passes;
    ASSERT_TRUE(uzo->Create(nullptr));
    std::vector<uint8_t> frame;
    for (int i = 0; i < 6; ++i)
        Frame(w, *uzo, frame, &passes);
    KeepPicture("UZO_convoy", frame);

    EXPECT_EQ(passes.CountEnabled(), 3);
    ASSERT_NE(uzo->m_pTarget, nullptr) << "the steamer in the binoculars is marked";
    EXPECT_EQ(uzo->m_pTarget, w.contacts[0]);
    // The binocular reticle's horizontal scale across the magnified view.
    const URect& b = uzo->m_rBinocular;
    const int bar = (b.top + b.bottom) / 2 + (b.right - b.left) * 4 / 80;
    EXPECT_GT(Count(frame, S(380), bar, S(640), bar, false), S(150)) << "the reticle";
    uzo->Close();
    delete uzo;
    EXPECT_EQ(passes.CountEnabled(), 1);
    CUZO::ResetStatics();
    Unbuild(w);
}

TEST_P(LookoutPictures, TheIdentificationBookTurnsToTheTypeSeven)
{
    RViewport viewport(URect { 0, 0, W, H });
    RCamera camera;
    auto* book = new CVesselID(nullptr, &viewport, &camera);
    ASSERT_TRUE(book->Create(nullptr));
    auto* pages = dynamic_cast<IMultiImage*>(book->FindControl(50));
    ASSERT_NE(pages, nullptr);
    std::vector<std::vector<uint8_t>> shots;
    for (int page = 0; page < 5; ++page) {
        std::vector<uint8_t> frame;
        g_pEngine->BeginFrame(nullptr);
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(ReadFrame(frame));
        g_pEngine->EndFrame();
        shots.push_back(frame);
        pages->DoLButtonDown(pages->GetOverlay(), UPoint { S(500), S(300) }, false, false);
    }
    KeepPicture("VesselID_steamer", shots[0]);
    KeepPicture("VesselID_typeVIIC", shots[4]);
    // The paper of the page and its ink: the silhouettes differ from page to
    // page.
    auto paper = [&](const std::vector<uint8_t>& f) {
        int n = 0;
        for (int y = S(60); y < S(650); y += 3)
            for (int x = S(80); x < S(940); x += 3) {
                const uint8_t* p = f.data() + (static_cast<size_t>(y) * W + x) * 4;
                n += p[2] > 200 && p[1] > 190 && p[0] > 160;
            }
        return n;
    };
    EXPECT_GT(paper(shots[0]), Area(30000));
    EXPECT_GT(paper(shots[4]), Area(30000));
    EXPECT_NE(shots[0], shots[4]);
    book->Close();
    delete book;
}

INSTANTIATE_TEST_SUITE_P(BothSizes, LookoutPictures, ::testing::Values(1024, 800));

} // namespace
