#include "systems/SSystem.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/TChain.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <limits>

namespace {

struct FactoryEntry
{
    SSystem::Creator create = nullptr;
    SSystem::Cloner clone = nullptr;
};

FactoryEntry c_aFactories[64];

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

void SSystem::RegisterType(uint32_t type, Creator create, Cloner clone)
{
    if (type < 64)
        c_aFactories[type] = { create, clone };
}

SSystem* SSystem::CreateByType(uint32_t type)
{
    SSystem* s = (type < 64 && c_aFactories[type].create) ? c_aFactories[type].create() : nullptr;
    // A class's default object is of the type it was made for.
    if (s)
        s->m_uType = type;
    return s;
}

bool SSystem::HasType(uint32_t type)
{
    return type < 64 && c_aFactories[type].create;
}

SSystem* SSystem::CloneByType(const SSystem* source, SUnit* unit)
{
    const uint32_t type = source->GetType();
    return (type < 64 && c_aFactories[type].clone) ? c_aFactories[type].clone(*source, unit) : nullptr;
}

SSystem::SSystem()
    : m_fCountdown(std::numeric_limits<float>::infinity())
{
    m_fCrewRating = 0.2f + 0.8f * (float)GetRandom() / 32767.0f;
    m_dLastUpdate = Now() - 0.1;
    m_pSubObject = new SObject(nullptr, "");
}

SSystem::SSystem(uint32_t category, uint32_t type, SUnit* unit)
    : SSystem()
{
    m_uCategory = category;
    m_uType = type;
    m_pUnit = unit;
    if (!unit)
        return;
    m_uNumber = (uint16_t)++unit->m_uSystemCnt;
    m_pSubObject->SetUnit(unit);
    if (SObject* body = unit->GetPhysicsObject()) {
        body->AddChild(m_pSubObject);
        m_pSubObject->SetLocalPosition(RVector3(0.0f, body->GetBounds()[4] * 0.5f, 0.0f));
    }
    m_nAlignment = unit->GetAlignment();
    m_fCrewRating = unit->m_fCrewRating;
}

SSystem::SSystem(const SSystem& source, SUnit* unit)
    : m_uCategory(source.m_uCategory)
    , m_uType(source.m_uType)
    , m_uNumber(source.m_uNumber)
    , m_pUnit(unit)
    , m_pNavigator(source.m_pNavigator)
    , m_fCrewRating(source.m_fCrewRating)
    , m_fCondition(source.m_fCondition)
    , m_fStress(source.m_fStress)
    , m_fStressRate(source.m_fStressRate)
    , m_fFireLevel(source.m_fFireLevel)
    , m_fRepairRate(source.m_fRepairRate)
    , m_uCrewNeeded(source.m_uCrewNeeded)
    , m_fDamageControlShare(source.m_fDamageControlShare)
    , m_uFlags(source.m_uFlags)
    , m_pNext(nullptr)
    , m_dLastUpdate(source.m_dLastUpdate)
    , m_fUpdateInterval(source.m_fUpdateInterval)
    , m_nAlignment(source.m_nAlignment)
    , m_fCountdown(source.m_fCountdown)
{
    m_pSubObject = source.m_pSubObject ? new SObject(*source.m_pSubObject) : new SObject(nullptr, "");
    m_pSubObject->SetUnit(unit);
    if (unit && unit->GetPhysicsObject())
        unit->GetPhysicsObject()->AddChild(m_pSubObject);
}

SSystem::~SSystem()
{
    // The unit empties its body's child list before the systems go, so the
    // sub-object is no longer linked anywhere.
    delete m_pSubObject;
}

void SSystem::DeleteChain(SSystem* first)
{
    while (first) {
        SSystem* next = first->m_pNext;
        delete first;
        first = next;
    }
}

bool SSystem::LoadDefinition(UProfile*, const char*, UProfile*)
{
    return Initialize(nullptr);
}

bool SSystem::Initialize(UProfile*)
{
    SetUpdateRate(0.1f);
    return true;
}

bool SSystem::Reset()
{
    return SSystem::Initialize(nullptr);
}

bool SSystem::BindModelNode(const char* name)
{
    (void)name;
    AttachToNode(nullptr);
    return false;
}

void SSystem::AttachToNode(RObject*) { }

void SSystem::Update(float)
{
    const double now = Now();
    m_fCountdown -= (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
}

void SSystem::UpdateFireDamage(float) { }

void SSystem::Reserved8() { }

void SSystem::ApplyHit(int, int, int)
{
    SetCondition(m_fCondition - 0.51f);
}

void SSystem::UpdateCondition() { }

void SSystem::Repair(float dt)
{
    UpdateFire(dt);
}

float SSystem::UpdateFire(float)
{
    return 0.0f;
}

int SSystem::Load(PFile*)
{
    return 0;
}

int SSystem::Store(PFile*)
{
    return 0;
}

void SSystem::SetCondition(float value)
{
    if (m_uType == 21)
        return;
    const float old = m_fCondition;
    m_fCondition = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    SWorldEvent e;
    e.m_pSubject = m_pUnit;
    e.m_pOther = this;
    if ((m_uFlags & SYSTEM_FLAG_OPERATIONAL) && m_fCondition <= 0.2f) {
        e.m_nKind = WORLD_EVENT_SYSTEM_FAILED;
        if (g_pWorld)
            g_pWorld->PostEvent(e);
        m_uFlags &= ~SYSTEM_FLAG_OPERATIONAL;
    } else if (!(m_uFlags & SYSTEM_FLAG_OPERATIONAL) && old <= 0.2f && m_fCondition > 0.2f) {
        e.m_nKind = WORLD_EVENT_SYSTEM_REPAIRED;
        if (g_pWorld)
            g_pWorld->PostEvent(e);
        m_uFlags |= SYSTEM_FLAG_OPERATIONAL;
    }
}

void SSystem::SetFireLevel(float value)
{
    m_fFireLevel = value < 0.0f ? 0.0f : (value > 0.2f ? 0.2f : value);
    m_uFlags &= ~(SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04);
    if (m_fFireLevel > 0.04f)
        m_uFlags |= SYSTEM_FLAG_FIRE_04;
    else if (m_fFireLevel > 0.02f)
        m_uFlags |= SYSTEM_FLAG_FIRE_02;
    else if (m_fFireLevel > 0.0f)
        m_uFlags |= SYSTEM_FLAG_FIRE;
}

void SSystem::StartFire()
{
    int n = (int)((float)GetRandom() / 32768.0f * 10.0f + 1.0f);
    if (m_pUnit && m_pUnit->GetType() == UNIT_TYPE_TANKER)
        n += 3;
    AddFireLevel(n < 6 ? 0.02f : (n < 9 ? 0.04f : 0.08f));
}

void SSystem::SetUpdateRate(float rate)
{
    m_fUpdateInterval = 1.0f / rate;
    const float r = (float)GetRandom();
    const double now = Now();
    if (m_fUpdateInterval <= 10.0f)
        m_dLastUpdate = now - r * m_fUpdateInterval / 32767.0f;
    else
        m_dLastUpdate = now - (m_fUpdateInterval - r * 10.0f / 32767.0f);
}

bool SSystem::IsDue(double time) const
{
    return (m_uFlags & SYSTEM_FLAG_EVERY_STEP) || m_dLastUpdate + m_fUpdateInterval <= time;
}

void SSystem::AppendToChain(SSystem* system)
{
    ChainAppendAfter(this, &SSystem::m_pNext, system);
}

void SSystem::RemoveFromChain(SSystem* system)
{
    ChainRemoveAfter(this, &SSystem::m_pNext, system);
}

RVector3 SSystem::GetPosition() const
{
    return m_pSubObject ? m_pSubObject->GetWorldPosition() : RVector3();
}

bool SSystem::IsUnitRemote() const
{
    return m_pUnit && m_pUnit->IsRemote();
}

SUnit* SSystem::RefreshLocal()
{
    if (!m_pUnit && m_pSubObject)
        m_pSubObject->UpdateLocal();
    return m_pUnit;
}
