#include "world/SUnit.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/TChain.h"
#include "systems/SCommunication.h"
#include "systems/SDamageControl.h"
#include "systems/SLaunchData.h"
#include "systems/SPropulsion.h"
#include "systems/SSensorSonar.h"
#include "systems/SWeapon.h"
#include "systems/SWeaponDirector.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitChains.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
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
    NoteIdChanged();
    if (category == UNIT_CAT_VEHICLE || category == UNIT_CAT_PERSONNEL)
        m_pPhysicsObject = new SObject(this, name);
}

uint32_t SUnit::s_uIdChanges = 0;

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
        if (m_szModel[0])
            LinkModel(LoadModelObject(m_szModel));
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
    SWorld::NoteHearersChanged();
    delete m_pLaunchData;
    delete m_pAircraftLocations;
    if (IsNetworkStarted())
        g_pNetwork->RemoveUnit(this);
}

bool SUnit::Initialize()
{
    SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    if (m_pPropulsion)
        static_cast<SPropulsion*>(m_pPropulsion)->ComputeFuelUse();
    if (m_uCategory == UNIT_CAT_SHIP)
        for (int32_t n : { 4, 5 })
            if (SWeaponDirector* d = FindDirector(n))
                d->Start();
    if (m_pPhysicsObject)
        m_pPhysicsObject->ComputeInertia();
    ComputeFloodWater();
    ComputeSizeAndCapacity();
    if (m_pDamageControl)
        static_cast<SDamageControl*>(m_pDamageControl)->InitializeRepairs();
    if (m_fNoiseLevel == 0.0f)
        ComputeNoiseLevel();
    if (m_fSizeFigure == 0.0f)
        ComputeSizeFigure();
    return true;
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

SSensor* SUnit::CreateSonar()
{
    return new SSensorSonar();
}

float SUnit::GetExtraSignature()
{
    return 0.0f;
}

float SUnit::GetExposure()
{
    return m_fExposure;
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
void SUnit::AddWeaponsToList(AIWeaponList&, SUnit*) { }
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

void SUnit::GetGeoPosition(SGeoPosition& out, bool refresh)
{
    if (m_pPhysicsObject != nullptr)
        m_pPhysicsObject->GetGeoPosition(out, refresh);
}

void SUnit::SetPhysicsObject(SObject* body)
{
    m_pPhysicsObject = body;
    if (body)
        body->SetUnit(this);
    // The unit is now where its new body is.
    SUnitIndex::NoteMoved();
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
    // Damage control learns of the systems it may repair.
    auto enrol = [this, system]() {
        if (m_pDamageControl)
            static_cast<SDamageControl*>(m_pDamageControl)->AddSystem(system);
    };
    switch (system->GetCategory()) {
    case SYSTEM_CAT_PROPULSION:
        if (system->GetType() == 14)
            append(m_pBoilers);
        else if (system->GetType() == 15)
            append(m_pFuelStores);
        else {
            append(m_pPropulsion);
            enrol();
        }
        break;
    case SYSTEM_CAT_MANEUVER:
        append(m_pManeuver);
        enrol();
        break;
    case SYSTEM_CAT_SENSOR:
        append(m_pSensors);
        enrol();
        if (system->GetType() == SENSOR_TYPE_LOOKOUT) {
            m_pLookout = system;
            if (m_uCategory == UNIT_CAT_SUBMARINE)
                UpdatePlotSharing();
        }
        break;
    case SYSTEM_CAT_WEAPON:
        append(m_pWeapons);
        enrol();
        break;
    case SYSTEM_CAT_DIRECTOR:
        append(m_pDirectors);
        enrol();
        break;
    case SYSTEM_CAT_AMMO:
        append(m_pAmmoStores);
        break;
    case SYSTEM_CAT_COMM:
        append(m_pRadios);
        enrol();
        break;
    case SYSTEM_CAT_HULL:
        if (system->GetType() == 49) {
            // The replaced bridge is not owned by any chain any more; it
            // stays enrolled with damage control, which never owns systems.
            DiscardSystem(m_pBridge);
            m_pBridge = system;
            enrol();
        } else if (system->GetType() == 50) {
            append(m_pCompartments);
            enrol();
        } else if (system->GetType() == 51 || system->GetType() == 52) {
            append(m_pDecks);
            enrol();
        } else {
            DiscardSystem(system);
        }
        break;
    case SYSTEM_CAT_DAMAGECTRL:
        DiscardSystem(m_pDamageControl);
        m_pDamageControl = system;
        break;
    case SYSTEM_CAT_PLOT:
        DiscardSystem(m_pPlot);
        m_pPlot = (SPlot*)system;
        break;
    default:
        DiscardSystem(system);
        break;
    }
}

void SUnit::DiscardSystem(SSystem* system)
{
    if (!system)
        return;
    // Its sub-object leaves the body's child list before it goes.
    SObjectBase* sub = system->GetSubObject();
    if (sub && m_pPhysicsObject && ChainUnlink(&m_pPhysicsObject->m_pChildren, &SObjectBase::m_pSibling, sub))
        sub->m_pParent = nullptr;
    delete system;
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
    SWorld::NoteHearersChanged();
}

void SUnit::RemoveAlignSibling(SUnit* unit)
{
    ChainRemoveAfter(this, &SUnit::m_pAlignSibling, unit);
    SWorld::NoteHearersChanged();
}

void SUnit::SetAIObject(AIObject* ai)
{
    m_pAIObject = ai;
    SWorld::NoteHearersChanged();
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

void SUnit::SetKiller(SUnit* killer)
{
    m_pKiller = killer;
    m_sKillerName = "";
    m_nKillerAlignment = -1;
}

SSystem* SUnit::FindSystemNearPoint(const RVector3& point, SSystem* chain, float* bestDistanceSquared)
{
    if (!chain) {
        // Every chain with one best distance: the nearest over all of them.
        float best = 1e10f;
        SSystem* found = nullptr;
        SSystem* const chains[] = { m_pPropulsion, m_pManeuver, m_pBridge, m_pSensors, m_pAmmoStores,
            m_pWeapons, m_pBoilers, m_pDirectors, m_pCompartments, m_pDecks };
        for (int i = 0; i < (int)(sizeof(chains) / sizeof(chains[0])); ++i) {
            // The bridge is a single system: its chain link is not followed.
            if (i == 2) {
                if (m_pBridge && m_pBridge->GetSubObject()) {
                    const RVector3 p = m_pBridge->GetSubObject()->GetLocalPosition();
                    const float d2 = (float)(p - point).LengthSquared();
                    if (!(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) && d2 < best) {
                        best = d2;
                        found = m_pBridge;
                    }
                }
                continue;
            }
            if (SSystem* s = FindSystemNearPoint(point, chains[i], &best))
                found = s;
        }
        if (bestDistanceSquared)
            *bestDistanceSquared = best;
        return found;
    }
    float best = bestDistanceSquared ? *bestDistanceSquared : 1e10f;
    SSystem* found = nullptr;
    for (SSystem* s = chain; s; s = s->GetNext()) {
        SObject* p = s->GetSubObject();
        if (!p)
            FatalError(-1, "p->GetPhysicsObject() == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        const RVector3& v = p->GetLocalPosition();
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
            continue;
        const float d2 = (float)(v - point).LengthSquared();
        if (d2 < best) {
            best = d2;
            found = s;
        }
    }
    if (bestDistanceSquared)
        *bestDistanceSquared = best;
    return found;
}

SSystem* SUnit::FindSystemNearObject(SObject* object)
{
    if (!object || !m_pPhysicsObject)
        return nullptr;
    RVector3 d = object->GetWorldPosition() - m_pPhysicsObject->GetWorldPosition();
    d *= m_pPhysicsObject->GetInverseOrientation(false);
    return FindSystemNearPoint(d);
}

void SUnit::AttachParticleObject(SObject* object)
{
    if (m_pPhysicsObject && object)
        m_pPhysicsObject->AddParticleObject(object);
}

void SUnit::DetachParticleObject(SObject* object)
{
    if (m_pPhysicsObject && object)
        m_pPhysicsObject->RemoveParticleObject(object);
}

float SUnit::GetSnorkelDepth() const
{
    return m_pPhysicsObject ? m_pPhysicsObject->m_fMinSubmergedDepth + 1.5f : 1.5f;
}

void SUnit::SetSnorkel(bool bOn)
{
    const SPropulsion* p = static_cast<const SPropulsion*>(m_pPropulsion);
    if (bOn && p && (p->GetFlags() & SYSTEM_FLAG_SNORKEL) && p->m_fSnorkelCondition > 0.2f)
        m_uControlFlags |= UNIT_CTRL_SNORKEL;
    else
        m_uControlFlags &= ~UNIT_CTRL_SNORKEL;
}

bool SUnit::IsSnorkelHeadUp() const
{
    return IsSnorkeling() && m_pPhysicsObject
        && m_pPhysicsObject->GetLocalPosition().y >= -(m_pPhysicsObject->m_fMinSubmergedDepth + 1.5f);
}

void SUnit::SetLookoutsUp(bool bUp)
{
    if (m_uCategory != UNIT_CAT_SUBMARINE)
        return;
    const SSensor* lookout = static_cast<const SSensor*>(m_pLookout);
    if (bUp && lookout && lookout->m_fRaiseFraction > 0.99f)
        m_uControlFlags |= UNIT_CTRL_LOOKOUTS_UP;
    else
        m_uControlFlags &= ~UNIT_CTRL_LOOKOUTS_UP;
    UpdatePlotSharing();
}

float SUnit::GetPeriscopeDepth() const
{
    if (m_uCategory != UNIT_CAT_SUBMARINE || !m_pPhysicsObject)
        return 0.0f;
    return (m_pPhysicsObject->m_fMinSubmergedDepth + m_pPhysicsObject->GetMaxPeriscopeDepth()) * 0.5f;
}

float SUnit::GetThrottle() const
{
    return m_pPropulsion ? static_cast<const SPropulsion*>(m_pPropulsion)->GetThrottle() : 0.0f;
}

void SUnit::SetThrottle(float throttle)
{
    SPropulsion* p = static_cast<SPropulsion*>(m_pPropulsion);
    if (!p || m_fIntegrity == 0.0f || p->GetThrottle() == throttle)
        return;
    p->SetThrottle(throttle);
}

float SUnit::GetBatteryCharge() const
{
    const SPropulsion* p = static_cast<const SPropulsion*>(m_pPropulsion);
    return p ? p->GetBatteryCharge() : 0.0f;
}

float SUnit::GetMaxSensorRange() const
{
    float best = 0.0f;
    ForEachInChain<SSensor>(m_pSensors, [&best](SSensor* s) { best = std::max(best, s->GetMaxRange()); });
    return best;
}

void SUnit::SetSensorsOn(uint32_t type, bool bOn)
{
    for (SSystem* s = m_pSensors; s; s = s->GetNext())
        if (s->GetType() == type) {
            if (bOn)
                s->SetFlags(SYSTEM_FLAG_ON);
            else
                s->ClearFlags(SYSTEM_FLAG_ON);
        }
}

bool SUnit::IsSensorOn(uint32_t type) const
{
    for (SSystem* s = m_pSensors; s; s = s->GetNext())
        if (s->GetType() == type && (s->GetFlags() & SYSTEM_FLAG_ON))
            return true;
    return false;
}

bool SUnit::IsActiveSonarTransmitting() const
{
    const uint32_t all = SENSOR_FLAG_TRANSMITTING | SYSTEM_FLAG_ON | SYSTEM_FLAG_OPERATIONAL;
    for (SSystem* s = m_pSensors; s; s = s->GetNext())
        if (s->GetType() == SENSOR_TYPE_SONAR && (s->GetFlags() & all) == all)
            return true;
    return false;
}

bool SUnit::HasTransmittedRecently() const
{
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    for (SSystem* s = m_pRadios; s; s = s->GetNext())
        if (s->GetType() == COMM_TYPE_RADIO && now - static_cast<SCommunication*>(s)->m_fLastSendTime < 60.0f)
            return true;
    return false;
}

bool SUnit::HasFiredGunsRecently() const
{
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    for (SSystem* s = m_pWeapons; s; s = s->GetNext())
        if (s->GetType() == 31 && now - static_cast<SWeapon*>(s)->m_fLastFireTime < 15.0f)
            return true;
    return false;
}

void SUnit::SwitchAllSystemsOff()
{
    ForEachUnitSystem(this, [](SSystem* s) { s->ClearFlags(SYSTEM_FLAG_OPERATIONAL); });
}

void SUnit::SetOwnPlot(bool bOwn)
{
    if (m_uControlFlags & UNIT_CTRL_OWN_PLOT_FORCED)
        bOwn = true;
    if (bOwn == ((m_uControlFlags & UNIT_CTRL_OWN_PLOT) != 0))
        return;
    if (bOwn)
        m_uControlFlags |= UNIT_CTRL_OWN_PLOT;
    else
        m_uControlFlags &= ~UNIT_CTRL_OWN_PLOT;
    SPlot* shared = g_pWorld ? g_pWorld->GetAlignedPlot(GetAlignment()) : nullptr;
    if (!shared && m_pGroup)
        shared = m_pGroup->GetTopGroup()->GetPlot();
    // The picture carries over: to the own plot the shared one is merged in,
    // back the own one is merged into the shared one.
    if (m_pPlot && shared) {
        if (bOwn)
            m_pPlot->MergePlot(shared, false);
        else
            shared->MergePlot(m_pPlot, true);
    }
    SWorld::SendToTopHandler(this, EVENT_UNIT_PLOT_SWITCHED, (intptr_t)GetPlot());
    SendToAI(this, EVENT_UNIT_PLOT_SWITCHED, (intptr_t)GetPlot());
}

void SUnit::UpdatePlotSharing()
{
    if (m_uCategory != UNIT_CAT_SUBMARINE || !m_pPhysicsObject)
        return;
    SetOwnPlot(m_pPhysicsObject->IsSubmerged() && !SUnitGroup::IsUnitAtPeriscopeDepth(this));
}

int RollDice(int n)
{
    return 1 + (int)std::floor((float)GetRandom() / 32768.0f * (float)n);
}

void DeleteSystemChain(SSystem* first)
{
    SSystem::DeleteChain(first);
}
