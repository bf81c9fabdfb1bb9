#pragma once

#include "ai/AIGroupCmdr.h"
#include "ai/AISideCommander.h"

#include <cstdint>

class AIObject;
struct AICaptainContactReport;
struct AIContactSnapshot;
class SUnitGroup;
struct AIDoctrineActionRecord;
class SContact;
class SUnit;

// Class codes of the vessel-group commanders.
enum : uint32_t {
    VGROUP_DESRON = 26,
    VGROUP_DESDIV = 27,
    VGROUP_CRUISER_DIV = 28,
    VGROUP_BATTLE_GROUP = 29,
    VGROUP_TASK_GROUP = 30,
    VGROUP_SUB_PACK = 31,
    VGROUP_SUB_SINGLE = 32,
    VGROUP_MERCHANT_GROUP = 33,
    VGROUP_MERCHANT_DIV = 34,
    VGROUP_TASK_FORCE = 35,
    VGROUP_CONVOY = 36,
    VGROUP_PATROL_GROUP = 37,
};

// Actor masks of an order: which of a group's subgroups carry it out.
enum : uint32_t {
    ACTORS_GROUPS = 0x40000000u,
    ACTORS_ODD = 0x800000u,
    ACTORS_EVEN = 0x400000u,
};

// A merchant division's leg when a convoy scatters: out along its fan angle
// from the guide's heading for the distance, then on to the destination.
struct AIScatterLeg
{
    float fLongitude;
    float fLatitude;
    float fFanAngle;
    float fDistance;
};

// A group taking part in a major attack and its part in the approach: 1
// destroyers, 2 cruisers and battleships.
struct AIApproachPair
{
    SUnitGroup* pGroup;
    int32_t nRole;
};

// Commander of a group of surface vessels (a destroyer division, a task
// force, a convoy, a submarine pack...). It turns its mission's orders and
// the side's doctrine into movement of the whole group: one route, one
// course and one speed, sailed by the guide with the others on their
// formation stations. It never steers a ship itself; it sends messages to
// its members' unit AIs and captains and to the commanders of its
// subgroups.
class AITacBasicVesselGroup : public AIGroupCmdr, public AIReportFollower
{
public:
    // A point group's speed when it is given a throttle setting.
    static constexpr float POINT_GROUP_SPEED = 5.5f;
    static constexpr float ARRIVAL_RADIUS = 500.0f;
    static constexpr float PATROL_AHEAD = 4000.0f;
    // The keep-station arc sent with a shadow order.
    static constexpr float SHADOW_ARC = 4.363324f;
    // Merchant divisions of a convoy that are placed or scattered.
    static constexpr int MAX_DIVISIONS = 12;
    static constexpr float SCATTER_DISTANCE = 8000.0f;
    static constexpr float LANDING_SPACING = 30.0f;
    static constexpr float LANDING_RADIUS = 100.0f;
    // Forming up after the group changed: a column or the ships as they
    // are, 800 m apart; at most this many subgroups are looked at.
    static constexpr float FORM_UP_SPACING = 800.0f;
    static constexpr int MAX_FORM_UP_SUBGROUPS = 32;
    // Approach columns of a major attack (kinds 19 and 20): the bearing of
    // the columns from the guide and how it bends after each destroyer
    // group; the destroyers 800 m apart, 500 m between groups, the heavy
    // ships 1000 m apart beyond them.
    static constexpr float APPROACH_BEARING_19 = 3.490659f;
    static constexpr float APPROACH_BEARING_20 = 2.7925272f;
    static constexpr float APPROACH_BEND = 0.08726648f;
    static constexpr float APPROACH_DESTROYER_STEP = 800.0f;
    static constexpr float APPROACH_GROUP_GAP = 500.0f;
    static constexpr float APPROACH_HEAVY_STEP = 1000.0f;
    // Emission control: the radio's reporting modes (kind 8) and the cycle
    // of an intermittent emitter, off and on for this many seconds.
    static constexpr int32_t NO_EMITTER_FAMILY = 69;
    static constexpr int32_t EMCON_CYCLE = 1800;
    // The standing zig-zag order: value 1 the leg time, value 2 the angle of
    // the next zig (its sign alternates), value 3 the leg, the time limit
    // the next change.
    static constexpr uint32_t ORDER_KIND_ZIGZAG = 1506;
    enum : int32_t { ZIGZAG_NOT_STARTED = 0, ZIGZAG_ZIG = 1, ZIGZAG_STRAIGHT = 2 };
    static constexpr float ZIGZAG_ANGLE = 0.6981318f;
    static constexpr float ZIGZAG_DELAY = 10.0f;
    static constexpr float ZIGZAG_LEG = 30.0f;
    // Submarine hunts: the pause after an attack run before the plan is
    // made again, and the patrol a group keeps when a hunt ends.
    static constexpr float HUNT_PAUSE = 180.0f;
    static constexpr float PATROL_RADIUS = 2000.0f;
    static constexpr int MAX_HUNT_DIVISIONS = 32;
    static constexpr uint32_t ORDER_KIND_ASSIGNMENT = 1000;
    static constexpr uint32_t ORDER_KIND_HUNT_TIMER = 1009;
    static constexpr uint32_t ORDER_KIND_PROSECUTE = 217;
    static constexpr uint32_t ORDER_KIND_INITIATE_ASW = 231;
    // Contact ranking: the weights of the wanted kinds, the members given
    // surfaced submarines to track, and the range of that tracking.
    static constexpr float RANK_PRIMARY = 500.0f;
    static constexpr float RANK_SECONDARY = 250.0f;
    static constexpr int MAX_RANKED_UNITS = 32;
    static constexpr int32_t TRACK_RANGE = 2500;
    static constexpr uint32_t ORDER_KIND_TRACK = 238;
    // The contact watch (a standing order of kind 1504): value 1 the
    // contact's unit id, value 2 the contact last found, the start time the
    // contact's age last seen, the time limit the deadline; its options end
    // it when the contact dives or surfaces, or report when it freshens.
    enum : int32_t { WATCH_DIVES = 0x1, WATCH_SURFACES = 0x2, WATCH_FRESHENS = 0x4 };
    enum : intptr_t { WATCH_KIND_FRESHENS = 52, WATCH_KIND_DIVES = 53, WATCH_KIND_SURFACES = 54 };
    static constexpr uint32_t WATCH_EXTENDED = 0x1000000;
    // Attacks on a submarine: the wedge formed behind the attacker, and the
    // attack modes of an intercept order (the best-armed ship's depth-charge
    // run, or the guide on an attack course or at 8000 m).
    static constexpr float ATTACK_WEDGE_SPACING = 1200.0f;
    enum : intptr_t {
        ATTACK_MODE_BEST_ARMED = 0x100,
        ATTACK_MODE_GUIDE_COURSE = 0x200,
        ATTACK_MODE_GUIDE_8000 = 0x8000,
    };
    // A major attack: at most this many groups take part, each in a role
    // (its destroyers, heavy ships, carriers or others); the approach
    // columns (unless the order keeps the formation), the lead's throttle
    // and engagement code, and the torpedo attack's reach from the tubes'
    // range. Attack kinds: 6 torpedoes, 4 guns.
    static constexpr int32_t MAX_ATTACK_GROUPS = 32;
    enum : int32_t { ROLE_DESTROYERS = 1, ROLE_HEAVY = 2, ROLE_OTHER = 3, ROLE_CARRIERS = 4 };
    static constexpr int32_t FORMATION_APPROACH = 20;
    static constexpr intptr_t FORMATION_NO_CHANGE = 24;
    static constexpr float ATTACK_THROTTLE = 0.8f;
    static constexpr int32_t ATTACK_ENGAGEMENT_CODE = 22;
    enum : int32_t { ATTACK_GUNS = 4, ATTACK_TORPEDOES = 6 };
    static constexpr float TORPEDO_REACH_FACTOR = 0.75f;
    static constexpr float MAX_TORPEDO_REACH = 14000.0f;
    static constexpr uint32_t ORDER_KIND_MAJOR_ATTACK = 218;
    // Unexpected fire: the doctrine actions read from the chain, the light
    // below which merchants fire star shells, the star shells' period and
    // first delay, and the turn away (40 degrees after 10 s, for six
    // minutes unless the doctrine says otherwise).
    enum : uint32_t { ACTION_MERCH_ILLUM = 39, ACTION_TURN_FROM_THREAT = 40, ACTION_FORMATION_CHAOS = 41 };
    static constexpr float DEFAULT_ILLUMINATION_LIGHT = 0.35f;
    static constexpr int32_t ILLUMINATION_PERIOD = 60;
    static constexpr float ILLUMINATION_DELAY = 8.0f;
    static constexpr float TURN_AWAY_ANGLE = 0.6981317f;
    static constexpr float TURN_AWAY_DELAY = 10.0f;
    static constexpr float DEFAULT_TURN_AWAY_TIME = 360.0f;
    // Action states.
    enum : int32_t {
        ON_PATROL = 4,
        MAN_IN = 5,
        INVESTIGATING = 8,
        SHADOWING = 9,
        SUB_HUNT = 10,
        SEEK_BY_COMM = 11,
        ASW_PLAN = 17,
        ASW_APPROACH = 18,
        ASW_ATTACK = 20,
        ASW_POST_ATTACK = 21,
        GUN_ATK_APPROACH = 24,
        GUN_ATK_RUNNING = 26,
        TORP_ATK_APPROACH = 30,
        TORP_ATK_RUNNING = 32,
    };
    // Doctrine triggers raised here.
    enum : uint32_t {
        TRIGGER_INIT_CONTACT_UNKNOWN = 0x80000001u,
        TRIGGER_INIT_CONTACT_ENEMY = 0x80000002u,
        TRIGGER_INIT_CONTACT_SEEKING = 0x80000005u,
        TRIGGER_CON_RESOLVES_ENEMY = 0x4000000Au,
        TRIGGER_UNEXPECTED_FIRE = 16,
        TRIGGER_ON_SHADOW = 19,
        TRIGGER_SHADOW_TIMER = 20,
        TRIGGER_INIT_CONTACT_SURF_SUB = 0x80000006u,
        TRIGGER_INIT_CONTACT_SUB_SUB = 0x80000007u,
        TRIGGER_BEGIN_ASW = 21,
        TRIGGER_ASW_APP_NEAR = 22,
        TRIGGER_RETURN_TF = 23,
        TRIGGER_ASW_POST_ASW = 24,
        TRIGGER_BEGIN_GUN_ATTACK = 25,
        TRIGGER_BEGIN_TORP_ATTACK = 32,
    };

    AITacBasicVesselGroup() = default;
    AITacBasicVesselGroup(const AITacBasicVesselGroup& other) = default;
    ~AITacBasicVesselGroup() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    AIObject* CopyCommander() override;
    bool BeginStep(AIOrder* first) override;
    bool SetTarget(SContact* contact) override;
    bool ExecuteOrder(AIOrder* order) override;
    bool DispatchOrder(AIOrder* order) override;
    bool OnWayPt(AIOrder* order) override;
    bool AddDoctrineOrders(AIOrder* order) override;
    bool OnCourse(AIOrder* order) override;
    bool OnKind203(AIOrder* order) override;
    bool OnKind213(AIOrder* order) override;
    bool OnKind204(AIOrder* order) override;
    bool OnSpeed(AIOrder* order) override;
    bool OnAltitudeDepth(AIOrder* order) override;
    // Reporting modes (kind 8) and emitter settings (BasicEMCON) for the
    // whole group tree.
    bool OnKind8(AIOrder* order) override;
    bool OnEMCON(AIOrder* order) override;
    void HandleStepEvent(uint32_t id, intptr_t param) override;
    bool ConditionFails(AIOrder* order) override;
    void OnRepeat() override;
    bool OnKind206(AIOrder* order) override;
    bool ResumeOrders() override;
    // Once engaged: the guide turns to its engagement course and the group
    // starts watching its ammunition.
    void OnEngaged() override;
    bool ProcessStandingOrder(AIOrder* order) override;
    void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param) override;
    bool OnLand(AIOrder* order) override;
    // Forms the group up again after its membership changed: around its
    // guide when its own group is given, each ship on its station (or where
    // it is) in a group without subgroups, else the subgroups one by one.
    bool Resynchronise(SUnitGroup* group) override;
    bool ComputeConvoyStations(
        int32_t kind, float spacing, SUnit** units, AIFormationStation* stations, int32_t count) override;
    bool ComputeTaskForceStations(
        int32_t kind, float spacing, SUnit** units, AIFormationStation* stations, int32_t count) override;

    virtual bool RequestMove(AIOrder* order);
    // The land-cover class under the guide, sent to it as a heading word.
    virtual bool SendTerrainValue();
    virtual bool SendAll4021(float value);
    virtual bool SetGroupSpeed(float throttle);
    virtual bool RequestUnitStatus(SUnit* unit);
    // Places the members on their stations; with takeOver the group as a
    // whole takes the course and speed its guide's navigator steers for
    // (this group's guide, else each subgroup's in turn).
    virtual bool SyncGroupMotion(bool takeOver);
    // The world asks before the group starts or stops moving as one body:
    // entering, the body takes the guide's course and speed.
    bool OnGroupMovement(bool entering) override { return SyncGroupMotion(entering); }
    // A copy of the source made as the vessel-group class its class code
    // names; null for any other code.
    virtual AIObject* CloneCommander(const AIObject* source);
    virtual bool SetGroupSpeedLimit(float speed);
    virtual bool HasGroup();
    virtual bool ReplaceGuide(SUnit* unit);
    virtual bool PatrolBetween(const AIPicketSegment* segment);
    virtual void BreakOff(intptr_t sender);
    virtual bool AddInterruptRecord(const AIDoctrineActionRecord* record);
    // Sends each merchant division its scatter leg; the answer is false.
    virtual bool ScatterMerchantDivisions();
    virtual bool ScatterLeg(const AIScatterLeg* leg);

    // What the group's ships see: the contacts weighed by the rules of
    // engagement (surfaced submarines shared out to the members' main
    // batteries), new contacts and resolved enemies reported to the doctrine,
    // and the shadowing guide's situation.
    void RankContacts() override;
    void EvaluatePosture() override;
    bool HandleShadowEvent(uint32_t id) override;
    // Watches the group's hunted contact (value 1 the watch kind: 52 until it
    // freshens, 53 until it dives, 54 until it surfaces; value 2 seconds).
    bool OnKind232(AIOrder* order) override;
    // A captain's contact report (the flag byte: an enemy) and a resolved
    // enemy: relayed up unless the group is independent, else raised with
    // the side's doctrine.
    virtual void ReportContact(const AICaptainContactReport* record);
    virtual void ReportResolvedEnemy(const AICaptainContactReport* record);
    // The guide's captain investigates the unit of value 1; every captain
    // and subgroup is told.
    bool OnKind214(AIOrder* order) override;
    // Ships fired upon without warning (the sender is the struck ship's
    // captain; the report's word 0 the hit kind, word 3 the threat
    // bearing): escorts are called for a lone convoy, merchants fire star
    // shells in the dark, and every ship turns away or scatters, as the
    // side's doctrine has it.
    void UnexpectedFire(intptr_t sender, uint32_t id, intptr_t data);

    // Engagement ranges (to the members' unit AIs) and parameters (to their
    // captains), and to every subgroup.
    bool RelayEngagementRanges(AIOrder* order);
    bool RelayEngagementParameters(AIOrder* order);
    // Sails at full speed to a contact report the side sends (state 8).
    void InvestigateReport(const AIContactReport* report);
    // The group being investigated, -1 for none.
    int32_t GetInvestigatedGroupId() const override;

    // Submarine hunts: the plan is made (state 17), the doctrine approaches
    // (18) and attacks (20); after each run the plan is made again, until
    // the contact is lost or no ship can attack.
    bool StartAswPlan(int32_t contactId);
    void ProsecuteSubmarine(AIOrder* order);
    void EndAsw();
    bool AswRequest(const int32_t* record);
    AIBasicCmdr* ChooseAswDivision(int32_t kind, int32_t contactId);
    AICommander* ChooseBestArmed(int32_t kind);
    // An attack on the hunted submarine (kind 231): the best-armed ship runs
    // in on its depth-charge target with the others in a wedge behind it
    // (state 20).
    bool InitiateAsw(AIOrder* order);
    // An intercept (kind 230): value 1 the contact, value 2 the attack mode.
    bool OnKind230(AIOrder* order) override;
    // A major destroyer attack (kind 218): value 1 the target, value 2 the
    // attack kind, value 3 the formation (24 keeps the present one). The
    // groups approach in columns, the guide leads, and every ship sets its
    // batteries by its group's role.
    bool MajorAttack(AIOrder* order);
    // The guide leads an attack on the record's target (six words: target
    // id, 0, the throttle 0.8 as a float, the engagement code, the
    // engagement mode and the attack kind, 6 torpedoes or 4 guns).
    bool AttackWithGuide(const int32_t* record);
    // Asks the side's doctrine about a situation and acts on its answer;
    // true when it gave a chain of actions.
    bool RaiseSituation(uint32_t trigger, const AIContactSnapshot* data);

    // The columns a major attack approaches in (kinds 19 and 20): the
    // destroyer groups' ships first, then the heavy ships' stations beyond
    // them; false for other kinds or without a ship to guide.
    bool ComputeApproachColumns(int32_t kind, const AIApproachPair* pairs, int32_t count);

    // A zig-zag of legs of legTime seconds, the first change after
    // firstDelay; false while one runs.
    bool StartZigZag(float angle, float firstDelay, float legTime);
    // Asks the running zig-zag to end at its next processing.
    void StopZigZag();
    // The merchant divisions among the subgroups, at most MAX_DIVISIONS.
    int CollectMerchantDivisions(SUnitGroup** divisions);

    // The guide's unit AI is sent (4022) the course it would choose for a
    // manoeuvre of that kind (203 a course order, 205 an engagement); a
    // course order waits while the guide's navigator sails to a point.
    bool RelayGuideHeading(int32_t kind);

    // An order of the commander above, held in the current step and handed
    // on to the subgroups (three words: kind, value 1, value 2).
    void HoldOrderFromAbove(const int32_t* record);

    // The master of a copy; a copy without one is an internal fault.
    static const AITacBasicVesselGroup& Master(const AITacBasicVesselGroup* master);

protected:
    // The light level at a point (1 in daylight or without a view).
    virtual float LightLevelAt(const SGeoPosition& at);

private:
    // The live member whose unit AI's commander is the captain.
    void TellCaptain(SUnit* unit, uint32_t id, intptr_t param);
    SUnit* UnitOfCaptain(const AIObject* captain) const;
    bool ProcessZigZag(AIOrder* order);
    // A group without subgroups: every ship is sent its station around the
    // guide its ships follow (else the formation's guide), a ship without
    // one taking the place it is in.
    void ResynchroniseMembers();
    bool ProcessHuntTimer(AIOrder* timer);
    bool ProcessContactWatch(AIOrder* order);
    AIOrder* FindStanding(uint32_t kind) const;
    // Applies a throttle (4019) or an exact speed (4020) to the group.
    bool SendSpeed(uint32_t id, float value, float pointSpeed);
};
