#pragma once

// A convoy battle in a world of its own, stepped by the world's own frame
// loop: a side of merchants in columns (one merchant division each) with a
// division of escorts, under a convoy commander, on a route of way points;
// optionally a pack of submarines and a flight of aircraft of the other
// side. Every unit has a real body and the systems its crew is made from
// (plant, rudder and planes, lookouts, radar and sonar, gun and depth-charge
// directors, torpedo tubes), and every AI object is made by the AI factory:
// the unit AIs by type, the group commanders by group and unit kind, and the
// side commanders. The escorts' depth charges are the Buckley's, read from
// the bundled files. Scene tests and the world benchmark share it, so it uses
// no test framework.

#include "ai/AICommander.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIFactory.h"
#include "ai/AIGroupCmdr.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISideCommander.h"
#include "ai/AITorpedoOfficer.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/BundledMission.h"
#include "support/BundledWeapons.h"
#include "support/TestWorld.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SProjectile.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropulsionAir.h"
#include "systems/SPropulsionSea.h"
#include "systems/SSensorLookout.h"
#include "systems/SSensorRadar.h"
#include "systems/SSensorSonar.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISDirectorTurret.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISWeaponBomb.h"
#include "wwii/WWIISWeaponDepthCharge.h"
#include "wwii/WWIISWeaponTorpedo.h"
#include "wwii/WWIISWeaponTurret.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// The war layer's world (its factories make the units loaded from the
// game's files), timing its AI passes.
class BattleWorld : public BundledWorld
{
public:
    // Moves the simulation clock to t (no frame stepping).
    void SetNow(double t)
    {
        m_dClock = t;
        m_fAccumulator = 0.0f;
    }
    void UpdateAI() override
    {
        const auto start = std::chrono::steady_clock::now();
        BundledWorld::UpdateAI();
        m_dAISeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++m_nAIPasses;
    }
    double m_dAISeconds = 0.0;
    long m_nAIPasses = 0;
};

struct ConvoyBattleSetup
{
    int merchants = 8;
    int columns = 4; // merchant divisions, one column each
    int escorts = 3;
    int submarines = 0;
    int aircraft = 0;
    float spacing = 600.0f; // between columns and between ships of a column
    float heading = 0.0f; // of the first leg, radians from north
    float legLength = 30000.0f; // m
    float legTurn = 0.5235988f; // each later leg turns this far to starboard
    int legs = 3;
    float subRange = 12000.0f; // the boats' line ahead of the convoy
    float aircraftRange = 15000.0f; // the aircraft's start, astern
    float aircraftHeight = 3000.0f;
    // The aircraft fly on airframes of their own that follow the pilots'
    // holds, and carry bombs.
    bool flownAircraft = false;
    // The pack keeps a plot that its boats share while on the surface or at
    // periscope depth (deeper down each keeps its own).
    bool packPlot = false;
    // The boats' hulls are divided into compartments and trimmed, so that
    // they dive and surface on their ballast.
    bool divingBoats = false;
    int compression = 32;
    // The scenes play one draw of chance: one under which the boat of the
    // torpedo scene stays unseen until its hit and the hunts go round as
    // their tests tell. A change in the draws the units make (a sensor's
    // start, an update's phase) may call for another.
    uint32_t seed = 28;
    // Convoy battles in the one world, each its own convoy, pack and flight,
    // so far apart that none meets another.
    int battles = 1;
    float battleSpacing = 400000.0f;
    // The sides' doctrines from the game's data (the merchants', the
    // escorts' and the U-boats'); without them the side commanders answer no
    // situation.
    bool doctrines = false;
    // The boats' depth (0 on the surface) and their lateral spacing.
    float subDepth = 0.0f;
    float subSpacing = 3000.0f;
};

class ConvoyBattle
{
public:
    static constexpr int32_t ALLIES = 1;
    static constexpr int32_t AXIS = 2;
    // The escorts' side: allied, with a doctrine of its own.
    static constexpr int32_t ESCORTS = 3;
    static constexpr float ARRIVAL_RADIUS = 500.0f;

    explicit ConvoyBattle(const ConvoyBattleSetup& setup = ConvoyBattleSetup())
        : m_setup(setup)
    {
        ResetSideInfo();
        SeedRandom(setup.seed);
        m_world.reset(new BattleWorld());
        m_world->m_nFlags |= 0x10;
        m_enviro.reset(new SEnviroMgr());
        g_pEnviroMgr = m_enviro.get();
        m_world->SetNow(m_now);
        m_world->SetTimeCompression(setup.compression);
        g_aSideInfo[ESCORTS].nAlignment = g_aSideInfo[ESCORTS].nFriendlyAlignment = ALLIES;
        const char* doctrines[] = { nullptr, "AlliedMerchants", "GermanUBoats", "AlliedEscorts" };
        for (int32_t side : { ALLIES, AXIS, ESCORTS }) {
            g_aSideInfo[side].pCommander = m_factory.CreateSideCommander(nullptr, nullptr, side);
            if (setup.doctrines)
                LoadDoctrine(g_aSideInfo[side].pCommander, doctrines[side]);
        }

        // Several battles lie on a square grid, each out of the others' reach.
        const int battles = setup.battles < 1 ? 1 : setup.battles;
        const int across = (int)std::ceil(std::sqrt((double)battles));
        for (int k = 0; k < battles; ++k) {
            m_origin = RVector3(
                (float)(k % across) * setup.battleSpacing, 0.0f, (float)(k / across) * setup.battleSpacing);
            BuildConvoy();
            if (setup.submarines > 0)
                BuildPack();
            if (setup.aircraft > 0)
                BuildFlight();
        }
        for (SUnit* u : m_units)
            m_factory.CreateAIForUnit(u, 0);
        for (size_t k = 0; k < m_convoys.size(); ++k)
            GiveConvoyItsRoute(m_convoys[k], m_guides[k]);
    }

    ~ConvoyBattle()
    {
        m_world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }

    ConvoyBattle(const ConvoyBattle&) = delete;
    ConvoyBattle& operator=(const ConvoyBattle&) = delete;

    // Runs the world's frame loop, one base step of the compression at a
    // time, for that many simulated seconds; after each step the check is
    // called, and the run ends early when it answers true. Answers the
    // simulated seconds run.
    double Run(double seconds, const std::function<bool()>& check = nullptr)
    {
        const double end = m_now + seconds;
        const double start = m_now;
        while (m_now < end) {
            const float step = m_world->GetTimeStep();
            m_world->m_fAccumulator += step;
            m_world->m_dClock += step;
            m_now = m_world->m_dClock;
            while (m_world->m_fAccumulator >= step)
                m_world->RunSteps();
            m_world->DispatchEvents();
            if (check && check())
                break;
        }
        return m_now - start;
    }

    double Now() const { return m_now; }
    WWIISWeaponBomb* Bombs(const SUnit* aircraft) const
    {
        for (WWIISWeaponBomb* b : m_bombs)
            if (b->GetUnit() == aircraft)
                return b;
        return nullptr;
    }
    BattleWorld& World() { return *m_world; }

    AICommander* ConvoyCommander() const { return Commander(m_convoy); }
    static AICommander* Commander(SUnitGroup* g)
    {
        return g ? dynamic_cast<AICommander*>(g->GetCommander()) : nullptr;
    }
    static AIObject* SideCommander(int32_t side) { return g_aSideInfo[side].pCommander; }

    // Local position (x east, z north) and heading of a unit's body.
    static RVector3 Position(const SUnit* u) { return u->GetPhysicsObject()->GetLocalPosition(); }
    static float Heading(const SUnit* u) { return u->GetPhysicsObject()->GetHeading(true); }

    // The route's way points, in local metres.
    const std::vector<RVector3>& Route() const { return m_route; }

    // The first battle's convoy and groups; every convoy and its guide.
    SUnitGroup* m_convoy = nullptr;
    std::vector<SUnitGroup*> m_convoys;
    std::vector<SUnit*> m_guides;
    std::vector<SUnitGroup*> m_divisions;
    SUnitGroup* m_escortGroup = nullptr;
    SUnitGroup* m_pack = nullptr;
    SUnitGroup* m_flight = nullptr;
    std::vector<SUnit*> m_merchants;
    std::vector<SUnit*> m_escorts;
    std::vector<SUnit*> m_submarines;
    std::vector<SUnit*> m_aircraft;
    // The bombs of each aircraft on a flown airframe.
    std::vector<WWIISWeaponBomb*> m_bombs;
    std::vector<SUnit*> m_units;

private:
    // A ship of the convoy's side, kinematic, heading along the first leg.
    SUnit* Ship(uint32_t type, const char* name, float x, float z, bool escort)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, NextId(), name, name);
        u->m_uType = type;
        TestHull* hull = new TestHull(u, "hull");
        u->SetPhysicsObject(hull);
        u->m_nCrewComplement = u->m_nCrew = escort ? 200 : 50;
        u->m_fMaxSpeed = escort ? 15.0f : 8.0f;
        u->m_fMaxYawRate = escort ? 0.06f : 0.03f;
        u->m_fDamageCapacity = escort ? 1500.0f : 4000.0f;
        hull->SetMass(escort ? 1.5e6f : 6.0e6f);
        hull->m_fForwardDrag = escort ? 5000.0f : 20000.0f;
        hull->m_fLateralDrag = escort ? 50000.0f : 200000.0f;
        hull->SetBoundingBox(-6, -4, -55, 6, 10, 55);
        hull->SetGroundElevation(-3000.0f);
        u->SetSide(ALLIES);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsionSea(1, u, escort ? 2 : 1));
        u->AddSystem(Rudder(u));
        AddSensor(u, new SSensorLookout(u));
        if (escort) {
            AddSensor(u, new SSensorRadar(u));
            AddSensor(u, new SSensorSonar(u));
            for (int32_t n = 1; n <= 5; ++n) {
                SWeaponDirector* d = n >= 4
                    ? static_cast<SWeaponDirector*>(new WWIISDirectorDepthCharge(41, u, n))
                    : static_cast<SWeaponDirector*>(new WWIISDirectorTurret(43, u, n));
                u->AddSystem(d);
                if (n == 1)
                    d->AddWeapon(BundledGun(u));
                else if (n >= 4)
                    BundledCharges(u, d, n);
            }
        }
        Place(u, x, 0.0f, z, m_setup.heading);
        u->Initialize();
        hull->UpdateGroundInfo();
        return u;
    }

    // A rudder (and on a boat the planes) turning the hull at up to its
    // top yaw rate.
    static SManeuver* Rudder(SUnit* u)
    {
        SManeuver* m = new SManeuver(1, u);
        m->m_nNumControls = u->GetCategory() == UNIT_CAT_SUBMARINE ? 2 : 1;
        for (int i = 0; i < m->m_nNumControls; ++i) {
            m->m_aControlRate[i] = u->m_fMaxYawRate;
            m->m_aControlScale[i] = 1.0f;
        }
        return m;
    }

    // Depth-charge racks (or throwers) loaded with charges.
    // A Buckley's stern racks (director 4) or its K-guns, four a side
    // (director 5), as its unit file and the weapons' own files make them,
    // where its model has them.
    static void BundledCharges(SUnit* u, SWeaponDirector* director, int32_t n)
    {
        StagedHome home;
        PPath units, systems;
        units.ToSubFolder("Units");
        systems.ToSubFolder("Systems");
        UFileProfile unitFile(units, "BuckleyDE.UDF");
        if (!unitFile.Open())
            return;
        struct Mount
        {
            const char* section;
            const char* system;
            float x, z;
        };
        std::vector<Mount> mounts;
        if (n == 4) {
            mounts = { { "WEAPON5", "DCRackUS.DDF", -1.6f, -44.0f },
                { "WEAPON5", "DCRackUS.DDF", 1.6f, -44.0f } };
        } else {
            for (int i = 0; i < 8; ++i)
                mounts.push_back({ i < 4 ? "WEAPON6" : "WEAPON7", "KGunMk6.DDF", i < 4 ? -4.0f : 4.0f,
                    -18.0f - 4.0f * (float)(i % 4) });
        }
        for (const Mount& m : mounts) {
            UFileProfile systemFile(systems, m.system);
            if (!systemFile.Open())
                return;
            WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge(u);
            w->m_nNumGuns = 1;
            w->AttachToNode(nullptr);
            w->GetSubObject()->SetLocalPosition(RVector3(m.x, 4.2f, m.z));
            w->LoadDefinition(&unitFile, m.section, &systemFile);
            WWIISAmmoStore* store = new WWIISAmmoStore();
            store->SetOwner(u, nullptr);
            store->ReadWeaponMagazines(&unitFile, m.section, &systemFile, w);
            u->AddSystem(store);
            w->SetAmmoStore(store);
            w->UpdateMount();
            u->AddSystem(w);
            director->AddWeapon(w);
        }
    }

    static void AddSensor(SUnit* u, SSensor* s)
    {
        s->m_fCrewRating = 1.0f;
        s->Initialize(nullptr);
        u->AddSystem(s);
    }

    void Place(SUnit* u, float x, float y, float z, float heading)
    {
        SObject* body = u->GetPhysicsObject();
        body->SetLocalPosition(RVector3(x, y, z));
        body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        body->ComputeInertia();
    }

    int32_t NextId() { return ++m_nLastId; }

    static void LoadDoctrine(AIObject* side, const char* name)
    {
        AISideCommander* commander = dynamic_cast<AISideCommander*>(side);
        if (!commander || !name)
            return;
        PPath folder;
        folder.Set(KV_SOURCE_DIR "/data/Sim/AI", nullptr);
        UFileProfile profile(folder, (std::string(name) + ".DAI").c_str());
        if (profile.Open())
            commander->GetDecisions().ParseDoctrine(&profile);
    }

    // Bearing b from north, clockwise, in local coordinates (x east, z north).
    static RVector3 Along(float bearing, float range)
    {
        return RVector3(range * std::sin(bearing), 0.0f, range * std::cos(bearing));
    }

    void BuildConvoy()
    {
        const ConvoyBattleSetup& s = m_setup;
        const bool first = m_convoys.empty();
        SUnitGroup* convoy = new SUnitGroup(2, "convoy", NextGroupId(), ALLIES, false);
        m_world->AddGroup(convoy);
        MakeGroupCommander(GROUP_KIND_CONVOY, 7, convoy);
        m_convoys.push_back(convoy);
        if (first)
            m_convoy = convoy;
        const int columns = s.columns < 1 ? 1 : s.columns;
        const int perColumn = (s.merchants + columns - 1) / columns;
        // Column c lies c spacings to starboard of the first; ships of a
        // column one spacing astern of each other.
        const RVector3 right = Along(s.heading + 1.5707964f, 1.0f);
        const RVector3 ahead = Along(s.heading, 1.0f);
        int placed = 0;
        for (int c = 0; c < columns && placed < s.merchants; ++c) {
            SUnitGroup* division = new SUnitGroup(1, "division", NextGroupId(), ALLIES, false);
            convoy->AddChildGroup(division);
            MakeGroupCommander(GROUP_KIND_DIVISION, 7, division);
            if (first)
                m_divisions.push_back(division);
            for (int k = 0; k < perColumn && placed < s.merchants; ++k, ++placed) {
                const RVector3 at
                    = m_origin + right * ((float)c * s.spacing) - ahead * ((float)k * s.spacing);
                SUnit* u = Ship(0x40E000, "merchant", at.x, at.z, false);
                m_world->AddUnit(u);
                SWorld::AssignUnitToGroup(u, division, ALLIES, k == 0);
                if (placed == 0)
                    m_guides.push_back(u);
                m_merchants.push_back(u);
                m_units.push_back(u);
            }
        }
        if (s.escorts > 0) {
            SUnitGroup* escorts = new SUnitGroup(1, "escorts", NextGroupId(), ESCORTS, false);
            convoy->AddChildGroup(escorts);
            MakeGroupCommander(GROUP_KIND_DIVISION, 1, escorts);
            if (first)
                m_escortGroup = escorts;
            // The escorts screen ahead and on the beams of the columns.
            const float width = (float)(columns - 1) * s.spacing;
            for (int e = 0; e < s.escorts; ++e) {
                const float lateral = s.escorts == 1
                    ? width * 0.5f
                    : -s.spacing + (width + 2.0f * s.spacing) * (float)e / (float)(s.escorts - 1);
                const RVector3 at = m_origin + right * lateral + ahead * (1.5f * s.spacing);
                SUnit* u = Ship(0x405000, "escort", at.x, at.z, true);
                m_world->AddUnit(u);
                SWorld::AssignUnitToGroup(u, escorts, ESCORTS, e == 0);
                m_escorts.push_back(u);
                m_units.push_back(u);
            }
        }
        Commanded(convoy);
        for (SUnitGroup* g = convoy->GetFirstChild(); g; g = g->GetNextSibling())
            Commanded(g);
    }

    // Rules of engagement and the side commander for a group's commander,
    // as a scenario gives them (the top group's commander has no commander
    // above it).
    void Commanded(SUnitGroup* g)
    {
        AICommander* c = Commander(g);
        if (!c)
            return;
        AIOrderROE rules;
        c->SetROE(&rules, true);
        c->m_pSideCommander = dynamic_cast<AICommander*>(SideCommander(g->GetSide()));
    }

    void BuildPack()
    {
        const ConvoyBattleSetup& s = m_setup;
        SUnitGroup* pack = new SUnitGroup(5, "pack", NextGroupId(), AXIS, s.packPlot);
        m_world->AddGroup(pack);
        MakeGroupCommander(GROUP_KIND_WOLFPACK, 5, pack);
        Commanded(pack);
        if (!m_pack)
            m_pack = pack;
        const RVector3 ahead = Along(s.heading, 1.0f);
        const RVector3 right = Along(s.heading + 1.5707964f, 1.0f);
        for (int i = 0; i < s.submarines; ++i) {
            const float lateral = ((float)i - 0.5f * (float)(s.submarines - 1)) * s.subSpacing;
            const RVector3 at = m_origin + ahead * s.subRange + right * lateral;
            SUnit* u = Boat(at.x, at.z, s.heading + 3.1415927f);
            m_world->AddUnit(u);
            SWorld::AssignUnitToGroup(u, pack, AXIS, i == 0);
            m_submarines.push_back(u);
            m_units.push_back(u);
        }
    }

    // A boat on the surface with charged batteries, diesels, planes,
    // lookouts, sonar and bow tubes.
    SUnit* Boat(float x, float z, float heading)
    {
        SUnit* u = new SUnit(UNIT_CAT_SUBMARINE, NextId(), "U-boat", "U-boat");
        u->m_uType = 0x801000;
        SObjectSubmarine* hull = new SObjectSubmarine(u, "hull");
        u->SetPhysicsObject(hull);
        u->m_nCrewComplement = u->m_nCrew = 50;
        u->m_fMaxSpeed = 8.0f;
        u->m_fMaxYawRate = 0.05f;
        hull->SetMass(7.7e5f);
        hull->m_fForwardDrag = 3000.0f;
        hull->m_fLateralDrag = 30000.0f;
        hull->SetBoundingBox(-3, -4, -33, 3, 5, 33);
        hull->m_fMinSubmergedDepth = 15.0f;
        hull->m_fCrushDepth = 200.0f;
        hull->m_fPeriscopeDepth = 14.0f;
        hull->SetGroundElevation(-3000.0f);
        u->SetSide(AXIS);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(u, 2);
        u->AddSystem(plant);
        for (int bank = 0; bank < 2; ++bank) {
            SPropFuelStore* cells = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, u);
            cells->m_fLevel = 100.0f;
            u->AddSystem(cells);
            plant->m_pBatteries[bank] = cells;
        }
        u->AddSystem(Rudder(u));
        AddSensor(u, new SSensorLookout(u));
        AddSensor(u, new SSensorSonar(u));
        BundledTubes(u, 0.0f);
        if (m_setup.divingBoats)
            for (int i = 0; i < 6; ++i) {
                SCompartment* c = new SCompartment(u);
                c->m_fFloorArea = 60.0f;
                u->AddSystem(c);
            }
        Place(u, x, -m_setup.subDepth, z, heading);
        if (m_setup.subDepth > 0.0f)
            hull->ClearFlags(OBJ_FLAG_SURFACED);
        u->Initialize();
        u->SetKinematicPhysics();
        if (m_setup.divingBoats) {
            hull->ComputeInertia();
            u->ComputeFloodWater();
        }
        return u;
    }

    // A dive bomber of the test's own making: a plain body turned by the
    // world's kinematic step, a plant and controls, lookouts.
    SUnit* Airframe(float x, float y, float z)
    {
        SUnit* u = new SUnit(UNIT_CAT_AIRCRAFT, NextId(), "dive bomber", "dive bomber");
        u->m_uType = 0xC04000;
        SObject* body = new SObject(u, "airframe");
        u->SetPhysicsObject(body);
        u->m_nCrewComplement = u->m_nCrew = 2;
        u->m_fMaxSpeed = 110.0f;
        u->m_fMaxYawRate = 0.3f;
        body->SetMass(4000.0f);
        body->SetBoundingBox(-7, -1, -5, 7, 2, 5);
        body->SetGroundElevation(-3000.0f);
        u->SetSide(AXIS);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsionAir(1, u, 1));
        u->AddSystem(new SManeuver(1, u));
        AddSensor(u, new SSensorLookout(u));
        Place(u, x, y, z, m_setup.heading);
        u->Initialize();
        return u;
    }

    // The game's Liberator, built from its unit file in the staged game as a
    // mission builds it: its flight body, plant and controls, sensors, and
    // the bomb bay loaded with 500 lb bombs. Null when it does not load.
    SUnit* Liberator(float x, float y, float z)
    {
        if (!m_models)
            m_models.reset(new HeadlessModels());
        StagedHome home;
        PPath folder;
        folder.ToSubFolder("Units");
        UFileProfile profile(folder, "Liberator.UDF");
        if (!profile.Open())
            return nullptr;
        const int32_t id = NextId();
        SUnit* u = m_world->CreateUnitFromDefinition(&profile, id, "Liberator", "Liberator");
        WWIISUnit* unit = dynamic_cast<WWIISUnit*>(u);
        if (!unit || !unit->Initialize(profile)) {
            delete u;
            return nullptr;
        }
        u->GetPhysicsObject()->SetGroundElevation(-3000.0f);
        u->SetSide(AXIS);
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        if (!u->GetPlot())
            u->AddSystem(new SPlot(u));
        for (SSystem* w = u->m_pWeapons; w; w = w->GetNext())
            if (WWIISWeaponBomb* bay = dynamic_cast<WWIISWeaponBomb*>(w))
                m_bombs.push_back(bay);
        Place(u, x, y, z, m_setup.heading);
        // In the air at cruising speed, as a mission puts an aircraft.
        SObject* body = u->GetPhysicsObject();
        RVector3 forward;
        body->GetForwardVector(forward, false);
        body->SetVelocity(forward * (0.8f * u->m_fMaxSpeed));
        if (SPropulsion* plant = static_cast<SPropulsion*>(u->GetPropulsion()))
            plant->SetThrottle(0.8f);
        return u;
    }

    void BuildFlight()
    {
        const ConvoyBattleSetup& s = m_setup;
        SUnitGroup* flight = new SUnitGroup(6, "flight", NextGroupId(), AXIS, false);
        m_world->AddGroup(flight);
        MakeGroupCommander(GROUP_KIND_AIR_WING, 44, flight);
        Commanded(flight);
        if (!m_flight)
            m_flight = flight;
        const RVector3 astern = m_origin + Along(s.heading + 3.1415927f, s.aircraftRange);
        for (int i = 0; i < s.aircraft; ++i) {
            const float x = (float)astern.x + 200.0f * (float)i;
            SUnit* u = s.flownAircraft ? Liberator(x, s.aircraftHeight, (float)astern.z)
                                       : Airframe(x, s.aircraftHeight, (float)astern.z);
            if (!u)
                continue;
            u->SetKinematicPhysics();
            m_world->AddUnit(u);
            SWorld::AssignUnitToGroup(u, flight, AXIS, i == 0);
            m_aircraft.push_back(u);
            m_units.push_back(u);
        }
    }

    // The convoy forms its columns and sails its legs: the first leg along
    // the heading from the guide, each later one turned to starboard.
    void GiveConvoyItsRoute(SUnitGroup* convoy, SUnit* guide)
    {
        AICommander* c = Commander(convoy);
        if (!c || !guide)
            return;
        c->m_orders.Add(1, NewFormationOrder(FORMATION_CONVOY_LINE, m_setup.spacing, -1));
        RVector3 at = Position(guide);
        float bearing = m_setup.heading;
        for (int i = 0; i < m_setup.legs; ++i) {
            at = at + Along(bearing, m_setup.legLength);
            if (convoy == m_convoy)
                m_route.push_back(at);
            SGeoPosition point;
            point.SetLocal((float)at.x, 0.0f, (float)at.z);
            c->m_orders.Add(
                1, NewWaypointOrder((float)point.GetLongitude(), (float)point.GetLatitude(), ARRIVAL_RADIUS));
            bearing += m_setup.legTurn;
        }
    }

    int32_t NextGroupId() { return ++m_nLastGroupId; }

    ConvoyBattleSetup m_setup;
    std::unique_ptr<HeadlessModels> m_models;
    std::unique_ptr<BattleWorld> m_world;
    std::unique_ptr<SEnviroMgr> m_enviro;
    AIFactory m_factory;
    std::vector<RVector3> m_route;
    double m_now = 100.0;
    int32_t m_nLastId = 0;
    int32_t m_nLastGroupId = 0;
    RVector3 m_origin;
};

} // namespace kvtest
