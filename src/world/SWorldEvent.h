#pragma once

#include <cstddef>
#include <cstdint>

class SObjectBase;
class SUnit;

// World event kinds that the world itself acts on when it dispatches them.
enum : uint32_t {
    WORLD_EVENT_WEAPON_FIRED = 1,
    WORLD_EVENT_UNIT_HIT = 2,
    WORLD_EVENT_DETONATION = 3,
    WORLD_EVENT_AA_BURST = 4,
    WORLD_EVENT_BASE_HIT = 5,
    WORLD_EVENT_UNIT_DESTROYED = 6,
    WORLD_EVENT_AGROUND = 10,
    WORLD_EVENT_GROUND_COLLISION = 11,
    WORLD_EVENT_CRASH = 12,
    WORLD_EVENT_SUNK = 13,
    WORLD_EVENT_UNIT_COLLISION = 14,
    WORLD_EVENT_BASE_COLLISION = 15,
    WORLD_EVENT_CRUSHED = 16,
    WORLD_EVENT_AMMO_EXPLOSION = 17,
    WORLD_EVENT_DC_NOTICE = 18,
    WORLD_EVENT_DC_DETONATION = 19,
    WORLD_EVENT_TURRET_NOTICE = 20,
    WORLD_EVENT_UNIT_LEAVES = 21,
    WORLD_EVENT_DELETE_GROUP = 22,
    WORLD_EVENT_SYSTEM_FAILED = 23,
    WORLD_EVENT_SYSTEM_REPAIRED = 24,
    WORLD_EVENT_OBJECTIVE = 26,
    WORLD_EVENT_STARSHELL = 27,
    WORLD_EVENT_STARSHELL_EXPIRED = 28,
    WORLD_EVENT_DUD_ROLLED = 32,
    WORLD_EVENT_DUD_MARKED = 33,
};

// Payload of a kind-27 record: the shell object's word, then where to put it.
struct SStarshellPayload
{
    uint32_t nWord;
    double dLongitude;
    double dLatitude;
    double dHeight;
};

// A world event: posted by anything in the simulation, handed to the handler
// stack once per frame. The fields that name objects are pointers here; what
// leaves the process carries ids.
struct SWorldEvent
{
    uint32_t m_nKind = 0;
    float m_fTime = 0.0f;
    SUnit* m_pSubject = nullptr;
    // A second party: the other unit of a collision, the weapon of a launch.
    void* m_pOther = nullptr;
    intptr_t m_nExtra = 0;
    SObjectBase* m_pObject = nullptr;
    // Kind-specific block; owned by the record for the kinds PayloadOwned()
    // names (allocated with NewPayload). Kind 22 carries the group, kind 26
    // the objective index.
    void* m_pPayload = nullptr;
    SWorldEvent* m_pNext = nullptr;

    static bool PayloadOwned(uint32_t kind);
    static void* NewPayload(size_t bytes);
    static void FreePayload(void* payload);
};
