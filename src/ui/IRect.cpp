/*
 * Draws plain coloured shapes: rectangles that are filled, outlined or shaded with a gradient, and
 * triangle strips of coloured points. Bits in m_nFlags select which passes the rectangle's Draw
 * runs. A gradient also needs a vertex list, which is made once and rewritten with new coordinates
 * when the rectangle moves or changes size. The strips have no points of their own until SetLine
 * allocates and fills them, so it has to run before Draw can show anything.
 */
#include "ui/IRect.h"

#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"

// ---- IRect

IRect::IRect(const URect& rect, const UColor& color, int32_t priority, bool outlineOnly, IControl* owner)
    : IOverlay(rect, priority, owner, true)
{
    if (outlineOnly) {
        m_nFlags |= RECT_OUTLINE;
        m_cOutline = color;
    } else {
        m_nFlags |= RECT_FILLED | RECT_FILL;
        m_cFill = color;
    }
}

IRect::IRect(const URect& rect, const UColor& fill, const UColor& outline, int32_t priority, IControl* owner)
    : IOverlay(rect, priority, owner, true)
    , m_cFill(fill)
    , m_cOutline(outline)
{
}

// The colour given as centre becomes the gradient colour, so the rectangle shades from it to the
// fill colour at the four corners.
IRect::IRect(const URect& rect, const UColor& fill, const UColor& outline, const UColor& centre,
    int32_t priority, bool outline_, IControl* owner)
    : IRect(rect, GRADIENT_CENTER, fill, outline, centre, priority, outline_, owner)
{
}

IRect::IRect(const URect& rect, int32_t kind, const UColor& fill, const UColor& outline,
    const UColor& gradient, int32_t priority, bool outline_, IControl* owner)
    : IOverlay(rect, priority, owner, true)
    , m_nGradient(kind)
    , m_cGradient(gradient)
    , m_cFill(fill)
    , m_cOutline(outline)
{
    m_nFlags |= RECT_GRADIENT;
    if (outline_)
        m_nFlags |= RECT_OUTLINE;
    // BuildVertices reads the bounds, the gradient kind and both colours, so it must come after
    // they are set. Without an engine it makes no list, and a later Draw of the gradient calls
    // FatalError.
    BuildVertices();
}

IRect::~IRect()
{
    delete m_pVertexList;
}

void IRect::BuildVertices()
{
    // The first build appends vertices and later ones overwrite the same slots. The first build
    // thus fixes the count, and m_nGradient must not change afterwards between GRADIENT_CENTER
    // with six vertices and the kinds with four.
    const bool first = m_pVertexList == nullptr;
    if (first) {
        if (g_pEngine == nullptr)
            return;
        m_pVertexList = g_pEngine->CreateVertexList(VERTEX_COLOR, 0, 6);
        if (m_pVertexList == nullptr)
            return;
    }
    const int32_t l = m_rBounds.left, t = m_rBounds.top, r = m_rBounds.right, b = m_rBounds.bottom;
    // The midpoint is cut to a whole pixel: edges 10 and 21 give 10 + 11 / 2 = 15.
    const float cx = static_cast<float>(l + (r - l) / 2), cy = static_cast<float>(t + (b - t) / 2);
    struct V
    {
        float x, y;
        uint32_t c;
    } v[6];
    int n = 4;
    const uint32_t fill = m_cFill.GetValue(), grad = m_cGradient.GetValue();
    const float fl = static_cast<float>(l), ft = static_cast<float>(t), fr = static_cast<float>(r),
                fb = static_cast<float>(b);
    // Corners run clockwise: top left, top right, bottom right, bottom left. In that order a fan
    // of four vertices covers the rectangle with two triangles. A kind without a case leaves all
    // four at 0.
    uint32_t corner[4] = { 0, 0, 0, 0 };
    switch (m_nGradient) {
    case GRADIENT_CENTER:
        n = 6;
        v[0] = { cx, cy, grad };
        v[1] = { fl, ft, fill };
        v[2] = { fr, ft, fill };
        v[3] = { fr, fb, fill };
        v[4] = { fl, fb, fill };
        // The fan starts at the centre, so the first corner must come again to close the fourth
        // triangle on the left side.
        v[5] = { fl, ft, fill };
        break;
    case GRADIENT_DOWN:
        corner[0] = fill, corner[1] = fill, corner[2] = grad, corner[3] = grad;
        break;
    case GRADIENT_UP:
        corner[0] = grad, corner[1] = grad, corner[2] = fill, corner[3] = fill;
        break;
    case GRADIENT_LEFT:
        corner[0] = grad, corner[1] = fill, corner[2] = fill, corner[3] = grad;
        break;
    case GRADIENT_RIGHT:
        corner[0] = fill, corner[1] = grad, corner[2] = grad, corner[3] = fill;
        break;
    default:
        break;
    }
    if (n == 4) {
        v[0] = { fl, ft, corner[0] };
        v[1] = { fr, ft, corner[1] };
        v[2] = { fr, fb, corner[2] };
        v[3] = { fl, fb, corner[3] };
    }
    m_pVertexList->Lock();
    for (int i = 0; i < n; ++i) {
        const RVector3 p(v[i].x, v[i].y, 0.0f);
        if (first)
            m_pVertexList->AddVertex(p, v[i].c);
        else
            m_pVertexList->SetVertex(i, p, v[i].c);
    }
    m_pVertexList->Unlock();
}

void IRect::SetHilite(bool hilited)
{
    // Highlighting here means visibility: the whole rectangle appears or vanishes and its colours
    // stay as they are.
    Show(hilited);
}

void IRect::MoveTo(const UPoint& pt)
{
    // The base goes first because BuildVertices takes its coordinates from m_rBounds. The list is
    // only refreshed here, not created.
    IOverlay::MoveTo(pt);
    if (m_pVertexList != nullptr)
        BuildVertices();
}

void IRect::Resize(int32_t width, int32_t height)
{
    IOverlay::Resize(width, height);
    if (m_pVertexList != nullptr)
        BuildVertices();
}

void IRect::Draw(const URect& clip)
{
    if (g_pEngine == nullptr)
        return;
    // The passes are independent and run in this order, so a fill lies over a gradient and an
    // outline over both. Only the fill is cut to clip.
    if (m_nFlags & RECT_GRADIENT) {
        if (m_pVertexList == nullptr)
            FatalError(-1, "m_pVertexList == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        g_pEngine->SetAlphaBlendEnable(true);
        g_pEngine->SetBlendMode(4, 5);
        g_pEngine->SetTexture(nullptr, 0);
        g_pEngine->DrawTriangleFan(m_pVertexList, 0, m_pVertexList->m_nCount);
    }
    if (m_nFlags & RECT_FILL) {
        // Blending is set either way, because an earlier pass may have left it on; alpha 255 turns
        // it off.
        const bool blend = m_cFill.GetAlpha() < 255;
        g_pEngine->SetAlphaBlendEnable(blend);
        if (blend)
            g_pEngine->SetBlendMode(4, 5);
        URect common;
        if (m_rBounds.Intersect(clip, &common))
            g_pEngine->DrawTexturedRect(&common, &m_cFill, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, false);
    }
    if (m_nFlags & RECT_OUTLINE) {
        const bool blend = m_cOutline.GetAlpha() < 255;
        g_pEngine->SetAlphaBlendEnable(blend);
        if (blend)
            g_pEngine->SetBlendMode(4, 5);
        g_pEngine->SetTexture(nullptr, 0);
        const int32_t l = m_rBounds.left, t = m_rBounds.top, r = m_rBounds.right, b = m_rBounds.bottom;
        g_pEngine->BeginLineStrip();
        g_pEngine->SetColor(&m_cOutline);
        // Right and bottom are one past the last pixel, hence the - 1. Bounds 10, 20, 30, 40 give
        // the points (9, 20), (29, 20), (29, 39), (10, 39) and (10, 20).
        g_pEngine->AddVertex(l - 1, t, 0.0f, 0.0f);
        g_pEngine->AddVertex(r - 1, t, 0.0f, 0.0f);
        g_pEngine->AddVertex(r - 1, b - 1, 0.0f, 0.0f);
        g_pEngine->AddVertex(l, b - 1, 0.0f, 0.0f);
        g_pEngine->AddVertex(l, t, 0.0f, 0.0f);
        g_pEngine->EndPrimitive();
    }
}

// ---- ILineStrip

ILineStrip::ILineStrip(const UColor& color, int32_t priority)
    : IOverlay(URect { 0, 0, 0, 0 }, priority, nullptr, true)
    , m_cColor(color)
    , m_cColor2(color)
{
    m_nFlags |= 0x0008 | 0x0020;
}

ILineStrip::~ILineStrip()
{
    DeleteStrips();
}

void ILineStrip::DeleteStrips()
{
    if (m_apStrips != nullptr) {
        for (int32_t i = 0; i < m_nStripCount; ++i)
            delete m_apStrips[i];
        delete[] m_apStrips;
    }
    // Clearing the counts along with the pointer keeps Draw's loop empty and makes SetLine
    // allocate again.
    m_apStrips = nullptr;
    m_nStripCount = 0;
    m_nPointsPerStrip = 0;
}

void ILineStrip::SetFlag40(bool on)
{
    SetFlag(0x0040, on);
}

void ILineStrip::SetFlag80(bool on)
{
    SetFlag(0x0080, on);
}

void ILineStrip::SetLine(
    int32_t index, const float* points, const UColor* colors, int32_t stripCount, int32_t pointsPerStrip)
{
    if (stripCount < 0 || pointsPerStrip < 0 || g_pEngine == nullptr)
        return;
    // All strips share one length. A change of either count discards every strip, including those
    // filled earlier, so each index has to be set again.
    if (stripCount != m_nStripCount || pointsPerStrip != m_nPointsPerStrip) {
        DeleteStrips();
        m_apStrips = new BVertexList*[static_cast<size_t>(stripCount)];
        for (int32_t i = 0; i < stripCount; ++i)
            m_apStrips[i] = g_pEngine->CreateVertexList(VERTEX_COLOR, 0, pointsPerStrip);
        m_nStripCount = stripCount;
        m_nPointsPerStrip = pointsPerStrip;
    }
    // This test comes after the allocation, so a call with null points can still set the shape.
    if (index < 0 || index >= m_nStripCount || points == nullptr || m_apStrips[index] == nullptr)
        return;
    BVertexList* strip = m_apStrips[index];
    // Going back to zero makes the new points replace the old ones instead of following them.
    strip->m_nCount = 0;
    strip->Lock();
    for (int32_t i = 0; i < pointsPerStrip; ++i) {
        const UColor& c = colors != nullptr ? colors[i] : m_cColor;
        // Each point takes up three floats but z is dropped: point 2 reads points[6] and
        // points[7].
        strip->AddVertex(RVector3(points[3 * i], points[3 * i + 1], 0.0f), c.GetValue());
    }
    strip->Unlock();
}

void ILineStrip::Draw(const URect& clip)
{
    (void)clip;
    if (g_pEngine == nullptr)
        return;
    g_pEngine->SetAlphaBlendEnable(true);
    g_pEngine->SetBlendMode(4, 5);
    g_pEngine->SetTexture(nullptr, 0);
    // A triangle needs three points, so shorter strips draw nothing.
    for (int32_t i = 0; i < m_nStripCount; ++i)
        if (m_nPointsPerStrip > 2 && m_apStrips[i] != nullptr)
            g_pEngine->DrawTriangleStrip(m_apStrips[i], 0, m_apStrips[i]->m_nCount);
}
