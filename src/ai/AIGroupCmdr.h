#pragma once

#include "ai/AIBasicCmdr.h"

#include <cstdint>

class SUnit;
class SUnitGroup;

// Formation layouts (the formation keywords' codes).
enum : int32_t {
    FORMATION_COLUMN = 1,
    FORMATION_LINE_ABREAST = 2,
    FORMATION_ECHELON_LEFT = 3,
    FORMATION_ECHELON_RIGHT = 4,
    FORMATION_WEDGE = 5,
    FORMATION_INVERT_WEDGE = 6,
    FORMATION_RING = 9,
    FORMATION_FORM_AS_ARE = 11,
    FORMATION_CONVOY_LINE = 12,
    FORMATION_CONVOY_BENT = 13,
    FORMATION_TF_AA_1 = 14,
    FORMATION_TF_ASW_1 = 15,
    FORMATION_TF_PICK = 18,
    FORMATION_HIT_THE_BEACH1 = 21,
    FORMATION_ASW_SHADOW = 22,
    FORMATION_LOOSE_ATK_COLUMN = 23,
};

// What a group's stations are asked for with (message 4039).
struct AIStationRequest
{
    int32_t nFormationId;
    int32_t nCount;
    int32_t nKind;
    int32_t nSpacingCode;
    float fSpacing;
};

// A stretch of a picket line a member patrols (message 4087): the
// longitudes of its start and end, their latitudes, and how long (hours).
struct AIPicketSegment
{
    float fStartLongitude;
    float fEndLongitude;
    float fStartLatitude;
    float fEndLatitude;
    float fDuration;
};

// The base of the vessel-group and aircraft-group commanders: it lays out
// and hands out formation stations, hands the guide role on, finds what the
// group steers by and its speed range, reports its route, emissions and
// speed, and answers the Formation, FormPos, PicketLine and Loiter orders.
class AIGroupCmdr : public AIBasicCmdr
{
public:
    static constexpr int MAX_STATIONS = 50;
    // Loiter pattern: out to two points round the centre and back.
    static constexpr float LOITER_RADIUS = 500.0f;
    static constexpr float LOITER_FAR = 8000.0f;
    static constexpr float LOITER_NEAR = 5000.0f;
    static constexpr float LOITER_TURN = 0.7853981f;

    AIGroupCmdr() = default;
    AIGroupCmdr(const AIGroupCmdr& other) = default;
    ~AIGroupCmdr() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    void GetROEInfo(int32_t* words) override;
    bool OnFormation(AIOrder* order) override;
    bool OnFormPos(AIOrder* order) override;
    bool OnPatrol(AIOrder* order) override;
    bool OnPicketLine(AIOrder* order) override;
    bool OnLoiter(AIOrder* order) override;
    void OnSpeedModeChanged(uint32_t oldMode, uint32_t newMode) override;
    bool Rejoin() override;
    float GetTopSpeed() override;
    // Convoy and task-force layouts, which the vessel-group commanders know.
    virtual bool ComputeConvoyStations(
        int32_t kind, float spacing, SUnit** units, AIFormationStation* records, int32_t count);
    virtual bool ComputeTaskForceStations(
        int32_t kind, float spacing, SUnit** units, AIFormationStation* records, int32_t count);

    bool ComputeStations(
        int32_t kind, float spacing, int32_t count, AIFormationStation* records, int32_t formationId);
    bool SetFormation(int32_t kind, float spacing, int32_t guideId, int32_t shadowedId);
    bool SetStations(AIFormationStation* records, int32_t count, int32_t formationId);
    bool ResendStation(int32_t unitId);
    bool ResendStations();
    SUnit* HandOverGuide(SUnit* unit);
    bool GetGuide(SUnit** unit, SUnitGroup** group);
    bool GetSpeedRange(float* lowest, float* highest, bool* flag);
    static float TelegraphSpeed(int32_t code, float fullSpeed);
};
