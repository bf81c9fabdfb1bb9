// The officer list of a battery and the orders every weapon battery passes
// on to its officers.
#include "ai/AIOfficerBattery.h"

#include "ai/AIDirectorOfficer.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AITorpedoOfficer.h"
#include "engine/PLog.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"

#include <cstddef>
#include <new>

AIOfficerBattery::~AIOfficerBattery()
{
    Clear();
}

// Leaves an empty battery that can take officers again: the next Add finds no room and allocates a
// new list. The maximum also goes back to 32, whatever it was before.
void AIOfficerBattery::Clear()
{
    for (int32_t i = 0; i < m_nCount; ++i)
        delete m_ppOfficers[i];
    delete[] m_ppOfficers;
    m_ppOfficers = nullptr;
    m_nMaximum = 32;
    m_nRoom = 0;
    m_nCount = 0;
}

// Grows the list in steps of 4 slots until n more officers fit. It fails, leaving the old list
// untouched, when the room plus n would pass the maximum or memory runs out. With count and room
// both 4, MakeRoom(1) gives 8 slots; with both at 28 it gives 32, after which Add refuses the next
// officer by its count.
bool AIOfficerBattery::MakeRoom(int32_t n)
{
    if (m_nRoom + n > m_nMaximum)
        return false;
    int32_t room = m_nRoom;
    while (room < m_nCount + n && room < m_nMaximum)
        room += 4;
    if (m_ppOfficers && m_nRoom >= room)
        return true;
    // The trailing () fills the new slots with null, so the places past the copied officers hold
    // no stray pointers.
    AIWeaponOfficer** grown = new (std::nothrow) AIWeaponOfficer*[(size_t)room]();
    if (!grown)
        return false;
    if (m_ppOfficers) {
        for (int32_t i = 0; i < m_nCount; ++i)
            grown[i] = m_ppOfficers[i];
        delete[] m_ppOfficers;
    } else {
        m_nCount = 0;
    }
    m_ppOfficers = grown;
    m_nRoom = room;
    return true;
}

// On success the battery owns the officer and deletes it in Clear; on false it stays with the
// caller, which is why both posting functions below delete a refused officer.
bool AIOfficerBattery::Add(AIWeaponOfficer* officer)
{
    // The list is full once the count reaches the room and the room the
    // maximum.
    if (m_nCount >= m_nMaximum || (m_nCount >= m_nRoom && !MakeRoom(1)) || !m_ppOfficers)
        return false;
    m_ppOfficers[m_nCount++] = officer;
    return true;
}

AIWeaponOfficer* AIOfficerBattery::GetOfficer(int32_t i) const
{
    return (i >= 0 && i < m_nCount) ? m_ppOfficers[i] : nullptr;
}

// Reads slot 0 and goes no further, so a null there gives null even if later slots are filled.
AIWeaponOfficer* AIOfficerBattery::FirstOfficer() const
{
    return GetOfficer(0);
}

void AIOfficerBattery::Update(float dt)
{
    if (m_pCmdr)
        m_pCmdr->Update(dt);
    ForEachOfficer([dt](AIWeaponOfficer* o) { o->Update(dt); });
}

// ---- Weapon batteries -------------------------------------------------------------

void AIWeaponBattery::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // Messages other than these two are dropped here; the base class is not asked.
    switch (id) {
    case AIMSG_PLAYER_COMMAND:
        ForEachOfficer([](AIWeaponOfficer* o) { o->SetCloseRangeByMode(5); });
        break;
    case AIMSG_STOP_FIRING:
        ForEachOfficer([=](AIWeaponOfficer* o) { o->OnMessage(sender, AIMSG_STOP_FIRING, param); });
        break;
    default:
        break;
    }
}

void AIWeaponBattery::ForgetContact(SContact*) { }

void AIWeaponBattery::RebindTargets(SPlot* plot)
{
    if (!plot)
        return;
    ForEachOfficer([plot](AIWeaponOfficer* o) { o->RebindTarget(plot); });
}

bool AIWeaponBattery::Engage(SContact*, int32_t, uint32_t, float)
{
    return false;
}

bool AIWeaponBattery::OrderFire(SContact*, int32_t, int32_t, int32_t)
{
    return false;
}

int32_t AIWeaponBattery::CountRounds()
{
    return 0;
}

namespace {

// Weapons free and fire ordered exclude each other, so setting one takes the other off, together
// with idle and bits 0x2 and 0x4. The hold and battery bits stay: 0x20009 becomes 0x20010.
void FreeToFire(AIWeaponOfficer* o)
{
    o->m_uOfficerFlags
        = (o->m_uOfficerFlags & ~(OFFICER_IDLE | 0x2u | 0x4u | OFFICER_FIRE_ORDERED)) | OFFICER_WEAPONS_FREE;
}

void OrderedToFire(AIWeaponOfficer* o)
{
    o->m_uOfficerFlags
        = (o->m_uOfficerFlags & ~(OFFICER_IDLE | 0x2u | 0x4u | OFFICER_WEAPONS_FREE)) | OFFICER_FIRE_ORDERED;
}

} // namespace

void AIWeaponBattery::WeaponsFree(int32_t scope)
{
    if (scope == BATTERY_SCOPE_ALL)
        ForEachOfficer(FreeToFire);
    else if (scope == BATTERY_SCOPE_FIRST)
        if (AIWeaponOfficer* o = FirstOfficer())
            FreeToFire(o);
}

void AIWeaponBattery::OrderFireAll(int32_t scope)
{
    if (scope == BATTERY_SCOPE_ALL)
        ForEachOfficer(OrderedToFire);
    else if (scope == BATTERY_SCOPE_FIRST)
        if (AIWeaponOfficer* o = FirstOfficer())
            OrderedToFire(o);
}

// With scope all an empty battery counts as engaged, since no officer contradicts the starting
// value; scope first needs an officer to be there.
bool AIWeaponBattery::AllEngaged(int32_t scope) const
{
    if (scope == BATTERY_SCOPE_ALL) {
        bool all = true;
        ForEachOfficer([&all](AIWeaponOfficer* o) { all = all && o->IsEngaged(); });
        return all;
    }
    if (scope == BATTERY_SCOPE_FIRST) {
        AIWeaponOfficer* o = FirstOfficer();
        return o && o->IsEngaged();
    }
    return false;
}

bool AIWeaponBattery::SetDirectorTargets(SContact* contact, int32_t scope, bool bSet)
{
    if (scope == BATTERY_SCOPE_ALL) {
        bool all = true;
        ForEachOfficer([&](AIWeaponOfficer* o) {
            // The call stands left of && so that each director officer gets the target even after
            // an earlier one refused. Officers of other types are passed over and do not lower the
            // result.
            if (AIDirectorOfficer* d = dynamic_cast<AIDirectorOfficer*>(o))
                all = d->SetDirectorTarget(contact, bSet) && all;
        });
        return all;
    }
    if (scope == BATTERY_SCOPE_FIRST) {
        AIDirectorOfficer* d = dynamic_cast<AIDirectorOfficer*>(FirstOfficer());
        return d && d->SetDirectorTarget(contact, bSet);
    }
    return false;
}

// Takes over the officer whatever the outcome: it ends up in the battery or deleted, so the caller
// must not use the pointer after false.
bool PostDirectorOfficer(AIDirectorBattery*& battery, AIDirectorOfficer* officer, SWeaponDirector* director,
    SUnit* unit, AIUnit* owner, AIObject* captain, const char* missingText)
{
    if (!battery) {
        battery = new (std::nothrow) AIDirectorBattery();
        if (!battery)
            FatalError(-1, missingText, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    if (!battery->Add(officer)) {
        delete officer;
        return false;
    }
    officer->m_pBattery = battery;
    officer->SetDirector(director);
    officer->SetUnit(unit);
    officer->UpdateRanges();
    officer->SetCloseRange(-1.0f);
    officer->m_pCmdr = captain;
    officer->SetOwner(owner);
    return true;
}

namespace {

constexpr uint32_t WEAPON_TYPE_TORPEDO_MOUNT = 32;

} // namespace

// A unit without torpedo mounts gets no new battery, and the result is still true. When a later
// mount fails, the officers already posted stay in the battery and at their mounts.
bool PostTorpedoOfficers(
    AITorpedoBattery*& battery, SUnit* unit, AIUnit* owner, AIObject* captain, int32_t closeRangeMode)
{
    for (SSystem* s = unit->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* mount = dynamic_cast<SWeapon*>(s);
        if (!mount || mount->GetType() != WEAPON_TYPE_TORPEDO_MOUNT)
            continue;
        if (!battery) {
            battery = new (std::nothrow) AITorpedoBattery();
            if (!battery)
                return false;
            battery->SetUnit(unit);
        }
        AITorpedoOfficer* officer = new (std::nothrow) AITorpedoOfficer();
        if (!officer)
            return false;
        if (!battery->Add(officer)) {
            delete officer;
            return false;
        }
        officer->m_pBattery = battery;
        officer->m_pWeapon = mount;
        officer->m_pSubclassRef = mount->GetDirector();
        officer->UpdateRanges();
        if (closeRangeMode)
            officer->SetCloseRangeByMode(closeRangeMode);
        else
            officer->SetCloseRange(-1.0f);
        officer->m_pCmdr = captain;
        officer->SetUnit(unit);
        officer->SetOwner(owner);
        // Set after the battery has accepted the officer, so a refused and deleted officer is not
        // left behind on the mount.
        mount->m_pAIOfficer = officer;
    }
    return true;
}
