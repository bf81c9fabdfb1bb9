// Generated primitives of the sky and the horizon.
#include "scene/RSphere.h"

#include <cmath>
#include <vector>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "render/BVertexList.h"

namespace {
constexpr float TWO_PI = 6.283185f;
} // namespace

RSphere::RSphere(int32_t shape, int32_t slices, int32_t stacks, int32_t material, uint32_t colour,
    bool inward, bool lit, float radius)
    : m_nShape(shape)
    , m_bLit(lit)
{
    m_fRadius = radius;
    Build(slices, stacks, material, colour, inward ? -1.0f : 1.0f);
}

void RSphere::Build(int32_t slices, int32_t stacks, int32_t material, uint32_t colour, float s)
{
    const float r = m_fRadius;
    const int32_t perStack = 2 * slices + 2;
    m_uVertexFormat = m_bLit ? VERTEX_NORMAL : VERTEX_COLOR;
    CreateVertexList(perStack * stacks);
    float a0, step;
    if (m_nShape == SPHERE_UPPER) {
        a0 = 1.570796f;
        step = -1.570796f / static_cast<float>(stacks);
    } else if (m_nShape == SPHERE_LOWER) {
        a0 = -1.570796f;
        step = 1.570796f / static_cast<float>(stacks);
    } else {
        a0 = 1.570796f;
        step = -3.141593f / static_cast<float>(stacks);
    }
    auto texV = [&](float y) {
        return m_nShape == SPHERE_FULL ? 1.0f - (y + r) / (2.0f * r) : 1.0f - std::fabs(y) / r;
    };
    auto add = [&](const RVector3& p, float u, float v) {
        if (m_bLit)
            m_pVertexList->AddVertex(p, p * (s / r), u, v);
        else
            m_pVertexList->AddVertex(p, colour, u, v);
    };
    std::vector<RTriGroup> groups(static_cast<size_t>(stacks));
    m_pVertexList->Lock();
    for (int32_t k = 0; k < stacks; ++k, a0 += step) {
        const float a1 = a0 + step;
        const float y0 = r * std::sin(a0), y1 = r * std::sin(a1);
        const float c0 = std::cos(a0), c1 = std::cos(a1);
        const float v0 = texV(y0), v1 = texV(y1);
        float lambda = 0.0f;
        for (int32_t j = 0; j <= slices; ++j, lambda += TWO_PI / static_cast<float>(slices)) {
            const float u = lambda / TWO_PI;
            const RVector3 p0(r * c0 * std::cos(lambda), y0, r * c0 * std::sin(lambda));
            const RVector3 p1(r * c1 * std::cos(lambda), y1, r * c1 * std::sin(lambda));
            if (m_nShape == SPHERE_LOWER) {
                add(p0, u, v0);
                add(p1, u, v1);
            } else {
                add(p1, u, v1);
                add(p0, u, v0);
            }
        }
        groups[static_cast<size_t>(k)] = { TRI_STRIP, static_cast<uint16_t>(k * perStack),
            static_cast<uint16_t>(perStack), static_cast<uint16_t>(material) };
    }
    m_pVertexList->Unlock();
    SetGroups(groups.data(), stacks);
    ComputeBounds();
    m_fRadius = r;
}

RCylinder::RCylinder(int32_t n, int32_t material, uint32_t colour, bool inward, bool lit, float theta0,
    float h, float r, float uScale, float vTop, int32_t k, float jitter, bool centred)
    : RIndexMesh(INDEX_TRIANGLES)
    , m_bLit(lit)
{
    const float s = inward ? -1.0f : 1.0f;
    m_nMaterial = material;
    m_fRadius = std::sqrt(r * r + h * h);
    m_uVertexFormat = lit ? VERTEX_NORMAL : VERTEX_COLOR;
    CreateVertexList((k + 1) * (n + 1));
    float y = centred ? -h / 2.0f : 0.0f;
    float v = vTop;
    m_pVertexList->Lock();
    for (int32_t ring = 0; ring <= k;
         ++ring, y += h / static_cast<float>(k), v -= vTop / static_cast<float>(k)) {
        const int r0 = GetRandom();
        float theta = theta0;
        for (int32_t j = 0; j <= n; ++j, theta += TWO_PI / static_cast<float>(n)) {
            const int rnd = (j == 0 || j == n) ? r0 : GetRandom();
            const float rho = static_cast<float>(rnd) * jitter / 32767.0f + (r - jitter / 2.0f);
            const RVector3 p(rho * std::cos(theta), y, rho * std::sin(theta));
            const float u = theta / TWO_PI * uScale;
            if (lit)
                m_pVertexList->AddVertex(p, RVector3(p.x * s / r, 0.0f, p.z * s / r), u, v);
            else
                m_pVertexList->AddVertex(p, colour, u, v);
        }
    }
    m_pVertexList->Unlock();
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(6 * n * k));
    for (int32_t i = 0; i < k; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = i * (n + 1) + j, b = a + n + 1;
            for (int32_t x : { a, b, a + 1, b, b + 1, a + 1 })
                indices.push_back(static_cast<uint16_t>(x));
        }
    SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
    if (static_cast<int32_t>(indices.size()) != m_nIndexCnt)
        FatalError(-1, "n != m_nIndexCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    ComputeBounds();
    m_fRadius = std::sqrt(r * r + h * h);
}
