// ctest-resource-lock: game-data
// The bundled units and the convoy mission built as the game builds them:
// every unit file makes its unit through the war layer's unit classes, and
// the mission loads from the staged tree with the game's AI factory, every
// unit with its AI.
#include <gtest/gtest.h>

#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitVessel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

class BundledMission : public ::testing::Test
{
protected:
    // The log may still be open in the state folder of the test before,
    // which wrote it last as its mission was released: each test starts its
    // own, so Log() reads what this test wrote.
    void SetUp() override { ResetLog(); }
    void TearDown() override
    {
        if (m_world)
            kvtest::ReleaseMission(m_world);
        CloseLog();
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt");
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
    kvtest::ScratchFolder m_saves;

    // The world block as a saved game holds it. The block carries the
    // program's real-time clock, which belongs to the run, not to the
    // mission: every save takes the same.
    std::vector<uint8_t> SaveOf(SWorld* world, const char* name)
    {
        world->m_fRealTimeOrigin = world->m_fLastRealTime = 0.0f;
        PFile out(m_saves.Path(), name);
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        EXPECT_GT(world->Save(&out), 0);
        out.Close();
        return m_saves.ReadBytes(name);
    }
    std::vector<uint8_t> UnitBlock(SUnit* unit, const char* name)
    {
        PFile out(m_saves.Path(), name);
        // Made afresh: a shorter block must not keep the longer one's tail.
        if (out.Exists())
            out.Delete();
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        EXPECT_GT(unit->Store(&out), 0);
        out.Close();
        return m_saves.ReadBytes(name);
    }
    std::vector<uint8_t> GroupBlock(SUnitGroup* group)
    {
        PFile out(m_saves.Path(), "group.bin");
        if (out.Exists())
            out.Delete();
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        EXPECT_GT(group->Save(&out), 0);
        out.Close();
        return m_saves.ReadBytes("group.bin");
    }
    SUnit* Named(SWorld* world, const char* name)
    {
        for (int i = 0; i < world->GetUnitCount(); ++i)
            if (std::strcmp(world->GetUnit(i)->GetName(), name) == 0)
                return world->GetUnit(i);
        return nullptr;
    }
};

} // namespace

TEST_F(BundledMission, TheConvoyLoadsWithEveryUnitAndItsAI)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    int units = 0;
    for (int i = 0; i < m_world->GetUnitCount(); ++i) {
        SUnit* u = m_world->GetUnit(i);
        ASSERT_NE(nullptr, dynamic_cast<WWIISUnit*>(u)) << u->GetName();
        EXPECT_NE(nullptr, u->GetAIObject()) << u->GetName();
        ++units;
    }
    EXPECT_GE(units, 10);
    // Every mount, tube, rack and thrower the unit files name is on its
    // model with its muzzles, and every model the files name is there.
    const std::string log = Log();
    EXPECT_EQ(std::string::npos, log.find("UDF/Model mismatch")) << log;
    EXPECT_EQ(std::string::npos, log.find("refused")) << log;
    // A mount has as many guns as its model has muzzles.
    const struct
    {
        const char* cls;
        const char* mount;
        int guns;
    } mounts[] = {
        { "Type VIIC", "TubesBow", 4 },
        { "Type VIIC", "TubeStern", 1 },
        { "Buckley DE", "Aa1", 2 },
        { "Buckley DE", "Thrower8", 1 },
    };
    for (const auto& c : mounts) {
        SWeapon* found = nullptr;
        for (int i = 0; i < m_world->GetUnitCount() && !found; ++i) {
            SUnit* u = m_world->GetUnit(i);
            if (std::string(u->m_szClass) != c.cls)
                continue;
            for (SSystem* s = u->m_pWeapons; s; s = s->GetNext())
                if (SWeapon* w = dynamic_cast<SWeapon*>(s))
                    if (w->GetSubObject() && std::string(w->GetSubObject()->GetName()) == c.mount)
                        found = w;
        }
        ASSERT_NE(nullptr, found) << c.cls << " " << c.mount;
        EXPECT_EQ(c.guns, found->GetNumGuns()) << c.cls << " " << c.mount;
    }
}

namespace {

// A session of the wolfpack patrol: this machine's player (id 7) took
// U-631, another player (id 9) U-413; nobody took U-103.
class TwoCaptains : public PNetwork
{
public:
    explicit TwoCaptains(bool host)
        : m_bHost(host)
    {
    }
    bool IsUnitAssigned(const char* name) override { return GetUnitOwner(name) != 0; }
    bool IsUnitManned(const char* name) override { return GetUnitOwner(name) != 0; }
    uint32_t GetLocalPlayerId() override { return 7; }
    uint32_t GetUnitOwner(const char* name) override
    {
        return std::string(name) == "U-631" ? 7 : std::string(name) == "U-413" ? 9 : 0;
    }
    bool IsHost() override { return m_bHost; }

private:
    bool m_bHost;
};

} // namespace

// In a network game each machine's player commands the boat that player
// took in the lobby, not the scenario's first unit; another player's boat
// is simulated on that player's machine, and the convoy on the host's.
TEST_F(BundledMission, InTheWolfpackPatrolEachMachineCommandsTheBoatItsPlayerTook)
{
    for (const bool host : { true, false }) {
        TwoCaptains session(host);
        session.SetStarted();
        g_pNetwork = &session;
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        m_world = new kvtest::BundledWorld();
        const bool loaded = m_world->LoadScenario(
            (kvtest::StagedHome::Scenarios() + "/Multiplayer").c_str(), "WolfpackBiscay", -1);
        g_pNetwork = nullptr;
        ASSERT_TRUE(loaded) << Log();
        SUnit* player = m_world->GetPlayerUnit();
        ASSERT_NE(player, nullptr);
        EXPECT_STREQ(player->GetName(), "U-631") << "host " << host;
        EXPECT_FALSE(player->IsRemote());
        SUnit* other = m_world->FindUnitByName("U-413");
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->IsRemote()) << "host " << host;
        EXPECT_FALSE(other->IsHumanControlled());
        SUnit* ship = m_world->FindUnitByName("Empire Tamar");
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->IsRemote(), !host);
        EXPECT_FALSE(ship->IsHumanControlled());
        kvtest::ReleaseMission(m_world);
        m_world = nullptr;
    }
}

TEST_F(BundledMission, AVesselsGunsTubesAndRacksAreOnItsAIsWeaponList)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    const struct
    {
        const char* cls;
        std::multiset<uint32_t> kinds;
    } cases[] = {
        // Three 3"/50, the twin Bofors, eight Oerlikons; two racks, eight K-guns.
        { "Buckley DE",
            { 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33 } },
        // Four bow tubes and one stern, the 8.8 cm and the 2 cm.
        { "Type VIIC", { 32, 32, 31, 31 } },
    };
    for (const auto& c : cases) {
        SUnit* unit = nullptr;
        for (int i = 0; i < m_world->GetUnitCount() && !unit; ++i)
            if (std::string(m_world->GetUnit(i)->m_szClass) == c.cls)
                unit = m_world->GetUnit(i);
        ASSERT_NE(nullptr, unit) << c.cls;
        AIUnit* ai = dynamic_cast<AIUnit*>(unit->GetAIObject());
        ASSERT_NE(nullptr, ai) << c.cls;
        AIWeaponListNode* list = ai->MakeWeaponList(false, true);
        std::multiset<uint32_t> kinds;
        for (AIListNode* n = list; n; n = n->m_pNext) {
            AIWeaponListNode* entry = static_cast<AIWeaponListNode*>(n);
            EXPECT_EQ(0u, entry->m_uKindKey);
            SWeapon* weapon = static_cast<SWeapon*>(entry->m_pItem);
            ASSERT_NE(nullptr, weapon);
            EXPECT_EQ(unit, weapon->GetUnit());
            kinds.insert(weapon->GetType());
        }
        if (list) {
            list->DeleteChain();
            delete list;
        }
        EXPECT_EQ(c.kinds, kinds) << c.cls;
    }
}

// The first hour of the mission with nobody at the helm: the convoy steams
// north on its way points in its three columns, and the escort group stays
// with it.
TEST_F(BundledMission, TheFirstHourTheConvoyKeepsItsCourseAndFormation)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    const char* const merchants[]
        = { "Empire Tamar", "Harlesden", "Cedar Mills", "Bayou Crest", "Lynton Grange", "Kingsbury Hill" };
    std::vector<RVector3> start;
    for (const char* name : merchants) {
        SUnit* u = Named(m_world, name);
        ASSERT_NE(nullptr, u) << name;
        start.push_back(u->GetPhysicsObject()->GetLocalPosition());
    }
    kvtest::RunWorld(*m_world, 3600.0f);
    float northward = 0.0f;
    for (size_t i = 0; i < std::size(merchants); ++i) {
        SUnit* u = Named(m_world, merchants[i]);
        ASSERT_NE(nullptr, u) << merchants[i];
        EXPECT_FALSE(u->IsDestroyed()) << merchants[i];
        const RVector3 moved = u->GetPhysicsObject()->GetLocalPosition() - start[i];
        // Due north: never more than 50 m off the column's line.
        EXPECT_LT(std::fabs(moved.x), 50.0f) << merchants[i];
        northward += moved.z / (float)std::size(merchants);
    }
    // Each ship kept its place in the columns: the same advance for all.
    for (size_t i = 0; i < std::size(merchants); ++i) {
        const RVector3 moved
            = Named(m_world, merchants[i])->GetPhysicsObject()->GetLocalPosition() - start[i];
        EXPECT_NEAR(northward, moved.z, 100.0f) << merchants[i];
    }
    // Ten to fifteen kilometres in the hour: the convoy's speed of 6 to 8 knots.
    EXPECT_GT(northward, 10000.0f);
    EXPECT_LT(northward, 15000.0f);
    // The escorts are still around the convoy: within 10 km of its guide.
    const RVector3 guide = Named(m_world, "Cedar Mills")->GetPhysicsObject()->GetLocalPosition();
    for (const char* name : { "USS Whitcomb", "HMS Meadowsweet", "HMS Saxifrage" }) {
        SUnit* u = Named(m_world, name);
        ASSERT_NE(nullptr, u) << name;
        const RVector3 d = u->GetPhysicsObject()->GetLocalPosition() - guide;
        EXPECT_LT(std::sqrt(d.x * d.x + d.z * d.z), 10000.0f) << name;
    }
}

// The player's boat waits at periscope depth with her engines stopped and
// no order given: she stays there, her tanks flooded for that depth from
// the start, and never breaks surface in front of the convoy.
TEST_F(BundledMission, TheWaitingBoatKeepsHerPeriscopeDepth)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    SUnit* boat = m_world->GetPlayerUnit();
    ASSERT_NE(nullptr, boat);
    SObject* body = boat->GetPhysicsObject();
    const float start = body->GetLocalPosition().y;
    EXPECT_FLOAT_EQ(-9.5f, start) << "the scenario's periscope depth";
    float highest = start;
    for (int second = 0; second < 120; ++second) {
        kvtest::RunWorld(*m_world, 1.0f, 1);
        highest = std::max(highest, body->GetLocalPosition().y);
        ASSERT_FALSE(body->GetFlags() & OBJ_FLAG_SURFACED) << "surfaced after " << second << " s";
    }
    EXPECT_LT(highest - start, 0.5f) << "she rose to " << -highest << " m";
    EXPECT_NEAR(start, body->GetLocalPosition().y, 0.5f);
}

// The hour run twice from one seed ends in the same world; that world
// saved and read into a fresh world gives back every unit as it was: its
// class, its place and its block, and the world saves again to the same
// bytes.
TEST_F(BundledMission, AnHourIsRepeatableAndItsUnitsReadBackWhole)
{
    struct Saved
    {
        std::vector<uint8_t> block;
        std::string cls;
        RVector3 position;
    };
    std::vector<uint8_t> runs[2];
    std::vector<Saved> units;
    std::vector<std::vector<uint8_t>> groups;
    for (int run = 0; run < 2; ++run) {
        m_world = kvtest::LoadConvoyMission(1943);
        ASSERT_NE(nullptr, m_world) << Log();
        kvtest::RunWorld(*m_world, 3600.0f);
        runs[run] = SaveOf(m_world, run == 0 ? "first.sav" : "second.sav");
        for (int i = 0; run == 0 && i < m_world->GetUnitCount(); ++i) {
            SUnit* u = m_world->GetUnit(i);
            units.push_back({ UnitBlock(u, "unit.bin"), static_cast<WWIISUnit*>(u)->GetScenarioClass(),
                u->GetPhysicsObject()->GetLocalPosition() });
        }
        for (int i = 0; run == 0 && i < m_world->GetGroupCount(); ++i)
            groups.push_back(GroupBlock(m_world->GetGroup(i)));
        kvtest::ReleaseMission(m_world);
        m_world = nullptr;
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs from one seed differ";
    // The world after its hour, the player's boat and an escort are the seeds
    // of the world and unit block fuzzers, written by the game's own writer:
    // KV_FUZZ_SEED_DIR=fuzz/corpus makes them again.
    if (const char* seeds = std::getenv("KV_FUZZ_SEED_DIR")) {
        const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
            std::ofstream seed(std::string(seeds) + "/" + name, std::ios::binary);
            seed.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
            EXPECT_TRUE(seed.good()) << name;
        };
        write("wwiiworldblock/convoy_hour.bin", runs[0]);
        for (const Saved& u : units) {
            if (u.cls == "TypeVIIC")
                write("wwiiunitblock/convoy_boat.bin", u.block);
            else if (u.cls == "BuckleyDE")
                write("wwiiunitblock/convoy_escort.bin", u.block);
        }
    }

    m_world = new kvtest::BundledWorld();
    {
        PFile in(m_saves.Path(), "first.sav");
        ASSERT_TRUE(in.Open(FILE_PERM_READ, 4096));
        ASSERT_EQ((int)runs[0].size(), m_world->Load(&in)) << Log();
    }
    ASSERT_EQ((int)units.size(), m_world->GetUnitCount());
    for (int i = 0; i < m_world->GetUnitCount(); ++i) {
        SUnit* u = m_world->GetUnit(i);
        WWIISUnit* w = dynamic_cast<WWIISUnit*>(u);
        ASSERT_NE(nullptr, w) << u->GetName();
        // A loaded unit starts in full physics until the world's next frame
        // chooses its mode by its distance from the eye, as the running
        // world did before saving.
        u->ChoosePhysicsMode();
        const std::vector<uint8_t> again = UnitBlock(u, "again.bin");
        const std::vector<uint8_t>& before = units[(size_t)i].block;
        ASSERT_EQ(before.size(), again.size()) << u->GetName();
        // Body, systems, weapons, crew and AI read back as they were saved,
        // down to timers that had run out and the body's step limit.
        const auto differ = std::mismatch(before.begin(), before.end(), again.begin());
        EXPECT_TRUE(differ.first == before.end())
            << u->GetName() << " differs from byte " << (differ.first - before.begin());
        EXPECT_STREQ(units[(size_t)i].cls.c_str(), w->GetScenarioClass());
        const RVector3 d = u->GetPhysicsObject()->GetLocalPosition() - units[(size_t)i].position;
        EXPECT_LT(d.x * d.x + d.y * d.y + d.z * d.z, 1e-4f) << u->GetName();
    }
    // The groups and their commanders too: the units' crews made anew for
    // the loaded units leave the commanders' references as they were saved.
    ASSERT_EQ((int)groups.size(), m_world->GetGroupCount());
    for (int i = 0; i < m_world->GetGroupCount(); ++i)
        EXPECT_TRUE(groups[(size_t)i] == GroupBlock(m_world->GetGroup(i)))
            << "group " << m_world->GetGroup(i)->GetID();
    // Saved again, the whole world is the same bytes (an engine's mode
    // coming back other than saved once showed here and nowhere else).
    const std::vector<uint8_t> again = SaveOf(m_world, "again.sav");
    ASSERT_EQ(runs[0].size(), again.size());
    const auto differ = std::mismatch(runs[0].begin(), runs[0].end(), again.begin());
    EXPECT_TRUE(differ.first == runs[0].end())
        << "the world saved again differs from byte " << (differ.first - runs[0].begin());
}

// A saved game refused after its ships have loaded goes with the world it
// was read into, its ships cut from their groups. An escort's gun that was
// laid on a contact of her group's plot when the game was saved is laid on
// it again as she loads: the refused world must let go of that contact
// before the group's plot is deleted with the group.
TEST_F(BundledMission, ARefusedSaveWithAGunLaidOnItsGroupsContactGoesCleanly)
{
    m_world = kvtest::LoadConvoyMission();
    ASSERT_NE(nullptr, m_world) << Log();
    kvtest::RunWorld(*m_world, 60.0f);
    SUnit* escort = Named(m_world, "USS Whitcomb");
    ASSERT_NE(nullptr, escort);
    ASSERT_NE(nullptr, escort->GetGroup());
    SPlot* plot = escort->GetPlot();
    ASSERT_EQ(escort->GetGroup()->GetTopGroup()->GetPlot(), plot) << "the escort reads her group's plot";
    SContact* contact = plot->GetFirstContact();
    while (contact && (!contact->m_pUnit || contact->m_pUnit == escort))
        contact = contact->m_pNext;
    ASSERT_NE(nullptr, contact) << "the group's plot holds another unit";
    SWeapon* gun = static_cast<SWeapon*>(escort->m_pWeapons);
    ASSERT_NE(nullptr, gun);
    ASSERT_GT(gun->GetNumGuns(), 0);
    gun->m_aGunStateCells[0].m_pTgtContact = contact;
    std::vector<uint8_t> bytes = SaveOf(m_world, "laid.sav");
    // The engine world's own block comes first; its tail, after every unit,
    // is lost.
    size_t engineBlock = 0;
    {
        PFile out(m_saves.Path(), "engine.sav");
        out.Create();
        ASSERT_TRUE(out.Open(FILE_PERM_READWRITE));
        engineBlock = (size_t)m_world->SWorld::Save(&out);
    }
    kvtest::ReleaseMission(m_world);
    m_world = nullptr;
    ASSERT_GT(engineBlock, 2u);
    ASSERT_LT(engineBlock, bytes.size());
    bytes.resize(engineBlock - 2);
    m_saves.Write("short.sav", bytes);

    m_world = new kvtest::BundledWorld();
    {
        PFile in(m_saves.Path(), "short.sav");
        ASSERT_TRUE(in.Open(FILE_PERM_READ, 4096));
        EXPECT_EQ(-1, m_world->Load(&in));
    }
    SUnit* loaded = Named(m_world, "USS Whitcomb");
    ASSERT_NE(nullptr, loaded) << "the block was refused after the escort loaded";
    EXPECT_EQ(nullptr, loaded->GetGroup());
    SWeapon* loadedGun = static_cast<SWeapon*>(loaded->m_pWeapons);
    ASSERT_NE(nullptr, loadedGun);
    ASSERT_GT(loadedGun->GetNumGuns(), 0);
    EXPECT_NE(nullptr, loadedGun->m_aGunStateCells[0].m_pTgtContact) << "laid on the contact again";
    // The world goes at the end of the test, with every contact its guns
    // held still standing until they let go of it.
}
