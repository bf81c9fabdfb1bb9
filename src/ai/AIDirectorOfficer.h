#pragma once

#include "ai/AIOfficer.h"

class SWeaponDirector;
struct ContactAimNode;

// Ammunition kinds the director officer chooses between (projectile types).
enum : uint32_t {
    AMMO_KIND_ANTIAIRCRAFT = 2,
    AMMO_KIND_HIGH_EXPLOSIVE = 3,
    AMMO_KIND_ARMOR_PIERCING = 4,
};

// The officer of one fire-control director and, through it, of the guns it
// serves. Each step it decides whether the director opens fire: the target
// afloat and on the surface, the guns ready, the target inside the close
// range and no friend in the line of fire. Against aircraft the guns loaded
// with anti-aircraft rounds fire on their own. It can also put a special
// round (a star shell) over a contact every 30 seconds.
class AIDirectorOfficer : public AIWeaponOfficer
{
public:
    AIDirectorOfficer();

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    bool SetTarget(SContact* contact, uint32_t flags) override;
    bool OrderFire(SContact* contact, int32_t mode, int32_t count) override;
    void DropTarget(SContact* contact) override;
    void RebindTarget(SPlot* plot) override;
    void UpdateRanges() override;

    // Sets or drops the director's own target; a null contact clears every
    // target of the director.
    bool SetDirectorTarget(SContact* contact, bool bSet);
    // Fires rounds of that ammunition type at the contact from the first
    // weapon now and every 30 s; a null contact stops it.
    bool StartSpecialFire(uint32_t ammoType, SContact* contact);
    void CancelSpecialFire();
    // Anti-aircraft rounds against aircraft, high explosive against targets
    // on land, armour piercing against ships.
    void ChooseAmmunition(SContact* contact);

    SWeaponDirector* GetDirector() const { return m_pDirector; }
    void SetDirector(SWeaponDirector* director) { m_pDirector = director; }

    SWeaponDirector* m_pDirector = nullptr;
    float m_fSpecialDeadline = 0.0f;
    int32_t m_nSpecialAmmoId = -1;
    SWeapon* m_pSpecialWeapon = nullptr;
    int32_t m_nSpecialGun = 0;
    SContact* m_pSpecialTarget = nullptr;

protected:
    bool IsTracing() const { return (m_uOptions & 1u) != 0; }
    // The battery's salvo count goes up by one.
    void CountShot();
    // The contacts a shot of the director's ready weapon would meet, nearest
    // first (the caller deletes the list).
    virtual ContactAimNode* ContactsInLineOfFire();
    // A friendly contact in the director's line of fire ahead of the first
    // contact that is not friendly; null when the shot is clear.
    SContact* FindFriendInLineOfFire();
    // The target is out of action: dropped, and the unit told to forget it
    // (battery code as the unit AI numbers its batteries).
    void GiveUpTarget(int32_t batteryCode);
};
