// The vessel AI's switchboard: the messages of the captain, the group above
// and the crew, battery orders, move orders, engagement ranges, formation
// stations and special rounds.
#include "ai/AIVessel.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AICommander.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITacUnit.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>

namespace {

// Class id of the submarine's vessel class: it fires torpedoes through its
// torpedo director.
constexpr uint32_t CLASS_SUBMARINE = 5;
// Speed mode (telegraph setting) of a move order, and the rules of
// engagement's movement word that changes it.
constexpr int32_t DEFAULT_SPEED_MODE = 3;
// Fire mode of a battery order: report readiness instead of firing.
constexpr int32_t FIRE_MODE_REPORT = 2;
// Star shells.
constexpr uint32_t AMMO_TYPE_SPECIAL = 5;
// Elevation of a star shell fired ahead (about 87 degrees).
constexpr float SPECIAL_ROUND_ELEVATION = 1.5207961f;
// Torpedo ranges beyond this are not used for an engagement range.
constexpr float TORPEDO_RANGE_CAP = 18000.0f;

// Turns the movement word of the rules of engagement into a telegraph setting. The two scales do
// not run in the same order: 1, 2, 3 and 4 become 3, 4, 2 and 5, and other words, 0 included, give
// the default.
int32_t SpeedModeFor(uint32_t movement)
{
    switch (movement) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 2;
    case 4:
        return 5;
    default:
        return DEFAULT_SPEED_MODE;
    }
}

// How far inside its weapon's reach a range code lets a battery engage.
float RangeCodeScale(int32_t code)
{
    // Code 21 turns a reach of 12000 m into 6000. A code not listed here leaves the full reach.
    switch (code) {
    case 19:
        return 0.33f;
    case 20:
        return 0.667f;
    case 21:
        return 0.5f;
    case 22:
        return 0.75f;
    case 23:
        return 0.9f;
    default:
        return 1.0f;
    }
}

} // namespace

// These codes belong to messages and are not the numbers used elsewhere: BatteryOrder counts the
// main battery as 1 and HandleEngagementRange counts it as 4. The result is null for an unknown
// code and also for a battery the ship does not have, so callers have to test it.
AIWeaponBattery* AIVessel::BatteryByCode(int32_t battery)
{
    switch (battery) {
    case 2:
        return m_pMainDirectors;
    case 3:
        return m_pSecondaryDirectors;
    case 4:
        return GetTorpedoBattery();
    default:
        return nullptr;
    }
}

// Sorts each message to the captain, the helm or a battery. Where a case passes its own address as
// sender, the receiver sees the vessel as the source; where it passes the sender on, the original
// source stays visible.
void AIVessel::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // Without a navigator or a unit the message is dropped whole, before the crew relay; the cases
    // below rely on both being there.
    AINavigator* nav = GetNavigator();
    if (!nav || !m_pUnit)
        return;
    // A message the crew relay has dealt with must not be handled a second time by the switch.
    if (RelayCrewMessage(sender, id, param))
        return;
    const intptr_t self = (intptr_t)this;
    SPlot* plot = m_pUnit->GetPlot();
    switch (id) {
    // These reports go up to the captain unchanged, but in the vessel's own name.
    case AIMSG_NAV_HEADING_REACHED:
    case AIMSG_STEP_4103:
    case AIMSG_STEP_4104:
    case AIMSG_OFFICER_REPORT:
        if (m_pCmdr)
            m_pCmdr->OnMessage(self, id, param);
        break;
    case AIMSG_BATTERY_ENGAGE: {
        // An order of kind 238: value 1 the battery, value 2 the range in
        // whole metres, value 3 the unit to engage.
        const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
        // The order names the target by unit id, so nothing happens if the plot holds no contact
        // for it.
        SContact* contact = order && plot ? plot->FindContactByUnitId((int32_t)order->m_nValue3, 0) : nullptr;
        AIWeaponBattery* battery = order ? BatteryByCode((int32_t)order->m_nValue1) : nullptr;
        if (contact && battery)
            battery->Engage(contact, BATTERY_SCOPE_ALL, 0, (float)(int32_t)order->m_nValue2);
        break;
    }
    // The batteries hear the command first, then the base class handles it for the ship as a
    // whole.
    case AIMSG_PLAYER_COMMAND:
        for (AIWeaponBattery* b : Batteries())
            if (b)
                b->OnMessage(sender, id, param);
        AIUnit::OnMessage(sender, id, param);
        break;
    case AIMSG_BATTERY_DONE: {
        const AIBatteryDoneRecord* done = reinterpret_cast<const AIBatteryDoneRecord*>(param);
        // The captain is told before the contact is forgotten, so he gets the record while the
        // vessel still has the contact.
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        if (done)
            ForgetContact(done->pContact);
        break;
    }
    case AIMSG_SPEED:
        // A parameter of 0 means stop and skips the conversion. Other values are unpacked to a
        // speed and turned into a throttle.
        if (SPropulsion* propulsion = dynamic_cast<SPropulsion*>(m_pUnit->GetPropulsion()))
            nav->SetThrottle(param ? propulsion->SpeedToThrottle(AIUnscaled(param)) : 0.0f, true);
        break;
    case AIMSG_GROUP_HEADING: {
        const float heading = AIUnscaled(param);
        nav->ComeToHeading(heading);
        SUnitGroup* group = m_pUnit->GetGroup();
        // When the top group is moving, the new course has to reach the group as well as this
        // ship's own helm.
        if (group && group->IsTopGroupMoving())
            group->SetCourse(heading);
        break;
    }
    case AIMSG_TURN_BY:
        nav->TurnBy(AIUnscaled(param), false);
        break;
    case AIMSG_ENGAGE_RANGE_RELAY: {
        const AIEngageRangeRecord* r = reinterpret_cast<const AIEngageRangeRecord*>(param);
        AIWeaponBattery* battery = r ? BatteryByCode(r->nBattery) : nullptr;
        if (!battery)
            break;
        // Code 7 brings its range along in the record's value. With the other codes the code
        // itself is what the battery needs.
        if (r->nCode == 7)
            battery->OnMessage(sender, AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)r->nValue);
        else
            battery->OnMessage(sender, AIMSG_ENGAGE_CODE, (intptr_t)r->nCode);
        break;
    }
    case AIMSG_DC_ATTACK:
        // The attack needs an officer for the charges: without one the helm is not sent in either.
        // He gets the target first, then the ship starts her run.
        if (AIDepthChargeGunner* gunner = FindDepthChargeOfficer()) {
            gunner->SetTarget(reinterpret_cast<SContact*>(param), OFFICER_WEAPONS_FREE);
            nav->OnMessage(self, id, param);
        }
        break;
    case AIMSG_ATTACK_8000:
    case AIEVT_NAV_1003017:
        nav->OnMessage(self, id, param);
        break;
    case AIMSG_PANIC:
        // The helm sees who raised the panic, unlike in the case above, where the vessel signs for
        // it.
        nav->OnMessage(sender, id, param);
        break;
    case AIMSG_BATTERY_ORDER: {
        // A major attack's standing order: value 2 is the kind of attack, 6
        // a torpedo attack.
        const AIOrder* attack = reinterpret_cast<const AIOrder*>(param);
        if (!attack)
            break;
        AIOrder order;
        // Kind 4 is the torpedoes and kind 1 the main battery in BatteryOrder; command 3 then
        // takes the target from the captain's picture, which is why no target is filled in here.
        order.m_nValue1 = attack->m_nValue2 == 6 ? 4 : 1;
        order.m_nValue2 = 3;
        BatteryOrder(&order);
        break;
    }
    case AIMSG_STOP_FIRING:
        // Only these three are stopped; the directors in m_pAADirectors and the depth-charge
        // batteries are not in the list.
        for (AIWeaponBattery* b : { static_cast<AIWeaponBattery*>(m_pMainDirectors),
                 static_cast<AIWeaponBattery*>(m_pSecondaryDirectors), GetTorpedoBattery() })
            if (b)
                b->OnMessage(self, id, 0);
        break;
    case AIMSG_BATTERY_ORDER2:
        BatteryOrder(reinterpret_cast<const AIOrder*>(param));
        break;
    case AIMSG_ENGAGE_RANGE:
        HandleEngagementRange(reinterpret_cast<const AIOrder*>(param));
        break;
    case AIMSG_RESUME_STATION:
        // The captain needs the unit id to know which ship resumes her station; the helm needs no
        // parameter.
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, (intptr_t)m_pUnit->GetID());
        nav->OnMessage(sender, id, 0);
        break;
    case AIEVT_STATION_RECORD:
        HandleStation(reinterpret_cast<const AIFormationStation*>(param));
        break;
    case AIEVT_OFFICER_HOLD_OFF:
    case AIEVT_OFFICER_HOLD_ON:
        // The parameter is a battery code here, not a pointer, and an unknown one is ignored.
        if (AIWeaponBattery* battery = BatteryByCode((int32_t)param))
            battery->OnMessage(sender, id, 0);
        break;
    default:
        AIUnit::OnMessage(sender, id, param);
        break;
    }
}

// Picks up to two batteries by the order's kind and then carries out its command on them. False
// means an unknown kind or no such battery aboard. True does not promise that a battery got a
// target: command 3 returns it also when the captain's picture names none.
bool AIVessel::BatteryOrder(const AIOrder* order)
{
    if (!order)
        return false;
    const int32_t kind = (int32_t)order->m_nValue1;
    const int32_t command = (int32_t)order->m_nValue2;
    AINavigator* nav = GetNavigator();
    AIWeaponBattery* first = nullptr;
    AIWeaponBattery* second = nullptr;
    int32_t scope = BATTERY_SCOPE_ALL;
    switch (kind) {
    case 1:
        first = m_pMainDirectors;
        // The secondary guns join the main battery unless the player holds
        // the captain.
        if ((m_uOptions & VESSEL_SECONDARY_ARMED) && m_pCmdr && !(m_pCmdr->GetFlags() & 4u))
            second = m_pSecondaryDirectors;
        break;
    case 2:
        second = m_pSecondaryDirectors;
        break;
    case 3:
        first = m_pAADirectors;
        break;
    case 4:
        // Both are cast to the common base because the two types differ and the conditional needs
        // one result type.
        first = m_uClassCode == CLASS_SUBMARINE ? static_cast<AIWeaponBattery*>(m_pTorpedoDirector)
                                                : static_cast<AIWeaponBattery*>(m_pTorpedoBattery);
        scope = BATTERY_SCOPE_FIRST;
        break;
    case 5:
    case 6:
        // The helm runs the depth-charge attack.
        if (nav)
            nav->OnMessage((intptr_t)this, AIMSG_DC_ATTACK, 0);
        first = kind == 5 ? m_pDepthChargeRacks : m_pDepthChargeThrowers;
        scope = BATTERY_SCOPE_FIRST;
        break;
    default:
        return false;
    }
    if (!first && !second)
        return false;
    // Maps the kind to a battery code as in BatteryByCode: torpedoes keep 4, while the guns of
    // kinds 1 to 3 share 2.
    const int32_t code = (kind >= 4 && kind <= 6) ? kind : 2;
    switch (command) {
    case 2:
        // No target is named; the battery is only asked to report that it is ready.
        if (first)
            first->OrderFire(nullptr, scope, FIRE_MODE_REPORT, 0);
        break;
    case 3: {
        AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr);
        SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
        if (!captain || !plot)
            break;
        // The targets the captain's picture names for its batteries: main,
        // secondary and torpedoes.
        const int32_t* targets = captain->GetTacSit().m_aBatteryTargets;
        // The code less 2 is the place in the target list: 2 gives the main battery's target and 4
        // the one for torpedoes. The range test keeps codes 5 and 6 from reading past the third
        // entry, so depth charges get no target this way.
        const int32_t firstId = code >= 2 && code <= 4 ? targets[code - 2] : 0;
        SContact* contact = firstId ? plot->FindContactByUnitId(firstId, 0) : nullptr;
        if (first && contact)
            first->OrderFire(contact, scope, FIRE_MODE_REPORT, 0);
        // The secondary guns have a target of their own, so they may fire at another ship than the
        // main battery does, or fire when it has none.
        SContact* secondary = targets[1] ? plot->FindContactByUnitId(targets[1], 0) : nullptr;
        if (second && secondary)
            second->OrderFire(secondary, BATTERY_SCOPE_ALL, FIRE_MODE_REPORT, 0);
        break;
    }
    // Accepted without any action, so that it does not reach the battery through the default case.
    case 4:
        break;
    default:
        // Commands not known here go on to the first battery with the whole order.
        if (first)
            first->OnMessage((intptr_t)this, AIMSG_BATTERY_ORDER2, (intptr_t)order);
        break;
    }
    return true;
}

// Filters the order and leaves the work to ExecuteMoveOrder; false means the way point was not
// taken.
bool AIVessel::FollowMoveOrder(AIOrder* order)
{
    if (!order)
        return false;
    // An independent ship's helm takes only the way points marked for it.
    if ((m_uFlags & 8u) && !(order->m_uFlags & ORDER_WAYPOINT_MARK1))
        return false;
    return ExecuteMoveOrder(order);
}

bool AIVessel::ExecuteMoveOrder(AIOrder* order)
{
    AINavigator* nav = GetNavigator();
    if (!order || !nav)
        return false;
    // Done before the ship is sent off, so that the helm starts on a marked way point with this
    // flag already cleared.
    if (order->m_uFlags & ORDER_WAYPOINT_MARK1)
        nav->SetFlag4(false);
    AIOrderROE* rules = GetROEOrder();
    // Without rules of engagement the ship goes at the default setting, 3; a movement word of 2
    // raises it to 4.
    return MoveToOrderPoint(order, rules ? SpeedModeFor(rules->m_uSpeedMode) : DEFAULT_SPEED_MODE);
}

// Turns the order into a range in whole metres for the helm. Type 0 gives the range directly, type
// 1 has it worked out from a weapon's reach, and other types send 0.
void AIVessel::HandleEngagementRange(const AIOrder* order)
{
    AINavigator* nav = GetNavigator();
    if (!order || !nav)
        return;
    const intptr_t self = (intptr_t)this;
    const int32_t weaponKind = (int32_t)order->m_nValue1;
    const int32_t type = (int32_t)order->m_nValue3;
    if (type == 0) {
        // For this type value 1 is the range itself and not a kind of weapon.
        nav->OnMessage(self, AIMSG_ENGAGE_RANGE, (intptr_t)weaponKind);
        return;
    }
    if (type != 1) {
        nav->OnMessage(self, AIMSG_ENGAGE_RANGE, 0);
        return;
    }
    AIWeaponBattery* battery = nullptr;
    switch (weaponKind) {
    case 4:
        battery = m_pMainDirectors;
        break;
    case 5:
        battery = m_pSecondaryDirectors;
        break;
    case 6:
        battery = GetTorpedoBattery();
        break;
    default:
        return;
    }
    // The battery's first officer stands for the whole battery. Without a battery or an officer
    // the helm keeps the range it has.
    AIWeaponOfficer* officer = battery ? battery->GetOfficer(0) : nullptr;
    if (!officer)
        return;
    float range = officer->GetMaxRange();
    // The cap comes before the scaling: a reach of 20000 m with code 21 gives 18000 and then 9000.
    if (weaponKind == 6)
        range = std::min(range, TORPEDO_RANGE_CAP);
    // Written as a negation so that a reach that is not a number is turned away together with zero
    // and negative ones.
    if (!(range > 0.0f))
        return;
    range *= RangeCodeScale((int32_t)order->m_nValue2);
    // The fraction is cut off, not rounded: 15001 m with code 22 is 11250.75 and goes out as
    // 11250.
    nav->OnMessage(self, AIMSG_ENGAGE_RANGE, (intptr_t)(int32_t)range);
}

void AIVessel::HandleStation(const AIFormationStation* record)
{
    SContact* guide = nullptr;
    if (!TakeStation(record, &guide))
        return;
    // The ship starts at setting 3 when there is a guide to follow and at 2 when there is none.
    // The navigator is not tested here, as OnMessage has already done so.
    GetNavigator()->SetTelegraph(guide ? 3 : 2, false);
    // The captain answers to the commander that set the formation.
    if (AITacUnit* captain = dynamic_cast<AITacUnit*>(m_pCmdr))
        captain->SetStationSender(record->pCommander);
}

// Unit id 0 asks for a round without a target. Another id must be known to the plot, otherwise the
// call fails and nothing is fired. Only the first officer of the main directors is asked.
bool AIVessel::FireSpecialRound(int32_t unitId)
{
    AIDirectorOfficer* officer
        = m_pMainDirectors ? dynamic_cast<AIDirectorOfficer*>(m_pMainDirectors->GetOfficer(0)) : nullptr;
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    if (!officer || !plot)
        return false;
    if (unitId == 0)
        return officer->StartSpecialFire(AMMO_TYPE_SPECIAL, nullptr);
    SContact* contact = plot->FindContactByUnitId(unitId, 0);
    return contact ? officer->StartSpecialFire(AMMO_TYPE_SPECIAL, contact) : false;
}

// Fires one star shell along the ship's heading from the first weapon that has any, without going
// through the directors. False means there is no unit; the result does not tell whether a round
// was found.
bool AIVessel::FireSpecialRoundAhead()
{
    if (!m_pUnit)
        return false;
    for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* weapon = dynamic_cast<SWeapon*>(s);
        if (!weapon)
            continue;
        const uint32_t id = weapon->FindAmmoIdOfType(AMMO_TYPE_SPECIAL);
        // Both 0 and the all-ones value mean that the weapon has no ammunition of this type.
        if (id == 0xFFFFFFFFu || id < 1)
            continue;
        // Rounds in the gun and in store are added up, so a weapon with either will do.
        if (weapon->CountLoadedRounds(AMMO_TYPE_SPECIAL) + weapon->CountStoredRounds(AMMO_TYPE_SPECIAL) < 1)
            continue;
        SObject* body = m_pUnit->GetPhysicsObject();
        // The gun has to hold the star shell before it is fired; both calls use gun 0.
        weapon->LoadGun(0, id, true);
        weapon->FireGunAtPoint(0, body ? body->GetHeading(false) : 0.0f, SPECIAL_ROUND_ELEVATION);
        // One shell is enough, so the search stops at the first weapon that could fire.
        break;
    }
    return true;
}
