/*
 * Takes one aircraft's tactical decisions, between its group and its pilot. Orders come down
 * through OnMessage, where a target's unit id is looked up in the aircraft's own plot and becomes
 * an attack run for the unit AI; release and step events go back up. Beside that, Update runs a
 * timed scan that shares contacts other than friends and neutrals with the group, then plans air
 * defence, raises an ASW request or picks a target. The scan's pick goes through SetTarget, which
 * starts the run and engages the torpedo battery. m_pTarget and the planned mark in the tactical
 * records hold the scan back from contacts already dealt with.
 */
#include "ai/AITacAircraft.h"

#include "ai/AIAircraft.h"
#include "ai/AIAttackPlan.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPilot.h"
#include "ai/AITacBasicVessel.h"
#include "engine/PLog.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

enum : uint32_t {
    // FULL is required before the scan plans air defence, and NONE stops MayEngage. A value of 2
    // between them still lets the aircraft pick a target but plans no air defence.
    INITIATIVE_FULL = 1,
    INITIATIVE_NONE = 3,
};

// Group compositions an aircraft's bombing style turns its group into.
constexpr uint32_t HLB_GROUP = 0xA0000014u;
constexpr uint32_t LLB_GROUP = 0xA0000021u;

// Aircraft classes that attack with their torpedo battery's weapons.
constexpr uint32_t DIVE_BOMBER_CLASS = 44;
constexpr uint32_t TORPEDO_BOMBER_CLASS = 45;
constexpr uint32_t LEVEL_BOMBER_CLASS = 46;

// Conditions the scan raises its alert with.
constexpr uint32_t COND_FRIEND = 0x2;

// Flags of a tactical record for the aircraft's attacks.
constexpr uint32_t TAC_ATTACK_PLANNED = 0x2;

// Contact flag of a unit out of action.
constexpr uint32_t CONTACT_OUT_OF_ACTION = 0x20000;

// An attack order taken by an aircraft.
constexpr uint32_t ORDER_AIRCRAFT_ATTACK = 0x2000000;

// Engagement flag of a battery order: weapons free.
constexpr uint32_t ENGAGE_WEAPONS_FREE = 0x10;

// Where a pilot whose run is over flies on: its last destination, reached
// within a radius of about 32 m.
constexpr float RESUME_RADIUS_SQ = 1000.0f;
constexpr int32_t RESUME_TELEGRAPH = 3;

} // namespace

AITacAircraft::AITacAircraft()
{
    m_timer.Set(SCAN_PERIOD);
}

AITacAircraft::AITacAircraft(const AITacAircraft& other)
    : AIBasicTacUnit(other)
{
    m_timer.Set(SCAN_PERIOD);
}

AIAircraft* AITacAircraft::GetAircraft() const
{
    return dynamic_cast<AIAircraft*>(m_pUnitAI);
}

bool AITacAircraft::LoadOrders(UProfile* profile, const char* section, bool flag)
{
    // The captain and crew ratings a ship reads from its section mean
    // nothing to an aircraft; the orders are the commander's.
    return AICommander::LoadOrders(profile, section, flag);
}

// Group messages name the target by unit id, but the pilot works on a contact, so the id is
// resolved in this aircraft's own plot. A target that plot doesn't hold starts no run. m_pUnitAI
// is used unchecked here because OnMessage has already tested it.
void AITacAircraft::StartRun(uint32_t run, intptr_t unitId)
{
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    if (!plot || !unitId)
        return;
    SContact* contact = plot->FindContactByUnitId((int32_t)unitId, 0);
    if (contact)
        m_pUnitAI->OnMessage((intptr_t)this, run, (intptr_t)contact);
}

void AITacAircraft::SetPilotFlag(uint32_t bit)
{
    if (AIAircraft* aircraft = GetAircraft())
        if (AIPilot* pilot = aircraft->GetPilot())
            pilot->SetPilotFlags(bit, true);
}

// ---------------------------------------------------------------- messages

void AITacAircraft::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // The handlers below use m_pUnitAI without testing it again. A unit without a navigator drops
    // every message here, including those meant for the commander.
    if (!m_pUnitAI || !m_pUnitAI->m_pNavigator)
        return;
    if (HandleUnitMessage(id, param))
        return;
    switch (id) {
    case AIMSG_AIR_4092:
        StartRun(AIMSG_ATTACK_400, param);
        break;
    case AIMSG_AIR_4095:
        StartRun(AIMSG_ATTACK_1000, param);
        break;
    case AIMSG_AIR_4097:
        StartRun(AIMSG_ATTACK_4000, param);
        break;
    case AIMSG_AIR_4099:
        StartRun(AIMSG_ATTACK_2000, param);
        break;
    // The original sender goes up unchanged, because the group compares it with its guide before
    // it lets the rest of the flight follow.
    case AIMSG_AIR_4093:
    case AIMSG_AIR_4096:
    case AIMSG_AIR_4098:
    case AIMSG_AIR_4100:
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        break;
    case AIMSG_AIR_4094: {
        // The bombs are away: a pilot with nowhere to go flies on to its
        // last destination.
        AIAircraft* aircraft = GetAircraft();
        AIPilot* pilot = aircraft ? aircraft->GetPilot() : nullptr;
        if (pilot && !(pilot->GetMode() & 1u))
            pilot->MoveTo(pilot->m_Destination, RESUME_TELEGRAPH, RESUME_RADIUS_SQ, true);
        PassToCommander(id, param);
        break;
    }
    case AIMSG_ASW_REQUEST:
    case AIMSG_STEP_205:
    case AIMSG_STOP_FIRING:
    case AIMSG_STEP_206:
    case AIEVT_MEMBER_LEFT:
        PassToCommander(id, param);
        break;
    case AIMSG_RELEASE_TORPEDOES:
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_RELEASE_TORPEDOES, 1);
        break;
    case AIMSG_NAV_MODE_BIT:
        SetPilotFlag(PILOT_KAMIKAZE);
        break;
    // The style also changes the group: m_uComposition goes into the group's decision requests and
    // doctrine orders, so later ones are made as HLB_GROUP.
    case AIMSG_AIR_4112:
        SetPilotFlag(PILOT_BOMB_HIGH);
        if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr))
            above->m_uComposition = HLB_GROUP;
        break;
    case AIMSG_AIR_4113:
        SetPilotFlag(PILOT_BOMB_LOW);
        if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr))
            above->m_uComposition = LLB_GROUP;
        break;
    case AIMSG_AIR_4114:
        SetPilotFlag(PILOT_BOMB_DC);
        break;
    // Pointers held by the aircraft and as its target are dropped as well as the tactical record.
    // The record is found by unit id, so the contact must still be readable when this message
    // arrives.
    case AIEVT_CONTACT_LOST: {
        SContact* contact = reinterpret_cast<SContact*>(param);
        if (AIAircraft* aircraft = GetAircraft())
            aircraft->ForgetContact(contact);
        ForgetTarget(contact);
        int32_t unitId = 0;
        if (contact) {
            contact->GetUnitId(&unitId);
            m_tacSit.RemoveUnit(unitId);
        }
        break;
    }
    default:
        AIBasicTacUnit::OnMessage(sender, id, param);
        break;
    }
}

// ---------------------------------------------------------------- the scan

void AITacAircraft::Update(float dt)
{
    AIBasicTacUnit::Update(dt);
    if (ScanDue(SCAN_PERIOD) && m_pUnit->GetPlot() && m_orders.FindSetting(ORDER_KIND_ROE))
        ScanContacts();
}

void AITacAircraft::ScanContacts()
{
    SPlot* plot = m_pUnit->GetPlot();
    AIOrderROE* roe = dynamic_cast<AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!roe || !body)
        return;
    m_tacSit.ResetEngagement();
    const SGeoPosition own = body->GetGeoPosition(true);
    const bool wwii = g_pWorld && g_pWorld->IsWWII();
    uint32_t conditions = 0;
    AIAttackPlan* plan = nullptr;

    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext()) {
        if (c->m_uFlags & CONTACT_OUT_OF_ACTION)
            continue;
        const int32_t fof = ClassifyContact(c);
        int32_t unitId = 0;
        c->GetUnitId(&unitId);
        float range = 0.0f, err = 0.0f;
        c->GetSlantRange(&range, &err, own);
        // Friends and neutrals only raise the alert condition: they get no tactical record here,
        // aren't passed to the group and can't become targets.
        if (fof == TAC_FOF_FRIENDLY || fof == TAC_FOF_NEUTRAL) {
            conditions |= COND_FRIEND;
            continue;
        }
        int32_t kind = 0;
        if (!GetActorKind(c, &kind) || kind == 19)
            continue;
        AITacContact* record = RecordScanContact(c, fof, kind, range, wwii, &conditions);
        if (!record)
            continue;
        if (m_pCmdr)
            PassContactUp(m_pCmdr, record);
        // Read before the switch: each case below that starts something skips a record whose
        // attack is already planned.
        const bool planned = (record->m_uFlags & TAC_ATTACK_PLANNED) != 0;
        switch (record->m_nClass) {
        case 1:
            break;
        case 2:
            if (fof == TAC_FOF_ENEMY && !planned && !wwii && roe->m_uInitiative == INITIATIVE_FULL)
                PlanAirDefence(plan, c, range, record);
            break;
        case 16:
            // Raised for a newly seen record, not at each scan. The note's last word is 1 for a
            // submerged contact and 2 otherwise, which the group uses to choose its trigger. The
            // note lives on the stack, so receivers must finish with it before OnMessage returns.
            if (!planned && (record->m_uFlags & TAC_NEW)) {
                AIContactNote note = { { 1, 6, unitId, 1, 1, (record->m_uFlags & TAC_SUBMERGED) ? 1 : 2 } };
                OnMessage((intptr_t)this, AIMSG_ASW_REQUEST, (intptr_t)&note);
            }
            break;
        default:
            // Plot order decides: while a target is set MayEngage refuses, and contacts further
            // along have to wait until the aircraft is without one.
            if (!planned && MayEngage()) {
                SetTarget(c);
                MarkAttackPlanned(record);
            }
            break;
        }
    }
    UpdateAlertState(conditions);
    if (plan) {
        // Fires are shared out only now, when the plan holds all the targets of this scan.
        AssignFires(plan, true);
        TakeAllocations(plan);
    }
}

bool AITacAircraft::MayEngage()
{
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    return !m_pTarget && roe && roe->m_uInitiative != INITIATIVE_NONE;
}

// ---------------------------------------------------------------- targets

bool AITacAircraft::SetTarget(SContact* contact)
{
    AIAircraft* aircraft = GetAircraft();
    if (!contact || (contact->m_uFlags & CONTACT_OUT_OF_ACTION) || !m_pUnitAI)
        return false;
    if (m_pUnitAI->m_pAttackListOfficer) {
        // The group plans the attack with the attack list.
        AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
        return above ? above->OrderAttack(contact) != 0 : false;
    }
    AIWeaponBattery* battery = aircraft ? aircraft->m_pTorpedoBattery : nullptr;
    // A run of 0 means no attack. A torpedo bomber without a round leaves it at 0, an unlisted
    // class also loses its battery, and both end in the refusal below. Only the torpedo bomber
    // passes a range, 800 m; the other two pass -1.
    uint32_t run = 0;
    float range = -1.0f;
    switch (m_pUnitAI->GetClassCode()) {
    case DIVE_BOMBER_CLASS:
        run = AIMSG_ATTACK_400;
        break;
    case TORPEDO_BOMBER_CLASS:
        range = TORPEDO_RANGE;
        if (battery && battery->CountRounds() >= 1)
            run = AIMSG_ATTACK_2000;
        break;
    case LEVEL_BOMBER_CLASS:
        run = AIMSG_ATTACK_1000;
        break;
    default:
        battery = nullptr;
        break;
    }
    if (!run || !battery)
        return false;
    m_pUnitAI->OnMessage((intptr_t)this, run, (intptr_t)contact);
    SetFlag8(true);
    if (!battery->Engage(contact, BATTERY_SCOPE_ALL, ENGAGE_WEAPONS_FREE, range))
        return false;
    // The target is recorded only after the battery has accepted it, since a set target makes
    // MayEngage refuse others.
    AICommander::SetTarget(contact);
    return true;
}

bool AITacAircraft::SetTarget2(SContact* contact, intptr_t mode, intptr_t a)
{
    AIAircraft* aircraft = GetAircraft();
    if (!m_pUnitAI)
        return false;
    switch (mode) {
    case 0:
        return SetTarget(contact);
    case 2:
    case 4: {
        AIWeaponBattery* battery = aircraft ? aircraft->m_pTorpedoBattery : nullptr;
        if (!battery || !battery->Engage(contact, BATTERY_SCOPE_ALL, ENGAGE_WEAPONS_FREE, -1.0f))
            return false;
        return AICommander::SetTarget2(contact, mode, a);
    }
    default:
        return false;
    }
}

SContact* AITacAircraft::GetTarget()
{
    // m_pTarget can still be set; MayEngage reads it directly, so this null doesn't mean the
    // aircraft is free.
    return nullptr;
}

// ---------------------------------------------------------------- orders

bool AITacAircraft::ProcessStandingOrder(AIOrder* order)
{
    return order ? AITacUnit::ProcessStandingOrder(order) : false;
}

bool AITacAircraft::OnAttack(AIOrder* order)
{
    // Marked before the base takes the order, so its handling already sees the flag.
    if (order)
        order->m_uFlags |= ORDER_AIRCRAFT_ATTACK;
    return AITacUnit::OnAttack(order);
}

// ---------------------------------------------------------------- reports

void AITacAircraft::Report(uint32_t id, uint8_t flag, SContact* contact)
{
    if (!contact || !m_pUnit)
        return;
    // The group reads this struct as six 32-bit words: the flag in the first byte of word 0, the
    // unit id in word 1, the kind in word 3, range and bearing as float bits in words 4 and 5.
    // Reordering the fields breaks that reading. Range and bearing stay 0 when the unit has no
    // physics body.
    AIAircraftContactReport r = {};
    r.byFlag = flag;
    r.nKind = 3;
    contact->GetUnitId(&r.nUnitId);
    if (SObject* body = m_pUnit->GetPhysicsObject()) {
        float err = 0.0f;
        const SGeoPosition at = body->GetGeoPosition(true);
        contact->GetSlantRange(&r.fRange, &err, at);
        contact->GetBearing(&r.fBearing, &err, at);
    }
    if ((m_uOptions & 1u) && id == AIMSG_CONTACT_REPORT)
        LogPrintf("[%p] aircraft sees contact\n", (void*)this);
    else if (m_uOptions & 1u)
        LogPrintf("[%p] aircraft sees enemy\n", (void*)this);
    PassToCommander(id, (intptr_t)&r);
}

void AITacAircraft::SeesContact(uint8_t flag, SContact* contact)
{
    Report(AIMSG_CONTACT_REPORT, flag, contact);
}

void AITacAircraft::SeesEnemy(SContact* contact)
{
    Report(AIMSG_RESOLVED_ENEMY, 0, contact);
}

void AITacAircraft::BreakOff()
{
    PassToCommander(AIMSG_BREAK_OFF, 0);
}
