#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

namespace kvtest {

// A game world of the test's own as the program's world, with units made by
// hand; the game state, the loss record and the side table start clean.
class GameWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        g_nGameState = 0;
        ResetLossCause();
        m_pWorld = new CKV2World;
        g_pWorld = m_pWorld;
    }
    void TearDown() override
    {
        // Groups delete their members through the program's world.
        delete m_pWorld;
        g_pWorld = nullptr;
        g_nGameState = 0;
        ResetLossCause();
        ResetSideInfo();
    }

    // A unit of a type code on a side (1 Allies, 2 Axis, 0 neutral), of
    // that many short tons, entered into the world.
    static SUnit* Make(uint32_t type, int32_t id, const char* name, int32_t side, float tons = 0.0f)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, id, name, side);
        u->m_uType = type;
        u->GetPhysicsObject()->SetMass(tons * 907.2f);
        return u;
    }
    SUnit* Add(uint32_t type, int32_t id, const char* name, int32_t side, float tons = 0.0f)
    {
        SUnit* u = Make(type, id, name, side, tons);
        m_pWorld->AddUnit(u);
        return u;
    }
    SUnit* AddPlayer(int32_t side = 2)
    {
        SUnit* u = Add(UNIT_TYPE_SUB_ATTACK, 100, "U-650", side, 769.0f);
        u->SetHumanControlled(true);
        return u;
    }
    static void Sink(SUnit* u) { u->m_fIntegrity = 0.0f; }

    // A scenario file of the given text, read through the game part.
    bool LoadGamePart(const std::string& text)
    {
        const std::string path = m_temp.Write("Test.SDF", text);
        PPath folder(PPath::EmptyTag {});
        folder.Set(m_temp.Path().c_str(), nullptr);
        UFileProfile profile(folder, "Test.SDF");
        if (!profile.Open())
            return false;
        const bool ok = m_pWorld->LoadGameScenario(&profile);
        profile.Close();
        return ok;
    }

    CKV2World* m_pWorld = nullptr;
    TempFolder m_temp;
};

} // namespace kvtest
