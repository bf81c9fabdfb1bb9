// ctest-labels: display
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/UColor.h"
#include "port/GLRender.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BD3DVertexList.h"
#include "render/BDeviceLinks.h"
#include "render/BVertexList.h"
#include "support/RenderTestSupport.h"

namespace {

constexpr int32_t W = 320;
constexpr int32_t H = 240;

constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;

// The engine on a real window, with the device's vertex buffers (false) or
// with them refused so that every list is drawn from memory (true).
class GLVertexBuffers : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(port::CreateMainWindow("Sim", W, H, false));
        port::GLRender::ForceClientArrays(GetParam());
        m_engine = new BD3DEngine(W, H, 32, true, false);
        port::GLRender::ForceClientArrays(false);
        g_pEngine = m_engine;
        ASSERT_TRUE(m_engine->m_bReady) << "no OpenGL 2.1 context on this display";
        m_engine->SetBatchFlag(false);
    }
    void TearDown() override
    {
        port::GLRender::ForceClientArrays(false);
        delete m_engine;
        g_pEngine = nullptr;
        port::DestroyMainWindow();
    }
    bool Buffers() const { return !GetParam(); }
    int32_t Live() { return m_engine->Device().BuffersLive(); }

    // A square of side 40 at (x, y) in screen pixels: six vertices from 'at'.
    static void PutSquare(BVertexList* list, int at, float x, float y, uint32_t colour)
    {
        const float c[6][2]
            = { { x, y }, { x + 40, y }, { x + 40, y + 40 }, { x, y }, { x + 40, y + 40 }, { x, y + 40 } };
        for (int i = 0; i < 6; ++i)
            list->SetVertex(at + i, RVector3(c[i][0], c[i][1], 0.0f), colour);
    }

    // One frame of black with draw() on it in screen pixels; 'probe' then
    // reads the pixels before the frame is shown.
    template <typename Draw> void Frame(Draw draw)
    {
        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        URect whole;
        whole.Set(0, 0, W, H);
        const UColor black(0xFF000000u);
        m_engine->DrawTexturedRect(&whole, &black, nullptr, 0, 0, 1, 1, false);
        m_engine->SetTexture(nullptr, 0);
        draw();
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        uint8_t p[4] = { 0, 0, 0, 0 };
        m_engine->Device().ReadPixels(x, y, 1, 1, p, 4);
        return 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    void EndFrame() { m_engine->EndFrame(); }

    kvtest::RenderScope m_render;
    BD3DEngine* m_engine = nullptr;
};

// Every draw shows the words the list holds at that moment, however often
// it was drawn before from the device's copy: rewritten colours, moved
// vertices, a range that starts inside the list, an indexed draw, and a lost
// device. A list is drawn from a buffer of its own from its first draw on;
// the first draw after a write sends the words the draw reaches, the draws
// after it send nothing; a freed list, or a lost device, frees the buffer.
TEST_P(GLVertexBuffers, EveryDrawShowsTheWordsTheListHoldsThen)
{
    BVertexList* list = m_engine->CreateVertexList(VERTEX_COLOR, 0, 12);
    BD3DVertexList* own = static_cast<BD3DVertexList*>(list);
    list->Lock();
    list->m_nCount = 12;
    PutSquare(list, 0, 20, 20, RED);
    PutSquare(list, 6, 120, 20, BLUE);
    list->Unlock();

    struct Step
    {
        const char* what;
        void (*write)(BVertexList* list); // null: drawn again as it is
        int32_t start, count;
        uint32_t left, right; // the pixels inside the two squares
        int32_t sent; // vertices sent to the device's buffer at this draw (when it has them)
    };
    const Step steps[] = {
        { "first draw", nullptr, 0, 12, RED, BLUE, 12 },
        { "drawn again from the same words", nullptr, 0, 12, RED, BLUE, 0 },
        { "colours rewritten after a lock",
            [](BVertexList* l) {
                for (int i = 0; i < 6; ++i)
                    l->SetColor(i, GREEN);
            },
            0, 12, GREEN, BLUE, 12 },
        { "drawn again after the rewrite", nullptr, 0, 12, GREEN, BLUE, 0 },
        { "the second square alone", nullptr, 6, 6, 0xFF000000u, BLUE, 0 },
        { "the first square moved onto the second", [](BVertexList* l) { PutSquare(l, 0, 120, 20, RED); }, 0,
            6, 0xFF000000u, RED, 6 },
        { "the moved square again", nullptr, 0, 6, 0xFF000000u, RED, 0 },
    };
    for (const Step& s : steps) {
        if (s.write) {
            list->Lock();
            s.write(list);
            list->Unlock();
        }
        const int64_t before = m_engine->Device().BufferBytesUploaded();
        Frame([&] { m_engine->DrawTriangleList(list, s.start, s.count); });
        EXPECT_EQ(Pixel(40, 40), s.left) << s.what;
        EXPECT_EQ(Pixel(140, 40), s.right) << s.what;
        EndFrame();
        EXPECT_EQ(m_engine->Device().BufferBytesUploaded() - before, Buffers() ? s.sent * own->m_nStride : 0)
            << s.what;
        EXPECT_EQ(own->GetBuffer() != 0, Buffers()) << s.what;
    }
    EXPECT_EQ(Live(), Buffers() ? 1 : 0);

    // Indexed: the two squares' six vertices through indices, then the
    // first square's corners pulled in to a sliver.
    const uint16_t indices[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    list->Lock();
    PutSquare(list, 0, 20, 20, RED);
    list->Unlock();
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2) {
            list->Lock();
            PutSquare(list, 0, 20, 20, GREEN);
            list->Unlock();
        }
        Frame([&] { m_engine->DrawIndexedTriangles(list, indices, 12); });
        EXPECT_EQ(Pixel(40, 40), pass == 2 ? GREEN : RED) << "indexed pass " << pass;
        EXPECT_EQ(Pixel(140, 40), BLUE) << "indexed pass " << pass;
        EndFrame();
    }

    // Indices that reach only the second square: it alone is drawn, and the
    // driver is handed its six vertices, not the twelve of the list (the
    // black screen beneath is four more).
    const uint16_t second[] = { 6, 7, 8, 9, 10, 11 };
    for (int pass = 0; pass < 3; ++pass) {
        Frame([&] { m_engine->DrawIndexedTriangles(list, second, 6); });
        EXPECT_EQ(Pixel(40, 40), 0xFF000000u) << "second square alone, pass " << pass;
        EXPECT_EQ(Pixel(140, 40), BLUE) << "second square alone, pass " << pass;
        EndFrame();
        EXPECT_EQ(m_engine->Device().LastFrameStats().vertices, 4 + 6)
            << "second square alone, pass " << pass;
    }

    // A lost device: the buffers go, the lists still draw what they hold.
    m_engine->RestoreSurfaces();
    EXPECT_EQ(own->GetBuffer(), 0u);
    EXPECT_EQ(Live(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        Frame([&] { m_engine->DrawTriangleList(list, 0, 12); });
        EXPECT_EQ(Pixel(40, 40), GREEN) << "after the loss, pass " << pass;
        EXPECT_EQ(Pixel(140, 40), BLUE) << "after the loss, pass " << pass;
        EndFrame();
    }
    EXPECT_EQ(Live(), Buffers() ? 1 : 0);
    delete list;
    EXPECT_EQ(Live(), 0);
}

// Inside one frame: a list drawn, rewritten and drawn again shows its old
// words in the draws before the rewrite and its new ones in the draws after,
// and each write crosses to the device once however many draws read it (the
// sea's passes, the hulls of a class drawn for every ship).
TEST_P(GLVertexBuffers, ARewriteBetweenTheDrawsOfAFrameReachesTheDrawsAfterIt)
{
    BVertexList* list = m_engine->CreateVertexList(VERTEX_COLOR, 0, 6);
    const int32_t stride = static_cast<BD3DVertexList*>(list)->m_nStride;
    list->Lock();
    list->m_nCount = 6;
    PutSquare(list, 0, 20, 20, RED);
    list->Unlock();
    struct Step
    {
        const char* what;
        void (*write)(BVertexList* list);
        uint32_t left, right; // the pixels inside the square's two places
    };
    const Step steps[] = {
        { "moved and recoloured between two draws", [](BVertexList* l) { PutSquare(l, 0, 120, 20, GREEN); },
            RED, GREEN },
        { "recoloured in place between two draws",
            [](BVertexList* l) {
                for (int i = 0; i < 6; ++i)
                    l->SetColor(i, BLUE);
            },
            0xFF000000u, BLUE },
    };
    for (const Step& s : steps) {
        const int64_t before = m_engine->Device().BufferBytesUploaded();
        Frame([&] {
            for (int i = 0; i < 3; ++i)
                m_engine->DrawTriangleList(list, 0, 6);
            list->Lock();
            s.write(list);
            list->Unlock();
            for (int i = 0; i < 3; ++i)
                m_engine->DrawTriangleList(list, 0, 6);
        });
        EXPECT_EQ(Pixel(40, 40), s.left) << s.what;
        EXPECT_EQ(Pixel(140, 40), s.right) << s.what;
        EndFrame();
        // The first frame sends the words twice: when the buffer is made at
        // the first draw, and after the rewrite.
        const int32_t sends = &s == steps ? 2 : 1;
        EXPECT_EQ(m_engine->Device().BufferBytesUploaded() - before, Buffers() ? sends * 6 * stride : 0)
            << s.what;
        EXPECT_EQ(m_engine->Device().LastFrameStats().bufferDraws, Buffers() ? 6 : 0) << s.what;
    }
    delete list;
}

// A list that outlives its engine lets go of its buffer with the engine and
// can still be written and freed.
TEST_P(GLVertexBuffers, AListOutlivingItsEngineDropsItsBufferWithIt)
{
    BVertexList* list = m_engine->CreateVertexList(VERTEX_COLOR, 0, 6);
    list->Lock();
    list->m_nCount = 6;
    PutSquare(list, 0, 20, 20, RED);
    list->Unlock();
    for (int pass = 0; pass < 2; ++pass) {
        Frame([&] { m_engine->DrawTriangleList(list, 0, 6); });
        EndFrame();
    }
    EXPECT_EQ(Live(), Buffers() ? 1 : 0);
    delete m_engine;
    m_engine = nullptr;
    g_pEngine = nullptr;
    EXPECT_EQ(static_cast<BD3DVertexList*>(list)->GetBuffer(), 0u);
    list->Lock();
    PutSquare(list, 0, 60, 60, GREEN);
    list->Unlock();
    delete list;
}

INSTANTIATE_TEST_SUITE_P(Device, GLVertexBuffers, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "FromMemory" : "FromBuffers"; });

} // namespace
