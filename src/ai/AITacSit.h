#pragma once

#include "ai/AIOrder.h"
#include "ai/AITimer.h"

#include <cstdint>

class AICommander;
class PFile;
class SContact;
class SPlot;

// Friend-or-foe states of a tactical contact.
enum : int32_t {
    TAC_FOF_UNKNOWN = 0,
    TAC_FOF_FRIENDLY = 1,
    TAC_FOF_ENEMY = 2,
    TAC_FOF_NEUTRAL = 3,
};

// Flags of a tactical contact.
enum : uint32_t {
    TAC_CREATED = 0x1,
    TAC_REPORTED = 0x2,
    TAC_SEEN = 0x8,
    TAC_NEW = 0x10,
    TAC_FOF_RESOLVED = 0x20,
    TAC_ENEMY = 0x40,
    TAC_NEUTRAL = 0x80,
    TAC_FRIENDLY = 0x100,
    TAC_KEEP_NEW = 0x800,
    TAC_SUBMERGED = 0x1000,
    TAC_SUBMERGED_CHANGED = 0x2000,
    TAC_BATTERY_ON = 0x4000,
    TAC_ENEMY_PENDING = 0x8000,
    TAC_MARK_LOW = 0x40000000,
    TAC_MARK_HIGH = 0x80000000,
};

// State flags of a tactical situation.
enum : uint32_t {
    TACSIT_GROUP = 0x1,
    TACSIT_UNIT = 0x2,
    TACSIT_LAND_AHEAD = 0x4,
    TACSIT_AMMO_SPENT = 0x8,
    TACSIT_AMMO_LOW = 0x10,
    TACSIT_LOSSES = 0x40,
    TACSIT_ENGAGED = 0x80,
    TACSIT_NO_LAND_MESSAGE = 0x1000,
};

// One contact as a commander knows it: who, friend or foe, how near and how
// far it has been seen, and how many of the batteries below are on it.
class AITacContact : public AIListNode
{
public:
    int32_t m_nUnitId = 0;
    int32_t m_nFof = TAC_FOF_UNKNOWN;
    uint32_t m_uFlags = 0;
    int32_t m_nClass = 0;
    int32_t m_nKind = 0;
    float m_fTime = 0.0f;
    float m_fFarRange = 0.0f;
    float m_fNearRange = 1000000.0f;
    float m_fRulesWeight = 0.0f;
    int32_t m_aCounters[3] = { 0, 0, 0 };

    AITacContact* Next() const { return static_cast<AITacContact*>(m_pNext); }
    void UpdateRange(float range, bool accumulate);
};

// The picture of a commander: the contacts it knows in lists by kind, a
// table of target codes and a periodic appraisal of its own state. Contacts
// flow upward: each one added is offered to the commander's own commander.
class AITacSit
{
public:
    static constexpr int LIST_COUNT = 20;
    static constexpr int TARGET_COUNT = 6;
    static constexpr float ENEMY_RESOLVE_RANGE = 40000.0f;

    explicit AITacSit(AICommander* owner);
    AITacSit(const AITacSit&) = delete;
    AITacSit& operator=(const AITacSit&) = delete;
    ~AITacSit();

    // The list a contact kind goes to: 1 for kinds 1 to 6, 7 for 7 to 11,
    // 18 for 18; -1 for any other kind.
    static int ListForKind(int kind);

    AITacContact* AddContact(int32_t unitId, bool seen, int kind, int fof, bool submerged, float range);
    AITacContact* AddContactFor(SContact* contact, bool seen, int kind, int fof, float range);
    AITacContact* AddFromRecord(const AITacContact* contact);
    void ReportUp(const AITacContact* contact);
    AITacContact* FindContact(int32_t unitId, bool throughPlot) const;
    // The enemy seen nearest (below 100 km) over every list, or list only.
    bool FindNearestEnemy(int32_t* unitId, float* range, int list) const;
    // The best enemy targets by rules weight, then range; count gives the
    // room in ids and receives the number given.
    void ListTargets(int32_t* ids, int* count) const;
    // The first target of the topmost situation up the command chain; 0
    // when none, -1 without owner.
    int32_t TopTarget() const;
    bool AddTarget(int32_t code, int32_t value);
    void MarkUnit(bool both, float value, int32_t unitId);
    void RemoveUnit(int32_t unitId);
    void Purge(float age);
    void BlankMissing(SPlot* plot);
    void ResetEngagement();
    void StartLowAmmoTimer();
    bool Appraise();
    // Deletes every contact.
    void Clear();

    int Save(PFile* file) const;
    // Bytes read; -1 for a damaged block (the lists are then empty).
    int Load(PFile* file);

    AICommander* GetOwner() const { return m_pOwner; }
    uint32_t GetState() const { return m_uState; }
    AITacContact* GetList(int list) const
    {
        return (list >= 0 && list < LIST_COUNT) ? m_apLists[list] : nullptr;
    }
    int CountContacts() const;

    AITacContact* m_apLists[LIST_COUNT] = {};
    int32_t m_aTargets[TARGET_COUNT][3] = {};
    AICommander* m_pOwner = nullptr;
    uint32_t m_uState = 0;
    int32_t m_nMembers = 0;
    int32_t m_aBatteryTargets[3] = { 0, 0, 0 };
    float m_fNearestEnemyRange = -1.0f;
    int32_t m_nNearestEnemyId = -1;
    AITimer m_appraisal;
    AITimer m_lowAmmo;

private:
    // The unit id last removed, while no contact with it can have come back:
    // a unit leaving the world is reported lost by every plot that held it,
    // to every unit of the plot's side, and each report after the first
    // finds nothing left here to remove (contacts come in through Append
    // only, and BlankMissing gives them id 0).
    int32_t m_nRemovedId = 0;
    bool m_bRemovedIdGone = false;

    void ResolveFof(AITacContact* c, int fof);
    void CheckPending(AITacContact* c);
    void UpdateNearestEnemy(float range, int32_t unitId);
    void Resolve(AITacContact* c, int fof);
    float RulesWeight(int kind) const;
    void Trace(const char* text) const;
    bool AppraiseUnit();
    bool AppraiseGroup();
    AITacContact* FindInList(int list, int32_t unitId) const;
    void Append(int list, AITacContact* c);
    template <class Pred> void DeleteWhere(Pred pred);
};
