#pragma once

#include <cstdint>
#include <vector>

class AIAttackPlan;
class AIOrder;
class AIPlanAssignment;
class SContact;
class SGeoPosition;
class SProjectile;
class SUnit;

// No time could be found.
constexpr double STRIKE_NO_TIME = 1e33;
// Entries whose weapons arrive within this many seconds of the strike's time
// count as on time.
constexpr double STRIKE_TOLERANCE = 15.0;
// Scheduling gives up after this many rounds even while it still gains.
constexpr int STRIKE_MAX_ROUNDS = 16;

// One attacker's part in a strike: the firing point (a waypoint order with a
// speed order beside it) and the strike order in the step after it, whose
// value is a plan of one attacker, one target and one assignment. An
// attacker's entries form a chain in route order, and its order tree is the
// same chain: each strike order's next step is the following entry's
// waypoint.
class SPAIAttackOrder
{
public:
    SPAIAttackOrder() = default;
    SPAIAttackOrder(const SPAIAttackOrder&) = delete;
    SPAIAttackOrder& operator=(const SPAIAttackOrder&) = delete;
    // Frees the telegraph order it made when the waypoint came without a
    // speed order; the order tree itself belongs to whoever holds it.
    ~SPAIAttackOrder();

    AIAttackPlan* GetPlan() const;
    AIPlanAssignment* GetAssignment() const;
    SContact* GetTarget() const;
    SProjectile* GetProjectile() const;
    SUnit* GetAttacker() const;
    // The first entry of this entry's chain.
    SPAIAttackOrder* GetFirst();
    SGeoPosition GetWaypoint() const;
    void SetWaypoint(const SGeoPosition& p);
    // Frees the order tree (waypoint, speed order, strike order with its
    // plan); the entry must be out of its chain.
    void DeleteOrders();

    AIOrder* m_pWaypoint = nullptr;
    AIOrder* m_pSpeedOrder = nullptr;
    AIOrder* m_pAttackOrder = nullptr;
    AIOrder* m_pPreviousOrder = nullptr;
    AIOrder* m_pNextOrder = nullptr;
    bool m_bPlanned = false;
    double m_dFlightTime = 0.0;
    double m_dScheduledTime = 0.0;
    SPAIAttackOrder* m_pPrevious = nullptr;
    SPAIAttackOrder* m_pNext = nullptr;
    // The speed order is a telegraph order only this entry refers to.
    bool m_bOwnSpeedOrder = false;
};

// The attack on one target unit: one entry per assignment against it.
class AIStrike
{
public:
    explicit AIStrike(SUnit* target)
        : m_pTarget(target)
    {
    }
    AIStrike(const AIStrike&) = delete;
    AIStrike& operator=(const AIStrike&) = delete;
    ~AIStrike();

    SUnit* m_pTarget;
    // Owned.
    std::vector<SPAIAttackOrder*> m_entries;
};

// Strikes in planning order.
class AIStrikeList
{
public:
    AIStrikeList() = default;
    AIStrikeList(const AIStrikeList&) = delete;
    AIStrikeList& operator=(const AIStrikeList&) = delete;
    ~AIStrikeList();

    void Clear();

    const char* m_szName = "strikes";
    // Owned.
    std::vector<AIStrike*> m_strikes;
    int32_t m_nCursor = 0;
    int32_t m_nSavedCursor = 0;
};

// Attack entries and their chains.
SPAIAttackOrder* MakeAttackEntry(AIOrder* waypoint);
void LinkNext(SPAIAttackOrder* entry, SPAIAttackOrder* next);
void InsertAfter(SPAIAttackOrder* entry, SPAIAttackOrder* x);
// Cuts the entry out of its chain on both sides; the neighbours are not
// joined.
void CutEntry(SPAIAttackOrder* entry);

// Timing (world times and seconds; STRIKE_NO_TIME when none can be found).
double EstimateArrival(SPAIAttackOrder* entry);
float SpeedOf(SUnit* unit, AIOrder* speedOrder);
double AttackDelay(SPAIAttackOrder* entry);
void AimEntry(
    SPAIAttackOrder* entry, double targetTime, const SGeoPosition& start, double startTime, bool forced);
bool InterceptPoint(const SGeoPosition& start, float ownSpeed, SProjectile* ammo, SContact* contact,
    double startTime, SGeoPosition* point, float* range);
double EarliestAttack(SPAIAttackOrder* entry, SUnit* target);
double FitEntry(SPAIAttackOrder* anchor, SPAIAttackOrder* entry, double targetTime);

// Turning a plan into routes.
void BuildStrikes(AIStrikeList* strikes, AIAttackPlan* plan);
void ScheduleStrikes(AIStrikeList* strikes);
// Builds, schedules and hands every attacker its route; consumes the plan.
void PlanStrikes(AIAttackPlan* plan);

// Units that attack on their own, by id (a unit may leave the world while
// the list lives).
void RegisterStrikeUnit(SUnit* unit);
const std::vector<int32_t>& GetStrikeUnits();
void ClearStrikeUnits();
