// The copies a triangle mesh draws with. Corners that are the same vertex
// are merged and the triangle lists drawn by index. For the far levels every
// corner is first snapped to the nearest point of a grid of cells; a
// triangle whose corners meet in fewer than three points, or that repeats
// one already kept, falls away. Meshes that meet along a seam snap their
// shared corners to the same points, so a hull made of several meshes shows
// no cracks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RTriMesh.h"

namespace {

// A copy that keeps more than this share of the mesh's vertices is not worth its memory.
constexpr float WORTHWHILE_SHARE = 0.8f;

int32_t Cell(float v, float cell)
{
    return static_cast<int32_t>(std::lround(v / cell));
}

// Everything of one vertex but its position: normal, colour and texture sets.
struct Attributes
{
    RVector3 normal;
    uint32_t colour = 0;
    float tex[VERTEX_TEX_SET_MAX][4] = {};
};

Attributes ReadAttributes(BVertexList* from, int32_t index)
{
    Attributes a;
    RVector3 p;
    const bool normal = (from->m_uFormat & VERTEX_NORMAL) != 0,
               colour = (from->m_uFormat & VERTEX_COLOR) != 0;
    if (normal && colour)
        from->GetVertex(index, &p, &a.normal, &a.colour);
    else if (normal)
        from->GetVertex(index, &p, &a.normal);
    else if (colour)
        from->GetVertex(index, &p, &a.colour);
    for (int32_t set = 0; set < from->m_nTexCount && set < VERTEX_TEX_SET_MAX; ++set) {
        float* t = a.tex[set];
        switch (from->m_aTexSize[set]) {
        case 4:
            from->GetTexCoord(index, set, &t[0], &t[1], &t[2], &t[3]);
            break;
        case 3:
            from->GetTexCoord(index, set, &t[0], &t[1], &t[2]);
            break;
        default:
            from->GetTexCoord(index, set, &t[0], &t[1]);
            break;
        }
    }
    return a;
}

void WriteVertex(BVertexList* to, const RVector3& at, const Attributes& a)
{
    const bool normal = (to->m_uFormat & VERTEX_NORMAL) != 0, colour = (to->m_uFormat & VERTEX_COLOR) != 0;
    int32_t added;
    if (normal && colour)
        added = to->AddVertex(at, a.normal, a.colour);
    else if (normal)
        added = to->AddVertex(at, a.normal);
    else if (colour)
        added = to->AddVertex(at, a.colour);
    else
        added = to->AddVertex(at);
    if (added < 0)
        return;
    for (int32_t set = 0; set < to->m_nTexCount && set < VERTEX_TEX_SET_MAX; ++set) {
        const float* t = a.tex[set];
        switch (to->m_aTexSize[set]) {
        case 4:
            to->SetTexCoord(added, set, t[0], t[1], t[2], t[3]);
            break;
        case 3:
            to->SetTexCoord(added, set, t[0], t[1], t[2]);
            break;
        default:
            to->SetTexCoord(added, set, t[0], t[1]);
            break;
        }
    }
}

// The bytes that tell two vertices apart. Far away the texture coordinates
// of corners snapped together no longer matter: the first one's are kept.
using VertexKey = std::array<uint32_t, 3 + 3 + 1 + 4 * VERTEX_TEX_SET_MAX>;

VertexKey KeyOf(const RVector3& at, const Attributes& a, bool withTexture)
{
    VertexKey key {};
    const float words[6] = { at.x, at.y, at.z, a.normal.x, a.normal.y, a.normal.z };
    std::memcpy(key.data(), words, sizeof words);
    key[6] = a.colour;
    if (withTexture)
        std::memcpy(key.data() + 7, a.tex, sizeof a.tex);
    return key;
}

} // namespace

int32_t RTriMesh::LevelForScale(float pixelsPerMetre)
{
    int32_t level = 0;
    for (int32_t i = 1; i < TRI_MESH_LEVELS; ++i)
        if (TRI_MESH_LEVEL_CELLS[i] * pixelsPerMetre <= TRI_MESH_LEVEL_PIXELS)
            level = i;
    return level;
}

void RTriMesh::FreeLevels()
{
    FreeMeshLevels(m_aLevels);
}

const RTriMeshLevel* RTriMesh::GetLevel(int32_t level)
{
    if (level < 0 || level >= TRI_MESH_LEVELS || !m_pVertexList || !g_pEngine)
        return nullptr;
    RTriMeshLevel& copy = m_aLevels[level];
    if (!copy.built) {
        const float cell = TRI_MESH_LEVEL_CELLS[level];
        BuildMeshLevel(
            m_pVertexList, m_aGroups, m_nGroupCnt, nullptr, 0, RVector3(cell, cell, cell), false, copy);
    }
    return copy.vertices ? &copy : nullptr;
}

void BuildMeshLevel(BVertexList* source, const RTriGroup* sourceGroups, int32_t groupCnt,
    const uint16_t* corners, int32_t cornerCnt, const RVector3& cells, bool keepLong, RTriMeshLevel& copy)
{
    copy.built = true;
    const bool snapped = cells.x > 0.0f && cells.y > 0.0f && cells.z > 0.0f;
    const auto snap = [&](const RVector3& p) {
        return snapped ? RVector3(
                   Cell(p.x, cells.x) * cells.x, Cell(p.y, cells.y) * cells.y, Cell(p.z, cells.z) * cells.z)
                       : p;
    };
    const int32_t sourceCnt = source->m_nCount;
    // The vertex of a triangle list's corner.
    const auto vertexOf = [&](int32_t i) { return corners ? static_cast<int32_t>(corners[i]) : i; };
    // The copy's vertices (position and the source vertex it takes the rest
    // from), its indices and its groups.
    struct Kept
    {
        RVector3 at;
        Attributes attributes;
    };
    std::vector<Kept> kept;
    std::map<VertexKey, uint16_t> merged;
    std::vector<uint16_t> indices;
    std::vector<RTriGroup> groups;
    const auto add = [&](const RVector3& at, const Attributes& a) {
        kept.push_back({ at, a });
        return static_cast<uint16_t>(kept.size() - 1);
    };
    source->Lock();
    for (int32_t gi = 0; gi < groupCnt; ++gi) {
        const RTriGroup& g = sourceGroups[gi];
        const int32_t end = std::min<int32_t>(
            g.first + g.count, corners && g.primitive == TRI_LIST ? cornerCnt : sourceCnt);
        RTriGroup out = g;
        std::array<uint16_t, TRI_MESH_DEPTHS> reach {};
        if (g.primitive != TRI_LIST) {
            // Strips, fans, lines and points keep their vertices as they are.
            out.first = static_cast<uint16_t>(kept.size());
            for (int32_t i = g.first; i < end; ++i) {
                RVector3 p;
                source->GetVertex(i, &p);
                add(p, ReadAttributes(source, i));
            }
            out.count = static_cast<uint16_t>(kept.size() - out.first);
            reach.fill(out.count);
        } else {
            out.first = static_cast<uint16_t>(indices.size());
            std::set<std::array<int32_t, 9>> seen;
            // The triangles by the depth they reach down to, each in its
            // order in the mesh.
            std::array<std::vector<uint16_t>, TRI_MESH_DEPTHS + 1> byDepth;
            for (int32_t i = g.first; i + 2 < end; i += 3) {
                RVector3 corner[3];
                const int32_t v[3] = { vertexOf(i), vertexOf(i + 1), vertexOf(i + 2) };
                if (v[0] >= sourceCnt || v[1] >= sourceCnt || v[2] >= sourceCnt)
                    continue;
                RVector3 original[3];
                for (int k = 0; k < 3; ++k) {
                    source->GetVertex(v[k], &original[k]);
                    corner[k] = snap(original[k]);
                }
                if (snapped) {
                    std::array<std::array<int32_t, 3>, 3> c;
                    for (int k = 0; k < 3; ++k)
                        c[k] = { Cell(corner[k].x, cells.x), Cell(corner[k].y, cells.y),
                            Cell(corner[k].z, cells.z) };
                    const bool collapsed = c[0] == c[1] || c[1] == c[2] || c[0] == c[2];
                    if (collapsed) {
                        // A long sliver of a thin part stays as it was.
                        const float longest = std::max({ (original[0] - original[1]).Length(),
                            (original[1] - original[2]).Length(), (original[2] - original[0]).Length() });
                        if (!keepLong || longest < 2.0f * std::max({ cells.x, cells.y, cells.z }))
                            continue;
                        std::copy(original, original + 3, corner);
                    } else {
                        // The same three points from the same side, whichever corner comes first.
                        const int first = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
                        std::array<int32_t, 9> key;
                        for (int k = 0; k < 3; ++k)
                            for (int a = 0; a < 3; ++a)
                                key[static_cast<size_t>(k * 3 + a)] = c[(first + k) % 3][a];
                        if (!seen.insert(key).second)
                            continue;
                    }
                }
                const float top = std::max({ corner[0].y, corner[1].y, corner[2].y });
                int32_t depth = 0;
                while (depth < TRI_MESH_DEPTHS && top < TRI_MESH_DEPTH_STEPS[depth])
                    ++depth;
                for (int k = 0; k < 3; ++k) {
                    const Attributes a = ReadAttributes(source, v[k]);
                    const auto found = merged.emplace(KeyOf(corner[k], a, !snapped), 0);
                    if (found.second)
                        found.first->second = add(corner[k], a);
                    byDepth[static_cast<size_t>(depth)].push_back(found.first->second);
                }
            }
            for (size_t d = 0; d < byDepth.size(); ++d) {
                indices.insert(indices.end(), byDepth[d].begin(), byDepth[d].end());
                if (d < reach.size())
                    reach[d] = static_cast<uint16_t>(indices.size() - out.first);
            }
            out.count = static_cast<uint16_t>(indices.size() - out.first);
        }
        if (out.count > 0) {
            groups.push_back(out);
            copy.reach.push_back(reach);
        }
    }
    source->Unlock();
    // The mesh's own corners (no snapping) whose triangle lists reach below
    // the first depth are kept even when they merge few corners: seen from
    // above the sea the copy leaves those triangles out (a faceted hull
    // below its waterline). A snapped copy that saves too little is not
    // drawn: the finer level shows the mesh as it is.
    bool cutsAtDepth = false;
    for (size_t i = 0; i < groups.size() && !snapped; ++i)
        cutsAtDepth = cutsAtDepth || (groups[i].primitive == TRI_LIST && copy.reach[i][0] < groups[i].count);
    if (!cutsAtDepth && static_cast<float>(kept.size()) > WORTHWHILE_SHARE * static_cast<float>(sourceCnt)) {
        copy.reach.clear();
        return;
    }
    for (const Kept& k : kept) {
        copy.halfWidth = std::max(copy.halfWidth, std::fabs(k.at.x));
        copy.halfLength = std::max(copy.halfLength, std::fabs(k.at.z));
    }
    BVertexList* vertices = g_pEngine->CreateVertexList(
        source->m_uFormat, source->m_nTexCount, std::max<int32_t>(1, static_cast<int32_t>(kept.size())));
    if (!vertices) {
        copy.reach.clear();
        return;
    }
    vertices->Lock();
    for (const Kept& k : kept)
        WriteVertex(vertices, k.at, k.attributes);
    vertices->Unlock();
    copy.vertices = vertices;
    copy.indices = new uint16_t[std::max<size_t>(1, indices.size())];
    std::copy(indices.begin(), indices.end(), copy.indices);
    copy.groupCnt = static_cast<int32_t>(groups.size());
    copy.groups = new RTriGroup[std::max<size_t>(1, groups.size())];
    std::copy(groups.begin(), groups.end(), copy.groups);
}

void FreeMeshLevels(RTriMeshLevel (&levels)[TRI_MESH_LEVELS])
{
    for (RTriMeshLevel& l : levels) {
        delete l.vertices;
        delete[] l.indices;
        delete[] l.groups;
        l = RTriMeshLevel();
    }
}
