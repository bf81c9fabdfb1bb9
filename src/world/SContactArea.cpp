// The area of uncertainty of a contact: each usable report allows a patch of
// sea between two bearings and two ranges from its observer; the area is what
// all of them allow together.

#include "world/SContact.h"

#include "world/SContactReport.h"
#include "world/SPlot.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const float c_fPi = 3.14159265f;
const float c_fTwoPi = 6.28318531f;
const int c_nMaxArea = 16;
// Reports are taken while the area has fewer vertices than this.
const int c_nAreaReportLimit = 13;

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

struct Pt
{
    float x, z;
};

// The sign of the turn a -> b -> c in the horizontal plane (x east, z north):
// positive to the left.
float Turn(const Pt& a, const Pt& b, const Pt& c)
{
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}

} // namespace

// Whether going from a to b and on to c turns left: the difference of the
// two headings, folded into -pi..pi, is negative (headings run clockwise).
bool PolygonTurnsLeft(float ax, float az, float bx, float bz, float cx, float cz)
{
    const float h1 = std::atan2(bx - ax, bz - az);
    const float h2 = std::atan2(cx - bx, cz - bz);
    float d = h2 - h1;
    while (d > c_fPi)
        d -= c_fTwoPi;
    while (d < -c_fPi)
        d += c_fTwoPi;
    return d < 0.0f;
}

// Tests the segment (xs, zs)-(xe2, ze2) against the polygon's edges from the
// start index on, wrapping. On a crossing the start index moves to the edge's
// end vertex and the crossing is written. The any flag rises when a crossing
// of the lines lies within an edge's x range.
bool FindEdgeCrossing(const float* px, const float* pz, int count, int edges, float xs, float zs, float xe2,
    float ze2, float* cx, float* cz, int* start, bool* any)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float dxs = xe2 - xs;
    const float m1 = dxs == 0.0f ? inf : (ze2 - zs) / dxs;
    for (int k = 0; k < edges && count > 0; ++k) {
        const int i = (*start + k) % count;
        const int j = (i + 1) % count;
        const float xe = px[i], ze = pz[i];
        const float dxe = px[j] - xe;
        const float m2 = dxe == 0.0f ? inf : (pz[j] - ze) / dxe;
        if (m1 == m2)
            continue;
        float x;
        if (m1 == inf)
            x = xs;
        else if (m2 == inf)
            x = xe;
        else
            x = (m1 * xs - m2 * xe - zs + ze) / (m1 - m2);
        const bool inEdge = x >= std::min(xe, px[j]) && x <= std::max(xe, px[j]);
        if (inEdge)
            *any = true;
        if (!inEdge || x < std::min(xs, xe2) || x > std::max(xs, xe2))
            continue;
        // The z from the flatter line (the edge's on a tie).
        float z;
        if (std::fabs(m1) < std::fabs(m2))
            z = m1 == inf ? zs : zs + m1 * (x - xs);
        else
            z = m2 == inf ? ze : ze + m2 * (x - xe);
        *cx = x;
        *cz = z;
        *start = j;
        return true;
    }
    return false;
}

// Intersects two convex polygons of the horizontal plane and writes the
// result over the area; returns the new count. Three or more points replace
// the area, one or two leave it as it was; none: a quadrilateral lying inside
// the area replaces it, one outside leaves the area.
int IntersectAreas(float* ax, float* az, int count, const float* qx, const float* qz, int qCount)
{
    if (count < 3 || qCount < 3)
        return count;
    // Clip the area by each edge of the quadrilateral, keeping the side the
    // quadrilateral lies on.
    Pt q[c_nMaxArea];
    for (int i = 0; i < qCount; ++i)
        q[i] = { qx[i], qz[i] };
    float orient = 0.0f;
    for (int i = 0; i < qCount; ++i)
        orient += Turn(q[0], q[i], q[(i + 1) % qCount]);
    const float side = orient >= 0.0f ? 1.0f : -1.0f;

    Pt cur[2 * c_nMaxArea + 8];
    int n = std::min(count, c_nMaxArea);
    for (int i = 0; i < n; ++i)
        cur[i] = { ax[i], az[i] };
    for (int e = 0; e < qCount && n > 0; ++e) {
        const Pt& a = q[e];
        const Pt& b = q[(e + 1) % qCount];
        Pt next[2 * c_nMaxArea + 8];
        int m = 0;
        for (int i = 0; i < n && m < 2 * c_nMaxArea + 6; ++i) {
            const Pt& p = cur[i];
            const Pt& r = cur[(i + 1) % n];
            const float sp = side * Turn(a, b, p);
            const float sr = side * Turn(a, b, r);
            if (sp >= 0.0f)
                next[m++] = p;
            if ((sp >= 0.0f) != (sr >= 0.0f)) {
                const float t = sp / (sp - sr);
                next[m++] = { p.x + t * (r.x - p.x), p.z + t * (r.z - p.z) };
            }
        }
        // Without repeating the last point.
        n = 0;
        for (int i = 0; i < m; ++i)
            if (n == 0 || next[i].x != cur[n - 1].x || next[i].z != cur[n - 1].z)
                cur[n++] = next[i];
        if (n > 1 && cur[0].x == cur[n - 1].x && cur[0].z == cur[n - 1].z)
            --n;
    }
    if (n >= 3) {
        n = std::min(n, c_nMaxArea);
        for (int i = 0; i < n; ++i) {
            ax[i] = cur[i].x;
            az[i] = cur[i].z;
        }
        return n;
    }
    if (n > 0)
        return count;
    // Nothing in common: unless a line through an edge of the area cuts an
    // edge of the quadrilateral, the quadrilateral lies inside the area.
    bool any = false;
    for (int i = 0; i < count; ++i) {
        int start = 0;
        float cx, cz;
        FindEdgeCrossing(qx, qz, qCount, qCount, ax[i], az[i], ax[(i + 1) % count], az[(i + 1) % count], &cx,
            &cz, &start, &any);
    }
    if (any)
        return count;
    for (int i = 0; i < qCount; ++i) {
        ax[i] = qx[i];
        az[i] = qz[i];
    }
    return qCount;
}

void SContact::GetArea(const SGeoPosition** positions, int* count)
{
    if (m_bAreaDirty || Now() - m_fLastEstimateTime > 0.1f)
        UpdateArea();
    *positions = AreaVertices();
    *count = m_nAreaCnt;
}

SGeoPosition* SContact::AreaVertices()
{
    if (!m_aArea)
        m_aArea.reset(new SGeoPosition[c_nMaxArea]);
    return m_aArea.get();
}

void SContact::UpdateArea()
{
    Decay();
    m_bAreaDirty = false;
    if (m_fPositionConfidence >= 0.98f) {
        // Known so well that the area is a marker at the estimate.
        SGeoPosition* area = AreaVertices();
        area[0] = area[1] = area[2] = m_estimate;
        area[1].AddLocal(1.0f, 0.0f, 0.0f);
        area[2].AddLocal(0.0f, 0.0f, 1.0f);
        m_nAreaCnt = 3;
        return;
    }
    float ax[c_nMaxArea], az[c_nMaxArea];
    int n = 0;
    for (SContactReport* rep = m_pFirstReport; rep && n < c_nAreaReportLimit; rep = rep->m_pNext) {
        float r, rErr, b, bErr;
        rep->GetRangeAndBearing(&r, &rErr, &b, &bErr);
        // Reports too sharp to shape anything, and reports the contact has
        // moved on from, are passed over.
        if (!(r > 0.0f && rErr / r > 0.01f && bErr > 0.01f && m_fLastUpdate - rep->m_fLastDetection < 20.0f))
            continue;
        float b1 = b - bErr;
        if (b1 < 0.0f)
            b1 += c_fTwoPi;
        float b2 = b + bErr;
        if (b2 > c_fTwoPi)
            b2 -= c_fTwoPi;
        const float rMin = std::max((r - rErr) / std::cos(bErr), 10.0f);
        const float rMax = (r + rErr) / std::cos(bErr);
        const float corners[4][2] = { { b1, rMin }, { b2, rMin }, { b2, rMax }, { b1, rMax } };
        float qx[4], qz[4];
        for (int k = 0; k < 4; ++k) {
            SGeoPosition p = rep->m_observerPos;
            p.Offset(corners[k][0], corners[k][1]);
            qx[k] = (float)p.GetX();
            qz[k] = (float)p.GetZ();
        }
        if (n == 0) {
            for (int k = 0; k < 4; ++k) {
                ax[k] = qx[k];
                az[k] = qz[k];
            }
            n = 4;
        } else {
            n = IntersectAreas(ax, az, n, qx, qz, 4);
        }
    }
    const float h = (float)m_estimate.GetHeight();
    SGeoPosition* area = AreaVertices();
    for (int i = 0; i < n; ++i)
        area[i].SetLocal(ax[i], h, az[i]);
    m_nAreaCnt = n;
}
