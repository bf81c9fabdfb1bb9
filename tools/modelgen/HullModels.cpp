// Procedural hulls: each side of each third of the hull is lofted from
// stations along the keel, split at the waterline into topside and bottom
// paint; decks, superstructure, funnels, guns and conning towers are boxes
// and cylinders. Measures are those of the real classes.
#include "HullModels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/UColor.h"
#include "render/BVertexList.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RTriMesh.h"

namespace {

constexpr float PI = 3.14159265f;

// Material indices of every model's library, in the order they are added.
// CAMO is a hull's second colour (its camouflage panels or the upper band
// of a two-tone scheme); DARK is glass, tarpaulins and funnel tops.
enum Paint { HULL = 1, BOTTOM, DECK, SUPER, FUNNEL, GUN, DAMAGED, CAMO, DARK };

// A ship's colours: each paint as red, green, blue.
struct Scheme
{
    int hull[3], bottom[3], deck[3], super[3], funnel[3], gun[3], camo[3];
};

// The plain greys of the models that have no paint scheme of their own.
constexpr Scheme GREY = { { 92, 96, 100 }, { 110, 42, 34 }, { 150, 128, 96 }, { 196, 196, 188 },
    { 40, 40, 42 }, { 80, 84, 88 }, { 150, 154, 158 } };
// Merchantmen of the war years: hulls near black, upperworks and funnels
// buff, the funnel's top black.
constexpr Scheme MERCHANT = { { 30, 30, 33 }, { 104, 40, 32 }, { 138, 116, 86 }, { 196, 166, 112 },
    { 196, 166, 112 }, { 70, 72, 74 }, { 40, 40, 43 } };
// The US Navy's Measure 22: navy blue below the lowest point of the sheer,
// haze grey above.
constexpr Scheme MEASURE22 = { { 48, 58, 76 }, { 92, 40, 34 }, { 78, 84, 94 }, { 122, 130, 138 },
    { 122, 130, 138 }, { 96, 102, 108 }, { 122, 130, 138 } };
// The Western Approaches scheme of the Royal Navy's escorts: white, with
// panels of pale blue and sea green.
constexpr Scheme WESTERN_APPROACHES = { { 214, 220, 222 }, { 96, 40, 34 }, { 120, 116, 106 },
    { 222, 226, 226 }, { 222, 226, 226 }, { 150, 156, 160 }, { 108, 160, 178 } };

// The shape of one hull: half-beam at a station and height, keel and deck
// heights along the length (z forward, y up, waterline at 0).
struct HullShape
{
    float length, beam, draft;
    bool submarine;
    std::function<float(float z)> deck; // deck height at z
    float bowFullness, sternFullness; // exponents of the waterline curve
    // The stem's rake: how far aft it stands per metre below the deck at
    // the bow. The flare: how much wider than the waterline the topsides
    // open out towards the bow, at the deck.
    float rake = 0.0f, flare = 0.0f;
    // The topsides' paint at a point (HULL or CAMO); plain HULL without it.
    std::function<int(float z, float y)> topsides;
    float halfBeam(float z) const { return halfBeamTo(z, length / 2.0f); }
    // Where the stem stands at height y.
    float foreEnd(float y) const
    {
        if (!(rake > 0.0f))
            return length / 2.0f;
        return std::max(0.0f, length / 2.0f - rake * std::max(0.0f, deck(length / 2.0f) - y));
    }
    // The waterline curve of a hull whose fore end lies at 'stem'.
    float halfBeamTo(float z, float stem) const
    {
        const float zn = z >= 0.0f ? z / stem : z / (length / 2.0f);
        const float e = zn >= 0.0f ? bowFullness : sternFullness;
        const float b = 1.0f - std::pow(std::fabs(zn), e);
        return beam / 2.0f * (b > 0.0f ? b : 0.0f);
    }
    float keel(float z) const
    {
        // The forefoot rises towards the stem, the cut-up towards the stern.
        const float zn = z / (length / 2.0f);
        if (submarine) // the pressure hull closes towards both ends
            return -draft * (1.0f - 0.8f * std::pow(std::fabs(zn), 3.0f));
        float k = -draft;
        if (zn > 0.8f)
            k += draft * 0.8f * (zn - 0.8f) / 0.2f;
        if (zn < -0.85f)
            k += draft * 0.5f * (-0.85f - zn) / 0.15f;
        return k;
    }
    // Half-width at height y of the station at z.
    float width(float z, float y) const
    {
        const float b = halfBeam(z);
        const float k = keel(z);
        if (submarine) {
            // A round pressure hull under a flat casing.
            const float top = deck(z);
            const float mid = (top + k) / 2.0f, r = (top - k) / 2.0f;
            const float t = (y - mid) / (r > 0.0f ? r : 1.0f);
            const float c = 1.0f - t * t;
            return b * std::sqrt(c > 0.0f ? c : 0.0f);
        }
        if (z > 0.0f && (rake > 0.0f || flare > 0.0f)) {
            // The raked stem: lower down the bow ends further aft.
            const float top = deck(length / 2.0f);
            const float stem = foreEnd(y);
            if (stem <= 0.0f || z >= stem)
                return 0.0f;
            float w = halfBeamTo(z, stem);
            if (y > 0.0f && top > 0.0f) {
                const float zn = z / (length / 2.0f);
                w *= 1.0f + flare * std::min(1.0f, y / top) * zn * zn;
            }
            if (y >= 0.0f || k >= 0.0f)
                return w;
            const float t = y / k;
            const float c = 1.0f - t * t * t * t;
            return w * std::sqrt(c > 0.0f ? c : 0.0f);
        }
        if (y >= 0.0f || k >= 0.0f)
            return b;
        const float t = y / k; // 0 at the waterline, 1 at the keel
        const float c = 1.0f - t * t * t * t;
        return b * std::sqrt(c > 0.0f ? c : 0.0f);
    }
};

// Triangles gathered by paint, written as one triangle mesh with one group
// per paint.
class TriBuilder
{
public:
    void Add(int paint, const RVector3& a, const RVector3& b, const RVector3& c, const RVector3& outward)
    {
        RVector3 n;
        n.SetNormal(a, b, c);
        if (n.Dot(outward) < 0.0f)
            n = -n;
        n.Normalize();
        m_tris[paint].push_back({ a, b, c, n });
    }
    void Quad(int paint, const RVector3& a, const RVector3& b, const RVector3& c, const RVector3& d,
        const RVector3& outward)
    {
        Add(paint, a, b, c, outward);
        Add(paint, a, c, d, outward);
    }
    RTriMesh* Build(const std::string& name)
    {
        size_t total = 0;
        for (const auto& t : m_tris)
            total += t.size();
        if (total == 0)
            return nullptr;
        RTriMesh* mesh = new RTriMesh;
        mesh->SetName(name.c_str());
        mesh->CreateVertexList(static_cast<int32_t>(total * 3));
        std::vector<RTriGroup> groups;
        mesh->m_pVertexList->Lock();
        for (int p = 0; p < PAINTS; ++p) {
            if (m_tris[p].empty())
                continue;
            RTriGroup g { TRI_LIST, static_cast<uint16_t>(mesh->m_pVertexList->m_nCount),
                static_cast<uint16_t>(m_tris[p].size() * 3), static_cast<uint16_t>(p) };
            for (const Tri& t : m_tris[p])
                for (const RVector3* v : { &t.a, &t.b, &t.c })
                    mesh->m_pVertexList->AddVertex(*v, t.n, v->z / 10.0f, v->y / 10.0f);
            groups.push_back(g);
        }
        mesh->m_pVertexList->Unlock();
        mesh->SetGroups(groups.data(), static_cast<int32_t>(groups.size()));
        mesh->ComputeBounds();
        return mesh;
    }

private:
    struct Tri
    {
        RVector3 a, b, c, n;
    };
    static constexpr int PAINTS = 10;
    std::vector<Tri> m_tris[PAINTS];
};

// Boxes and cylinders as one index mesh (one paint per mesh).
class BoxBuilder
{
public:
    void Box(float x0, float x1, float y0, float y1, float z0, float z1)
    {
        const RVector3 p[8] = { { x0, y0, z0 }, { x1, y0, z0 }, { x1, y1, z0 }, { x0, y1, z0 },
            { x0, y0, z1 }, { x1, y0, z1 }, { x1, y1, z1 }, { x0, y1, z1 } };
        Face(p[0], p[1], p[2], p[3], RVector3(0, 0, -1));
        Face(p[5], p[4], p[7], p[6], RVector3(0, 0, 1));
        Face(p[4], p[0], p[3], p[7], RVector3(-1, 0, 0));
        Face(p[1], p[5], p[6], p[2], RVector3(1, 0, 0));
        Face(p[3], p[2], p[6], p[7], RVector3(0, 1, 0));
        Face(p[4], p[5], p[1], p[0], RVector3(0, -1, 0));
    }
    // A square bar of half-width t from a to b: booms, stays, davits.
    void Strut(const RVector3& a, const RVector3& b, float t)
    {
        RVector3 d = b - a;
        if (d.Length() <= 0.0f)
            return;
        d.Normalize();
        RVector3 u = std::fabs(d.y) < 0.9f ? d.Cross(RVector3(0, 1, 0)) : d.Cross(RVector3(1, 0, 0));
        u.Normalize();
        RVector3 v = u.Cross(d);
        v.Normalize();
        u *= t;
        v *= t;
        const RVector3 c[4] = { u + v, v - u, -u - v, u - v };
        for (int i = 0; i < 4; ++i) {
            const RVector3& p = c[i];
            const RVector3& q = c[(i + 1) % 4];
            RVector3 n = p + q;
            n.Normalize();
            Face(a + p, b + p, b + q, a + q, n);
        }
        Face(b + c[0], b + c[3], b + c[2], b + c[1], d);
        Face(a + c[0], a + c[1], a + c[2], a + c[3], -d);
    }
    // A cylinder along an axis: 'along' 1 for y (funnels, towers), 2 for z (barrels).
    void Cylinder(const RVector3& base, float radius, float length, int along, int segments = 16)
    {
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2.0f * PI * i / segments, a1 = 2.0f * PI * (i + 1) / segments;
            auto at = [&](float a, float t) {
                const float u = radius * std::cos(a), v = radius * std::sin(a);
                return along == 1 ? base + RVector3(u, t, v) : base + RVector3(u, v, t);
            };
            const RVector3 n0 = along == 1 ? RVector3(std::cos(a0), 0, std::sin(a0))
                                           : RVector3(std::cos(a0), std::sin(a0), 0);
            Face(at(a0, 0), at(a1, 0), at(a1, length), at(a0, length), n0);
            const RVector3 cap = along == 1 ? RVector3(0, 1, 0) : RVector3(0, 0, 1);
            const RVector3 top = along == 1 ? base + RVector3(0, length, 0) : base + RVector3(0, 0, length);
            Tri(top, at(a0, length), at(a1, length), cap);
        }
    }
    RIndexMesh* Build(const std::string& name, int paint)
    {
        if (m_points.empty())
            return nullptr;
        RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
        mesh->SetName(name.c_str());
        mesh->m_nMaterial = paint;
        mesh->CreateVertexList(static_cast<int32_t>(m_points.size()));
        mesh->m_pVertexList->Lock();
        for (size_t i = 0; i < m_points.size(); ++i)
            mesh->m_pVertexList->AddVertex(m_points[i], m_normals[i], 0xFFFFFFFFu, 0.0f, 0.0f);
        mesh->m_pVertexList->Unlock();
        mesh->SetIndices(m_indices.data(), static_cast<int32_t>(m_indices.size()));
        mesh->ComputeBounds();
        return mesh;
    }

private:
    void Tri(const RVector3& a, const RVector3& b, const RVector3& c, const RVector3& n)
    {
        const uint16_t base = static_cast<uint16_t>(m_points.size());
        for (const RVector3* p : { &a, &b, &c }) {
            m_points.push_back(*p);
            m_normals.push_back(n);
        }
        for (int k = 0; k < 3; ++k)
            m_indices.push_back(static_cast<uint16_t>(base + k));
    }
    void Face(const RVector3& a, const RVector3& b, const RVector3& c, const RVector3& d, const RVector3& n)
    {
        const uint16_t base = static_cast<uint16_t>(m_points.size());
        for (const RVector3* p : { &a, &b, &c, &d }) {
            m_points.push_back(*p);
            m_normals.push_back(n);
        }
        for (int k : { 0, 1, 2, 0, 2, 3 })
            m_indices.push_back(static_cast<uint16_t>(base + k));
    }

    std::vector<RVector3> m_points, m_normals;
    std::vector<uint16_t> m_indices;
};

class ModelMaker
{
public:
    ModelMaker(const std::string& name, const Scheme& scheme = GREY)
        : m_name(name)
    {
        m_model.name = name;
        m_model.library = new RMaterialLibrary(10);
        const uint32_t flags = MAT_GOURAUD | MAT_LIGHTING | MAT_ZBUFFER;
        const int damaged[3] = { 34, 30, 28 }, dark[3] = { 22, 23, 25 };
        const struct
        {
            const char* name;
            const int* rgb;
        } paints[] = { { "Hull", scheme.hull }, { "Bottom", scheme.bottom }, { "Deck", scheme.deck },
            { "Superstructure", scheme.super }, { "Funnel", scheme.funnel }, { "Gun", scheme.gun },
            { "Damaged", damaged }, { "Camouflage", scheme.camo }, { "Dark", dark } };
        for (const auto& p : paints) {
            const UColor c(p.rgb[0], p.rgb[1], p.rgb[2], 255);
            m_model.library->AddMaterial((name + p.name).substr(0, 31).c_str(), nullptr, 0, &c, flags);
        }
        m_model.root = new RNode(NODE_TRANSFORM);
        m_model.root->SetName(name.c_str());
    }

    std::string MeshName()
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.20s_%03d", m_name.c_str(), m_nMesh++);
        return text;
    }

    RNode* Node(RNode* parent, int type, const char* name, RGeometry* geometry = nullptr,
        const RVector3& position = RVector3())
    {
        RNode* n = new RNode(type);
        n->SetName(name);
        n->m_vPosition = position;
        if (geometry)
            n->SetGeometry(geometry);
        parent->AddChild(n);
        return n;
    }

    // The tower's insignia: a square the size given on each side of the
    // tower and at its front, mapped 0..1 so that the insignia image chosen
    // for the boat covers it; the material is named as the sim and the front
    // end look for it, and gets its texture from them.
    void Insignia(RNode* parent, float halfWidth, float front, float bottom, float top, float z)
    {
        const UColor white(255, 255, 255, 255);
        const int32_t material = m_model.library->AddMaterial(
            "2Roriz", nullptr, 0, &white, MAT_GOURAUD | MAT_LIGHTING | MAT_ZBUFFER | MAT_ALPHA_TEST);
        const float half = (top - bottom) / 2.0f;
        struct Face
        {
            RVector3 corner[4];
            RVector3 normal;
        };
        const float x = halfWidth + 0.02f;
        const Face faces[3] = {
            // port, seen from the left: u runs forward to aft
            { { { -x, top, z + half }, { -x, top, z - half }, { -x, bottom, z - half },
                  { -x, bottom, z + half } },
                RVector3(-1, 0, 0) },
            // starboard, seen from the right: u runs aft to forward
            { { { x, top, z - half }, { x, top, z + half }, { x, bottom, z + half },
                  { x, bottom, z - half } },
                RVector3(1, 0, 0) },
            // the front of the tower
            { { { half, top, front + 0.02f }, { -half, top, front + 0.02f }, { -half, bottom, front + 0.02f },
                  { half, bottom, front + 0.02f } },
                RVector3(0, 0, 1) },
        };
        const float uv[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
        mesh->SetName(MeshName().c_str());
        mesh->m_nMaterial = material;
        mesh->CreateVertexList(12);
        mesh->m_pVertexList->Lock();
        std::vector<uint16_t> indices;
        for (int f = 0; f < 3; ++f) {
            for (int k = 0; k < 4; ++k)
                mesh->m_pVertexList->AddVertex(
                    faces[f].corner[k], faces[f].normal, 0xFFFFFFFFu, uv[k][0], uv[k][1]);
            for (int k : { 0, 1, 2, 0, 2, 3 })
                indices.push_back(static_cast<uint16_t>(f * 4 + k));
        }
        mesh->m_pVertexList->Unlock();
        mesh->SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
        mesh->ComputeBounds();
        Node(parent, NODE_GEOMETRY, "insignia", mesh);
    }

    // A named point set; a bounds node carries its box around its position.
    RNode* Data(RNode* parent, const char* name, const std::vector<RVector3>& points,
        const RVector3& position, const float* box = nullptr)
    {
        RDataNode* d = new RDataNode;
        d->SetName(name);
        d->SetVertexCount(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            d->GetVertex(static_cast<int32_t>(i)) = points[i];
        if (box)
            d->m_boundingBox.Set(box[0], box[1], box[2], box[3], box[4], box[5]);
        d->m_fRadius = d->m_boundingBox.GetRadius();
        return Node(parent, NODE_DATA, name, d, position);
    }

    // The six hull side sections with their damage switches and the three
    // decks with theirs.
    void Hull(const HullShape& hull)
    {
        const float L = hull.length;
        const int stationsPerSection = static_cast<int>(L / 3.0f / 1.2f) + 2;
        const int heights = 14;
        for (int section = 1; section <= 3; ++section) {
            // Section 1 is the bow third, 3 the stern third.
            const float z1 = L / 2.0f - (section - 1) * L / 3.0f, z0 = z1 - L / 3.0f;
            for (int side : { 1, -1 }) {
                char name[32], sw[32];
                const char c = side > 0 ? 'r' : 'l';
                std::snprintf(name, sizeof name, "%c%dhull", c, section);
                std::snprintf(sw, sizeof sw, "X_%c%dHull", c, section);
                RNode* s = Node(m_model.root, NODE_SWITCH, sw);
                for (int damaged = 0; damaged < 2; ++damaged) {
                    TriBuilder tb;
                    for (int i = 0; i < stationsPerSection; ++i) {
                        const float za = z0 + (z1 - z0) * i / stationsPerSection;
                        const float zb = z0 + (z1 - z0) * (i + 1) / stationsPerSection;
                        for (int j = 0; j < heights; ++j) {
                            // Points past a raked stem close up on it.
                            auto point = [&](float z, int h) {
                                const float k = hull.keel(z), d = hull.deck(z);
                                const float y = k + (d - k) * h / heights;
                                return RVector3(side * hull.width(z, y), y, std::min(z, hull.foreEnd(y)));
                            };
                            const RVector3 a = point(za, j), b = point(zb, j), cc = point(zb, j + 1),
                                           d = point(za, j + 1);
                            const float midY = (a.y + cc.y) / 2.0f;
                            const float midZ = (za + zb) / 2.0f;
                            int paint = HULL;
                            if (damaged)
                                paint = DAMAGED;
                            else if (midY < 0.0f && !hull.submarine)
                                paint = BOTTOM;
                            else if (hull.topsides)
                                paint = hull.topsides(midZ, midY);
                            tb.Quad(paint, a, b, cc, d, RVector3(static_cast<float>(side), 0, 0));
                        }
                    }
                    Node(s, NODE_GEOMETRY, damaged ? (std::string(name) + "_dmg").c_str() : name,
                        tb.Build(MeshName()));
                }
            }
            char deck[32], xdeck[32];
            std::snprintf(deck, sizeof deck, "deck%d", section);
            std::snprintf(xdeck, sizeof xdeck, "X_Deck%d", section);
            RNode* s = Node(m_model.root, NODE_SWITCH, xdeck);
            for (int damaged = 0; damaged < 2; ++damaged) {
                TriBuilder tb;
                for (int i = 0; i < stationsPerSection; ++i) {
                    const float za = z0 + (z1 - z0) * i / stationsPerSection;
                    const float zb = z0 + (z1 - z0) * (i + 1) / stationsPerSection;
                    const float ya = hull.deck(za), yb = hull.deck(zb);
                    const float wa = hull.width(za, ya), wb = hull.width(zb, yb);
                    tb.Quad(damaged ? DAMAGED : DECK, RVector3(-wa, ya, za), RVector3(wa, ya, za),
                        RVector3(wb, yb, zb), RVector3(-wb, yb, zb), RVector3(0, 1, 0));
                }
                Node(s, NODE_GEOMETRY, damaged ? (std::string(deck) + "_dmg").c_str() : deck,
                    tb.Build(MeshName()));
            }
            DeckSpace(hull, section, z0, z1);
        }
    }

    // The space above one deck section that the ship's deck system covers
    // ("good_high_deck%d"): a box from the deck up through the deckhouses,
    // kept under a switch that shows its empty first child, so that it
    // gives the node its bounds without being drawn.
    void DeckSpace(const HullShape& hull, int section, float z0, float z1)
    {
        const float zc = (z0 + z1) / 2.0f;
        const float y = hull.deck(zc);
        const float half = hull.width(zc, y);
        const float height = hull.submarine ? 1.5f : 2.5f;
        char name[32];
        std::snprintf(name, sizeof name, "good_high_deck%d", section);
        RNode* space = Node(m_model.root, NODE_TRANSFORM, name, nullptr, RVector3(0.0f, y, zc));
        RNode* hidden = Node(space, NODE_SWITCH, (std::string(name) + "_box").c_str());
        Node(hidden, NODE_TRANSFORM, (std::string(name) + "_none").c_str());
        BoxBuilder bb;
        bb.Box(-half, half, 0.0f, height, -(z1 - z0) / 2.0f, (z1 - z0) / 2.0f);
        Node(hidden, NODE_GEOMETRY, (std::string(name) + "_space").c_str(), bb.Build(MeshName(), DECK));
    }

    void Boxes(RNode* parent, const char* name, int paint, const std::function<void(BoxBuilder&)>& fill,
        const RVector3& position = RVector3())
    {
        BoxBuilder bb;
        fill(bb);
        Node(parent, NODE_GEOMETRY, name, bb.Build(MeshName(), paint), position);
    }

    // A gun mount under the name its unit file gives (Main1, Aa2, Mg1...): a
    // shield and one or more barrels side by side under "barrel", whose
    // muzzles are the data "barrel1".."barrelN". 'size' scales the shield
    // from a 3-inch mount down to a 20 mm pedestal.
    void Gun(const char* name, const RVector3& position, float barrelLength, float calibre, int barrels = 1,
        float size = 1.0f)
    {
        RNode* mount = Node(m_model.root, NODE_TRANSFORM, name, nullptr, position);
        Boxes(mount, (std::string(name) + "_mount").c_str(), GUN, [&](BoxBuilder& b) {
            b.Box(-1.2f * size, 1.2f * size, 0.0f, 2.0f * size, -1.5f * size, 1.5f * size);
        });
        RNode* barrel
            = Node(mount, NODE_TRANSFORM, "barrel", nullptr, RVector3(0.0f, 1.2f * size, 1.0f * size));
        const float spacing = 0.7f * size;
        BoxBuilder bb;
        std::vector<RVector3> muzzles;
        for (int i = 0; i < barrels; ++i) {
            const float x = (i - (barrels - 1) / 2.0f) * spacing;
            bb.Cylinder(RVector3(x, 0.0f, 0.0f), calibre, barrelLength, 2, 8);
            muzzles.push_back(RVector3(x, 0.0f, barrelLength));
        }
        barrel->SetGeometry(bb.Build(MeshName(), GUN));
        Muzzles(barrel, muzzles);
    }

    // A launcher under its unit file's name: torpedo tubes, depth-charge
    // rails and throwers. Its frame is drawn on the mount; the "barrel" under
    // it is bare, since these weapons hold their barrel at the hull's origin,
    // so the muzzles are written in the hull's frame.
    void Launcher(const char* name, const RVector3& position, const std::vector<RVector3>& muzzles,
        const std::function<void(BoxBuilder&)>& frame)
    {
        RNode* mount = Node(m_model.root, NODE_TRANSFORM, name, nullptr, position);
        Boxes(mount, (std::string(name) + "_frame").c_str(), GUN, frame);
        RNode* barrel = Node(mount, NODE_TRANSFORM, "barrel");
        std::vector<RVector3> inHull;
        for (const RVector3& m : muzzles)
            inHull.push_back(position + m);
        Muzzles(barrel, inHull);
    }

    void Muzzles(RNode* barrel, const std::vector<RVector3>& points)
    {
        for (size_t i = 0; i < points.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "barrel%d", static_cast<int>(i + 1));
            Data(barrel, name, { points[i] }, RVector3());
        }
    }

    // A depth-charge rail over the stern, its charges rolling off aft.
    void Rack(const char* name, const RVector3& position)
    {
        Launcher(name, position, { RVector3(0.0f, -0.3f, -2.0f) },
            [](BoxBuilder& b) { b.Box(-0.4f, 0.4f, 0.0f, 1.0f, -1.8f, 2.5f); });
    }

    // A depth-charge thrower (K-gun or Thornycroft) on a quarter, firing
    // outboard: 'side' +1 starboard, -1 port.
    void Thrower(const char* name, const RVector3& position, int side)
    {
        Launcher(name, position, { RVector3(side * 0.8f, 1.2f, 0.0f) }, [side](BoxBuilder& b) {
            b.Box(-0.35f, 0.35f, 0.0f, 0.5f, -0.35f, 0.35f);
            b.Box(side > 0 ? 0.1f : -0.7f, side > 0 ? 0.7f : -0.1f, 0.5f, 1.2f, -0.25f, 0.25f);
        });
    }

    // The hull number: three switches "desig_1" to "desig_3", each with one
    // child per digit 0..9, painted on both bows as seven-segment figures.
    void Designation(const HullShape& hull, float zCentre, float yBottom)
    {
        // Segments a to g as (u0, v0, u1, v1) in a 0.9 x 1.6 m cell.
        const float t = 0.18f, w = 0.9f, h = 1.6f;
        const float seg[7][4] = { { 0, h - t, w, h }, { w - t, h / 2, w, h }, { w - t, 0, w, h / 2 },
            { 0, 0, w, t }, { 0, 0, t, h / 2 }, { 0, h / 2, t, h }, { 0, h / 2 - t / 2, w, h / 2 + t / 2 } };
        const char* lit[10]
            = { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg" };
        for (int n = 1; n <= 3; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "desig_%d", n);
            RNode* s = Node(m_model.root, NODE_SWITCH, name);
            for (int digit = 0; digit < 10; ++digit) {
                Boxes(
                    s, (std::string(name) + "_" + std::to_string(digit)).c_str(), SUPER, [&](BoxBuilder& b) {
                        for (int side : { 1, -1 }) {
                            // Read from outside: forward is to the right on the starboard bow.
                            const float cell = zCentre + side * (n - 2) * 1.2f;
                            const float x = side * (hull.width(cell, yBottom + h / 2) + 0.04f);
                            for (const char* c = lit[digit]; *c; ++c) {
                                const float* r = seg[*c - 'a'];
                                const float za = cell + side * (r[0] - w / 2),
                                            zb = cell + side * (r[2] - w / 2);
                                b.Box(x - 0.03f, x + 0.03f, yBottom + r[1], yBottom + r[3], std::min(za, zb),
                                    std::max(za, zb));
                            }
                        }
                    });
            }
        }
    }

    void Bounds(const char* name, float x0, float x1, float y0, float y1, float z0, float z1)
    {
        const RVector3 centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        const float box[6]
            = { x0 - centre.x, x1 - centre.x, y0 - centre.y, y1 - centre.y, z0 - centre.z, z1 - centre.z };
        Data(m_model.root, name, { RVector3(x0, y0, z0), RVector3(x1, y1, z1) }, centre, box);
    }

    // The data nodes go first among the root's children, one after another,
    // where a search for data nodes looks (the first child and the data
    // nodes' siblings).
    HullModel Finish()
    {
        RNode* data = nullptr;
        RNode** dataTail = &data;
        RNode* rest = nullptr;
        RNode** restTail = &rest;
        for (RNode* c = m_model.root->m_pFirstChild; c;) {
            RNode* next = c->m_pNextSibling;
            c->m_pNextSibling = nullptr;
            RNode**& tail = c->m_nType == NODE_DATA ? dataTail : restTail;
            *tail = c;
            tail = &c->m_pNextSibling;
            c = next;
        }
        *dataTail = rest;
        m_model.root->m_pFirstChild = data;
        return m_model;
    }
    RNode* Root() { return m_model.root; }

private:
    std::string m_name;
    HullModel m_model;
    int m_nMesh = 0;
};

// The rise of a deck towards its ends: 'fore' metres at the stem and 'aft'
// at the stern, growing with the square of the distance from amidships.
float Sheer(float z, float length, float fore, float aft)
{
    const float zn = z / (length / 2.0f);
    return zn * zn * (zn >= 0.0f ? fore : aft);
}

// A ship's boat in its davits: the boat hanging outboard of a deck at
// height y, its keel along z, on the side of x's sign.
void Lifeboat(BoxBuilder& boats, BoxBuilder& davits, float x, float y, float z, float length)
{
    const float side = x >= 0.0f ? 1.0f : -1.0f;
    boats.Box(x - 1.0f, x + 1.0f, y + 0.6f, y + 1.5f, z - length / 2.0f, z + length / 2.0f);
    boats.Box(x - 0.7f, x + 0.7f, y + 0.3f, y + 0.6f, z - length / 2.0f + 0.6f, z + length / 2.0f - 0.6f);
    for (float end : { -1.0f, 1.0f }) {
        const float zd = z + end * (length / 2.0f - 0.5f);
        davits.Strut(RVector3(x - side * 1.4f, y, zd), RVector3(x - side * 1.2f, y + 2.6f, zd), 0.08f);
        davits.Strut(RVector3(x - side * 1.2f, y + 2.6f, zd), RVector3(x, y + 2.3f, zd), 0.07f);
    }
}

// A cowl ventilator standing on a deck at height y.
void Ventilator(BoxBuilder& b, float x, float y, float z, float height)
{
    b.Cylinder(RVector3(x, y, z), 0.25f, height, 1, 8);
    b.Box(x - 0.4f, x + 0.4f, y + height, y + height + 0.7f, z - 0.1f, z + 0.6f);
}

// A mast with its crosstree, and derrick booms resting from its foot
// towards the hatches ahead of and behind it ('reach' metres along).
void Mast(BoxBuilder& b, float y0, float y1, float z, float reach)
{
    b.Box(-0.3f, 0.3f, y0, y1, z - 0.3f, z + 0.3f);
    b.Box(-2.8f, 2.8f, y1 - 4.0f, y1 - 3.7f, z - 0.2f, z + 0.2f); // the crosstree
    b.Strut(RVector3(0, y1, z), RVector3(0, y0 + 0.5f, z + reach * 1.2f), 0.03f); // the stays
    b.Strut(RVector3(0, y1, z), RVector3(0, y0 + 0.5f, z - reach * 1.2f), 0.03f);
    if (reach <= 0.0f)
        return;
    for (float dir : { -1.0f, 1.0f })
        for (float x : { -1.2f, 1.2f })
            b.Strut(RVector3(x * 0.4f, y0 + 1.5f, z + dir * 0.6f),
                RVector3(x, y0 + 0.6f * (y1 - y0), z + dir * reach), 0.12f);
}

// A tramp steamer of the "Empire" standard type: 125 m, beam 17.1 m,
// draught 7.6 m; raised forecastle and poop, bridge house amidships, one
// tall funnel, four hatches worked by the derricks of two masts; a dark hull
// and buff upperworks.
HullModel TrampSteamer()
{
    ModelMaker m("TrampSteamer", MERCHANT);
    HullShape hull;
    hull.length = 125.0f;
    hull.beam = 17.1f;
    hull.draft = 7.6f;
    hull.submarine = false;
    hull.bowFullness = 2.6f;
    hull.sternFullness = 3.5f;
    hull.rake = 0.35f;
    hull.flare = 0.6f;
    hull.deck = [](float z) {
        float d = 3.2f + Sheer(z, 125.0f, 2.6f, 0.8f);
        if (z > 47.0f)
            d += 2.6f; // forecastle
        else if (z < -50.0f)
            d += 2.4f; // poop
        return d;
    };
    m.Hull(hull);
    const float poop = Sheer(-55.5f, 125.0f, 2.6f, 0.8f), forecastle = Sheer(53.5f, 125.0f, 2.6f, 0.8f);
    m.Boxes(m.Root(), "bridge", SUPER, [poop, forecastle](BoxBuilder& b) {
        b.Box(-6.5f, 6.5f, 3.2f, 6.0f, -4.0f, 10.0f);
        b.Box(-5.5f, 5.5f, 6.0f, 8.6f, 2.0f, 9.0f);
        b.Box(-8.0f, 8.0f, 8.6f, 11.0f, 5.0f, 8.5f); // the bridge with its wings
        b.Box(-3.0f, 3.0f, 11.0f, 12.4f, 6.0f, 8.2f); // the wheelhouse top and compass platform
        b.Box(-4.0f, 4.0f, 5.4f + poop, 7.8f + poop, -58.0f, -53.0f); // the steering-gear house on the poop
        b.Box(-2.5f, 2.5f, 5.6f + forecastle, 7.4f + forecastle, 52.0f, 55.0f); // the windlass house
    });
    m.Boxes(m.Root(), "windows", DARK, [](BoxBuilder& b) {
        b.Box(-7.2f, 7.2f, 9.5f, 10.4f, 8.5f, 8.6f); // the bridge front
        b.Box(-5.0f, 5.0f, 7.0f, 7.7f, 9.0f, 9.1f);
        b.Box(-6.0f, 6.0f, 4.3f, 5.0f, 10.0f, 10.1f);
        // The hatch covers under their tarpaulins.
        for (float z : { 18.0f, 36.0f, -19.0f, -38.0f })
            b.Box(-4.5f, 4.5f, 3.0f, 4.4f + Sheer(z, 125.0f, 2.6f, 0.8f), z - 5.0f, z + 5.0f);
    });
    m.Boxes(m.Root(), "funnel", SUPER,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 6.0f, -1.0f), 1.9f, 9.5f, 1); });
    m.Boxes(m.Root(), "funnel_top", DARK,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 15.5f, -1.0f), 1.92f, 2.5f, 1); });
    m.Boxes(m.Root(), "masts", GUN, [](BoxBuilder& b) {
        Mast(b, 3.2f, 22.0f, 32.3f, 9.0f);
        Mast(b, 3.2f, 20.0f, -33.7f, 9.0f);
        for (float x : { -4.0f, 4.0f }) {
            Ventilator(b, x, 6.0f, -5.5f, 2.2f);
            Ventilator(b, x, 3.2f, 12.5f, 2.0f);
        }
    });
    BoxBuilder boats, davits;
    for (float x : { -7.4f, 7.4f })
        for (float z : { -3.0f, 3.2f })
            Lifeboat(boats, davits, x, 6.0f, z, 6.5f);
    m.Node(m.Root(), NODE_GEOMETRY, "boats", boats.Build(m.MeshName(), SUPER));
    m.Node(m.Root(), NODE_GEOMETRY, "davits", davits.Build(m.MeshName(), GUN));
    // The defensive armament: a 4-inch on the poop, Oerlikons on the bridge wings.
    m.Gun("Main1", RVector3(0.0f, 5.6f + Sheer(-57.0f, 125.0f, 2.6f, 0.8f), -57.0f), 4.6f, 0.12f);
    m.Gun("Aa1", RVector3(7.2f, 11.0f, 6.8f), 1.9f, 0.05f, 1, 0.4f);
    m.Gun("Aa2", RVector3(-7.2f, 11.0f, 6.8f), 1.9f, 0.05f, 1, 0.4f);
    m.Data(m.Root(), "Smoke", { RVector3(0, 18.2f, -1.0f) }, RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(0, -5.5f, -60.5f) }, RVector3());
    m.Bounds("data_bridge_bound", -8.0f, 8.0f, 3.2f, 11.0f, -4.0f, 10.0f);
    m.Bounds("data_engine_bound", -6.0f, 6.0f, -7.0f, 3.0f, -20.0f, -2.0f);
    m.Bounds("data_rudder_bound", -0.5f, 0.5f, -7.0f, -1.0f, -62.5f, -60.0f);
    m.Bounds("data_ammo_bound", -2.0f, 2.0f, -5.0f, 0.0f, 40.0f, 44.0f);
    return m.Finish();
}

// A Buckley-class destroyer escort: 93.3 m, beam 11.3 m, draught 3.4 m;
// three 3-inch guns (two forward, one aft), one funnel, the triple torpedo
// tubes amidships and the radar on the tripod mast; Measure 22 paint.
HullModel DestroyerEscort()
{
    ModelMaker m("DestroyerEscort", MEASURE22);
    HullShape hull;
    hull.length = 93.3f;
    hull.beam = 11.3f;
    hull.draft = 3.4f;
    hull.submarine = false;
    hull.bowFullness = 1.8f;
    hull.sternFullness = 4.0f;
    hull.rake = 0.45f;
    hull.flare = 0.7f;
    hull.deck = [](float z) {
        return (z > 10.0f ? 5.6f + (z - 10.0f) * 0.025f : 4.2f) + Sheer(z, 93.3f, 1.4f, 0.3f);
    };
    // Navy blue below the lowest point of the sheer, haze grey above it.
    hull.topsides = [](float, float y) { return y > 4.2f ? CAMO : HULL; };
    m.Hull(hull);
    m.Boxes(m.Root(), "bridge", SUPER, [](BoxBuilder& b) {
        b.Box(-3.5f, 3.5f, 5.6f, 8.5f, 2.0f, 12.0f);
        b.Box(-4.5f, 4.5f, 8.5f, 11.0f, 8.0f, 12.0f);
        b.Box(-3.0f, 3.0f, 4.2f, 6.8f, -22.0f, 2.0f);
        b.Box(-1.2f, 1.2f, 11.0f, 12.6f, 8.6f, 11.0f); // the director's pedestal
        b.Box(-2.2f, 2.2f, 4.2f, 6.2f, -40.0f, -31.0f); // the after deckhouse
    });
    m.Boxes(m.Root(), "windows", DARK, [](BoxBuilder& b) {
        b.Box(-4.0f, 4.0f, 9.6f, 10.3f, 12.0f, 12.1f);
        b.Box(-3.0f, 3.0f, 6.6f, 7.2f, 12.0f, 12.1f);
        b.Cylinder(RVector3(0, 12.3f, -6.0f), 1.32f, 0.6f, 1); // the funnel's cap
    });
    m.Boxes(m.Root(), "funnel", FUNNEL,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 6.8f, -6.0f), 1.3f, 5.5f, 1); });
    m.Boxes(m.Root(), "masts", GUN, [](BoxBuilder& b) {
        // The tripod behind the bridge, its yard and the air-search radar.
        b.Strut(RVector3(0, 11.0f, 5.0f), RVector3(0, 22.0f, 5.0f), 0.2f);
        b.Strut(RVector3(2.0f, 8.5f, 3.0f), RVector3(0, 19.0f, 5.0f), 0.15f);
        b.Strut(RVector3(-2.0f, 8.5f, 3.0f), RVector3(0, 19.0f, 5.0f), 0.15f);
        b.Box(-3.2f, 3.2f, 19.0f, 19.3f, 4.8f, 5.2f);
        b.Box(-1.6f, 1.6f, 20.4f, 21.6f, 5.3f, 5.5f);
        b.Box(-0.4f, 0.4f, 22.0f, 22.8f, 4.6f, 5.4f); // the surface-search radome
        // The triple torpedo tubes amidships.
        b.Cylinder(RVector3(0, 4.2f, -16.0f), 1.0f, 0.6f, 1, 12);
        for (float x : { -0.6f, 0.0f, 0.6f })
            b.Cylinder(RVector3(x, 5.1f, -20.0f), 0.28f, 7.5f, 2, 8);
        b.Box(-1.0f, 1.0f, 4.2f, 5.6f, 6.0f, 8.0f); // the searchlight platform
    });
    BoxBuilder boats, davits;
    Lifeboat(boats, davits, 3.9f, 6.8f, -10.5f, 6.0f);
    Lifeboat(boats, davits, -3.9f, 6.8f, -10.5f, 6.0f);
    m.Node(m.Root(), NODE_GEOMETRY, "boats", boats.Build(m.MeshName(), SUPER));
    m.Node(m.Root(), NODE_GEOMETRY, "davits", davits.Build(m.MeshName(), GUN));
    m.Designation(hull, 36.0f, 2.6f);
    m.Gun("Main1", RVector3(0.0f, 6.4f + Sheer(30.0f, 93.3f, 1.4f, 0.3f), 30.0f), 3.8f, 0.12f);
    m.Gun("Main2", RVector3(0.0f, 8.5f, 21.0f), 3.8f, 0.12f);
    m.Gun("Main3", RVector3(0.0f, 4.2f + Sheer(-34.0f, 93.3f, 1.4f, 0.3f), -34.0f), 3.8f, 0.12f);
    // The twin Bofors aft of the funnel and eight Oerlikons: bridge wings,
    // abreast the funnel, on the quarterdeck and abreast the bridge.
    m.Gun("Aa1", RVector3(0.0f, 6.8f, -19.0f), 2.4f, 0.06f, 2, 0.7f);
    const float oerlikons[8][3] = { { 4.0f, 11.0f, 10.0f }, { -4.0f, 11.0f, 10.0f }, { 2.4f, 6.8f, -11.0f },
        { -2.4f, 6.8f, -11.0f }, { 3.6f, 4.2f, -27.0f }, { -3.6f, 4.2f, -27.0f }, { 3.2f, 5.6f, 14.0f },
        { -3.2f, 5.6f, 14.0f } };
    for (int i = 0; i < 8; ++i) {
        const std::string name = "Aa" + std::to_string(i + 2);
        m.Gun(
            name.c_str(), RVector3(oerlikons[i][0], oerlikons[i][1], oerlikons[i][2]), 1.9f, 0.05f, 1, 0.4f);
    }
    // Two stern racks and four K-guns down each side, port first.
    m.Rack("Rack1", RVector3(-1.6f, 4.2f, -44.0f));
    m.Rack("Rack2", RVector3(1.6f, 4.2f, -44.0f));
    for (int i = 0; i < 8; ++i) {
        const int side = i < 4 ? -1 : 1;
        const float z = -18.0f - 4.0f * (i % 4);
        const std::string name = "Thrower" + std::to_string(i + 1);
        m.Thrower(name.c_str(), RVector3(side * 0.8f * hull.halfBeam(z), 4.2f, z), side);
    }
    m.Data(m.Root(), "Smoke", { RVector3(0, 12.3f, -6.0f) }, RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(1.8f, -3.0f, -42.5f) }, RVector3());
    m.Data(m.Root(), "cav_2", { RVector3(-1.8f, -3.0f, -42.5f) }, RVector3());
    m.Bounds("data_bridge_bound", -4.5f, 4.5f, 5.6f, 11.0f, 2.0f, 12.0f);
    m.Bounds("data_engine_bound", -4.0f, 4.0f, -3.0f, 4.0f, -20.0f, 0.0f);
    m.Bounds("data_rudder_bound", -0.4f, 0.4f, -3.2f, -0.5f, -46.0f, -44.0f);
    m.Bounds("data_ammo_bound", -2.0f, 2.0f, -3.0f, 1.0f, 24.0f, 28.0f);
    m.Bounds("data_director1_bound", -1.5f, 1.5f, 11.0f, 13.0f, 8.0f, 11.0f);
    return m.Finish();
}

// A T2-SE-A1 tanker: 159.6 m, beam 20.8 m, draught 9.2 m; forecastle and
// poop, the bridge house forward of amidships, the engine house aft with the
// funnel, a catwalk between them over the tank deck and its pipes; a dark
// hull and buff upperworks.
HullModel T2Tanker()
{
    ModelMaker m("T2Tanker", MERCHANT);
    HullShape hull;
    hull.length = 159.6f;
    hull.beam = 20.8f;
    hull.draft = 9.2f;
    hull.submarine = false;
    hull.bowFullness = 3.0f;
    hull.sternFullness = 4.0f;
    hull.rake = 0.3f;
    hull.flare = 0.5f;
    hull.deck = [](float z) {
        float d = 5.0f + Sheer(z, 159.6f, 2.4f, 0.4f);
        if (z > 64.0f)
            d += 2.6f; // forecastle
        else if (z < -52.0f)
            d += 2.8f; // poop
        return d;
    };
    m.Hull(hull);
    m.Boxes(m.Root(), "bridge", SUPER, [](BoxBuilder& b) {
        b.Box(-8.0f, 8.0f, 5.0f, 8.0f, 20.0f, 32.0f);
        b.Box(-7.0f, 7.0f, 8.0f, 10.8f, 22.0f, 31.0f);
        b.Box(-9.8f, 9.8f, 10.8f, 13.4f, 26.0f, 30.5f); // the bridge with its wings
        b.Box(-3.0f, 3.0f, 13.4f, 14.6f, 27.0f, 30.0f); // the wheelhouse top
        b.Box(-8.0f, 8.0f, 7.8f, 10.6f, -70.0f, -54.0f); // the engine house
        b.Box(-6.0f, 6.0f, 10.6f, 12.8f, -68.0f, -58.0f);
    });
    m.Boxes(m.Root(), "windows", DARK, [](BoxBuilder& b) {
        b.Box(-9.0f, 9.0f, 11.7f, 12.6f, 30.5f, 30.6f);
        b.Box(-6.5f, 6.5f, 9.0f, 9.8f, 31.0f, 31.1f);
        b.Box(-7.5f, 7.5f, 6.2f, 7.0f, 32.0f, 32.1f);
        b.Box(-7.5f, 7.5f, 8.8f, 9.6f, -54.0f, -53.9f);
    });
    m.Boxes(m.Root(), "catwalk", DECK, [](BoxBuilder& b) {
        b.Box(-0.7f, 0.7f, 7.2f, 7.5f, 32.0f, 64.0f);
        b.Box(-0.7f, 0.7f, 7.2f, 7.5f, -54.0f, 20.0f);
    });
    m.Boxes(m.Root(), "pipes", GUN, [](BoxBuilder& b) {
        // The cargo lines along the tank deck and the expansion trunks.
        for (float x : { -2.2f, -1.4f, 1.4f, 2.2f })
            b.Box(x - 0.2f, x + 0.2f, 5.0f, 5.6f, -52.0f, 64.0f);
        for (float z = -44.0f; z < 62.0f; z += 12.0f)
            b.Box(-5.5f, 5.5f, 5.0f, 5.8f, z, z + 3.0f);
        // The catwalk's stanchions.
        for (float z = -50.0f; z < 64.0f; z += 6.0f)
            if (z < 20.0f || z > 32.0f)
                b.Box(-0.1f, 0.1f, 5.0f, 7.2f, z, z + 0.2f);
    });
    m.Boxes(m.Root(), "funnel", SUPER,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 12.8f, -64.0f), 2.6f, 5.5f, 1); });
    m.Boxes(m.Root(), "funnel_top", DARK,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 18.3f, -64.0f), 2.62f, 2.0f, 1); });
    m.Boxes(m.Root(), "masts", GUN, [](BoxBuilder& b) {
        Mast(b, 7.6f, 24.0f, 60.35f, 0.0f);
        Mast(b, 5.0f, 22.0f, -29.65f, 7.0f);
        for (float x : { -5.0f, 5.0f })
            Ventilator(b, x, 10.6f, -56.0f, 2.4f);
    });
    BoxBuilder boats, davits;
    for (float x : { -8.6f, 8.6f }) {
        Lifeboat(boats, davits, x, 10.6f, -61.0f, 7.0f);
        Lifeboat(boats, davits, x, 10.8f, 24.5f, 6.5f);
    }
    m.Node(m.Root(), NODE_GEOMETRY, "boats", boats.Build(m.MeshName(), SUPER));
    m.Node(m.Root(), NODE_GEOMETRY, "davits", davits.Build(m.MeshName(), GUN));
    m.Gun("Main1", RVector3(0.0f, 7.8f + Sheer(-74.0f, 159.6f, 2.4f, 0.4f), -74.0f), 5.1f, 0.12f);
    m.Gun("Aa1", RVector3(9.0f, 13.4f, 28.0f), 1.9f, 0.05f, 1, 0.4f);
    m.Gun("Aa2", RVector3(-9.0f, 13.4f, 28.0f), 1.9f, 0.05f, 1, 0.4f);
    m.Data(m.Root(), "Smoke", { RVector3(0, 20.5f, -64.0f) }, RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(0, -7.0f, -77.5f) }, RVector3());
    m.Bounds("data_bridge_bound", -9.8f, 9.8f, 5.0f, 13.4f, 20.0f, 32.0f);
    m.Bounds("data_engine_bound", -8.0f, 8.0f, -9.0f, 5.0f, -72.0f, -52.0f);
    m.Bounds("data_rudder_bound", -0.6f, 0.6f, -9.0f, -1.5f, -80.0f, -77.5f);
    m.Bounds("data_ammo_bound", -2.0f, 2.0f, 2.0f, 7.8f, -78.0f, -74.0f);
    return m.Finish();
}

// A Flower-class corvette (modified): 62.5 m, beam 10.1 m, draught 3.5 m;
// a long forecastle to abaft the bridge, the Type 271 lantern over the
// bridge, one funnel, the pom-pom bandstand aft; the Western Approaches
// scheme, white with pale blue panels.
HullModel FlowerCorvette()
{
    ModelMaker m("FlowerCorvette", WESTERN_APPROACHES);
    HullShape hull;
    hull.length = 62.5f;
    hull.beam = 10.1f;
    hull.draft = 3.5f;
    hull.submarine = false;
    hull.bowFullness = 1.9f;
    hull.sternFullness = 3.0f;
    hull.rake = 0.4f;
    hull.flare = 0.8f;
    hull.deck = [](float z) { return (z > 0.0f ? 5.2f + z * 0.03f : 3.4f) + Sheer(z, 62.5f, 1.6f, 0.4f); };
    // Slanting panels along the topsides.
    hull.topsides = [](float z, float y) {
        const float u = (z + 0.8f * y) / 13.0f;
        const float f = u - std::floor(u);
        return y > 0.6f && f > 0.55f && f < 0.85f ? CAMO : HULL;
    };
    m.Hull(hull);
    m.Boxes(m.Root(), "bridge", SUPER, [](BoxBuilder& b) {
        b.Box(-3.5f, 3.5f, 5.2f, 8.2f, 3.0f, 10.0f);
        b.Box(-4.2f, 4.2f, 8.2f, 9.6f, 5.5f, 9.5f); // the open bridge
        b.Cylinder(RVector3(0, 9.6f, 4.5f), 1.0f, 1.7f, 1, 12); // the radar lantern
        b.Box(-3.0f, 3.0f, 3.4f, 5.4f, -10.0f, 0.0f); // the engine casing
        b.Box(-1.6f, 1.6f, 3.4f, 5.8f, -16.5f, -13.5f); // the bandstand
        b.Box(-1.2f, 1.2f, 3.4f, 5.2f, -26.0f, -22.0f); // the minesweeping winch house
    });
    m.Boxes(m.Root(), "windows", DARK, [](BoxBuilder& b) {
        b.Box(-3.0f, 3.0f, 7.0f, 7.6f, 10.0f, 10.1f);
        b.Box(-0.9f, 0.9f, 10.6f, 11.1f, 5.0f, 5.5f); // the lantern's glass
        b.Cylinder(RVector3(0, 9.3f, -4.5f), 1.17f, 0.7f, 1); // the funnel's cap
    });
    m.Boxes(m.Root(), "funnel", FUNNEL,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, 5.4f, -4.5f), 1.15f, 3.9f, 1); });
    m.Boxes(m.Root(), "masts", GUN, [](BoxBuilder& b) {
        b.Box(-0.2f, 0.2f, 5.3f, 17.0f, 1.6f, 2.0f);
        b.Box(-0.6f, 0.6f, 13.0f, 14.0f, 1.2f, 2.4f); // the crow's nest
        b.Box(-2.4f, 2.4f, 15.5f, 15.7f, 1.7f, 1.9f); // the yard
        b.Strut(RVector3(0, 17.0f, 1.8f), RVector3(0, 5.6f + Sheer(30.0f, 62.5f, 1.6f, 0.4f), 30.0f), 0.03f);
        b.Strut(RVector3(0, 16.0f, 1.8f), RVector3(0, 3.4f, -20.0f), 0.03f);
        for (float x : { -2.0f, 2.0f })
            Ventilator(b, x, 3.4f, -11.5f, 1.8f);
    });
    BoxBuilder boats, davits;
    Lifeboat(boats, davits, 3.6f, 3.4f, -7.0f, 5.0f);
    Lifeboat(boats, davits, -3.6f, 3.4f, -7.0f, 5.0f);
    m.Node(m.Root(), NODE_GEOMETRY, "boats", boats.Build(m.MeshName(), SUPER));
    m.Node(m.Root(), NODE_GEOMETRY, "davits", davits.Build(m.MeshName(), GUN));
    m.Designation(hull, 22.0f, 2.4f);
    m.Gun("Main1", RVector3(0.0f, 5.9f + Sheer(20.0f, 62.5f, 1.6f, 0.4f), 20.0f), 4.5f, 0.11f);
    m.Gun("Aa1", RVector3(0.0f, 5.8f, -15.0f), 2.0f, 0.06f, 1, 0.6f);
    m.Rack("Rack1", RVector3(-1.3f, 3.4f + Sheer(-29.0f, 62.5f, 1.6f, 0.4f), -29.0f));
    m.Rack("Rack2", RVector3(1.3f, 3.4f + Sheer(-29.0f, 62.5f, 1.6f, 0.4f), -29.0f));
    m.Thrower("Thrower1", RVector3(-0.8f * hull.halfBeam(-20.0f), 3.4f, -20.0f), -1);
    m.Thrower("Thrower2", RVector3(-0.8f * hull.halfBeam(-23.5f), 3.4f, -23.5f), -1);
    m.Thrower("Thrower3", RVector3(0.8f * hull.halfBeam(-20.0f), 3.4f, -20.0f), 1);
    m.Thrower("Thrower4", RVector3(0.8f * hull.halfBeam(-23.5f), 3.4f, -23.5f), 1);
    m.Data(m.Root(), "Smoke", { RVector3(0, 10.1f, -4.5f) }, RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(0, -2.9f, -30.0f) }, RVector3());
    m.Bounds("data_bridge_bound", -4.2f, 4.2f, 5.2f, 9.6f, 3.0f, 10.0f);
    m.Bounds("data_engine_bound", -3.5f, 3.5f, -3.0f, 3.4f, -12.0f, 0.0f);
    m.Bounds("data_rudder_bound", -0.3f, 0.3f, -3.3f, -0.5f, -31.2f, -29.5f);
    m.Bounds("data_ammo_bound", -1.5f, 1.5f, -2.5f, 1.0f, 16.0f, 19.0f);
    return m.Finish();
}

// A Liberator GR.V: 20.2 m long, 33.5 m span; the deep fuselage with the
// chin radome, four nacelles on the high wing, twin fins; the nose gun and
// the two bays.
HullModel Liberator()
{
    ModelMaker m("Liberator");
    m.Boxes(m.Root(), "fuselage", HULL, [](BoxBuilder& b) {
        b.Box(-1.1f, 1.1f, -1.4f, 1.6f, -8.5f, 8.2f);
        b.Cylinder(RVector3(0, 0.1f, 8.2f), 1.0f, 1.9f, 2, 12); // the nose
        b.Box(-0.6f, 0.6f, -0.6f, 1.2f, -10.1f, -8.5f); // the tail cone
        b.Box(-16.75f, 16.75f, 0.9f, 1.3f, -1.2f, 2.0f); // the wing
        b.Box(-5.6f, 5.6f, 0.8f, 1.0f, -10.1f, -8.4f); // the tailplane
        for (float x : { -5.5f, 5.5f })
            b.Box(x - 0.15f, x + 0.15f, -0.6f, 2.8f, -10.1f, -8.2f); // the fins
        for (float x : { -8.8f, -4.2f, 4.2f, 8.8f })
            b.Cylinder(RVector3(x, 0.9f, -2.0f), 0.7f, 5.5f, 2, 10); // the nacelles
        b.Cylinder(RVector3(0, -2.0f, 6.0f), 0.6f, 0.6f, 1, 10); // the ASV radome
    });
    m.Gun("Mg1", RVector3(0.0f, 0.0f, 8.6f), 1.2f, 0.03f, 1, 0.25f);
    // The bays open under the wing: the charges in two rows of four ahead
    // of the bombs.
    std::vector<RVector3> charges, bombs;
    for (int i = 0; i < 8; ++i)
        charges.push_back(RVector3(i % 2 ? 0.35f : -0.35f, -0.3f, 1.2f - 0.8f * (i / 2)));
    for (int i = 0; i < 4; ++i)
        bombs.push_back(RVector3(i % 2 ? 0.35f : -0.35f, -0.3f, 0.6f - 1.2f * (i / 2)));
    m.Launcher("DCBay", RVector3(0.0f, -1.4f, 1.0f), charges,
        [](BoxBuilder& b) { b.Box(-0.9f, 0.9f, -0.05f, 0.0f, -1.8f, 1.8f); });
    m.Launcher("BombBay", RVector3(0.0f, -1.4f, -3.0f), bombs,
        [](BoxBuilder& b) { b.Box(-0.9f, 0.9f, -0.05f, 0.0f, -1.6f, 1.6f); });
    return m.Finish();
}

// The G7 torpedo body (G7a, G7e and T5 alike): 7.16 m, 53.3 cm across, with
// its tail fins, the propellers' cavitation point and, just behind them, the
// "Exhaust" its trail of bubbles leaves from (the first point; the second
// marks the head, so that the node gives the run's axis).
HullModel G7()
{
    ModelMaker m("G7");
    m.Boxes(m.Root(), "body", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, 0, -3.2f), 0.2665f, 6.2f, 2, 12);
        b.Cylinder(RVector3(0, 0, 3.0f), 0.18f, 0.58f, 2, 12); // the head
        b.Cylinder(RVector3(0, 0, -3.58f), 0.12f, 0.38f, 2, 8); // the tail cone
        b.Box(-0.3f, 0.3f, -0.02f, 0.02f, -3.5f, -3.2f);
        b.Box(-0.02f, 0.02f, -0.3f, 0.3f, -3.5f, -3.2f);
    });
    m.Data(m.Root(), "cav_1", { RVector3(0, 0, -3.58f) }, RVector3());
    m.Data(m.Root(), "Exhaust", { RVector3(0, 0, -3.62f), RVector3(0, 0, 3.58f) }, RVector3());
    return m.Finish();
}

// A depth charge: the drum of the Mk VII and its kin, 0.45 m across and
// 0.7 m long.
HullModel DepthCharge()
{
    ModelMaker m("DepthCharge");
    m.Boxes(m.Root(), "drum", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, 0, -0.35f), 0.225f, 0.7f, 2, 12);
        b.Box(-0.225f, 0.225f, -0.225f, 0.225f, -0.36f, -0.35f);
    });
    return m.Finish();
}

// A 500 lb general-purpose bomb: 0.36 m across, 1.5 m with its tail.
HullModel Bomb500lb()
{
    ModelMaker m("Bomb500lb");
    m.Boxes(m.Root(), "bomb", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, 0, -0.55f), 0.18f, 1.0f, 2, 12);
        b.Cylinder(RVector3(0, 0, 0.45f), 0.11f, 0.2f, 2, 10); // the nose
        b.Cylinder(RVector3(0, 0, -0.95f), 0.08f, 0.4f, 2, 8); // the tail
        b.Box(-0.2f, 0.2f, -0.01f, 0.01f, -0.95f, -0.65f);
        b.Box(-0.01f, 0.01f, -0.2f, 0.2f, -0.95f, -0.65f);
    });
    return m.Finish();
}

// The measures that set one class of U-boat apart from another: the hull
// and its stern tubes. The fittings at the bow and the stern (planes,
// rudders, tubes) stand as far from their end as on the Type VIIC, the
// engines and exhausts in the same part of the length; the tower and its
// fittings keep their place.
struct UBoatMeasures
{
    const char* name;
    float length, beam, draft;
    std::vector<RVector3> sternMuzzles;
    // The ocean-going boats' four bow tubes in a square.
    std::vector<RVector3> bowMuzzles = { RVector3(0.55f, 0.5f, 2.5f), RVector3(-0.55f, 0.5f, 2.5f),
        RVector3(0.55f, -0.5f, 2.5f), RVector3(-0.55f, -0.5f, 2.5f) };
    // The 8.8 cm gun forward of the tower; the small boats have none.
    bool deckGun = true;
};

HullModel UBoat(const UBoatMeasures& u)
{
    ModelMaker m(u.name);
    HullShape hull;
    hull.length = u.length;
    hull.beam = u.beam;
    hull.draft = u.draft;
    hull.submarine = true;
    hull.bowFullness = 2.2f;
    hull.sternFullness = 2.0f;
    // The casing falls towards the stern and the bow rises a little.
    const float half = u.length / 2.0f;
    hull.deck = [half](float z) {
        const float zn = z / half;
        return 1.4f - 1.2f * std::pow(std::fabs(zn), 4.0f) + (zn > 0.75f ? 1.4f * (zn - 0.75f) : 0.0f);
    };
    m.Hull(hull);
    // Along the middle of the hull and across it, against the Type VIIC;
    // the fittings at the ends by their distance from the bow or the stern.
    const float al = u.length / 67.1f;
    const float ac = u.beam / 6.2f;
    auto fromBow = [half](float d) { return half - d; };
    auto fromStern = [half](float d) { return d - half; };
    RNode* tower = m.Node(m.Root(), NODE_TRANSFORM, "tower", nullptr, RVector3(0.0f, 1.4f, 2.0f));
    // The boat control switches the tower: from the bridge (state 1) the
    // bridge's fairing stays out of the way of the watch's eyes; from
    // everywhere else (state 2) the whole tower shows.
    RNode* ship = m.Node(tower, NODE_SWITCH, "x_Ship");
    m.Boxes(ship, "tower_bridge", HULL, [](BoxBuilder& b) { b.Box(-1.3f, 1.3f, 0.0f, 2.6f, -4.0f, 3.5f); });
    m.Boxes(ship, "tower_hull", HULL, [](BoxBuilder& b) {
        b.Box(-1.3f, 1.3f, 0.0f, 3.6f, -4.0f, 3.5f);
        b.Cylinder(RVector3(0, 3.6f, 0.5f), 0.12f, 2.6f, 1, 8); // the sky periscope's standard
    });
    m.Insignia(tower, 1.3f, 3.5f, 1.4f, 2.6f, 0.5f);
    // The attack periscope rises out of its standard by its height.
    // It stands over the boat's middle, where the periscope station puts
    // the eye.
    RNode* periscope = m.Node(tower, NODE_TRANSFORM, "Periscope", nullptr, RVector3(0.0f, 3.6f, -2.0f));
    m.Boxes(periscope, "periscope_tube", HULL,
        [](BoxBuilder& b) { b.Cylinder(RVector3(0, -2.6f, 0), 0.15f, 3.2f, 1, 8); });
    // The snorkel folds down into the casing forward of the tower on its
    // hinge "d3"; raised it stands beside the tower.
    RNode* snorkel = m.Node(m.Root(), NODE_TRANSFORM, "Snorkel", nullptr, RVector3(0.9f, 1.3f, 6.0f));
    RNode* mast = m.Node(snorkel, NODE_TRANSFORM, "d3", nullptr, RVector3(0.0f, 4.0f, 0.0f));
    m.Boxes(mast, "snorkel_mast", HULL, [](BoxBuilder& b) {
        b.Box(-0.2f, 0.2f, -4.0f, 3.5f, -0.2f, 0.2f);
        b.Box(-0.3f, 0.3f, 3.5f, 4.0f, -0.3f, 0.3f); // the float valve head
    });
    // Twin rudders behind the screws, each turning on its stock.
    const char* rudders[2][2] = { { "Rudder_1", "d6" }, { "Rudder_2", "d8" } };
    for (int i = 0; i < 2; ++i) {
        const float x = (i == 0 ? 1.1f : -1.1f) * ac;
        RNode* rudder
            = m.Node(m.Root(), NODE_TRANSFORM, rudders[i][0], nullptr, RVector3(x, -1.8f, fromStern(1.55f)));
        RNode* blade = m.Node(rudder, NODE_TRANSFORM, rudders[i][1]);
        m.Boxes(blade, (std::string(rudders[i][0]) + "_blade").c_str(), HULL,
            [](BoxBuilder& b) { b.Box(-0.05f, 0.05f, -1.0f, 1.0f, -1.2f, 0.0f); });
    }
    // The bow planes and the stern planes, each pair on one shaft.
    RNode* bowPlanes
        = m.Node(m.Root(), NODE_TRANSFORM, "BPlane", nullptr, RVector3(0.0f, 0.2f, fromBow(6.55f)));
    m.Boxes(bowPlanes, "bow_planes", HULL, [ac](BoxBuilder& b) {
        b.Box(1.4f * ac, 2.9f * ac, -0.05f, 0.05f, -0.6f, 0.6f);
        b.Box(-2.9f * ac, -1.4f * ac, -0.05f, 0.05f, -0.6f, 0.6f);
    });
    RNode* sternPlanes
        = m.Node(m.Root(), NODE_TRANSFORM, "SPlane", nullptr, RVector3(0.0f, -1.2f, fromStern(2.05f)));
    m.Boxes(sternPlanes, "stern_planes", HULL, [ac](BoxBuilder& b) {
        b.Box(1.2f * ac, 2.8f * ac, -0.05f, 0.05f, -0.6f, 0.6f);
        b.Box(-2.8f * ac, -1.2f * ac, -0.05f, 0.05f, -0.6f, 0.6f);
    });
    if (u.deckGun)
        m.Gun("Main1", RVector3(0.0f, 1.4f, 9.5f), 4.6f, 0.1f);
    // The 2 cm Flak on the platform aft of the bridge.
    m.Gun("Aa1", RVector3(0.0f, 4.4f, -1.0f), 2.2f, 0.05f, 1, 0.45f);
    // The bow tubes; the stern tubes side by side, when the boat has any.
    m.Launcher("TubesBow", RVector3(0.0f, -1.2f, fromBow(3.05f)), u.bowMuzzles,
        [](BoxBuilder& b) { b.Box(-1.0f, 1.0f, -1.0f, 1.0f, -2.0f, 2.0f); });
    if (!u.sternMuzzles.empty()) {
        const float sternFrame = u.sternMuzzles.size() > 1 ? 1.0f : 0.5f;
        m.Launcher("TubeStern", RVector3(0.0f, -0.8f, fromStern(3.55f)), u.sternMuzzles,
            [sternFrame](BoxBuilder& b) { b.Box(-sternFrame, sternFrame, -0.5f, 0.5f, -2.0f, 2.0f); });
    }
    // The target bearing transmitter at the front of the bridge: its column
    // and the binoculars on their drum, at the height of a watch officer's
    // eyes. The UZO station hides it while its own model stands there.
    RNode* uzo = m.Node(m.Root(), NODE_TRANSFORM, "UZO", nullptr, RVector3(0.0f, 5.3f, 4.6f));
    m.Boxes(uzo, "uzo_column", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, -1.3f, 0), 0.07f, 1.2f, 1, 10);
        b.Box(-0.12f, 0.12f, -0.12f, 0.0f, -0.12f, 0.12f);
        b.Box(-0.12f, -0.02f, 0.0f, 0.1f, -0.15f, 0.2f);
        b.Box(0.02f, 0.12f, 0.0f, 0.1f, -0.15f, 0.2f);
    });
    // Where the bridge watch stands: to port of the transmitter, looking
    // over the fairing.
    m.Data(m.Root(), "Data_Bridge_View", { RVector3(-0.8f, 5.7f, 3.6f) }, RVector3());
    m.Data(m.Root(), "Exhaust", { RVector3(1.6f, 1.0f, -20.0f * al), RVector3(-1.6f, 1.0f, -20.0f * al) },
        RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(1.1f * ac, -2.5f, fromStern(1.05f)) }, RVector3());
    m.Data(m.Root(), "cav_2", { RVector3(-1.1f * ac, -2.5f, fromStern(1.05f)) }, RVector3());
    m.Bounds("data_bridge_bound", -1.3f, 1.3f, 1.4f, 5.0f, -2.0f, 5.5f);
    m.Bounds("data_engine_bound", -2.5f, 2.5f, -3.5f, 1.0f, -22.0f * al, -10.0f * al);
    m.Bounds("data_rudder_bound", -0.3f, 0.3f, -2.0f, 0.5f, fromStern(-0.45f), fromStern(1.55f));
    m.Bounds("data_ammo_bound", -2.0f, 2.0f, -3.5f, 0.0f, 4.0f, 8.0f);
    return m.Finish();
}

// A Type VIIC U-boat: 67.1 m, beam 6.2 m, surface draught 4.74 m; saddle
// tanks under a flat casing, the conning tower with its bridge and the
// 88 mm deck gun forward of it; one stern tube.
HullModel TypeVIIC()
{
    return UBoat({ "TypeVIIC", 67.1f, 6.2f, 4.74f, { RVector3(0.0f, 0.0f, -3.0f) } });
}

// A Type IXC U-boat: 76.76 m, beam 6.76 m, surface draught 4.7 m; the
// Type VIIC's fittings on the longer hull, and two stern tubes side by side.
HullModel TypeIXC()
{
    return UBoat(
        { "TypeIXC", 76.76f, 6.76f, 4.7f, { RVector3(0.55f, 0.0f, -3.0f), RVector3(-0.55f, 0.0f, -3.0f) } });
}

// A Type IIB U-boat: 42.7 m, beam 4.08 m, surface draught 3.9 m; the coastal
// boat with three bow tubes side by side and a triangle below, no stern
// tube and no deck gun, the 2 cm gun on the tower.
HullModel TypeIIB()
{
    UBoatMeasures u { "TypeIIB", 42.7f, 4.08f, 3.9f, {} };
    u.bowMuzzles
        = { RVector3(0.5f, 0.45f, 2.5f), RVector3(-0.5f, 0.45f, 2.5f), RVector3(0.0f, -0.45f, 2.5f) };
    u.deckGun = false;
    return UBoat(u);
}

// The target bearing transmitter as the UZO station shows it in front of
// the eye: the model's origin is the eye, the transmitter's column and drum
// stand below and ahead of it, and the binoculars "d2" (placed and tilted
// by the station, 1.5 cm above the eye) reach forward and down from their
// eyepieces.
HullModel UZO()
{
    ModelMaker m("UZO");
    m.Boxes(m.Root(), "column", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, -1.45f, 0.32f), 0.08f, 1.2f, 1, 12);
        b.Box(-0.14f, 0.14f, -0.3f, -0.17f, 0.18f, 0.46f);
        b.Box(-0.03f, 0.03f, -0.17f, -0.05f, 0.28f, 0.36f);
    });
    RNode* binoculars = m.Node(m.Root(), NODE_TRANSFORM, "d2");
    m.Boxes(binoculars, "barrels", FUNNEL, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0.07f, -0.05f, 0.13f), 0.046f, 0.3f, 2, 14);
        b.Cylinder(RVector3(-0.07f, -0.05f, 0.13f), 0.046f, 0.3f, 2, 14);
        b.Box(-0.07f, 0.07f, -0.07f, -0.03f, 0.2f, 0.34f);
    });
    m.Boxes(binoculars, "eyecups", BOTTOM, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0.07f, -0.05f, 0.08f), 0.034f, 0.05f, 2, 12);
        b.Cylinder(RVector3(-0.07f, -0.05f, 0.08f), 0.034f, 0.05f, 2, 12);
    });
    return m.Finish();
}

// The boat's 8.8 cm deck gun as its station shows it: the model's origin is
// the foot of the pedestal on the deck; "d2" trains on the pedestal, "d3"
// (the cradle) elevates on its trunnions and "d4" is the barrel, which runs
// back in the cradle when it fires. The gunner's eye stands to the left of
// the breech, above the trunnions.
HullModel DeckGun()
{
    ModelMaker m("DeckGun_low");
    m.Boxes(
        m.Root(), "pedestal", GUN, [](BoxBuilder& b) { b.Cylinder(RVector3(0, 0, 0), 0.35f, 0.8f, 1, 12); });
    RNode* mount = m.Node(m.Root(), NODE_TRANSFORM, "d2", nullptr, RVector3(0.0f, 0.8f, 0.0f));
    m.Boxes(mount, "carriage", GUN, [](BoxBuilder& b) {
        b.Box(-0.6f, 0.6f, 0.0f, 0.25f, -0.7f, 0.7f);
        b.Box(-0.55f, -0.4f, 0.25f, 0.9f, -0.3f, 0.4f);
        b.Box(0.4f, 0.55f, 0.25f, 0.9f, -0.3f, 0.4f);
        // The gunners' platform, and the low guard in front of the
        // trunnions that the layer looks over.
        b.Box(-0.9f, -0.55f, 0.0f, 0.08f, -0.8f, 0.2f);
        b.Box(-0.7f, 0.7f, 0.25f, 0.7f, 0.9f, 0.94f);
    });
    RNode* cradle = m.Node(mount, NODE_TRANSFORM, "d3", nullptr, RVector3(0.0f, 0.8f, 0.1f));
    m.Boxes(cradle, "cradle", GUN, [](BoxBuilder& b) {
        b.Box(-0.22f, 0.22f, -0.2f, 0.2f, -0.9f, 1.4f);
        b.Box(-0.36f, -0.3f, 0.1f, 0.28f, -0.2f, 0.5f); // the telescope
    });
    RNode* barrel = m.Node(cradle, NODE_TRANSFORM, "d4");
    m.Boxes(barrel, "barrel", GUN, [](BoxBuilder& b) {
        b.Cylinder(RVector3(0, 0, 1.4f), 0.07f, 3.4f, 2, 12);
        b.Box(-0.16f, 0.16f, -0.16f, 0.16f, -1.2f, -0.6f); // the breech
    });
    return m.Finish();
}

// The anti-aircraft guns as their station shows them, each with its origin
// at the foot of the mount: "d21" trains, "d22" carries the barrels ("d23"
// and, on the twins, the next sibling "d24"), and on the 37 mm and the Type
// XXI's twin mount the sight arm "d30" elevates with the gunner's eye while
// the barrels follow the gun's own laying.
HullModel MachineGun(const char* name, int barrels, bool sightArm, float calibre, float length)
{
    ModelMaker m(name);
    m.Boxes(
        m.Root(), "pedestal", GUN, [](BoxBuilder& b) { b.Cylinder(RVector3(0, 0, 0), 0.12f, 0.7f, 1, 10); });
    RNode* train = m.Node(m.Root(), NODE_TRANSFORM, "d21", nullptr, RVector3(0.0f, 0.7f, 0.0f));
    m.Boxes(train, "cradle_frame", GUN, [](BoxBuilder& b) {
        b.Box(-0.3f, 0.3f, 0.0f, 0.12f, -0.25f, 0.25f);
        b.Box(-0.32f, -0.26f, 0.0f, 0.45f, -0.1f, 0.1f);
        b.Box(0.26f, 0.32f, 0.0f, 0.45f, -0.1f, 0.1f);
        b.Box(-0.5f, 0.5f, 0.1f, 0.7f, 0.35f, 0.38f); // the shield
    });
    RNode* cradle = m.Node(train, NODE_TRANSFORM, "d22", nullptr, RVector3(0.0f, 0.4f, 0.0f));
    const float spacing = barrels > 1 ? 0.18f : 0.0f;
    for (int i = 0; i < barrels; ++i) {
        const float x = (i - (barrels - 1) / 2.0f) * spacing;
        RNode* barrel
            = m.Node(cradle, NODE_TRANSFORM, i == 0 ? "d23" : "d24", nullptr, RVector3(x, 0.0f, 0.0f));
        m.Boxes(barrel, i == 0 ? "barrel_1" : "barrel_2", GUN, [calibre, length](BoxBuilder& b) {
            b.Cylinder(RVector3(0, 0, 0.1f), calibre, length, 2, 8);
            b.Box(-0.05f, 0.05f, -0.08f, 0.12f, -0.3f, 0.15f); // the magazine and the breech
        });
    }
    if (sightArm) {
        RNode* arm = m.Node(train, NODE_TRANSFORM, "d30", nullptr, RVector3(0.0f, 0.4f, 0.0f));
        m.Boxes(arm, "sight", GUN, [](BoxBuilder& b) {
            b.Box(-0.36f, -0.3f, 0.0f, 0.06f, -0.2f, 0.3f);
            b.Box(-0.42f, -0.24f, 0.06f, 0.22f, 0.28f, 0.3f); // the ring sight
        });
    }
    return m.Finish();
}

// The stand-in hull a unit shows when its own model is missing: a plain
// grey 80 m hull with a box of a deckhouse, every node a unit's systems
// look for.
HullModel Fubar()
{
    ModelMaker m("N_DDG_Fubar");
    HullShape hull;
    hull.length = 80.0f;
    hull.beam = 9.0f;
    hull.draft = 3.0f;
    hull.submarine = false;
    hull.bowFullness = 2.0f;
    hull.sternFullness = 3.0f;
    hull.deck = [](float) { return 4.0f; };
    m.Hull(hull);
    m.Boxes(m.Root(), "bridge", SUPER, [](BoxBuilder& b) { b.Box(-3.0f, 3.0f, 4.0f, 8.0f, 0.0f, 10.0f); });
    m.Data(m.Root(), "Smoke", { RVector3(0, 9.0f, 0.0f) }, RVector3());
    m.Data(m.Root(), "cav_1", { RVector3(0, -2.5f, -37.5f) }, RVector3());
    m.Bounds("data_bridge_bound", -3.0f, 3.0f, 4.0f, 8.0f, 0.0f, 10.0f);
    m.Bounds("data_engine_bound", -3.0f, 3.0f, -2.5f, 3.0f, -18.0f, 0.0f);
    m.Bounds("data_rudder_bound", -0.4f, 0.4f, -2.8f, -0.5f, -40.0f, -38.0f);
    m.Bounds("data_ammo_bound", -2.0f, 2.0f, -2.5f, 1.0f, 20.0f, 24.0f);
    return m.Finish();
}

// A harbour for the land bases: a long quay with a pier running out from it,
// six sheds and pens on the quay under "buildings" ("b1".."b6", which take
// the hits), and the quay and pier as dock boxes ("bv1", "bv2" under
// "bv_dock") that ships collide with.
HullModel Harbour()
{
    ModelMaker m("Harbour");
    constexpr float top = 3.0f; // the quay's edge above the water
    m.Boxes(m.Root(), "quay", DECK, [](BoxBuilder& b) {
        b.Box(-300.0f, 300.0f, -6.0f, top, -60.0f, 0.0f);
        b.Box(-12.0f, 12.0f, -6.0f, top, 0.0f, 250.0f);
    });
    struct Shed
    {
        float x, z, width, depth, height;
        int paint;
    };
    // Two bomb-proof pens at the west end, then warehouses and a crane shed.
    const Shed sheds[6] = { { -240.0f, -30.0f, 90.0f, 50.0f, 18.0f, SUPER },
        { -140.0f, -30.0f, 90.0f, 50.0f, 18.0f, SUPER }, { -40.0f, -35.0f, 60.0f, 30.0f, 10.0f, HULL },
        { 40.0f, -35.0f, 60.0f, 30.0f, 10.0f, HULL }, { 130.0f, -35.0f, 70.0f, 30.0f, 12.0f, HULL },
        { 230.0f, -30.0f, 40.0f, 20.0f, 22.0f, FUNNEL } };
    RNode* buildings = m.Node(m.Root(), NODE_TRANSFORM, "buildings");
    for (int i = 0; i < 6; ++i) {
        const Shed& s = sheds[i];
        char name[8];
        std::snprintf(name, sizeof name, "b%d", i + 1);
        m.Boxes(
            buildings, name, s.paint,
            [&s](BoxBuilder& b) {
                b.Box(-s.width / 2, s.width / 2, 0.0f, s.height, -s.depth / 2, s.depth / 2);
            },
            RVector3(s.x, top, s.z));
    }
    RNode* docks = m.Data(m.Root(), "bv_dock", { RVector3() }, RVector3());
    auto dock = [&](const char* name, float x0, float x1, float z0, float z1) {
        const RVector3 centre((x0 + x1) / 2, (top - 6.0f) / 2, (z0 + z1) / 2);
        const float box[6] = { x0 - centre.x, x1 - centre.x, -6.0f - centre.y, top - centre.y, z0 - centre.z,
            z1 - centre.z };
        m.Data(docks, name, { RVector3(x0, -6.0f, z0), RVector3(x1, top, z1) }, centre, box);
    };
    dock("bv1", -300.0f, 300.0f, -60.0f, 0.0f);
    dock("bv2", -12.0f, 12.0f, 0.0f, 250.0f);
    return m.Finish();
}

} // namespace

namespace {

struct Triangle
{
    RVector3 p[3];
};

// Every triangle of the model in the model's frame: the nodes' positions
// taken along (the models' nodes are not turned).
void CollectTriangles(const RNode* node, const RVector3& at, std::vector<Triangle>& out)
{
    for (; node != nullptr; node = node->m_pNextSibling) {
        const RVector3 here = at + node->m_vPosition;
        for (RGeometry* g = node->GetGeometry(); g != nullptr; g = g->GetNext()) {
            // The lofted hulls are triangle lists, one vertex after another.
            if (auto* list = dynamic_cast<RTriMesh*>(g)) {
                if (list->m_pVertexList == nullptr)
                    continue;
                list->m_pVertexList->Lock();
                for (int32_t i = 0; i + 2 < list->m_pVertexList->m_nCount; i += 3) {
                    Triangle t;
                    for (int k = 0; k < 3; ++k) {
                        list->m_pVertexList->GetVertex(i + k, &t.p[k]);
                        t.p[k] += here;
                    }
                    out.push_back(t);
                }
                list->m_pVertexList->Unlock();
                continue;
            }
            auto* mesh = dynamic_cast<RIndexMesh*>(g);
            if (mesh == nullptr || mesh->m_pVertexList == nullptr || mesh->m_aIndices == nullptr)
                continue;
            // The vertices are readable while the list is locked.
            mesh->m_pVertexList->Lock();
            for (int32_t i = 0; i + 2 < mesh->m_nIndexCnt; i += 3) {
                Triangle t;
                for (int k = 0; k < 3; ++k) {
                    mesh->m_pVertexList->GetVertex(mesh->m_aIndices[i + k], &t.p[k]);
                    t.p[k] += here;
                }
                out.push_back(t);
            }
            mesh->m_pVertexList->Unlock();
        }
        // The hidden deck spaces give bounds, not shapes.
        if (std::strncmp(node->GetName(), "good_high_deck", 14) != 0)
            CollectTriangles(node->m_pFirstChild, here, out);
    }
}

// The cells a projected triangle covers (by their centres), in a grid of
// columns along u and rows along v, row 0 at the top (largest v).
void FillTriangle(std::vector<std::string>& grid, const float (*q)[2], float u0, float v1, float cell)
{
    const int rows = static_cast<int>(grid.size());
    const int columns = rows > 0 ? static_cast<int>(grid[0].size()) : 0;
    float lo[2] = { q[0][0], q[0][1] }, hi[2] = { q[0][0], q[0][1] };
    for (int k = 1; k < 3; ++k)
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], q[k][a]);
            hi[a] = std::max(hi[a], q[k][a]);
        }
    auto edge = [](const float* a, const float* b, float x, float y) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    const float area = edge(q[0], q[1], q[2][0], q[2][1]);
    const int c0 = std::max(0, static_cast<int>((lo[0] - u0) / cell) - 1);
    const int c1 = std::min(columns - 1, static_cast<int>((hi[0] - u0) / cell) + 1);
    const int r0 = std::max(0, static_cast<int>((v1 - hi[1]) / cell) - 1);
    const int r1 = std::min(rows - 1, static_cast<int>((v1 - lo[1]) / cell) + 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const float x = u0 + (c + 0.5f) * cell, y = v1 - (r + 0.5f) * cell;
            // A sliver seen edge on still covers the cells it passes.
            if (std::fabs(area) < 1e-6f) {
                if (x >= lo[0] - cell / 2 && x <= hi[0] + cell / 2 && y >= lo[1] - cell / 2
                    && y <= hi[1] + cell / 2 && (hi[0] - lo[0] < cell || hi[1] - lo[1] < cell))
                    grid[r][c] = '#';
                continue;
            }
            const float e0 = edge(q[0], q[1], x, y), e1 = edge(q[1], q[2], x, y), e2 = edge(q[2], q[0], x, y);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                grid[r][c] = '#';
        }
}

std::string Projection(const char* name, const std::vector<Triangle>& tris, int axis, float cell)
{
    // u along the length (z), v the height (y) or the beam (x).
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (const Triangle& t : tris)
        for (const RVector3& p : t.p) {
            const float v = axis == 1 ? p.y : p.x;
            u0 = std::min(u0, p.z);
            u1 = std::max(u1, p.z);
            v0 = std::min(v0, v);
            v1 = std::max(v1, v);
        }
    if (tris.empty())
        return std::string(name) + " 0 0 0 0\n";
    const int columns = static_cast<int>((u1 - u0) / cell) + 1;
    const int rows = static_cast<int>((v1 - v0) / cell) + 1;
    std::vector<std::string> grid(rows, std::string(columns, '.'));
    for (const Triangle& t : tris) {
        float q[3][2];
        for (int k = 0; k < 3; ++k) {
            q[k][0] = t.p[k].z;
            q[k][1] = axis == 1 ? t.p[k].y : t.p[k].x;
        }
        FillTriangle(grid, q, u0, v1, cell);
    }
    char head[96];
    std::snprintf(head, sizeof head, "%s %d %d %.3f %.3f\n", name, columns, rows, u0, v1);
    std::string text = head;
    for (const std::string& row : grid)
        text += row + "\n";
    return text;
}

} // namespace

std::string HullOutline(const HullModel& model, float cell)
{
    std::vector<Triangle> tris;
    if (model.root != nullptr)
        CollectTriangles(model.root->m_pFirstChild, model.root->m_vPosition, tris);
    return Projection("side", tris, 1, cell) + Projection("plan", tris, 0, cell);
}

std::vector<std::string> HullModelNames()
{
    return { "TrampSteamer", "T2Tanker", "DestroyerEscort", "FlowerCorvette", "TypeVIIC", "TypeIXC",
        "TypeIIB", "Liberator", "G7", "DepthCharge", "Bomb500lb", "N_DDG_Fubar", "Harbour", "UZO",
        "DeckGun_low", "Single_20mm_C30_low", "Twin_20mm_C38_low", "Single_37mm_C30_low",
        "Twin_20mm_21mount_low" };
}

HullModel BuildHullModel(const std::string& name)
{
    if (name == "TrampSteamer")
        return TrampSteamer();
    if (name == "DestroyerEscort")
        return DestroyerEscort();
    if (name == "TypeVIIC")
        return TypeVIIC();
    if (name == "TypeIXC")
        return TypeIXC();
    if (name == "TypeIIB")
        return TypeIIB();
    if (name == "T2Tanker")
        return T2Tanker();
    if (name == "FlowerCorvette")
        return FlowerCorvette();
    if (name == "Liberator")
        return Liberator();
    if (name == "G7")
        return G7();
    if (name == "DepthCharge")
        return DepthCharge();
    if (name == "Bomb500lb")
        return Bomb500lb();
    if (name == "N_DDG_Fubar")
        return Fubar();
    if (name == "Harbour")
        return Harbour();
    if (name == "UZO")
        return UZO();
    if (name == "DeckGun_low")
        return DeckGun();
    if (name == "Single_20mm_C30_low")
        return MachineGun("Single_20mm_C30_low", 1, false, 0.022f, 1.3f);
    if (name == "Twin_20mm_C38_low")
        return MachineGun("Twin_20mm_C38_low", 2, false, 0.022f, 1.3f);
    if (name == "Single_37mm_C30_low")
        return MachineGun("Single_37mm_C30_low", 1, true, 0.04f, 2.0f);
    if (name == "Twin_20mm_21mount_low")
        return MachineGun("Twin_20mm_21mount_low", 2, true, 0.022f, 1.3f);
    return HullModel {};
}

void FreeModel(HullModel& model)
{
    delete model.root;
    delete model.library;
    model.root = nullptr;
    model.library = nullptr;
}
