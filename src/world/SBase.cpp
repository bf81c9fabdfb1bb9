/*
 * Tests moving objects against a base's buildings and docks, tracks building damage, and places,
 * saves and loads the base. CheckHit and CheckDockCollision name the part struck by a signed
 * number: buildings count up from 1, docks count down from -1. Building numbers index the damage
 * arrays, which ApplyBuildingDamage has SetUpBuildings create on demand. The geographic position
 * is the source for the rest: SetPosition passes it to the body, the model and the rectangle that
 * ContainsPosition checks. Bases are chained through m_pNext.
 */
#include "world/SBase.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/RBoundingBox.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SLaunchData.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

SBase::SBase() = default;

SBase::~SBase()
{
    // The body and the three arrays belong to the base; the model is not deleted here.
    delete m_pObject;
    delete[] m_pGeoBounds;
    delete[] m_pBuildingCapacity;
    delete[] m_pBuildingDamage;
}

int SBase::LoadModel()
{
    return 0;
}

void SBase::ReleaseModel() { }

namespace {

// One dock of a base model: a box about its own middle, turned by the base's
// heading (and its own angles when it has any), in the world frame.
struct SDockBox
{
    RVector3 centre;
    RMatrix3 rotation;
    float extents[6];
};

// The docks are the data node "bv1" under "bv_dock" and the data nodes after
// it, numbered from 1 in that order.
template <typename Visit> void ForEachDock(RObject* model, float heading, const RVector3& origin, Visit visit)
{
    RNode* root = model->m_spModel ? model->m_spModel.Get() : model->m_pNode;
    RNode* docks = root ? root->FindDataNode("bv_dock") : nullptr;
    RNode* first = docks ? docks->FindDataNode("bv1") : nullptr;
    RMatrix3 turn;
    turn.SetEulerAngles(RVector3(0.0f, heading, 0.0f));
    int number = 0;
    for (RNode* n = first; n; n = n->m_pNextSibling) {
        // Siblings of other types are passed over without using up a number, so the numbers count
        // data nodes only.
        if (n->m_nType != NODE_DATA)
            continue;
        ++number;
        const RBoundingBox& b = n->m_boundingBox;
        const RVector3 middle(
            (b.m_rXMin + b.m_rXMax) * 0.5f, (b.m_rYMin + b.m_rYMax) * 0.5f, (b.m_rZMin + b.m_rZMax) * 0.5f);
        SDockBox dock;
        // The extents are measured from the middle: a box from x = 2 to x = 10 has its middle at 6
        // and extents of -4 and 4.
        dock.extents[0] = b.m_rXMin - middle.x, dock.extents[1] = b.m_rXMax - middle.x;
        dock.extents[2] = b.m_rYMin - middle.y, dock.extents[3] = b.m_rYMax - middle.y;
        dock.extents[4] = b.m_rZMin - middle.z, dock.extents[5] = b.m_rZMax - middle.z;
        dock.rotation = turn;
        // The dock's own angles come first and the base's heading is applied on top; the other
        // order would turn the dock about the wrong axes.
        if (n->m_vAngles != RVector3()) {
            dock.rotation.SetEulerAngles(n->m_vAngles);
            dock.rotation *= turn;
        }
        // The middle is found in the model's frame, so it is turned by the heading before the
        // base's origin is added.
        dock.centre = n->m_vPosition + middle;
        dock.centre *= turn;
        dock.centre += origin;
        // The visitor returns true to go on to the next dock and false to stop.
        if (!visit(dock, number))
            return;
    }
}

// The projectile an ordnance unit carries: the one in flight from the
// launching weapon whose ordnance unit it is.
SProjectile* CarriedProjectile(SUnit* unit)
{
    SLaunchData* launch = unit->GetLaunchData();
    SWeapon* weapon = launch ? launch->m_pWeapon : nullptr;
    if (!weapon)
        return nullptr;
    for (SProjectile* p : weapon->m_aInFlight)
        if (p && p->GetOrdnanceUnit() == unit)
            return p;
    return nullptr;
}

} // namespace

bool SBase::CheckHit(SObjectBase* obj, uint32_t* baseId, int16_t* index)
{
    // An object that has made no step yet has no path to test.
    if (!m_pModel || !obj || obj->m_fLastStep == 0.0f)
        return false;
    RVector3 origin;
    m_geoPos.GetLocal(origin);
    const RVector3 where = obj->GetWorldPosition();
    // A cheap test of two spheres spares distant objects the walk over all the boxes.
    const float reach = m_pModel->m_fRadius + obj->GetRadius();
    if ((where - origin).LengthSquared() > reach * reach)
        return false;
    const RVector3 step = obj->m_vVelocity * obj->m_fLastStep;
    const float length2 = (float)step.LengthSquared();
    // Written this way round, the test also turns away a length that is not a number, besides an
    // object at rest, whose direction could not be normalized.
    if (!(length2 > 0.0f))
        return false;
    // The path is the straight line of the last step, traced back from the present place. A fast
    // object that passed through a thin wall within one step is therefore still found.
    const RVector3 start = where - step;
    RVector3 dir = step;
    dir.Normalize();

    // A hit moves the object back to the point of impact and fills the outputs the caller asked
    // for. Without a hit neither the object nor the outputs are touched.
    const auto strike = [&](const RVector3& point, int16_t n) {
        obj->SetLocalPosition(point);
        if (baseId)
            *baseId = m_nID;
        if (index)
            *index = n;
        return true;
    };
    RObject* buildings = m_pModel->FindObject("buildings");
    RObject* first = buildings ? buildings->FindObject("b1") : nullptr;
    int16_t n = 0;
    // Buildings are the siblings from "b1" on, numbered as in SetUpBuildings, so the index fits
    // the damage arrays. The first one in this order that the path meets ends the search, and
    // docks are tried only if there is none.
    for (RObject* b = first; b; b = b->GetNextSibling()) {
        ++n;
        float box[6] = { 0, 0, 0, 0, 0, 0 };
        b->GetBoundingBox(box);
        // The transform is brought up to date before the world matrix and position are read from
        // it.
        b->UpdateTransform(false);
        const RMatrix3 orientation = b->m_pTransform ? b->GetWorldMatrix() : RMatrix3();
        float best = length2;
        RVector3 point;
        if (IntersectRayBox(orientation, b->GetWorldPosition(), box[0], box[1], box[2], box[3], box[4],
                box[5], start, dir, &best, &point))
            return strike(point, n);
    }
    bool hit = false;
    ForEachDock(m_pModel, m_fHeading, origin, [&](const SDockBox& dock, int number) {
        const float* e = dock.extents;
        float best = length2;
        RVector3 point;
        if (!IntersectRayBox(
                dock.rotation, dock.centre, e[0], e[1], e[2], e[3], e[4], e[5], start, dir, &best, &point))
            return true;
        // Docks are reported as negative numbers, so dock 2 gives -2 and cannot be taken for a
        // building.
        hit = strike(point, (int16_t)-number);
        return false;
    });
    return hit;
}

void SBase::CheckDockCollision(SUnit* unit)
{
    if (!m_pModel || !unit)
        return;
    SObject* body = unit->GetPhysicsObject();
    if (!body)
        return;
    // Ordnance strikes a dock and is used up; other units collide with it as bodies, and only if
    // their top group carries the flag tested below.
    const bool ordnance = unit->GetCategory() == UNIT_CAT_ORDNANCE;
    if (ordnance) {
        if (unit->GetLaunchData() && (unit->GetLaunchData()->m_uFlags & 0x2))
            return;
    } else {
        SUnitGroup* group = unit->GetGroup();
        SUnitGroup* top = group ? group->GetTopGroup() : nullptr;
        if (!top || !(top->GetFlags() & 0x100))
            return;
    }
    RVector3 origin;
    m_geoPos.GetLocal(origin);
    RVector3 d = body->GetWorldPosition() - origin;
    const float worldStep = g_pWorld ? g_pWorld->GetTimeStep() : 0.025f;
    // This is how far the body can travel before its next update, taking the longer of the two
    // steps. At speed 30, with a world step of 0.025 and an interval of 0.1, it is 3.
    const float reach = body->GetSpeed() * std::max(worldStep, body->GetUpdateInterval());
    const float limit = m_pModel->m_fRadius + body->GetRadius() + reach;
    // Out of reach of the whole model the body cannot be touching a dock, so a contact with this
    // base is dropped. A contact with something else is left alone.
    if (d.LengthSquared() > limit * limit) {
        if (m_pObject && body->GetContact() == m_pObject)
            body->m_pContact = nullptr;
        return;
    }
    // A step this long could carry the body past the contact, so it is flagged for close attention
    // before its intervals are worked out again. The event is sent only if the world's step is
    // longer than its first period.
    if (reach > 2.0f) {
        if (g_pWorld && g_pWorld->GetTimeStep() > g_pWorld->m_aPeriods[0])
            SWorld::SendToTopHandler(this, EVENT_COMPRESSION_TOO_HIGH, 0);
        body->SetFlags(OBJ_FLAG_CLOSE_ATTENTION);
        body->ComputeUpdateIntervals();
    }
    const RVector3 centre = body->GetWorldPosition();
    float nearest = 1e30f;
    bool touched = false;
    ForEachDock(m_pModel, m_fHeading, origin, [&](const SDockBox& dock, int number) {
        const RMatrix3& r = dock.rotation;
        // The rows of the rotation are the box's axes in the world frame.
        const RVector3 u(r.m[0][0], r.m[0][1], r.m[0][2]);
        const RVector3 v(r.m[1][0], r.m[1][1], r.m[1][2]);
        const RVector3 w(r.m[2][0], r.m[2][1], r.m[2][2]);
        float d2 = 0.0f;
        const bool reached = TestSphereBox(
            centre, dock.centre, u, v, w, dock.extents, body->GetRadius(), nullptr, nullptr, &d2);
        // TestSphereBox gives the distance even when it finds no touch, so nearest also covers
        // docks that were missed.
        nearest = std::min(nearest, d2);
        if (!reached)
            return true;
        if (ordnance) {
            SProjectile* projectile = CarriedProjectile(unit);
            if (projectile)
                projectile->Finish();
            // The projectile may be null here, if the unit has no launching weapon or is not among
            // that weapon's projectiles in flight.
            unit->PostHit(projectile, (int32_t)m_nID, (int16_t)-number);
            touched = true;
            return false;
        }
        // The dock as a body of its own that nothing can move.
        SObject quay;
        quay.SetMass(std::numeric_limits<float>::infinity());
        quay.SetFlags(OBJ_FLAG_ORIENTED | OBJ_FLAG_BOX);
        const float* e = dock.extents;
        // The extents come as pairs of minimum and maximum, while the body wants three minimums
        // and then three maximums: -4, 4, -1, 1, -9, 9 becomes -4, -1, -9, 4, 1, 9.
        const float bounds[6] = { e[0], e[2], e[4], e[1], e[3], e[5] };
        std::memcpy(quay.m_aBounds, bounds, sizeof bounds);
        quay.ComputeInertia(); // infinite mass: it neither moves nor turns
        // The radius reaches the farthest corner, so the sphere encloses the box. For the extents
        // above it is the root of 16 + 1 + 81, about 9.9.
        quay.SetRadius(std::sqrt(std::max(e[0] * e[0], e[1] * e[1]) + std::max(e[2] * e[2], e[3] * e[3])
            + std::max(e[4] * e[4], e[5] * e[5])));
        quay.m_mLocalOrientation = dock.rotation;
        // The orientation was written directly, so it is marked as changed, and the world position
        // is renewed before the collision test uses the body.
        quay.m_bOrientationDirty = true;
        quay.SetLocalPosition(dock.centre);
        quay.UpdateWorldPosition();
        SCollisionData record;
        record.pReporter = body;
        record.pOther = &quay;
        if (!body->TestBoxCollision(&record))
            return true;
        touched = true;
        body->ReportCollision(&record);
        // A body that has a contact by now makes no structure report, so resting against the dock
        // does not report damage at every step.
        if (body->GetContact())
            return false;
        // The contact is the base's lasting body, not quay, which ceases to exist when this visit
        // ends.
        body->m_pContact = m_pObject;
        if (record.fDamage > 1.0f)
            unit->ReportStructureCollision(&record, (int32_t)m_nID, (int16_t)-number);
        return false;
    });
    // Contact begins within the radius but ends only well beyond it, which keeps a body at the
    // edge from gaining and losing it by turns. With a radius of 10 the squared distance must pass
    // 150, a gap of about 12.2.
    if (!touched && m_pObject && body->GetContact() == m_pObject && nearest > 1.5f * body->m_fRadiusSq)
        body->m_pContact = nullptr;
}

// The fields go out in the order in which Load reads them, and the byte count follows as a check.
// A change here needs the same change there.
int SBase::Store(PFile* file)
{
    int n = WriteStateChars(file, m_szName, sizeof m_szName);
    n += WriteStateChars(file, m_szModel, sizeof m_szModel);
    n += WriteBigEndian32(file, m_nID);
    n += m_geoPos.Save(*file);
    n += WriteBigEndian32(file, &m_fHeading);
    n += WriteStateByte(file, (uint8_t)m_nAlignment);
    n += WriteStateByte(file, (uint8_t)m_nType);
    n += WriteStateByte(file, (uint8_t)m_nSize);
    n += WriteStateByte(file, m_pObject ? 1 : 0);
    return WriteStateSize(file, n);
}

int SBase::Load(PFile* file)
{
    // The buffers must match the sizes of the members, because Store writes the whole arrays and
    // the copies below take as many bytes.
    char name[64], model[64];
    uint32_t id = 0;
    float heading = 0.0f;
    uint8_t alignment = 0, type = 0, size = 0, body = 0;
    int n = ReadStateChars(file, name, sizeof name);
    n += ReadStateChars(file, model, sizeof model);
    n += ReadBigEndian(file, &id);
    SGeoPosition position;
    n += position.Load(*file);
    n += ReadBigEndian(file, &heading);
    n += ReadStateByte(file, &alignment);
    n += ReadStateByte(file, &type);
    n += ReadStateByte(file, &size);
    n += ReadStateByte(file, &body);
    uint32_t stored = 0;
    n += ReadBigEndian(file, &stored);
    // Everything is read into locals first, so a refused record leaves the base as it was. The
    // heading must be finite because the model's bounds and docks are turned by it.
    if (!StateSizeCheck(file, (uint32_t)n, stored, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)
        || StateReadFailed(file) || !std::isfinite(heading)) {
        LogPrintf("SBase: saved base refused\n");
        return -1;
    }
    std::memcpy(m_szName, name, sizeof m_szName);
    std::memcpy(m_szModel, model, sizeof m_szModel);
    m_nID = id;
    m_geoPos = position;
    m_fHeading = heading;
    m_nAlignment = alignment;
    m_nType = type;
    m_nSize = size;
    return n;
}

// Adding null or the base that is already last does nothing. Any other b must not be in the chain
// yet, or the links would close into a ring.
void SBase::AppendBase(SBase* b)
{
    SBase* last = this;
    while (last->m_pNext)
        last = last->m_pNext;
    if (b && b != last)
        last->m_pNext = b;
}

// The search looks at the successors, so it cannot take out the base it is called on. b must not
// be null; a base not in the chain is ignored. The removed base is unlinked but not deleted.
void SBase::RemoveBase(SBase* b)
{
    for (SBase* p = this; p; p = p->m_pNext)
        if (p->m_pNext == b) {
            p->m_pNext = b->m_pNext;
            b->m_pNext = nullptr;
            return;
        }
}

void SBase::SetPosition(float lon, float lat, float height)
{
    m_geoPos.SetLatitude(lat);
    m_geoPos.SetLongitude(lon);
    m_geoPos.SetHeight(height);
    if (m_pObject)
        m_pObject->SetGeoPosition(m_geoPos);
    if (m_pModel) {
        RVector3 local;
        m_geoPos.GetLocal(local);
        m_pModel->SetPosition(local);
    }
    // The rectangle depends on the new position, so it comes last.
    UpdateGeoBounds();
}

void SBase::UpdateGeoBounds()
{
    if (!m_pModel)
        return;
    float box[6] = { 0, 0, 0, 0, 0, 0 };
    m_pModel->GetBoundingBox(box);
    RBoundingBox b;
    b.m_rXMin = box[0], b.m_rXMax = box[1], b.m_rYMin = box[2], b.m_rYMax = box[3], b.m_rZMin = box[4],
    b.m_rZMax = box[5];
    RMatrix4 turn;
    // The box is turned by the heading first, so the rectangle encloses the base as it stands.
    turn.SetRotationY(m_fHeading);
    b.Transform(turn);
    RVector3 p;
    m_geoPos.GetLocal(p);
    if (!m_pGeoBounds)
        m_pGeoBounds = new float[4];
    SGeoPosition corner;
    // The corners are the one with least x and greatest z and its opposite. With the base at x =
    // 1000, z = 500 and a turned box of 50 by 20 to each side, they lie at (950, 520) and (1050,
    // 480).
    corner.SetLocal(p.x + b.m_rXMin, p.y, p.z + b.m_rZMax);
    m_pGeoBounds[0] = (float)corner.GetLongitude();
    m_pGeoBounds[1] = (float)corner.GetLatitude();
    corner.SetLocal(p.x + b.m_rXMax, p.y, p.z + b.m_rZMin);
    m_pGeoBounds[2] = (float)corner.GetLongitude();
    m_pGeoBounds[3] = (float)corner.GetLatitude();
}

float SBase::GetBuildingCondition(int i) const
{
    // The result runs from 1 for an unharmed building down to 0: damage of 10 on a capacity of 40
    // gives 0.75. Unknown numbers and buildings without capacity count as unharmed, which also
    // avoids dividing by zero.
    if (!m_pBuildingDamage || i < 1 || i > m_nBuildingCnt || m_pBuildingCapacity[i] <= 0.0f)
        return 1.0f;
    return 1.0f - m_pBuildingDamage[i] / m_pBuildingCapacity[i];
}

void SBase::SetUpBuildings()
{
    // Existing arrays are kept, so damage already taken survives later calls. Without a model or
    // its children nothing is made, and a later call tries again.
    if (m_pBuildingDamage || !m_pModel || !m_pModel->GetFirstChild())
        return;
    RObject* buildings = m_pModel->FindObject("buildings");
    RObject* first = buildings ? buildings->FindObject("b1") : nullptr;
    int count = 0;
    for (RObject* b = first; b; b = b->GetNextSibling())
        ++count;
    if (count <= 0)
        return;
    m_nBuildingCnt = count;
    // One element more than the count lets the building numbers from 1 serve as indexes; element 0
    // stays 0. The empty parentheses set the values to zero.
    m_pBuildingCapacity = new float[count + 1]();
    m_pBuildingDamage = new float[count + 1]();
    m_fTotalCapacity = 0.0f;
    int i = 1;
    for (RObject* b = first; b; b = b->GetNextSibling(), ++i) {
        float box[6] = { 0, 0, 0, 0, 0, 0 };
        b->GetBoundingBox(box);
        // A building takes damage in proportion to its size.
        m_pBuildingCapacity[i] = (box[1] - box[0]) * (box[3] - box[2]) * (box[5] - box[4]) / 7000.0f;
        m_fTotalCapacity += m_pBuildingCapacity[i];
    }
}

void SBase::UpdateLocal()
{
    m_geoPos.UpdateLocal();
    if (m_pObject)
        m_pObject->UpdateLocal();
}

void SBase::ApplyBuildingDamage(int16_t building, float damage)
{
    // The arrays are made here if needed, before the number is checked against them. Dock numbers
    // are negative and so change nothing.
    SetUpBuildings();
    if (!m_pBuildingDamage || building < 1 || building > m_nBuildingCnt)
        return;
    float& taken = m_pBuildingDamage[building];
    const float capacity = m_pBuildingCapacity[building];
    // Damage stops at the capacity: 8 taken of 10 plus 5 more gives 10, so the condition does not
    // fall below 0.
    if (taken < capacity)
        taken = std::min(taken + damage, capacity);
}

// Before the rectangle has been worked out no position counts as inside; afterwards its edges do.
bool SBase::ContainsPosition(double lon, double lat) const
{
    if (!m_pGeoBounds)
        return false;
    // Smallest longitude, largest latitude, largest longitude, smallest latitude.
    return m_pGeoBounds[0] <= lon && lon <= m_pGeoBounds[2] && m_pGeoBounds[3] <= lat
        && lat <= m_pGeoBounds[1];
}

// Finds the squared distance from the sphere's centre to the nearest point of a turned box, and
// whether that lies within the radius. The axes must be perpendicular and of unit length, and each
// pair of extents must enclose 0. The distance is written in either case, the two vectors only on
// a touch.
bool TestSphereBox(const RVector3& centre, const RVector3& boxCentre, const RVector3& u, const RVector3& v,
    const RVector3& w, const float extents[6], float radius, RVector3* penetration, RVector3* push,
    float* distanceSquared)
{
    const RVector3 d(centre.x - boxCentre.x, centre.y - boxCentre.y, centre.z - boxCentre.z);
    const RVector3* axes[3] = { &u, &v, &w };
    float along[3], excess[3];
    float s = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float p = d.Dot(*axes[a]);
        along[a] = p;
        // The excess is how far the centre lies outside the box along this axis, with its sign,
        // and 0 between the faces. With extents of -4 and 4, p = 6 gives 2; with -1 and 1, p = -5
        // gives -4. Together they make s = 20, which a radius of 5 reaches and a radius of 4 does
        // not.
        excess[a] = p >= 0.0f ? std::max(0.0f, p - extents[2 * a + 1]) : std::min(0.0f, p - extents[2 * a]);
        s += excess[a] * excess[a];
    }
    if (distanceSquared)
        *distanceSquared = s;
    if (!(radius * radius > s))
        return false;
    // Each component is the centre's place along the axis moved by the radius toward the box's
    // centre, but not past it: with a radius of 5, 6 becomes 1 and -5 becomes 0.
    if (penetration)
        for (int a = 0; a < 3; ++a)
            (&penetration->x)[a]
                = along[a] >= 0.0f ? std::max(0.0f, along[a] - radius) : std::min(0.0f, along[a] + radius);
    // The excesses are turned back into the world frame and negated, so the vector leads from the
    // sphere's centre to the nearest point of the box. It is zero when the centre is inside.
    if (push)
        *push = RVector3(-(excess[0] * u.x + excess[1] * v.x + excess[2] * w.x),
            -(excess[0] * u.y + excess[1] * v.y + excess[2] * w.y),
            -(excess[0] * u.z + excess[1] * v.z + excess[2] * w.z));
    return true;
}
