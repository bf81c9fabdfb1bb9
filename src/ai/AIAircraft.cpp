// The aircraft unit AI: its life cycle, its per-step round, the messages
// and orders it passes between the tactical commander and the crew, and its
// state block.
#include "ai/AIAircraft.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIPilot.h"
#include "ai/AITacAircraft.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

namespace {

// Speed mode (telegraph setting) of a move order and of station keeping.
constexpr int32_t DEFAULT_SPEED_MODE = 3;
// Fire mode of a battery order: report readiness instead of firing; and
// the first officer's fire mode against the first hostile contact.
constexpr int32_t FIRE_MODE_REPORT = 2;
constexpr int32_t FIRE_MODE_FIRST = 1;
// The pilot's trace option, kept by a copy.
constexpr uint32_t OPTION_TRACE = 0x1;

// The telegraph setting of the rules of engagement's movement word.
int32_t SpeedModeFor(uint32_t movement)
{
    switch (movement) {
    case 1:
    case 3:
        return 3;
    case 2:
        return 4;
    case 4:
        return 5;
    default:
        return DEFAULT_SPEED_MODE;
    }
}

} // namespace

AIAircraft::AIAircraft(const AIAircraft& other)
    : AIUnit(other)
{
}

AIAircraft::~AIAircraft()
{
    // The batteries own their officers; the rest of the crew goes with the
    // unit AI part.
    delete m_pTorpedoBattery;
    delete m_pAADirectors;
}

AIPilot* AIAircraft::GetPilot() const
{
    return dynamic_cast<AIPilot*>(m_pNavigator);
}

AIAircraft* AIAircraft::MakeCopy() const
{
    return nullptr;
}

AITacAircraft* AIAircraft::GetTacAircraft() const
{
    return dynamic_cast<AITacAircraft*>(m_pCmdr);
}

void AIAircraft::AttachCommander(const AITacAircraft* source, uint32_t composition)
{
    AITacAircraft* captain = source ? new AITacAircraft(*source) : new AITacAircraft();
    captain->m_pUnitAI = this;
    if (composition)
        captain->m_uComposition = composition;
    m_pCmdr = captain;
}

AIObject* AIAircraft::CopyForUnit(SUnit* unit)
{
    return Clone(unit, this);
}

AIObject* AIAircraft::Clone(SUnit* pNewUnit, AIAircraft* pSource)
{
    if (!pSource || !pNewUnit)
        return nullptr;
    const uint32_t id = pSource->m_uClassCode;
    AIAircraft* copy
        = id >= AIRCRAFT_CLASS_FIRST && id <= AIRCRAFT_CLASS_LAST ? pSource->MakeCopy() : nullptr;
    if (!copy) {
        // Only the aircraft-type classes copy themselves; the new unit is
        // left without an AI rather than with a half-built one.
        LogPrintf("aircraft AI: no copy for class %u (!(pNewUnit))\n", id);
        return nullptr;
    }
    // A copy flies without the attack list: its group plans for it anew.
    if (!copy->Initialize(pNewUnit, 0)) {
        delete copy;
        return nullptr;
    }
    AIPilot* pilot = pSource->GetPilot();
    AIPilot* copied = copy->GetPilot();
    if (pilot && copied && (pilot->m_uOptions & OPTION_TRACE))
        copied->m_uOptions |= OPTION_TRACE;
    return copy;
}

bool AIAircraft::Initialize(SUnit* pUnit, uint32_t nFlags)
{
    if (!pUnit)
        return false;
    m_pUnit = pUnit;
    bool ok = CreatePilot(pUnit);
    ok = ok && CreateSensorOfficers(pUnit);
    ok = ok && CreateCrew(pUnit, (nFlags & 1u) != 0);
    if (!ok)
        return false;
    LinkCaptain(pUnit);
    return true;
}

void AIAircraft::Update(float dt)
{
    if (m_uFlags & 1u)
        return;
    AIUnit::Update(dt);
    if (m_pTorpedoBattery)
        m_pTorpedoBattery->Update(dt);
    if (m_pAADirectors)
        m_pAADirectors->Update(dt);
}

void AIAircraft::ForgetContact(SContact* contact)
{
    if (!contact)
        return;
    if (AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr))
        captain->ForgetTarget(contact);
    if (m_pTorpedoBattery)
        m_pTorpedoBattery->ForgetContact(contact);
    if (m_pAADirectors)
        m_pAADirectors->ForgetContact(contact);
    if (m_pNavigator)
        m_pNavigator->ForgetContact(contact);
}

void AIAircraft::RebindPlot(SPlot* plot)
{
    if (!plot)
        return;
    AIUnit::RebindPlot(plot);
    if (AICommander* captain = dynamic_cast<AICommander*>(m_pCmdr))
        captain->RebindTarget(plot);
    if (m_pTorpedoBattery)
        m_pTorpedoBattery->RebindTargets(plot);
    if (m_pAADirectors)
        m_pAADirectors->RebindTargets(plot);
    if (m_pNavigator)
        m_pNavigator->RebindContacts(plot);
}

void AIAircraft::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    AIPilot* pilot = GetPilot();
    if (!pilot || !m_pUnit)
        return;
    if (RelayCrewMessage(sender, id, param))
        return;
    const intptr_t self = (intptr_t)this;
    switch (id) {
    case AIMSG_BATTERY_DONE: {
        const AIBatteryDoneRecord* done = reinterpret_cast<const AIBatteryDoneRecord*>(param);
        if (m_pCmdr)
            m_pCmdr->OnMessage(sender, id, param);
        if (done)
            ForgetContact(done->pContact);
        break;
    }
    case AIMSG_SPEED:
        if (SPropulsion* propulsion = dynamic_cast<SPropulsion*>(m_pUnit->GetPropulsion()))
            pilot->SetThrottle(propulsion->SpeedToThrottle(AIUnscaled(param)), true);
        break;
    case AIMSG_DC_ATTACK:
    case AIMSG_ATTACK_400:
    case AIMSG_ATTACK_800:
    case AIMSG_ATTACK_1000:
    case AIMSG_ATTACK_2000:
    case AIMSG_ATTACK_4000:
        pilot->OnMessage(self, id, param);
        break;
    case AIMSG_BATTERY_ORDER2:
        BatteryOrder(reinterpret_cast<const AIOrder*>(param));
        break;
    case AIMSG_ENGAGE_RANGE: {
        // Only a range given as such (type 0) reaches the pilot.
        const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
        if (order && order->m_nValue3 == 0)
            pilot->OnMessage(self, id, (intptr_t)(int32_t)order->m_nValue1);
        break;
    }
    case AIMSG_RELEASE_TORPEDOES:
    case AIMSG_NAV_MODE_BIT:
        pilot->OnMessage(sender, id, param);
        break;
    case AIEVT_STATION_RECORD:
        HandleStation(reinterpret_cast<const AIFormationStation*>(param));
        break;
    default:
        AIUnit::OnMessage(sender, id, param);
        break;
    }
}

void AIAircraft::HandleStation(const AIFormationStation* record)
{
    SContact* guide = nullptr;
    if (TakeStation(record, &guide))
        GetPilot()->SetTelegraph(DEFAULT_SPEED_MODE, false);
}

bool AIAircraft::BatteryOrder(const AIOrder* order)
{
    if (!order)
        return false;
    AIWeaponBattery* battery = nullptr;
    switch ((int32_t)order->m_nValue1) {
    case 3:
        battery = m_pAADirectors;
        break;
    case 4:
        battery = static_cast<AIWeaponBattery*>(m_pTorpedoBattery);
        break;
    default:
        return false;
    }
    if (!battery)
        return false;
    switch ((int32_t)order->m_nValue2) {
    case 2:
        battery->OrderFire(nullptr, BATTERY_SCOPE_FIRST, FIRE_MODE_REPORT, 0);
        break;
    case 3: {
        SPlot* plot = m_pUnit ? m_pUnit->GetPlot() : nullptr;
        if (SContact* contact = plot ? plot->GetFirstHostileContact() : nullptr)
            battery->OrderFire(contact, BATTERY_SCOPE_FIRST, FIRE_MODE_FIRST, 0);
        break;
    }
    default:
        battery->OnMessage((intptr_t)this, AIMSG_BATTERY_ORDER2, (intptr_t)order);
        break;
    }
    return true;
}

bool AIAircraft::FollowMoveOrder(AIOrder* order)
{
    if (m_uFlags & 8u)
        return false;
    return ExecuteMoveOrder(order);
}

bool AIAircraft::ExecuteMoveOrder(AIOrder* order)
{
    AIPilot* pilot = GetPilot();
    if (!order || !pilot)
        return false;
    AIOrderROE* rules = GetROEOrder();
    return MoveToOrderPoint(order, rules ? SpeedModeFor(rules->m_uSpeedMode) : DEFAULT_SPEED_MODE);
}

// The unit AI's block, then the anti-aircraft battery and the torpedo
// battery, each behind its marker.
std::array<AIUnit::BatteryBlock, 2> AIAircraft::StateBatteries() const
{
    return { { { m_pAADirectors, "(!(m_pAADirectors))" },
        { static_cast<AIWeaponBattery*>(m_pTorpedoBattery), "(!(m_pTorpedoBattery))" } } };
}

int AIAircraft::Save(PFile* file)
{
    const auto batteries = StateBatteries();
    const int n = AIUnit::Save(file);
    return n + SaveBatteries(file, batteries.data(), batteries.size());
}

int AIAircraft::Load(PFile* file)
{
    const int n = AIUnit::Load(file);
    if (StateReadFailed(file))
        return n;
    const auto batteries = StateBatteries();
    return n + LoadBatteries(file, batteries.data(), batteries.size());
}
