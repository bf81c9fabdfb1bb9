#include "world/SUnit.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/TChain.h"
#include "systems/SSystem.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cstring>

namespace {

void CopyName(char* dst, size_t size, const char* src)
{
    std::memset(dst, 0, size);
    if (src)
        std::strncpy(dst, src, size - 1);
}

void FatalSide()
{
    FatalError(-1, "nSide < 0 || nSide >= WORLD_SIDE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

SUnit::SUnit(uint32_t category, int32_t id, const char* name, const char* shortName)
    : m_uCategory(category)
{
    m_fCrewRating = 0.2f + 0.8f * (float)GetRandom() / 32767.0f;
    m_fAirTime = 129600.0f * (1.0f + (float)GetRandom() / 32767.0f);
    for (int i = 0; i < 16; ++i) {
        m_aMaskDistance[i] = 0.0f;
        m_aMaskTime[i] = -1.0f;
        m_aMaskTravelled[i] = 0.0f;
        m_aMaskHeight[i] = 0.0f;
    }
    CopyName(m_szName, sizeof(m_szName), name);
    CopyName(m_szShortName, sizeof(m_szShortName), shortName);
    m_nID = id;
    if (category == UNIT_CAT_VEHICLE || category == UNIT_CAT_PERSONNEL)
        m_pPhysicsObject = new SObject(this, name);
}

SUnit::SUnit(const SUnit& o)
    : m_uCategory(o.m_uCategory)
    , m_uType(o.m_uType)
    , m_nID(o.m_nID)
    , m_nScenarioNumber(o.m_nScenarioNumber)
    , m_nReserved(o.m_nReserved)
    , m_nDesignation(o.m_nDesignation)
    , m_uControlFlags(o.m_uControlFlags)
    , m_nDBID(o.m_nDBID)
    , m_uECMType(o.m_uECMType)
    , m_fECMGeneration(o.m_fECMGeneration)
    , m_uACMType(o.m_uACMType)
    , m_fACMGeneration(o.m_fACMGeneration)
    , m_vTranslate(o.m_vTranslate)
    , m_nCrewComplement(o.m_nCrewComplement)
    , m_nCrew(o.m_nCrew)
    , m_nSide(o.m_nSide)
    , m_uSystemCnt(o.m_uSystemCnt)
    , m_fMaxSpeed(o.m_fMaxSpeed)
    , m_fCurMaxSpeed(o.m_fCurMaxSpeed)
    , m_fMaxRange(o.m_fMaxRange)
    , m_fCurMaxRange(o.m_fCurMaxRange)
    , m_fAcceleration(o.m_fAcceleration)
    , m_fMaxYawRate(o.m_fMaxYawRate)
    , m_nArmorSide(o.m_nArmorSide)
    , m_nArmorDeck(o.m_nArmorDeck)
    , m_nArmorThird(o.m_nArmorThird)
    , m_nSizeClass(o.m_nSizeClass)
    , m_fRadarCrossSection(o.m_fRadarCrossSection)
    , m_fExposure(o.m_fExposure)
    , m_fExposureFactor(o.m_fExposureFactor)
    , m_fNoiseLevel(o.m_fNoiseLevel)
    , m_fSizeFigure(o.m_fSizeFigure)
    , m_vStation(o.m_vStation)
    , m_fIntegrity(o.m_fIntegrity)
    , m_fDamage(o.m_fDamage)
    , m_fDamage2(o.m_fDamage2)
    , m_fFireDamagePass(o.m_fFireDamagePass)
    , m_fDamageCapacity(o.m_fDamageCapacity)
    , m_fRecentDamage(o.m_fRecentDamage)
    , m_fRecentDamageTime(o.m_fRecentDamageTime)
    , m_bFireSpreads(o.m_bFireSpreads)
    , m_fHullCondition(o.m_fHullCondition)
    , m_fFireRate(o.m_fFireRate)
    , m_fGas(o.m_fGas)
    , m_fAir(o.m_fAir)
    , m_fAirTime(o.m_fAirTime)
    , m_fFloodWater(o.m_fFloodWater)
    , m_fEntryTime(o.m_fEntryTime)
    , m_fEntryInterval(o.m_fEntryInterval)
    , m_fESMIdentity(o.m_fESMIdentity)
    , m_fESMClass(o.m_fESMClass)
    , m_sKillerName(o.m_sKillerName)
    , m_nKillerAlignment(o.m_nKillerAlignment)
    , m_fLastHitTime(o.m_fLastHitTime)
    , m_fCrewRating(o.m_fCrewRating)
    , m_fReservedReal(o.m_fReservedReal)
    , m_bQuietRunning(o.m_bQuietRunning)
{
    // What the copy owns is made anew (body, systems); links to the world's
    // lists, the group and the AI stay empty until the copy is entered.
    std::memcpy(m_szName, o.m_szName, sizeof(m_szName));
    std::memcpy(m_szShortName, o.m_szShortName, sizeof(m_szShortName));
    std::memcpy(m_szClass, o.m_szClass, sizeof(m_szClass));
    std::memcpy(m_szOrigin, o.m_szOrigin, sizeof(m_szOrigin));
    std::memcpy(m_szModel, o.m_szModel, sizeof(m_szModel));
    std::memcpy(m_fTorpedoProtection, o.m_fTorpedoProtection, sizeof(m_fTorpedoProtection));
    std::memcpy(m_aMaskDistance, o.m_aMaskDistance, sizeof(m_aMaskDistance));
    std::memcpy(m_aMaskTime, o.m_aMaskTime, sizeof(m_aMaskTime));
    std::memcpy(m_aMaskTravelled, o.m_aMaskTravelled, sizeof(m_aMaskTravelled));
    std::memcpy(m_aMaskHeight, o.m_aMaskHeight, sizeof(m_aMaskHeight));
    m_pKiller = o.m_pKiller;
    if (o.m_pPhysicsObject) {
        m_pPhysicsObject = o.m_pPhysicsObject->Clone();
        m_pPhysicsObject->SetUnit(this);
    }
    if (!g_pWorld)
        return;
    auto cloneChain = [this](SSystem* first) {
        for (SSystem* s = first; s; s = s->GetNext())
            AddSystem(g_pWorld->CloneSystem(s, this));
    };
    if (o.m_pDamageControl)
        AddSystem(g_pWorld->CloneSystem(o.m_pDamageControl, this));
    cloneChain(o.m_pPropulsion);
    cloneChain(o.m_pBoilers);
    cloneChain(o.m_pManeuver);
    if (o.m_pPlot)
        AddSystem(g_pWorld->CloneSystem(o.m_pPlot, this));
    if (o.m_pBridge)
        AddSystem(g_pWorld->CloneSystem(o.m_pBridge, this));
    cloneChain(o.m_pRadios);
    cloneChain(o.m_pSensors);
    cloneChain(o.m_pCompartments);
    cloneChain(o.m_pDecks);
    cloneChain(o.m_pAmmoStores);
    cloneChain(o.m_pWeapons);
    cloneChain(o.m_pDirectors);
}

SUnit* SUnit::Clone()
{
    return new SUnit(*this);
}

SUnit::~SUnit()
{
    while (m_nFullPhysicsLocks > 0)
        LockFullPhysics(false);
    if (m_pPhysicsObject) {
        m_pPhysicsObject->DeleteParticleObjects();
        m_pPhysicsObject->DetachChildren();
        delete m_pPhysicsObject;
        m_pPhysicsObject = nullptr;
    }
    SSystem* chains[] = { m_pPropulsion, m_pFuelStores, m_pManeuver, m_pRadios, m_pSensors, m_pAmmoStores,
        m_pWeapons, m_pCompartments, m_pDecks, m_pBoilers, m_pDirectors };
    for (SSystem* c : chains)
        SSystem::DeleteChain(c);
    // A replaced bridge is no longer in any chain; the single slots hold one each.
    delete m_pDamageControl;
    delete m_pPlot;
    delete m_pBridge;
    delete m_pAIObject;
    if (m_pLaunchData && m_pfnFreeLaunchData)
        m_pfnFreeLaunchData(m_pLaunchData);
    if (IsNetworkStarted())
        g_pNetwork->RemoveUnit(this);
}

bool SUnit::Initialize()
{
    SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    if (m_pPhysicsObject)
        m_pPhysicsObject->ComputeInertia();
    return true;
}

bool SUnit::LoadModel(const char*)
{
    return false;
}

void SUnit::UpdateSystems(float) { }
void SUnit::UpdateWeapons(float) { }

void SUnit::Step()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->Update(false);
}

void SUnit::UpdateBody()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->UpdateNow();
}

void SUnit::UpdateAI(float dt)
{
    if (m_pAIObject)
        m_pAIObject->Update(dt);
}

void SUnit::ProcessWeaponLaunches() { }

float SUnit::CheckCollision(SUnit* other)
{
    SObject* a = m_pPhysicsObject;
    SObject* b = other ? other->m_pPhysicsObject : nullptr;
    if (!a || !b)
        return 1e30f;
    const float d2 = (float)(a->GetLocalPosition() - b->GetLocalPosition()).LengthSquared();
    a->CheckCollision(b);
    return d2;
}

void SUnit::SetDepthHold(float height, bool bFullRate)
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->SetDepthHold(height, bFullRate);
}

void SUnit::ClearDepthHold()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->ClearDepthHold();
}

namespace {

// What a unit has come to, for the world's event queue to deliver in the
// next frame.
void PostUnitEvent(SUnit* unit, uint32_t kind, void* other = nullptr)
{
    SWorldEvent e;
    e.m_nKind = kind;
    e.m_pSubject = unit;
    e.m_pOther = other;
    if (g_pWorld)
        g_pWorld->PostEvent(e);
}

} // namespace

void SUnit::HandleEvent(void* sender, uint32_t id, intptr_t data)
{
    switch (id) {
    case EVENT_UNIT_COLLISION:
        PostUnitEvent(this, WORLD_EVENT_UNIT_COLLISION, sender != this ? sender : nullptr);
        break;
    case EVENT_UNIT_SEA_FLOOR:
        OnSeaFloorContact();
        break;
    case EVENT_UNIT_GROUND:
        OnGroundCollision();
        break;
    default:
        (void)data;
        break;
    }
}

void SUnit::SendToAI(void* sender, uint32_t id, intptr_t data)
{
    if (m_pAIObject)
        m_pAIObject->OnMessage((intptr_t)sender, id, data);
}

void SUnit::SendToCommander(void* sender, uint32_t id, intptr_t data)
{
    if (AIObject* c = GetCommander())
        c->OnMessage((intptr_t)sender, id, data);
}

void SUnit::UpdateCondition(float) { }

void SUnit::OnSeaFloorContact()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->SetFlags(OBJ_FLAG_GROUND_CONTACT);
    PostUnitEvent(this, WORLD_EVENT_AGROUND);
}

void SUnit::OnGroundCollision()
{
    PostUnitEvent(this, WORLD_EVENT_GROUND_COLLISION);
}

void SUnit::OnCrash()
{
    PostUnitEvent(this, WORLD_EVENT_CRASH);
}

void SUnit::ForgetUnit(SUnit* gone)
{
    // No contact of the own plot may outlive the unit it names.
    if (m_pPlot)
        m_pPlot->RemoveContactForUnit(gone);
    if (m_pKiller == gone) {
        m_pKiller = nullptr;
        m_sKillerName = gone->GetName();
        m_nKillerAlignment = gone->GetAlignment();
    }
    if (m_pPhysicsObject)
        m_pPhysicsObject->ForgetContact(gone);
}

SSensor* SUnit::CreateSonar()
{
    return nullptr;
}

float SUnit::GetRadarCrossSection(const RVector3&)
{
    return m_fRadarCrossSection;
}

int SUnit::GetRadarCrossSectionBand(const RVector3&)
{
    return 0;
}

float SUnit::GetExtraSignature()
{
    return 0.0f;
}

void SUnit::ComputeExposure() { }

float SUnit::GetExposure()
{
    return m_fExposure;
}

float SUnit::GetAspectExposure(const RVector3&)
{
    return m_fExposure * m_fExposureFactor;
}

bool SUnit::IsHookA()
{
    return false;
}
bool SUnit::IsHookB()
{
    return false;
}
bool SUnit::IsHookC()
{
    return false;
}
void SUnit::OnHook() { }
float SUnit::GetHookValueA()
{
    return 0.0f;
}
float SUnit::GetHookValueB()
{
    return 0.0f;
}
bool SUnit::IsHookD()
{
    return false;
}

void SUnit::SetQuietRunning(bool b)
{
    m_bQuietRunning = b;
}

int SUnit::Load(PFile*)
{
    return 0;
}

int SUnit::Store(PFile*)
{
    return 0;
}

void SUnit::SetPhysicsObject(SObject* body)
{
    m_pPhysicsObject = body;
    if (body)
        body->SetUnit(this);
}

AIObject* SUnit::GetCommander() const
{
    return m_pAIObject ? m_pAIObject->m_pCmdr : nullptr;
}

int32_t SUnit::GetAlignment() const
{
    if (m_nSide < 0 || m_nSide >= WORLD_SIDE_MAX)
        FatalSide();
    return g_aSideInfo[m_nSide].nAlignment;
}

int32_t SUnit::GetFriendlyAlignment() const
{
    if (m_nSide < 0 || m_nSide >= WORLD_SIDE_MAX)
        FatalSide();
    return g_aSideInfo[m_nSide].nFriendlyAlignment;
}

void SUnit::SetSide(int32_t side)
{
    m_nSide = side;
    const int32_t a = GetAlignment();
    for (SSystem* s = m_pSensors; s; s = s->GetNext())
        s->SetAlignment(a);
}

void SUnit::SetHumanControlled(bool bHuman)
{
    if (bHuman == IsHumanControlled())
        return;
    if (bHuman) {
        if (g_pWorld)
            if (SUnit* other = g_pWorld->GetPlayerUnit())
                other->SetHumanControlled(false);
        m_uControlFlags |= UNIT_CTRL_HUMAN;
        if (m_pGroup) {
            SUnitGroup* top = m_pGroup->GetTopGroup();
            top->SetFlags(GROUP_FLAG_PLAYER);
            if (g_pWorld)
                g_pWorld->SetLocalCommandGroup(top);
        }
    } else {
        m_uControlFlags &= ~UNIT_CTRL_HUMAN;
        if (m_pGroup)
            m_pGroup->GetTopGroup()->ClearFlags(GROUP_FLAG_PLAYER);
        if (g_pWorld)
            g_pWorld->SetLocalCommandGroup(nullptr);
    }
}

void SUnit::SetStation(const RVector3& v)
{
    m_vStation = v;
    if (m_pGroup)
        m_pGroup->SetDirty();
}

void SUnit::AddSystem(SSystem* system)
{
    if (!system)
        return;
    auto append = [system](SSystem*& head) {
        if (head)
            head->AppendToChain(system);
        else {
            head = system;
            system->SetNext(nullptr);
        }
    };
    switch (system->GetCategory()) {
    case SYSTEM_CAT_PROPULSION:
        append(system->GetType() == 14    ? m_pBoilers
                : system->GetType() == 15 ? m_pFuelStores
                                          : m_pPropulsion);
        break;
    case SYSTEM_CAT_MANEUVER:
        append(m_pManeuver);
        break;
    case SYSTEM_CAT_SENSOR:
        append(m_pSensors);
        if (system->GetType() == 21)
            m_pLookout = system;
        break;
    case SYSTEM_CAT_WEAPON:
        append(m_pWeapons);
        break;
    case SYSTEM_CAT_DIRECTOR:
        append(m_pDirectors);
        break;
    case SYSTEM_CAT_AMMO:
        append(m_pAmmoStores);
        break;
    case SYSTEM_CAT_COMM:
        append(m_pRadios);
        break;
    case SYSTEM_CAT_HULL:
        if (system->GetType() == 49) {
            // The replaced bridge is not owned by any chain any more.
            delete m_pBridge;
            m_pBridge = system;
        } else if (system->GetType() == 50) {
            append(m_pCompartments);
        } else if (system->GetType() == 51 || system->GetType() == 52) {
            append(m_pDecks);
        } else {
            delete system;
        }
        break;
    case SYSTEM_CAT_DAMAGECTRL:
        delete m_pDamageControl;
        m_pDamageControl = system;
        break;
    case SYSTEM_CAT_PLOT:
        delete m_pPlot;
        m_pPlot = (SPlot*)system;
        break;
    default:
        delete system;
        break;
    }
}

SSystem* SUnit::FindSystem(uint16_t number) const
{
    SSystem* const chains[]
        = { m_pPropulsion, m_pFuelStores, m_pManeuver, m_pRadios, m_pSensors, m_pDamageControl, m_pPlot,
              m_pBridge, m_pAmmoStores, m_pWeapons, m_pDirectors, m_pCompartments, m_pDecks, m_pBoilers };
    for (int i = 0; i < (int)(sizeof(chains) / sizeof(chains[0])); ++i) {
        const bool single = i == 5 || i == 6 || i == 7;
        for (SSystem* s = chains[i]; s; s = single ? nullptr : s->GetNext())
            if (s->GetNumber() == number)
                return s;
    }
    return nullptr;
}

void SUnit::AppendAlignSibling(SUnit* unit)
{
    ChainAppendAfter(this, &SUnit::m_pAlignSibling, unit);
}

void SUnit::RemoveAlignSibling(SUnit* unit)
{
    ChainRemoveAfter(this, &SUnit::m_pAlignSibling, unit);
}

SPlot* SUnit::GetPlot() const
{
    if (m_uControlFlags & UNIT_CTRL_OWN_PLOT)
        return m_pPlot;
    if (g_pWorld)
        if (SPlot* p = g_pWorld->GetAlignedPlot(GetAlignment()))
            return p;
    if (m_pGroup)
        return m_pGroup->GetTopGroup()->GetPlot();
    return m_pPlot;
}

float SUnit::GetMaxSensorRange() const
{
    // Sensor ranges come from the sensor classes; a unit without sensors sees
    // nothing beyond its plot's reports.
    return 0.0f;
}

void SUnit::SetKiller(SUnit* killer)
{
    m_pKiller = killer;
    m_sKillerName = "";
    m_nKillerAlignment = -1;
}

void SUnit::SetFullPhysics(uint32_t mode)
{
    m_uControlFlags = (m_uControlFlags & ~UNIT_CTRL_PHYSICS_MASK) | (mode & UNIT_CTRL_PHYSICS_MASK);
}

void SUnit::LockFullPhysics(bool bLock)
{
    if (bLock)
        ++m_nFullPhysicsLocks;
    else if (m_nFullPhysicsLocks > 0)
        --m_nFullPhysicsLocks;
}

void SUnit::UpdateLocal()
{
    if (m_pPhysicsObject)
        m_pPhysicsObject->UpdateLocal();
    // The own plot's estimates and reports move with the origin too.
    if (m_pPlot)
        m_pPlot->UpdateLocal();
}
