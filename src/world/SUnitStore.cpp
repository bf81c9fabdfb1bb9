// The unit's object-store record "UNIT": a fixed header, then the unit's own
// block with the body's, every system's and the AI's blocks nested in it.
// The same block carries a unit's state to the peers of a network game, so
// the reader takes nothing on trust: every count is bounded by its table and
// by the bytes left, and a damaged block is refused, never half-believed.

#include "world/SUnit.h"

#include "ai/AIFactory.h"
#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "systems/SPropulsion.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitChains.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstring>

namespace {

// Half the circumference of the game's sphere, metres, and a height no unit
// reaches above or below the sea.
const float c_fWorldReach = 2.1e7f;
const float c_fHeightReach = 1.0e6f;

float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

int ReadFloat(PFile* file, float* v)
{
    const int n = ReadBigEndian(file, v);
    *v = Finite(*v);
    return n;
}

// A unit the link names: among the delayed entries while the unit itself
// waits to enter, else among the present units.
SUnit* FindLinkedUnit(int32_t id, bool delayed)
{
    if (!g_pWorld || id == 0)
        return nullptr;
    return delayed ? g_pWorld->FindDelayedUnit(id) : g_pWorld->FindUnit(id);
}

SUnitGroup* FindLinkedGroup(int32_t id, bool delayed)
{
    if (!g_pWorld || id == 0)
        return nullptr;
    return delayed ? g_pWorld->FindDelayedGroup(id) : g_pWorld->FindGroup(id);
}

void CheckSignature(uint32_t sig)
{
    if (sig != SUnitSignature)
        FatalError(-1, "sig != SUnitSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

bool SUnit::CanFile(const SSystem* s) const
{
    switch (s->GetCategory()) {
    case SYSTEM_CAT_PROPULSION:
    case SYSTEM_CAT_MANEUVER:
    case SYSTEM_CAT_SENSOR:
    case SYSTEM_CAT_WEAPON:
    case SYSTEM_CAT_DIRECTOR:
    case SYSTEM_CAT_AMMO:
    case SYSTEM_CAT_COMM:
        return true;
    case SYSTEM_CAT_HULL:
        return s->GetType() == 49 ? !m_pBridge : (s->GetType() >= 50 && s->GetType() <= 52);
    case SYSTEM_CAT_DAMAGECTRL:
        return !m_pDamageControl;
    case SYSTEM_CAT_PLOT:
        return !m_pPlot;
    default:
        return false;
    }
}

int SUnit::StoreSystemList(SSystem* first, PFile* file, int* size, uint32_t* count)
{
    int n = 0;
    for (SSystem* s = first; s; s = s->GetNext()) {
        ++*count;
        n += WriteBigEndian32(file, s->GetType());
        n += s->Store(file);
    }
    *size += n;
    return n;
}

int SUnit::Store(PFile* file)
{
    int n = WriteBigEndian32(file, m_uCategory);
    n += WriteBigEndian32(file, m_uType);
    n += WriteStateChars(file, m_szName, sizeof(m_szName));
    n += WriteStateChars(file, m_szShortName, sizeof(m_szShortName));
    n += WriteStateChars(file, m_szClass, sizeof(m_szClass));
    n += WriteStateChars(file, m_szOrigin, sizeof(m_szOrigin));
    n += WriteStateChars(file, m_szModel, sizeof(m_szModel));
    n += WriteBigEndian32(file, m_nID);
    n += WriteBigEndian32(file, m_nScenarioNumber);
    n += WriteBigEndian32(file, m_nReserved);
    n += WriteBigEndian32(file, m_nDBID);
    const uint16_t designation = (uint16_t)m_nDesignation;
    n += WriteBigEndian16(file, &designation);
    n += WriteStateByte(file, (uint8_t)m_nSide);
    n += WriteBigEndian32(file, m_uControlFlags);
    n += WriteBigEndian32(file, m_nCrewComplement);
    n += WriteBigEndian32(file, m_nCrew);
    const float* const floatsA[] = { &m_fCrewRating, &m_fMaxSpeed, &m_fMaxRange, &m_fCurMaxSpeed,
        &m_fCurMaxRange, &m_fAcceleration, &m_fMaxYawRate };
    for (const float* f : floatsA)
        n += WriteBigEndian32(file, f);
    n += WriteBigEndian32(file, m_nArmorSide);
    n += WriteBigEndian32(file, m_nArmorDeck);
    n += WriteBigEndian32(file, m_nArmorThird);
    for (const float& f : m_fTorpedoProtection)
        n += WriteBigEndian32(file, &f);
    n += WriteStateByte(file, (uint8_t)m_nSizeClass);
    n += WriteBigEndian32(file, &m_fRadarCrossSection);
    n += WriteBigEndian32(file, &m_fExposure);
    n += WriteBigEndian32(file, &m_fExposureFactor);
    const uint16_t ecm = (uint16_t)(int)(m_fECMGeneration * 10.0f);
    n += WriteBigEndian16(file, &ecm);
    n += WriteBigEndian32(file, m_uECMType);
    const uint16_t acm = (uint16_t)(int)(m_fACMGeneration * 10.0f);
    n += WriteBigEndian16(file, &acm);
    n += WriteBigEndian32(file, m_uACMType);
    const float* const floatsB[]
        = { &m_fNoiseLevel, &m_fSizeFigure, &m_fESMIdentity, &m_fESMClass, &m_fEntryTime, &m_fEntryInterval };
    for (const float* f : floatsB)
        n += WriteBigEndian32(file, f);
    n += WriteBigEndian32(file, m_pAlignSibling ? m_pAlignSibling->GetID() : 0);
    n += WriteBigEndian32(file, (uint32_t)(m_pGroup ? m_pGroup->GetID() : 0));
    n += WriteBigEndian32(file, m_pSibling ? m_pSibling->GetID() : 0);
    n += WriteVector(file, m_vStation);
    const float* const floatsC[]
        = { &m_fIntegrity, &m_fDamage, &m_fDamage2, &m_fFireDamagePass, &m_fRecentDamage,
              &m_fRecentDamageTime, &m_fGas, &m_fAir, &m_fAirTime, &m_fLastHitTime, &m_fReservedReal };
    for (const float* f : floatsC)
        n += WriteBigEndian32(file, f);
    n += WriteBigEndian32(file, m_pKiller ? m_pKiller->GetID() : 0);
    n += m_sKillerName.Write(*file);
    n += WriteStateByte(file, (uint8_t)m_nKillerAlignment);
    if (m_pPhysicsObject)
        n += m_pPhysicsObject->Store(file);
    n += WriteBigEndian32(file, m_uSystemCnt);
    uint32_t written = 0;
    // The single systems are stored alone, whatever their link holds.
    auto storeOne = [&](SSystem* one) {
        if (!one)
            return;
        ++written;
        n += WriteBigEndian32(file, one->GetType());
        n += one->Store(file);
    };
    storeOne(m_pDamageControl);
    StoreSystemList(m_pFuelStores, file, &n, &written);
    StoreSystemList(m_pPropulsion, file, &n, &written);
    StoreSystemList(m_pManeuver, file, &n, &written);
    storeOne(m_pPlot);
    storeOne(m_pBridge);
    SSystem* const rest[] = { m_pRadios, m_pSensors, m_pAmmoStores, m_pWeapons, m_pDirectors, m_pCompartments,
        m_pDecks, m_pBoilers };
    for (SSystem* c : rest)
        StoreSystemList(c, file, &n, &written);
    if (written != m_uSystemCnt)
        FatalError(-1, "nTmpSysCnt != nSysCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    n += WriteBigEndian32(file, m_pAIObject ? 1u : 0u);
    if (m_pAIObject)
        n += m_pAIObject->Save(file);
    n += WriteStateByte(file, m_pAircraftLocations ? 1 : 0);
    return WriteStateSize(file, n);
}

int SUnit::LoadBlock(PFile* file)
{
    uint32_t category = 0;
    int n = ReadBigEndian(file, &category);
    n += ReadBigEndian(file, &m_uType);
    // The block belongs to a unit of the category it was made for.
    if (category != m_uCategory || (m_uType & UNIT_CAT_MASK) != m_uCategory)
        STATE_READ_FAULT(file, "unit block of another category");
    n += ReadStateChars(file, m_szName, sizeof(m_szName));
    n += ReadStateChars(file, m_szShortName, sizeof(m_szShortName));
    n += ReadStateChars(file, m_szClass, sizeof(m_szClass));
    n += ReadStateChars(file, m_szOrigin, sizeof(m_szOrigin));
    n += ReadStateChars(file, m_szModel, sizeof(m_szModel));
    n += ReadBigEndian(file, &m_nID);
    NoteIdChanged();
    n += ReadBigEndian(file, &m_nScenarioNumber);
    n += ReadBigEndian(file, &m_nReserved);
    n += ReadBigEndian(file, &m_nDBID);
    uint16_t designation = 0;
    n += ReadBigEndian16(file, &designation);
    m_nDesignation = designation;
    uint8_t side = 0;
    n += ReadStateByte(file, &side);
    if (side >= WORLD_SIDE_MAX)
        STATE_READ_FAULT(file, "side beyond the side table");
    else
        m_nSide = side;
    n += ReadBigEndian(file, &m_uControlFlags);
    n += ReadBigEndian(file, &m_nCrewComplement);
    n += ReadBigEndian(file, &m_nCrew);
    float* const floatsA[] = { &m_fCrewRating, &m_fMaxSpeed, &m_fMaxRange, &m_fCurMaxSpeed, &m_fCurMaxRange,
        &m_fAcceleration, &m_fMaxYawRate };
    for (float* f : floatsA)
        n += ReadFloat(file, f);
    n += ReadBigEndian(file, &m_nArmorSide);
    n += ReadBigEndian(file, &m_nArmorDeck);
    n += ReadBigEndian(file, &m_nArmorThird);
    for (float& f : m_fTorpedoProtection)
        n += ReadFloat(file, &f);
    uint8_t sizeClass = 0;
    n += ReadStateByte(file, &sizeClass);
    m_nSizeClass = sizeClass;
    n += ReadFloat(file, &m_fRadarCrossSection);
    n += ReadFloat(file, &m_fExposure);
    n += ReadFloat(file, &m_fExposureFactor);
    uint16_t gen = 0;
    n += ReadBigEndian16(file, &gen);
    m_fECMGeneration = (float)gen * 0.1f;
    n += ReadBigEndian(file, &m_uECMType);
    n += ReadBigEndian16(file, &gen);
    m_fACMGeneration = (float)gen * 0.1f;
    n += ReadBigEndian(file, &m_uACMType);
    float* const floatsB[]
        = { &m_fNoiseLevel, &m_fSizeFigure, &m_fESMIdentity, &m_fESMClass, &m_fEntryTime, &m_fEntryInterval };
    for (float* f : floatsB)
        n += ReadFloat(file, f);
    // Links are ids; one that names nothing means the block is not of this world.
    const bool delayed = m_fEntryTime > 0.0f;
    int32_t alignId = 0;
    int32_t groupId = 0;
    int32_t siblingId = 0;
    n += ReadBigEndian(file, &alignId);
    n += ReadBigEndian(file, &groupId);
    n += ReadBigEndian(file, &siblingId);
    m_pAlignSibling = FindLinkedUnit(alignId, delayed);
    m_pGroup = FindLinkedGroup(groupId, delayed);
    m_pSibling = FindLinkedUnit(siblingId, delayed);
    if (alignId && !m_pAlignSibling)
        STATE_READ_FAULT(file, "n && ! m_pAlignSibling");
    if (groupId && !m_pGroup)
        STATE_READ_FAULT(file, "n && ! m_pGroup");
    if (siblingId && !m_pSibling)
        STATE_READ_FAULT(file, "n && ! m_pSibling");
    n += ReadVector(file, m_vStation);
    float* const floatsC[] = { &m_fIntegrity, &m_fDamage, &m_fDamage2, &m_fFireDamagePass, &m_fRecentDamage,
        &m_fRecentDamageTime, &m_fGas, &m_fAir, &m_fAirTime, &m_fLastHitTime, &m_fReservedReal };
    for (float* f : floatsC)
        n += ReadFloat(file, f);
    int32_t killerId = 0;
    n += ReadBigEndian(file, &killerId);
    m_pKiller = killerId && g_pWorld ? g_pWorld->FindUnit(killerId) : nullptr;
    n += m_sKillerName.Read(*file);
    uint8_t killerAlignment = 0;
    n += ReadStateByte(file, &killerAlignment);
    m_nKillerAlignment = killerAlignment == 0xFF ? -1 : killerAlignment;
    if (m_pPhysicsObject && !StateReadFailed(file)) {
        n += m_pPhysicsObject->Load(file);
        // A body more than half the globe from the origin or far above and
        // below the sea is not of this world.
        const RVector3& p = m_pPhysicsObject->GetLocalPosition();
        if (!(std::fabs(p.x) <= c_fWorldReach && std::fabs(p.z) <= c_fWorldReach
                && std::fabs(p.y) <= c_fHeightReach))
            STATE_READ_FAULT(file, "body beyond the world");
        if (m_szModel[0]) {
            LinkModel(LoadModelObject(m_szModel));
            m_pPhysicsObject->SetFlags(OBJ_FLAG_RENDER_MOVED);
        }
    }
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    // Every system takes at least its type word; the numbers are 16 bits.
    if (count > 0xFFFF || count > StateBytesLeft(file) / 4) {
        STATE_READ_FAULT(file, "system count beyond the data left");
        count = 0;
    }
    m_uSystemCnt = count;
    for (uint32_t i = 0; i < count && !StateReadFailed(file); ++i) {
        uint32_t type = 0;
        n += ReadBigEndian(file, &type);
        // Kinds 30 and 40 have makers for the engine's own use, but no
        // world makes them from a saved game: its factory would end the
        // program.
        if (type != 54 && (!SSystem::HasType(type) || type == 30 || type == 40)) {
            STATE_READ_FAULT(file, "pSystem == 0");
            break;
        }
        SSystem* s = g_pWorld ? g_pWorld->CreateSystem(type, nullptr, 0) : SSystem::CreateByType(type);
        if (!s) {
            STATE_READ_FAULT(file, "pSystem == 0");
            break;
        }
        s->m_pUnit = this;
        if (s->GetSubObject()) {
            s->GetSubObject()->SetUnit(this);
            if (m_pPhysicsObject)
                m_pPhysicsObject->AddChild(s->GetSubObject());
        }
        n += s->Load(file);
        if (!CanFile(s)) {
            // Two bridges, a second plot, a deck of no kind: the unit could
            // not store what it read.
            DiscardSystem(s);
            STATE_READ_FAULT(file, "system the unit cannot hold");
            break;
        }
        AddSystem(s);
    }
    uint32_t hasAI = 0;
    n += ReadBigEndian(file, &hasAI);
    if (hasAI && !StateReadFailed(file)) {
        // The unit's AI by its type, as the game's factory makes it.
        SetAIObject(g_pWorld && g_pWorld->m_pAIFactory ? ::CreateAIForSavedUnit(this) : nullptr);
        if (!m_pAIObject)
            STATE_READ_FAULT(file, "m_pAIObject == 0");
        else
            n += m_pAIObject->Load(file);
    }
    uint8_t hasLocations = 0;
    n += ReadStateByte(file, &hasLocations);
    if (hasLocations && !StateReadFailed(file) && !m_pAircraftLocations)
        ReadAircraftLocations();
    uint32_t sizeChk = 0;
    ReadBigEndian(file, &sizeChk);
    n += 4;
    STATE_SIZE_CHECK(file, sizeChk, (uint32_t)n);
    return n;
}

int SUnit::Load(PFile* file)
{
    int n = 0;
    {
        UStateReadScope scope(file);
        n = LoadBlock(file);
        if (scope.Failed()) {
            LogPrintf("Damaged unit record %s: %s\n", m_szName, scope.GetError());
            n = -1;
        }
    }
    if (n < 0) {
        // A reader around this one learns that its data is damaged too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged unit record");
        return -1;
    }
    // Initialising works out the body's step limit for the time step of the
    // moment; the saved one stands, so that a game saved again holds it.
    const float maxStep = m_pPhysicsObject ? m_pPhysicsObject->GetMaxStep() : 0.0f;
    Initialize();
    if (m_pPhysicsObject)
        m_pPhysicsObject->SetMaxStep(maxStep);
    if (SPropulsion* p = static_cast<SPropulsion*>(m_pPropulsion))
        p->ApplyThrottle(0.0f);
    if (m_pManeuver)
        m_pManeuver->Update(0.0f);
    SWorld::ApplyHumanControl((m_uControlFlags & UNIT_CTRL_HUMAN) != 0, m_nID, this);
    return n;
}

// ---- Object-store procedures ------------------------------------------------------

void SUnit::StoreRecord(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    CheckSignature(sig);
    SUnit* unit = (SUnit*)object;
    desc->type = SUnitSignature;
    int n = WriteBigEndian32(file, unit->m_uType);
    n += WriteBigEndian32(file, unit->m_uControlFlags);
    n += WriteBigEndian32(file, unit->m_nID);
    n += WriteStateChars(file, unit->m_szName, sizeof(unit->m_szName));
    n += WriteStateChars(file, unit->m_szShortName, sizeof(unit->m_szShortName));
    desc->size = (uint32_t)(n + unit->Store(file));
}

void* SUnit::InstantiateRecord(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    CheckSignature(sig);
    SUnit* unit = InstantiateScoped(file, desc);
    if (!unit && UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged unit record");
    return unit;
}

SUnit* SUnit::InstantiateScoped(PFile* file, UObjStoreRecordDesc* desc)
{
    UStateReadScope scope(file);
    uint32_t type = 0;
    uint32_t flags = 0;
    int32_t id = 0;
    char name[64];
    char shortName[32];
    int n = ReadBigEndian(file, &type);
    n += ReadBigEndian(file, &flags);
    n += ReadBigEndian(file, &id);
    n += ReadStateChars(file, name, sizeof(name));
    n += ReadStateChars(file, shortName, sizeof(shortName));
    const uint32_t category = type & UNIT_CAT_MASK;
    SUnit* unit = nullptr;
    if (scope.Failed() || category < UNIT_CAT_SHIP || category > UNIT_CAT_ORDNANCE) {
        STATE_READ_FAULT(file, "unit record of no known category");
    } else if (g_pWorld) {
        unit = g_pWorld->CreateUnit(type, id, name, shortName, flags);
    }
    int size = n;
    if (unit) {
        const int read = unit->Load(file);
        size += read < 0 ? 0 : read;
    }
    if (!scope.Failed() && desc->size != (uint32_t)size)
        STATE_READ_FAULT(file, "pDesc->uSize != (unsigned)size");
    if (scope.Failed()) {
        LogPrintf("Damaged unit record %s: %s\n", desc->name, scope.GetError());
        delete unit;
        return nullptr;
    }
    return unit;
}

void SUnit::DeleteRecord(uint32_t sig, void* object)
{
    CheckSignature(sig);
    delete (SUnit*)object;
}
