#pragma once

#include "ai/AIObject.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class AICommander;
class SUnit;
class SUnitGroup;
class UProfile;

// Base flags.
enum : uint32_t {
    BASE_PLAYER_SIDE = 0x1,
    BASE_REQUESTS_ONLY = 0x2,
    BASE_HAS_SUPPORT = 0x4,
    BASE_ONE_SHOT = 0x8,
    BASE_SHOT_USED = 0x10,
    BASE_NIGHT_AIR = 0x20,
};

// Enemy groups a base has seen within its air radius.
struct AIBaseSighting
{
    AIBaseSighting* m_pNext = nullptr;
    SUnit* m_pFirstUnit = nullptr;
    SUnitGroup* m_pGroup = nullptr;
    int32_t m_nSpare = 0;
    int32_t m_nClass = 0;
    int32_t m_nSeenNow = 0;
    int32_t m_nSeenLast = 0;
    uint32_t m_uFlags = 0;
    // The ids as read from a saved game: kept so that a sighting whose group
    // or unit is gone saves as it was read.
    int32_t m_nGroupId = -1;
    int32_t m_nUnitId = -1;
};

// What a base of the player's side tells the player of a sighting.
struct AIBaseSightingReport
{
    float fLongitude = 0.0f;
    float fLatitude = 0.0f;
    int32_t nClass = 0;
    int32_t nSeen = 0;
    SUnitGroup* pGroup = nullptr;
};

// Missions of a launched group.
enum : int32_t {
    BASE_MISSION_AIR_SUPPORT = 1,
    BASE_MISSION_AIR_STRIKE = 2,
    BASE_MISSION_SURFACE = 4,
    BASE_MISSION_SUPPORT = 5,
    BASE_MISSION_SUBMARINE = 7,
    BASE_MISSION_RESUPPLY = 8,
};

// An airfield, port or submarine base of a side: it watches the sea round
// it, sends out the side's waiting groups against what it sees and answers
// requests for air support and resupply.
class AITacBase : public AIObject
{
public:
    static constexpr int GROUP_SLOTS = 3;
    // Bytes of a saved base without sightings, and of one sighting.
    static constexpr uint32_t BLOCK_BYTES = 100;
    static constexpr uint32_t SIGHTING_BYTES = 28;

    AITacBase() = default;
    AITacBase(const AITacBase&) = delete;
    AITacBase& operator=(const AITacBase&) = delete;
    ~AITacBase() override;

    // Reads a "BASE%d" section; false without section, commander or
    // "Alignment". A base of another side stays empty but counts as loaded.
    bool Load(UProfile* profile, const char* section, AICommander* commander, int32_t side);
    int Save(PFile* file) override;
    int Load(PFile* file) override;

    // A sighting's class after one more unit of the type code is seen:
    // 2 merchants and auxiliaries, 3 carriers or mixed warships, 4
    // warships, 5 landing craft, 6 landings with escort or submarines.
    static int32_t ClassifySighting(int32_t sightingClass, uint32_t typeCode);

    // The periodic watch: counts the enemy groups within the air radius and
    // may send a waiting group against one of them.
    void Update(float dt) override;
    void RespondTo(AIBaseSighting* sighting, float light);
    // A waiting group the base may send, and bringing it into the world.
    SUnitGroup* GroupAvailable(int32_t id, float light);
    SUnitGroup* EnterGroup(int32_t id);
    // Places the group near the target and gives it its first orders; false
    // without target, group or commander, or without deep water for
    // submarines.
    bool LaunchGroup(SUnit* target, SUnitGroup* group, int32_t mission);
    // Air support (4117), resupply (4118) or any group (4116) for a unit
    // that asks; the group sent, or null.
    SUnitGroup* HandleSupportRequest(SUnit* requester, int32_t kind, intptr_t arg);

    // A unit leaves the world: the base and its sightings let go of it.
    void ForgetUnit(int32_t id);
    void TakeUnit(SUnit* unit);
    void SetOwnUnit(SUnit* unit);
    void ClearSightings();
    int CountSightings() const;

    int32_t m_nSide = -1;
    SGeoPosition m_position;
    SUnit* m_pOwnUnit = nullptr;
    int32_t m_nOwnUnitId = -1;
    double m_dAirRadiusSq = 0.0;
    AIBaseSighting* m_pSightings = nullptr;
    float m_fPeriod = 360.0f;
    float m_fNextUpdate = 0.0f;
    float m_fAccumulated = 0.0f;
    float m_fAirProbability = 0.0f;
    float m_fSubProbability = 0.0f;
    uint32_t m_uBaseFlags = 0;
    int32_t m_aGroupIds[GROUP_SLOTS] = { -1, -1, -1 };
    int32_t m_aAirSupportIds[GROUP_SLOTS] = { -1, -1, -1 };
    int32_t m_aResupplyIds[GROUP_SLOTS] = { -1, -1, -1 };
    int32_t m_aSpare[2] = { 0, 0 };
    // The last sighting told to the player; lives with the base so that the
    // posted message may read it later.
    AIBaseSightingReport m_report;

private:
    void Watch();
    // Records a unit seen this period; true when it is a ship.
    bool Sight(SUnit* unit);
    AIBaseSighting* AppendSighting();
};
