#pragma once

#include "ai/AIBasicCmdr.h"

#include <cstdint>

class AIObject;
class SUnit;
class SUnitGroup;
struct AIDoctrineActionRecord;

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
    // Scale of the floats sent as integers in messages.
    static constexpr float SCALE = 10000.0f;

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

    // Hands a message to the commander above, when there is one.
    void PassToCommander(uint32_t id, intptr_t param);
    static int32_t Scaled(float value) { return (int32_t)(value * SCALE); }

protected:
    // What the vessel and aircraft groups do alike: relays to the commander
    // above, to the guide, the subgroups and the members' unit AIs, and the
    // doctrine's actions queued as orders.
    bool Independent() const { return (m_uFlags & 8u) != 0; }
    // True when the message went up to the commander above (a group that
    // is not independent leaves it to its commander).
    bool RelayedUnlessIndependent(intptr_t sender, uint32_t id, intptr_t param);
    // The guide's unit AI; null without a group, a guide or its AI.
    AIObject* GuideAI();
    // The message to the guide's unit AI; false when there is none.
    bool SendToGuideAI(uint32_t id, intptr_t param);
    // A course off a contact for the group (kind 203): the guide is sent the
    // point to make for; false without the guide, its position or the
    // contact.
    bool MoveGuideOffContact(const AIOrder* order);
    void SendToSubgroups(uint32_t id, intptr_t param);
    void SendToUnitAIs(uint32_t id, intptr_t param);
    // The message to every subgroup and every member's unit AI; false
    // without a group.
    bool SendToWholeGroup(uint32_t id, intptr_t param);
    // Every member's unit AI is sent the course (4021) and the group becomes
    // independent.
    bool SendCourseToAll(float course);
    // The first order of the kind in the current step (with value 2 equal to
    // value2 when it is not -1) marked done; false when there is none.
    bool MarkStepOrderDone(uint32_t kind, intptr_t value2);
    // A copy of the record joins the next step of the interrupt list as a
    // doctrine action order.
    bool QueueInterruptRecord(const AIDoctrineActionRecord* record);
    // The course and speed the first guide steers for (the own guide, else
    // each subgroup's guide) become the group's.
    void TakeGuideMotion();
    // A waypoint was reached (4004): the first WayPt order of the current
    // step, made advancing (a held one tells the commander above first).
    // Null when the step holds none; the message then went up.
    AIOrder* AdvanceReachedWaypoint(uint32_t id, intptr_t param);
    // A break-off (4057): a group that is not independent hands it to the
    // commander above; otherwise one manning in or attacking (5 or 7)
    // clears its interrupt list and takes the given action state.
    void BreakOffInto(intptr_t sender, int32_t state);

    static bool Alive(const SUnit* u);
    // A new order of the kind with its values; null when memory runs out.
    static AIOrder* NewPlainOrder(uint32_t kind, intptr_t value1, intptr_t value2, intptr_t value3 = 0);
};
