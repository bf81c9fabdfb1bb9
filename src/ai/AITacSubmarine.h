#pragma once

#include "ai/AITacBasicVessel.h"

#include <cstdint>

class AISubmarine;

// What a submarine captain hands its group when the doctrine has no answer
// for an event (message 4069): the event and its data.
struct AISubmarineEvent
{
    uint32_t uId;
    intptr_t data;
};

// The captain of a submarine: a tactical vessel captain that fires
// torpedoes first while submerged, keeps its boat charged, and dives and
// turns away from escorts that come near.
//
// Evasion is shared with the group's action state: an escort noted within
// 8 km makes a submerged boat's group EVADE (a surfaced boat first goes to
// periscope depth); in EVADE each look may start one manoeuvre, a turn and
// a new depth, and sets EVADE_ACTIVE; the navigator's report that the turn
// or the depth is done sets EVADE again; with no escort within 10 km a
// surfaced boat goes back on patrol.
class AITacSubmarine : public AITacBasicVessel
{
public:
    static constexpr uint32_t CLASS_CODE = 22;
    static constexpr uint32_t COMPOSITION = 0x4000000Du;
    // Water kept under the keel when choosing a depth.
    static constexpr float KEEL_CLEARANCE = 6.5f;
    // Escorts nearer than this send the boat down.
    static constexpr float ESCORT_ALERT_RANGE = 8000.0f;
    // With no escort nearer than this the evasion ends.
    static constexpr float EVASION_CLEAR_RANGE = 10000.0f;
    static constexpr float NO_ESCORT_RANGE = 100000.0f;

    // Depth bands of EvasionDepth.
    enum : int32_t {
        EVADE_SHALLOW = 0,
        EVADE_MIDDLE = 1,
        EVADE_DEEP = 2,
        EVADE_PERISCOPE = 3,
        EVADE_RANDOM = 4,
        EVADE_DEEPEST = 5,
    };

    AITacSubmarine();
    AITacSubmarine(const AITacSubmarine& other);
    ~AITacSubmarine() override = default;

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void Update(float dt) override;
    void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param) override;
    // Submerged, every target goes to the torpedoes.
    bool SetTarget(SContact* contact) override;
    bool SetTarget2(SContact* contact, intptr_t battery, intptr_t release) override;
    // A boat without a target class in its rules goes after merchantmen.
    bool SetROE(AIOrder* order, bool notify) override;
    // The doctrine's answers the captain carries out itself (a crash dive:
    // depth, speed and a new course) become orders of the interrupt list,
    // as a group commander makes them.
    bool AddDoctrineOrders(AIOrder* first) override;
    // A doctrine action other than a course off a contact goes to the
    // interrupt list, so that it runs at once whatever the boat's own orders
    // are (a boat whose orders have all run would never start it).
    bool OnDoctrineRecord(const int32_t* record) override;
    // A course off a contact's bearing; "choose 90" takes the beam course
    // the boat's unit AI finds best.
    bool OnKind203(AIOrder* order) override;

    // A depth (m, positive down) for the boat in the water under it: the
    // bands lie between the minimum submerged depth and the bottom less the
    // keel clearance (at most the hull's crush depth). 0 when the water is
    // too shallow to dive or the mode is unknown.
    float EvasionDepth(int32_t mode);

    AISubmarine* GetSubmarine() const;

private:
    // One look for escorts while the group evades.
    void CheckEvasion(AISubmarine* boat, AICommander* group, int32_t need);
    bool IsSubmerged() const;
    bool SnorkelDepthReached(intptr_t orderedHeight) const;
    void Snorkel(AISubmarine* boat);
};
