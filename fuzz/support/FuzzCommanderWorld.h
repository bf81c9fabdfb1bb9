// What the commander block targets share: a group in the world with a
// commander, which saved blocks may name as the group they are attached to.
#pragma once

#include "FuzzWorld.h"
#include "ai/AIBasicCmdr.h"
#include "engine/PLog.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

// The world of the target with the named group added once.
struct FuzzCommanderWorld
{
    explicit FuzzCommanderWorld(const char* target)
        : setup(target)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", 1, 1, false);
        AIBasicCmdr* c = new AIBasicCmdr();
        g->SetCommander(c);
        c->SetGroup(g);
        g_pWorld->AddGroup(g);
    }
    FuzzWorldSetup setup;
};
