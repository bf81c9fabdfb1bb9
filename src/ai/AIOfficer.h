#pragma once

#include "ai/AIObject.h"
#include "ai/AITimer.h"

class AIListNode;
class AIUnit;
class SContact;
class SPlot;
class SUnit;
class SWeapon;

// A member of a unit's crew: bound to one unit and to the unit AI that made
// it, reporting to that unit AI's commander (the captain). The navigator and
// every weapon officer are officers.
class AIOfficer : public AIObject
{
public:
    AIOfficer();
    AIOfficer(const AIOfficer& other);

    int Save(PFile* file) override;
    int Load(PFile* file) override;
    virtual void SetUnit(SUnit* unit);
    // After the unit's plot was replaced: the contacts the officer holds are
    // looked up again in the new one (the navigator keeps several).
    virtual void RebindContacts(SPlot* plot) { (void)plot; }

    // The captain's answer to a report from this officer (or from its unit);
    // 0 when there is no captain to tell.
    intptr_t ReportToCaptain(uint32_t id, intptr_t param);
    intptr_t ReportToCaptainAsUnit(uint32_t id, intptr_t param);
    // The unit's contact plot, reached through the unit's own AI.
    SPlot* GetPlot() const;
    // The contact of that plot that tracks the unit with this id.
    SContact* FindContact(int32_t unitId) const;

    SUnit* GetUnit() const { return m_pUnit; }
    AIUnit* GetOwner() const { return m_pOwner; }
    void SetOwner(AIUnit* owner) { m_pOwner = owner; }
    uint32_t GetOfficerFlags() const { return m_uOfficerFlags; }

    SUnit* m_pUnit = nullptr;
    AIUnit* m_pOwner = nullptr;
    uint32_t m_uOfficerFlags = 0;
    uint32_t m_uOfficerWord = 0;
};

// Officer state bits.
enum : uint32_t {
    OFFICER_IDLE = 0x1,
    OFFICER_FIRE_ORDERED = 0x8,
    OFFICER_WEAPONS_FREE = 0x10,
    OFFICER_SURFACE_BATTERY = 0x10000,
    OFFICER_HOLD = 0x20000,
    OFFICER_FRESH_TARGET = 0x40000,
    OFFICER_AA_ENGAGEMENT = 0x100000,
    OFFICER_MAIN_BATTERY = 0x200000,
};

// Sets a timer from the seconds a saved block gives as left on it. A timer
// that was not running was saved as 0 and stays stopped, so that a loaded
// officer does not act on a report or drop nobody ordered; a timer already
// run out is due at once.
void RestoreTimer(AITimer& timer, float remaining);

// What a weapon officer sends its unit's AI with AIMSG_BATTERY_DONE when a
// target is out of action: the contact, and the battery (2 main, 3
// secondary or anti-aircraft, 4 torpedoes) that has finished with it.
struct AIBatteryDoneRecord
{
    SContact* pContact = nullptr;
    int32_t nBattery = 0;
};

// What every weapon crew shares: a target, the ranges of its weapon, the
// standing fire order and the assessment of the target that batteries and
// the unit AI use to choose who attacks and from how far.
class AIWeaponOfficer : public AIOfficer
{
public:
    AIWeaponOfficer();
    AIWeaponOfficer(const AIWeaponOfficer& other);

    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    virtual bool SetTarget(SContact* contact, uint32_t flags);
    virtual bool OrderFire(SContact* contact, int32_t mode, int32_t count);
    virtual void DropTarget(SContact* contact);
    virtual void RebindTarget(SPlot* plot);
    virtual void UpdateRanges();
    // A score in [0, 1] that rises as the target comes nearer within the
    // range the mode picks; bEngaged tells whether the officer is already
    // at it.
    virtual float AssessTgt(bool* bEngaged, int32_t rangeMode);

    // The attack-list officer keeps the unit's reserved rounds and takes the
    // fire allocations of attack plans; other officers keep none and take
    // none.
    virtual AIListNode* GetReservedRounds() { return nullptr; }
    virtual bool AssignAllocations(AIListNode* allocations)
    {
        (void)allocations;
        return false;
    }

    bool IsEngaged() const;
    int32_t GetTargetUnitId() const;
    float SetCloseRange(float range);
    void SetCloseRangeByMode(int32_t mode);

    SContact* GetTarget() const { return m_pTarget; }
    float GetCloseRange() const { return m_fCloseRange; }
    float GetMaxRange() const { return m_fMaxRange; }
    int32_t GetFireMode() const { return m_nFireMode; }
    int32_t GetFireCount() const { return m_nFireCount; }

    AITimer m_ReadyTimer;
    AITimer m_ReportTimer;
    uint32_t m_uUnused = 0;
    AIObject* m_pBattery = nullptr;
    SWeapon* m_pWeapon = nullptr;
    // Kept for the subclasses (the torpedo officer's director).
    void* m_pSubclassRef = nullptr;
    SContact* m_pTarget = nullptr;
    float m_fCloseRange = 10000.0f;
    float m_fMaxRange = 10000.0f;
    int32_t m_nFireMode = 0;
    int32_t m_nFireCount = 0;
    uint32_t m_auSubclassWords[4] = { 0, 0, 0, 0 };
};
