/*
 * Pins down how vertex records are laid out, written, read back and restored. The format word and
 * the number of texture sets fix the stride when the list is built, and later writes and reads go
 * by that layout. AddVertex needs a locked list: Unlock leaves m_aVertex null, and adding then is
 * fatal. Lost contents come back only if the list was built with its last argument true.
 */
#include <gtest/gtest.h>

#include "render/BNullVertexList.h"
#include "support/ExpectFatal.h"

TEST(VertexListLayout, StridesFormatCodesAndSetOffsets)
{
    struct Case
    {
        const char* what;
        uint32_t format;
        int32_t sets;
        int32_t stride;
        uint32_t fvf;
        int32_t sizes[2];
        // Counted in floats from the first set, so set 1 starts at 2 after a pair.
        int32_t offsets[2];
    };
    // The first stride is 12 bytes of position, 12 of normal, 4 of colour, then 8 and 16 for the
    // two sets: 52. In its device code 0x200 means two sets, and a set's size code sits at bit 16
    // plus twice its number, hence 2 << 18 for four floats in set 1.
    const Case cases[] = {
        { "normal, colour, sets of 2 and 4", 0x3 | 0x20, 2, 52, 0x002 | 0x010 | 0x040 | 0x200 | (2u << 18),
            { 2, 4 }, { 0, 2 } },
        { "pre-transformed drops the normal", 0x80000000u | 0x1, 1, 32, 0x084 | 0x040 | 0x100, { 2, 0 },
            { 0, 0 } },
        { "both size bits give three", 0x4 | 0x8, 1, 24, 0x002 | 0x100 | (1u << 16), { 3, 0 }, { 0, 0 } },
        { "position only", 0, 0, 12, 0x002, { 0, 0 }, { 0, 0 } },
        { "colour and one pair", 0x2, 1, 24, 0x002 | 0x040 | 0x100, { 2, 0 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        BNullVertexList list(nullptr, c.format, c.sets, 4, false);
        int32_t stride = 0;
        uint32_t fvf = 0;
        list.GetDeviceLayout(&stride, &fvf);
        EXPECT_EQ(stride, c.stride) << c.what;
        EXPECT_EQ(list.m_nStride, c.stride) << c.what;
        EXPECT_EQ(fvf, c.fvf) << c.what;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(list.m_aTexSize[i], c.sizes[i]) << c.what;
            EXPECT_EQ(list.m_aTexOffset[i], c.offsets[i]) << c.what;
        }
    }
}

TEST(VertexList, FormsWriteWordForWordAndReadBack)
{
    BNullVertexList list(nullptr, 0x3, 2, 8, false);
    list.Lock();
    EXPECT_EQ(list.AddVertex(RVector3(1, 2, 3), RVector3(0, 1, 0), 0xFF102030u, 0.25f, 0.75f), 0);
    EXPECT_EQ(list.AddVertex(RVector3(4, 5, 6)), 1);
    EXPECT_EQ(list.m_nCount, 2);
    list.SetTexCoord(1, 1, 0.5f, 0.125f);
    list.SetNormal(1, 0, 0, 1);
    list.SetColor(1, 0x80FFFFFFu);

    RVector3 p, n;
    uint32_t c = 0;
    float u = 0, v = 0;
    list.GetVertex(0, &p, &n, &c, &u, &v);
    EXPECT_EQ(p, RVector3(1, 2, 3));
    EXPECT_EQ(n, RVector3(0, 1, 0));
    EXPECT_EQ(c, 0xFF102030u);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.75f);
    float nx, ny, nz;
    list.GetNormal(1, &nx, &ny, &nz);
    EXPECT_FLOAT_EQ(nz, 1.0f);
    list.GetTexCoordUV(1, 1, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.125f);
    // c still holds vertex 0's colour, so a match shows that SetColor reached vertex 1.
    list.GetVertex(1, &p, &n, &c);
    EXPECT_EQ(c, 0x80FFFFFFu);
    list.Unlock();
    EXPECT_EQ(list.m_aVertex, nullptr);
}

TEST(VertexList, AFormTooLongForTheRecordStaysInsideIt)
{
    // Nine words into a three-word record must not touch the next vertex.
    BNullVertexList list(nullptr, 0, 0, 2, false);
    list.Lock();
    // Vertex 1 goes first: words spilling over from vertex 0 would then turn it into (4, 5, 6).
    list.SetVertex(1, RVector3(7, 8, 9));
    list.SetVertex(0, RVector3(1, 2, 3), RVector3(4, 5, 6), 0xFFu, 1.0f, 1.0f);
    RVector3 p;
    list.GetVertex(1, &p);
    EXPECT_EQ(p, RVector3(7, 8, 9));
}

TEST(VertexList, RestoreGivesBackTheSavedVerticesOnlyWithACopy)
{
    BNullVertexList plain(nullptr, 0x2, 0, 16, false);
    EXPECT_FALSE(plain.Restore());

    BNullVertexList kept(nullptr, 0x2, 0, 16, true);
    kept.Lock();
    for (int i = 0; i < 10; ++i)
        kept.AddVertex(RVector3(static_cast<float>(i), 0, 0), 0xFF000000u | static_cast<uint32_t>(i));
    const uint16_t some[] = { 2, 5 };
    // The recolouring must reach the saved copy too, or Restore would bring back the old colours.
    kept.SetColor(some, 2, 0xDEADBEEFu);
    kept.Unlock();
    kept.LoseContents();
    EXPECT_TRUE(kept.Restore());
    kept.Lock();
    for (int i = 0; i < 10; ++i) {
        RVector3 p;
        uint32_t c;
        kept.GetVertex(i, &p, &c);
        EXPECT_EQ(p.x, static_cast<float>(i));
        EXPECT_EQ(c, (i == 2 || i == 5) ? 0xDEADBEEFu : (0xFF000000u | static_cast<uint32_t>(i)));
    }
}

TEST(VertexList, BadConstructionAndOverrunsAreFatal)
{
    EXPECT_FATAL(BNullVertexList(nullptr, 0, 0, 0, false), "nMax <= 0");
    EXPECT_FATAL(BNullVertexList(nullptr, 0, 5, 4, false), "nTexCount < 0 || nTexCount > 4");
    // The first vertex fills the only slot; the second finds count 1 >= maximum 1.
    EXPECT_FATAL(
        {
            BNullVertexList list(nullptr, 0, 0, 1, false);
            list.Lock();
            list.AddVertex(RVector3());
            list.AddVertex(RVector3());
        },
        "m_nCount >= m_nMaxCnt");
    EXPECT_FATAL(
        {
            BNullVertexList list(nullptr, 0, 0, 1, false);
            list.AddVertex(RVector3());
        },
        "m_aVertex == 0");
}
