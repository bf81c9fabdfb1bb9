// ctest-resource-lock: game-data
#include "support/ExpectFatal.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "world/SBase.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using ::testing::HasSubstr;

namespace {

// Side commanders of the AI's own class are the AI's business; a plain AI
// object saves and loads the root's block.
class SideFactory : public AIFactory
{
public:
    AIObject* CreateSideCommander(UProfile*, const char*, int32_t) override { return new AIObject(); }
};

// The world as the game makes it for a load: units of the engine's class
// with plain bodies, shell prototypes, and side commanders.
class SavingWorld : public TestWorld
{
public:
    SUnit* CreateUnit(uint32_t typeCode, int32_t id, const char* name, const char* shortName,
        uint32_t controlFlags) override
    {
        SUnit* u = new SUnit(typeCode & UNIT_CAT_MASK, id, name, shortName);
        if (!u->GetPhysicsObject())
            u->SetPhysicsObject(new SObject(u, name));
        u->m_uType = typeCode;
        u->m_uControlFlags = controlFlags;
        return u;
    }
    SProjectile* CreateProjectile(uint32_t type) override { return new SProjectile(type, 0); }
    AIFactory* CreateAIFactory() override { return new SideFactory(); }
};

// Free objects of the world: a shell (saved) and a particle (not saved).
SObjectBase* MakeShell(uint32_t)
{
    SObjectBase* o = new SObjectBase(25.0f, 0.2f);
    o->m_eType = OBJ_TYPE_SHELL;
    return o;
}

SObjectBase* MakeParticle(uint32_t)
{
    SObjectBase* o = new SObjectBase(1.0f, 1.0f);
    o->m_eType = OBJ_TYPE_PARTICLE;
    return o;
}

class WorldSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        SObjectBase::SetCreator(OBJ_TYPE_SHELL, MakeShell);
        SObjectBase::SetCreator(OBJ_TYPE_PARTICLE, MakeParticle);
    }
    void TearDown() override
    {
        delete g_pWorld;
        g_pWorld = nullptr;
        delete g_pEnviroMgr;
        SObjectBase::SetCreator(OBJ_TYPE_SHELL, nullptr);
        SObjectBase::SetCreator(OBJ_TYPE_PARTICLE, nullptr);
        ResetSideInfo();
    }

    SUnit* Unit(SWorld* w, uint32_t category, int32_t id, const char* name)
    {
        SUnit* u = w->CreateUnit(category | 0x5000, id, name, name, 0);
        u->m_nCrewComplement = u->m_nCrew = 10;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(100.0f * id, 0.0f, -50.0f * id));
        u->Initialize();
        return u;
    }

    // A convoy of three under a commander's group, a U-boat on its own, a
    // destroyer due in an hour, a delayed escort group, the Allied plot, a
    // base, two free objects and notes on the chart.
    SavingWorld* Build()
    {
        SavingWorld* w = new SavingWorld();
        g_pWorld = w;
        w->m_pAIFactory = w->CreateAIFactory();
        std::strcpy(w->m_szScenarioName, "Convoy HX 79");
        std::strcpy(w->m_aSideNames[1], "Allies");
        std::strcpy(w->m_aSideNames[2], "Axis");
        g_aSideInfo[1].nFriendlyAlignment = 1;
        g_aSideInfo[2].pCommander = new AIObject();
        w->SetClock(3600.5);
        w->m_fAccumulator = 0.0125f;
        w->m_nCurCompression = w->m_nReqCompression = 8;
        w->m_fCompression = 8.0f;

        SUnitGroup* convoy = new SUnitGroup(0, "convoy", 1, 1, true);
        w->AddGroup(convoy);
        for (int id = 1; id <= 3; ++id) {
            SUnit* ship = Unit(w, UNIT_CAT_SHIP, id, id == 1 ? "Empire Brigade" : "merchant");
            SWorld::AssignUnitToGroup(ship, convoy, 1, id == 1);
            w->AddUnit(ship);
        }
        SUnit* boat = Unit(w, UNIT_CAT_SUBMARINE, 4, "U-99");
        SWorld::AssignUnitToGroup(boat, nullptr, 2, false);
        w->AddUnit(boat);
        w->SetLocalCommandGroup(convoy);

        // Two more destroyers and a second group due at the same times: the
        // queues keep their order through a save.
        for (int id : { 5, 6, 7 }) {
            SUnit* late = Unit(w, UNIT_CAT_SHIP, id, id == 5 ? "HMS Walker" : "HMS Vanoc");
            late->SetSide(1);
            late->SetDelayedEntryTime(7200.0f);
            w->InsertDelayedUnit(late);
        }
        for (int id : { 2, 3 }) {
            SUnitGroup* escorts = new SUnitGroup(0, "escorts", id, 1, false);
            escorts->SetDelayedEntryTime(5400.0f);
            w->InsertDelayedGroup(escorts);
        }

        w->m_aAlignedPlots[1] = static_cast<SPlot*>(w->CreateSystem(54, nullptr, 0));
        w->AddAmmoProto(w->CreateProjectile(3));

        SBase* base = w->CreateBase();
        std::strcpy(base->m_szName, "Lorient");
        base->m_nID = 7;
        w->AddBase(base);

        w->AddObject(SObjectBase::Create(OBJ_TYPE_PARTICLE));
        w->AddObject(SObjectBase::Create(OBJ_TYPE_SHELL));
        w->AddMapNote(-20.5, 56.25, "rendezvous");
        w->AddMapNote(-21.0, 56.0, "");
        return w;
    }

    std::vector<uint8_t> Save(SWorld* w, const char* name, int* size = nullptr)
    {
        {
            PFile f(m_folder.Path(), name);
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            const int n = w->Save(&f);
            if (size)
                *size = n;
        }
        return m_folder.ReadBytes(name);
    }

    int Load(SWorld* w, const char* name)
    {
        PFile f(m_folder.Path(), name);
        f.Open(FILE_PERM_READ);
        return w->Load(&f);
    }

    kvtest::ScratchFolder m_folder;
};

// Where the last real time lies in a world without an environment: the
// world's own fields (744 bytes), the marker, the object count, each object
// with its type word and block, then the real-time origin.
size_t LastRealTimeOffset(SWorld* w, const kvtest::ScratchFolder& folder)
{
    size_t at = 744 + 4 + 4;
    for (int i = 0; i < WORLD_OBJECT_MAX; ++i)
        if (SObjectBase* o = w->GetObject(i))
            if (o->GetObjectType() != OBJ_TYPE_PARTICLE) {
                PFile f(folder.Path(), "object.bin");
                f.Create();
                f.Open(FILE_PERM_READWRITE);
                at += 4 + (size_t)o->Store(&f);
            }
    return at + 4;
}

} // namespace

TEST_F(WorldSave, AWorldComesBackWholeAndSavesToTheSameBytes)
{
    SavingWorld* first = Build();
    int size = 0;
    const std::vector<uint8_t> saved = Save(first, "world.bin", &size);
    ASSERT_EQ((size_t)size, saved.size());
    EXPECT_EQ((uint32_t)size,
        (uint32_t)saved[size - 4] << 24 | (uint32_t)saved[size - 3] << 16 | (uint32_t)saved[size - 2] << 8
            | saved[size - 1]);
    delete first;
    ResetSideInfo();

    SavingWorld* back = new SavingWorld();
    kvprofile::LogCapture log;
    ASSERT_EQ(size, Load(back, "world.bin")) << log.Text();
    EXPECT_EQ(back, g_pWorld);
    EXPECT_STREQ("Convoy HX 79", back->m_szScenarioName);
    EXPECT_DOUBLE_EQ(3600.5, back->m_dClock);
    EXPECT_EQ(8, back->GetCurrentCompression());

    // The unit list in its order, the delayed destroyer in the queue.
    ASSERT_EQ(4, back->GetUnitCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(i + 1, back->GetUnit(i)->GetID());
    EXPECT_STREQ("Empire Brigade", back->GetUnit(0)->GetName());
    ASSERT_NE(nullptr, back->GetFirstDelayedUnit());
    EXPECT_EQ(5, back->GetFirstDelayedUnit()->GetID());
    EXPECT_EQ(7200.0f, back->GetFirstDelayedUnit()->GetDelayedEntryTime());

    // One group of three through its own block, the escorts still waiting.
    ASSERT_EQ(1, back->GetGroupCount());
    SUnitGroup* convoy = back->GetGroup(0);
    EXPECT_EQ(3, convoy->GetUnitCount());
    EXPECT_EQ(back->GetUnit(0), convoy->GetCommandUnit());
    EXPECT_EQ(convoy, back->GetLocalCommandGroup());
    ASSERT_NE(nullptr, back->GetFirstDelayedGroup());
    EXPECT_EQ(5400.0f, back->GetFirstDelayedGroup()->GetDelayedEntryTime());

    // The alignment chains from their first unit and group.
    EXPECT_EQ(back->GetUnit(0), back->m_aUnitAlignments[1]);
    EXPECT_EQ(back->GetUnit(3), back->m_aUnitAlignments[2]);
    EXPECT_EQ(convoy, back->m_aGroupAlignments[1]);
    EXPECT_STREQ("Axis", back->m_aSideNames[2]);
    EXPECT_NE(nullptr, back->GetAlignedPlot(1));
    EXPECT_NE(nullptr, g_aSideInfo[2].pCommander);
    EXPECT_EQ(1, g_aSideInfo[1].nFriendlyAlignment);

    // The shell in slot 0, the particle gone; the prototype, base and notes.
    ASSERT_NE(nullptr, back->GetObject(0));
    EXPECT_EQ((uint32_t)OBJ_TYPE_SHELL, back->GetObject(0)->GetObjectType());
    EXPECT_EQ(nullptr, back->GetObject(1));
    EXPECT_NE(nullptr, back->FindAmmoProto(3u << 16));
    ASSERT_NE(nullptr, back->FindBase("Lorient"));
    EXPECT_EQ(7u, back->FindBase("Lorient")->m_nID);
    int notes = 0;
    const SMapNote* note = back->GetMapNotes(notes);
    ASSERT_EQ(2, notes);
    EXPECT_STREQ("rendezvous", note[0].text);
    EXPECT_STREQ("", note[1].text);
    EXPECT_DOUBLE_EQ(56.25, note[0].latitude);
    EXPECT_EQ(nullptr, g_pEnviroMgr);

    // Saved again, the block is the same but for the last real time, which
    // the load sets to now so that the first frame never runs backwards.
    std::vector<uint8_t> again = Save(back, "again.bin");
    ASSERT_EQ(saved.size(), again.size());
    const size_t stamp = LastRealTimeOffset(back, m_folder);
    for (size_t i = stamp; i < stamp + 4; ++i)
        again[i] = saved[i];
    size_t differ = 0;
    while (differ < saved.size() && again[differ] == saved[differ])
        ++differ;
    EXPECT_EQ(saved.size(), differ) << "first difference at byte " << differ;
}

TEST_F(WorldSave, TheEnvironmentTravelsWithItsMarker)
{
    SavingWorld* first = Build();
    int withoutSize = 0;
    Save(first, "bare.bin", &withoutSize);
    g_pEnviroMgr = first->CreateEnviroMgr();
    int withSize = 0;
    const std::vector<uint8_t> saved = Save(first, "enviro.bin", &withSize);
    EXPECT_GT(withSize, withoutSize);
    EXPECT_EQ(1, saved[747]); // the marker behind the world's own 744 bytes
    delete first;
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    ResetSideInfo();

    SavingWorld* back = new SavingWorld();
    kvprofile::LogCapture log;
    EXPECT_EQ(withSize, Load(back, "enviro.bin")) << log.Text();
    EXPECT_NE(nullptr, g_pEnviroMgr);
}

TEST_F(WorldSave, ADamagedBlockIsRefusedAndTheWorldCanStillGo)
{
    SavingWorld* first = Build();
    int size = 0;
    const std::vector<uint8_t> saved = Save(first, "world.bin", &size);
    delete first;
    ResetSideInfo();

    struct Damage
    {
        const char* what;
        size_t offset; // from the start, or from the end when negative below
        bool fromEnd;
        uint8_t value;
        size_t cut; // keep only this many bytes when non-zero
    };
    const size_t objectCount = 748;
    const Damage cases[] = {
        { "the last size word", 1, true, 0x55, 0 },
        { "an environment marker of 7", 747, false, 7, 0 },
        { "an object count beyond the table", objectCount, false, 0x7F, 0 },
        { "an object of a type nobody makes", objectCount + 7, false, 0x06, 0 },
        { "the file cut in the middle", 0, false, 0, 1200 },
        { "the file cut before the notes", 0, false, 0, (size_t)size - 30 },
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = saved;
        if (d.cut)
            bytes.resize(d.cut);
        else
            bytes[d.fromEnd ? bytes.size() - d.offset : d.offset] = d.value;
        m_folder.Write("bad.bin", std::string(bytes.begin(), bytes.end()));
        kvprofile::LogCapture log;
        SavingWorld* w = new SavingWorld();
        EXPECT_EQ(-1, Load(w, "bad.bin")) << d.what;
        EXPECT_THAT(log.Text(), HasSubstr("Saved world refused")) << d.what;
        delete w;
        g_pWorld = nullptr;
        delete g_pEnviroMgr;
        ResetSideInfo();
    }
}

// A base count whose bytes would wrap to nothing in 32 bits (2^29 bases of
// 168 bytes) is refused as a count before any base is read.
TEST_F(WorldSave, ACountBeyondTheFileIsRefusedEvenWhereItWouldWrap)
{
    SavingWorld* first = Build();
    const std::vector<uint8_t> saved = Save(first, "world.bin");
    int baseSize = 0;
    {
        PFile f(m_folder.Path(), "base.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        baseSize = first->GetFirstBase()->Store(&f);
    }
    delete first;
    ResetSideInfo();

    // At the end: the base count, Lorient's block, the note count, the two
    // notes (27 and 17 bytes) and the closing size word.
    const size_t notesAt = saved.size() - 4 - 44 - 4;
    const size_t basesAt = notesAt - (size_t)baseSize - 4;
    ASSERT_EQ(std::vector<uint8_t>({ 0, 0, 0, 2 }),
        std::vector<uint8_t>(saved.begin() + notesAt, saved.begin() + notesAt + 4));
    ASSERT_EQ(std::vector<uint8_t>({ 0, 0, 0, 1 }),
        std::vector<uint8_t>(saved.begin() + basesAt, saved.begin() + basesAt + 4));
    std::vector<uint8_t> bytes = saved;
    bytes[basesAt] = 0x20;
    bytes[basesAt + 3] = 0;
    m_folder.Write("bad.bin", std::string(bytes.begin(), bytes.end()));
    kvprofile::LogCapture log;
    SavingWorld* w = new SavingWorld();
    EXPECT_EQ(-1, Load(w, "bad.bin"));
    EXPECT_THAT(log.Text(), HasSubstr("base count"));
    delete w;
    g_pWorld = nullptr;
    delete g_pEnviroMgr;
    ResetSideInfo();
}

TEST_F(WorldSave, AWorldWithACommunicationNetCannotBeSaved)
{
    SavingWorld* w = Build();
    int net = 0;
    w->m_aAlignedCommNets[3] = &net;
    kvtest::ScratchFolder folder;
    PFile f(folder.Path(), "net.bin");
    f.Create();
    f.Open(FILE_PERM_READWRITE);
    EXPECT_FATAL(w->Save(&f), "m_aAlignedCommNets[i] != 0");
    w->m_aAlignedCommNets[3] = nullptr;
}

// A unit of the table whose id is above the waiting ones (a torpedo fired
// before the save): after the load the next unit made, the next torpedo,
// takes an id of its own, never the running torpedo's.
TEST_F(WorldSave, UnitsMadeAfterALoadTakeIdsAboveEveryLoadedUnit)
{
    SavingWorld* first = Build();
    SUnit* torpedo = Unit(first, UNIT_CAT_ORDNANCE, 12, "G7e");
    first->AddUnit(torpedo);
    const std::vector<uint8_t> saved = Save(first, "world.bin");
    delete first;
    ResetSideInfo();

    SavingWorld* back = new SavingWorld();
    kvprofile::LogCapture log;
    ASSERT_GT(Load(back, "world.bin"), 0) << log.Text();
    ASSERT_EQ(5, back->GetUnitCount());
    EXPECT_EQ(13, back->TakeNextUnitId());
}

// Two units of the table under one id would be taken for each other (and
// one deleted while the world still runs it): such a file is refused. A
// unit sharing its id with the waiting prototype it was cloned from is the
// rule, and loads.
TEST_F(WorldSave, TwoUnitsOfOneIdInTheTableAreRefused)
{
    SavingWorld* first = Build();
    SUnit* prototype = Unit(first, UNIT_CAT_SUBMARINE, 4, "U-99");
    prototype->SetDelayedEntryTime(9000.0f);
    first->InsertDelayedUnit(prototype);
    Save(first, "shared.bin");
    first->AddUnit(Unit(first, UNIT_CAT_SHIP, 2, "merchant"));
    Save(first, "twice.bin");
    delete first;
    ResetSideInfo();

    for (const char* name : { "shared.bin", "twice.bin" }) {
        kvprofile::LogCapture log;
        SavingWorld* w = new SavingWorld();
        const bool twice = std::strcmp(name, "twice.bin") == 0;
        if (twice) {
            EXPECT_EQ(-1, Load(w, name));
            EXPECT_THAT(log.Text(), HasSubstr("two units with one id"));
        } else {
            EXPECT_GT(Load(w, name), 0) << log.Text();
        }
        delete w;
        g_pWorld = nullptr;
        delete g_pEnviroMgr;
        ResetSideInfo();
    }
}
