// The unit AI's emitter controls, its weapon lists and its state block.
#include "ai/AIUnit.h"

#include "ai/AICommander.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AITacUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <cmath>
#include <new>

// Controls a unit's emitters, counts and lists its rounds, and writes and reads the unit AI's
// state. An emitter control stores a system number and looks the system up on its unit at each
// use; StartCycle and Update alternate it between off and on by a timer. The Post methods hand
// crew members their unit, captain and owner, and make an operator or attack-list officer only
// where none is posted. Weapon lists gather nodes from mounts and ammunition stores, merge stores
// by kind key and subtract reservations. Save and Load walk the same crew in the same fixed order,
// each member behind a presence marker.
AIEmitterControl* AIEmitterControl::ForSystem(
    SUnit* unit, const SSystem* system, uint32_t options, const char* failure)
{
    AIEmitterControl* c = new (std::nothrow) AIEmitterControl();
    if (!c)
        FatalError(-1, failure, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    c->m_pUnit = unit;
    c->m_uSystemId = system ? system->GetNumber() : 0;
    c->m_uFlags |= options;
    return c;
}

void AIEmitterControl::SetOn(bool on)
{
    // System number 0 means no system is bound, as ForSystem stores for a null system, so such a
    // control ignores orders and reads as off.
    if (!m_pUnit || !m_uSystemId)
        return;
    SSystem* system = m_pUnit->FindSystem((uint16_t)m_uSystemId);
    if (!system)
        return;
    if (on)
        system->SetFlags(SYSTEM_FLAG_ON);
    else
        system->ClearFlags(SYSTEM_FLAG_ON);
    // EMITTER_ON is updated only once the system was found and switched, so an order that could
    // not be carried out leaves the flag as it was.
    m_uFlags = on ? (m_uFlags | EMITTER_ON) : (m_uFlags & ~EMITTER_ON);
}

bool AIEmitterControl::IsOn() const
{
    if (!m_pUnit || !m_uSystemId)
        return false;
    // The answer comes from the system's own flag and not from EMITTER_ON, so a switch made
    // elsewhere on the system is seen here too.
    const SSystem* system = m_pUnit->FindSystem((uint16_t)m_uSystemId);
    return system && (system->GetFlags() & SYSTEM_FLAG_ON);
}

// Begins the silent half of the cycle. Update calls it again at the end of each transmitting half,
// so the jitter is drawn anew for each silence. With a zero period or duration there is no cycle,
// and the emitter stays in whatever state it had.
void AIEmitterControl::StartCycle()
{
    m_Timer.Set(0.0f);
    m_uFlags &= ~EMITTER_CYCLING;
    if (m_nPeriod == 0 || m_nDuration == 0)
        return;
    SetOn(false);
    int32_t offset = 0;
    // The unsigned remainder keeps the draw from going negative before the jitter is subtracted. A
    // jitter of 10 draws 0 to 19 and gives an offset of -10 to 9, so a period of 60 waits 50 to
    // 69.
    if (m_nJitter > 0)
        offset = (int32_t)((uint32_t)GetRandom() % (2u * (uint32_t)m_nJitter)) - m_nJitter;
    m_Timer.Set((float)(m_nPeriod + offset));
    m_uFlags |= EMITTER_CYCLING;
}

// Acts only when a running cycle's timer has expired. An emitter that is on goes back to
// StartCycle for its silence; one that is off transmits for the duration, which has no jitter.
void AIEmitterControl::Update()
{
    if (!(m_uFlags & EMITTER_CYCLING) || !m_Timer.Check())
        return;
    if (IsOn()) {
        StartCycle();
    } else {
        m_Timer.Set((float)m_nDuration);
        SetOn(true);
    }
}

namespace {

// Emitter control option bit of a radar operator: the set transmits.
constexpr uint32_t OPERATOR_ACTIVE = 0x4;
// Reporting bits of the radio operator cleared at start; 0x8000 has no
// meaning of its own here.
constexpr uint32_t RADIO_CLEARED = EMITTER_FULL_REPORT | EMITTER_RADIO_SILENCE | 0x8000u;

constexpr uint32_t SENSOR_TYPE_SURFACE_RADAR = 22;
constexpr uint32_t SENSOR_TYPE_AIR_RADAR = 23;

} // namespace

// Ties the navigator both ways to the propulsion and the maneuver system, since each of them keeps
// a pointer back to it. The unit and propulsion must not be null; CreateNavigator checks both
// before calling. A unit without a maneuver system yields false, which makes the vessel's
// Initialize fail.
bool AIUnit::PostNavigator(AINavigator* nav, SUnit* unit, SPropulsion* propulsion)
{
    nav->SetPropulsion(propulsion);
    propulsion->m_pNavigator = nav;
    SSystem* maneuver = unit->GetManeuver();
    if (!maneuver)
        return false;
    maneuver->m_pNavigator = nav;
    nav->SetOwner(this);
    nav->SetUnit(unit);
    // The captain pointer is copied as it stands now, so m_pCmdr has to be set before the crew is
    // posted.
    nav->m_pCmdr = m_pCmdr;
    return true;
}

// True means the sensor is a radar and has been dealt with, even when an operator was already
// posted: only the first radar of each type gets a control. False lets the caller try the sensor
// as something else, as the vessel does with its sonar.
bool AIUnit::PostRadarOperator(SUnit* unit, SSystem* sensor)
{
    switch (sensor->GetType()) {
    case SENSOR_TYPE_SURFACE_RADAR:
        if (!m_pSurfaceRadar)
            m_pSurfaceRadar
                = AIEmitterControl::ForSystem(unit, sensor, OPERATOR_ACTIVE, "(m_pSurfaceRadar==NULL)");
        return true;
    case SENSOR_TYPE_AIR_RADAR:
        if (!m_pAirRadar)
            m_pAirRadar = AIEmitterControl::ForSystem(unit, sensor, OPERATOR_ACTIVE, "(m_pAirRadar==NULL)");
        return true;
    default:
        return false;
    }
}

void AIUnit::PostRadioOperator(SUnit* unit)
{
    // A unit without radios still gets a control, bound to system number 0. It can carry reporting
    // flags but switches nothing, and the flag change below can rely on the pointer.
    if (!m_pCommunications)
        m_pCommunications = AIEmitterControl::ForSystem(
            unit, unit ? unit->m_pRadios : nullptr, 0, "(m_pCommunications==NULL)");
    // The start state is set even when the control already existed, so posting again resets its
    // reporting bits to tight report and leaves the other flags alone.
    m_pCommunications->m_uFlags = (m_pCommunications->m_uFlags & ~RADIO_CLEARED) | EMITTER_TIGHT_REPORT;
}

void AIUnit::PostAttackListOfficer(SUnit* unit)
{
    if (m_pAttackListOfficer)
        return;
    AISimAttackListOfficer* officer = new (std::nothrow) AISimAttackListOfficer();
    if (!officer)
        FatalError(-1, "!m_pAttackListOfficer", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pAttackListOfficer = officer;
    officer->SetUnit(unit);
    officer->UpdateRanges();
    officer->SetCloseRange(-1.0f);
    officer->m_pCmdr = m_pCmdr;
    officer->SetOwner(this);
}

void AIUnit::LinkCaptain(SUnit* unit)
{
    // The group's commander becomes the captain's own superior. A unit outside a group leaves the
    // captain's superior untouched.
    if (SUnitGroup* group = unit->GetGroup())
        if (m_pCmdr)
            m_pCmdr->m_pCmdr = group->GetCommander();
    // A dynamic_cast of a null pointer gives null, so a unit AI without a captain passes through
    // both casts unharmed.
    if (AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr))
        captain->m_pUnitAI = this;
    if (AITacUnit* captain = dynamic_cast<AITacUnit*>(m_pCmdr))
        captain->m_pUnit = unit;
}

// Load reads these fields back in exactly this order, so a change here needs the same change
// there. The timer is stored as the time remaining, which Load hands to Resume.
int AIEmitterControl::Save(PFile* file)
{
    int n = WriteBigEndian32(file, m_uFlags);
    n += WriteBigEndian32(file, &m_nPeriod);
    n += WriteBigEndian32(file, &m_nJitter);
    n += WriteBigEndian32(file, &m_nDuration);
    n += WriteBigEndian32(file, m_uSystemId);
    const float left = m_Timer.Remaining();
    n += WriteBigEndian32(file, &left);
    return n;
}

int AIEmitterControl::Load(PFile* file)
{
    float left = 0.0f;
    int n = ReadBigEndian(file, &m_uFlags);
    n += ReadBigEndian(file, &m_nPeriod);
    n += ReadBigEndian(file, &m_nJitter);
    n += ReadBigEndian(file, &m_nDuration);
    n += ReadBigEndian(file, &m_uSystemId);
    n += ReadBigEndian(file, &left);
    // A NaN or infinite time would never compare sensibly in the timer, so it is reported and
    // replaced by zero before Resume sees it.
    if (!std::isfinite(left)) {
        STATE_READ_FAULT(file, "emitter control: timer is not a number");
        left = 0.0f;
    }
    m_Timer.Resume(left);
    return n;
}

int AIUnit::MountRounds(SWeapon* mount) const
{
    return mount->CountLoadedRounds(0) + mount->CountStoredRounds(0);
}

uint32_t AIUnit::MountFireMode(SWeapon* mount) const
{
    return mount->m_uWeaponKind;
}

// Rates the mounts of one weapon kind: 0 when the demands are not met or the kind is unknown, 1
// when at least one primary mount has rounds, otherwise 0.5. A limit of zero or less is not
// applied; without either limit, a single mount with rounds is enough.
float AIUnit::RateWeapons(int32_t kind, int32_t minRounds, int32_t minTotal)
{
    uint32_t category = 0;
    switch (kind) {
    case 0:
        category = 33;
        break;
    case 1:
        category = 32;
        break;
    case 5:
        category = 34;
        break;
    case 6:
        category = 36;
        break;
    default:
        return 0.0f;
    }
    bool some = false, enough = false;
    int primary = 0;
    int total = 0;
    for (SSystem* s = m_pUnit ? m_pUnit->m_pWeapons : nullptr; s; s = s->GetNext()) {
        SWeapon* mount = dynamic_cast<SWeapon*>(s);
        if (!mount || mount->GetType() != category)
            continue;
        // Category 33 is the only one that tells primary mounts from others, by fire mode 4; in
        // the other categories each mount counts as primary.
        const bool isPrimary = category != 33 || MountFireMode(mount) == 4;
        const int n = MountRounds(mount);
        if (n > 0) {
            some = true;
            if (isPrimary)
                ++primary;
        }
        // One mount alone must hold more than minRounds, while the total may just equal minTotal.
        // With limits 10 and 30, mounts holding 12 and 15 pass the first test but total 27, so the
        // rating is 0.
        if (minRounds > 0 && n > minRounds)
            enough = true;
        total += n;
    }
    if (!(minRounds <= 0 || enough) || !(minTotal <= 0 || total >= minTotal)
        || !(minRounds > 0 || minTotal > 0 || some))
        return 0.0f;
    return primary >= 1 ? 1.0f : 0.5f;
}

void AIWeaponList::Append(AIWeaponListNode* node)
{
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
}

AIWeaponListNode* AIWeaponList::FindKind(uint32_t kindKey) const
{
    for (AIListNode* n = m_pFirst; n; n = n->m_pNext) {
        AIWeaponListNode* w = static_cast<AIWeaponListNode*>(n);
        // Key 0 never matches, so items without a kind key are not merged and AddStores gives each
        // such cell its own node.
        if (w->m_uKindKey == kindKey && w->m_uKindKey != 0)
            return w;
    }
    return nullptr;
}

AIWeaponListNode* AIWeaponList::Release()
{
    AIWeaponListNode* first = m_pFirst;
    // Emptying the list passes the chain to the caller: the destructor then finds no first node
    // and deletes nothing.
    m_pFirst = m_pLast = nullptr;
    return first;
}

AIWeaponList::~AIWeaponList()
{
    if (m_pFirst) {
        m_pFirst->DeleteChain();
        delete m_pFirst;
    }
}

void AIUnit::AddUnitWeapons(AIWeaponList& list, SUnit* target)
{
    if (m_pUnit)
        m_pUnit->AddWeaponsToList(list, target);
}

void AIUnit::AddStores(AIWeaponList& list, bool withReach) const
{
    for (SSystem* s = m_pUnit ? m_pUnit->m_pAmmoStores : nullptr; s; s = s->GetNext()) {
        SAmmoStore* store = dynamic_cast<SAmmoStore*>(s);
        if (!store)
            continue;
        // The cell count is clamped to the array's size, so a negative or oversized count cannot
        // send the loop outside the cells.
        const int cells = std::min(std::max(store->m_nNumAmmoStoreCells, 0), MAX_AMMO_STORE_CELLS);
        for (int i = 0; i < cells; ++i) {
            const SAmmoStoreCell& cell = store->m_aAmmoStoreCells[i];
            if (!cell.m_pAmmoProto)
                continue;
            const uint32_t key = cell.m_pAmmoProto->GetKey();
            AIWeaponListNode* node = list.FindKind(key);
            if (!node) {
                node = new AIWeaponListNode();
                node->m_pItem = cell.m_pAmmoProto;
                node->m_uKindKey = key;
                list.Append(node);
            }
            // Cells of one kind add up in one node: 3 magazines of 20 and 2 of 20 give 100 rounds.
            node->m_nRounds += cell.m_nCount * cell.m_nMagazineSize;
            if (withReach) {
                const float reach = cell.m_pAmmoProto->GetReach();
                // The cap of 2.0e9 lies below the int32_t maximum of 2147483647, so the cast
                // cannot overflow; a zero or negative reach becomes 0.
                node->m_nReach = reach > 0.0f ? (int32_t)std::min(reach, 2.0e9f) : 0;
            }
        }
    }
}

// Subtracts each reservation from the first node with the same non-zero key. An empty list is
// fine, as the inner loop then does not run.
void AIUnit::TakeOffReserved(AIWeaponListNode* list, const char* who)
{
    for (AIListNode* r = GetReservedRounds(); r; r = r->m_pNext) {
        const AIReservedRounds* reserved = dynamic_cast<const AIReservedRounds*>(r);
        if (!reserved)
            continue;
        for (AIListNode* n = list; n; n = n->m_pNext) {
            AIWeaponListNode* node = static_cast<AIWeaponListNode*>(n);
            if (node->m_uKindKey == 0 || node->m_uKindKey != reserved->m_uKindKey)
                continue;
            int32_t count = reserved->m_nCount;
            // The node's own reserved count absorbs the reservation first, and only the rest comes
            // off its rounds. With 10 rounds, 3 reserved in the node and a reservation of 5, the
            // node ends with 0 reserved and 8 rounds.
            const int32_t fromReserved = std::min(std::max(node->m_nReserved, 0), std::max(count, 0));
            node->m_nReserved -= fromReserved;
            count -= fromReserved;
            node->m_nRounds -= count;
            if (node->m_nRounds < 0) {
                node->m_nRounds = 0;
                LogPrintf("\nATTN: mismatch in %s %d %d %d\n\n", who, (int)reserved->m_uKindKey,
                    (int)reserved->m_nCount, (int)count);
            }
            break;
        }
    }
}

// The caller owns the returned chain, which is null when nothing was listed. Mounts go in before
// the stores, so a store of a kind already listed adds to that node.
AIWeaponListNode* AIUnit::MakeWeaponList(bool subtractReserved, bool weaponsOnly)
{
    AIWeaponList list;
    AddUnitWeapons(list, nullptr);
    if (!weaponsOnly)
        AddStores(list, false);
    AIWeaponListNode* first = list.Release();
    if (subtractReserved)
        TakeOffReserved(first, "MakeWeaponList");
    return first;
}

AIWeaponListNode* AIUnit::MakeTargetWeaponList(SUnit* target, bool withReach)
{
    AIWeaponList list;
    AddStores(list, target && withReach);
    AddUnitWeapons(list, target);
    AIWeaponListNode* first = list.Release();
    TakeOffReserved(first, "MakeTargetWeaponList");
    return first;
}

namespace {

constexpr uint32_t ABSENT = 0xFFFFFFFFu;

// The marker written before each optional part is 0 for present and all ones for absent. The
// loaders treat any non-zero value as absent.
int SaveMarker(PFile* file, bool present)
{
    return WriteBigEndian32(file, present ? 0u : ABSENT);
}

} // namespace

int AIUnit::SaveBatteries(PFile* file, const BatteryBlock* blocks, size_t count)
{
    int n = 0;
    for (size_t i = 0; i < count; ++i) {
        AIWeaponBattery* b = blocks[i].pBattery;
        n += SaveMarker(file, b != nullptr);
        if (b)
            n += b->Save(file);
    }
    return n;
}

int AIUnit::LoadBatteries(PFile* file, const BatteryBlock* blocks, size_t count)
{
    int n = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t marker = 0;
        n += ReadBigEndian(file, &marker);
        // A failed read must be caught before the marker is tested, because its initial 0 would
        // otherwise pass for a battery that is present.
        if (StateReadFailed(file))
            return n;
        if (marker != 0)
            continue;
        if (!blocks[i].pBattery) {
            STATE_READ_FAULT(file, blocks[i].szMissing);
            return n;
        }
        n += blocks[i].pBattery->Load(file);
        if (StateReadFailed(file))
            return n;
    }
    return n;
}

int AIUnit::Save(PFile* file)
{
    int n = AIObject::Save(file);
    // This order is part of the saved layout and matches the controls table in Load; reordering
    // one alone would load a block into the wrong control.
    for (AIEmitterControl* c : { m_pAirRadar, m_pSurfaceRadar, m_pSonar, m_pCommunications, m_pJammer }) {
        n += SaveMarker(file, c != nullptr);
        if (c)
            n += c->Save(file);
    }
    n += SaveMarker(file, m_pNavigator != nullptr);
    if (m_pNavigator)
        n += m_pNavigator->Save(file);
    n += SaveMarker(file, m_pAttackListOfficer != nullptr);
    if (m_pAttackListOfficer)
        n += m_pAttackListOfficer->Save(file);
    return n;
}

int AIUnit::Load(PFile* file)
{
    int n = AIObject::Load(file);
    struct Part
    {
        AIEmitterControl* control;
        const char* missing;
    };
    const Part controls[] = {
        { m_pAirRadar, "(!(m_pAirRadar))" },
        { m_pSurfaceRadar, "(!(m_pSurfaceRadar))" },
        { m_pSonar, "(!(m_pSonar))" },
        { m_pCommunications, "(!(m_pCommunications))" },
        { m_pJammer, "(!(m_pJammer))" },
    };
    // A block that names a crew member this unit AI does not have comes from
    // another kind of unit or is damaged: it is refused, and what follows
    // cannot be read.
    uint32_t marker = 0;
    for (const Part& part : controls) {
        n += ReadBigEndian(file, &marker);
        if (StateReadFailed(file))
            return n;
        if (marker != 0)
            continue;
        if (!part.control) {
            STATE_READ_FAULT(file, part.missing);
            return n;
        }
        n += part.control->Load(file);
        // The unit pointer is not in the saved block, so it is set again from this unit AI;
        // without it SetOn and IsOn do nothing.
        part.control->m_pUnit = m_pUnit;
    }
    n += ReadBigEndian(file, &marker);
    // The marker variable still holds an earlier value if this read fails, so the failure test is
    // needed beside the marker test.
    if (marker == 0 && !StateReadFailed(file)) {
        if (!m_pNavigator) {
            STATE_READ_FAULT(file, "(!(m_pNavigator))");
            return n;
        }
        n += m_pNavigator->Load(file);
    }
    n += ReadBigEndian(file, &marker);
    if (marker == 0 && !StateReadFailed(file)) {
        if (!m_pAttackListOfficer) {
            STATE_READ_FAULT(file, "(!(m_pAttackListOfficer))");
            return n;
        }
        n += m_pAttackListOfficer->Load(file);
    }
    return n;
}
