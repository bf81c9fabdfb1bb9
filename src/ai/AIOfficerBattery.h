#pragma once

#include "ai/AIObject.h"

class AIDirectorOfficer;
class AIUnit;
class AIWeaponOfficer;
class SWeaponDirector;
class SContact;
class SPlot;
class SUnit;

// Who in a battery an order reaches.
enum : int32_t {
    BATTERY_SCOPE_ALL = 0,
    BATTERY_SCOPE_NONE = 1,
    BATTERY_SCOPE_FIRST = 2,
};

// The weapon officers that serve one kind of armament of a unit (main guns,
// secondary guns, anti-aircraft guns, depth-charge racks or throwers,
// torpedo mounts, a torpedo director), so that the unit AI and the captain
// can give one command to all of them or to the first. The battery owns its
// officers: they go with it.
class AIOfficerBattery : public AIObject
{
public:
    AIOfficerBattery() = default;
    AIOfficerBattery(const AIOfficerBattery&) = delete;
    ~AIOfficerBattery() override;

    // The battery's own commander first, then every officer in list order.
    void Update(float dt) override;

    // Appends an officer, which the battery then owns; false when the list
    // is full or cannot grow.
    bool Add(AIWeaponOfficer* officer);
    // Null outside 0..count-1.
    AIWeaponOfficer* GetOfficer(int32_t i) const;
    int32_t GetCount() const { return m_nCount; }
    // Deletes the officers and frees the list.
    void Clear();

    int32_t m_nMaximum = 32;
    int32_t m_nRoom = 0;
    int32_t m_nCount = 0;
    AIWeaponOfficer** m_ppOfficers = nullptr;

protected:
    bool MakeRoom(int32_t n);
    // Calls f for each officer present, in list order.
    template <class F> void ForEachOfficer(F f) const
    {
        for (int32_t i = 0; i < m_nCount; ++i)
            if (AIWeaponOfficer* o = m_ppOfficers[i])
                f(o);
    }
    // The first officer present, null when none.
    AIWeaponOfficer* FirstOfficer() const;
};

// A battery of weapons that fire: it counts the salvos its officers fire and
// passes the captain's engagement orders on.
class AIWeaponBattery : public AIOfficerBattery
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    virtual void ForgetContact(SContact* contact);
    virtual void RebindTargets(SPlot* plot);
    // Gives the target to the officers the scope picks; the result says
    // whether the order was taken.
    virtual bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange);
    virtual bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count);
    // Rounds ready for the selected ammunition over the battery.
    virtual int32_t CountRounds();

    void WeaponsFree(int32_t scope);
    bool AllEngaged(int32_t scope) const;
    void OrderFireAll(int32_t scope);
    // Sets (or drops) the director target of the director officers in
    // scope; a null contact clears their directors' targets.
    bool SetDirectorTargets(SContact* contact, int32_t scope, bool bSet);

    // Called by an officer after each salvo it fires.
    void AddShot() { ++m_nShots; }
    int32_t GetShots() const { return m_nShots; }
    SUnit* GetUnit() const { return m_pUnit; }
    void SetUnit(SUnit* unit) { m_pUnit = unit; }

    int32_t m_nShots = 0;
    SUnit* m_pUnit = nullptr;

protected:
    // Calls f for the officers a scope picks: every officer (0), none (1),
    // the officer in the first place (2) and, where the battery takes them,
    // the first officer present for scopes 3 to 6. False for a scope the
    // battery does not take.
    template <class F> bool ForScope(int32_t scope, bool firstPresentScopes, F f) const
    {
        switch (scope) {
        case BATTERY_SCOPE_ALL:
            ForEachOfficer(f);
            return true;
        case BATTERY_SCOPE_NONE:
            return true;
        case BATTERY_SCOPE_FIRST:
            if (AIWeaponOfficer* o = FirstOfficer())
                f(o);
            return true;
        case 3:
        case 4:
        case 5:
        case 6:
            if (!firstPresentScopes)
                return false;
            for (int32_t i = 0; i < m_nCount; ++i)
                if (AIWeaponOfficer* o = m_ppOfficers[i]) {
                    f(o);
                    return true;
                }
            return true;
        default:
            return false;
        }
    }
    // What the salvo and director batteries do alike with a message: take
    // nothing while switched off (flag 1), pass range settings and holds to
    // every officer, and leave the rest to the weapon battery.
    void PassToOfficers(intptr_t sender, uint32_t id, intptr_t param);
};

// Batteries whose officers fire salvoes on their own: range settings and
// holds reach every officer, and nothing is taken while the battery is
// switched off (flag 1).
class AISalvoBattery : public AIWeaponBattery
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void ForgetContact(SContact* contact) override;
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override;
    bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count) override;
    int32_t CountRounds() override;

protected:
    AISalvoBattery() = default;
};

// The battery of the director officers, the depth-charge gunners and the
// torpedo-director officer. Scopes 3 to 6 pick the first officer present.
class AIDirectorBattery : public AIWeaponBattery
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override;
    void ForgetContact(SContact* contact) override;
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override;
    bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count) override;
};

// The torpedo officers of a ship or aircraft, one per mount. Scope 2 lets
// the unit AI pick the mount; each step that fires tells the player's
// station how many salvos went.
class AITorpedoBattery : public AISalvoBattery
{
public:
    void Update(float dt) override;
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override;
    bool OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count) override;

private:
    // The officer the unit AI picks for scope 2; null when it picks none.
    AIWeaponOfficer* PickedOfficer(bool* haveAI) const;
};

// Posts an officer at a director: the battery is made when missing (its
// allocation failing ends the program with missingText), the officer joins
// it and is bound to the director, the unit, its owner and its captain.
// False, with the officer deleted, when the battery is full.
bool PostDirectorOfficer(AIDirectorBattery*& battery, AIDirectorOfficer* officer, SWeaponDirector* director,
    SUnit* unit, AIUnit* owner, AIObject* captain, const char* missingText);

// Posts a torpedo officer at each torpedo mount of the unit, in the battery
// made when the first one is; each officer's close range is set by that
// mode (SetCloseRangeByMode), or the plain default for mode 0. False when
// an allocation fails or the battery is full.
bool PostTorpedoOfficers(
    AITorpedoBattery*& battery, SUnit* unit, AIUnit* owner, AIObject* captain, int32_t closeRangeMode);
