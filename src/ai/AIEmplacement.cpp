/*
 * Runs a shore emplacement from crew to gunfire. The unit AI puts an officer on each weapon
 * director the unit has, and its Update steps the tactical commander first and the batteries after
 * it. The commander scans the unit's plot periodically, records hostile contacts, reports them to
 * its superior and turns a chosen one into a fire order for the main battery. A contact that is
 * finished or lost is dropped from commander, batteries and attack list together through
 * ForgetContact. The group commander adds little to its base, and a separate function decides when
 * a submarine should recharge.
 */
#include "ai/AIEmplacement.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIDirectorOfficer.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AITacSit.h"
#include "engine/PLog.h"
#include "systems/SPropulsion.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <new>

namespace {

#define EMPLACEMENT_FATAL(text) FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

// Engagement words of the rules of engagement.
constexpr uint32_t ENGAGE_UNLIMITED = 1;
constexpr uint32_t ENGAGE_LIMITED = 3;
constexpr uint32_t INITIATIVE_NONE = 3;

// Conditions the scan raises its alert with.
constexpr uint32_t COND_FRIEND = 0x2;

// Flags of a tactical record the commander has planned an attack on.
constexpr uint32_t TAC_ATTACK_PLANNED = 0x2;

// Contact flag of a unit out of action.
constexpr uint32_t CONTACT_OUT_OF_ACTION = 0x20000;

// The crew posts of an emplacement: director number, battery.
struct DirectorPost
{
    int32_t nNumber;
    AIDirectorBattery* AIEmplacement::*pBattery;
    const char* szMissing;
};
// Member pointers let CreateCrew fill the right battery slot from a director number in one loop,
// so a further post needs a row here as well as its place in the lists in Update, ForgetContact
// and the destructor.
const DirectorPost kPosts[] = {
    { 1, &AIEmplacement::m_pMainDirectors, "!m_pMainDirectors" },
    { 2, &AIEmplacement::m_pSecondaryDirectors, "!m_pSecondaryDirectors" },
    { 3, &AIEmplacement::m_pAADirectors, "!m_pAADirectors" },
};

} // namespace

// ---------------------------------------------------------------- the unit AI

AIEmplacement::AIEmplacement(const AIEmplacement& other)
    : AIUnit(other)
{
}

// Frees the batteries only. The commander belongs to AIShoreDefense, whose destructor runs before
// this one, so it is already gone here.
AIEmplacement::~AIEmplacement()
{
    delete m_pMainDirectors;
    delete m_pSecondaryDirectors;
    delete m_pAADirectors;
}

AICommander* AIEmplacement::GetCaptain() const
{
    return dynamic_cast<AICommander*>(m_pCmdr);
}

// The commander has to exist before this call, because the crew is posted under it. On failure
// m_pUnit stays set, and batteries already made remain with this object until its destructor frees
// them.
bool AIEmplacement::Initialize(SUnit* pUnit, uint32_t)
{
    if (!pUnit || !m_pCmdr)
        return false;
    m_pUnit = pUnit;
    if (!CreateCrew(pUnit))
        return false;
    LinkCaptain(pUnit);
    return true;
}

bool AIEmplacement::CreateCrew(SUnit* unit)
{
    for (const DirectorPost& post : kPosts) {
        // A unit without this director keeps a null battery, which is normal and not a failure.
        // That is why users of the three pointers test them first.
        SWeaponDirector* director = unit->FindDirector(post.nNumber);
        if (!director)
            continue;
        AIDirectorOfficer* officer = new (std::nothrow) AIDirectorOfficer();
        if (!officer)
            EMPLACEMENT_FATAL("!pOfficer");
        officer->m_uOfficerFlags |= OFFICER_SURFACE_BATTERY;
        if (!PostDirectorOfficer(
                this->*post.pBattery, officer, director, unit, this, m_pCmdr, post.szMissing))
            return false;
    }
    return true;
}

void AIEmplacement::Update(float dt)
{
    if (m_uFlags & 1u)
        return;
    // The commander goes before the batteries so that a fire order from its scan is already with
    // them when they are stepped in the same tick.
    if (m_pCmdr)
        m_pCmdr->Update(dt);
    for (AIDirectorBattery* b : { m_pMainDirectors, m_pSecondaryDirectors, m_pAADirectors })
        if (b)
            b->Update(dt);
}

void AIEmplacement::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    // A battery that has finished with a contact makes the whole emplacement forget it. A message
    // without a record is swallowed.
    case AIMSG_BATTERY_DONE:
        if (const AIBatteryDoneRecord* r = reinterpret_cast<const AIBatteryDoneRecord*>(param))
            ForgetContact(r->pContact);
        return;
    // The commander handles a lost contact and calls back into ForgetContact, so the batteries are
    // not told here directly.
    case AIEVT_CONTACT_LOST:
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        return;
    default:
        AIUnit::OnMessage(sender, id, param);
        return;
    }
}

// Reached from a battery's done message and from the commander's handling of a lost contact. It
// clears the contact from each holder in turn, since one left behind would keep a pointer to a
// contact the others have given up.
void AIEmplacement::ForgetContact(SContact* contact)
{
    if (!contact)
        return;
    if (AICommander* captain = GetCaptain())
        captain->ForgetTarget(contact);
    for (AIDirectorBattery* b : { m_pMainDirectors, m_pSecondaryDirectors, m_pAADirectors })
        if (b)
            b->ForgetContact(contact);
    if (m_pAttackListOfficer)
        m_pAttackListOfficer->DropTarget(contact);
}

AIObject* AIEmplacement::CopyForUnit(SUnit* unit)
{
    // Every emplacement AI is a shore-defence AI; a plain one (never made on
    // its own) clones as a fresh one.
    const AIShoreDefense* source = dynamic_cast<const AIShoreDefense*>(this);
    AIShoreDefense* copy = nullptr;
    if (source) {
        copy = new (std::nothrow) AIShoreDefense(*source, unit);
    } else {
        // The copy gets a commander of its own, so destroying blank at the end of this branch
        // takes only blank's commander with it.
        const AIShoreDefense blank;
        copy = new (std::nothrow) AIShoreDefense(blank, unit);
    }
    if (!(copy))
        EMPLACEMENT_FATAL("(!(pNewUnit))");
    return copy;
}

// ---------------------------------------------------------------- shore defence

AIShoreDefense::AIShoreDefense()
{
    m_uClassCode = CLASS_CODE;
    AITacEmplacement* captain = new (std::nothrow) AITacEmplacement();
    if (!captain)
        EMPLACEMENT_FATAL("(!(m_pCmdr))");
    m_pCmdr = captain;
    captain->m_pUnitAI = this;
}

// Builds a complete AI for the given unit. The AIEmplacement copy constructor hands on just the
// AIUnit part, so the battery pointers start null and Initialize makes a new crew instead of
// sharing the source's. A source without an emplacement commander yields a fresh one.
AIShoreDefense::AIShoreDefense(const AIShoreDefense& other, SUnit* unit)
    : AIEmplacement(other)
{
    m_uClassCode = CLASS_CODE;
    const AITacEmplacement* from = dynamic_cast<const AITacEmplacement*>(other.m_pCmdr);
    AITacEmplacement* captain
        = from ? new (std::nothrow) AITacEmplacement(*from) : new (std::nothrow) AITacEmplacement();
    if (!captain)
        EMPLACEMENT_FATAL("(!(m_pCmdr))");
    m_pCmdr = captain;
    captain->m_pUnitAI = this;
    // Comes last because Initialize needs m_pCmdr. A constructor cannot return failure, so a null
    // unit or a crew that cannot be posted ends in FatalError.
    if (!(Initialize(unit, 0)))
        EMPLACEMENT_FATAL("(!(Initialize( pUnit,0 )))");
}

AIShoreDefense::~AIShoreDefense()
{
    // The tactical commander is this AI's own.
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

// ---------------------------------------------------------------- tactical commander

AIEmplacement* AITacEmplacement::GetEmplacement() const
{
    return dynamic_cast<AIEmplacement*>(m_pUnitAI);
}

void AITacEmplacement::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // Without a unit AI the message falls through to AITacUnit; otherwise it is fully handled here
    // and goes no further.
    if (id == AIEVT_CONTACT_LOST && m_pUnitAI) {
        SContact* contact = reinterpret_cast<SContact*>(param);
        if (AIEmplacement* e = GetEmplacement())
            e->ForgetContact(contact);
        // ForgetContact normally reaches this commander already through GetCaptain. The call here
        // also covers a unit AI that is not an emplacement.
        ForgetTarget(contact);
        int32_t unitId = 0;
        if (contact) {
            contact->GetUnitId(&unitId);
            m_tacSit.RemoveUnit(unitId);
        }
        return;
    }
    AITacUnit::OnMessage(sender, id, param);
}

void AITacEmplacement::Update(float dt)
{
    // Runs orders and appraises the picture before the scan, so what the scan adds is first seen
    // by Appraise on the next update.
    AIEmplacementTacBase::Update(dt);
    // Without a plot the scan's timer waits.
    if (m_pUnit && m_pUnit->GetPlot() && ScanDue(SCAN_PERIOD) && m_orders.FindSetting(ORDER_KIND_ROE))
        Scan();
}

// Permits opening fire on the commander's own initiative: rules of engagement must exist, their
// initiative must not be INITIATIVE_NONE, and no target may be held. Scan asks again for each
// candidate, so a target taken early in the loop blocks the later ones.
bool AITacEmplacement::MayEngage()
{
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    return roe && roe->m_uInitiative != INITIATIVE_NONE && !GetTarget();
}

// Walks the plot once, sorting contacts by friend or foe. Hostile and unknown ones become records
// and possible targets, friendly and neutral ones merely add to the alert conditions. Afterwards
// it updates the alert state and checks for an enemy at close range.
void AITacEmplacement::Scan()
{
    SPlot* plot = m_pUnit->GetPlot();
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!plot || !body)
        return;
    m_tacSit.ResetEngagement();
    // In this class m_pCmdr is the superior commander. It may be null, so reports upward are
    // guarded each time.
    AICommander* above = dynamic_cast<AICommander*>(m_pCmdr);
    const SGeoPosition own = body->GetGeoPosition(true);
    const bool wwii = g_pWorld && g_pWorld->IsWWII();
    uint32_t conditions = 0;
    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext()) {
        const int32_t fof = ClassifyContact(c);
        int32_t unitId = 0;
        c->GetUnitId(&unitId);
        if (unitId == m_pUnit->GetID())
            continue;
        float range = 0.0f, err = 0.0f;
        c->GetSlantRange(&range, &err, own);
        const SUnit* u = c->GetUnit();
        // A contact with no unit behind it counts as undamaged.
        const float integrity = u ? u->GetIntegrity() : 1.0f;
        // Units out of action are reported upward as such and then skipped, so they neither become
        // records or targets nor add to the alert conditions.
        if (c->m_uFlags & CONTACT_OUT_OF_ACTION) {
            if (above)
                above->m_tacSit.MarkUnit(true, integrity, unitId);
            continue;
        }
        if (above)
            above->m_tacSit.MarkUnit(false, integrity, unitId);
        int32_t kind = 0;
        const bool hasKind = GetActorKind(c, &kind);
        if (fof == TAC_FOF_UNKNOWN || fof == TAC_FOF_ENEMY) {
            // A contact whose kind cannot be told, or is 19, gets no record and so cannot be
            // engaged or passed up from this loop.
            if (!hasKind || kind == 19)
                continue;
            AITacContact* record = RecordScanContact(c, fof, kind, range, wwii, &conditions);
            if (!record)
                continue;
            const int32_t cls = record->m_nClass;
            // Classes 1, 2 and 16 are not engaged here but still go up to the superior. The
            // planned flag keeps a later scan from choosing the same record again.
            if (cls != 1 && cls != 2 && cls != 16 && MayEngage()
                && !(record->m_uFlags & TAC_ATTACK_PLANNED)) {
                SetTarget(c);
                MarkAttackPlanned(record);
            }
            // Done after the engagement step so that the record goes up with its attack mark
            // already set.
            if (above)
                PassContactUp(above, record);
        } else if (fof == TAC_FOF_FRIENDLY || fof == TAC_FOF_NEUTRAL) {
            conditions |= COND_FRIEND;
        }
    }
    // Called once with the conditions of the whole plot, since a call inside the loop would judge
    // the alert on a partial picture.
    UpdateAlertState(conditions);
    int32_t nearestId = -1;
    float nearest = 0.0f;
    // The close defence skips MayEngage, so it can replace a target already held. An enemy at
    // 11500 is engaged through mode 2, one at exactly 12000 is not.
    if (m_tacSit.FindNearestEnemy(&nearestId, &nearest, 1) && nearest < CLOSE_RANGE)
        SetTarget2(FindPlotContact(nearestId), 2, 1);
}

// Refuses a contact that is null, out of action or submerged, and one the engagement rules do not
// allow. True means that the order could be put to the main battery; the target is recorded only
// if OrderFire accepted it.
bool AITacEmplacement::SetTarget(SContact* contact)
{
    if (!contact || (contact->m_uFlags & CONTACT_OUT_OF_ACTION) || !m_pUnitAI)
        return false;
    bool submerged = false;
    contact->IsSubmerged(&submerged);
    if (submerged)
        return false;
    AIEmplacement* e = GetEmplacement();
    const AIOrderROE* roe = dynamic_cast<const AIOrderROE*>(m_orders.FindSetting(ORDER_KIND_ROE));
    // Without rules of engagement the word is 0, which matches neither permitted value, so the
    // contact is refused.
    const uint32_t engagement = roe ? roe->m_uEngagement : 0;
    if ((engagement != ENGAGE_UNLIMITED && engagement != ENGAGE_LIMITED) || !e || !e->m_pMainDirectors)
        return false;
    if (e->m_pMainDirectors->OrderFire(contact, 0, 16, -1)) {
        AICommander::SetTarget(contact);
        if (e->m_pSecondaryDirectors)
            e->m_pSecondaryDirectors->OrderFire(nullptr, 0, 1, -1);
    }
    return true;
}

// Mode 0 is an ordinary SetTarget with its checks. Mode 2 goes straight to the main battery
// without looking at the rules of engagement, the out-of-action flag or submergence. Other modes
// are refused.
bool AITacEmplacement::SetTarget2(SContact* contact, intptr_t mode, intptr_t a)
{
    if (!m_pUnitAI)
        return false;
    if (mode == 0)
        return SetTarget(contact);
    AIEmplacement* e = GetEmplacement();
    if (mode != 2 || !e || !e->m_pMainDirectors)
        return false;
    if (e->m_pMainDirectors->OrderFire(contact, 0, 16, -1)) {
        AICommander::SetTarget2(contact, mode, a);
        if (e->m_pSecondaryDirectors)
            e->m_pSecondaryDirectors->OrderFire(nullptr, 0, 1, -1);
    }
    return true;
}

// ---------------------------------------------------------------- group commander

AIEmplacementCmdr::AIEmplacementCmdr()
{
    m_timer.Set(5.0f);
}

AIEmplacementCmdr::AIEmplacementCmdr(const AIEmplacementCmdr& other)
    : AIEmplacementCmdrBase(other)
{
    // The copy starts its own interval afresh instead of continuing the source's.
    m_timer.Set(5.0f);
}

void AIEmplacementCmdr::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // Calls AICommander directly, so message handling that AIBasicCmdr may add is passed over for
    // this group commander.
    AICommander::OnMessage(sender, id, param);
}

void AIEmplacementCmdr::Update(float dt)
{
    AIEmplacementCmdrBase::Update(dt);
}

AIObject* AIEmplacementCmdr::CopyCommander()
{
    return CloneCommander(this);
}

// Copies source, not this object. Returns null for a null source or when allocation fails, so
// callers have to check.
AIEmplacementCmdr* AIEmplacementCmdr::CloneCommander(const AIEmplacementCmdr* source)
{
    return source ? new (std::nothrow) AIEmplacementCmdr(*source) : nullptr;
}

// ---------------------------------------------------------------- recharging

int32_t RechargeDecision(AIUnit* submarine)
{
    SUnit* unit = submarine ? submarine->m_pUnit : nullptr;
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!unit || !body)
        return 0;
    const bool surfaced = (body->GetFlags() & OBJ_FLAG_SURFACED) != 0;
    // Foul air or a low battery creates the need. The battery limit is higher on the surface: at a
    // charge of 0.08 a surfaced boat still needs charging, while a submerged one does not until it
    // falls below 0.03.
    const bool need = unit->m_fAir > 0.95f || unit->GetBatteryCharge() < (surfaced ? 0.1f : 0.03f);
    const SSystem* plant = unit->GetPropulsion();
    if (plant && (plant->GetFlags() & SYSTEM_FLAG_SNORKEL)) {
        const int32_t snorkel = submarine->TestSnorkel();
        const float height = (float)body->GetGeoPosition(true).GetHeight();
        // Heights below the sea surface are negative. With a snorkel depth of 15, a boat at -20
        // takes this branch and one at -10 does not.
        if (height <= -unit->GetSnorkelDepth()) {
            if (!need)
                return 0;
            // At or below snorkel depth a boat in need snorkels, unless TestSnorkel returned 2,
            // when it surfaces.
            return snorkel == 2 ? 2 : 1;
        }
        // Above snorkel depth the need counts only when TestSnorkel returned 2; otherwise the
        // answer is to do nothing.
        if (snorkel != 2)
            return 0;
        return need ? 2 : 0;
    }
    // Without a snorkel, surfacing is the one way to recharge.
    return need ? 2 : 0;
}
