/*
 * Gives the captain of a single unit its common behaviour: it keeps a tactical picture of
 * contacts, picks targets, builds attack plans and turns orders into messages for the unit's AI.
 * Contact events are classified by side and kind and entered in m_tacSit, which Update appraises
 * and standing attacks consult before they choose a target. Orders mostly leave through SendToAI
 * as short-lived records, while reports and speed changes go up to the commander above. Most
 * methods tolerate a missing unit, and those that need a commander above find it by casting
 * m_pCmdr.
 */
#include "ai/AITacUnit.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIBasicCmdr.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIStrikeUtil.h"
#include "ai/AITacSit.h"
#include "ai/AIUnit.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

#include <cmath>

namespace {

float Now()
{
    // Without a world the time reads 0, so only orders with a start time of 0 or less are due.
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Reporting modes of a kind-8 order and the radio flag each sets.
constexpr int32_t REPORT_FLAGS[] = { 0x20, 0x40, 0x80 };
// The sensor family no emitter belongs to: only the radio's reporting mode
// changes.
constexpr int32_t NO_EMITTER_FAMILY = 69;

// Order flags of a standing attack (kind 1003).
constexpr uint32_t ATTACK_THROUGH_PLOT = 0x1000000;
constexpr uint32_t ATTACK_FOR_ABOVE = 0x2000000;

// The keep-station bearing of a kind-206 order: abeam.
constexpr float ABEAM = 1.5707964f;

// Where a condition's contact snapshot puts the contact.
bool SnapshotPosition(const AIOrder* order, SGeoPosition* at)
{
    const AIContactSnapshot* s = reinterpret_cast<const AIContactSnapshot*>(order->m_nValue1);
    // A NaN or infinite coordinate is refused here, since a distance worked out from it would make
    // the later comparisons meaningless.
    if (!s || !std::isfinite(s->aMotion[0]) || !std::isfinite(s->aMotion[1]))
        return false;
    at->Set(s->aMotion[0], s->aMotion[1], 0.0);
    return true;
}

} // namespace

AITacUnit::AITacUnit()
{
    // Marks the tactical picture as belonging to a unit and clears the group mark. The copy
    // constructor does the same, whatever the source's picture was marked as.
    m_tacSit.m_uState = (m_tacSit.m_uState | TACSIT_UNIT) & ~TACSIT_GROUP;
}

AITacUnit::AITacUnit(const AITacUnit& other)
    : AICommander(other)
    , m_pUnit(other.m_pUnit)
    , m_bAntiAircraftFree(other.m_bAntiAircraftFree)
{
    m_tacSit.m_uState = (m_tacSit.m_uState | TACSIT_UNIT) & ~TACSIT_GROUP;
}

AITacUnit::~AITacUnit() = default;

// ---------------------------------------------------------------- messages

void AITacUnit::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_PLAYER_HELM: {
        // The player has the unit: it answers to nobody and fires only when
        // told.
        SetFlag8(true);
        SetFlag4(true);
        AIOrderROE none;
        none.m_uInitiative = 3;
        SetROE(&none, true);
        break;
    }
    case AIMSG_GROUP_RELAY:
        if (param)
            OnContactReport(param);
        break;
    case AIEVT_CONTACT_NEW:
    case AIEVT_CONTACT_CHANGED: {
        SContact* contact = reinterpret_cast<SContact*>(param);
        if (!m_pUnit || !contact)
            break;
        const int32_t fof = ClassifyContact(contact);
        int32_t kind = 0;
        // A contact whose kind cannot be told is not recorded. A later change event gives it
        // another chance.
        if (!GetActorKind(contact, &kind))
            break;
        float range = 0.0f, err = 0.0f;
        if (SObject* body = m_pUnit->GetPhysicsObject())
            contact->GetRange(&range, &err, body->GetGeoPosition(true));
        AITacContact* record = m_tacSit.AddContactFor(contact, true, kind, fof, range);
        if (record && (record->m_uFlags & TAC_NEW))
            record->m_uFlags |= TAC_KEEP_NEW;
        break;
    }
    case AIEVT_PLOT_REBOUND:
        m_tacSit.BlankMissing(GetOwnPlot());
        break;
    case AIEVT_UNIT_1005005:
        if (m_pUnit)
            m_pUnit->SendToAI((void*)sender, id, param);
        break;
    default:
        AICommander::OnMessage(sender, id, param);
        break;
    }
}

void AITacUnit::Update(float dt)
{
    // The base update runs first, so the appraisal works on whatever that update left in the
    // picture.
    AICommander::Update(dt);
    m_tacSit.Appraise();
}

AICommander* AITacUnit::SetStationSender(AICommander* commander)
{
    AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
    if (!above)
        return nullptr;
    // The sender is stored on the commander above, not here. With none above, nothing is stored
    // and the caller gets null.
    above->m_pStationSender = commander;
    return above;
}

// ---------------------------------------------------------------- contacts

int32_t AITacUnit::ClassifyContact(SContact* contact) const
{
    if (!m_pUnit || !contact)
        return TAC_FOF_UNKNOWN;
    int32_t alignment = -1;
    // An alignment known only at level 1 or lower is treated as unknown, even if a value was
    // filled in.
    if (contact->GetAlignment(&alignment) <= 1 || alignment == -1)
        return TAC_FOF_UNKNOWN;
    const int32_t own = m_pUnit->GetAlignment();
    // Equality is tested before the zero case, so two units that both have alignment 0 are
    // friendly. For an own unit of alignment 0 any other side is neutral, so it has no enemies
    // here.
    if (alignment == own)
        return TAC_FOF_FRIENDLY;
    if (alignment == 0)
        return TAC_FOF_NEUTRAL;
    return own != 0 ? TAC_FOF_ENEMY : TAC_FOF_NEUTRAL;
}

// Sorts a contact into a kind from the best knowledge held: the exact type if known, otherwise the
// broad category. The kind is cleared first, so a false result leaves 0 behind; the pointer must
// be valid even when the contact is null.
bool AITacUnit::GetActorKind(SContact* contact, int32_t* kind)
{
    *kind = 0;
    if (!contact)
        return false;
    uint32_t category = 0, type = 0;
    const int categoryLevel = contact->GetCategory(&category);
    const int typeLevel = contact->GetType(&type);
    // Submarines and ordnance are settled by category alone, before either knowledge level is
    // looked at.
    if (category == UNIT_CAT_SUBMARINE) {
        *kind = 6;
        return true;
    }
    if (category == UNIT_CAT_ORDNANCE) {
        *kind = 19;
        return true;
    }
    // Without a known type only the category can decide, and a ship becomes the general kind 1
    // instead of a warship or merchant kind.
    if (typeLevel < 1) {
        if (categoryLevel <= 0)
            return false;
        switch (category) {
        case UNIT_CAT_VEHICLE:
            *kind = 12;
            return true;
        case UNIT_CAT_SHIP:
            *kind = 1;
            return true;
        case UNIT_CAT_AIRCRAFT:
            *kind = 7;
            return true;
        case UNIT_CAT_EMPLACEMENT:
            *kind = 18;
            return true;
        case UNIT_CAT_PERSONNEL:
            *kind = 16;
            return true;
        default:
            return false;
        }
    }
    // Known types: ships by class, submarines, aircraft.
    const uint32_t family = type & UNIT_CAT_MASK;
    if (family == UNIT_CAT_SHIP) {
        // A type equal to the bare ship category says no more than the category did, so it gives
        // kind 1 as well. A ship type not listed here gives false, and OnMessage then records no
        // contact.
        switch (type) {
        case UNIT_CAT_SHIP:
            *kind = 1;
            return true;
        case UNIT_TYPE_PC:
        case UNIT_TYPE_CORVETTE:
        case UNIT_TYPE_FRIGATE:
        case UNIT_TYPE_ESCORT:
        case UNIT_TYPE_DESTROYER:
        case UNIT_TYPE_MINESWEEPER:
            *kind = 3;
            return true;
        case UNIT_TYPE_LT_CRUISER:
        case UNIT_TYPE_CRUISER:
        case UNIT_TYPE_CARRIER:
        case UNIT_TYPE_BATTLECRUISER:
        case UNIT_TYPE_BATTLESHIP:
            *kind = 2;
            return true;
        case UNIT_TYPE_LANDING:
            *kind = 4;
            return true;
        case UNIT_TYPE_REPLENISHMENT:
        case UNIT_TYPE_MERCHANT:
        case UNIT_TYPE_TANKER:
            *kind = 5;
            return true;
        default:
            return false;
        }
    }
    if (family == UNIT_CAT_SUBMARINE) {
        *kind = 6;
        return true;
    }
    // Accepts only types in the aircraft range whose low twelve bits are zero; one with any of
    // those bits set falls through to false.
    if (type >= UNIT_CAT_AIRCRAFT && type <= UNIT_TYPE_TORPEDO_BOMBER && (type & 0xFFFu) == 0) {
        *kind = 7;
        return true;
    }
    return false;
}

// Walks the plot in order and returns the first contact with this unit id. It reaches the plot
// through the unit AI, unlike GetOwnPlot, so it finds nothing while m_pUnitAI is missing even if
// m_pUnit is set.
SContact* AITacUnit::FindPlotContact(int32_t unitId) const
{
    if (!m_pUnitAI || !m_pUnitAI->GetUnit())
        return nullptr;
    SPlot* plot = m_pUnitAI->GetUnit()->GetPlot();
    if (!plot)
        return nullptr;
    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext()) {
        // Reset for each contact, so an id read from the previous one cannot carry over.
        int32_t id = 0;
        c->GetUnitId(&id);
        if (id == unitId)
            return c;
    }
    return nullptr;
}

SPlot* AITacUnit::GetOwnPlot()
{
    return m_pUnit ? m_pUnit->GetPlot() : nullptr;
}

AICommander* AITacUnit::GetSideCommander()
{
    AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
    // The question climbs the chain of command one level at a time; it ends with null where nobody
    // above is a commander.
    return above ? above->GetSideCommander() : nullptr;
}

// ---------------------------------------------------------------- targets

bool AITacUnit::SetTargetById(int32_t id)
{
    SContact* c = FindPlotContact(id);
    return c ? SetTarget(c) : false;
}

bool AITacUnit::SetTarget(SContact* contact)
{
    // Stores the pointer as it is, null included; the id forms above and below refuse an id that
    // is not on the plot before they get here.
    m_pTarget = contact;
    return true;
}

bool AITacUnit::SetTargetById2(int32_t id, intptr_t a, intptr_t b)
{
    SContact* c = FindPlotContact(id);
    return c ? SetTarget2(c, a, b) : false;
}

bool AITacUnit::SetTarget2(SContact* contact, intptr_t, intptr_t)
{
    m_pTarget = contact;
    return true;
}

bool AITacUnit::SetTargetById3(int32_t id)
{
    SContact* c = FindPlotContact(id);
    return c ? SetTarget3(c) : false;
}

bool AITacUnit::SetTargetById4(int32_t id, intptr_t a)
{
    SContact* c = FindPlotContact(id);
    if (!c)
        return false;
    // Success here means that the contact was found; SetTarget4 gives no verdict that is passed
    // on.
    SetTarget4(c, a);
    return true;
}

void AITacUnit::SetKeyValue(int32_t value, int32_t key)
{
    // One standing order holds the pairs and is created on first use. The arguments arrive as
    // value then key, and SetValue takes them the other way round.
    AIOrderKeyValue* kv = dynamic_cast<AIOrderKeyValue*>(m_orders.FindStanding(ORDER_KIND_KEY_VALUE));
    if (!kv) {
        kv = new AIOrderKeyValue();
        m_orders.AddStanding(kv);
    }
    kv->SetValue(key, value);
}

void AITacUnit::SetAntiAircraftFree(bool on)
{
    m_bAntiAircraftFree = on;
}

// ---------------------------------------------------------------- attack plans

intptr_t AITacUnit::PlanAttack(intptr_t target, intptr_t arg, intptr_t)
{
    if (!m_pUnit)
        return 0;
    AIAttackPlan* plan = new AIAttackPlan();
    // The plan is still owned here, so it is deleted if the unit cannot join it as an attacker.
    if (!plan->AddAttacker(m_pUnit)) {
        delete plan;
        return 0;
    }
    if (target)
        plan->AddTarget(reinterpret_cast<SContact*>(target));
    // Targets that already have rounds reserved join the plan beside the new one. HasTarget keeps
    // out duplicates, such as a reservation against the target just added.
    if (AIUnit* ai = dynamic_cast<AIUnit*>(m_pUnit->GetAIObject()))
        for (AIListNode* r = ai->GetReservedRounds(); r; r = r->m_pNext) {
            const AIReservedRounds* reserved = dynamic_cast<const AIReservedRounds*>(r);
            if (reserved && reserved->m_pTarget && !plan->HasTarget(reserved->m_pTarget))
                plan->AddTarget(reserved->m_pTarget);
        }
    // The plan travels as an integer because the interface uses intptr_t; OrderAttack casts it
    // back. A result of 0 means there is no plan.
    return reinterpret_cast<intptr_t>(AssignFires(plan, arg != 0));
}

intptr_t AITacUnit::OrderAttack(SContact* target)
{
    if (!target)
        return 0;
    AIAttackPlan* plan = reinterpret_cast<AIAttackPlan*>(PlanAttack((intptr_t)target, 0, 0));
    if (!plan)
        return 0;
    PlanStrikes(plan);
    return 1;
}

intptr_t AITacUnit::TakeAllocations(AIAttackPlan* plan)
{
    if (!plan)
        return 0;
    HandAllocations(plan, m_pUnit);
    // The plan is used up here: once this returns, the caller's pointer is dead. A null plan is
    // accepted and ignored.
    delete plan;
    return 0;
}

bool AITacUnit::AskDecision(AIDecisionRequest* request, AIDecisionResult* result)
{
    if (!AICommander::AskDecision(request, result))
        return false;
    // Zero means that the decision asks for no change, so state 0 cannot be set through this path.
    // Both states are touched only after the base class reports an answer.
    if (request->nChangedAction != 0)
        m_nActionState = request->nChangedAction;
    if (request->nChangedSubAction != 0)
        m_nSubActionState = request->nChangedSubAction;
    return true;
}

// ---------------------------------------------------------------- standing orders

bool AITacUnit::ProcessStandingOrder(AIOrder* o)
{
    if (!o || !m_pUnit)
        return false;
    const float now = Now();
    if (o->m_eOrder == AI_ORDER_ATTACK) {
        if (o->m_fStartTime > now)
            return true;
        // The start time doubles as the time of the next check, so an attack whose target is not
        // yet in the tactical picture is tried again after ATTACK_RECHECK instead of on every
        // call.
        o->m_fStartTime = now + ATTACK_RECHECK;
        const int32_t id = (int32_t)o->m_nValue1;
        if (!m_tacSit.FindContact(id, (o->m_uFlags & ATTACK_THROUGH_PLOT) != 0))
            return true;
        MarkDone(o);
        SPlot* plot = GetOwnPlot();
        SContact* contact = plot ? plot->FindContactByUnitId(id, 0) : nullptr;
        AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
        // For an attack on behalf of the commander above, the target is set there first, so it is
        // in place when the message arrives. Otherwise this unit takes the target itself.
        if (above && (o->m_uFlags & ATTACK_FOR_ABOVE)) {
            above->SetTarget(contact);
            above->OnMessage((intptr_t)this, AIMSG_ATTACK_TO_ABOVE, (intptr_t)o);
        } else {
            SetTarget(contact);
        }
        return true;
    }
    if (o->m_eOrder == AI_ORDER_1008) {
        if (o->m_fStartTime > now)
            return false;
        // Spaces out the search, which may walk a whole contact list.
        o->m_fStartTime = now + PROXIMITY_RECHECK;
        SPlot* plot = GetOwnPlot();
        SObject* body = m_pUnit->GetPhysicsObject();
        if (plot && body) {
            const SGeoPosition& own = body->GetGeoPosition(true);
            const double limit = o->GetFloat3();
            // Strictly nearer than the limit, measured in plan without height; a null contact is
            // never near.
            auto near = [&](SContact* c) { return c && own.GetDistance2D(c->GetPosition()) < limit; };
            bool fired = false;
            switch ((int32_t)o->m_nValue1) {
            case 1:
                fired = near(plot->FindContactByUnitId((int32_t)o->m_nValue2, 0));
                break;
            // Value 1 watches one unit by id, 2 any hostile contact, and 3, 4 and 5 share the walk
            // over friendly contacts. Each walk stops at the first contact near enough.
            case 2:
                for (SContact* c = plot->GetFirstHostileContact(); c && !fired;
                     c = plot->GetNextHostileContact(c))
                    fired = near(c);
                break;
            case 3:
            case 4:
            case 5:
                for (SContact* c = plot->GetFirstFriendlyContact(); c && !fired;
                     c = plot->GetNextFriendlyContact(c))
                    fired = near(c);
                break;
            default:
                break;
            }
            if (fired) {
                MarkDone(o);
                // Children run in sibling order. Those already done are skipped and the others are
                // marked as they run, so that none is carried out twice.
                for (AIOrder* child = o->m_pChild; child; child = child->m_pSibling) {
                    if (child->m_uFlags & ORDER_DONE)
                        continue;
                    ExecuteOrder(child);
                    MarkDone(child);
                }
            }
        }
    }
    return AICommander::ProcessStandingOrder(o);
}

// Tells whether the unit can no longer reach the snapshot's position in time, comparing the travel
// time at present speed with the order's limit. Missing data or an order of another kind gives
// false, so such an order does not fail here.
bool AITacUnit::ConditionFails(AIOrder* o)
{
    if (!o || !m_pUnit)
        return false;
    if (o->m_eOrder != 209 && o->m_eOrder != 210 && o->m_eOrder != 227)
        return false;
    SObject* body = m_pUnit->GetPhysicsObject();
    SGeoPosition at;
    if (!body || !SnapshotPosition(o, &at))
        return false;
    const double range = body->GetGeoPosition(true).GetDistance2D(at);
    // At the body's present speed straight to a point that stays put; a
    // unit that does not move never gets there.
    const float speed = body->GetSpeed();
    // A stopped unit gets an infinite time, which exceeds any finite limit and avoids a division
    // by zero. At speed 10, a range of 36000 takes 3600.
    const double needed = speed > 0.0f ? range / speed : HUGE_VAL;
    switch (o->m_eOrder) {
    case 227:
        return needed > LONGEST_PASSAGE;
    case 210:
        // For kind 210 the value is a span to compare directly, while kind 209, the default below,
        // treats it as a time of day.
        return needed > (double)(int32_t)o->m_nValue2;
    default: {
        const float timeOfDay = g_pEnviroMgr ? g_pEnviroMgr->m_fTimeOfDay : 0.0f;
        double left = (double)(int32_t)o->m_nValue2 - timeOfDay;
        // A time of day already past means tomorrow. With a limit of 3600 and the clock at 82800
        // the difference is -79200, and adding a day leaves 7200.
        if (left < 0.0)
            left += 86400.0;
        return needed > left;
    }
    }
}

// ---------------------------------------------------------------- order handlers

bool AITacUnit::OnAltitudeDepth(AIOrder* order)
{
    if (!m_pUnit || !order)
        return false;
    m_pUnit->SendToAI(this, AIMSG_DEPTH_ALTITUDE, (intptr_t)order);
    return true;
}

bool AITacUnit::OnKind8(AIOrder* order)
{
    if (!m_pUnit || !order)
        return false;
    const int32_t mode = (int32_t)order->m_nValue1;
    // Keeps mode - 1 inside REPORT_FLAGS: 1 gives 0x20, 2 gives 0x40 and 3 gives 0x80.
    if (mode < 1 || mode > 3)
        return false;
    AIEmconRecord record = { REPORT_FLAGS[mode - 1], NO_EMITTER_FAMILY, 0, 0, 0 };
    // The record is a local, so the receiver must copy whatever it wants to keep beyond this call.
    // The same holds for the station record in OnKind206.
    m_pUnit->SendToAI(this, AIEVT_EMCON_1005014, (intptr_t)&record);
    return true;
}

bool AITacUnit::OnKind206(AIOrder* order)
{
    if (!m_pUnit || !order)
        return false;
    AIUnitStationRecord record = { (int32_t)order->m_nValue1, (int32_t)order->m_nValue2, ABEAM };
    m_pUnit->SendToAI(this, AIMSG_KEEP_STATION, (intptr_t)&record);
    return true;
}

bool AITacUnit::OnKind208(AIOrder* order)
{
    AICommander* side = GetSideCommander();
    // Each path of this handler returns true, so a missing side commander or contact drops the
    // report without failing the order.
    if (!m_pUnit || !order || !side || (order->m_nValue1 != 38 && order->m_nValue1 != 39))
        return true;
    AINavigator* navigator = m_pUnitAI ? m_pUnitAI->m_pNavigator : nullptr;
    // The contact reported is the one the navigator is steering for, not m_pTarget.
    SContact* contact = navigator ? navigator->GetTarget() : nullptr;
    if (!contact)
        return true;
    AIUnitContactReport report;
    const SGeoPosition& at = contact->GetPosition();
    report.fLongitude = (float)at.GetLongitude();
    report.fLatitude = (float)at.GetLatitude();
    report.nUnitId = 0;
    contact->GetUnitId(&report.nUnitId);
    float value = 0.0f, err = 0.0f;
    const int speedLevel = contact->GetSpeed(&value, &err);
    const int courseLevel = contact->GetCourse(&value, &err);
    // Only the knowledge levels of speed and course count here; the values themselves are not
    // used. Levels 1 and 1 average 1 and give 1, while 1 and 2 average 1.5 and give 2.
    report.nLight = (speedLevel + courseLevel) / 2.0f < 1.5f ? 1 : 2;
    side->OnMessage((intptr_t)this, AIMSG_GROUP_RELAY, (intptr_t)&report);
    return true;
}

bool AITacUnit::OnKind237()
{
    if (!m_pUnit)
        return false;
    m_pUnit->SendRadioMessage(this, 0, 0, m_pUnit);
    // Zeroed first, so a unit without a body still sends a report, with its position left at 0.
    AIPlayerReport record = {};
    if (SObject* body = m_pUnit->GetPhysicsObject()) {
        const SGeoPosition& at = body->GetGeoPosition(true);
        record.aPosition[0] = (float)at.GetLongitude();
        record.aPosition[1] = (float)at.GetLatitude();
        record.aPosition[2] = (float)at.GetHeight();
        record.aPosition[3] = (float)at.GetX();
        record.aPosition[4] = (float)at.GetZ();
    }
    record.pUnit = m_pUnit;
    record.fTime = Now();
    SWorld::SendToTopHandler(this, AIMSG_PLAYER_REPORT, (intptr_t)&record);
    return true;
}

bool AITacUnit::SetROE(AIOrder* order, bool notify)
{
    const AIOrderROE* in = dynamic_cast<const AIOrderROE*>(order);
    AIOrderROE* mine = GetROEOrder();
    // The base class takes the whole order when there is no speed to pass up: none is named, or it
    // equals the one in force. It also does so when notify is false.
    if (!order || !in || !notify || in->m_uSpeedMode == 0 || in->m_uSpeedMode == mine->m_uSpeedMode)
        return AICommander::SetROE(order, notify);
    // A new speed is the group's to set: it goes up, the rest is kept here.
    AIOrderROE rest;
    rest.m_uTargetClass = in->m_uTargetClass;
    rest.m_uEngagement = in->m_uEngagement;
    rest.m_uObjective = in->m_uObjective;
    rest.m_uInitiative = in->m_uInitiative;
    // The result tells only whether the rest was accepted here; what the commander above makes of
    // the speed is not reported back.
    const bool merged = AICommander::SetROE(&rest, notify);
    if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr)) {
        AIOrderROE speed;
        speed.m_uSpeedMode = in->m_uSpeedMode;
        above->SetROE(&speed, true);
    }
    return merged;
}

// ---------------------------------------------------------------- state block

int AITacUnit::Save(PFile* file)
{
    int n = AICommander::Save(file);
    // Written after the base block as one 32-bit word. Load reads in the same order, so a field
    // added here must be added there at the same place.
    n += WriteBigEndian32(file, (uint32_t)(m_bAntiAircraftFree ? 1 : 0));
    return n;
}

int AITacUnit::Load(PFile* file)
{
    const int base = AICommander::Load(file);
    // Failure is checked after both reads and gives -1. The flag is assigned only once its word
    // has been read, so a failed read leaves the old setting.
    if (base < 0 || StateReadFailed(file))
        return -1;
    uint32_t flag = 0;
    const int n = ReadBigEndian(file, &flag);
    if (StateReadFailed(file))
        return -1;
    m_bAntiAircraftFree = flag != 0;
    return base + n;
}

// Enters a contact record in the tactical picture of each commander from above upwards, the
// highest first. Links that are not commanders are stepped over, and the climb stops once 16
// commanders are gathered, which also ends it should the chain loop through commanders.
void PassContactUp(AIObject* above, const AITacContact* record)
{
    if (!record)
        return;
    AICommander* chain[16];
    int n = 0;
    for (AIObject* at = above; at && n < 16; at = at->m_pCmdr)
        if (AICommander* c = dynamic_cast<AICommander*>(at))
            chain[n++] = c;
    while (n-- > 0) {
        AICommander* c = chain[n];
        // A new contact brings a group's next situation check forward: with 40 seconds left the
        // timer is cut to 5, while with 10 or fewer it is left to run out.
        if (record->m_uFlags & TAC_NEW)
            if (AIBasicCmdr* group = dynamic_cast<AIBasicCmdr*>(c))
                if (group->m_situationTimer.Remaining() > 10.0f)
                    group->m_situationTimer.Set(5.0f);
        c->m_tacSit.AddFromRecord(record);
    }
}

// ---------------------------------------------------------------- contact scans

namespace {

// Conditions the scan raises its alert with.
constexpr uint32_t COND_UNKNOWN = 0x1;
constexpr uint32_t COND_ENEMY = 0x4;
// The flag an unknown contact is marked with outside the war's own world.
constexpr uint32_t CONTACT_UNKNOWN_MARK = 0x1;
// Flags of a tactical record for the unit's attacks.
constexpr uint32_t TAC_ATTACK_PLANNED = 0x2;
constexpr uint32_t TAC_ATTACK_CLEAR = 0x1 | 0x4;
// The guns' reach against aircraft: beyond 4 km, six tenths of it.
constexpr float AA_RANGE_SCALE = 0.6f;
constexpr float AA_RANGE_SCALED_ABOVE = 4000.0f;

} // namespace

bool AITacUnit::ScanDue(float period)
{
    if (!m_pUnitAI || !m_pUnit)
        return false;
    // The timer is tested only once the unit and its AI are there, and it is set again only when
    // due, so a true result uses up this period's scan.
    if (!m_timer.Check())
        return false;
    m_timer.Set(period);
    return true;
}

AITacContact* AITacUnit::RecordScanContact(
    SContact* contact, int32_t fof, int32_t kind, float range, bool wwii, uint32_t* conditions)
{
    *conditions |= fof == TAC_FOF_ENEMY ? COND_ENEMY : COND_UNKNOWN;
    if (!wwii && fof == TAC_FOF_UNKNOWN)
        contact->m_uFlags |= CONTACT_UNKNOWN_MARK;
    return m_tacSit.AddContactFor(contact, true, kind, fof, range);
}

void AITacUnit::PlanAirDefence(AIAttackPlan*& plan, SContact* contact, float range, AITacContact* record)
{
    float reach = m_pUnit->GetMaxWeaponRange(contact->GetUnit());
    // A reach of 5000 becomes 3000, while one of exactly 4000 stays as it is because the test is
    // strict.
    if (reach > AA_RANGE_SCALED_ABOVE)
        reach *= AA_RANGE_SCALE;
    if (range > reach)
        return;
    // The plan is made when the first aircraft comes within reach and shared by later ones through
    // the reference; the caller owns it afterwards. If the unit cannot join, the pointer goes back
    // to null, so the caller never holds a deleted plan and the contact is left unmarked.
    if (!plan) {
        plan = new AIAttackPlan();
        if (!plan->AddAttacker(m_pUnit)) {
            delete plan;
            plan = nullptr;
        }
    }
    if (plan) {
        plan->AddTarget(contact);
        MarkAttackPlanned(record);
    }
}

void AITacUnit::MarkAttackPlanned(AITacContact* record)
{
    // The planned bit goes on and the two bits of TAC_ATTACK_CLEAR go off in one step: flags of
    // 0x5 become 0x2, and other bits are kept.
    record->m_uFlags = (record->m_uFlags | TAC_ATTACK_PLANNED) & ~TAC_ATTACK_CLEAR;
}
