/*
 * Turns vertex data into device draws, both from the caller's own lists and from one shared
 * immediate list that is filled vertex by vertex. The draw calls for caller lists go through
 * DrawRange or, when indexed, through IndexedRange to DrawIndexedList; both routes bring the
 * matrices up to date, ask the list for its layout and choose between a device buffer and client
 * memory. The immediate mode needs its calls in order: a Begin method empties the shared list,
 * AddVertex fills it, EndPrimitive draws it. Billboards use that same list, so drawing them
 * between a Begin and its EndPrimitive discards the vertices gathered so far. Textured rectangles
 * bypass the lists and draw from a local array.
 */
#include "render/BD3DEngine.h"

#include <vector>

#include "engine/PLog.h"
#include "render/BD3DVertexList.h"

// Geometry: ranges of vertex lists, indexed lists, the immediate mode,
// billboards, textured screen rectangles and the line calibration. The
// device transforms and lights every vertex as it draws it, so a submitted
// range is drawn straight from its list.

namespace {

constexpr int32_t QUAD_VERTICES = 4;

// The vertices an index list reaches: one past its largest index, or -1 when
// an index lies beyond the list (the device would read past its memory);
// *lowest its smallest. The device transforms only the vertices from the
// smallest index to the largest, so a part of a long list (one group of a
// mesh, the triangles of the sea in view) costs what it draws.
int32_t IndexedRange(const BVertexList* list, const uint16_t* indices, int32_t count, int32_t* lowest)
{
    // Starting values for an empty index list: top stays -1 and bottom stays above it, so *lowest
    // becomes 0 and the result is 0. Callers draw only when the result is above 0, which covers
    // both this case and the -1 for an index out of range. With indices 4 5 6 4 6 7 the result is
    // 8 and *lowest is 4.
    int32_t top = -1;
    int32_t bottom = 0xFFFF;
    for (int32_t i = 0; i < count; ++i) {
        top = indices[i] > top ? indices[i] : top;
        bottom = indices[i] < bottom ? indices[i] : bottom;
    }
    *lowest = bottom <= top ? bottom : 0;
    // The limit is the list's capacity, not its current vertex count, so indices may name vertices
    // beyond m_nCount as long as the memory exists.
    return top < list->m_nMaxCnt ? top + 1 : -1;
}

} // namespace

// Appends the new list to the engine's chain, which keeps creation order. The list gets the
// engine's pointer, and RemoveVertexList has to take it out of the chain before its memory goes.
BVertexList* BD3DEngine::CreateVertexList(uint32_t format, int32_t texCount, int32_t capacity)
{
    if (capacity <= 0)
        FatalError(-1, "nMax <= 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    BD3DVertexList* list = new BD3DVertexList(this, format, texCount, capacity);
    if (m_pLastList)
        m_pLastList->m_pNext = list;
    else
        m_pFirstList = list;
    m_pLastList = list;
    return list;
}

// Unlinks the list without deleting it. The chain is linked in one direction only, so the walk
// carries the previous entry along to close the gap and to move m_pLastList back when the tail
// leaves. A list that is not in the chain changes nothing there.
void BD3DEngine::RemoveVertexList(BD3DVertexList* list)
{
    BD3DVertexList* prev = nullptr;
    for (BD3DVertexList* it = m_pFirstList; it; prev = it, it = static_cast<BD3DVertexList*>(it->m_pNext)) {
        if (it != list)
            continue;
        if (prev)
            prev->m_pNext = it->m_pNext;
        else
            m_pFirstList = static_cast<BD3DVertexList*>(it->m_pNext);
        if (m_pLastList == it)
            m_pLastList = prev;
        it->m_pNext = nullptr;
        break;
    }
    // Without this, DrawRange would go on comparing against a dead pointer, and a new list at the
    // same address would inherit the old submitted range.
    if (m_pSubmitted == list)
        m_pSubmitted = nullptr;
}

// Leaves the vertices alone and only forgets the submitted range, which switches off the range
// check in DrawRange until the next SubmitVertices.
void BD3DEngine::ProcessVertices(BVertexList* list, int32_t start, int32_t count)
{
    (void)list;
    (void)start;
    (void)count;
    m_pSubmitted = nullptr;
}

void BD3DEngine::SubmitVertices(BVertexList* list, int32_t start, int32_t count)
{
    m_pSubmitted = list;
    m_nSubmitStart = start;
    // The end is exclusive: start 10 with count 20 gives 30.
    nSubmitEnd = start + count;
}

// The colour is copied into a vertex when AddVertex runs, so a change in the middle of a primitive
// affects only the vertices added after it. Null keeps the current colour.
void BD3DEngine::SetColor(const UColor* color)
{
    if (color)
        m_cCurrent = *color;
}

// Stores the position as given, without the line offset or the half-pixel shift of the AddVertex
// methods, and uses its own colour instead of the current one. Returns -1 when the list is full,
// otherwise what the list's AddVertex returns.
int32_t BD3DEngine::AddImmediateVertex(
    float x, float y, float z, float u, float v, uint32_t color, int32_t extra)
{
    (void)extra;
    EnsureDefaultVertices();
    if (m_pDefaultVertices->m_nCount >= m_pDefaultVertices->m_nMaxCnt)
        return -1;
    m_pDefaultVertices->Lock();
    return m_pDefaultVertices->AddVertex(RVector3(x, y, z), color, u, v);
}

void BD3DEngine::DrawList(port::GLPrim prim, BVertexList* list, int32_t start, int32_t count)
{
    // A range outside the list draws nothing rather than reading beyond it.
    if (start < 0 || count <= 0 || start + count > list->m_nMaxCnt)
        return;
    FlushTransforms();
    BD3DVertexList* own = static_cast<BD3DVertexList*>(list);
    port::GLVertexLayout layout;
    own->GetLayout(&layout);
    // The buffer has to cover the list from its first vertex to the end of the range, hence start
    // + count and not count. A result of 0 means there is no buffer to use, and the draw reads the
    // list's own memory.
    const uint32_t buffer = own->DeviceBuffer(start + count);
    if (buffer != 0)
        m_GL.DrawBuffer(prim, layout, buffer, start, count);
    else
        m_GL.Draw(prim, layout, own->GetData(), start, count);
}

// Expects a reach above 0 that IndexedRange has checked against the list. The indices go to the
// device unchanged, so they count from the start of the list, not from lowest; lowest and reach
// only bound the vertices used.
void BD3DEngine::DrawIndexedList(port::GLPrim prim, BVertexList* list, int32_t lowest, int32_t reach,
    const uint16_t* indices, int32_t count)
{
    FlushTransforms();
    BD3DVertexList* own = static_cast<BD3DVertexList*>(list);
    port::GLVertexLayout layout;
    own->GetLayout(&layout);
    const uint32_t buffer = own->DeviceBuffer(reach);
    if (buffer != 0)
        m_GL.DrawIndexedBuffer(prim, layout, buffer, lowest, reach, indices, count);
    else
        m_GL.DrawIndexed(prim, layout, own->GetData(), lowest, reach, indices, count);
}

void BD3DEngine::DrawRange(port::GLPrim prim, BVertexList* list, int32_t start, int32_t count,
    int32_t triangles, int32_t lines, bool skipEmpty)
{
    if (list && !(skipEmpty && list->m_nCount == 0)) {
        // Applies only to the list submitted last; other lists are bounded by the capacity test in
        // DrawList alone. After a submit of 10 to 30, start 24 with count 6 passes and count 7
        // stops the program.
        if (list == m_pSubmitted && start + count > nSubmitEnd)
            FatalError(-1, "nStart + nCount > nSubmitEnd", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        DrawList(prim, list, start, count);
    }
    // Stands outside the test above, so the counters also move for a null list or a skipped empty
    // one.
    CountPrimitives(triangles, lines, count);
}

void BD3DEngine::DrawTriangleList(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange(port::GLPrim::Triangles, list, start, count, count / 3, 0, false);
}

void BD3DEngine::DrawTriangleFan(BVertexList* list, int32_t start, int32_t count)
{
    // A fan shares its first vertex and each triangle after the first adds one more, so 6 vertices
    // make 4 triangles.
    DrawRange(port::GLPrim::TriangleFan, list, start, count, count - 2, 0, false);
}

void BD3DEngine::DrawTriangleStrip(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange(port::GLPrim::TriangleStrip, list, start, count, count - 2, 0, false);
}

void BD3DEngine::DrawLineList(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange(port::GLPrim::Lines, list, start, count, 0, count / 2, false);
}

void BD3DEngine::DrawLineStrip(BVertexList* list, int32_t start, int32_t count)
{
    DrawRange(port::GLPrim::LineStrip, list, start, count, 0, count - 1, false);
}

void BD3DEngine::DrawPointList(BVertexList* list, int32_t start, int32_t count)
{
    // The one caller that passes skipEmpty: a list whose m_nCount is 0 draws no points, whatever
    // count says. The other range draws ignore m_nCount.
    DrawRange(port::GLPrim::Points, list, start, count, 0, 0, true);
}

void BD3DEngine::DrawIndexedTriangles(BVertexList* list, const uint16_t* indices, int32_t count)
{
    if (!list || !indices)
        return;
    int32_t lowest = 0;
    const int32_t reach = IndexedRange(list, indices, count, &lowest);
    if (reach > 0)
        DrawIndexedList(port::GLPrim::Triangles, list, lowest, reach, indices, count);
    CountPrimitives(count / 3, 0, count);
}

void BD3DEngine::DrawIndexedLines(BVertexList* list, const uint16_t* indices, int32_t count)
{
    if (!list || !indices)
        return;
    int32_t lowest = 0;
    const int32_t reach = IndexedRange(list, indices, count, &lowest);
    if (reach > 0)
        DrawIndexedList(port::GLPrim::Lines, list, lowest, reach, indices, count);
    CountPrimitives(0, count / 2, count);
}

// Makes the quads face the viewer by moving only each position through the view matrix and
// building the corners around it in view space, with the device's view and world set to identity
// meanwhile.
void BD3DEngine::DrawBillboards(const BBillboard* entries, int32_t count)
{
    if (!entries || count <= 0)
        return;
    EnsureDefaultVertices();
    BD3DVertexList* list = m_pDefaultVertices;
    // A copy, because m_mView is overwritten below while the loop still needs the real view.
    const RMatrix4 view = m_mView;
    PushTransforms();
    m_mView.SetIdentity();
    m_mWorld.SetIdentity();
    // The matrices were written directly and not through their setters, so the products derived
    // from them have to be rebuilt here.
    RebuildWorldProducts();
    // The quads go out in batches that fit the immediate list.
    std::vector<uint16_t> indices(static_cast<size_t>(list->m_nMaxCnt / QUAD_VERTICES) * 6);
    auto flush = [&]() {
        list->Unlock();
        const int32_t n = list->m_nCount;
        if (n > 0) {
            // Four vertices become six indices: 8 vertices are 2 quads and 12 indices.
            DrawIndexedTriangles(list, indices.data(), n / QUAD_VERTICES * 6);
            // The indexed draw counted indices; billboards count vertices.
            CountPrimitives(n / 3 - n / QUAD_VERTICES * 2, 0, n - n / QUAD_VERTICES * 6);
        }
        list->m_nCount = 0;
        // Locks again for the next batch, which is why the last flush is followed by one more
        // Unlock.
        list->Lock();
    };
    list->m_nCount = 0;
    list->Lock();
    for (int32_t i = 0; i < count; ++i) {
        const BBillboard& e = entries[i];
        if (e.flags & BILLBOARD_HIDDEN)
            continue;
        // Tests for a whole quad, so a batch never splits one. A capacity of 10 holds 2 quads,
        // which matches the size of the index array.
        if (list->m_nCount + QUAD_VERTICES > list->m_nMaxCnt)
            flush();
        RVector3 p = e.position;
        p.Transform(view);
        const float hw = e.width * 0.5f, hh = e.height * 0.5f;
        float first, second;
        // Chooses where the position sits on the quad; RISE wins if both flags are set. With y 10
        // and height 4 the quad spans 10 to 14 when rising, 6 to 10 when hanging and 8 to 12
        // otherwise.
        if (e.flags & BILLBOARD_RISE) {
            first = p.y + 2.0f * hh;
            second = p.y;
        } else if (e.flags & BILLBOARD_HANG) {
            first = p.y;
            second = p.y - 2.0f * hh;
        } else {
            first = p.y - hh;
            second = p.y + hh;
        }
        const int n = list->AddVertex(RVector3(p.x - hw, first, p.z), e.color, e.leftU, e.topV);
        list->AddVertex(RVector3(p.x + hw, first, p.z), e.color, e.rightU, e.topV);
        list->AddVertex(RVector3(p.x + hw, second, p.z), e.color, e.rightU, e.bottomV);
        list->AddVertex(RVector3(p.x - hw, second, p.z), e.color, e.leftU, e.bottomV);
        // The slot in the index array follows from the vertex number, as the batch starts at 0 and
        // grows by fours. For n = 8 it is slot 12, filled with 8 9 10 and 8 10 11.
        const size_t at = static_cast<size_t>(n / QUAD_VERTICES) * 6;
        const uint16_t base = static_cast<uint16_t>(n);
        indices[at] = base;
        indices[at + 1] = static_cast<uint16_t>(base + 1);
        indices[at + 2] = static_cast<uint16_t>(base + 2);
        indices[at + 3] = base;
        indices[at + 4] = static_cast<uint16_t>(base + 2);
        indices[at + 5] = static_cast<uint16_t>(base + 3);
    }
    // Has to come before PopTransforms, since the corners are already in view space.
    flush();
    list->Unlock();
    PopTransforms();
}

void BD3DEngine::BeginPrimitive(int32_t kind, bool lines)
{
    EnsureDefaultVertices();
    m_nPrimitive = kind;
    m_pDefaultVertices->m_nCount = 0;
    m_pDefaultVertices->Lock();
    // Only line primitives take the calibrated offset; AddVertex adds it to every vertex until
    // EndPrimitive clears it.
    m_fVertexOffsetX = lines ? m_fLineOffsetX : 0.0f;
    m_fVertexOffsetY = lines ? m_fLineOffsetY : 0.0f;
}

void BD3DEngine::BeginTriangleFan()
{
    BeginPrimitive(PRIM_TRIANGLE_FAN, false);
}

void BD3DEngine::BeginLineStrip()
{
    BeginPrimitive(PRIM_LINE_STRIP, true);
}

void BD3DEngine::BeginLineList()
{
    BeginPrimitive(PRIM_LINE_LIST, true);
}

void BD3DEngine::BeginPointList()
{
    BeginPrimitive(PRIM_POINT_LIST, false);
}

void BD3DEngine::EndPrimitive()
{
    EnsureDefaultVertices();
    m_pDefaultVertices->Unlock();
    // The count is read but not reset; the next Begin does that. A second EndPrimitive without a
    // Begin still draws nothing, because m_nPrimitive is PRIM_NONE by then.
    const int32_t n = m_pDefaultVertices->m_nCount;
    if (n > 0) {
        switch (m_nPrimitive) {
        case PRIM_TRIANGLE_FAN:
            DrawList(port::GLPrim::TriangleFan, m_pDefaultVertices, 0, n);
            CountPrimitives(n - 2, 0, n);
            break;
        case PRIM_LINE_STRIP:
            DrawList(port::GLPrim::LineStrip, m_pDefaultVertices, 0, n);
            CountPrimitives(0, n - 1, n);
            break;
        case PRIM_LINE_LIST:
            DrawList(port::GLPrim::Lines, m_pDefaultVertices, 0, n);
            CountPrimitives(0, n / 2, n);
            break;
        case PRIM_POINT_LIST:
            DrawList(port::GLPrim::Points, m_pDefaultVertices, 0, n);
            CountPrimitives(0, 0, n);
            break;
        default:
            break;
        }
    }
    m_fVertexOffsetX = 0.0f;
    m_fVertexOffsetY = 0.0f;
    m_nPrimitive = PRIM_NONE;
}

void BD3DEngine::AddVertex(const RVector3& point, float u, float v)
{
    EnsureDefaultVertices();
    // Vertices beyond the capacity are dropped silently, and EndPrimitive draws those that fitted.
    if (m_pDefaultVertices->m_nCount >= m_pDefaultVertices->m_nMaxCnt)
        return;
    m_pDefaultVertices->Lock();
    m_pDefaultVertices->AddVertex(RVector3(point.x + m_fVertexOffsetX, point.y + m_fVertexOffsetY, point.z),
        m_cCurrent.GetValue(), u, v);
}

void BD3DEngine::AddVertex(int32_t x, int32_t y, float u, float v)
{
    EnsureDefaultVertices();
    if (m_pDefaultVertices->m_nCount >= m_pDefaultVertices->m_nMaxCnt)
        return;
    m_pDefaultVertices->Lock();
    // Pixel centres lie on whole coordinates, so half a pixel less is the pixel's top left corner:
    // 10 becomes 9.5. A line offset of 0.5 cancels the shift.
    m_pDefaultVertices->AddVertex(RVector3(static_cast<float>(x) + m_fVertexOffsetX - 0.5f,
                                      static_cast<float>(y) + m_fVertexOffsetY - 0.5f, 0.0f),
        m_cCurrent.GetValue(), u, v);
}

void BD3DEngine::AddVertex(const UPoint* point, float u, float v)
{
    if (point)
        AddVertex(point->x, point->y, u, v);
}

void BD3DEngine::DrawTexturedRect(const URect* rect, const UColor* color, BImage* image, float leftU,
    float topV, float rightU, float bottomV, bool rotate)
{
    if (!rect)
        return;
    // The image stays set on stage 0 after the call.
    SetTexture(image, 0);
    // Right and bottom are exclusive: a rectangle from 0 to 10 runs from -0.5 to 9.5 and covers
    // pixels 0 to 9.
    const float l = static_cast<float>(rect->left) - 0.5f, t = static_cast<float>(rect->top) - 0.5f;
    const float r = static_cast<float>(rect->right) - 0.5f, b = static_cast<float>(rect->bottom) - 0.5f;
    const uint32_t c = color ? color->GetValue() : 0xFFFFFFFFu;
    // Position, colour, one texture pair; turned, the texture runs a quarter
    // turn round.
    struct Vertex
    {
        float x, y, z;
        uint32_t c;
        float u, v;
    };
    Vertex quad[4] = { { l, t, 0, c, leftU, topV }, { r, t, 0, c, rightU, topV },
        { r, b, 0, c, rightU, bottomV }, { l, b, 0, c, leftU, bottomV } };
    if (rotate) {
        // In the corner order of quad, top left first and then clockwise: the texture's bottom
        // left corner lands at the top left of the screen rectangle.
        const float uv[4][2] = { { leftU, bottomV }, { leftU, topV }, { rightU, topV }, { rightU, bottomV } };
        for (int i = 0; i < 4; ++i) {
            quad[i].u = uv[i][0];
            quad[i].v = uv[i][1];
        }
    }
    port::GLVertexLayout layout;
    // The offsets mirror the struct above: three floats take 12 bytes, the colour 4 more, so the
    // texture pair starts at 16. Changing the struct means changing these too.
    layout.stride = sizeof(Vertex);
    layout.colorOffset = 12;
    layout.texCount = 1;
    layout.texSize[0] = 2;
    layout.texOffset[0] = 16;
    FlushTransforms();
    m_GL.Draw(port::GLPrim::TriangleFan, layout, reinterpret_cast<const uint8_t*>(quad), 0, 4);
    CountPrimitives(2, 0, 4);
}

// Draws a white square outline on black and reads back which pixels were hit. It paints over the
// whole back buffer and leaves the 2D viewport, the white colour and an empty stage 0 behind.
void BD3DEngine::CalibrateLines()
{
    EnsureDefaultVertices();
    // The outline reaches pixel 255 and the test reads up to 256, so a smaller window keeps its
    // present offsets.
    if (m_nWidth < 258 || m_nHeight < 258)
        return;
    URect whole;
    whole.Set(0, 0, m_nWidth, m_nHeight);
    Begin2D();
    SetViewport2D(whole);
    const UColor black(0xFF000000u), white(0xFFFFFFFFu);
    DrawTexturedRect(&whole, &black, nullptr, 0, 0, 1, 1, false);
    SetColor(&white);
    BeginLineStrip();
    AddVertex(0, 0, 0, 0);
    AddVertex(255, 0, 0, 0);
    AddVertex(255, 255, 0, 0);
    AddVertex(0, 255, 0, 0);
    AddVertex(0, 0, 0, 0);
    EndPrimitive();
    auto lit = [this](int32_t x, int32_t y) {
        uint8_t p[4] = { 0, 0, 0, 0 };
        m_GL.ReadPixels(x, y, 1, 1, p, 4);
        // Alpha is left out, as the black background is opaque too.
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    };
    // A rasteriser that misses the pixel the line runs through hits the
    // one after it (-0.5) or the one before it (+0.5).
    if (!lit(255, 128)) {
        if (lit(256, 128))
            m_fLineOffsetX = -0.5f;
        else if (lit(254, 128))
            m_fLineOffsetX = 0.5f;
    }
    // The same test on the bottom edge, for the vertical offset.
    if (!lit(128, 255)) {
        if (lit(128, 256))
            m_fLineOffsetY = -0.5f;
        else if (lit(128, 254))
            m_fLineOffsetY = 0.5f;
    }
    // Keeps the calibration's own draws out of the frame statistics.
    m_aFrameStats[FRAME_STAT_TRIANGLES] = m_aFrameStats[FRAME_STAT_LINES] = m_aFrameStats[FRAME_STAT_VERTICES]
        = 0;
}
