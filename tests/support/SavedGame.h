#pragma once

// A game saved to a file of the object store and loaded back as the sim
// does it: the world is the saved game's record "World".

#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "sim/game/CKV2World.h"

namespace kvtest {

// Stores the world in the saved game `name` of the folder and ends the save
// as the game does; whether the file took its place. The real-time clock
// belongs to the run, not to the mission, so two saves of one world match.
inline bool SaveGameTo(const PPath& folder, const char* name, SWorld* world)
{
    world->m_fRealTimeOrigin = world->m_fLastRealTime = 0.0f;
    char key[OBJ_STORE_NAME_SIZE];
    g_pObjectStore->OpenDestination(folder, name, key);
    g_pObjectStore->StoreObject(CKV2WorldSignature, "World", world);
    const bool placed = g_pObjectStore->Close(key);
    if (auto* game = dynamic_cast<CKV2World*>(world))
        game->FinishSave(placed);
    return placed;
}

// The world of the saved game `name` of the folder; null when the file
// cannot be opened or its world cannot be read.
inline CKV2World* LoadGameFrom(const PPath& folder, const char* name)
{
    char key[OBJ_STORE_NAME_SIZE], first[OBJ_STORE_NAME_SIZE];
    if (!g_pObjectStore->OpenSource(folder, name, key, first, true))
        return nullptr;
    auto* world = static_cast<CKV2World*>(g_pObjectStore->LoadObject(CKV2WorldSignature, first, nullptr));
    g_pObjectStore->Close(key);
    return world;
}

} // namespace kvtest
