// The world's per-step work with a full unit table (256 units): the
// collision pass over every pair of bodies, the proximity pass of a group,
// and a whole base step of steering bodies with collisions and the event
// queue. Figures are passes (or steps) per second of wall time.
#include <benchmark/benchmark.h>

#include "ai/AIFactory.h"
#include "engine/PClock.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int UNITS = WORLD_UNIT_MAX;
const float c_fTwoPi = 6.2831853f;

// The engine world with the WWII layer's readers left out.
class BenchWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactory* CreateAIFactory() override { return new AIFactory(); }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
    void SetNow(double t) { m_dClock = t; }
};

// A vessel hull: a box, neutral buoyancy, collisions answered with the
// impulse response and reported to the unit.
class BenchHull : public SObject
{
public:
    BenchHull(SUnit* unit)
        : SObject(unit, "hull")
    {
        SetFlags(OBJ_FLAG_BOX);
    }
    void ApplyForces(float dt) override
    {
        SObject::ApplyForces(dt);
        m_vForce.y -= m_fMass * g_fGravity;
    }
    void OnCollision(SCollisionData* data) override
    {
        ReportCollision(data);
        if (m_pUnit)
            m_pUnit->ApplyCollisionDamage(data);
    }
};

// 256 ships and submarines scattered over a 6 km square on random headings,
// half of them under full physics and half kinematic, all in one group.
struct Fleet
{
    Fleet()
    {
        ResetSideInfo();
        SeedRandom(12345);
        world = std::make_unique<BenchWorld>();
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        group = new SUnitGroup(1, "fleet", 1, 1, false);
        world->AddGroup(group);
        for (int i = 0; i < UNITS; ++i) {
            const bool dynamic = (i & 1) == 0;
            SUnit* u = new SUnit(dynamic ? UNIT_CAT_SHIP : UNIT_CAT_SUBMARINE, i + 1, "unit", "unit");
            BenchHull* hull = new BenchHull(u);
            u->SetPhysicsObject(hull);
            u->m_fMaxSpeed = 10.0f;
            u->m_fMaxYawRate = 0.05f;
            hull->SetMass(1.0e6f);
            hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
            hull->m_fForwardDrag = 5000.0f;
            hull->m_fLateralDrag = 50000.0f;
            u->SetFullPhysics(dynamic ? UNIT_CTRL_PHYSICS_FULL : UNIT_CTRL_PHYSICS_KINEMATIC);
            const float x = Random01() * 6000.0f - 3000.0f;
            const float z = Random01() * 6000.0f - 3000.0f;
            const float heading = Random01() * c_fTwoPi;
            hull->SetLocalPosition(RVector3(x, dynamic ? 0.0f : -20.0f, z));
            hull->SetOrientation(RVector3(0.0f, heading, 0.0f));
            RVector3 fwd;
            hull->GetForwardVector(fwd, false);
            hull->SetVelocity(fwd * 6.0f);
            hull->ComputeInertia();
            hull->UpdateGroundInfo();
            if (!dynamic) {
                SManeuver* planes = new SManeuver(17, u);
                planes->m_aControlRate[0] = 0.05f;
                planes->m_aControlRate[1] = 0.1f;
                u->AddSystem(planes);
            }
            SPropulsion* plant = new SPropulsion(1, u, 1);
            u->AddSystem(plant);
            plant->SetThrottle(0.6f);
            SWorld::AssignUnitToGroup(u, group, 1, i == 0);
            world->AddUnit(u);
            units.push_back(u);
        }
    }
    ~Fleet()
    {
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }

    static float Random01() { return (float)GetRandom() / 32767.0f; }

    // New orders now and then: a fresh heading, and for the boats a depth.
    void Steer(int step)
    {
        for (int i = step % 16; i < UNITS; i += 16) {
            SObject* b = units[i]->GetPhysicsObject();
            b->SetHeadingHold(Random01() * c_fTwoPi, false);
            if (units[i]->GetCategory() == UNIT_CAT_SUBMARINE)
                units[i]->SetDepthHold(-10.0f - Random01() * 60.0f, false);
        }
    }

    // Every pair tested once, as the world's collision pass does.
    void CollisionPass()
    {
        for (int i = 0; i < UNITS; ++i)
            for (int j = i + 1; j < UNITS; ++j)
                units[i]->CheckCollision(units[j]);
    }

    std::unique_ptr<BenchWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
    SUnitGroup* group = nullptr;
    std::vector<SUnit*> units;
};

void SetRate(benchmark::State& state, const char* name)
{
    state.counters[name] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The pair pass alone over bodies that move on between passes.
void BM_CollisionPass(benchmark::State& state)
{
    Fleet fleet;
    double now = 0.0;
    const double dt = fleet.world->m_aPeriods[0];
    for (auto _ : state) {
        now += dt;
        fleet.world->SetNow(now);
        for (SUnit* u : fleet.units) {
            SObject* b = u->GetPhysicsObject();
            b->Translate(b->GetVelocity(false) * (float)dt);
        }
        fleet.CollisionPass();
        fleet.world->DispatchEvents();
    }
    SetRate(state, "passes/s");
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

// The group's proximity search from every unit's position shifted 1 km: the
// first member within 400 m, or a walk of the whole group.
void BM_ProximityPass(benchmark::State& state)
{
    Fleet fleet;
    int found = 0;
    for (auto _ : state) {
        for (SUnit* u : fleet.units) {
            RVector3 p = u->GetPhysicsObject()->GetWorldPosition();
            p.x += 1000.0f;
            SUnit* near = nullptr;
            found += fleet.world->FindGroupUnitInRange(fleet.group, p, near, 400.0f) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    SetRate(state, "passes/s");
}
BENCHMARK(BM_ProximityPass)->Unit(benchmark::kMicrosecond);

// One base step of the world: every body steered and stepped when due, the
// collision pass and the event queue.
void BM_WorldStep(benchmark::State& state)
{
    Fleet fleet;
    double now = 0.0;
    const double dt = fleet.world->m_aPeriods[0];
    int step = 0;
    for (auto _ : state) {
        now += dt;
        fleet.world->SetNow(now);
        if (step % 40 == 0)
            fleet.Steer(step / 40);
        ++step;
        for (SUnit* u : fleet.units)
            u->Step();
        fleet.CollisionPass();
        fleet.world->DispatchEvents();
    }
    SetRate(state, "steps/s");
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A convoy's plot tracking 100 ships, each seen by the convoy's 5 escorts:
// every pass files one fresh report per contact (a range and bearing from
// one escort in turn), runs the plot's periodic update (report ageing,
// decay, own forces) and rebuilds every contact's area of uncertainty from
// its 5 reports.
struct PlotScene
{
    static constexpr int TARGETS = 100;
    static constexpr int ESCORTS = 5;

    PlotScene()
    {
        ResetSideInfo();
        SeedRandom(777);
        world = std::make_unique<BenchWorld>();
        convoy = new SUnitGroup(1, "convoy", 1, 1, true);
        world->AddGroup(convoy);
        plot = convoy->GetPlot();
        for (int i = 0; i < ESCORTS; ++i) {
            SUnit* u = MakeUnit(1 + i, 1, RVector3(2000.0f * i - 4000.0f, 0.0f, 0.0f));
            convoy->AddUnit(u, false);
        }
        for (int i = 0; i < TARGETS; ++i) {
            const float a = c_fTwoPi * i / TARGETS;
            targets.push_back(
                MakeUnit(100 + i, 2, RVector3(20000.0f * std::sin(a), 0.0f, 20000.0f * std::cos(a))));
        }
        now = 100.0;
        world->SetNow(now);
        for (int k = 0; k < ESCORTS; ++k)
            for (int i = 0; i < TARGETS; ++i)
                File(i, k);
    }
    ~PlotScene()
    {
        world.reset();
        ResetSideInfo();
    }
    SUnit* MakeUnit(int32_t id, int32_t side, const RVector3& at)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, id, "ship", "ship");
        u->SetPhysicsObject(new SObject(u, "ship"));
        u->SetSide(side);
        u->m_fMaxSpeed = 12.0f;
        u->m_fMaxYawRate = 0.03f;
        u->m_fAcceleration = 0.2f;
        u->GetPhysicsObject()->SetLocalPosition(at);
        world->AddUnit(u);
        return u;
    }
    // Escort k's radar report on target i.
    void File(int i, int k)
    {
        SUnit* target = targets[i];
        SContactReport* r = plot->GetReport(target->GetID(), 1 + k, 22);
        r->SetDetected(CONTACT_RANGE | CONTACT_BEARING | CONTACT_ALIGNMENT_KNOWN);
        r->m_fStrength = 0.6f + 0.08f * k;
        r->m_fRangeError = 800.0f + 200.0f * k;
        r->m_fBearingError = 0.05f + 0.02f * k;
        r->m_fHeightError = 10.0f;
        target->GetPhysicsObject()->GetGeoPosition(r->m_targetPos, true);
        world->FindUnit(1 + k)->GetPhysicsObject()->GetGeoPosition(r->m_observerPos, true);
        r->m_nObserverSystem = 3;
        plot->ProcessReport(r);
    }
    void Pass(int pass)
    {
        now += 1.0;
        world->SetNow(now);
        for (SUnit* t : targets) {
            SObject* b = t->GetPhysicsObject();
            b->Translate(RVector3(3.0f, 0.0f, 2.0f));
        }
        for (int i = 0; i < TARGETS; ++i)
            File(i, (i + pass) % ESCORTS);
        plot->Update(0.0f);
        for (SContact* c = plot->GetFirstContact(); c; c = c->m_pNext) {
            const SGeoPosition* area = nullptr;
            int count = 0;
            c->m_bAreaDirty = true;
            c->GetArea(&area, &count);
            vertices += count;
        }
    }

    std::unique_ptr<BenchWorld> world;
    SUnitGroup* convoy = nullptr;
    SPlot* plot = nullptr;
    std::vector<SUnit*> targets;
    double now = 0.0;
    long vertices = 0;
};

void BM_PlotUpdate(benchmark::State& state)
{
    PlotScene scene;
    int pass = 0;
    for (auto _ : state)
        scene.Pass(pass++);
    benchmark::DoNotOptimize(scene.vertices);
    state.counters["area vertices/pass"] = (double)scene.vertices / (double)(pass ? pass : 1);
    SetRate(state, "passes/s");
}
BENCHMARK(BM_PlotUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- Units in groups ---------------------------------------------------------

namespace {

// 256 units in 16 groups of 16 (ships and submarines, manned, with a plant
// and a rudder or planes, compartments and a lookout), the groups 30 km
// apart and half of them in group movement. One iteration is one base step
// of the tasks the groups run at their own rates, and of what the sensors
// ask of each unit: noise, exposure toward an observer, radar band, horizon
// and a terrain-mask probe now and then.
struct Flotillas
{
    static constexpr int GROUPS = 16;
    static constexpr int MEMBERS = UNITS / GROUPS;

    Flotillas()
    {
        ResetSideInfo();
        SeedRandom(777);
        world = std::make_unique<BenchWorld>();
        world->m_nFlags |= 0x10;
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        for (int g = 0; g < GROUPS; ++g) {
            SUnitGroup* group = new SUnitGroup(g + 1, "flotilla", 1 + (g & 1), 1 + (g & 1), false);
            world->AddGroup(group);
            groups.push_back(group);
            const float gx = (float)(g % 4) * 30000.0f;
            const float gz = (float)(g / 4) * 30000.0f;
            for (int m = 0; m < MEMBERS; ++m) {
                const int id = g * MEMBERS + m + 1;
                const bool boat = (m % 4) == 3;
                SUnit* u = new SUnit(boat ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, id, "unit", "unit");
                BenchHull* hull = new BenchHull(u);
                u->SetPhysicsObject(hull);
                u->m_fMaxSpeed = 9.0f;
                u->m_nCrewComplement = u->m_nCrew = 60;
                hull->SetMass((boat ? 770.0f : 1500.0f + 200.0f * (float)m) * 907.2f);
                hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
                hull->m_fForwardDrag = 5000.0f;
                hull->SetLocalPosition(RVector3(
                    gx + (float)(m % 4) * 600.0f, boat ? -30.0f : 0.0f, gz + (float)(m / 4) * 600.0f));
                hull->SetGroundElevation(-3000.0f);
                SPropulsion* plant = new SPropulsion(boat ? PROP_TYPE_DIESEL_ELECTRIC : 1, u, 2);
                u->AddSystem(plant);
                SManeuver* rudder = new SManeuver(boat ? 17 : 16, u);
                rudder->m_aControlRate[0] = 0.05f;
                u->AddSystem(rudder);
                for (int c = 0; c < 3; ++c)
                    u->AddSystem(new SCompartment(u));
                u->AddSystem(new SSensor(SENSOR_TYPE_LOOKOUT, u));
                u->SetSide(1 + (g & 1));
                u->Initialize();
                u->SetKinematicPhysics();
                plant->SetThrottle(0.5f);
                SWorld::AssignUnitToGroup(u, group, 1 + (g & 1), m == 0);
                world->AddUnit(u);
                units.push_back(u);
            }
            group->SetCourse(Random01() * c_fTwoPi);
            group->SetSpeed(5.0f);
        }
        world->SetNow(100.0);
        for (int g = 0; g < GROUPS; g += 2)
            groups[g]->SetGroupMovement(true);
    }
    ~Flotillas()
    {
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }
    static float Random01() { return (float)GetRandom() / 32767.0f; }

    void Step(int step, double now)
    {
        world->SetNow(now);
        for (SUnitGroup* g : groups) {
            g->StepEveryStep();
            g->CheckCollisions();
            if (step % 5 == 0)
                g->UpdateUnitsFast(0.125f);
            if (step % 20 == 0)
                g->UpdateSpeedLimit(0.5f);
            if (step % 40 == 0)
                g->UpdateEverySecond();
        }
        // What the sensors of the other groups ask of each unit.
        const RVector3 observer(50000.0f, 0.0f, 50000.0f);
        for (SUnit* u : units) {
            const RVector3 d = u->GetPhysicsObject()->GetLocalPosition() - observer;
            signature += u->GetNoiseLevel() + u->GetAspectExposure(d) + (float)u->GetRadarCrossSectionBand(d)
                + u->GetHorizonRange() * 1e-6f;
            if (step % 40 == u->GetID() % 40)
                signature += u->GetTerrainMaskRange(Random01() * c_fTwoPi, 20000.0f, 0.1f, 0.0f) * 1e-6f;
            if (step % 120 == u->GetID() % 120)
                u->UpdateFire(3.0f);
        }
        world->DispatchEvents();
    }

    std::unique_ptr<BenchWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
    std::vector<SUnitGroup*> groups;
    std::vector<SUnit*> units;
    float signature = 0.0f;
};

void BM_UnitsInGroups(benchmark::State& state)
{
    Flotillas fleet;
    const double dt = fleet.world->m_aPeriods[0];
    double now = 100.0;
    int step = 0;
    for (auto _ : state) {
        now += dt;
        fleet.Step(++step, now);
    }
    benchmark::DoNotOptimize(fleet.signature);
    SetRate(state, "steps/s");
    state.counters["ns/unit-step"] = benchmark::Counter(
        (double)state.iterations() * UNITS, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_UnitsInGroups)->Unit(benchmark::kMicrosecond);
