// The batteries that hand targets, fire orders and range settings to their
// officers: salvo batteries, director batteries and torpedo batteries.
#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIUnit.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>

namespace {

// Sets the target first, then the close range, but only when a range above 0 is given; 0 or less
// leaves the officer's present close range alone. The salvo, director and torpedo Engage paths all
// end here.
void EngageOne(AIWeaponOfficer* o, SContact* contact, uint32_t flags, float closeRange)
{
    o->SetTarget(contact, flags);
    if (closeRange > 0.0f)
        o->SetCloseRange(closeRange);
}

} // namespace

// Common message handling for the salvo and director batteries, whose OnMessage overrides do
// nothing but call it. Orders that concern the officers are fanned out here, and whatever is not
// listed goes on to the base class.
void AIWeaponBattery::PassToOfficers(intptr_t sender, uint32_t id, intptr_t param)
{
    // With bit 0 of the flags set the battery drops every message, including those the default
    // case would have given to the base class.
    if (m_uFlags & 1u)
        return;
    switch (id) {
    case AIMSG_BATTERY_ORDER2: {
        // A battery order: command 1 sets the close range by the mode in
        // the value word.
        const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
        // A null order or a command other than 1 ends here and does not reach the base class,
        // because the case breaks either way.
        if (order && order->m_nValue2 == 1) {
            const int32_t mode = (int32_t)order->m_nValue3;
            ForEachOfficer([mode](AIWeaponOfficer* o) { o->SetCloseRangeByMode(mode); });
        }
        break;
    }
    case AIMSG_ENGAGE_RANGE_RELAY: {
        // The parameter itself is the range as a whole number, not a pointer: 5000 becomes
        // 5000.0f.
        const float metres = (float)(int32_t)param;
        ForEachOfficer([metres](AIWeaponOfficer* o) { o->SetCloseRange(metres); });
        break;
    }
    case AIMSG_ENGAGE_CODE: {
        // Here the mode is the message parameter itself; it takes the same path to the officers as
        // command 1 of the battery order.
        const int32_t mode = (int32_t)param;
        ForEachOfficer([mode](AIWeaponOfficer* o) { o->SetCloseRangeByMode(mode); });
        break;
    }
    case AIEVT_OFFICER_HOLD_OFF:
    case AIEVT_OFFICER_HOLD_ON:
        // The message is handed over unchanged, so each officer sees the original sender and can
        // tell hold on from hold off by the id.
        ForEachOfficer([=](AIWeaponOfficer* o) { o->OnMessage(sender, id, param); });
        break;
    default:
        // The class name in the call matters: a virtual call would land in the derived OnMessage,
        // which calls this method again without end.
        AIWeaponBattery::OnMessage(sender, id, param);
        break;
    }
}

// ---- Salvo batteries ----------------------------------------------------------------

void AISalvoBattery::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    PassToOfficers(sender, id, param);
}

void AISalvoBattery::ForgetContact(SContact* contact)
{
    ForEachOfficer([contact](AIWeaponOfficer* o) { o->DropTarget(contact); });
}

bool AISalvoBattery::Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange)
{
    return ForScope(scope, false, [=](AIWeaponOfficer* o) { EngageOne(o, contact, flags, closeRange); });
}

bool AISalvoBattery::OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count)
{
    return ForScope(scope, false, [=](AIWeaponOfficer* o) { o->OrderFire(contact, mode, count); });
}

int32_t AISalvoBattery::CountRounds()
{
    // Adds up, over the officers, the rounds each weapon can still fire of the ammunition it has
    // selected. Officers without a weapon or without an ammunition store add nothing.
    int32_t rounds = 0;
    ForEachOfficer([&rounds](AIWeaponOfficer* o) {
        SWeapon* w = o->m_pWeapon;
        SAmmoStore* store = w ? w->GetAmmoStore() : nullptr;
        if (!store)
            return;
        // The rounds of the selected ammunition (the store cell the weapon
        // loads from), in the guns and in the store.
        const int32_t cell = w->m_nPreloadCell;
        // The store's own cell count is capped at the array size, so a larger count cannot lead
        // the index below past the end of the array.
        const int32_t cells = std::min(store->m_nNumAmmoStoreCells, (int32_t)MAX_AMMO_STORE_CELLS);
        // A cell outside the range, such as -1, gives no prototype, and the officer is then left
        // out of the sum.
        const SProjectile* proto
            = (cell >= 0 && cell < cells) ? store->m_aAmmoStoreCells[cell].m_pAmmoProto : nullptr;
        if (!proto)
            return;
        // With 2 rounds loaded and 40 in the store, this officer adds 42.
        rounds += w->CountLoadedRounds(proto->GetType()) + w->CountStoredRounds(proto->GetType());
    });
    return rounds;
}

// ---- Director batteries -------------------------------------------------------------

void AIDirectorBattery::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    PassToOfficers(sender, id, param);
}

void AIDirectorBattery::ForgetContact(SContact* contact)
{
    ForEachOfficer([contact](AIWeaponOfficer* o) { o->DropTarget(contact); });
}

bool AIDirectorBattery::Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange)
{
    // Differs from the salvo version only in the second argument to ForScope, which is true here
    // and false there.
    return ForScope(scope, true, [=](AIWeaponOfficer* o) { EngageOne(o, contact, flags, closeRange); });
}

bool AIDirectorBattery::OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count)
{
    return ForScope(scope, true, [=](AIWeaponOfficer* o) { o->OrderFire(contact, mode, count); });
}

// ---- Torpedo batteries --------------------------------------------------------------

void AITorpedoBattery::Update(float dt)
{
    // The count must be cleared before the base class update and read after it, so that the report
    // covers the shots counted during this update alone. They go out as one message with the
    // total, and none is sent when the total is 0.
    m_nShots = 0;
    AIOfficerBattery::Update(dt);
    if (m_nShots > 0 && m_pUnit)
        SWorld::SendToTopHandler(m_pUnit, AIMSG_BATTERY_REPORT, (intptr_t)m_nShots);
}

// The flag tells the caller why there may be no officer: false means the unit has no AIUnit to
// ask, true with a null result means the AI found no mount.
AIWeaponOfficer* AITorpedoBattery::PickedOfficer(bool* haveAI) const
{
    AIUnit* ai = m_pUnit ? dynamic_cast<AIUnit*>(m_pUnit->GetAIObject()) : nullptr;
    *haveAI = ai != nullptr;
    // The unit AI's choice of mount by side; side 0 takes any arc.
    return ai ? ai->FindTorpedoOfficerBySide(0) : nullptr;
}

bool AITorpedoBattery::Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange)
{
    // For the first-officer scope the unit's AI picks the mount instead of ForScope; the other
    // scopes behave as in a salvo battery.
    if (scope != BATTERY_SCOPE_FIRST)
        return AISalvoBattery::Engage(contact, scope, flags, closeRange);
    bool haveAI = false;
    AIWeaponOfficer* o = PickedOfficer(&haveAI);
    if (!o)
        return false;
    EngageOne(o, contact, flags, closeRange);
    return true;
}

bool AITorpedoBattery::OrderFire(SContact* contact, int32_t scope, int32_t mode, int32_t count)
{
    if (scope != BATTERY_SCOPE_FIRST)
        return AISalvoBattery::OrderFire(contact, scope, mode, count);
    bool haveAI = false;
    AIWeaponOfficer* o = PickedOfficer(&haveAI);
    // Without an officer the answer depends on the cause: true if the unit has an AI that found no
    // mount, false if it has no AI. Engage answers false in both cases.
    if (!o)
        return haveAI;
    o->OrderFire(contact, mode, count);
    return true;
}
