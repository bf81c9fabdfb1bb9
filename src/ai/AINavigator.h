#pragma once

#include "ai/AIOfficer.h"
#include "ai/AITimer.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class RVector3;
class SContact;
class SPlot;
class SPropulsion;
class SUnit;
class SUnitGroup;

// The navigator's mode word (the officer flags word). The second byte is the
// kind of attack run under way; an attack runs while it is not zero.
enum : uint32_t {
    NAV_MOVING = 0x1,
    NAV_STATION = 0x2,
    NAV_TURNING = 0x4,
    NAV_PANIC = 0x8,
    NAV_FINAL_APPROACH = 0x10,
    NAV_NEAR_APPROACH = 0x20,
    NAV_APPROACH_PHASES = NAV_FINAL_APPROACH | NAV_NEAR_APPROACH,
    NAV_DEPTH_CHANGE = 0x80,
    NAV_ATTACK_DEPTH_CHARGE = 0x100,
    NAV_ATTACK_GENERIC = 0x200,
    NAV_ATTACK_DIVE_APPROACH = 0x400,
    NAV_ATTACK_DIVE = 0x800,
    NAV_ATTACK_LEVEL = 0x1000,
    NAV_ATTACK_TORPEDO = 0x2000,
    NAV_ATTACK_STRAFE = 0x4000,
    NAV_ATTACK_PURSUIT = 0x8000,
    NAV_ATTACK_KIND = 0xFF00,
    NAV_THROTTLE_CLEARED = 0x10000 | 0x20000,
    NAV_REPORT_ARRIVAL = 0x40000,
    NAV_NOT_ARRIVED = 0x80000,
    NAV_ON_STATION = 0x100000,
    NAV_STATION_PAUSED = 0x200000,
    NAV_ZIGZAG = 0x400000,
    NAV_ZIGZAG_SIDE = 0x800000,
    NAV_ZIGZAG_BITS = NAV_ZIGZAG | NAV_ZIGZAG_SIDE,
    NAV_STOP_ARMED = 0x1000000,
    NAV_AVOIDING = 0x2000000,
    NAV_WEAPONS_ENGAGED = 0x4000000,
    NAV_MARKED = 0x8000000,
    NAV_RUN_MISSED = 0x10000000,
    NAV_HELD = 0x20000000,
};

// Kinds of station order.
enum : int32_t {
    STATION_ON_UNIT = 17,
    STATION_IN_GROUP = 18,
};

// A formation station as a group commander hands it out: centre bearing
// relative to the group's course, bearing width, inner and outer range, the
// member's unit id and a kind word (the last two are not the navigator's).
struct AIStationRecord
{
    float fCentreBearing;
    float fWidth;
    float fInnerRange;
    float fOuterRange;
    int32_t nUnitId;
    int32_t nKind;
};

// A station on one unit: the guide's id, the range in whole metres and the
// bearing relative to the guide's course.
struct AIUnitStationRecord
{
    int32_t nGuideId;
    int32_t nRange;
    float fBearing;
};

// The report that a contact came inside the range trigger.
struct AIRangeReport
{
    int32_t nOwnId;
    int32_t nTargetId;
    float fRange;
};

// What station to keep: on a guide unit at a range and bearing off its
// course, or inside a moving group in a band of ranges and bearings.
class AIStationOrder
{
public:
    bool SetOnUnit(SContact* contact, int32_t id, float r, float b);
    void Clear(int32_t id);
    bool SetInGroup(SUnitGroup* group, const AIStationRecord* record);
    bool HasGuide() const;

    SUnit* m_pOwnUnit = nullptr;
    float m_fPointX = 0.0f;
    float m_fPointHeight = 0.0f;
    float m_fPointZ = 0.0f;
    int32_t m_nGuideId = 0;
    SContact* m_pGuide = nullptr;
    SUnitGroup* m_pGroup = nullptr;
    float m_fRange = 0.0f;
    float m_fBearing = 0.0f;
    float m_fOuterRange = 0.0f;
    float m_fWidth = 0.0f;
    float m_fGuideCourse = 0.0f;
    float m_fGuideSpeed = 0.0f;
    int32_t m_nKind = STATION_ON_UNIT;
};

// The nearby contacts a navigator watches for collisions, nearest first.
// Each position has its own avoidance countdown, which stays with the
// position, not with the contact in it, unless entries are shifted or
// swapped.
class AIProximityList
{
public:
    static constexpr int SIZE = 8;

    struct Entry
    {
        SContact* pContact = nullptr;
        float fRange = 0.0f;
        float fCountdown = 0.0f;
    };

    void Insert(SContact* contact, float range);
    void Update(SContact* contact);
    void Clear();
    int Find(const SContact* contact) const;

    Entry m_aEntries[SIZE];
    int32_t m_nCount = 0;
    SUnit* m_pOwnUnit = nullptr;
};

// What a navigator is doing, for the group commanders and the displays.
struct AINavigatorStatus
{
    uint32_t uMode = 0;
    float fLongitudeOrBearing = 0.0f;
    float fLatitudeOrRange = 0.0f;
    SContact* pTarget = nullptr;
};

// The crew member who steers one unit: it holds the ordered heading,
// throttle and destination, keeps station on a guide or in a group, runs
// attack runs on one target contact and watches nearby contacts for
// collisions. It acts on the unit only through its heading hold and its
// propulsion's throttle, the channels the player's helm uses. The base class
// has no steering law of its own; the vessel, submarine and aircraft
// navigators have.
class AINavigator : public AIOfficer
{
public:
    AINavigator();
    AINavigator(const AINavigator& other);
    ~AINavigator() override;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    bool Initialize(SUnit* pUnit, uint32_t nFlags) override;
    bool Query4(intptr_t value) override;
    bool LoadOrders(UProfile* profile, const char* section, bool flag) override;
    bool Query10(intptr_t value) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void SetUnit(SUnit* unit) override;
    void RebindContacts(SPlot* plot) override;
    virtual int32_t GetTelegraph();
    virtual bool StartAttack(SContact* contact, uint32_t kind, bool notify);

    bool ComeToHeading(float heading);
    bool OrderHeading(float heading);
    bool TurnBy(float offset, bool clearModes);
    bool SetThrottle(float throttle, bool remember);
    bool SetTelegraph(int32_t setting, bool keepCurrent);
    float GetOrderedSpeed();
    bool MoveTo(const SGeoPosition& destination, int32_t telegraph, float radiusSq, bool keepSpeed);
    bool GetMoveToInfo(float* speed, float* bearing);
    bool KeepStationOnUnit(SContact* contact, int32_t unitId, float r, float b, bool start);
    bool KeepStationInGroup(SUnitGroup* group, const AIStationRecord* record, bool start);
    bool StartStationKeeping();
    bool ExecuteAttackOrder(int32_t unitId, int32_t value, uint32_t kind);
    void ForgetContact(SContact* contact);
    bool HandOverTo(AINavigator* other);
    void GetStatus(AINavigatorStatus* status) const;
    int32_t GetInterceptTime(uint32_t requiredBits) const;
    bool GetStationGuideId(int32_t* id) const;
    bool GetOwnPosition(SGeoPosition* position) const;
    bool IsGroupMoving(SUnitGroup** group) const;
    bool SetRangeTrigger(int32_t metres, bool needTarget);
    float ZigzagHeading(float heading);

    void SetPropulsion(SPropulsion* propulsion) { m_pPropulsion = propulsion; }
    SPropulsion* GetPropulsion() const { return m_pPropulsion; }
    uint32_t GetMode() const { return m_uOfficerFlags; }
    SContact* GetTarget() const { return m_pTarget; }
    float GetOrderedHeading() const { return m_fOrderedHeading; }
    float GetOrderedThrottle() const { return m_fOrderedThrottle; }
    int32_t GetRangeTrigger() const { return (int32_t)m_uOfficerWord; }
    bool IsOverridden() const { return (m_uFlags & 4u) != 0; }

    AIStationOrder m_StationOrder;
    SPropulsion* m_pPropulsion = nullptr;
    SGeoPosition m_Destination;
    float m_fArrivalRadiusSq = 1000000.0f;
    float m_fOrderedHeading = 0.0f;
    float m_fOrderedThrottle = 0.0f;
    uint32_t m_uReserved = 0;
    AITimer m_AttackTimer;
    SContact* m_pTarget = nullptr;
    AIProximityList m_Proximity;
    float m_fInterceptTime = 0.0f;
    float m_fReleaseLead = 0.0f;
    AITimer m_StationTimer;
    AITimer m_ZigzagTimer;
    int32_t m_nZigzagPeriod = 0;
    float m_fZigzagAmplitude = 0.0f;
    float m_fAvoidCountdown = 0.0f;

protected:
    // The attack order a running attack kind is handed over with; 0 for
    // the kinds that are not handed over.
    static uint32_t HandOverMessage(uint32_t mode);
    // A level vector of that length along the heading.
    static RVector3 HeadingVector(float heading, float length);
    // Station keeping on a guide: a guide known only by its id is looked
    // for in the plot again.
    void LookForGuide();
    // The station point on the guide (or in the group's screen) and the
    // guide's course and speed, into the station order; false when the
    // point is not a number (its height only counts when needHeight).
    bool StationPoint(const SGeoPosition& own, const RVector3& ownLocal, bool needHeight);
};
