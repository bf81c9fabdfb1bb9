// The vessel AI: its life cycle, its per-step round, what reaches the whole
// crew at once, and its state block.
#include "ai/AIVessel.h"

#include "ai/AICommander.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AITorpedoOfficer.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

// Runs a ship's AI by passing each event on to its captain, navigator, attack-list officer and
// batteries. Clone makes a copy without batteries and has Initialize build its crew from the new
// unit's systems. Batteries() gives the one fixed order of the seven, with null for those the ship
// lacks, and updates, switching, forgetting contacts, rebinding and the state block all go through
// it. The state block holds the unit AI's part first, then the depth-charge fields, then the
// batteries.
AIVessel::AIVessel(const AIVessel& other)
    : AIUnit(other)
    , m_nDepthChargeChoice(other.m_nDepthChargeChoice)
    , m_nDepthChargeIndex(other.m_nDepthChargeIndex)
{
}

AIVessel::~AIVessel()
{
    // The batteries own their officers; the rest of the crew goes with the
    // unit AI part.
    delete m_pMainDirectors;
    delete m_pSecondaryDirectors;
    delete m_pAADirectors;
    delete m_pTorpedoBattery;
    delete m_pDepthChargeRacks;
    delete m_pDepthChargeThrowers;
    delete m_pTorpedoDirector;
}

// Clone reaches this through the virtual call, so a derived class has to override it for its
// copies to keep their own type and captain.
AIVessel* AIVessel::MakeCopy() const
{
    return new AIVessel(*this);
}

bool AIVessel::GetCommandedPosition(SGeoPosition& out)
{
    SUnit* unit = GetUnit();
    if (unit == nullptr)
        return false;
    unit->GetGeoPosition(out, false);
    return true;
}

AIObject* AIVessel::CopyForUnit(SUnit* unit)
{
    return Clone(unit, this);
}

AIObject* AIVessel::Clone(SUnit* pNewUnit, AIVessel* pSource)
{
    if (!pSource || !pNewUnit)
        return nullptr;
    // The copy constructor leaves the battery pointers at their null defaults. Sharing the
    // source's batteries would have both destructors delete them.
    AIVessel* copy = pSource->MakeCopy();
    // Bit 0 asks for an attack-list officer, so the copy has one exactly when the source does. A
    // unit that cannot be crewed costs the whole copy, which is deleted here.
    if (!copy->Initialize(pNewUnit, pSource->m_pAttackListOfficer ? 1u : 0u)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

AINavigator* AIVessel::GetNavigator() const
{
    return m_pNavigator;
}

// Builds the crew in steps, each skipped once an earlier one has failed. The captain must be
// attached beforehand, because the posting methods copy m_pCmdr as they go. After a false return
// the caller still has to delete the partly crewed object, as Clone does.
bool AIVessel::Initialize(SUnit* pUnit, uint32_t nFlags)
{
    if (!pUnit)
        return false;
    m_pUnit = pUnit;
    bool ok = CreateNavigator(pUnit);
    ok = ok && CreateSensorOfficers(pUnit);
    ok = ok && CreateCrew(pUnit, (nFlags & 1u) != 0);
    if (!ok)
        return false;
    LinkCaptain(pUnit);
    return true;
}

void AIVessel::Update(float dt)
{
    AIUnit::Update(dt);
    // The flag is tested after the unit AI's own update, so that part runs in each step while a
    // set flag holds back only the batteries.
    if (m_uFlags & 1u)
        return;
    for (AIWeaponBattery* b : Batteries())
        if (b)
            b->Update(dt);
}

void AIVessel::SetFlag1(bool on)
{
    AIObject::SetFlag1(on);
    if (m_pCmdr)
        m_pCmdr->SetFlag1(on);
    for (AIWeaponBattery* b : Batteries())
        if (b)
            b->SetFlag1(on);
    if (m_pAttackListOfficer)
        m_pAttackListOfficer->SetFlag1(on);
    if (m_pNavigator)
        m_pNavigator->SetFlag1(on);
}

// The saved layout follows this order, and StateBatteries pairs its fault texts with it by index.
// Moving an entry makes existing state blocks load into the wrong battery.
std::array<AIWeaponBattery*, 7> AIVessel::Batteries() const
{
    return { m_pMainDirectors, m_pSecondaryDirectors, m_pAADirectors, m_pDepthChargeRacks,
        m_pDepthChargeThrowers, m_pTorpedoBattery, m_pTorpedoDirector };
}

// The captain, batteries, attack-list officer and navigator can each refer to the contact on their
// own, so all of them are told. A new crew member that keeps contacts needs a call here as well.
void AIVessel::ForgetContact(SContact* contact)
{
    if (!contact)
        return;
    if (AICommander* captain = m_pCmdr ? m_pCmdr->AsCommander() : nullptr)
        captain->ForgetTarget(contact);
    for (AIWeaponBattery* b : Batteries())
        if (b)
            b->ForgetContact(contact);
    if (m_pAttackListOfficer)
        m_pAttackListOfficer->DropTarget(contact);
    if (AINavigator* nav = GetNavigator())
        nav->ForgetContact(contact);
}

// A null plot changes nothing, so the crew keeps its present contacts.
void AIVessel::RebindPlot(SPlot* plot)
{
    if (!plot)
        return;
    // The navigator's contacts are looked up again here, with the attack-list
    // officer's target.
    AIUnit::RebindPlot(plot);
    if (AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr))
        captain->RebindTarget(plot);
    for (AIWeaponBattery* b : Batteries())
        if (b)
            b->RebindTargets(plot);
    if (m_pNavigator)
        m_pNavigator->RebindContacts(plot);
}

AIWeaponBattery* AIVessel::GetTorpedoBattery()
{
    return m_pTorpedoBattery;
}

void AIVessel::OnUnitHook()
{
    FloodCompartments();
}

void AIVessel::FloodCompartments()
{
    // A unit with the remote control flag is left alone here; for others each compartment gets a
    // leak of 1.0.
    if (!m_pUnit || (m_pUnit->GetControlFlags() & UNIT_CTRL_REMOTE))
        return;
    for (SSystem* s = m_pUnit->GetFirstCompartment(); s; s = s->GetNext())
        if (SCompartment* c = dynamic_cast<SCompartment*>(s))
            c->AddLeak(1.0f);
}

// Wraps AssessBattery for callers that want integers. Either output pointer may be null, and the
// engaged answer is always 1 or 0.
float AIVessel::QueryBattery(int32_t* targetId, int32_t* engaged, int32_t batteryKind, int32_t mode)
{
    bool bEngaged = false;
    int32_t id = 0;
    const float score = AssessBattery(&id, &bEngaged, batteryKind, mode);
    if (targetId)
        *targetId = id;
    if (engaged)
        *engaged = bEngaged ? 1 : 0;
    return score;
}

std::array<AIUnit::BatteryBlock, 7> AIVessel::StateBatteries() const
{
    static const char* const missing[7] = { "(!(m_pMainDirectors))", "(!(m_pSecondaryDirectors))",
        "(!(m_pAADirectors))", "(!(m_pDepthChargeRacks))", "(!(m_pDepthChargeThrowers))",
        "(!(m_pTorpedoBattery))", "(!(m_pTorpedoDirector))" };
    const std::array<AIWeaponBattery*, 7> batteries = Batteries();
    std::array<BatteryBlock, 7> blocks {};
    // Index i must mean the same battery in both arrays, since LoadBatteries reports the text
    // beside the pointer it finds null.
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = { batteries[i], missing[i] };
    return blocks;
}

// The unit AI's block, the depth-charge choice and index, then the seven
// batteries, each behind its marker.
int AIVessel::Save(PFile* file)
{
    int n = AIUnit::Save(file);
    n += WriteBigEndian32(file, &m_nDepthChargeChoice);
    n += WriteBigEndian32(file, &m_nDepthChargeIndex);
    const auto batteries = StateBatteries();
    return n + SaveBatteries(file, batteries.data(), batteries.size());
}

int AIVessel::Load(PFile* file)
{
    int n = AIUnit::Load(file);
    // After a failed unit AI part the read position can no longer be relied on, so the
    // depth-charge fields and batteries are not touched.
    if (StateReadFailed(file))
        return n;
    // Both values go through locals and are stored only after the check, so a block that ends
    // between them leaves the old choice and index together.
    int32_t choice = 0, index = 0;
    n += ReadBigEndian(file, &choice);
    n += ReadBigEndian(file, &index);
    if (StateReadFailed(file))
        return n;
    m_nDepthChargeChoice = choice;
    m_nDepthChargeIndex = index;
    const auto batteries = StateBatteries();
    return n + LoadBatteries(file, batteries.data(), batteries.size());
}
