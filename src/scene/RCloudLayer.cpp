// The cloud ceiling and the cloud fields the weather reads.
#include "scene/RCloudLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RSphere.h"
#include "scene/RTransform.h"

namespace {

constexpr double EARTH_RADIUS = 6440000.0;
// Fields further than half this from the camera are not drawn.
constexpr float CLOUD_VIEW_SQUARE = 65536.0f;
constexpr uint32_t CLOUD_FLAGS = 0x4005;
constexpr uint32_t CLOUD_LUMINANCE_FLAGS = 0x4015;

// Each layer gets a library of its own, so AddField finds by name just the materials of the same
// layer.
TPtr<RMaterialLibrary> NewLibrary()
{
    TPtr<RMaterialLibrary> h;
    h = new RMaterialLibrary(8);
    return h;
}

// x wrapped into 0..n-1 (negative values count from the end).
int32_t WrapIndex(double x, int32_t n)
{
    // A NaN or infinite value has no defined conversion to an integer, so it maps to 0. With n =
    // 256, -1.5 truncates to -1 and becomes 255, while 300 becomes 44.
    if (!std::isfinite(x))
        return 0;
    double t = std::trunc(x);
    t = std::fmod(t, static_cast<double>(n));
    if (t < 0.0)
        t += n;
    return std::min(static_cast<int32_t>(t), n - 1);
}

// The field's projection from positions relative to origin to its texture.
void Project(RMatrix4D& m, const RVector3& centre, const RVector3& origin, float width, float depth)
{
    // The subtraction runs in double so that a small difference between large coordinates keeps
    // its precision. Points later passed to Transform must be relative to the same origin:
    // TransparencyAt uses world points and a zero origin, Draw uses dome vertices and the eye.
    m.SetPlanarProjection(1, static_cast<double>(centre.x) - origin.x, 0.0,
        static_cast<double>(centre.z) - origin.z, 0.0, width, depth, nullptr);
}

// Treats the point as a row vector, with the translation in row 3 of the matrix.
void Transform(const RMatrix4D& m, double x, double y, double z, double& u, double& v)
{
    u = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    v = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
}

} // namespace

// ---------------------------------------------------------------------------
// Fields

RCloudField::RCloudField(int32_t material, bool wraps, float width, float depth)
    : m_nMaterial(material)
    , m_bWraps(wraps)
    , m_fWidth(width)
    , m_fDepth(depth)
{
    // Infinite edges let a wrapping field pass the same rectangle tests as a bounded one, without
    // a special case in each. SetCentre must leave them alone.
    const float inf = std::numeric_limits<float>::infinity();
    if (wraps) {
        m_aRect[0] = m_aRect[1] = -inf;
        m_aRect[2] = m_aRect[3] = inf;
    } else {
        m_aRect[0] = -width * 0.5f;
        m_aRect[1] = -depth * 0.5f;
        m_aRect[2] = width * 0.5f;
        m_aRect[3] = depth * 0.5f;
    }
}

void RCloudField::SetCentre(const RVector3& position)
{
    m_vCentre = position;
    if (!m_bWraps) {
        m_aRect[0] = position.x - m_fWidth * 0.5f;
        m_aRect[1] = position.z - m_fDepth * 0.5f;
        m_aRect[2] = position.x + m_fWidth * 0.5f;
        m_aRect[3] = position.z + m_fDepth * 0.5f;
    }
}

bool RCloudField::Wrap()
{
    if (!m_bWraps)
        return false;
    bool moved = false;
    if (m_fWidth > 0.0f && (m_vCentre.x < -m_fWidth || m_vCentre.x > m_fWidth)) {
        // Moving by whole widths leaves a repeating texture looking the same. With width 1000,
        // 1250 becomes 250 and -1250 becomes 750, but -500 is within one width and stays.
        m_vCentre.x -= std::floor(m_vCentre.x / m_fWidth) * m_fWidth;
        moved = true;
    }
    if (m_fDepth > 0.0f && (m_vCentre.z < -m_fDepth || m_vCentre.z > m_fDepth)) {
        m_vCentre.z -= std::floor(m_vCentre.z / m_fDepth) * m_fDepth;
        moved = true;
    }
    return moved;
}

// Without a layer, a material, an image or a size there is no cloud to read, and the answer is
// fully clear. The size check also keeps WrapIndex from dividing by zero.
float RCloudField::PixelTransparency(double u, double v) const
{
    if (!m_pLayer)
        return 1.0f;
    RMaterial* material = m_pLayer->GetMaterial(m_nMaterial);
    BImage* image = material ? material->GetTexture(0) : nullptr;
    if (!image || image->m_nWidth <= 0 || image->m_nHeight <= 0)
        return 1.0f;
    // Coordinates outside 0 to 1 repeat: u = -0.25 on an image 256 wide gives -64, which wraps to
    // pixel 192.
    const int32_t x = WrapIndex(image->m_nWidth * u, image->m_nWidth);
    const int32_t y = WrapIndex(image->m_nHeight * v, image->m_nHeight);
    UColor c;
    image->GetPixel(x, y, &c);
    return 1.0f - static_cast<float>(c.GetAlpha()) / 255.0f;
}

float RCloudField::TransparencyAt(const RVector3& position, const RVector3* direction) const
{
    RVector3 q = position;
    if (direction) {
        // A line of sight that never climbs or sinks never meets the cloud.
        if (std::fabs(direction->y) < 1e-6f || !m_pLayer)
            return 1.0f;
        // Takes the lowest of the layer's heights over the four corners of the rectangle; bit 0 of
        // i picks the x edge and bit 1 the z edge.
        float m = std::numeric_limits<float>::infinity();
        for (int i = 0; i < 4; ++i)
            m = std::min(m, m_pLayer->HeightAt(m_aRect[(i & 1) ? 2 : 0], m_aRect[(i & 2) ? 3 : 1]));
        if (!std::isfinite(m))
            return 1.0f;
        // Scales the direction so that its y part spans m. With m = 1000 and direction (0.6, 0.8,
        // 0), x moves by 750.
        q = RVector3(position.x + direction->x * m / direction->y, position.y + m,
            position.z + direction->z * m / direction->y);
    }
    if (!std::isfinite(q.x) || !std::isfinite(q.z))
        return 1.0f;
    if (q.x < m_aRect[0] || q.x > m_aRect[2] || q.z < m_aRect[1] || q.z > m_aRect[3])
        return 1.0f;
    // The texture over a world point: the projection about the field's own
    // centre (drawing projects about the camera instead).
    RMatrix4D world;
    Project(world, m_vCentre, RVector3(0, 0, 0), m_fWidth, m_fDepth);
    double u, v;
    Transform(world, q.x, q.y, q.z, u, v);
    return PixelTransparency(u, v);
}

bool RCloudField::IsCoveredAt(const RVector3& position) const
{
    // The limit ignores very thin cloud: an alpha of 26 gives about 0.898 and counts as covered,
    // 25 gives about 0.902 and does not.
    return TransparencyAt(position, nullptr) < 0.9f;
}

float RCloudField::LengthInside(const RVector3& from, const RVector3& to) const
{
    const double x0 = m_aRect[0], z0 = m_aRect[1], x1 = m_aRect[2], z1 = m_aRect[3];
    const double ax = from.x, az = from.z, bx = to.x, bz = to.z;
    // Both ends beyond the same edge means the segment cannot cross the rectangle. Running along
    // an edge counts as outside too.
    if ((ax <= x0 && bx <= x0) || (ax >= x1 && bx >= x1) || (az <= z0 && bz <= z0) || (az >= z1 && bz >= z1))
        return 0.0f;
    const auto inside = [&](double x, double z) { return x > x0 && x < x1 && z > z0 && z < z1; };
    if (inside(ax, az) && inside(bx, bz))
        return (to - from).Length();
    // Clip the x-z segment to the rectangle (parametric, both axes).
    const double dx = bx - ax, dz = bz - az;
    double t0 = 0.0, t1 = 1.0;
    // Liang-Barsky step for one edge. A negative p means the segment enters across it and raises
    // t0, a positive p means it leaves and lowers t1, and p = 0 runs parallel and passes if it
    // lies on the inner side. For x edges 0 and 100 and a segment from x = -50 to 150 at constant
    // z within the field, t0 is 0.25 and t1 is 0.75, so 100 of its 200 units count.
    const auto clip = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!clip(-dx, ax - x0) || !clip(dx, x1 - ax) || !clip(-dz, az - z0) || !clip(dz, z1 - az))
        return 0.0f;
    if (t1 <= t0)
        return 0.0f;
    return static_cast<float>((t1 - t0) * std::sqrt(dx * dx + dz * dz));
}

bool RCloudField::Overlaps(float x0, float z0, float x1, float z1) const
{
    // Rectangles that merely touch count as overlapping. The arguments must come as minimum
    // corner, then maximum corner.
    return m_aRect[0] <= x1 && m_aRect[2] >= x0 && m_aRect[1] <= z1 && m_aRect[3] >= z0;
}

bool RCloudField::Covers(float x, float z)
{
    return IsCoveredAt(RVector3(x, 0.0f, z));
}

float RCloudField::GetLineLength(const RVector3& from, const RVector3& to)
{
    return LengthInside(from, to);
}

void RCloudField::SetCentre(float x, float z)
{
    // Keeps the height of the centre, since the weather's interface passes x and z alone.
    SetCentre(RVector3(x, m_vCentre.y, z));
}

bool RCloudField::HasWrapped(float& x, float& z)
{
    // This moves the field as well as reporting on it, so a caller must use the new centre at
    // once; asking again returns false. The outputs stay untouched when nothing moved.
    if (!Wrap())
        return false;
    x = m_vCentre.x;
    z = m_vCentre.z;
    return true;
}

// ---------------------------------------------------------------------------
// The layer

float RCloudLayer::DomeRadius(float height)
{
    // A height of 2,000 gives an angle of about 0.0249 and a radius of about 80,200. The height
    // must not be negative, or acos gets an argument above 1 and returns NaN.
    return static_cast<float>(EARTH_RADIUS / 2.0 * std::acos(EARTH_RADIUS / (EARTH_RADIUS + height)));
}

RCloudLayer::RCloudLayer(float height)
    : RObject(ROBJ_TRANSFORM, nullptr, NewLibrary())
    , m_fHeight(height)
    , m_fDomeRadius(DomeRadius(height))
{
    m_pDome = new RSphere(SPHERE_UPPER, 6, 3, 1, 0xFFFFFFFFu, true, false, m_fDomeRadius);
    // Borrowed from the dome, which the layer owns, so the destructor deletes just the dome.
    m_pDomeVertices = m_pDome->m_pVertexList;
    // Squashes the dome so that its top lies at the layer's height: 2,000 over a radius of 80,200
    // is a factor of about 0.025. The check avoids dividing by a zero radius.
    ScaleHeights(m_fDomeRadius > 0.0f ? height / m_fDomeRadius : 0.0f);
}

RCloudLayer::~RCloudLayer()
{
    delete m_pDome;
    // The layer owns its fields, so pointers handed out by AddField die with it. The next pointer
    // is read before the delete.
    while (m_pFields) {
        RCloudField* next = m_pFields->m_pNext;
        delete m_pFields;
        m_pFields = next;
    }
}

void RCloudLayer::SelectLights()
{
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(1);
}

RCloudField* RCloudLayer::AddField(
    const PPath& folder, const char* material, bool luminance, bool wraps, float width, float depth)
{
    RMaterialLibrary* library = GetMaterialLibrary();
    int32_t index = library->GetMaterialIndex(material);
    // Index 0 means the library lacks the name. A material found here keeps the blending and
    // clamping of the call that added it, and luminance has no effect then.
    if (index == 0) {
        // The current path is global, so it points to the folder just for the AddMaterial call and
        // is put back before the result is checked.
        const PPath saved = g_pathCurrent;
        g_pathCurrent = folder;
        index = library->AddMaterial(
            material, material, luminance ? 5 : 3, nullptr, luminance ? CLOUD_LUMINANCE_FLAGS : CLOUD_FLAGS);
        g_pathCurrent = saved;
        if (index == -1)
            FatalError(-1, "nMaterial == -1", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        // An image that could not be had leaves the material without a stage
        // (logged by the material): the field then draws untextured.
        RMaterial* m = library->GetMaterial(index);
        if (m->GetStageCount() > 0) {
            // A bounded field clamps its texture so that the image does not repeat beyond the
            // rectangle.
            m->SetClampU(0, !wraps);
            m->SetClampV(0, !wraps);
        }
    }
    RCloudField* field = new RCloudField(index, wraps, width, depth);
    field->m_pLayer = this;
    // Appends at the tail, so fields are drawn in the order they were added.
    RCloudField** tail = &m_pFields;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = field;
    return field;
}

void RCloudLayer::SetColor(uint32_t colour)
{
    BVertexList* v = m_pDomeVertices;
    if (!v)
        return;
    v->Lock();
    // All fields share the dome's vertices, so the colour tints every one of them.
    for (int32_t i = 0; i < v->m_nCount; ++i)
        v->SetColor(i, colour);
    v->Unlock();
}

void RCloudLayer::ScaleHeights(float factor)
{
    BVertexList* v = m_pDomeVertices;
    if (!v)
        return;
    v->Lock();
    for (int32_t i = 0; i < v->m_nCount; ++i) {
        RVector3 p;
        v->GetVertex(i, &p);
        // Factors build up because the stored heights are overwritten: 0.5 twice leaves a quarter,
        // and nothing brings heights back after 0. m_fHeight does not follow.
        p.y *= factor;
        v->SetVertex(i, p);
    }
    v->Unlock();
}

float RCloudLayer::HeightAt(float x, float z) const
{
    const RVector3& at = GetPosition();
    const double dx = static_cast<double>(x) - at.x, dz = static_cast<double>(z) - at.z;
    const double d = std::sqrt(dx * dx + dz * dz);
    if (m_fDomeRadius <= 0.0f)
        return 0.0f;
    return static_cast<float>(std::max(0.0, d * m_fHeight / m_fDomeRadius));
}

void RCloudLayer::Draw(RCamera* camera, RDeferredList* list)
{
    if (!(m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY) || !camera)
        return;
    const RVector3 eye = camera->GetPosition();
    // The dome follows the eye in x and z but stays at height 0, so climbing brings the camera
    // nearer to the cloud.
    SetPosition(RVector3(eye.x, 0.0f, eye.z));
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(1);
    RObject::Draw(camera, list);
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pTransform->Update(false);
    if (g_pEngine) {
        g_pEngine->SetWorldTransform(m_pTransform->m_mWorldRotation, m_pTransform->m_vWorldPosition);
        g_pEngine->EnableClipPlane(0, false);
    }
    const float half = CLOUD_VIEW_SQUARE * 0.5f;
    for (RCloudField* f = m_pFields; f; f = f->m_pNext) {
        if (!f->Overlaps(eye.x - half, eye.z - half, eye.x + half, eye.z + half))
            continue;
        // One dome serves every field, so its groups take over the field's material just before
        // the draw. The index must fit in 16 bits.
        for (int32_t g = 0; g < m_pDome->m_nGroupCnt; ++g)
            m_pDome->m_aGroups[g].material = static_cast<uint16_t>(f->m_nMaterial);
        // Dome vertices are relative to the eye, so taking the eye off the centre keeps the cloud
        // fixed in the world while the dome travels along.
        Project(f->m_mTexture, f->m_vCentre, RVector3(eye.x, 0.0f, eye.z), f->m_fWidth, f->m_fDepth);
        BVertexList* v = m_pDomeVertices;
        // The texture coordinates are shared as well and must be rewritten for this field before
        // its draw, as the next field overwrites them.
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount; ++i) {
            RVector3 p;
            v->GetVertex(i, &p);
            double u, w;
            Transform(f->m_mTexture, p.x, p.y, p.z, u, w);
            v->SetTexCoord(i, 0, static_cast<float>(u), static_cast<float>(w));
        }
        v->Unlock();
        m_pDome->Draw(camera, this, true, 0);
    }
    // Puts back light set 0 for whatever is drawn next; an early return added above would have to
    // do the same.
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(0);
}
