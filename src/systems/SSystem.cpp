/*
 * Holds what a unit's systems have in common: making them by type number, tying each to a
 * sub-object on the unit's body and model, wear, fire and repair, and the saved state. The
 * constructors each create a sub-object, which the system owns and releases when it is destroyed.
 * Repair works on the fire first and then raises the condition through SetCondition, which posts
 * the events and switches the operational flag. IsDue, Update and SetUpdateRate share the time of
 * the last update, which decides when a system's turn comes.
 */
#include "systems/SSystem.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/TChain.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SDamageControl.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

struct FactoryEntry
{
    SSystem::Creator create = nullptr;
    SSystem::Cloner clone = nullptr;
};

// Indexed by type number, so valid types run from 0 to 63. An empty slot means that the type
// cannot be made or cloned.
FactoryEntry c_aFactories[64];
bool c_bBuiltIn = false;

// The engine's own system classes, made by type number for loading; a class
// registered later for a type replaces its maker.
void RegisterBuiltIn()
{
    if (c_bBuiltIn)
        return;
    // Set before the registration runs: a RegisterType call made from inside it comes back to this
    // function and must return at once instead of starting over.
    c_bBuiltIn = true;
    RegisterEngineSystems();
}

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

// The built-in makers go in first, so that a later registration replaces them and is not itself
// overwritten. A type of 64 or more is ignored without a message.
void SSystem::RegisterType(uint32_t type, Creator create, Cloner clone)
{
    RegisterBuiltIn();
    if (type < 64)
        c_aFactories[type] = { create, clone };
}

SSystem* SSystem::CreateByType(uint32_t type)
{
    RegisterBuiltIn();
    SSystem* s = (type < 64 && c_aFactories[type].create) ? c_aFactories[type].create() : nullptr;
    // A class's default object is of the type it was made for.
    if (s)
        s->m_uType = type;
    return s;
}

bool SSystem::HasType(uint32_t type)
{
    RegisterBuiltIn();
    return type < 64 && c_aFactories[type].create;
}

// Returns null when the source's type has no cloner, so the caller must be ready for a system that
// cannot be copied.
SSystem* SSystem::CloneByType(const SSystem* source, SUnit* unit)
{
    RegisterBuiltIn();
    const uint32_t type = source->GetType();
    return (type < 64 && c_aFactories[type].clone) ? c_aFactories[type].clone(*source, unit) : nullptr;
}

// An infinite countdown stays infinite however much time Update takes off it, so it does not run
// out until a finite value is set. The crew rating is drawn between 0.2 and 1.0; a draw of 16384
// gives about 0.6.
SSystem::SSystem()
    : m_fCountdown(std::numeric_limits<float>::infinity())
{
    m_fCrewRating = 0.2f + 0.8f * (float)GetRandom() / 32767.0f;
    m_dLastUpdate = Now() - 0.1;
    m_pSubObject = new SObject(nullptr, "");
}

// Without a unit the system keeps its random crew rating and has no number or parent body. With
// one, the number comes from the unit's running count and the unit's own crew rating replaces the
// random one.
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
        // Element 4 of the bounds is the upper y limit, so the system starts halfway up to it: a
        // top at 12 puts it at 6. Binding to a model node later moves it.
        m_pSubObject->SetLocalPosition(RVector3(0.0f, body->GetBounds()[4] * 0.5f, 0.0f));
    }
    m_nAlignment = unit->GetAlignment();
    m_fCrewRating = unit->m_fCrewRating;
}

// The copy keeps the source's number and does not advance the new unit's count. It starts outside
// any chain, so the caller has to append it.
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
    // The copy takes the node of the same name in the new unit's model.
    const RObject* node = source.m_pSubObject ? source.m_pSubObject->GetRenderObject() : nullptr;
    RObject* model = ModelOf(unit);
    if (node && model && node->GetName()[0])
        if (RObject* found = model->FindObject(node->GetName()))
            LinkNode(m_pSubObject, found);
}

SSystem::~SSystem()
{
    // The unit empties its body's child list before the systems go, so the
    // sub-object is no longer linked anywhere. Its model node stays with the
    // unit's model (a model that went first has told the sub-object).
    ReleaseSubObject(m_pSubObject);
}

void SSystem::ReleaseSubObject(SObject* sub)
{
    if (!sub)
        return;
    // LinkNode may have handed the node to another sub-object meanwhile, so the back pointer is
    // cleared only while it still names this one.
    if (RObject* node = sub->GetRenderObject())
        if (node->m_pOwner == sub)
            node->m_pOwner = nullptr;
    sub->SetRenderObject(nullptr);
    // A system that goes on its own leaves its body's child list.
    if (SObject* parent = sub->GetParent())
        if (ChainUnlink(&parent->m_pChildren, &SObjectBase::m_pSibling, (SObjectBase*)sub))
            sub->m_pParent = nullptr;
    delete sub;
}

// Climbs from the given node to the nearest one of transform kind, the node itself included.
// Returns null when there is none or when given null.
RObject* SSystem::TransformHolding(RObject* found)
{
    while (found && found->m_nKind != ROBJ_TRANSFORM)
        found = found->GetParent();
    return found;
}

// The node must be valid and have a transform, since PlaceOnNode stops the program without one.
// The new sub-object is not stored here; the caller has to keep the pointer.
SObject* SSystem::MakeNodeSubObject(RObject* node)
{
    SObject* sub = new SObject(m_pUnit, node->GetName());
    if (SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr)
        body->AddChild(sub);
    PlaceOnNode(sub, node);
    LinkNode(sub, node);
    return sub;
}

// Unlike MakeNodeSubObject this does not place the copy from the node; it only looks up the node
// of the same name in this unit's model and links it.
SObject* SSystem::CloneNodeSubObject(const SObject* source)
{
    SObject* sub = new SObject(*source);
    sub->SetUnit(m_pUnit);
    if (SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr)
        body->AddChild(sub);
    RObject* model = ModelOf(m_pUnit);
    if (model && sub->GetName()[0])
        if (RObject* node = model->FindObject(sub->GetName()))
            LinkNode(sub, node);
    return sub;
}

RObject* SSystem::ModelOf(const SUnit* unit)
{
    const SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    return body ? body->GetRenderObject() : nullptr;
}

void SSystem::LinkNode(SObject* sub, RObject* node)
{
    if (!sub || !node)
        return;
    // Links run both ways, so the node left behind must drop its pointer to this sub-object, or it
    // would go on naming an owner that no longer uses it.
    if (RObject* old = sub->GetRenderObject())
        if (old != node && old->m_pOwner == sub)
            old->m_pOwner = nullptr;
    // A node follows one sub-object: one that held it before lets it go.
    // The model's root stays with the body it belongs to.
    if (SObject* previous = dynamic_cast<SObject*>(node->m_pOwner)) {
        if (previous != sub && previous->GetRenderObject() == node) {
            // A sub-object without a parent is taken to be the unit's body itself, whose hold on
            // the model's root must not be broken.
            if (!previous->GetParent())
                return;
            previous->SetRenderObject(nullptr);
        }
    }
    node->m_pOwner = sub;
    sub->SetRenderObject(node);
}

void SSystem::PlaceOnNode(SObject* sub, RObject* node) const
{
    if (!node->m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Brings the node's transform up to date first, because the world position and rotation read
    // next would otherwise be those of an earlier pose.
    node->m_pTransform->Update(true);
    RVector3 position = node->m_pTransform->m_vWorldPosition;
    RMatrix3 rotation = node->m_pTransform->m_mWorldRotation;
    // Into the frame of the body's own model node.
    RObject* root = ModelOf(m_pUnit);
    if (root && root->m_pTransform && root != node) {
        root->m_pTransform->Update(true);
        RMatrix3 inverse = root->m_pTransform->m_mWorldRotation;
        // The transpose of a pure rotation is its inverse. The root's position is subtracted
        // before turning: with an unturned root at x 100, a node at x 110 ends up at x 10 in the
        // body's frame.
        inverse.Transpose();
        position -= root->m_pTransform->m_vWorldPosition;
        position *= inverse;
        rotation *= inverse;
    }
    RVector3 angles;
    rotation.GetEulerAngles(angles);
    sub->SetLocalPosition(position);
    sub->SetOrientation(angles);
    const float* old = sub->GetBounds();
    // The node's box is ordered as a minimum and maximum per axis, while the sub-object keeps
    // three minima followed by three maxima, so the values are reordered here and again when they
    // are set.
    float b[6] = { old[0], old[3], old[1], old[4], old[2], old[5] };
    node->GetBoundingBox(b);
    sub->SetBoundingBox(b[0], b[2], b[4], b[1], b[3], b[5]);
    std::snprintf(sub->m_szName, sizeof(sub->m_szName), "%s", node->GetName());
}

void SSystem::DeleteChain(SSystem* first)
{
    while (first) {
        // The link has to be read before the delete, since it lies in the object being freed.
        SSystem* next = first->m_pNext;
        delete first;
        first = next;
    }
}

bool SSystem::LoadDefinition(UProfile* unitProfile, const char* section, UProfile*)
{
    if (unitProfile && section) {
        // The present rating serves as the default, so a missing key changes nothing. A value that
        // is not finite is dropped and the rest are clamped: 1.4 becomes 1.
        float rating = m_fCrewRating;
        unitProfile->GetFloat(section, "CrewRating", &rating, m_fCrewRating);
        // A rating from the file stays a fraction whatever the file says.
        if (std::isfinite(rating))
            m_fCrewRating = rating < 0.0f ? 0.0f : (rating > 1.0f ? 1.0f : rating);
    }
    // The qualified name runs this class's own version even when a derived class overrides
    // Initialize, so the derived setup is not started from here.
    SSystem::Initialize(nullptr);
    return true;
}

bool SSystem::Initialize(UProfile*)
{
    // The argument is a rate per second, not an interval: 0.1 means one update every 10 seconds.
    SetUpdateRate(0.1f);
    return true;
}

bool SSystem::Reset()
{
    return SSystem::Initialize(nullptr);
}

// Returns false when the node is not found, and the sub-object then keeps its place and links. A
// found model implies a unit with a body, which is why the log call can use both unchecked.
bool SSystem::BindModelNode(const char* name)
{
    RObject* node = nullptr;
    RObject* model = ModelOf(m_pUnit);
    if (model && name && name[0]) {
        node = model->FindObject(name);
        // Names with wildcards only name the sub-object.
        if (!node && !std::strchr(name, '?'))
            LogPrintf("UDF/Model mismatch: %s.ORF Model missing node: %s\n",
                m_pUnit->GetPhysicsObject()->GetName(), name);
    }
    AttachToNode(node);
    return node != nullptr && m_pSubObject != nullptr;
}

void SSystem::AttachToNode(RObject* node)
{
    if (!node || !m_pSubObject)
        return;
    PlaceOnNode(m_pSubObject, node);
    LinkNode(m_pSubObject, node);
}

// The outputs are left untouched when the node is missing, so callers fill in their defaults
// beforehand. In quiet mode a missing node is not logged and counts as success.
bool SSystem::GetBoundsFromDataNode(RVector3& position, float& minX, float& maxX, float& minY, float& maxY,
    float& minZ, float& maxZ, const char* name, bool quiet)
{
    RObject* render = ModelOf(m_pUnit);
    RNode* model = render ? render->m_spModel.Get() : nullptr;
    RNode* data = (model && name) ? model->FindDataNode(name) : nullptr;
    if (!data) {
        if (!quiet)
            LogPrintf("UDF/Model mismatch: %s.ORF Model missing bounds: %s\n",
                (m_pUnit && m_pUnit->GetPhysicsObject()) ? m_pUnit->GetPhysicsObject()->GetName() : "",
                name ? name : "");
        return quiet;
    }
    position = data->m_vPosition;
    const RBoundingBox& b = data->m_boundingBox;
    minX = b.m_rXMin;
    maxX = b.m_rXMax;
    minY = b.m_rYMin;
    maxY = b.m_rYMax;
    minZ = b.m_rZMin;
    maxZ = b.m_rZMax;
    return true;
}

// The fractions are of the upper bounds, measured from the body's origin: with upper bounds 10, 8
// and 60, a quarter each way gives 2.5, 2 and 15.
RVector3 SSystem::BodyPoint(float fx, float fy, float fz) const
{
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return RVector3();
    const float* b = body->GetBounds();
    return RVector3(fx * b[3], fy * b[4], fz * b[5]);
}

bool SSystem::BindToBoundsNode(const char* name, const char* dataNode, const RVector3& defaultPosition)
{
    if (!m_pSubObject)
        return false;
    // A quarter of the body's upper bounds either way unless the model says
    // better.
    const RVector3 e = BodyPoint(0.25f, 0.25f, 0.25f);
    float minX = -e.x, maxX = e.x, minY = -e.y, maxY = e.y, minZ = -e.z, maxZ = e.z;
    RVector3 position = defaultPosition;
    const uint32_t category = m_pUnit ? (m_pUnit->GetCategory() & UNIT_CAT_MASK) : 0;
    // Aircraft and ordnance may lack the bounds node: for them nothing is logged, the defaults
    // apply and the result is still true.
    const bool quiet = category == UNIT_CAT_AIRCRAFT || category == UNIT_CAT_ORDNANCE;
    const bool found = GetBoundsFromDataNode(position, minX, maxX, minY, maxY, minZ, maxZ, dataNode, quiet);
    std::strncpy(m_pSubObject->m_szName, name ? name : "", sizeof(m_pSubObject->m_szName) - 1);
    m_pSubObject->m_szName[sizeof(m_pSubObject->m_szName) - 1] = 0;
    m_pSubObject->SetBoundingBox(minX, minY, minZ, maxX, maxY, maxZ);
    m_pSubObject->SetLocalPosition(position);
    m_pSubObject->SetOrientation(RVector3());
    AttachToNode(nullptr);
    return found;
}

// The step passed in is ignored; the countdown drops by the world time since the last update, so
// it stays right when a system is updated at long or uneven intervals.
void SSystem::Update(float)
{
    const double now = Now();
    m_fCountdown -= (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
}

void SSystem::UpdateFireDamage(float dt)
{
    if (!m_pUnit || m_pUnit->IsRemote())
        return;
    const uint32_t bands = SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04;
    if (!(m_uFlags & bands))
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    // Here the fire goes out once the sunken body is also under water, while UpdateFire puts it
    // out as soon as the body is marked sunk.
    if (body && (body->GetFlags() & OBJ_FLAG_SUNK) && body->IsSubmerged()) {
        SetFireLevel(0.0f);
        return;
    }
    m_pUnit->SetControlFlags(UNIT_CTRL_FIRE);
    // The fire level is the share of the unit's damage capacity lost per half hour: a capacity of
    // 9000 at level 0.2 loses 1800 in 1800 seconds.
    m_pUnit->AddFireDamage(m_pUnit->m_fDamageCapacity * dt / 1800.0f * m_fFireLevel);
}

void SSystem::Reserved8() { }

void SSystem::ApplyHit(int, int, int)
{
    // One hit takes a system from 1.0 to 0.49, which still works; a second takes it to 0 and it
    // fails. A system already below 0.7 fails at the first hit.
    SetCondition(m_fCondition - 0.51f);
}

void SSystem::UpdateCondition() { }

// Without a damage control system the crew is 0, so the condition does not rise and the fire is
// not beaten down.
float SSystem::GetRepairCrew()
{
    SDamageControl* dc = m_pUnit ? static_cast<SDamageControl*>(m_pUnit->m_pDamageControl) : nullptr;
    return dc ? dc->GetRepairCrew(this) : 0.0f;
}

void SSystem::Repair(float dt)
{
    UpdateFire(dt);
    // A condition of exactly 0 is beyond repair. The test for a crew need of 0 also guards the
    // division that follows.
    if (!m_pUnit || !(m_fCondition > 0.0f && m_fCondition < 1.0f) || m_uCrewNeeded == 0)
        return;
    // Repair speed follows the share of the needed crew present: 5 of 10 hands at a rate of 0.0001
    // for 10 seconds add 0.0005.
    SetCondition(m_fCondition + m_fRepairRate * (GetRepairCrew() / (float)m_uCrewNeeded) * dt);
}

float SSystem::UpdateFire(float dt)
{
    const uint32_t bands = SYSTEM_FLAG_FIRE | SYSTEM_FLAG_FIRE_02 | SYSTEM_FLAG_FIRE_04;
    if (!m_pUnit || !(m_uFlags & bands))
        return m_fFireLevel;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (body && (body->GetFlags() & OBJ_FLAG_SUNK)) {
        SetFireLevel(0.0f);
        return 0.0f;
    }
    if (!(dt > 0.0f))
        return m_fFireLevel;
    // A fire left alone spreads with a chance of one in ten per half hour;
    // otherwise the crew beats it down.
    const float p = std::pow(0.9f, dt / 1800.0f);
    if ((float)GetRandom() < (1.0f - p) * 32767.0f)
        AddFireLevel(0.02f * dt / 1800.0f);
    else
        AddFireLevel(-GetRepairCrew() * 0.02f * dt / 1800.0f);
    return m_fFireLevel;
}

namespace {

// Rounds to the nearest of 255 steps, so a fraction read back from a byte packs into the same byte
// again: 0.5 becomes 128, which reads as about 0.502.
uint8_t FractionByte(float x)
{
    const float c = std::isfinite(x) ? (x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x)) : 0.0f;
    return (uint8_t)(c * 255.0f + 0.5f);
}

// Cuts off the fraction instead of rounding, which is why Unscaled16 may have to step its result
// upwards. Rates too large for the field are held at 65535.
uint16_t Scaled16(float x, double scale)
{
    const double v = std::isfinite(x) ? (double)x * scale : 0.0;
    return (uint16_t)(v < 0.0 ? 0.0 : (v > 65535.0 ? 65535.0 : v));
}

// The rate a sixteen-bit field stands for: the field over its scale, nudged
// up to the nearest float that packs back into the same field, so that a
// block read and written again is the same to the byte.
float Unscaled16(uint16_t w, double scale)
{
    float x = (float)(w / scale);
    while (Scaled16(x, scale) < w)
        x = std::nextafter(x, std::numeric_limits<float>::infinity());
    return x;
}

// With these scales a field of 32767 stands for a full 0 to 1 change in 1800 or 2880 seconds. The
// largest field holds about twice that rate.
constexpr double c_dStressRateScale = 1800.0 * 32767.0;
constexpr double c_dRepairRateScale = 2880.0 * 32767.0;

} // namespace

// The order and widths here must match Load exactly. The fixed part is 23 bytes; the sub-object's
// block follows without a mark of its own, so writer and reader must agree on whether there is
// one.
int SSystem::Store(PFile* file)
{
    int n = WriteStateByte(file, (uint8_t)m_uCategory);
    n += WriteStateByte(file, (uint8_t)m_uType);
    n += WriteBigEndian16(file, &m_uNumber);
    n += WriteStateByte(file, (uint8_t)m_nAlignment);
    n += WriteStateByte(file, FractionByte(m_fCrewRating));
    n += WriteStateByte(file, FractionByte(m_fCondition));
    n += WriteStateByte(file, FractionByte(m_fStress));
    const uint16_t stressRate = Scaled16(m_fStressRate, c_dStressRateScale);
    n += WriteBigEndian16(file, &stressRate);
    n += WriteStateByte(file, FractionByte(m_fFireLevel));
    const uint16_t repairRate = Scaled16(m_fRepairRate, c_dRepairRateScale);
    n += WriteBigEndian16(file, &repairRate);
    n += WriteStateByte(file, (uint8_t)(m_uCrewNeeded > 255 ? 255 : m_uCrewNeeded));
    n += WriteStateByte(file, FractionByte(m_fDamageControlShare));
    n += WriteBigEndian32(file, &m_uFlags);
    n += WriteBigEndian32(file, &m_fUpdateInterval);
    if (m_pSubObject)
        n += m_pSubObject->Store(file);
    return WriteStateSize(file, n);
}

int SSystem::Load(PFile* file)
{
    uint8_t b = 0;
    int n = ReadStateByte(file, &b);
    const uint32_t category = b;
    n += ReadStateByte(file, &b);
    const uint32_t type = b;
    // A block of another kind of system cannot be read into this one.
    // A refused block leaves the system the kind it is.
    if ((m_uCategory && category != m_uCategory) || (m_uType && type != m_uType)) {
        STATE_READ_FAULT(file, "system block of another kind");
    } else {
        m_uCategory = category;
        m_uType = type;
    }
    n += ReadBigEndian16(file, &m_uNumber);
    n += ReadStateByte(file, &b);
    // The alignment travels as its low byte; sides run 0..127 and "none" is -1.
    m_nAlignment = (int8_t)b;
    n += ReadStateByte(file, &b);
    m_fCrewRating = b / 255.0f;
    n += ReadStateByte(file, &b);
    m_fCondition = b / 255.0f;
    n += ReadStateByte(file, &b);
    m_fStress = b / 255.0f;
    uint16_t w = 0;
    n += ReadBigEndian16(file, &w);
    m_fStressRate = Unscaled16(w, c_dStressRateScale);
    n += ReadStateByte(file, &b);
    // Set directly, without SetFireLevel: the matching fire band arrives with the flags further
    // down. The condition likewise skips SetCondition, so loading posts no failure or repair
    // event.
    m_fFireLevel = b / 255.0f;
    n += ReadBigEndian16(file, &w);
    m_fRepairRate = Unscaled16(w, c_dRepairRateScale);
    n += ReadStateByte(file, &b);
    m_uCrewNeeded = b;
    n += ReadStateByte(file, &b);
    m_fDamageControlShare = b / 255.0f;
    n += ReadBigEndian(file, &m_uFlags);
    float interval = 0.1f;
    n += ReadBigEndian(file, &interval);
    // An interval that is zero, negative or not finite is reported and replaced by 10 seconds, so
    // that IsDue still has a usable number to add.
    if (!std::isfinite(interval) || !(interval > 0.0f)) {
        STATE_READ_FAULT(file, "system update interval is not a positive number");
        interval = 10.0f;
    }
    m_fUpdateInterval = interval;
    if (m_pSubObject) {
        if (m_pUnit && m_pUnit->GetPhysicsObject() && !m_pSubObject->GetParent())
            m_pUnit->GetPhysicsObject()->AddChild(m_pSubObject);
        n += m_pSubObject->Load(file);
        RebindLoadedNode();
    }
    // The time of the last update is not in the block, so it restarts at the present and the next
    // Update does not count the time before the load.
    m_dLastUpdate = Now();
    return STATE_READ_SIZE(file, n);
}

// Type 21 ignores changes made through here. For the rest, the operational flag makes each event
// fire once per crossing of 0.2: going from 0.25 to 0.1 posts the failure, and a further drop
// posts nothing.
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

// At most one of the three fire flags is set afterwards, and none at level 0: 0.03 sets the middle
// band and 0.5 is cut to 0.2. The fire and damage updates test these flags, so changing the level
// alone would not start a fire.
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
    // Draws a whole number from 1 to 10: 1 to 5 start a small fire, 6 to 8 a medium and 9 or 10 a
    // large one. A tanker's extra 3 raises the chance of a large fire from 2 to 5 in 10.
    int n = (int)((float)GetRandom() / 32768.0f * 10.0f + 1.0f);
    if (m_pUnit && m_pUnit->GetType() == UNIT_TYPE_TANKER)
        n += 3;
    AddFireLevel(n < 6 ? 0.02f : (n < 9 ? 0.04f : 0.08f));
}

// The rate must be above 0. The last update is set back by a random amount so that systems set up
// together do not all fall due in the same step.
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

// Called after the sub-object has been loaded, because the node is looked up by the sub-object's
// name. A sub-object without a name is left unlinked.
void SSystem::RebindLoadedNode()
{
    RObject* model = ModelOf(m_pUnit);
    const char* name = m_pSubObject->GetName();
    if (!model || !name[0])
        return;
    RObject* node = model->FindObject(name);
    if (!node) {
        // A part the model lacks comes from a model of its own, placed where
        // the sub-object is.
        node = m_pUnit->LoadModelObject(name);
        if (!node)
            return;
        // A node already in the model keeps its place; one loaded separately has to take the
        // sub-object's position and angles before it joins the model.
        node->SetPosition(m_pSubObject->GetLocalPosition());
        if (node->m_pTransform)
            node->m_pTransform->SetAngles(m_pSubObject->m_vAngles);
        model->AddChild(node);
    }
    LinkNode(m_pSubObject, node);
}
