// Collision tests between spheres and boxes, ray queries, contact tracking
// and the impulse response.

#include "world/SObject.h"

#include "engine/PLog.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>

namespace {

bool HasBox(const SObjectBase* o)
{
    return (o->GetFlags() & (OBJ_FLAG_BOX | OBJ_FLAG_BOX_DETAIL)) != 0;
}

bool IsOriented(const SObjectBase* o)
{
    return (o->GetFlags() & OBJ_FLAG_ORIENTED) != 0;
}

// World axes to the body axes of an oriented object.
void ToBody(SObjectBase* o, RVector3& v)
{
    if (IsOriented(o))
        v *= ((SObject*)o)->GetInverseOrientation(false);
}

} // namespace

// Holds one contact at a time; while it is kept, other bodies are not tested. It is let go once
// farther away than both twice the relative speed and 1.5 times the summed radii. Radii 50 and 30
// with a relative speed of 70 give 140 and 120, so it is kept at 130 and dropped at 141.
void SObjectBase::CheckCollision(SObjectBase* other)
{
    if (m_pContact && m_pContact != other)
        return;
    SCollisionData data;
    data.pReporter = this;
    data.pOther = other;
    if (TestCollision(&data)) {
        // On a first hit m_pContact is still null while this runs; later hits on the same body
        // come here again.
        OnCollision(&data);
        m_pContact = other;
        return;
    }
    if (other != m_pContact)
        return;
    const double d2 = (m_vLocalPos - other->m_vLocalPos).LengthSquared();
    const double u2 = (m_vVelocity - other->m_vVelocity).LengthSquared();
    const double r = 1.5 * ((double)m_fRadius + other->m_fRadius);
    if (d2 > 4.0 * u2 && d2 > r * r)
        m_pContact = nullptr;
}

void SObject::CheckCollision(SObjectBase* other)
{
    SObjectBase::CheckCollision(other);
}

bool SObjectBase::TestCollision(SCollisionData* data)
{
    if (!TestSphereCollision(data))
        return false;
    if (!HasBox(data->pOther))
        return true;
    if (!TestSphereBoxCollision(data))
        return false;
    if (data->pOther->GetFlags() & OBJ_FLAG_BOX_DETAIL)
        return TestDetailCollision(data);
    return true;
}

void SObjectBase::OnCollision(SCollisionData*) { }

bool SObjectBase::TestDetailCollision(SCollisionData*)
{
    return true;
}

bool SObject::TestCollision(SCollisionData* data)
{
    if (!TestSphereCollision(data))
        return false;
    SObjectBase* other = data->pOther;
    const bool mine = HasBox(this), theirs = HasBox(other);
    bool hit = true;
    if (!mine && theirs) {
        hit = TestSphereBoxCollision(data);
    } else if (mine && !theirs) {
        // TestSphereBoxCollision expects the sphere as reporter and the box as other, so the roles
        // are exchanged for the call and the points exchanged back.
        SCollisionData swapped;
        swapped.pReporter = other;
        swapped.pOther = this;
        hit = other->TestSphereBoxCollision(&swapped);
        data->vReporterPoint = swapped.vOtherPoint;
        data->vOtherPoint = swapped.vReporterPoint;
    } else if (mine && theirs) {
        hit = TestBoxCollision(data);
    }
    if (hit && ((m_uFlags | other->GetFlags()) & OBJ_FLAG_BOX_DETAIL))
        hit = TestDetailCollision(data);
    return hit;
}

// Each point lies on the line between the centres, at the near surface of the other sphere. With
// radii 5 and 3 and centres 6 apart, the reporter's point is 3 from its centre and the other's is
// 1 from its own. Spheres that just touch do not count.
bool SObjectBase::TestSphereCollision(SCollisionData* data)
{
    SObjectBase* a = data->pReporter;
    SObjectBase* b = data->pOther;
    const RVector3 d = b->GetCollisionPosition() - a->GetCollisionPosition();
    const float rs = a->m_fRadius + b->m_fRadius;
    const double dd = d.LengthSquared();
    if ((double)rs * rs <= dd)
        return false;
    const float D = (float)std::sqrt(dd);
    if (D > 0.0f) {
        data->vReporterPoint = d * (std::max(D - b->m_fRadius, 0.0f) / D);
        data->vOtherPoint = -d * (std::max(D - a->m_fRadius, 0.0f) / D);
    } else {
        data->vReporterPoint.Clear();
        data->vOtherPoint.Clear();
    }
    ToBody(a, data->vReporterPoint);
    ToBody(b, data->vOtherPoint);
    return true;
}

bool SObjectBase::TestSphereBoxCollision(SCollisionData* data)
{
    SObjectBase* a = data->pReporter;
    // Without an orientation there are no box axes to test in, so the sphere result and its points
    // stand.
    if (!IsOriented(data->pOther))
        return true;
    SObject* b = (SObject*)data->pOther;
    RVector3 d = a->GetCollisionPosition() - b->GetCollisionPosition();
    d *= b->GetInverseOrientation(false);
    const float* bb = b->m_aBounds;
    const float p[3] = { d.x, d.y, d.z };
    float ex[3], op[3];
    for (int i = 0; i < 3; ++i) {
        // ex is the gap from the sphere's centre to the box, zero inside it; op is the centre's
        // offset drawn in by the radius, stopping at zero. At p.x = 12 with a bound of 10 and a
        // radius of 3, ex is 2 and op is 9, and 4 < 9 makes a hit. The bounds are expected to lie
        // on both sides of the origin.
        ex[i] = p[i] >= 0.0f ? std::max(p[i] - bb[3 + i], 0.0f) : std::min(p[i] - bb[i], 0.0f);
        op[i] = p[i] >= 0.0f ? std::max(p[i] - a->m_fRadius, 0.0f) : std::min(p[i] + a->m_fRadius, 0.0f);
    }
    if (ex[0] * ex[0] + ex[1] * ex[1] + ex[2] * ex[2] >= a->m_fRadiusSq)
        return false;
    data->vOtherPoint.Set(op[0], op[1], op[2]);
    RVector3 rp(-ex[0], -ex[1], -ex[2]);
    rp *= b->GetWorldOrientation(false);
    ToBody(a, rp);
    data->vReporterPoint = rp;
    return true;
}

// dir must have unit length: cu is then the distance along the ray to its point nearest the
// centre, and cc - cu * cu the squared distance left from there. For c = (3, 0, 4) and dir along
// +z that is 25 - 16 = 9, a hit from radius 3 up.
bool SObjectBase::IntersectRaySphere(const RVector3& origin, const RVector3& dir, float* d2, RVector3* p)
{
    const RVector3 c = GetCollisionPosition() - origin;
    const float cc = (float)c.LengthSquared();
    if (cc > m_fRadiusSq) {
        const float cu = c.Dot(dir);
        if (cu < 0.0f)
            return false;
        if (cc - cu * cu > m_fRadiusSq)
            return false;
    }
    if (d2)
        *d2 = cc;
    if (p)
        *p = origin + dir * std::sqrt(cc);
    return true;
}

// best brings in a squared distance limit and takes out that of the hit, which needs dir at unit
// length. Among the faces on the origin's side, the largest t is where the ray would enter. For a
// box from -1 to 1 and an origin at x = -5 looking along +x, t is 4: a limit of 25 becomes 16, a
// limit of 9 rejects the hit.
bool IntersectRayBox(const RMatrix3& orientation, const RVector3& position, float minX, float maxX,
    float minY, float maxY, float minZ, float maxZ, const RVector3& origin, const RVector3& dir, float* best,
    RVector3* point)
{
    RMatrix3 inv = orientation;
    inv.Transpose();
    RVector3 o = origin - position;
    o *= inv;
    RVector3 u = dir;
    u *= inv;
    const float lo[3] = { minX, minY, minZ };
    const float hi[3] = { maxX, maxY, maxZ };
    const float org[3] = { o.x, o.y, o.z };
    const float dv[3] = { u.x, u.y, u.z };
    int cand[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (org[i] < lo[i]) {
            cand[i] = 0;
            inside = false;
        } else if (org[i] > hi[i]) {
            cand[i] = 1;
            inside = false;
        } else {
            cand[i] = -1;
        }
    }
    // An origin inside the box hits at once, and best is neither compared nor changed.
    if (inside) {
        if (point)
            *point = origin;
        return true;
    }
    float t[3];
    for (int i = 0; i < 3; ++i) {
        if (cand[i] >= 0 && dv[i] != 0.0f)
            t[i] = ((cand[i] ? hi[i] : lo[i]) - org[i]) / dv[i];
        else
            t[i] = -1.0f;
    }
    int w = 0;
    if (t[1] > t[w])
        w = 1;
    if (t[2] > t[w])
        w = 2;
    const float tw = t[w];
    if (tw < 0.0f)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (i == w)
            continue;
        const float c = org[i] + dv[i] * tw;
        if (c < lo[i] || c > hi[i])
            return false;
    }
    if (best && *best < tw * tw)
        return false;
    if (point)
        *point = origin + dir * tw;
    if (best)
        *best = tw * tw;
    return true;
}

bool SObject::IntersectRay(const RVector3& origin, const RVector3& dir, float* best, RVector3* point)
{
    UpdateWorldOrientation();
    const RVector3& pos = GetWorldPosition();
    return IntersectRayBox(m_mWorldOrientation, pos, m_aBounds[0], m_aBounds[3], m_aBounds[1], m_aBounds[4],
        m_aBounds[2], m_aBounds[5], origin, dir, best, point);
}

// Casts the edges of this box against B, 3 rays from each of 8 corners, and averages the hits into
// one contact point in each body's axes.
bool SObject::TestBoxCollision(SCollisionData* data)
{
    SObject* B = (SObject*)data->pOther;
    if (!IsOriented(B))
        return false;
    UpdateWorldOrientation();
    const RVector3 posA = GetWorldPosition();
    const RVector3 posB = B->GetWorldPosition();
    const float* b = m_aBounds;
    const RVector3 corners[8] = {
        { b[0], b[1], b[2] },
        { b[3], b[1], b[5] },
        { b[3], b[4], b[2] },
        { b[0], b[4], b[5] },
        { b[0], b[1], b[5] },
        { b[3], b[1], b[2] },
        { b[3], b[4], b[5] },
        { b[0], b[4], b[2] },
    };
    RVector3 axes[3];
    GetSideVector(axes[0], false);
    GetUpVector(axes[1], false);
    GetForwardVector(axes[2], false);
    const float ext[3] = { b[3] - b[0], b[4] - b[1], b[5] - b[2] };
    RVector3 sumA, sumB;
    int hits = 0;
    for (int ci = 0; ci < 8; ++ci) {
        const RVector3& c = corners[ci];
        RVector3 w = c;
        w *= m_mWorldOrientation;
        w += posA;
        const float comp[3] = { c.x, c.y, c.z };
        for (int ax = 0; ax < 3; ++ax) {
            // Into the box: from a minimum bound along +axis, from a maximum along -axis.
            const RVector3 dir = comp[ax] == b[ax] ? axes[ax] : -axes[ax];
            float d2 = 0.0f;
            if (!B->IntersectRaySphere(w, dir, &d2, nullptr))
                continue;
            float best = ext[ax] * ext[ax];
            RVector3 p;
            if (!B->IntersectRay(w, dir, &best, &p))
                continue;
            RVector3 pa = p - posA;
            pa *= m_mInverseOrientation;
            RVector3 pb = p - posB;
            pb *= B->GetInverseOrientation(false);
            sumA += pa;
            sumB += pb;
            ++hits;
        }
        // No two of the first four corners share an edge, so their rays have covered all 12 edges
        // once; without a hit by now, casting from the other ends would add nothing.
        if (ci == 3 && hits == 0)
            return false;
    }
    if (hits == 0)
        return false;
    data->vReporterPoint = sumA * (1.0f / hits);
    data->vOtherPoint = sumB * (1.0f / hits);
    return true;
}

// Damage is the loss of mass times squared speed over both bodies, divided by 5e6: a mass of 1e6
// stopped from speed 10 loses 1e8 and gives 20.
void SObject::ReportCollision(SCollisionData* data)
{
    if (this != data->pReporter)
        FatalError(-1, "this != collisionData.pReporter", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    SObjectBase* other = data->pOther;
    const RVector3 v0 = m_vVelocity;
    auto energy = [](SObjectBase* o) {
        // Infinite mass at rest would give infinity times zero, which is NaN.
        return std::isinf(o->m_fMass) ? 0.0 : (double)o->m_fSpeed * o->m_fSpeed * o->m_fMass;
    };
    const double e0 = energy(this) + energy(other);
    ResolveCollision(data);
    const double e1 = energy(this) + energy(other);
    data->fDamage = (float)((e0 - e1) / 5e6);
    if (m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_AIRCRAFT) {
        // Set after the energies are taken, so it does not alter the loss. The aircraft keeps its
        // horizontal speed from before the impact and falls at 10 or more.
        SetVelocity(RVector3(v0.x, std::min(v0.y, -10.0f), v0.z));
        if (m_pUnit->GetIntegrity() > 0.0f) {
            // One more than the capacity left: 100 with 30 and 20 taken gives 51.
            const float kill = m_pUnit->m_fDamageCapacity - (m_pUnit->m_fDamage + m_pUnit->m_fDamage2) + 1.0f;
            data->fDamage = std::max(data->fDamage, kill);
        }
    }
}

bool SObject::ResolveCollision(SCollisionData* data)
{
    SObject* A = (SObject*)data->pReporter;
    SObject* B = (SObject*)data->pOther;
    if (!IsOriented(A) || !IsOriented(B))
        return false;
    auto pointVelocity = [](SObject* o, const RVector3& p) {
        RVector3 v(o->m_vAngularVelocity.y * p.z, 0.0f, -o->m_vAngularVelocity.y * p.x);
        v *= o->GetWorldOrientation(false);
        return o->m_vVelocity + v;
    };
    RVector3 w = pointVelocity(A, data->vReporterPoint) - pointVelocity(B, data->vOtherPoint);
    w *= 0.5f;
    // Both calls use the w worked out before either impulse, so the first does not change what the
    // second sees.
    B->ApplyContactImpulse(A, data->vOtherPoint, data->vReporterPoint, w);
    const bool result = A->ApplyContactImpulse(B, data->vReporterPoint, data->vOtherPoint, -w);
    A->PushOutOfBox(data->vReporterPoint);
    B->PushOutOfBox(data->vOtherPoint);
    return result;
}

// Finds the faces of this box that Y comes in through, then exchanges an impulse along their
// summed normal n and a smaller one against the slide. Returns false when no face is near the
// contact or the bodies are not approaching.
bool SObject::ApplyContactImpulse(SObject* Y, const RVector3& pX, const RVector3& pY, const RVector3& w)
{
    const float w2 = std::max((float)w.LengthSquared(), 1.0f);
    const float T = std::max(std::max(m_fLastStep, Y->m_fLastStep), 0.025f);
    // How far from a face the contact may be and still count: T = 0.1 and w2 = 9 give 1.8. The
    // floors on T and w2 keep it near 0.05 or above, so the divisions below do not meet zero.
    const float Q = 2.0f * T * w2;
    RVector3 axes[3];
    GetSideVector(axes[0], false);
    GetUpVector(axes[1], false);
    GetForwardVector(axes[2], false);
    const float p[3] = { pX.x, pX.y, pX.z };
    RVector3 n;
    for (int i = 0; i < 3; ++i) {
        // Motion against an axis comes in by its maximum face, other motion by its minimum face;
        // near an edge the normals add up to a diagonal.
        if (axes[i].Dot(w) < 0.0f) {
            if (std::fabs((p[i] - m_aBounds[3 + i]) / Q) < 1.0f)
                n += axes[i];
        } else if (std::fabs((p[i] - m_aBounds[i]) / Q) < 1.0f) {
            n -= axes[i];
        }
    }
    if (IsZeroVector(n))
        return false;
    n.Normalize();
    RVector3 tv = w - n * n.Dot(w);
    RVector3 t;
    const float tl = tv.Length();
    if (tl > 0.0f)
        t = tv * (-1.0f / tl);
    RVector3 rX = pX, rY = pY;
    rX *= GetWorldOrientation(false);
    rY *= Y->GetWorldOrientation(false);
    auto invMass = [](SObject* o) {
        return (std::isinf(o->m_fMass) || !(o->m_fMass > 0.0f)) ? 0.0f : 1.0f / o->m_fMass;
    };
    const float K = invMass(this) + m_vInverseInertia.y * (std::fabs(rX.Dot(t)) + std::fabs(rX.Dot(n)))
        + invMass(Y) + Y->m_vInverseInertia.y * (std::fabs(rY.Dot(t)) + std::fabs(rY.Dot(n)));
    const float vn = n.Dot(w);
    if (!(vn < 0.0f) || !(K > 0.0f))
        return false;
    // The normal part goes a tenth beyond vn / K, while the slide gets just a tenth: vn = -2, a
    // slide of 3 and K = 0.5 give 4.4 and 0.6.
    const float jn = -vn / K * 1.1f;
    const float jt = -t.Dot(w) / K * 0.1f;
    const RVector3 J = n * jn + t * jt;
    Y->ApplyImpulse(J, n * rY.Dot(n) + t * rY.Dot(t));
    ApplyImpulse(-J, n * rX.Dot(n) + t * rX.Dot(t));
    return true;
}

// Moves the body so that p comes to lie on its nearest face. With bounds of 10, 5 and 50 either
// way and p = (8, 0, 20) the gaps are 2, 5 and 30 in size, so the body shifts by 2 against x.
// Where p is outside on an axis the gap is 0 and wins as the smallest, so nothing moves.
void SObject::PushOutOfBox(const RVector3& p)
{
    const float c[3] = { p.x, p.y, p.z };
    float e[3];
    for (int i = 0; i < 3; ++i) {
        const float lo = m_aBounds[i], hi = m_aBounds[3 + i];
        if (lo < c[i] && c[i] <= 0.0f)
            e[i] = lo - c[i];
        else if (0.0f <= c[i] && c[i] < hi)
            e[i] = hi - c[i];
        else
            e[i] = 0.0f;
    }
    if (e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f)
        return;
    // Keep only the smallest push: x over z on a tie, y only when strictly smaller.
    int k = std::fabs(e[0]) <= std::fabs(e[2]) ? 0 : 2;
    if (std::fabs(e[1]) < std::fabs(e[k]))
        k = 1;
    RVector3 v(k == 0 ? e[0] : 0.0f, k == 1 ? e[1] : 0.0f, k == 2 ? e[2] : 0.0f);
    v *= GetWorldOrientation(false);
    // Cleared after the turn to world axes, as a tilted hull would otherwise be raised or lowered
    // by a sideways push.
    if (m_pUnit
        && (m_pUnit->GetCategory() == UNIT_CAT_SHIP
            || (m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE && (m_uFlags & OBJ_FLAG_SURFACED))))
        v.y = 0.0f;
    Translate(-v);
}

// m_pContact is a plain pointer that UpdateNow follows, so this has to run while the unit still
// returns the same physics object; a contact with another body is kept.
void SObject::ForgetContact(SUnit* unit)
{
    if (unit && m_pContact && m_pContact == unit->GetPhysicsObject())
        m_pContact = nullptr;
}
