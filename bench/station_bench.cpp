// Frame time of the look-out stations on the real device at 1024 x 768 with
// the convoy in view (goal 30 fps), and of the identification book, a 2D
// screen (goal 60 fps): each frame the convoy steams on, the station does
// its work, the 3D view is drawn (for the UZO its binocular and model passes
// too) and the interface over it. The torpedo director and the torpedo room
// (goal 60 fps) over the bundled mission's Type VIIC: each frame the station
// follows the boat (the director its target, with a torpedo's timer
// running) and its screen is drawn. The gun stations and the external
// camera over the convoy (30 fps), damage control (60 fps).
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/station_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/GLRender.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RScene.h"
#include "scene/RShipObject.h"
#include "scene/RViewport.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "stations/CBridge.h"
#include "stations/CDamage.h"
#include "stations/CDeckGun.h"
#include "stations/CExternal.h"
#include "stations/CMachineGun.h"
#include "stations/CPeriscope.h"
#include "stations/CSlidingInfo.h"
#include "stations/CTdcShared.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "stations/CUZO.h"
#include "stations/CVesselID.h"
#include "stations/Stations.h"
#include "support/BenchDesk.h"
#include "support/BundledMission.h"
#include "support/ConvoyScene.h"
#include "support/EnvironmentScene.h"
#include "systems/SWeapon.h"
#include "ui/ICmpsitr.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

namespace {

// Measures whole frames of the game's stations, from the station's own work to the finished
// picture. Battle holds the scene that the look-out, gun, external camera and damage control
// stations share, and its Frame method runs one simulated 1/30 s step and draws it. The torpedo
// stations run on a loaded mission instead, and the information panel needs neither. Each
// benchmark opens its station before the timed loop and closes it afterwards. Since stations keep
// state in static members and globals, that state is reset before and after a run so one case does
// not colour the next.
constexpr int32_t W = 1024;
constexpr int32_t H = 768;

// The values are the benchmark's arguments and are spelled out in its ArgName, so a change of
// order must be made there too.
enum Kind { PERISCOPE, BRIDGE, UZO, BOOK };

// The processor time of every thread of the program so far.
double ProcessSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Whole seconds and nanoseconds are joined into one figure: 2 s and 500000000 ns give 2.5.
    // Callers use the difference of two readings.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The convoy 900 m ahead and the player's Type VIIC, its boat control and
// sound control, the interface and the stepped clock.
struct Battle
{
    // Depth is given as a positive number and becomes a negative height: 12 puts the hull at y =
    // -12. Only one Battle may live at a time, because the constructor overwrites the global sound
    // and boat controls and the destructor clears them.
    explicit Battle(float depth)
    {
        kvtest::SkyState noon;
        noon.sunElevation = 50.0f;
        noon.sunBearing = 160.0f;
        view.SetSky(noon);
        view.Build();
        kvtest::ConvoyOptions options;
        options.ships = 8;
        options.burning = 0;
        options.firstRow = 900.0f;
        convoy.reset(new kvtest::ConvoyScene(view, options));
        boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 50, "U-boat");
        boat->SetHumanControlled(true);
        convoy->World().AddUnit(boat);
        // The plot has to be added before the contacts further down, which are created through
        // GetPlot().
        boat->AddSystem(new SPlot(boat));
        boat->SetOwnPlot(true);
        PPath models;
        models.Set(KV_GAME_DIR "/Sim/Models", nullptr);
        model = RNode::LoadModel(models, "TypeVIIC", library, nullptr);
        if (model)
            hull = model->CreateObject(library, 0);
        // If the model does not load or yields no object, a bare transform takes its place, so
        // hull is never null for the code that follows and for BearingToLeader.
        if (hull == nullptr)
            hull = new RObject(ROBJ_TRANSFORM);
        hull->SetPosition(RVector3(30.0f, -depth, -40.0f));
        hull->UpdateTransform(true);
        boat->GetPhysicsObject()->SetRenderObject(hull);
        // The physics object gets the same position as the hull, so the simulated boat and the
        // drawn one agree.
        boat->GetPhysicsObject()->SetLocalPosition(RVector3(30.0f, -depth, -40.0f));
        view.Scene().AddObject(hull);
        for (RShipObject* ship : convoy->Ships()) {
            // The plot creates the contact; the vector only keeps the pointer so that Frame can
            // refresh the sighting.
            SContact* contact = boat->GetPlot()->AddContact(ship->GetUnit());
            contact->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE;
            contacts.push_back(contact);
        }
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(boat, &view.Scene());
        g_pSubControl->m_fPeriHeight = 5.9f;
        g_pSubControl->m_bPeriAbove = true;
        // The eye height is the periscope's base plus the same 5.9 set as its height above, so the
        // two figures must change together.
        g_pSubControl->m_vEyePos = RVector3(0.0f, g_pSubControl->m_fPeriBase + 5.9f, 0.0f);
        // The list is given addresses inside view, a member of this same struct, so they hold as
        // long as the list does.
        passes.Add(&view.Viewport(), &view.Scene(), &view.Camera(), 0);
    }
    // The hull leaves the scene and the boat's physics object before it is deleted, otherwise both
    // would keep a pointer to freed memory. The boat was handed to the convoy's world and is not
    // deleted here.
    ~Battle()
    {
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        view.Scene().RemoveObject(hull);
        boat->GetPhysicsObject()->SetRenderObject(nullptr);
        delete hull;
    }
    // Takes the direction from the hull to the first ship at the moment of the call, so the convoy
    // must have at least one ship.
    float BearingToLeader() const
    {
        return GetVectorHeading(convoy->Ships()[0]->GetWorldPosition() - hull->GetWorldPosition());
    }
    // The order matters: the convoy moves first, the station then works on the new positions, and
    // drawing comes last. With world false the scene update, the reflection and the 3D passes are
    // skipped, which suits the 2D screens.
    void Frame(CStation& station, bool world)
    {
        convoy->Step(1.0f / 30.0f);
        convoy->World().m_fLastRealTime += 1.0f / 30.0f;
        // Each sighting is stamped with the present world time, so its age stays zero however many
        // frames the run takes.
        for (SContact* c : contacts)
            c->m_fLastVisual = convoy->World().GetTime();
        station.DoMessage(0, 1004, 0, 0);
        station.DoUpdate();
        if (world) {
            view.Scene().Update(1.0f / 30.0f);
            view.Env().Update(&view.Camera());
            // The reflection is rendered before BeginFrame opens the main picture, and the 3D
            // passes then come before the interface, which would otherwise be painted over.
            view.Env().RenderReflection(&view.Camera());
        }
        g_pEngine->BeginFrame(nullptr);
        if (world)
            passes.Draw();
        g_pCmpsitr->DrawForeground();
        g_pEngine->EndFrame();
    }

    // Members are destroyed in reverse order, so the pass list goes before the view it points
    // into, and the convoy before the view it was built on.
    kvtest::EnvironmentScene view { W, H };
    std::unique_ptr<kvtest::ConvoyScene> convoy;
    SUnit* boat = nullptr;
    RObject* hull = nullptr;
    TPtr<RNode> model;
    TPtr<RMaterialLibrary> library;
    std::vector<SContact*> contacts;
    CViewList passes;
};

// Runs one look-out station or the book for as many frames as the library asks. The inner block
// destroys the battle while the desk still exists, and the static members are reset only after
// that.
void StationFrames(benchmark::State& state)
{
    kvtest::BenchDesk desk(state, "station_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    engine->SetBatchFlag(false);
    CStation::ResetStatics();
    {
        const Kind kind = static_cast<Kind>(state.range(0));
        // The periscope is used from 12 m down; the other stations start with the boat at the
        // surface.
        Battle battle(kind == PERISCOPE ? 12.0f : 0.0f);
        CStation* station = nullptr;
        RScene* scene = &battle.view.Scene();
        RViewport* viewport = &battle.view.Viewport();
        RCamera* camera = &battle.view.Camera();
        switch (kind) {
        case PERISCOPE:
            // The heading is a static member, set before the station is built so that it looks at
            // the leading ship. ResetStatics at the end keeps it from reaching the next case.
            CPeriscope::c_fHeading = battle.BearingToLeader();
            station = new CPeriscope(scene, viewport, camera);
            break;
        case BRIDGE:
            CBridge::c_fHeading = battle.BearingToLeader();
            station = new CBridge(scene, viewport, camera);
            break;
        case UZO: {
            CUZO::c_fHeading = battle.BearingToLeader();
            auto* uzo = new CUZO(scene, viewport, camera);
            // The UZO gets the very list that Frame draws, so passes it adds there become part of
            // the measured frame.
            uzo->m_pViewList = &battle.passes;
            station = uzo;
            break;
        }
        case BOOK:
            station = new CVesselID(scene, viewport, camera);
            break;
        }
        // A new Kind needs its own case above, since station would still be null here.
        station->m_bNoSlidingPanels = true;
        if (station->Create(nullptr)) {
            // What the device handed its driver per frame, and the processor
            // time of the whole program per frame: the driver's raster
            // threads fill the pixels, so this follows the pixel work where
            // the frame time on a busy machine follows the other programs.
            double draws = 0.0, vertices = 0.0, states = 0.0;
            const double cpuStart = ProcessSeconds();
            for (auto _ : state) {
                battle.Frame(*station, kind != BOOK);
                // The counts are read after Frame has ended the picture, so they belong to the
                // frame just drawn.
                const port::GLDrawStats& s = engine->Device().LastFrameStats();
                draws += s.draws;
                vertices += static_cast<double>(s.vertices);
                states += s.stateCalls;
            }
            const double cpu = ProcessSeconds() - cpuStart;
            // At least one frame is assumed so the divisions below cannot be by zero. For example,
            // 3 s of processor time over 150 frames gives 20 ms a frame.
            const double frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
            state.counters["cpu_ms"] = 1000.0 * cpu / frames;
            state.counters["draws"] = draws / frames;
            state.counters["vertices"] = vertices / frames;
            state.counters["state_calls"] = states / frames;
            station->Close();
        } else {
            state.SkipWithError("the station did not open");
        }
        delete station;
        // A rate counter is divided by the measured time, which UseRealTime makes wall time: 120
        // frames in 2 s show as 60.
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    CPeriscope::ResetStatics();
    CBridge::ResetStatics();
    CUZO::ResetStatics();
    RObject::c_fLODScale = 1.0f;
    CStation::ResetStatics();
}
BENCHMARK(StationFrames)
    ->ArgName("periscope0_bridge1_uzo2_book3")
    ->Arg(PERISCOPE)
    ->Arg(BRIDGE)
    ->Arg(UZO)
    ->Arg(BOOK)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The gun stations and the external camera over the convoy (goal 30 fps),
// damage control of a boat on fire (goal 60 fps): 0 the deck gun with its
// telescope, 1 the 2 cm Flak, 2 the external camera on the leading steamer,
// 3 damage control.
enum GunKind { DECK_GUN, FLAK, EXTERNAL, DAMAGE };

// Follows the same course as StationFrames, but prepares the boat for each station first: weapons,
// crew or fire are set up before the station that shows them is built.
void GunStationFrames(benchmark::State& state)
{
    kvtest::BenchDesk desk(state, "station_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    engine->SetBatchFlag(false);
    CStation::ResetStatics();
    {
        const GunKind kind = static_cast<GunKind>(state.range(0));
        Battle battle(kind == DAMAGE ? 30.0f : 0.0f);
        // Damage control runs with the boat 30 m down; for the other kinds it lies at depth 0, and
        // the flag tells the physics object so.
        if (kind != DAMAGE)
            battle.boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
        for (SContact* c : battle.contacts)
            c->m_uFlags |= CONTACT_TYPE_KNOWN;
        CStation* station = nullptr;
        RScene* scene = &battle.view.Scene();
        RViewport* viewport = &battle.view.Viewport();
        RCamera* camera = &battle.view.Camera();
        // The guns take a heading relative to the boat, so the boat's own heading is subtracted: a
        // bearing of 1.2 on a heading of 0.2 gives 1.0. The Battle must exist by now, as it
        // creates g_pSubControl.
        const float ahead = battle.BearingToLeader() - g_pSubControl->GetHeading();
        switch (kind) {
        case DECK_GUN: {
            CDeckGun::c_fHeading = ahead;
            auto* gun = new CDeckGun(scene, viewport, camera);
            gun->m_pViewList = &battle.passes;
            station = gun;
            break;
        }
        case FLAK: {
            auto* weapon = new SWeapon(31, battle.boat);
            battle.boat->AddSystem(weapon);
            weapon->m_fFiringRate = 8.0f;
            // The old count picks the free slot and is raised in the same step, so a first gun
            // lands in slot 0 and leaves the count at 1. Weapon and node are filled in before the
            // station is built.
            CSubControl::SMachineGun& mount = g_pSubControl->m_aMGs[g_pSubControl->m_nMGCnt++];
            mount.pWeapon = weapon;
            mount.pNode = battle.hull->FindObject("Aa1");
            auto* guns = new CMachineGun(scene, viewport, camera);
            guns->m_pViewList = &battle.passes;
            guns->m_fYaw = ahead;
            station = guns;
            break;
        }
        case EXTERNAL:
            station = new CExternal(scene, viewport, camera);
            break;
        case DAMAGE:
            // Complement and present crew are set alike, so the boat starts with all 44 men.
            battle.boat->m_nCrewComplement = battle.boat->m_nCrew = 44;
            battle.boat->m_fFireRate = 0.04f;
            station = new CDamage(scene, viewport, camera);
            break;
        }
        station->m_bNoSlidingPanels = true;
        if (station->Create(nullptr)) {
            // The key goes to an opened station and only once, ahead of the loop, so handling it
            // is not part of the frame time.
            if (kind == EXTERNAL)
                station->DoKeyDown(52, false, false);
            for (auto _ : state)
                battle.Frame(*station, kind != DAMAGE);
            station->Close();
        } else {
            state.SkipWithError("the station did not open");
        }
        delete station;
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    // Headings and other static state are put back even when the station did not open.
    CDeckGun::ResetStatics();
    CExternal::ResetStatics();
    CMachineGun::ResetStatics();
    RObject::c_fLODScale = 1.0f;
    CStation::ResetStatics();
}
BENCHMARK(GunStationFrames)
    ->ArgName("deckgun0_flak1_external2_damage3")
    ->Arg(DECK_GUN)
    ->Arg(FLAK)
    ->Arg(EXTERNAL)
    ->Arg(DAMAGE)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The torpedo stations: 0 the director, 1 the torpedo room's tubes, 2 its
// stores.
void TorpedoStationFrames(benchmark::State& state)
{
    // Measures the torpedo director and the torpedo room on the bundled mission's boat. There is
    // no 3D scene, so the stations get null for scene and viewport, and a frame consists of the
    // interface's background and foreground alone.
    kvtest::BenchDesk desk(state, "station_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    RegisterStations();
    CStation::ResetStatics();
    CTdcShared::ResetStatics();
    kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
    // A mission that failed to load and one without a player unit both end in the error branch
    // below.
    SUnit* boat = world != nullptr ? world->GetPlayerUnit() : nullptr;
    if (boat != nullptr) {
        CSoundCtl sound;
        // The global points at a local object, so it has to be cleared before this block ends.
        g_pSoundCtl = &sound;
        g_pSubControl = new CSubControl(boat, nullptr);
        g_pSubControl->SetupTubes();
        g_pSubControl->m_nTimeCompression = 1;
        // A torpedo in the water, so that the director's timer hand turns.
        CSubControl::STorpTrack& track = g_pSubControl->m_aTracks[g_pSubControl->m_nTracks++];
        // The slot is reset to default values first, so nothing but the run time set next differs
        // from a fresh track.
        track = CSubControl::STorpTrack();
        track.fRunTime = 300.0f;
        RCamera camera;
        const int32_t kind = static_cast<int32_t>(state.range(0));
        CStation* station = nullptr;
        if (kind == 0)
            station = new CTorpedo(CTorpedo::View(), nullptr, nullptr, &camera);
        else
            station = new CTorpedoLoad(CTorpedoLoad::View(), nullptr, nullptr, &camera);
        station->m_bNoSlidingPanels = true;
        if (station->Create(nullptr)) {
            // Tubes and stores are pages of the same station, so the cast holds for kind 2. The
            // page is switched after Create and outside the timed loop.
            if (kind == 2)
                static_cast<CTorpedoLoad*>(station)->SwitchPage(2);
            for (auto _ : state) {
                // The mission clock moves a fixed 1/30 s a frame whatever the real frame time: 90
                // frames are 3 s of mission.
                world->m_dClock += 1.0 / 30.0;
                IHandler::DispatchMessages();
                station->DoUpdate();
                engine->BeginFrame(nullptr);
                g_pCmpsitr->DrawBackground();
                g_pCmpsitr->DrawForeground();
                engine->EndFrame();
            }
            station->Close();
        } else {
            state.SkipWithError("the station did not open");
        }
        // The station goes first, then the boat control, and the sound control last, when the
        // block ends.
        delete station;
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    } else {
        state.SkipWithError("the bundled mission did not load");
    }
    CStation::ResetStatics();
    CTorpedo::ResetStatics();
    CTorpedoLoad::ResetStatics();
    // The mission is released here also when it loaded without a player unit.
    if (world != nullptr)
        kvtest::ReleaseMission(world);
}
BENCHMARK(TorpedoStationFrames)
    ->ArgName("director0_tubes1_stores2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The unit information panel turning its boat: the picture drawn into its
// image, then the screen composed with the panel over it.
void InfoPanelFrames(benchmark::State& state)
{
    kvtest::BenchDesk desk(state, "station_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    RegisterStations();
    CStation::ResetStatics();
    CSlidingInfo::ResetStatics();
    {
        CSlidingInfo panel;
        // Both checks are needed: a panel may open and still have no model to turn, and then there
        // would be no picture to measure.
        if (panel.Create(nullptr) && panel.Model() != nullptr) {
            panel.Show(true);
            int32_t heading = panel.m_nHeading;
            for (auto _ : state) {
                // The heading is raised before use, so even the first frame differs from the one
                // the panel started with and every frame has a turned boat to draw.
                panel.SetHeading(++heading);
                // The model's picture is finished before BeginFrame, since the foreground drawn
                // below shows the panel with it.
                panel.Render();
                engine->BeginFrame(nullptr);
                g_pCmpsitr->DrawBackground();
                g_pCmpsitr->DrawForeground();
                engine->EndFrame();
            }
            state.counters["fps"]
                = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        } else {
            state.SkipWithError("the panel did not open on a model");
        }
        // Close is reached on both branches, also after a failed Create.
        panel.Close();
    }
    CStation::ResetStatics();
    CSlidingInfo::ResetStatics();
}
BENCHMARK(InfoPanelFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
