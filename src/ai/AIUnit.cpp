/*
 * Passes a unit's time steps, messages and orders to its crew, and answers questions about the
 * state of that crew. Update steps the crew in a fixed order, captain first. OnMessage sorts
 * events by id, while RelayCrewMessage is a shared handler whose result tells the caller whether
 * the message is dealt with. Contacts are looked up by unit id in the plot of the unit. Bit 0 of
 * m_uFlags silences the crew in both Update and RelayCrewMessage. Several methods just return
 * false, null or zero here, as defaults for the derived unit AIs to override.
 */
#include "ai/AIUnit.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AISideCommander.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SPropSeaSteam.h"
#include "systems/SPropulsion.h"
#include "systems/SSensorSonar.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>
#include <cstring>

namespace {

// The telegraph setting a unit steers at for a destination passed to it.
constexpr int32_t MOVE_TO_TELEGRAPH = 3;

} // namespace

// The unit's AI is copied for a new unit without its crew: the unit AI of
// each family makes the crew for the unit it is bound to.
AIUnit::AIUnit(const AIUnit& other)
    : AIObject(other)
    , m_pUnit(other.m_pUnit)
{
}

// The crew members deleted here belong to this object; the unit and the captain are left alone.
// Copying leaves these pointers at their null defaults, so a copy never deletes the crew of its
// source.
AIUnit::~AIUnit()
{
    delete m_pAirRadar;
    delete m_pSurfaceRadar;
    delete m_pSonar;
    delete m_pCommunications;
    delete m_pJammer;
    delete m_pNavigator;
    delete m_pAttackListOfficer;
}

void AIUnit::Update(float dt)
{
    // The captain runs before the flag test and before the navigator, so whatever he sets in the
    // navigator is acted on in the same step.
    if (m_pCmdr)
        m_pCmdr->Update(dt);
    // A destroyed unit's crew does nothing more; its captain still winds up.
    if (m_uFlags & 1u)
        return;
    if (m_pNavigator)
        m_pNavigator->Update(dt);
    if (m_pAttackListOfficer)
        m_pAttackListOfficer->Update(dt);
    for (AIEmitterControl* c : { m_pAirRadar, m_pSurfaceRadar, m_pSonar, m_pCommunications, m_pJammer })
        if (c)
            c->Update();
}

bool AIUnit::LoadOrders(UProfile* profile, const char* section, bool flag)
{
    return m_pCmdr ? m_pCmdr->LoadOrders(profile, section, flag) : false;
}

void AIUnit::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    // The player's helm order reaches the navigator under the plain AIMSG_HELM id, but the captain
    // hears it as the player's. AIEVT_HELM below takes the same way to the navigator without
    // telling the captain.
    case AIMSG_PLAYER_HELM:
        if (m_pNavigator)
            m_pNavigator->OnMessage(sender, AIMSG_HELM, param);
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, AIMSG_PLAYER_HELM, param);
        break;
    case AIMSG_PLAYER_COMMAND:
        if (m_pCmdr)
            m_pCmdr->SetFlag4(true);
        break;
    case AIMSG_NAV_HOLD_MODE:
    case AIMSG_NAV_CLEAR_ALL:
    case AIMSG_NAV_CLEAR_STATION:
    case AIMSG_KEEP_FORMATION_STATION:
    case AIMSG_PAUSE_STATION:
        if (m_pNavigator)
            m_pNavigator->OnMessage(sender, id, param);
        break;
    // Both ids share one loop: for a stop, param is not read and the sonars get a null contact.
    // Every sensor in the chain that has type 26 and really is an SSensorSonar is told, not just
    // the first.
    case AIMSG_SONAR_TRACK:
    case AIMSG_SONAR_STOP:
        if (m_pUnit) {
            SContact* contact = id == AIMSG_SONAR_TRACK ? reinterpret_cast<SContact*>(param) : nullptr;
            for (SSystem* s = m_pUnit->m_pSensors; s; s = s->GetNext())
                if (s->GetType() == 26)
                    if (SSensorSonar* sonar = dynamic_cast<SSensorSonar*>(s))
                        sonar->TrackContact(contact);
        }
        break;
    // Exactly 1 assigns the boilers; any other param passes false. Units without steam propulsion
    // ignore the message.
    case AIMSG_BOILERS:
        if (m_pUnit && m_pUnit->GetPropulsion() && m_pUnit->GetPropulsion()->GetType() == 2)
            if (SPropSeaSteam* steam = dynamic_cast<SPropSeaSteam*>(m_pUnit->GetPropulsion()))
                steam->AssignBoilers(param == 1);
        break;
    case AIEVT_CONTACT_CHANGED:
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        break;
    case AIEVT_HELM:
        if (m_pNavigator)
            m_pNavigator->OnMessage(sender, AIMSG_HELM, param);
        break;
    // The navigator and attack-list officer are rebound before the captain hears of the new plot,
    // so he does not work with a crew still holding contacts of the old one.
    case AIEVT_PLOT_REBOUND:
        RebindPlot(reinterpret_cast<SPlot*>(param));
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        break;
    case AIEVT_UNIT_1005005:
        OnUnitHook();
        break;
    // The flag goes up first, then the captain gets two messages in this order: the loss itself,
    // then the member's leaving, with the unit as param.
    case AIEVT_UNIT_DESTROYED:
        SetFlag1(true);
        if (m_pCmdr) {
            m_pCmdr->OnMessage(sender, AIEVT_UNIT_DESTROYED, param);
            m_pCmdr->OnMessage(sender, AIEVT_MEMBER_LEFT, (intptr_t)m_pUnit);
        }
        break;
    // Both ids carry a pointer to an AIEmconRecord, which is read during this call; a null one is
    // ignored.
    case AIEVT_EMCON_1005014:
    case AIEVT_EMCON_1005015:
        if (param)
            ApplyEmcon(*reinterpret_cast<const AIEmconRecord*>(param));
        break;
    default:
        break;
    }
}

// True means the message is finished with, even if nothing was done: messages dropped while
// switched off also return true, so a caller that handles just what comes back false drops them as
// well.
bool AIUnit::RelayCrewMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    const intptr_t self = (intptr_t)this;
    // A switched-off unit AI only passes on that a contact is gone.
    if ((m_uFlags & 1u) && id != AIEVT_CONTACT_LOST)
        return true;
    switch (id) {
    case AIMSG_FOLLOW_WAYPOINT:
        FollowMoveOrder(reinterpret_cast<AIOrder*>(param));
        return true;
    // The captain gets this unit AI as sender in place of the original one.
    case AIMSG_WAYPOINT_REACHED:
    case AIMSG_NAV_REPORT:
    case AIMSG_NAV_REPORT2:
    case AIEVT_CONTACT_LOST:
        if (m_pCmdr)
            m_pCmdr->OnMessage(self, id, param);
        return true;
    // Throttle and heading travel as scaled integers in param, and AIUnscaled turns them back into
    // the float the navigator takes.
    case AIMSG_THROTTLE:
        m_pNavigator->SetThrottle(AIUnscaled(param), true);
        return true;
    case AIMSG_HEADING:
        m_pNavigator->ComeToHeading(AIUnscaled(param));
        return true;
    // The message carries a point and no radius, so the navigator's present arrival radius is
    // handed back to it unchanged.
    case AIMSG_MOVE_TO:
        if (const SGeoPosition* point = reinterpret_cast<const SGeoPosition*>(param))
            m_pNavigator->MoveTo(*point, MOVE_TO_TELEGRAPH, m_pNavigator->m_fArrivalRadiusSq, true);
        return true;
    case AIMSG_ATTACK_COURSE:
    case AIMSG_KEEP_STATION:
        m_pNavigator->OnMessage(self, id, param);
        return true;
    case AIMSG_DEPTH_ALTITUDE:
        if (param)
            m_pNavigator->OnMessage(sender, id, param);
        return true;
    default:
        return false;
    }
}

bool AIUnit::MoveToOrderPoint(const AIOrder* order, int32_t telegraph)
{
    if (!order || !m_pNavigator)
        return false;
    const SGeoPosition destination(order->GetFloat1(), order->GetFloat2(), 0.0);
    m_pNavigator->MoveTo(destination, telegraph, order->GetFloat3(), true);
    return true;
}

bool AIUnit::TakeStation(const AIFormationStation* record, SContact** guide)
{
    *guide = nullptr;
    if (!record || !m_pNavigator || !m_pUnit)
        return false;
    // A formation is named by its guide's unit id, so equal ids mean this unit is the guide. Any
    // station kept so far is dropped, yet the result is false because none starts.
    if (record->nFormationId == record->nUnitId) {
        // The guide itself keeps no station.
        m_pNavigator->KeepStationOnUnit(nullptr, m_pUnit->GetID(), 0.0f, 0.0f, false);
        return false;
    }
    SPlot* plot = m_pUnit->GetPlot();
    *guide = plot ? plot->FindContactByUnitId(record->nFormationId, 0) : nullptr;
    // The guide's id goes along with the contact, which may be null here; the caller must test the
    // guide before using it.
    m_pNavigator->KeepStationOnUnit(*guide, record->nFormationId, record->fDistance, record->fBearing, true);
    return true;
}

void AIUnit::ApplyEmcon(const AIEmconRecord& record)
{
    // Slots that the family does not fill stay null and are skipped below. An unknown family
    // switches no emitter, but the reporting mode further down still applies.
    AIEmitterControl* controls[4] = { nullptr, nullptr, nullptr, nullptr };
    switch (record.nFamily) {
    case EMITTER_AIR_RADAR:
        controls[0] = m_pAirRadar;
        break;
    case EMITTER_SURFACE_RADAR:
        controls[0] = m_pSurfaceRadar;
        break;
    case EMITTER_SONAR:
        controls[0] = m_pSonar;
        break;
    case EMITTER_JAMMER:
        controls[0] = m_pJammer;
        break;
    case EMITTER_ALL:
        controls[0] = m_pAirRadar;
        controls[1] = m_pSurfaceRadar;
        controls[2] = m_pSonar;
        controls[3] = m_pJammer;
        break;
    default:
        break;
    }
    const int32_t flags = record.nFlags;
    for (AIEmitterControl* c : controls) {
        if (!c)
            continue;
        // Bit 0x1 outranks the on and off bits: flags 0x3 start a cycle. Without it, 0x2 switches
        // on and 0x4 alone switches off; with both, 0x6, the system goes on.
        if (flags & 0x1) {
            c->m_nPeriod = record.nPeriod;
            c->m_nJitter = record.nJitter;
            c->m_nDuration = record.nDuration;
            c->StartCycle();
        } else if (flags & 0x6) {
            // Zero times end the timed cycle and make GetEmitterStatus report plain active or
            // passive. SetOn comes after StartCycle so that the ordered state is the one that
            // stands.
            c->m_nPeriod = c->m_nJitter = c->m_nDuration = 0;
            c->StartCycle();
            c->SetOn((flags & 0x2) != 0);
        }
    }
    if (!m_pCommunications)
        return;
    // The reporting mode: the last of the three the order names wins.
    uint32_t& radio = m_pCommunications->m_uFlags;
    // The radio's other bits, such as EMITTER_ON, are kept, and the old mode is cleared before the
    // new one is set, so one mode holds at a time. Flags 0xA0 end in radio silence, 0xE0 in tight
    // reports.
    if (flags & 0x20)
        radio = (radio & ~EMITTER_REPORT_MODES) | EMITTER_FULL_REPORT;
    if (flags & 0x80)
        radio = (radio & ~EMITTER_REPORT_MODES) | EMITTER_RADIO_SILENCE;
    if (flags & 0x40)
        radio = (radio & ~EMITTER_REPORT_MODES) | EMITTER_TIGHT_REPORT;
}

void AIUnit::GetEmitterStatus(AIEmitterStatus* status) const
{
    *status = AIEmitterStatus { 0, 0, 0, 0, EMISSION_PASSIVE };
    // The period is tested first, so a cycling system reads as intermittent even during its on
    // phase.
    auto mode = [](const AIEmitterControl* c) {
        if (c->m_nPeriod != 0)
            return EMISSION_INTERMITTENT;
        return c->IsOn() ? EMISSION_ACTIVE : EMISSION_PASSIVE;
    };
    // The overall mode looks at the present moment instead: a radar with a period of 60 that is on
    // now gives 6 for itself but 4 overall, and 6 for both once it goes off. A missing system
    // keeps 0, which differs from passive (5). The radio is not counted.
    bool anyOn = false, anyCycling = false;
    const AIEmitterControl* controls[4] = { m_pAirRadar, m_pSurfaceRadar, m_pSonar, m_pJammer };
    int32_t* words[4] = { &status->nAirRadar, &status->nSurfaceRadar, &status->nSonar, &status->nJammer };
    for (int i = 0; i < 4; ++i) {
        if (!controls[i])
            continue;
        *words[i] = mode(controls[i]);
        anyOn = anyOn || controls[i]->IsOn();
        anyCycling = anyCycling || controls[i]->m_nPeriod != 0;
    }
    // A jammer on the air gives the unit away whatever else it does.
    if (m_pJammer && m_pJammer->IsOn())
        status->nOverall = EMISSION_ACTIVE;
    else if (anyOn)
        status->nOverall = EMISSION_ACTIVE;
    else if (anyCycling)
        status->nOverall = EMISSION_INTERMITTENT;
}

// Kinds 1 and 2 address a whole group and ignore unitId; kind 3 addresses the single unit with
// that id. False means no addressee was found, not that a receiver refused.
bool AIUnit::Broadcast(int32_t kind, int32_t unitId, uint32_t id, intptr_t param)
{
    if (kind == 1 || kind == 2) {
        SUnitGroup* own = m_pUnit ? m_pUnit->GetGroup() : nullptr;
        AIObject* groupCmdr = own ? own->GetCommander() : nullptr;
        if (!groupCmdr)
            return false;
        // The message goes out from the superior of the group's commander if he has one, else from
        // the commander himself. It then reaches the direct subgroups and members of that group,
        // with no exception made for the sender.
        AIObject* addressee = groupCmdr->m_pCmdr ? groupCmdr->m_pCmdr : groupCmdr;
        AICommander* cmdr = dynamic_cast<AICommander*>(addressee);
        SUnitGroup* group = cmdr ? cmdr->GetGroup() : nullptr;
        if (!group)
            return false;
        for (SUnitGroup* sub = group->GetFirstChild(); sub; sub = sub->GetNextSibling())
            sub->HandleEvent(this, id, param);
        for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling())
            u->SendToCommander(this, id, param);
        return true;
    }
    if (kind == 3) {
        // The unit is found through this unit's plot, so one without a contact there cannot be
        // reached.
        SContact* contact = GetContactForId(unitId);
        if (!contact || !contact->GetUnit())
            return false;
        contact->GetUnit()->SendToCommander(this, id, param);
        return true;
    }
    return false;
}

bool AIUnit::ChooseManeuverCourse(int32_t, SContact*, float* course, float* second)
{
    if (course)
        *course = 0.0f;
    if (second)
        *second = 0.0f;
    return false;
}

AIWeaponOfficer* AIUnit::FindTorpedoOfficerBySide(int32_t)
{
    return nullptr;
}

AIWeaponOfficer* AIUnit::FindTorpedoOfficerFor(SContact*)
{
    return nullptr;
}

bool AIUnit::FollowMoveOrder(AIOrder*)
{
    return false;
}

bool AIUnit::ExecuteMoveOrder(AIOrder*)
{
    return false;
}

// Words 0 to 3 are left untouched, and the block must hold at least six words.
bool AIUnit::GetNavigatorState(int32_t* words) const
{
    if (!m_pNavigator || !words)
        return false;
    words[4] = m_pNavigator->GetTelegraph();
    const float speed = m_pNavigator->GetOrderedSpeed();
    // The bits are copied, not converted: a reader must copy them back into a float to get the
    // speed.
    std::memcpy(&words[5], &speed, sizeof(speed));
    return true;
}

void AIUnit::GetNavigatorStatus(AINavigatorStatus* status) const
{
    if (m_pNavigator)
        m_pNavigator->GetStatus(status);
}

bool AIUnit::GetNavigatorTarget(int32_t* id) const
{
    int32_t guide = 0;
    // A guide id of 0 counts as no guide, and the caller's id is written on success alone.
    if (!m_pNavigator || !m_pNavigator->GetStationGuideId(&guide) || guide == 0)
        return false;
    if (id)
        *id = guide;
    return true;
}

bool AIUnit::TakeOverNavigation(AIUnit* from)
{
    if (!from || !from->m_pNavigator || !m_pNavigator)
        return false;
    return from->m_pNavigator->HandOverTo(m_pNavigator);
}

float AIUnit::PlanDepthChargePattern(int32_t, float, int32_t* count)
{
    if (count)
        *count = 0;
    return 0.0f;
}

bool AIUnit::StartDepthChargeDrop(int32_t, float, float)
{
    return false;
}

// A null plot leaves the old bindings in place. The captain is not rebound here; OnMessage passes
// him the event itself.
void AIUnit::RebindPlot(SPlot* plot)
{
    if (!plot)
        return;
    if (m_pNavigator)
        m_pNavigator->RebindContacts(plot);
    if (m_pAttackListOfficer)
        m_pAttackListOfficer->RebindTarget(plot);
}

void AIUnit::OnUnitHook() { }

bool AIUnit::AssignAllocations(AIListNode* allocations)
{
    return m_pAttackListOfficer ? m_pAttackListOfficer->AssignAllocations(allocations) : false;
}

AIListNode* AIUnit::GetReservedRounds()
{
    return m_pAttackListOfficer ? m_pAttackListOfficer->GetReservedRounds() : nullptr;
}

SContact* AIUnit::GetContactForId(int32_t unitId) const
{
    SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
    return plot ? plot->FindContactByUnitId(unitId, 0) : nullptr;
}

bool AIUnit::CourseOffContact(const AIOrder* order, float* course)
{
    // The course action's word for "choose 90", and the manoeuvre kind
    // that offers the two beam courses off a contact.
    constexpr intptr_t CHOOSE_BEAM_COURSE = 4036;
    constexpr int32_t BEAM_COURSES = 201;
    SContact* contact = order ? GetContactForId((int32_t)order->m_nValue1) : nullptr;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!contact || !body || !course)
        return false;
    // The result rests on the unit AI's own ChooseManeuverCourse; the base version refuses, so
    // this order then fails with course 0. The second beam course is discarded.
    if (order->m_nValue3 == CHOOSE_BEAM_COURSE) {
        float second = 0.0f;
        return ChooseManeuverCourse(BEAM_COURSES, contact, course, &second);
    }
    // The angle is added to the bearing from this unit to the contact. Value 2 of 15708 is 1.5708
    // radians: a bearing of 5.5 gives 7.0708, wrapped to about 0.788. The signed cast lets a
    // negative value turn the other way. The bearing's error is not used.
    float bearing = 0.0f, err = 0.0f;
    contact->GetBearing(&bearing, &err, body->GetGeoPosition(true));
    *course = WrapTwoPi(bearing + (float)(int32_t)order->m_nValue2 / 10000.0f);
    return true;
}

AIOrderROE* AIUnit::GetROEOrder()
{
    // Null when there is no captain or he is not an AICommander.
    AICommander* cmdr = dynamic_cast<AICommander*>(m_pCmdr);
    return cmdr ? cmdr->GetROEOrder() : nullptr;
}

bool AIUnit::GetPosition(RVector3* out) const
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return false;
    // The body is brought up to date before its position is read; on failure the caller's vector
    // stays as it was.
    m_pUnit->UpdateBody();
    *out = m_pUnit->GetPhysicsObject()->GetWorldPosition();
    return true;
}

float AIUnit::BearingToPoint(const SGeoPosition& point) const
{
    // Without a position the answer is 0, which a caller cannot tell from a true bearing of 0.
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return 0.0f;
    return BearingTo(m_pUnit->GetPhysicsObject()->GetGeoPosition(false), point);
}

float AIUnit::LandAheadFactor(float bearing, float rangeScale)
{
    if (!m_pUnit)
        return 0.0f;
    // With a rangeScale of 1.5 the reach is 3000 m: terrain at 750 m gives 0.75, and terrain at
    // 3000 m gives 0. The nearer the land, the closer to 1.
    const float reach = rangeScale * 2000.0f;
    const float r = m_pUnit->GetTerrainMaskRange(bearing, reach, 0.1f, 0.0f);
    // The negated comparison also catches a NaN range, and the test on reach keeps a zero scale
    // from dividing by zero.
    if (!(r >= 0.0f) || r > reach || reach <= 0.0f)
        return 0.0f;
    return 1.0f - r / reach;
}

float AIUnit::LandAheadFactor(float rangeScale)
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return 0.0f;
    return LandAheadFactor(m_pUnit->GetPhysicsObject()->GetHeading(false), rangeScale);
}

float AIUnit::QueryBattery(int32_t* targetId, int32_t* engaged, int32_t, int32_t)
{
    if (targetId)
        *targetId = 0;
    if (engaged)
        *engaged = 0;
    return 0.0f;
}

bool AIUnit::RequestBaseSupport(SUnit* requester, int32_t kind, intptr_t arg)
{
    // Each cast yields null if the one before it did, so a missing captain, a missing side
    // commander or one of another class all end in false.
    AICommander* commander = dynamic_cast<AICommander*>(m_pCmdr);
    AICommander* side = commander ? commander->GetSideCommander() : nullptr;
    AISideCommander* admiral = dynamic_cast<AISideCommander*>(side);
    return admiral && admiral->RequestBaseSupport(requester, kind, arg);
}

int32_t AIUnit::TestSnorkel()
{
    // Only a submarine's unit AI has a snorkel to try.
    return 2;
}

// A new mark replaces the old one and arms it again; while marking is disabled the call is
// ignored. Disabling does not clear a pending mark, which counts again once marking is enabled.
void AIUnit::MarkPosition(const SGeoPosition& position)
{
    if (!m_bMarkEnabled)
        return;
    m_markPosition = position;
    m_bMarkPending = true;
}

bool AIUnit::HasReachedMark()
{
    if (!m_bMarkEnabled || !m_bMarkPending || m_pUnit == nullptr || m_pUnit->GetPhysicsObject() == nullptr)
        return false;
    SGeoPosition here;
    m_pUnit->GetGeoPosition(here, false);
    // Squared metres are compared: 990 m gives 980100 and counts as reached, while exactly 1000 m
    // does not.
    if (here.GetDistanceSquared(m_markPosition) >= 1.0e6)
        return false;
    // Clearing the pending flag makes the arrival report itself once; later calls return false
    // until MarkPosition sets a new mark.
    m_bMarkPending = false;
    return true;
}
