// A small world for the fuzz targets of saved simulation blocks: the engine
// world with the higher layer's pure operations stubbed out, three units with
// ids 1 to 3 that saved links may name (the first is the player's), and files
// of the target's own to read and write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "FuzzBlock.h"
#include "FuzzFolder.h"
#include "engine/PFile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

class FuzzWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactoryBase* CreateAIFactory() override { return nullptr; }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
    // Units of the engine's own class with a plain body, for unit records.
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
};

struct FuzzWorldSetup
{
    explicit FuzzWorldSetup(const char* target)
        : files(target)
    {
        ResetSideInfo();
        g_pWorld = new FuzzWorld();
        for (int32_t id = 1; id <= 3; ++id) {
            SUnit* u = new SUnit(id == 3 ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP, id, "unit", "unit");
            u->SetPhysicsObject(new SObject(u, "unit"));
            u->SetSide(id);
            u->m_fMaxSpeed = 15.0f;
            u->GetPhysicsObject()->SetLocalPosition(RVector3(1000.0f * id, 0.0f, 500.0f * id));
            if (id == 1)
                u->SetControlFlags(UNIT_CTRL_HUMAN);
            g_pWorld->AddUnit(u);
        }
        g_pWorld->SetClock(5000.0);
    }
    ~FuzzWorldSetup()
    {
        delete g_pWorld;
        g_pWorld = nullptr;
    }
    void Write(const char* name, const uint8_t* data, size_t size) const
    {
        FuzzWriteFile(files.folder / name, data, size);
    }
    std::vector<uint8_t> Read(const char* name) const { return FuzzReadFile(files.folder / name); }
    FuzzFolder files;
};
