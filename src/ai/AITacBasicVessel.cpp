/*
 * Acts as the captain of one ship, turning incoming messages and a periodic scan of the plot into
 * targets for the batteries, commands to the unit AI and navigator, and reports to the commander
 * above. OnMessage is the entry for orders and events; Update starts the scan, which classifies
 * contacts and picks targets through SetTarget. The rules of engagement kept in the order list
 * decide which batteries may act and whether the ship may open fire by itself. Timed work lives in
 * standing orders that ProcessStandingOrder advances. A landing runs as a cycle shared between
 * StartLanding, OnAground, ProcessStandingOrder and HandleStepEvent, tied together by the action
 * state, the sub-state and the Land order.
 */
#include "ai/AITacBasicVessel.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIBasicCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIVessel.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

float Now()
{
    // Deadlines are kept as absolute world time. Without a world the clock reads 0, so a deadline
    // set then equals its bare delay.
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Targeting, engagement and initiative words of the rules of engagement.
enum : uint32_t {
    // The three groups reuse the same small numbers, so a value has meaning only beside its own
    // field of the order: 1 is TARGET_CAPITAL in m_uTargetClass, ENGAGE_UNLIMITED in m_uEngagement
    // and INITIATIVE_FULL in m_uInitiative.
    TARGET_CAPITAL = 1,
    TARGET_SCREEN = 2,
    TARGET_TRANSPORTS = 3,
    TARGET_MERCHANTMEN = 4,
    ENGAGE_UNLIMITED = 1,
    ENGAGE_STEALTHY = 2,
    ENGAGE_LIMITED = 3,
    ENGAGE_RECON = 4,
    INITIATIVE_FULL = 1,
    INITIATIVE_NONE = 3,
};

// Flags of an officer's or battery's engagement order.
constexpr uint32_t ENGAGE_WEAPONS_FREE = 0x10;
// Goes with a null contact in a call to Engage, to make a battery give up its target.
constexpr uint32_t ENGAGE_DROP = 0x1;

// Conditions the scan raises its alert with.
constexpr uint32_t COND_FRIEND = 0x2;

// Flags of a tactical record for the captain's attacks.
constexpr uint32_t TAC_ATTACK_PLANNED = 0x2;

// Contact flag of a unit out of action.
constexpr uint32_t CONTACT_OUT_OF_ACTION = 0x20000;

// Compared for equality, not tested as a mask: SetTarget2 treats 0x800000 as a different category,
// and that value shares a bit with this one.
constexpr uint32_t CATEGORY_AIRCRAFT = 0xC00000;

// Order flags of a turn away and of a Land order.
constexpr uint32_t TURN_RAISE_PANIC = 0x1000000;
constexpr uint32_t TURN_NOT_STARTED = 0x2000000;

// The comparison is strict, so an aircraft at exactly this range counts as outside it.
constexpr float AA_DIRECTOR_SET_RANGE = 2000.0f;

// Angles here are radians, since they are added to bearings that go straight into sin and cos.
constexpr float TEN_DEGREES = 0.17453295f;
constexpr float RIGHT_ANGLE = 1.5707964f;
constexpr float PI = 3.14159265f;

// Battery order commands (the unit AI's battery order, value 2).
constexpr int32_t BATTERY_FIRE_AT_TARGETS = 3;

void Trace(const AIObject* who, const char* text)
{
    // The text goes through "%s" so that a percent sign in it is printed and not read as a format.
    if (who->m_uOptions & 1u)
        LogPrintf("%s", text);
}

} // namespace

AITacBasicVessel::AITacBasicVessel()
{
    m_timer.Set(SCAN_PERIOD);
}

AITacBasicVessel::AITacBasicVessel(const AITacBasicVessel& other)
    : AIBasicTacUnit(other)
    , m_nCaptainSkill(other.m_nCaptainSkill)
    , m_nCrewSkill(other.m_nCrewSkill)
{
    // The copy starts a full scan period of its own instead of continuing the countdown of the
    // ship it was copied from.
    m_timer.Set(SCAN_PERIOD);
}

AIVessel* AITacBasicVessel::GetVessel() const
{
    // Null both when there is no unit AI and when the unit AI is not a vessel's, so a null result
    // does not prove that m_pUnitAI is null. OnMessage therefore tests the two separately.
    return dynamic_cast<AIVessel*>(m_pUnitAI);
}

bool AITacBasicVessel::LoadOrders(UProfile* profile, const char* section, bool flag)
{
    // Without a profile or a section name the two skills keep the values they had; the base still
    // loads its part, and its result is the one returned.
    if (profile && section) {
        profile->GetInt(section, "Captain", &m_nCaptainSkill, 75);
        profile->GetInt(section, "Crew", &m_nCrewSkill, 75);
    }
    return AICommander::LoadOrders(profile, section, flag);
}

// Maps the battery numbers used in orders, 2 to 6, to the vessel's batteries. Null covers three
// cases alike: no vessel, a battery the ship does not carry, and a number outside the range.
// HoldFire's 1 for all batteries is not known here and has to be resolved by the caller.
AIWeaponBattery* AITacBasicVessel::BatteryFor(int32_t battery) const
{
    AIVessel* v = GetVessel();
    if (!v)
        return nullptr;
    switch (battery) {
    case 2:
        return v->m_pMainDirectors;
    case 3:
        return v->m_pSecondaryDirectors;
    case 4:
        return v->GetTorpedoBattery();
    case 5:
        return v->m_pDepthChargeRacks;
    case 6:
        return v->m_pDepthChargeThrowers;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- messages

void AITacBasicVessel::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    AIVessel* vessel = GetVessel();
    if (!m_pUnitAI)
        return;
    // The base gets the first look at each message, so a case below runs only for what
    // HandleUnitMessage did not claim. Messages without a case go on to AIBasicTacUnit.
    if (HandleUnitMessage(id, param))
        return;
    switch (id) {
    case AIMSG_BATTERY_DONE: {
        const int32_t* words = reinterpret_cast<const int32_t*>(param);
        const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
        if (!words || !roe || roe->m_uInitiative != INITIATIVE_FULL)
            break;
        // Under ENGAGE_STEALTHY the torpedo battery is freed whatever battery the message names.
        // With words[1] of 2, a stealthy ship frees battery 4 in first scope, while under another
        // engagement word battery 2 is freed in full scope.
        const int32_t battery = roe->m_uEngagement == ENGAGE_STEALTHY ? 4 : words[1];
        FreeBattery(battery, battery == 4 ? BATTERY_SCOPE_FIRST : BATTERY_SCOPE_ALL, true);
        break;
    }
    case AIMSG_SPEED:
    case AIEVT_EMCON_1005014:
    case AIEVT_EMCON_1005015:
        m_pUnitAI->OnMessage((intptr_t)this, id, param);
        break;
    case AIMSG_ENGAGE_PARAMS: {
        const int32_t* words = reinterpret_cast<const int32_t*>(param);
        // Only the first byte of the first word is tested here, although the whole word is used as
        // the key below.
        if (!words || *reinterpret_cast<const uint8_t*>(words) == 1)
            break;
        SetKeyValue(words[0], words[1]);
        // The pair is stored for any battery number, but only 2 to 4 are told to fire; depth
        // charge batteries 5 and 6 get no order from here.
        if (words[1] >= 2 && words[1] <= 4)
            if (AIWeaponBattery* b = BatteryFor(words[1]))
                b->OrderFireAll(BATTERY_SCOPE_ALL);
        break;
    }
    case AIMSG_DC_ATTACK:
        // The message arrives with a unit id but goes down with a contact pointer. An id that is
        // not on the plot ends here.
        if (SContact* c = FindPlotContact((int32_t)param))
            m_pUnitAI->OnMessage((intptr_t)this, AIMSG_DC_ATTACK, (intptr_t)c);
        break;
    case AIMSG_ASW_REQUEST:
        PassToCommander(id, param);
        break;
    case AIMSG_STEP_205:
    case AIMSG_STOP_FIRING:
    case AIMSG_STEP_206:
        // Handled here first, because reaching range may be the step that sends a landing craft
        // back to its beach, and then reported upward in any case.
        HandleStepEvent(id, param);
        PassToCommander(id, param);
        break;
    case AIMSG_EVASION_REPORT: {
        // A chain among the settings takes precedence over a standing one. Its children are all
        // executed in this one call, in sibling order, and each is marked done whatever
        // ExecuteOrder returned.
        AIOrder* chain = m_orders.FindSetting(AI_ORDER_1007);
        if (!chain)
            chain = m_orders.FindStanding(AI_ORDER_1007);
        if (!chain)
            break;
        MarkDone(chain);
        for (AIOrder* o = chain->m_pChild; o; o = o->m_pSibling) {
            ExecuteOrder(o);
            MarkDone(o);
        }
        break;
    }
    case AIMSG_DOCTRINE_ACTION:
        OnDoctrineRecord(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_ENGAGE_ORDER: {
        const int32_t* words = reinterpret_cast<const int32_t*>(param);
        if (!words)
            break;
        // The flag is set before the target is tried and stays set when SetTarget refuses, as it
        // does for an id that is not on the plot.
        SetFlag8(true);
        SetTarget(FindPlotContact(words[1]));
        break;
    }
    case AIMSG_GUIDE_NOTICE:
        // With kind 1 and no contact, the report is about the guide the navigator is keeping
        // station on, if it has one.
        ReportContactByRadio(1, nullptr);
        break;
    case AIMSG_INVESTIGATE_UNIT:
        OnKind214(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_ARM_STOP:
        // One message serves both ends of a landing: a record starts it and a null parameter ends
        // it. StartLanding reads the record without testing it, so this check is what guards it.
        if (param)
            StartLanding(reinterpret_cast<const AILandingRecord*>(param));
        else
            EndLanding();
        break;
    case AIMSG_STOP:
        if (AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr)
            nav->OnMessage((intptr_t)this, AIMSG_STOP, 0);
        break;
    case AIMSG_ATTACK_WITH_GUIDE: {
        const int32_t* words = reinterpret_cast<const int32_t*>(param);
        if (!words)
            break;
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_ATTACK_8000, (intptr_t)FindPlotContact(words[0]));
        float throttle = 0.0f;
        // The third word holds the bits of a float, so it is copied bytewise; a plain conversion
        // would turn the bit pattern into a meaningless large number.
        std::memcpy(&throttle, &words[2], sizeof(throttle));
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_THROTTLE, AIScaled(throttle));
        // This order is a local, so the pointer sent with the message is good only until OnMessage
        // returns.
        AIOrder range;
        range.m_eOrder = 205;
        range.m_nValue1 = words[5];
        range.m_nValue2 = words[3];
        range.m_nValue3 = 1;
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_ENGAGE_RANGE, (intptr_t)&range);
        break;
    }
    case AIMSG_PATROL_BETWEEN:
        StartTwoPointPatrol(reinterpret_cast<const AITwoPointPatrol*>(param));
        break;
    case AIMSG_ORDER_EVENT:
        HandleStepEvent(id, param);
        break;
    case AIMSG_STEP_4103:
    case AIMSG_STEP_4104:
    case AIMSG_OFFICER_REPORT:
    case AIMSG_RESUME_STATION:
        // The incoming parameter is replaced by this ship's own unit id, which tells the commander
        // who is reporting; it is 0 when there is no unit.
        PassToCommander(id, m_pUnit ? m_pUnit->GetID() : 0);
        break;
    case AIEVT_CONTACT_LOST: {
        // The vessel and the target are cleared by contact pointer, but the tactical picture is
        // keyed by unit id, so the id has to be read from the contact while it can still be used.
        SContact* contact = reinterpret_cast<SContact*>(param);
        if (vessel)
            vessel->ForgetContact(contact);
        ForgetTarget(contact);
        int32_t unitId = 0;
        if (contact) {
            contact->GetUnitId(&unitId);
            m_tacSit.RemoveUnit(unitId);
        }
        break;
    }
    case AIEVT_UNEXPECTED_FIRE:
    case AIEVT_UNEXPECTED_FIRE2:
        // Being fired on raises the initiative to full, which makes WeaponsAllowed and the scan's
        // air defence planning available even after HoldFire had set it to none.
        SetROEInitiative(INITIATIVE_FULL);
        PassToCommander(id, param);
        if (param && GetClassCode() == MERCHANT_CLASS) {
            // The hit report's first word is the type of what struck.
            const int32_t* report = reinterpret_cast<const int32_t*>(param);
            const bool torpedo = IsTorpedoType((uint32_t)report[0]);
            SWorld::SendToTopHandler(this, torpedo ? 4120u : 4121u, (intptr_t)m_pUnit);
        }
        break;
    case AIEVT_MEMBER_LEFT:
    case AIEVT_TORPEDO_WARNING:
    case AIEVT_GROUP_1005021:
        PassToCommander(id, param);
        break;
    case AIEVT_GROUP_1005016:
        // ReportContactByRadio broadcasts this same message through the unit AI, so a report whose
        // sender is the ship's own unit AI is ignored and not taken as news from another ship.
        if (sender != (intptr_t)m_pUnitAI)
            OnContactReport(param);
        break;
    case AIEVT_AGROUND:
        OnAground(sender, param);
        break;
    default:
        AIBasicTacUnit::OnMessage(sender, id, param);
        break;
    }
}

// ---------------------------------------------------------------- the scan

void AITacBasicVessel::Update(float dt)
{
    AIBasicTacUnit::Update(dt);
    // The timer is asked first, so the plot is looked up only on ticks when a scan is due.
    if (ScanDue(SCAN_PERIOD) && m_pUnit->GetPlot())
        ScanContacts();
}

// Walks the plot once. Unknown and enemy contacts become tactical records and are engaged, planned
// for or reported according to their class; friends and neutrals only feed the alert state.
// Contacts close aboard go to the navigator whichever side they are on.
void AITacBasicVessel::ScanContacts()
{
    SPlot* plot = m_pUnit->GetPlot();
    AIVessel* vessel = GetVessel();
    AINavigator* navigator = vessel ? vessel->GetNavigator() : nullptr;
    // The collision watch is rebuilt by each scan, so it is cleared first. This happens before the
    // rules of engagement are looked up: without them the scan ends and the watch gets no new
    // entries.
    if (navigator)
        navigator->OnMessage((intptr_t)this, AIMSG_PROXIMITY_CLEAR, 0);
    AIOrderROE* roe = dynamic_cast<AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    if (!roe)
        return;
    m_tacSit.ResetEngagement();
    AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!body)
        return;
    const SGeoPosition own = body->GetGeoPosition(true);
    const bool wwii = g_pWorld && g_pWorld->IsWWII();
    uint32_t conditions = 0;
    // Stays null unless PlanAirDefence supplies a plan, which can happen only outside a WWII
    // world. One plan is shared by the whole walk and is dealt out after the loop.
    AIAttackPlan* plan = nullptr;

    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext()) {
        const int32_t fof = ClassifyContact(c);
        int32_t unitId = 0;
        c->GetUnitId(&unitId);
        // Taken from the truth where the contact is current, as a range would
        // be; the range itself is measured only for what may be engaged or is
        // possibly close aboard: the great circle to every own ship far off
        // would be most of the scan.
        const SGeoPosition at = c->GetPosition();
        float range = 0.0f;
        bool measured = false;
        // Computes the great circle at most once per contact and keeps it in range. The class 2
        // branch below reads range directly, which works because the call to RecordScanContact has
        // already evaluated measure().
        auto measure = [&]() {
            if (!measured) {
                range = (float)own.GetDistance(at);
                measured = true;
            }
            return range;
        };
        const bool rangeKnown = (c->m_uFlags & CONTACT_RANGE) != 0;
        // The ship may find itself on its own plot; without this it would be on its own collision
        // watch at range zero.
        if (unitId == m_pUnit->GetID())
            continue;
        int32_t kind = 0;
        const bool hasKind = GetActorKind(c, &kind);
        const bool outOfAction = (c->m_uFlags & CONTACT_OUT_OF_ACTION) != 0;
        // The commander's picture is updated for each contact other than the ship itself,
        // including those out of action. A contact with no unit behind it counts as fully intact,
        // 1.0.
        if (above) {
            const SUnit* u = c->GetUnit();
            above->m_tacSit.MarkUnit(outOfAction, u ? u->GetIntegrity() : 1.0f, unitId);
        }
        // A contact that is unknown or hostile but has no kind yet, or is of kind 19, gets no
        // record and does not raise the friend condition either.
        if (!outOfAction && (fof == TAC_FOF_UNKNOWN || fof == TAC_FOF_ENEMY) && hasKind && kind != 19) {
            AITacContact* record = RecordScanContact(c, fof, kind, measure(), wwii, &conditions);
            if (record) {
                switch (record->m_nClass) {
                case 1: {
                    // The note goes through this object's own OnMessage, which hands an ASW
                    // request to the commander. For this class there is no test for a new record,
                    // so it is repeated on every scan, unlike class 16 below.
                    AIContactNote note = { { 1, kind, unitId, 1, 1, 2 } };
                    OnMessage((intptr_t)this, AIMSG_ASW_REQUEST, (intptr_t)&note);
                    break;
                }
                case 2:
                    // Outside a WWII world, air contacts are gathered into the shared plan, one by
                    // one, as long as no attack on them is planned yet. In a WWII world the
                    // anti-aircraft directors are pointed straight away, and each later contact
                    // calls them again.
                    if (!wwii) {
                        if (!(record->m_uFlags & TAC_ATTACK_PLANNED) && roe->m_uInitiative == INITIATIVE_FULL)
                            PlanAirDefence(plan, c, range, record);
                    } else if (m_bAntiAircraftFree && vessel && vessel->m_pAADirectors) {
                        vessel->m_pAADirectors->SetDirectorTargets(
                            c, BATTERY_SCOPE_ALL, range < AA_DIRECTOR_SET_RANGE);
                    }
                    break;
                case 16:
                    if ((record->m_uFlags & TAC_NEW) && !(record->m_uFlags & TAC_ATTACK_PLANNED)) {
                        AIContactNote note
                            = { { 1, 6, unitId, 1, 1, (record->m_uFlags & TAC_SUBMERGED) ? 1 : 2 } };
                        OnMessage((intptr_t)this, AIMSG_ASW_REQUEST, (intptr_t)&note);
                    }
                    break;
                default:
                    // WeaponsAllowed(false) is false once battery 2 has a target. So when the main
                    // battery takes a contact, the contacts after it in plot order are recorded
                    // but not targeted in this scan.
                    if (WeaponsAllowed(false) && !(record->m_uFlags & TAC_ATTACK_PLANNED)) {
                        SetTarget(c);
                        MarkAttackPlanned(record);
                    }
                    break;
                }
                if (above)
                    PassContactUp(m_pCmdr, record);
            }
        } else if (!outOfAction && (fof == TAC_FOF_FRIENDLY || fof == TAC_FOF_NEUTRAL)) {
            conditions |= COND_FRIEND;
        }
        // Ships close aboard go on the navigator's collision watch; aircraft,
        // submarines and what has no kind of its own to steer clear of do not.
        if (rangeKnown && navigator && !(GetFlags() & 4u)
            && (measured || !own.IsSurelyFartherThan2D(at, PROXIMITY_RANGE)) && measure() < PROXIMITY_RANGE
            && kind != 19 && kind != 7 && kind != 6)
            navigator->OnMessage((intptr_t)this, AIMSG_PROXIMITY_UPDATE, (intptr_t)c);
    }
    // Raised once, after the walk, so that the alert state sees the conditions of all contacts
    // together.
    UpdateAlertState(conditions);
    WeaponsAllowed(false);
    // Fires are assigned only now because the plan has to hold all the air contacts offered to it
    // before weapons can be shared out among them.
    if (plan) {
        Trace(this, "Have attack plan\n");
        AssignFires(plan, false);
        Trace(this, "  attack plan created from master\n");
        TakeAllocations(plan);
    }
}

// Chooses a target by class first and range second. The nearest hostile of the wanted class may
// replace the present target; one of the fallback class is taken only when there is no target at
// all.
void AITacBasicVessel::RankContacts()
{
    if (!m_pUnitAI || !m_pUnit)
        return;
    SPlot* plot = m_pUnit->GetPlot();
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!plot || !body)
        return;
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    const int wanted = roe ? (int)roe->m_uTargetClass : (int)TARGET_CAPITAL;
    // Screen ships are the second choice for every listed class but themselves. If transports (3)
    // are wanted, the fallback is the screen (2); if the screen is wanted, it is capital ships
    // (1). Hostiles of other classes are passed over.
    const int fallback
        = (wanted == TARGET_CAPITAL || wanted == TARGET_TRANSPORTS || wanted == TARGET_MERCHANTMEN)
        ? TARGET_SCREEN
        : TARGET_CAPITAL;
    // A target already of the wanted class is kept, even when a nearer one has appeared, so the
    // guns do not switch back and forth.
    if (m_pTarget && GetTargetClass(m_pTarget) == wanted)
        return;
    const SGeoPosition own = body->GetGeoPosition(true);
    SContact* nearestWanted = nullptr;
    SContact* nearestFallback = nullptr;
    float wantedRange = 0.0f, fallbackRange = 0.0f;
    for (SContact* c = plot->GetFirstHostileContact(); c; c = plot->GetNextHostileContact(c)) {
        float range = 0.0f, err = 0.0f;
        c->GetSlantRange(&range, &err, own);
        const int cls = GetTargetClass(c);
        // The null test lets the first match in although the stored range starts at 0. The
        // comparison is strict, so of two at equal range the earlier one on the plot stays.
        if (cls == wanted && (!nearestWanted || range < wantedRange)) {
            nearestWanted = c;
            wantedRange = range;
        } else if (cls == fallback && (!nearestFallback || range < fallbackRange)) {
            nearestFallback = c;
            fallbackRange = range;
        }
    }
    if (!m_pTarget) {
        if (nearestWanted)
            SetTarget(nearestWanted);
        else if (nearestFallback)
            SetTarget(nearestFallback);
    } else if (nearestWanted && nearestWanted != m_pTarget) {
        SetTarget(nearestWanted);
    }
}

// ---------------------------------------------------------------- targets

bool AITacBasicVessel::EngageDepthCharges(
    SContact* contact, bool withBattery, intptr_t battery, intptr_t release)
{
    // Used without a test: both callers, SetTarget and SetTarget2, have already returned if there
    // is no vessel or no contact.
    AIVessel* vessel = GetVessel();
    // Racks are preferred; throwers are used only on a ship without racks, never both in one call.
    AIWeaponBattery* dc = vessel->m_pDepthChargeRacks ? (AIWeaponBattery*)vessel->m_pDepthChargeRacks
                                                      : (AIWeaponBattery*)vessel->m_pDepthChargeThrowers;
    if (!dc)
        return false;
    // The unit AI is told to attack before the battery is asked, so the ship starts its attack
    // even if Engage then refuses.
    m_pUnitAI->OnMessage((intptr_t)this, AIMSG_DC_ATTACK, (intptr_t)contact);
    SetFlag8(true);
    if (!dc->Engage(contact, BATTERY_SCOPE_ALL, ENGAGE_WEAPONS_FREE, -1.0f))
        return false;
    // The calls name the base class on purpose, as they only record the target. An unqualified
    // call would enter this class's own version, which sends a submerged contact back here without
    // end.
    if (withBattery)
        AICommander::SetTarget2(contact, battery, release);
    else
        AICommander::SetTarget(contact);
    return true;
}

// Chooses the weapon by what the contact is: aircraft go to guns with anti-aircraft rounds,
// submerged contacts to depth charges, and the rest to a list of batteries ordered by the rules of
// engagement. The target is recorded only after a weapon has accepted it, and false means that
// nothing did.
bool AITacBasicVessel::SetTarget(SContact* contact)
{
    AIVessel* vessel = GetVessel();
    if (!contact || !m_pUnit || !vessel || (contact->m_uFlags & CONTACT_OUT_OF_ACTION))
        return false;
    bool submerged = false;
    contact->IsSubmerged(&submerged);
    uint32_t category = 0;
    contact->GetCategory(&category);
    // Aircraft are handled before the rules of engagement are read and do not become the captain's
    // recorded target, so an anti-aircraft shoot leaves the surface target alone. Secondaries with
    // suitable rounds come before the main battery.
    if (!submerged && category == CATEGORY_AIRCRAFT) {
        AIWeaponBattery* aa = nullptr;
        if ((vessel->m_uOptions & VESSEL_SECONDARY_AA_ROUNDS) && vessel->m_pSecondaryDirectors)
            aa = vessel->m_pSecondaryDirectors;
        else if ((vessel->m_uOptions & VESSEL_MAIN_AA_ROUNDS) && vessel->m_pMainDirectors)
            aa = vessel->m_pMainDirectors;
        return aa ? aa->Engage(contact, BATTERY_SCOPE_ALL, ENGAGE_WEAPONS_FREE, -1.0f) : false;
    }
    // Submerged contacts also bypass the rules of engagement, so depth charges can be used without
    // such an order.
    if (submerged)
        return EngageDepthCharges(contact, false, 0, 0);
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    if (!roe)
        return false;
    int32_t scope = BATTERY_SCOPE_ALL;
    AIWeaponBattery* batteries[3] = { nullptr, nullptr, nullptr };
    // A submarine needs the order to exist but ignores its engagement word: torpedoes come first,
    // then the secondary guns.
    if (GetClassCode() == SUBMARINE_CLASS) {
        scope = BATTERY_SCOPE_FIRST;
        batteries[0] = vessel->m_pTorpedoDirector;
        batteries[1] = vessel->m_pSecondaryDirectors;
    } else if (roe->m_uEngagement == ENGAGE_UNLIMITED || roe->m_uEngagement == ENGAGE_LIMITED) {
        batteries[0] = vessel->m_pMainDirectors;
        batteries[1] = vessel->m_pSecondaryDirectors;
        batteries[2] = vessel->m_pTorpedoBattery;
    } else if (roe->m_uEngagement == ENGAGE_STEALTHY || roe->m_uEngagement == ENGAGE_RECON) {
        // Stealthy and reconnaissance ships prefer torpedoes and use the first scope only. If a
        // torpedo officer can be found for this contact, he gets it directly and the guns drop
        // their targets; otherwise the normal path below tries the same list in order.
        scope = BATTERY_SCOPE_FIRST;
        batteries[0] = vessel->m_pTorpedoBattery;
        batteries[1] = vessel->m_pSecondaryDirectors;
        batteries[2] = vessel->m_pMainDirectors;
        if (vessel->m_pTorpedoBattery)
            if (AIWeaponOfficer* officer = vessel->FindTorpedoOfficerFor(contact)) {
                officer->SetTarget(contact, ENGAGE_WEAPONS_FREE);
                AICommander::SetTarget(contact);
                for (int i = 1; i < 3; ++i)
                    if (batteries[i])
                        batteries[i]->Engage(nullptr, BATTERY_SCOPE_FIRST, ENGAGE_DROP, -1.0f);
                return true;
            }
    } else {
        return false;
    }
    // Moves the first battery the ship really has to the front. From none, none, torpedoes, two
    // shifts give torpedoes, none, none. Gaps behind the first entry may remain, which is why the
    // later loops test for null.
    for (int shift = 0; shift < 3 && !batteries[0]; ++shift) {
        batteries[0] = batteries[1];
        batteries[1] = batteries[2];
        batteries[2] = nullptr;
    }
    if (vessel->m_pAttackListOfficer && m_pCmdr)
        if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr))
            above->OrderAttack(contact);
    // Only the leading battery is tried. If it refuses, nothing is recorded and the others keep
    // their targets, which is why the drop comes last.
    if (!batteries[0] || !batteries[0]->Engage(contact, scope, ENGAGE_WEAPONS_FREE, -1.0f))
        return false;
    AICommander::SetTarget(contact);
    for (int i = 1; i < 3; ++i)
        if (batteries[i])
            batteries[i]->Engage(nullptr, scope, ENGAGE_DROP, -1.0f);
    return true;
}

// Like SetTarget, but with the battery named by the caller, so the engagement word is not
// consulted. The other batteries stand in, in the order listed, only if the named one is not
// fitted. A nonzero release makes the batteries not chosen drop their targets; zero leaves them
// firing.
bool AITacBasicVessel::SetTarget2(SContact* contact, intptr_t battery, intptr_t release)
{
    AIVessel* vessel = GetVessel();
    if (!contact || !m_pUnit || !vessel || (contact->m_uFlags & CONTACT_OUT_OF_ACTION))
        return false;
    bool submerged = false;
    contact->IsSubmerged(&submerged);
    uint32_t category = 0;
    contact->GetCategory(&category);
    // Depth charges are used on anything submerged, whatever battery was asked for. A contact of
    // category 0x800000 that is not submerged gets them only when 5 or 6 was named; those numbers
    // with any other surfaced contact reach the default case and fail.
    if (submerged || (category == 0x800000u && (battery == 5 || battery == 6)))
        return EngageDepthCharges(contact, true, battery, release);
    int32_t scope = BATTERY_SCOPE_ALL;
    AIWeaponBattery* batteries[3] = { nullptr, nullptr, nullptr };
    switch (battery) {
    case 0:
        // Zero names no battery and leaves the choice to the rules of engagement.
        return SetTarget(contact);
    case 2:
        batteries[0] = vessel->m_pMainDirectors;
        batteries[1] = vessel->m_pSecondaryDirectors;
        batteries[2] = vessel->m_pTorpedoBattery;
        break;
    case 3:
        batteries[0] = vessel->m_pSecondaryDirectors;
        batteries[1] = vessel->m_pMainDirectors;
        batteries[2] = vessel->m_pTorpedoBattery;
        break;
    case 4:
        if (category == CATEGORY_AIRCRAFT)
            return false;
        scope = BATTERY_SCOPE_FIRST;
        batteries[0] = vessel->m_pTorpedoBattery;
        batteries[1] = vessel->m_pMainDirectors;
        batteries[2] = vessel->m_pSecondaryDirectors;
        if (vessel->m_pTorpedoBattery)
            if (AIWeaponOfficer* officer = vessel->FindTorpedoOfficerFor(contact)) {
                officer->SetTarget(contact, ENGAGE_WEAPONS_FREE);
                AICommander::SetTarget2(contact, 4, release);
                if (release)
                    for (int i = 1; i < 3; ++i)
                        if (batteries[i])
                            batteries[i]->Engage(nullptr, BATTERY_SCOPE_FIRST, ENGAGE_DROP, -1.0f);
                return true;
            }
        break;
    default:
        return false;
    }
    for (int shift = 0; shift < 3 && !batteries[0]; ++shift) {
        batteries[0] = batteries[1];
        batteries[1] = batteries[2];
        batteries[2] = nullptr;
    }
    if (!batteries[0] || !batteries[0]->Engage(contact, scope, ENGAGE_WEAPONS_FREE, -1.0f))
        return false;
    // The number recorded is the one asked for, also when another battery stood in for it.
    AICommander::SetTarget2(contact, battery, release);
    if (release)
        for (int i = 1; i < 3; ++i)
            if (batteries[i])
                batteries[i]->Engage(nullptr, scope, ENGAGE_DROP, -1.0f);
    return true;
}

bool AITacBasicVessel::FireSpecialRound(int32_t unitId)
{
    AIVessel* vessel = GetVessel();
    return vessel ? vessel->FireSpecialRound(unitId) : false;
}

// Clears the captain's target and sets the initiative to none for the whole ship, even when a
// single battery is named; the number decides only which batteries drop their present targets.
// Fire by own choice stays off until something raises the initiative again.
void AITacBasicVessel::HoldFire(int32_t battery)
{
    m_pTarget = nullptr;
    GetROEOrder()->m_uInitiative = INITIATIVE_NONE;
    auto drop = [this](int32_t b) {
        if (AIWeaponBattery* w = BatteryFor(b))
            w->Engage(nullptr, BATTERY_SCOPE_ALL, ENGAGE_DROP, -1.0f);
    };
    // 1 stands for all batteries. Racks and throwers are treated as one weapon: either 5 or 6
    // drops both and leaves 2 to 4 alone.
    const bool all = battery == 1;
    for (int32_t b : { 2, 3, 4 })
        if (all || battery == b)
            drop(b);
    if (all || battery == 5 || battery == 6) {
        drop(5);
        drop(6);
    }
}

SContact* AITacBasicVessel::GetBatteryTarget(int32_t battery)
{
    AIVessel* vessel = GetVessel();
    if (!vessel || battery < 2 || battery > 4)
        return nullptr;
    return vessel->GetBatteryTarget(battery);
}

// Says whether the ship may open fire by its own choice. A main battery that already has a target
// counts as busy and gives false; force skips that test only, not the rules of engagement. Without
// such an order the answer is no.
bool AITacBasicVessel::WeaponsAllowed(bool force)
{
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    if (!roe)
        return false;
    if (!force && GetBatteryTarget(2))
        return false;
    return roe->m_uInitiative != INITIATIVE_NONE;
}

// Lifts the hold on a gun or torpedo battery and, if order is set, also tells the vessel to fire
// it. A battery whose mounts are all engaged in the given scope is left as it is, with no new
// order.
void AITacBasicVessel::FreeBattery(int32_t battery, int32_t scope, bool order)
{
    if (battery < 2 || battery > 4)
        return;
    AIWeaponBattery* b = BatteryFor(battery);
    if (!b || b->AllEngaged(scope))
        return;
    b->WeaponsFree(scope);
    if (!order)
        return;
    AIOrder command;
    command.m_eOrder = 0;
    // The battery order has a numbering of its own: 2 becomes 1, 3 becomes 2, and 4 stays 4.
    command.m_nValue1 = battery == 2 ? 1 : (battery == 3 ? 2 : 4);
    command.m_nValue2 = BATTERY_FIRE_AT_TARGETS;
    command.m_nValue3 = 0;
    if (AIVessel* vessel = GetVessel())
        vessel->BatteryOrder(&command);
}

void AITacBasicVessel::SetAntiAircraftFree(bool on)
{
    AITacUnit::SetAntiAircraftFree(on);
    AIVessel* vessel = GetVessel();
    AIWeaponBattery* aa = vessel ? vessel->m_pAADirectors : nullptr;
    if (!aa)
        return;
    // Present targets are dropped whether fire is being freed or held, so the directors start
    // afresh. When fire is freed in a WWII world, the next scan points them again.
    aa->Engage(nullptr, BATTERY_SCOPE_ALL, ENGAGE_DROP, -1.0f);
    if (!on)
        aa->SetDirectorTargets(nullptr, BATTERY_SCOPE_ALL, false);
}

// ---------------------------------------------------------------- reports

void AITacBasicVessel::HandleGroupEvent(uint32_t id, intptr_t data, intptr_t)
{
    if (!m_pUnit || !m_pUnitAI || !m_pCmdr)
        return;
    // Acts as a filter on reports by the captain's state. On patrol, only a contact report with
    // data goes up to the commander; the four busy states swallow events; any other state falls
    // back to patrol, and the event that caused this is not passed on.
    switch (m_nActionState) {
    case CAPTAIN_ON_PATROL:
        if (id == AIMSG_CONTACT_REPORT && data)
            PassToCommander(id, data);
        break;
    case CAPTAIN_INVESTIGATING:
    case CAPTAIN_SHADOWING:
    case CAPTAIN_EVADE:
    case CAPTAIN_EVADE_ACTIVE:
        break;
    default:
        m_nActionState = CAPTAIN_ON_PATROL;
        break;
    }
}

void AITacBasicVessel::OnContactReport(intptr_t report)
{
    HandleGroupEvent(AIMSG_CAPTAIN_4058, report, 0);
}

namespace {

// Builds a report with range and bearing measured from the ship's own body. Without a contact only
// the flag and the kind are filled in; without a body the range and bearing stay 0.
AICaptainContactReport MakeReport(SUnit* own, SContact* contact, bool flag)
{
    AICaptainContactReport r = {};
    r.byFlag = flag ? 1 : 0;
    r.nKind = 3;
    if (!contact)
        return r;
    contact->GetUnitId(&r.nUnitId);
    if (SObject* body = own ? own->GetPhysicsObject() : nullptr) {
        float err = 0.0f;
        const SGeoPosition& at = body->GetGeoPosition(true);
        contact->GetRange(&r.fRange, &err, at);
        contact->GetBearing(&r.fBearing, &err, at);
    }
    return r;
}

} // namespace

void AITacBasicVessel::ReportInitialContact(bool friendly, SContact* contact)
{
    if (m_uOptions & 1u)
        LogPrintf("%s initial contact with %s\n", m_pUnit ? m_pUnit->GetName() : "",
            contact && contact->GetUnit() ? contact->GetUnit()->GetName() : "");
    AICaptainContactReport r = MakeReport(m_pUnit, contact, friendly);
    // The report is a local and is passed by address, so a receiver that needs it later has to
    // copy it.
    HandleGroupEvent(AIMSG_CONTACT_REPORT, (intptr_t)&r, 0);
}

void AITacBasicVessel::ReportEnemyContact(SContact* contact)
{
    if (m_uOptions & 1u)
        LogPrintf("%s enemy contact with %s\n", m_pUnit ? m_pUnit->GetName() : "",
            contact && contact->GetUnit() ? contact->GetUnit()->GetName() : "");
    AICaptainContactReport r = MakeReport(m_pUnit, contact, true);
    HandleGroupEvent(AIMSG_RESOLVED_ENEMY, (intptr_t)&r, 0);
}

void AITacBasicVessel::ReportContactResolved()
{
    HandleGroupEvent(AIMSG_BREAK_OFF, 0, 0);
}

bool AITacBasicVessel::ReportContactByRadio(int32_t kind, SContact* contact)
{
    AIVessel* vessel = GetVessel();
    if (!m_pUnitAI || !m_pUnit || !m_pUnitAI->m_pCommunications)
        return false;
    // Either of the two emitter flags is enough; with neither set, the ship sends nothing.
    if (!(m_pUnitAI->m_pCommunications->m_uFlags & (EMITTER_FULL_REPORT | EMITTER_TIGHT_REPORT)))
        return false;
    // Only kind 1 may come without a contact. The guide is used if the navigator keeps station on
    // a unit and its mode asks for a report on arrival; otherwise the contact stays null and the
    // report fails below.
    if (!contact && kind == 1) {
        AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr;
        if (nav && nav->m_StationOrder.m_nKind == STATION_ON_UNIT && (nav->GetMode() & NAV_REPORT_ARRIVAL))
            contact = nav->m_StationOrder.m_pGuide;
    }
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!contact || !body)
        return false;
    const SGeoPosition& own = body->GetGeoPosition(true);
    AIRadioContactReport r = {};
    bool hostile = false;
    contact->IsHostile(&hostile);
    r.byHostile = hostile ? 1 : 0;
    contact->GetUnitId(&r.nUnitId);
    r.nValue127 = 127;
    float err = 0.0f;
    contact->GetRange(&r.fRange, &err, own);
    contact->GetBearing(&r.fBearing, &err, own);
    SGeoPosition at;
    RVector3 local;
    own.GetLocal(local);
    // Bearing runs from the z axis towards the x axis: at range 1000 and a right angle, x grows by
    // 1000 and z hardly changes. The position sent is thus the one estimated from range and
    // bearing, not the contact's own.
    at.SetLocal(local.x + r.fRange * std::sin(r.fBearing), 0.0f, local.z + r.fRange * std::cos(r.fBearing));
    r.fLongitude = (float)at.GetLongitude();
    r.fLatitude = (float)at.GetLatitude();
    const int speedLevel = contact->GetSpeed(&r.fSpeed, &err);
    const int courseLevel = contact->GetCourse(&r.fCourse, &err);
    // The two levels are averaged as a float so that halves count. Levels 1 and 2 give 1.5 and
    // quality 2, while 1 and 1 give 1.0 and quality 0.
    r.nQuality = (speedLevel + courseLevel) / 2.0f >= 1.5f ? 2 : 0;
    return m_pUnitAI->Broadcast(1, 0, AIEVT_GROUP_1005016, (intptr_t)&r);
}

// ---------------------------------------------------------------- orders

bool AITacBasicVessel::OnKind213(AIOrder* order)
{
    if (!order || !m_pUnit)
        return false;
    const AIContactSnapshot* s = reinterpret_cast<const AIContactSnapshot*>(order->m_nValue1);
    SPlot* plot = m_pUnit->GetPlot();
    if (!s || !plot)
        return false;
    // The station record below names its target by unit id only, so the unit is first put on the
    // plot as a shared report if it is not there yet. If that fails, so does the order.
    if (!plot->FindContactByUnitId(s->nTargetId, 0) && !plot->AddSharedReport(s->nTargetId, m_pUnit->GetID()))
        return false;
    // Shadow it from abeam, out of gun range.
    AIUnitStationRecord record = { s->nTargetId, 9000, RIGHT_ANGLE };
    m_pUnit->SendToAI(this, AIMSG_KEEP_STATION, (intptr_t)&record);
    return true;
}

bool AITacBasicVessel::OnKind214(AIOrder* order)
{
    if (!order || !FindPlotContact((int32_t)order->m_nValue1))
        return false;
    AIOrder* copy = CopyOrder(order);
    if (!copy)
        return false;
    // The copy is cut loose from the neighbours of the original, so that adding it does not pull
    // foreign orders into the standing list. The sender keeps its own order; ProcessStandingOrder
    // finishes this one once the contact is identified.
    copy->m_pSibling = copy->m_pNext = nullptr;
    m_orders.AddStanding(copy);
    return true;
}

bool AITacBasicVessel::OnSpeed(AIOrder* order)
{
    if (!m_pUnit || !order || !m_pUnitAI)
        return false;
    // The first value says how the second is to be read: 1 is a telegraph step turned into
    // throttle, 2 a speed stored as a float. For 3 and 4 the second value is ignored and telegraph
    // step 2 is used. Other values change nothing but still return true.
    switch ((int32_t)order->m_nValue1) {
    case 1:
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_THROTTLE,
            AIScaled(SPropulsion::TelegraphToThrottle((int)order->m_nValue2)));
        break;
    case 2:
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_SPEED, AIScaled(order->GetFloat2()));
        break;
    case 3:
    case 4:
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_THROTTLE, AIScaled(SPropulsion::TelegraphToThrottle(2)));
        break;
    default:
        break;
    }
    return true;
}

bool AITacBasicVessel::OnDoctrineRecord(const int32_t* words)
{
    const AIDoctrineActionRecord* record = reinterpret_cast<const AIDoctrineActionRecord*>(words);
    if (!record || !m_pUnitAI || !m_pUnit)
        return false;
    SPlot* plot = GetOwnPlot();
    // Only the low 24 bits select the course, so 0x01000003 is course kind 3. Kinds 1 to 8 of
    // action 1 are carried out at once when there is a plot; everything else is queued as an
    // order.
    const int32_t courseKind = record->nParam1 & 0xFFFFFF;
    if (record->nActionKind == 1 && plot && courseKind >= 1 && courseKind <= 8) {
        SContact* contact = plot->FindContactByUnitId(record->target.nTargetId, 0);
        SObject* body = m_pUnit->GetPhysicsObject();
        if (!contact || !body)
            return false;
        float b = 0.0f, err = 0.0f;
        contact->GetBearing(&b, &err, body->GetGeoPosition(true));
        float heading = b;
        // Turns are measured from the bearing to the contact: 1 and 2 lie ten degrees to either
        // side, 3 and 4 abeam, 6 directly away. Kinds 5 and 8 have no case of their own and steer
        // straight along the bearing.
        switch (courseKind) {
        case 1:
            heading = b + TEN_DEGREES;
            break;
        case 2:
            heading = b - TEN_DEGREES;
            break;
        case 3:
            heading = b + RIGHT_ANGLE;
            break;
        case 4:
            heading = b - RIGHT_ANGLE;
            break;
        case 6:
            heading = b + PI;
            break;
        case 7: {
            // Steer for the intercept when there is one, else at it.
            float course = 0.0f, time = 0.0f;
            if (m_pUnit->SolveIntercept(contact, &course, &time))
                heading = course;
            break;
        }
        default:
            break;
        }
        // The sums above can leave the circle, so they are wrapped: a bearing of 0.1 with kind 2
        // gives about -0.075 before this call.
        m_pUnitAI->OnMessage((intptr_t)this, AIMSG_HEADING, AIScaled(WrapTwoPi(heading)));
        return true;
    }
    // The record belongs to the sender, while the order may wait its turn, so the order gets a
    // heap copy and is flagged as its owner.
    AIDoctrineActionRecord* copy = (AIDoctrineActionRecord*)std::malloc(sizeof(AIDoctrineActionRecord));
    AIOrder* order = new (std::nothrow) AIOrder();
    if (!copy || !order) {
        // Either allocation may have failed alone; free and delete both accept null, so one path
        // cleans up both.
        std::free(copy);
        delete order;
        return false;
    }
    *copy = *record;
    order->m_eOrder = AI_ORDER_DOCTRINE_ACTION;
    order->m_nValue1 = (intptr_t)copy;
    order->m_uFlags |= ORDER_OWNS_VALUE1;
    // With a step in progress the action is hung beside it; otherwise it becomes an entry of order
    // list 1.
    if (AIOrder* step = m_orders.CurrentStep())
        m_orders.AddSibling(step, order);
    else
        m_orders.Add(1, order);
    return true;
}

void AITacBasicVessel::StartTwoPointPatrol(const AITwoPointPatrol* patrol)
{
    if (!patrol || !m_pUnit)
        return;
    // For a ship under human control the request goes to the top handler, and the ship's present
    // orders are left untouched.
    if (m_pUnit->GetControlFlags() & UNIT_CTRL_HUMAN) {
        SWorld::SendToTopHandler(this, AIMSG_PATROL_BETWEEN, (intptr_t)patrol);
        return;
    }
    // The patrol replaces what was planned, so lists 1 and 2 are emptied before the new legs are
    // added.
    m_orders.Clear(1, true);
    m_orders.Clear(2, true);
    AIOrder* first = NewWaypoint2Order(patrol->fX1, patrol->fZ1, PATROL_RADIUS);
    AIOrder* second = NewWaypoint2Order(patrol->fX2, patrol->fZ2, PATROL_RADIUS);
    AIOrder* pLoop = new (std::nothrow) AIOrder();
    if (pLoop == NULL)
        FatalError(-1, "(pLoop==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    pLoop->m_eOrder = AI_ORDER_LOOP_PATROL;
    pLoop->m_nValue1 = 0;
    pLoop->m_nValue2 = -1;
    pLoop->SetFloat3(patrol->fLoopDelay);
    for (AIOrder* o : { first, second }) {
        o->m_uFlags |= ORDER_WAYPOINT_MARK2;
        m_orders.Add(1, o);
    }
    // The loop order has to come after both waypoints, so that the two legs are sailed before the
    // patrol repeats.
    m_orders.Add(1, pLoop);
}

// ---------------------------------------------------------------- standing orders

bool AITacBasicVessel::AddIlluminationOrder(int32_t period, float firstDelay, int32_t rounds)
{
    // At most one illumination order stands at a time. A second call rewrites its period, rounds
    // and deadline in place, which restarts the countdown.
    AIOrder* o = m_orders.FindStanding(CAPTAIN_ORDER_ILLUMINATION);
    if (!o) {
        o = NewOrder1006(period, firstDelay, rounds);
        if (!o)
            return false;
        m_orders.AddStanding(o);
        return true;
    }
    o->m_nValue1 = period;
    o->m_nValue2 = rounds;
    o->SetFloat3(firstDelay);
    o->m_fTimeLimit = Now() + firstDelay;
    return true;
}

bool AITacBasicVessel::AddTurnAwayOrder(float angle, float delay, float duration, bool raisePanic)
{
    // A turn away still standing is not replaced or extended; the new request is refused.
    if (m_orders.FindStanding(CAPTAIN_ORDER_TURN_AWAY))
        return false;
    AIOrder* o = new (std::nothrow) AIOrder();
    if (!o)
        return false;
    o->m_eOrder = CAPTAIN_ORDER_TURN_AWAY;
    o->SetFloat1(duration);
    o->SetFloat2(angle);
    // The deadline first marks the start of the turn. The duration waits in the first value until
    // ProcessStandingOrder reuses the same deadline for the end.
    o->m_fTimeLimit = Now() + delay;
    o->m_uFlags |= TURN_NOT_STARTED | (raisePanic ? TURN_RAISE_PANIC : 0u);
    m_orders.AddStanding(o);
    return true;
}

// Advances a standing order by comparing its deadline with the present time. For illumination and
// landing, a deadline of 0 or less means that nothing is scheduled; kinds without a case go to the
// base.
bool AITacBasicVessel::ProcessStandingOrder(AIOrder* o)
{
    if (!o)
        return false;
    const float now = Now();
    AIVessel* vessel = GetVessel();
    switch (o->m_eOrder) {
    case CAPTAIN_ORDER_ILLUMINATION:
        if (o->m_fTimeLimit > 0.0f && o->m_fTimeLimit <= now) {
            // The count drops before the shot, yet the shot follows in both branches, so the last
            // round is fired too. With 3 rounds and a period of 30, rounds go at the first
            // deadline, 30 later and 60 later, and then the deadline becomes -1.
            o->m_nValue2 -= 1;
            if (o->m_nValue2 <= 0) {
                o->m_fTimeLimit = -1.0f;
                o->m_nValue2 = 0;
            } else {
                o->m_fTimeLimit = now + (float)(int32_t)o->m_nValue1;
            }
            if (vessel)
                vessel->FireSpecialRoundAhead();
        }
        return true;
    case 214: {
        SContact* c = FindPlotContact((int32_t)o->m_nValue1);
        if (!c)
            return false;
        uint32_t type = 0;
        const int typeLevel = c->GetType(&type);
        bool friendly = false;
        const int fofLevel = c->IsFriendly(&friendly);
        // The weaker of the two levels decides: type at 3 with friend-or-foe at 1 gives 1, and the
        // order goes on waiting until both have reached 2.
        if ((typeLevel < fofLevel ? typeLevel : fofLevel) >= 2) {
            HandleStepEvent(AIMSG_STEP_4063, friendly ? 1 : 0);
            o->m_uFlags = (o->m_uFlags & ~0x17u) | ORDER_DONE;
        }
        return true;
    }
    case AI_ORDER_LAND: {
        if (!(o->m_fTimeLimit > 0.0f && o->m_fTimeLimit <= now))
            return true;
        // Cleared before anything else so that one deadline triggers one step; a stage that needs
        // another sets it again.
        o->m_fTimeLimit = 0.0f;
        AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr;
        if (m_nActionState != CAPTAIN_DO_LANDING || !nav)
            return true;
        // The first deadline ends the unloading and starts the ship backing off; the second ends
        // the backing off and sends it to its supply unit. No deadline is set for the fetch, which
        // ends when HandleStepEvent receives step 205.
        if (m_nSubActionState == LANDING_UNLOADING) {
            o->m_fTimeLimit = now + BACK_OFF_TIME;
            m_nSubActionState = LANDING_BACKING_OFF;
            if (m_uOptions & 1u)
                LogPrintf("[%p] done offloading\n", (void*)this);
            nav->SetThrottle(BACK_OFF_THROTTLE, true);
        } else if (m_nSubActionState == LANDING_BACKING_OFF) {
            m_nSubActionState = LANDING_FETCHING;
            SContact* target = FindPlotContact((int32_t)o->m_nValue1);
            if (target) {
                if (m_uOptions & 1u)
                    LogPrintf("[%p] done reversing\n", (void*)this);
                nav->SetTelegraph(3, false);
                nav->StartAttack(target, NAV_ATTACK_PURSUIT, true);
                nav->SetRangeTrigger(FETCH_TRIGGER, true);
            }
        }
        return true;
    }
    case CAPTAIN_ORDER_TURN_AWAY:
        if (o->m_fTimeLimit > now)
            return true;
        // One order has two phases. Given at time 100 with a delay of 5 and a duration of 20, it
        // turns the ship at 105, moves the deadline to 125 and is marked done then. The panic
        // message with 0 is sent at the end whether or not panic was raised.
        if (o->m_uFlags & TURN_NOT_STARTED) {
            o->m_uFlags &= ~TURN_NOT_STARTED;
            o->m_fTimeLimit = now + o->GetFloat1();
            if (m_pUnitAI) {
                m_pUnitAI->OnMessage((intptr_t)this, AIMSG_TURN_BY, AIScaled(o->GetFloat2()));
                if (o->m_uFlags & TURN_RAISE_PANIC)
                    m_pUnitAI->OnMessage((intptr_t)this, AIMSG_PANIC, 1);
            }
        } else {
            MarkDone(o);
            if (m_pUnitAI)
                m_pUnitAI->OnMessage((intptr_t)this, AIMSG_PANIC, 0);
        }
        return true;
    default:
        return AITacUnit::ProcessStandingOrder(o);
    }
}

// ---------------------------------------------------------------- landing shuttle

AIOrder* AITacBasicVessel::FindLandOrder() const
{
    return m_orders.FindStanding(AI_ORDER_LAND);
}

// Puts the ship on its first run to the beach and stores what the later stages need in a standing
// Land order. The record must not be null.
void AITacBasicVessel::StartLanding(const AILandingRecord* record)
{
    AIVessel* vessel = GetVessel();
    SetFlag8(true);
    m_nActionState = CAPTAIN_DO_LANDING;
    m_nSubActionState = LANDING_RUN_IN;
    if (AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr)
        nav->OnMessage((intptr_t)this, AIMSG_ARM_STOP, (intptr_t)record);
    // The old order goes first, because FindLandOrder expects a single one and would otherwise
    // return stale data.
    m_orders.RemoveStandingKind(AI_ORDER_LAND);
    AIOrder* land = new (std::nothrow) AIOrder();
    if (!land)
        return;
    // The landing is kept by value, so that a saved game holds the unit's id
    // and the beach, never a pointer.
    land->m_eOrder = AI_ORDER_LAND;
    land->m_nValue1 = record->nTargetUnitId;
    // Longitude and latitude of 0 mean that the beach is not known yet; OnAground fills them in at
    // the first grounding.
    land->SetFloat2(0.0f);
    land->SetFloat3(0.0f);
    // This field holds the length of the unloading, not a moment in time; OnAground adds it to the
    // clock to get the deadline.
    land->m_fStartTime = (float)record->nUnloadTime;
    m_nLandingLoads = record->nLoads;
    m_orders.AddStanding(land);
}

void AITacBasicVessel::EndLanding()
{
    AIVessel* vessel = GetVessel();
    SetFlag8(false);
    if (AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr)
        nav->OnMessage((intptr_t)this, AIMSG_ARM_STOP, 0);
    // Removing the order is what ends the cycle. The action state is not reset here, but OnAground
    // and HandleStepEvent both look for the Land order before they take a landing step.
    m_orders.RemoveStandingKind(AI_ORDER_LAND);
}

void AITacBasicVessel::OnAground(intptr_t sender, intptr_t param)
{
    AIOrder* land = FindLandOrder();
    // Without a landing in progress, running aground is simply an event for the commander.
    if (!land) {
        PassToCommander(AIEVT_AGROUND, param);
        return;
    }
    if (m_uOptions & 1u)
        LogPrintf("[%p] aground\n", (void*)this);
    AIVessel* vessel = GetVessel();
    AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr;
    if (m_nActionState == CAPTAIN_DO_LANDING && m_nSubActionState == LANDING_RUN_IN && nav) {
        SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
        // The beach is recorded only once, so later loads return to the place of the first
        // grounding.
        if (body && land->GetFloat2() == 0.0f && land->GetFloat3() == 0.0f) {
            const SGeoPosition& at = body->GetGeoPosition(true);
            land->SetFloat2((float)at.GetLongitude());
            land->SetFloat3((float)at.GetLatitude());
        }
        m_nSubActionState = LANDING_UNLOADING;
        // Starts the unloading clock; ProcessStandingOrder backs the ship off when it runs out.
        land->m_fTimeLimit = Now() + land->m_fStartTime;
        nav->OnMessage(sender, AIEVT_AGROUND, param);
    }
    PassToCommander(AIEVT_AGROUND, param);
}

void AITacBasicVessel::HandleStepEvent(uint32_t id, intptr_t param)
{
    AIVessel* vessel = GetVessel();
    switch (id) {
    case AIMSG_STEP_205: {
        if (m_uOptions & 1u)
            LogPrintf("[%p] Achieved range\n", (void*)this);
        AIOrder* land = FindLandOrder();

        AINavigator* nav = vessel ? vessel->GetNavigator() : nullptr;
        // Reaching range matters here only while fetching and with loads left. A count of 2 gives
        // two return runs after the first landing; at 0 the ship is not sent back to the beach.
        if (!land || !nav || m_nActionState != CAPTAIN_DO_LANDING || m_nSubActionState != LANDING_FETCHING
            || m_nLandingLoads <= 0)
            break;
        m_nLandingLoads -= 1;
        SGeoPosition beach;
        beach.Set(land->GetFloat2(), land->GetFloat3(), 0.0);
        nav->MoveTo(beach, 3, BEACH_RADIUS_SQ, true);
        m_nSubActionState = LANDING_RUN_IN;
        break;
    }
    case AIMSG_STOP_FIRING:
        if (m_pUnitAI)
            m_pUnitAI->OnMessage((intptr_t)this, id, param);
        break;
    case AIMSG_ORDER_EVENT: {
        const AIOrderKeyValue* kv
            = dynamic_cast<const AIOrderKeyValue*>(m_orders.FindStanding(ORDER_KIND_KEY_VALUE));
        if (!kv || !m_pUnitAI)
            break;
        // Comes before the flag test below, so the initiative is raised even for a unit whose flag
        // keeps it from freeing batteries.
        if (param & 2)
            SetROEInitiative(INITIATIVE_FULL);
        if (GetFlags() & 4u)
            break;
        // Each pair holds a battery as key and a mask of events as value. With key 3 and value 2,
        // an event with bit 2 set frees the secondary battery; an event with only bit 1 leaves it
        // alone. Keys outside 2 to 4 are skipped.
        for (int i = 0; i < 4; ++i) {
            const int32_t battery = kv->m_aKeys[i];
            if (!(kv->m_aValues[i] & (int32_t)param) || battery < 2 || battery > 4)
                continue;
            FreeBattery(battery, battery == 4 ? BATTERY_SCOPE_FIRST : BATTERY_SCOPE_ALL, true);
            SetKeyValue(2, 2);
        }
        break;
    }
    default:
        break;
    }
}
