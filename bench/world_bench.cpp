// The world's per-step work with a full unit table (256 units): the
// collision pass over every pair of bodies, the proximity pass of a group,
// and a whole base step of steering bodies with collisions and the event
// queue. Figures are passes (or steps) per second of wall time.
#include <benchmark/benchmark.h>

#include "ai/AICommander.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIFactory.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIVessel.h"
#include "ai/AIVesselNavigator.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "support/BundledMission.h"
#include "support/ConvoyBattle.h"
#include "systems/SCommunication.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "systems/SDepthChargeObject.h"
#include "systems/SIntercept.h"
#include "systems/SManeuver.h"
#include "systems/SObjectShip.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SProjectile.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SSensorLookout.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "systems/SShellObject.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISShell.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISWeaponDepthCharge.h"
#include "wwii/WWIISWeaponTurret.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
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

// A pattern of ten depth charges going off at 50 m among 100 ships and
// boats within 3 km, each with a sonar: every blast tests every hull and
// deafens the sonars within 2 km. Reported as microseconds per detonation.
void BM_DepthChargePattern(benchmark::State& state)
{
    constexpr int c_nShips = 100;
    constexpr int c_nCharges = 10;
    ResetSideInfo();
    SeedRandom(4242);
    auto world = std::make_unique<BenchWorld>();
    world->m_nFlags |= 0x10;
    world->SetNow(100.0);
    SEnviroMgr enviro;
    g_pEnviroMgr = &enviro;
    std::vector<SUnit*> units;
    for (int i = 0; i < c_nShips; ++i) {
        const bool boat = i % 4 == 3;
        SUnit* u = new SUnit(boat ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, i + 1, "unit", "unit");
        BenchHull* hull = new BenchHull(u);
        u->SetPhysicsObject(hull);
        u->m_fDamageCapacity = 1.0e9f;
        u->m_nCrewComplement = u->m_nCrew = 100;
        hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
        hull->SetLocalPosition(RVector3(Fleet::Random01() * 3000.0f - 1500.0f, boat ? -50.0f : 0.0f,
            Fleet::Random01() * 3000.0f - 1500.0f));
        hull->SetOrientation(RVector3(0.0f, Fleet::Random01() * c_fTwoPi, 0.0f));
        SSensorSonar* sonar = new SSensorSonar(u);
        u->AddSystem(sonar);
        world->AddUnit(u);
        units.push_back(u);
    }
    WWIISWeaponDepthCharge* rack = new WWIISWeaponDepthCharge(units[0]);
    units[0]->AddSystem(rack);
    WWIISDepthCharge proto(9, 2, "Mk 9", "Mk 9", new SDepthChargeObject(154.0f, 6.0f), 26.0f, 69.0f, 4.4f);
    std::vector<WWIISDepthCharge*> pattern;
    int64_t detonations = 0;
    for (auto _ : state) {
        // Laid over a boat: astern of it and to both sides.
        const RVector3 centre
            = units[3 + 4 * (int)(detonations / c_nCharges % 25)]->GetPhysicsObject()->GetWorldPosition();
        for (int k = 0; k < c_nCharges; ++k) {
            WWIISDepthCharge* c = static_cast<WWIISDepthCharge*>(proto.Clone());
            c->m_pWeapon = rack;
            c->m_fFuseDepth = 50.0f;
            c->GetCharge()->SetLocalPosition(
                RVector3(centre.x + (float)(k % 2 ? 30 : -30), -50.0f, centre.z + 15.0f * (float)(k / 2)));
            c->Detonate();
            pattern.push_back(c);
        }
        world->DispatchEvents();
        for (WWIISDepthCharge* c : pattern)
            delete c;
        pattern.clear();
        detonations += c_nCharges;
    }
    state.counters["us/detonation"] = benchmark::Counter(
        (double)detonations / 1.0e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    world.reset();
    g_pEnviroMgr = nullptr;
    ResetSideInfo();
}
BENCHMARK(BM_DepthChargePattern)->Unit(benchmark::kMicrosecond);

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

// ---- Units with their machinery ------------------------------------------------

namespace {

// 256 units in 16 groups of 16 on the vessel bodies, each with its whole
// machinery: damage control first, six compartments, a rudder or the boat's
// planes and tanks, a plant with its fuel store (steam with four boilers,
// diesel or turbo-electric for the ships, diesel-electric with two battery
// banks and a snorkel for the boats), a radio, a bridge and, on ships, a deck.
// The first group is the player's, so its units also burn fuel and wear;
// enemy squadrons in sight keep every unit under its own simulation.
// One iteration is one world step at the given time compression (the step
// grows with it); the figure is simulated seconds per second of wall time.
struct MachineryFleet
{
    static constexpr int GROUPS = 16;
    static constexpr int MEMBERS = UNITS / GROUPS;

    explicit MachineryFleet(int compression)
    {
        ResetSideInfo();
        SeedRandom(4242);
        world = std::make_unique<BenchWorld>();
        world->m_nFlags |= 0x10;
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        for (int g = 0; g < GROUPS; ++g) {
            SUnitGroup* group = new SUnitGroup(g + 1, "squadron", 1 + (g & 1), 1 + (g & 1), false);
            world->AddGroup(group);
            if (g == 0)
                group->SetFlags(GROUP_FLAG_PLAYER);
            const float gx = (float)(g % 4) * 40000.0f;
            const float gz = (float)(g / 4) * 40000.0f;
            for (int m = 0; m < MEMBERS; ++m) {
                SUnit* u = m % 4 == 3 ? Boat(g * MEMBERS + m + 1) : Ship(g * MEMBERS + m + 1, m % 4);
                SObject* hull = u->GetPhysicsObject();
                hull->SetGroundElevation(-3000.0f);
                hull->SetLocalPosition(
                    RVector3(gx + (float)(m % 4) * 700.0f, 0.0f, gz + (float)(m / 4) * 700.0f));
                hull->SetOrientation(RVector3(0.0f, Random01() * c_fTwoPi, 0.0f));
                hull->ComputeInertia();
                u->ComputeFloodWater();
                u->SetSide(1 + (g & 1));
                u->Initialize();
                static_cast<SPropulsion*>(u->GetPropulsion())->SetThrottle(0.6f);
                SWorld::AssignUnitToGroup(u, group, 1 + (g & 1), m == 0);
                world->AddUnit(u);
                units.push_back(u);
            }
        }
        world->SetNow(100.0);
        world->SetTimeCompression(compression);
    }
    ~MachineryFleet()
    {
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }
    static float Random01() { return (float)GetRandom() / 32767.0f; }

    static void Crew(SUnit* u, int crew)
    {
        u->m_nCrewComplement = u->m_nCrew = crew;
        u->m_fMaxSpeed = 9.0f;
        u->AddSystem(new SDamageControl(u));
        for (int i = 0; i < 6; ++i) {
            SCompartment* c = new SCompartment(u);
            c->m_fFloorArea = 80.0f;
            c->m_uSection = (uint32_t)i;
            u->AddSystem(c);
        }
        // A sensor of no work of its own whose range puts the squadrons
        // within sight of each other, so that none moves as one point and
        // every unit runs its own machinery.
        SSensor* eyes = new SSensor(SENSOR_TYPE_PLAIN, u);
        eyes->m_fMaxRange = 200000.0f;
        u->AddSystem(eyes);
    }
    static void Fuel(SUnit* u, SPropulsion* plant, uint32_t kind)
    {
        plant->m_pFuelStore = new SPropFuelStore(kind, 500.0f, u);
        u->AddSystem(plant->m_pFuelStore);
        plant->m_fFuelRate = 0.005f;
        plant->m_fRangeSpeedFraction = 0.333f;
    }
    static SUnit* Ship(int id, int kind)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, id, "ship", "ship");
        u->m_uType = UNIT_CAT_SHIP;
        SObjectShip* hull = new SObjectShip(u, "hull");
        u->SetPhysicsObject(hull);
        hull->SetMass((1500.0f + 300.0f * (float)kind) * 907.2f);
        hull->SetBoundingBox(-6, -5, -55, 6, 14, 55);
        Crew(u, 120);
        u->AddSystem(new SManSeaRudder(u));
        SPropulsion* plant = nullptr;
        if (kind == 0) {
            SPropSeaSteam* steam = new SPropSeaSteam(u, 2);
            plant = steam;
            u->AddSystem(steam);
            Fuel(u, steam, FUEL_KIND_STEAM);
            SPropSeaBoiler* boilers = new SPropSeaBoiler(u, 4);
            u->AddSystem(boilers);
            for (int e = 0; e < 2; ++e)
                for (int b = 0; b < 4; ++b)
                    steam->AssignBoiler(e, b);
            for (int b = 0; b < 4; ++b)
                boilers->m_aTemperature[b] = 850.0f;
            steam->AssignBoilers(true);
        } else {
            plant = kind == 1 ? static_cast<SPropulsion*>(new SPropSeaDiesel(u, 2))
                              : static_cast<SPropulsion*>(new SPropSeaTurboElec(u, 2));
            u->AddSystem(plant);
            Fuel(u, plant, kind == 1 ? FUEL_KIND_DIESEL : FUEL_KIND_PLAIN);
        }
        u->AddSystem(new SCommunication(u));
        SBridge* bridge = new SBridge(u);
        u->AddSystem(bridge);
        bridge->Reset();
        u->AddSystem(new SDeck(u));
        return u;
    }
    static SUnit* Boat(int id)
    {
        SUnit* u = new SUnit(UNIT_CAT_SUBMARINE, id, "boat", "boat");
        u->m_uType = UNIT_CAT_SUBMARINE;
        SObjectSubmarine* hull = new SObjectSubmarine(u, "hull");
        u->SetPhysicsObject(hull);
        hull->SetMass(770.0f * 907.2f);
        hull->SetBoundingBox(-3, -4, -33, 3, 4, 33);
        Crew(u, 50);
        u->m_fCurMaxSpeed = 4.0f;
        u->m_fCurMaxRange = 160000.0f;
        u->AddSystem(new SManSubmarine(u));
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(u, 2);
        plant->SetFlags(SYSTEM_FLAG_SNORKEL);
        u->AddSystem(plant);
        Fuel(u, plant, FUEL_KIND_DIESEL);
        for (SPropFuelStore*& bank : plant->m_pBatteries) {
            bank = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, u);
            u->AddSystem(bank);
        }
        plant->m_fBatteryDrain = 0.002f;
        plant->m_fSubRangeSpeedFraction = 0.333f;
        plant->SetEngineMode(0, ENGINE_MODE_CHARGING);
        u->AddSystem(new SCommunication(u));
        SBridge* bridge = new SBridge(u);
        u->AddSystem(bridge);
        bridge->Reset();
        return u;
    }

    // New orders now and then: a fresh heading, and for the boats a depth
    // (half of them going down, the others coming up).
    void Steer(int round)
    {
        for (int i = round % 16; i < UNITS; i += 16) {
            SUnit* u = units[(size_t)i];
            u->GetPhysicsObject()->SetHeadingHold(Random01() * c_fTwoPi, false);
            if (u->GetCategory() == UNIT_CAT_SUBMARINE)
                u->SetDepthHold(round & 1 ? -40.0f : 0.0f, false);
        }
    }

    // One step of the world at its compression: the frame's share of the
    // clock, then the steps it covers.
    void Step()
    {
        const float step = world->GetTimeStep();
        world->AdvanceClockBy(step / world->m_fCompression * 1.0001f);
        world->RunSteps();
        world->DispatchEvents();
    }

    std::unique_ptr<BenchWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
    std::vector<SUnit*> units;
};

void BM_MachineryChains(benchmark::State& state)
{
    MachineryFleet fleet((int)state.range(0));
    const double start = fleet.world->GetTime();
    int step = 0;
    for (auto _ : state) {
        if (step % 40 == 0)
            fleet.Steer(step / 40);
        ++step;
        fleet.Step();
    }
    const double simulated = fleet.world->GetTime() - start;
    state.counters["sim-s/s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    SetRate(state, "steps/s");
}

} // namespace

BENCHMARK(BM_MachineryChains)->Arg(1)->Arg(64)->Arg(2048)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Sensors of a convoy battle ----------------------------------------------

namespace {

// 256 units in 16 groups of 16 on two sides, the groups 8 km apart on a 4 by
// 4 grid (so most units are within some sensor's reach of most others):
// ships with a lookout or a search radar, submarines at 30 m with a sonar.
// Every sensor sweeps when it is due at its own rate; one iteration is one
// world step of the given compression (0.025 s at 1, 51.2 s at 2048, when
// every sensor is due every step).
struct SensorBattle
{
    static constexpr int GROUPS = 16;
    static constexpr int MEMBERS = UNITS / GROUPS;

    explicit SensorBattle(int compression)
    {
        ResetSideInfo();
        SeedRandom(4242);
        world = std::make_unique<BenchWorld>();
        world->m_nCurCompression = compression;
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        for (int g = 0; g < GROUPS; ++g) {
            const int32_t side = 1 + (g & 1);
            SUnitGroup* group = new SUnitGroup(g + 1, "group", side, side, false);
            world->AddGroup(group);
            const float gx = (float)(g % 4) * 8000.0f;
            const float gz = (float)(g / 4) * 8000.0f;
            for (int m = 0; m < MEMBERS; ++m) {
                const int id = g * MEMBERS + m + 1;
                const int kind = id % 3;
                const bool boat = kind == 2;
                SUnit* u = new SUnit(boat ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, id, "unit", "unit");
                BenchHull* hull = new BenchHull(u);
                u->SetPhysicsObject(hull);
                u->m_nCrewComplement = u->m_nCrew = 60;
                hull->SetMass((boat ? 770.0f : 1500.0f) * 907.2f);
                hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
                hull->SetLocalPosition(RVector3(
                    gx + (float)(m % 4) * 500.0f, boat ? -30.0f : 0.0f, gz + (float)(m / 4) * 500.0f));
                hull->SetOrientation(RVector3(0.0f, Random01() * c_fTwoPi, 0.0f));
                RVector3 fwd;
                hull->GetForwardVector(fwd, false);
                hull->SetVelocity(fwd * (boat ? 3.0f : 5.0f));
                hull->SetGroundElevation(-3000.0f);
                SSensor* s = kind == 0 ? static_cast<SSensor*>(new SSensorLookout(u))
                    : kind == 1        ? static_cast<SSensor*>(new SSensorRadar(u))
                                       : static_cast<SSensor*>(new SSensorSonar(u));
                s->m_fCrewRating = 1.0f;
                s->Initialize(nullptr);
                u->AddSystem(s);
                sensors.push_back(s);
                u->SetSide(side);
                u->Initialize();
                u->SetKinematicPhysics();
                SWorld::AssignUnitToGroup(u, group, side, m == 0);
                world->AddUnit(u);
            }
        }
        now = 100.0;
        world->SetNow(now);
    }
    ~SensorBattle()
    {
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }
    static float Random01() { return (float)GetRandom() / 32767.0f; }

    void Step()
    {
        now += world->GetTimeStep();
        world->SetNow(now);
        for (SSensor* s : sensors) {
            if (!s->IsDue(now))
                continue;
            s->Update((float)(now - s->GetLastUpdate()));
            ++sweeps;
        }
    }

    std::unique_ptr<BenchWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
    std::vector<SSensor*> sensors;
    double now = 0.0;
    long sweeps = 0;
};

void BM_SensorSweeps(benchmark::State& state)
{
    SensorBattle battle((int)state.range(0));
    const double start = battle.now;
    for (auto _ : state)
        battle.Step();
    state.counters["sweeps/s"] = benchmark::Counter((double)battle.sweeps, benchmark::Counter::kIsRate);
    state.counters["sim s/real s"] = benchmark::Counter(battle.now - start, benchmark::Counter::kIsRate);
    SetRate(state, "steps/s");
}

} // namespace

BENCHMARK(BM_SensorSweeps)->Arg(1)->Arg(2048)->Unit(benchmark::kMillisecond);

// ---- Vessel crews in a gun and torpedo battle -------------------------------

namespace {

// A rack or thrower director that always has charges.
class BenchChargeDirector : public SWeaponDirector, public AIDepthChargeDirector
{
public:
    BenchChargeDirector(SUnit* unit, int32_t number)
        : SWeaponDirector(41, unit, number)
    {
    }
    int32_t CountChargesReady() override { return 20; }
    bool CanDrop(int32_t) override { return true; }
    void SetDepthSetting(float, float) override { }
    void DropCharges(int32_t, float) override { }
};

// A shell that its gun keeps in flight until it is done.
class BenchShell : public SProjectile
{
public:
    BenchShell()
        : SProjectile(4, 1)
    {
    }
    SProjectile* Clone() override { return new BenchShell(*this); }
    void OnLaunch() override
    {
        if (m_pWeapon)
            m_pWeapon->Launch(this);
        Finish();
    }
};

// Stands in for the group commanders above the captains: a captain that asks
// for an attack on a contact is given it as its target.
class BenchGroup : public AICommander
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id != AIMSG_ASW_REQUEST || !param)
            return;
        if (AITacBasicVessel* captain = dynamic_cast<AITacBasicVessel*>(reinterpret_cast<AIObject*>(sender)))
            captain->SetTargetById(reinterpret_cast<const AIContactNote*>(param)->aWords[2]);
    }
};

// 64 destroyers, two lines of 32 facing each other 6 km apart, every ship
// with its captain and the full crew its systems give: navigator, radar,
// sonar and radio operators, main, secondary and anti-aircraft gun
// directors, depth-charge racks and throwers, two torpedo mounts on the beams
// and the attack-list officer. Each plot holds the enemy line, known by type,
// so the captains' looks round the plot engage it. One iteration is one
// world step at the given compression; the time measured is the AI's alone
// (captains, navigators, officers and batteries), and the figure is AI
// milliseconds per simulated second.
struct VesselBattle
{
    static constexpr int SHIPS = 64;

    explicit VesselBattle(int compression)
    {
        ResetSideInfo();
        SeedRandom(777);
        world = std::make_unique<BenchWorld>();
        world->m_nFlags |= 0x10;
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        ap.m_aRange[0] = 12000.0f;
        ap.m_fSpeed = 800.0f;
        for (int i = 0; i < SHIPS; ++i) {
            const int32_t side = 1 + (i & 1);
            SUnit* u = Ship(i + 1, side, (float)(i / 2) * 400.0f, side == 1 ? 0.0f : 6000.0f);
            world->AddUnit(u);
            ships.push_back(u);
        }
        for (SUnit* u : ships)
            for (SUnit* other : ships)
                if (other->GetSide() != u->GetSide()) {
                    SContact* c = u->GetPlot()->AddContact(other);
                    c->m_estimate = other->GetPhysicsObject()->GetGeoPosition(true);
                    c->m_fClassConfidence = 1.0f;
                    c->m_uFlags |= CONTACT_RANGE;
                }
        for (SUnit* u : ships) {
            AIVessel* ai = new AIVessel();
            AITacBasicVessel* captain = new AITacBasicVessel();
            captains.push_back(captain);
            ai->m_pCmdr = captain;
            ai->Initialize(u, 1);
            u->SetAIObject(ai);
            captain->m_pCmdr = &group;
            AIOrderROE rules;
            captain->SetROE(&rules, false);
        }
        now = lastAI = 100.0;
        world->SetNow(now);
        world->SetTimeCompression(compression);
    }
    ~VesselBattle()
    {
        for (SUnit* u : ships)
            if (u->GetAIObject())
                u->GetAIObject()->m_pCmdr = nullptr;
        for (AITacBasicVessel* c : captains)
            delete c;
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }

    SUnit* Ship(int32_t id, int32_t side, float x, float z)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, id, "destroyer", "dd");
        u->m_uType = 0x405000;
        BenchHull* hull = new BenchHull(u);
        u->SetPhysicsObject(hull);
        u->m_nCrewComplement = u->m_nCrew = 200;
        u->m_fMaxSpeed = 15.0f;
        u->m_fMaxYawRate = 0.05f;
        hull->SetMass(1.5e6f);
        hull->SetBoundingBox(-5, -3, -55, 5, 10, 55);
        hull->SetLocalPosition(RVector3(x, 0.0f, z));
        hull->SetOrientation(RVector3(0.0f, side == 1 ? 0.0f : 3.1415926f, 0.0f));
        hull->SetGroundElevation(-3000.0f);
        hull->ComputeInertia();
        u->SetSide(side);
        u->SetKinematicPhysics();
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsion(1, u, 2));
        u->AddSystem(new SManeuver(1, u));
        for (uint32_t type : { 22u, 23u, 26u })
            u->AddSystem(new SSensor(type, u));
        u->AddSystem(new SCommunication(u));
        for (int32_t n = 1; n <= 5; ++n) {
            SWeaponDirector* d = n >= 4 ? static_cast<SWeaponDirector*>(new BenchChargeDirector(u, n))
                                        : new SWeaponDirector(43, u, n);
            u->AddSystem(d);
            if (n > 3)
                continue;
            SWeapon2* gun = new SWeapon2(31, u);
            gun->m_nNumGuns = 2;
            gun->AttachToNode(nullptr);
            gun->AddAmmoInfo(&ap, 100);
            for (SGunStateCell& g : gun->m_aGunStateCells) {
                g.m_nRounds = 1;
                g.m_fLoad = 1.0f;
                g.m_pLoaded = &ap;
                g.m_uAmmoId = ap.GetKey();
            }
            gun->m_nReadyGuns = gun->GetNumGuns();
            u->AddSystem(gun);
            d->AddWeapon(gun);
        }
        kvtest::BundledTubes(u, 1.5707964f);
        kvtest::BundledTubes(u, -1.5707964f);
        return u;
    }

    // One world step: the ships' bodies, directors and guns (the plots are
    // left as they are, as if the sensors kept every contact fresh), then,
    // when the AI period has come round (every step at high compression),
    // the AI pass, which alone is timed.
    double Step()
    {
        now += world->GetTimeStep();
        world->SetNow(now);
        const float dt = world->GetTimeStep();
        for (SUnit* u : ships) {
            u->Step();
            for (SSystem* d = u->m_pDirectors; d; d = d->GetNext())
                d->Update(dt);
            u->UpdateWeapons(dt);
        }
        const float aiDt = (float)(now - lastAI);
        if (aiDt < world->GetAIUpdateInterval())
            return 0.0;
        lastAI = now;
        const auto start = std::chrono::steady_clock::now();
        for (SUnit* u : ships)
            u->UpdateAI(aiDt);
        const auto end = std::chrono::steady_clock::now();
        ++passes;
        return std::chrono::duration<double>(end - start).count();
    }

    std::unique_ptr<BenchWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
    std::vector<SUnit*> ships;
    std::vector<AITacBasicVessel*> captains;
    BenchGroup group;
    BenchShell ap;
    double now = 0.0;
    double lastAI = 0.0;
    long passes = 0;
};

void BM_VesselCrews(benchmark::State& state)
{
    VesselBattle battle((int)state.range(0));
    const double start = battle.now;
    double aiSeconds = 0.0;
    for (auto _ : state) {
        const double t = battle.Step();
        aiSeconds += t;
        state.SetIterationTime(t);
    }
    const double simulated = battle.now - start;
    // How many main batteries the captains have on a target at the end.
    int engaged = 0;
    for (SUnit* u : battle.ships)
        if (AIVessel* ai = static_cast<AIVessel*>(u->GetAIObject()))
            engaged += ai->m_pMainDirectors && ai->m_pMainDirectors->GetOfficer(0)->GetTarget() ? 1 : 0;
    state.counters["engaged"] = benchmark::Counter((double)engaged);
    state.counters["AI ms/sim s"]
        = benchmark::Counter(simulated > 0.0 ? aiSeconds * 1000.0 / simulated : 0.0);
    state.counters["sim s/AI s"] = benchmark::Counter(aiSeconds > 0.0 ? simulated / aiSeconds : 0.0);
    state.counters["AI us/pass"]
        = benchmark::Counter(battle.passes > 0 ? aiSeconds * 1.0e6 / (double)battle.passes : 0.0);
}

} // namespace

BENCHMARK(BM_VesselCrews)->Arg(2048)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- Convoy battles with all their AI ---------------------------------------

namespace {

// A convoy battle as the scene tests build it (support/ConvoyBattle.h): 8
// merchants in four columns with 3 escorts, a pack of 3 submarines ahead of
// them and a flight of 2 dive bombers astern, every AI object made by the
// factory, the world stepped by its own frame loop at compression 2048. The
// argument is the number of such battles in the one world, far apart (4
// battles are 64 units, 16 are 256, the most a world holds); the rows show
// how the cost grows with the units. One iteration is one base step (51.2 s); the
// figures are simulated seconds per real second and the AI's share of the
// time. The debug log is off, as the sim runs a mission unless its settings
// ask for the log (KV_BENCH_LOG=1 keeps it on).
void RunConvoyBattle(benchmark::State& state, bool indexed)
{
    const bool logged = g_bLogEnabled;
    g_bLogEnabled = std::getenv("KV_BENCH_LOG") != nullptr;
    kvtest::ConvoyBattleSetup setup;
    setup.submarines = 3;
    setup.aircraft = 2;
    setup.compression = 2048;
    setup.battles = (int)state.range(0);
    kvtest::ConvoyBattle battle(setup);
    kvtest::BattleWorld& world = battle.World();
    world.SetUnitIndexUsed(indexed);
    const double start = battle.Now();
    const double aiStart = world.m_dAISeconds;
    double real = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        battle.Run(world.GetTimeStep());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        real += t;
        state.SetIterationTime(t);
    }
    const double simulated = battle.Now() - start;
    const double ai = world.m_dAISeconds - aiStart;
    state.counters["units"] = benchmark::Counter((double)battle.m_units.size());
    int crewed = 0;
    for (SUnit* u : battle.m_units)
        crewed += u->GetAIObject() ? 1 : 0;
    state.counters["with AI"] = benchmark::Counter((double)crewed);
    state.counters["sim s/real s"] = benchmark::Counter(real > 0.0 ? simulated / real : 0.0);
    state.counters["AI share"] = benchmark::Counter(real > 0.0 ? ai / real : 0.0);
    state.counters["AI ms/sim s"] = benchmark::Counter(simulated > 0.0 ? ai * 1000.0 / simulated : 0.0);
    g_bLogEnabled = logged;
}

void BM_ConvoyBattle(benchmark::State& state)
{
    RunConvoyBattle(state, true);
}

// The same battles with every scan walking the whole unit table, as the
// sensors did before the world kept its index of units: what the index saves.
void BM_ConvoyBattleWalked(benchmark::State& state)
{
    RunConvoyBattle(state, false);
}

// The end of a mission: the same battles, fought for a while so that every
// plot and every commander's picture holds its contacts, then the world
// deleted with all its groups, units and AI. Only the deletion is timed;
// the figure is milliseconds per world torn down.
void BM_ConvoyTeardown(benchmark::State& state)
{
    const bool logged = g_bLogEnabled;
    g_bLogEnabled = std::getenv("KV_BENCH_LOG") != nullptr;
    kvtest::ConvoyBattleSetup setup;
    setup.submarines = 3;
    setup.aircraft = 2;
    setup.compression = 2048;
    setup.battles = (int)state.range(0);
    double units = 0.0, contacts = 0.0, torn = 0.0;
    for (auto _ : state) {
        auto battle = std::make_unique<kvtest::ConvoyBattle>(setup);
        battle->Run(20.0 * battle->World().GetTimeStep());
        units = (double)battle->m_units.size();
        contacts = 0.0;
        for (SUnit* u : battle->m_units)
            if (SPlot* p = u->GetPlot())
                for (SContact* c = p->GetFirstContact(); c; c = c->m_pNext)
                    contacts += 1.0;
        const auto t0 = std::chrono::steady_clock::now();
        battle.reset();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        torn += t;
        state.SetIterationTime(t);
    }
    state.counters["units"] = benchmark::Counter(units);
    state.counters["plot contacts"] = benchmark::Counter(contacts);
    state.counters["ms/teardown"]
        = benchmark::Counter(state.iterations() > 0 ? torn * 1000.0 / (double)state.iterations() : 0.0);
    g_bLogEnabled = logged;
}

} // namespace

// The world holds at most 256 units, so 16 battles are the largest row.
BENCHMARK(BM_ConvoyBattle)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvoyBattleWalked)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvoyTeardown)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// Gunnery among 100 ships: each has eight anti-aircraft mounts bursting at
// ten aircraft overhead, judged by the hit model, and 50 of them keep a
// main-gun shell in flight at another ship 2-5 km off, fired again as soon
// as it is down. One step is a tenth of a second of every mount and every
// round. Figures: shell flights completed and world steps per real second.
void BM_ShellsAndBursts(benchmark::State& state)
{
    constexpr int c_nShips = 100;
    constexpr int c_nAircraft = 10;
    constexpr int c_nGunners = 50;
    constexpr int c_nFlakMounts = 8;
    constexpr float c_fStep = 0.1f;
    ResetSideInfo();
    SeedRandom(777);
    auto world = std::make_unique<BenchWorld>();
    world->m_nFlags |= 0x10;
    world->m_aPeriods[0] = c_fStep;
    world->SetNow(100.0);
    SEnviroMgr enviro;
    g_pEnviroMgr = &enviro;
    auto round = [](uint32_t type, float speed) {
        WWIISShell* s = new WWIISShell(type, 1, "round", "round", new SShellObject(5.0f, 0.05f));
        s->m_fSpeed = speed;
        s->m_aRange[SProjectile::RANGE_SURFACE] = 12000.0f;
        s->m_aRange[SProjectile::RANGE_AIR] = 4000.0f;
        s->m_fDamagePoints = 0.0f;
        s->GetBody()->SetGroundElevation(-5000.0f);
        return s;
    };
    std::unique_ptr<WWIISShell> he(round(3, 600.0f)), flak(round(2, 800.0f));
    auto mount = [](SUnit* u, int32_t gunClass, int guns, WWIISShell* r) {
        WWIISWeaponTurret* w = new WWIISWeaponTurret(u);
        w->m_nNumGuns = guns;
        w->AttachToNode(nullptr);
        w->m_nGunClass = gunClass;
        for (SGunStateCell& g : w->m_aGunStateCells) {
            g.m_nRounds = 1000000;
            g.m_fLoad = 1.0f;
            g.m_pLoaded = r;
            g.m_uAmmoId = r->GetKey();
        }
        w->m_nReadyGuns = guns;
        u->AddSystem(w);
        return w;
    };
    std::vector<SUnit*> ships, aircraft;
    std::vector<SPlot*> plots;
    for (int i = 0; i < c_nShips + c_nAircraft; ++i) {
        const bool plane = i >= c_nShips;
        SUnit* u = new SUnit(plane ? UNIT_CAT_AIRCRAFT : UNIT_CAT_SHIP, i + 1, "unit", "unit");
        BenchHull* hull = new BenchHull(u);
        u->SetPhysicsObject(hull);
        hull->SetBoundingBox(-6, -4, -50, 6, 10, 50);
        hull->SetGroundElevation(-5000.0f);
        hull->SetLocalPosition(RVector3(Fleet::Random01() * 6000.0f - 3000.0f, plane ? 800.0f : 0.0f,
            Fleet::Random01() * 6000.0f - 3000.0f));
        if (plane)
            hull->SetVelocity(RVector3(80.0f, 0.0f, 0.0f));
        hull->UpdateWorldPosition();
        u->SetSide(plane ? 2 : 1);
        u->m_nCrewComplement = u->m_nCrew = 50;
        u->m_fDamageCapacity = 1.0e9f;
        u->m_fRadarCrossSection = 3.0f;
        world->AddUnit(u);
        (plane ? aircraft : ships).push_back(u);
    }
    std::vector<WWIISWeaponTurret*> flakMounts, mainGuns;
    std::vector<SUnit*> gunTargets;
    for (int i = 0; i < c_nShips; ++i) {
        SUnit* u = ships[(size_t)i];
        SPlot* plot = new SPlot(u);
        u->AddSystem(plot);
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        for (int m = 0; m < c_nFlakMounts; ++m) {
            WWIISWeaponTurret* w = mount(u, GUN_CLASS_ANTIAIRCRAFT, 2, flak.get());
            w->m_fFiringRate = 8.0f;
            w->SetTarget(plot->AddContact(aircraft[(size_t)((i + m) % c_nAircraft)]));
            flakMounts.push_back(w);
        }
        if (i < c_nGunners) {
            mainGuns.push_back(mount(u, GUN_CLASS_MAIN, 1, he.get()));
            // A ship 2-5 km off.
            SUnit* target = nullptr;
            for (int k = 1; k < c_nShips && !target; ++k) {
                SUnit* t = ships[(size_t)((i + k * 7) % c_nShips)];
                const RVector3 d
                    = t->GetPhysicsObject()->GetLocalPosition() - u->GetPhysicsObject()->GetLocalPosition();
                const float r = std::sqrt(d.x * d.x + d.z * d.z);
                if (r > 2000.0f && r < 5000.0f)
                    target = t;
            }
            gunTargets.push_back(target ? target : ships[(size_t)((i + 1) % c_nShips)]);
        }
    }
    auto fire = [&](size_t k) {
        WWIISWeaponTurret* w = mainGuns[k];
        const RVector3 d = gunTargets[k]->GetPhysicsObject()->GetLocalPosition()
            - w->GetUnit()->GetPhysicsObject()->GetLocalPosition();
        float train = 0.0f, elevation = 0.0f, time = 0.0f;
        if (!SolveBallisticIntercept(std::sqrt(d.x * d.x + d.z * d.z), 0.0f, std::atan2(d.x, d.z), 0.0f, 0.0f,
                he->m_fSpeed, &train, &elevation, &time))
            elevation = 0.1f;
        w->DriveTrain(train);
        w->DriveElevation(elevation);
        w->m_nFiringGun = 0;
        w->FireRound();
    };
    int64_t flights = 0, steps = 0;
    double flown = 0.0;
    std::vector<double> firedAt(mainGuns.size(), world->m_dClock);
    for (size_t k = 0; k < mainGuns.size(); ++k)
        fire(k);
    for (auto _ : state) {
        world->SetNow(world->m_dClock + c_fStep);
        for (WWIISWeaponTurret* w : flakMounts)
            w->FireBurst();
        for (size_t k = 0; k < mainGuns.size(); ++k) {
            WWIISWeaponTurret* w = mainGuns[k];
            w->UpdateProjectiles();
            SProjectile* last = w->GetLastProjectile();
            if (!last || last->IsFinished()) {
                ++flights;
                flown += world->m_dClock - firedAt[k];
                firedAt[k] = world->m_dClock;
                fire(k);
            }
            w->Update(c_fStep);
        }
        for (SUnit* a : aircraft) {
            SObject* body = a->GetPhysicsObject();
            RVector3 at = body->GetLocalPosition();
            at.x += 80.0f * c_fStep;
            if (at.x > 3000.0f)
                at.x -= 6000.0f;
            body->SetLocalPosition(at);
        }
        ++steps;
    }
    state.counters["shell flights/s"] = benchmark::Counter((double)flights, benchmark::Counter::kIsRate);
    state.counters["steps/s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
    uint32_t bursts = 0;
    for (WWIISWeaponTurret* w : flakMounts)
        bursts += w->m_uShotsFired;
    state.counters["flak rounds"] = bursts;
    uint32_t hits = 0;
    for (WWIISWeaponTurret* w : mainGuns)
        hits += w->m_uHitCount;
    // So close together, most shells meet a ship before their target.
    state.counters["hit share"] = flights > 0 ? (double)hits / (double)flights : 0.0;
    state.counters["mean flight s"] = flights > 0 ? flown / (double)flights : 0.0;
    world.reset();
    g_pEnviroMgr = nullptr;
    ResetSideInfo();
}
BENCHMARK(BM_ShellsAndBursts)->Unit(benchmark::kMicrosecond);

// Resident memory of the process now and at its peak, kilobytes.
double ResidentKilobytes()
{
    double kb = 0.0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kb = std::atof(line + 6);
        std::fclose(f);
    }
    return kb;
}

double PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss;
}

// The bundled convoy mission loaded from the staged tree as the game loads
// it: the scenario, every unit from its definition and system files with
// its model, and the AI. Figures are milliseconds per load and the memory
// the loaded mission holds.
void BM_ConvoyMissionLoad(benchmark::State& state)
{
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    const double before = ResidentKilobytes();
    double loaded = 0.0;
    int units = 0;
    for (auto _ : state) {
        kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
        if (!world) {
            state.SkipWithError("the convoy mission did not load");
            return;
        }
        state.PauseTiming();
        units = world->GetUnitCount();
        loaded = ResidentKilobytes();
        kvtest::ReleaseMission(world);
        state.ResumeTiming();
    }
    state.counters["units"] = units;
    state.counters["RSS MB"] = loaded / 1024.0;
    state.counters["mission MB"] = (loaded - before) / 1024.0;
    state.counters["peak MB"] = PeakKilobytes() / 1024.0;
}
BENCHMARK(BM_ConvoyMissionLoad)->Unit(benchmark::kMillisecond);

// The mission's first hour at compression 2048, through the world's own
// frame loop: simulated seconds per real second (the game asks for at
// least the compression).
void BM_ConvoyMissionHour(benchmark::State& state)
{
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    double simulated = 0.0, real = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
        if (!world) {
            state.SkipWithError("the convoy mission did not load");
            return;
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        kvtest::RunWorld(*world, 3600.0f, 2048);
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += 3600.0;
        state.PauseTiming();
        state.counters["units"] = world->GetUnitCount();
        kvtest::ReleaseMission(world);
        state.ResumeTiming();
    }
    state.counters["sim s/real s"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["RSS MB"] = ResidentKilobytes() / 1024.0;
}
BENCHMARK(BM_ConvoyMissionHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// The convoy mission at compression 2048 with that many torpedoes running
// at once: each G7e leaves the U-boat on its own course away from the
// convoy and, when its 5,000 m are run, another takes its place. Figures:
// simulated seconds per real second and torpedo runs completed per real
// second; the cost of the torpedoes is the difference from the run with
// none.
void BM_ConvoyTorpedoes(benchmark::State& state)
{
    const int running = (int)state.range(0);
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    kvtest::BundledWorld* world = kvtest::LoadConvoyMission(1943);
    if (!world) {
        state.SkipWithError("the convoy mission did not load");
        return;
    }
    SUnit* boat = nullptr;
    for (int i = 0; i < world->GetUnitCount() && !boat; ++i)
        if (world->GetUnit(i)->GetCategory() == UNIT_CAT_SUBMARINE)
            boat = world->GetUnit(i);
    SWeapon* tubes = nullptr;
    for (SSystem* s = boat ? boat->m_pWeapons : nullptr; s && !tubes; s = s->GetNext())
        if (s->GetType() == 32)
            tubes = static_cast<SWeapon*>(s);
    WWIISTorpedo* g7e = dynamic_cast<WWIISTorpedo*>(world->FindAmmoProto((6u << 16) + 2u));
    if (!tubes || !g7e) {
        kvtest::ReleaseMission(world);
        state.SkipWithError("the boat has no tubes or the mission no G7e");
        return;
    }
    // The running torpedoes by their units' ids: the tubes own a torpedo in
    // flight and let it go once done, when its unit leaves the world.
    std::vector<int32_t> shots;
    int64_t completed = 0, fired = 0;
    auto launch = [&]() {
        WWIISTorpedo* shot = static_cast<WWIISTorpedo*>(g7e->Clone());
        shot->m_pWeapon = tubes;
        shot->m_fRunRange = 5000.0f;
        if (STorpedoSettings* settings = tubes->GetTorpedoSettings()) {
            // Fanned over the eastern half, away from the convoy.
            settings->fGyro = 0.5f + 2.1f * (float)(fired % 10) / 10.0f;
            settings->fSpeed = shot->GetOrdnance()->GetSpeed(0);
            settings->fSpread = 0.0f;
        }
        ++fired;
        const int32_t id = shot->GetOrdnance()->GetID();
        if (shot->Fire())
            return id;
        delete shot;
        return (int32_t)-1;
    };
    double simulated = 0.0, real = 0.0;
    for (auto _ : state) {
        for (size_t k = 0; k < shots.size();)
            if (!world->FindUnit(shots[k])) {
                ++completed;
                shots.erase(shots.begin() + (long)k);
            } else {
                ++k;
            }
        while ((int)shots.size() < running) {
            const int32_t id = launch();
            if (id < 0)
                break;
            shots.push_back(id);
        }
        const auto t0 = std::chrono::steady_clock::now();
        kvtest::RunWorld(*world, 60.0f, 2048);
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += 60.0;
    }
    state.counters["sim s/real s"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["runs/real s"] = real > 0.0 ? (double)completed / real : 0.0;
    state.counters["running"] = running;
    kvtest::ReleaseMission(world);
}
BENCHMARK(BM_ConvoyTorpedoes)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(40);

// The convoy mission at compression 2048 while an escort fights: the U-boat
// lies stopped on the surface 4 km on the Buckley's beam and the escort's
// gun officer engages it with its 3"/50s. Figures: simulated seconds per
// real second over ten minutes of the fight, and the rounds fired.
void BM_ConvoyEscortAttack(benchmark::State& state)
{
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    double simulated = 0.0, real = 0.0;
    uint32_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
        if (!world) {
            state.SkipWithError("the convoy mission did not load");
            return;
        }
        SUnit *escort = nullptr, *boat = nullptr;
        for (int i = 0; i < world->GetUnitCount(); ++i) {
            SUnit* u = world->GetUnit(i);
            if (!escort && std::strcmp(u->m_szClass, "Buckley DE") == 0)
                escort = u;
            if (!boat && std::strcmp(u->m_szClass, "Type VIIC") == 0)
                boat = u;
        }
        AIVessel* crew = escort ? dynamic_cast<AIVessel*>(escort->GetAIObject()) : nullptr;
        if (!boat || !crew || !crew->m_pMainDirectors) {
            kvtest::ReleaseMission(world);
            state.SkipWithError("no Buckley with its gun crew, or no U-boat");
            return;
        }
        SObject* own = escort->GetPhysicsObject();
        RVector3 side;
        own->GetSideVector(side, true);
        side.y = 0.0f;
        const RVector3 at = own->GetWorldPosition() + side * (4000.0f / (float)side.Length());
        SObject* hull = boat->GetPhysicsObject();
        hull->SetLocalPosition(RVector3(at.x, 0.0f, at.z));
        hull->SetVelocity(RVector3());
        boat->SetThrottle(0.0f);
        boat->SetDepthHold(0.0f, true);
        kvtest::RunWorld(*world, 2.0f, 1);
        SPlot* plot = escort->GetPlot();
        SContact* contact = plot ? plot->FindContactForUnit(boat) : nullptr;
        if (!contact && plot)
            contact = plot->AddContact(boat);
        if (contact)
            crew->m_pMainDirectors->Engage(contact, BATTERY_SCOPE_ALL, OFFICER_WEAPONS_FREE, 0.0f);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        kvtest::RunWorld(*world, 600.0f, 2048);
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        simulated += 600.0;
        state.PauseTiming();
        for (SSystem* s = escort->m_pWeapons; s; s = s->GetNext())
            if (WWIISWeaponTurret* w = dynamic_cast<WWIISWeaponTurret*>(s))
                rounds += w->m_uShotsFired;
        kvtest::ReleaseMission(world);
        state.ResumeTiming();
    }
    state.counters["sim s/real s"] = real > 0.0 ? simulated / real : 0.0;
    state.counters["rounds fired"] = rounds;
}
BENCHMARK(BM_ConvoyEscortAttack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
