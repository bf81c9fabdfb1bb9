// The stored forms of materials, libraries, nodes and meshes: what is written
// reads back the same, and a broken model file is refused with the place of
// the fault.
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PLog.h"
#include "engine/UByteOrder.h"
#include "render/BVertexList.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"
#include "scene/RNode.h"
#include "scene/RTriMesh.h"
#include "support/SceneBuilders.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"

namespace {

using kvtest::MakeNode;

// Writes materials, libraries, nodes and meshes to byte records, reads them back and compares both
// the values and the bytes of a second writing. Other tests change chosen bytes of a good record
// and expect the reader to stop with a given message and offset. The later fixture does the same
// with a whole model file: it writes the file, finds a record through the store's descriptors,
// patches it in place and loads it again. Offsets in the tables are sums of field sizes, so a
// change to a record's layout has to be followed there.
class ModelRecords : public kvtest::SceneFixture
{
protected:
    // Writes a record and reads it back into a fresh object, which writes
    // the same bytes again.
    template <typename T, typename Make, typename Read>
    std::vector<uint8_t> RoundTrip(T& original, Make make, Read read)
    {
        RRecordWriter first;
        original.Write(first);
        // The reader is given a pointer into the first writer's bytes, so that writer is left
        // alone until reading is over.
        RRecordReader in(first.GetBytes().data(), first.GetSize());
        std::unique_ptr<T> copy(make());
        read(*copy, in);
        EXPECT_FALSE(in.Failed()) << in.GetError();
        // The reader has to end exactly at the record's end. Stopping early would mean that a
        // field was skipped.
        EXPECT_EQ(in.GetOffset(), first.GetSize());
        RRecordWriter second;
        copy->Write(second);
        // Comparing bytes covers the stored fields without naming them, so a value lost in reading
        // shows here.
        EXPECT_EQ(second.GetBytes(), first.GetBytes());
        return first.GetBytes();
    }
};

TEST_F(ModelRecords, MaterialsKeepColoursFlagsAndPowerThroughTheirRecord)
{
    const UColor diffuse(200, 100, 50, 128);
    RMaterial m("Hull", nullptr, 0, &diffuse, MAT_LIGHTING | MAT_GOURAUD);
    // The record has no separate field in this test for the power: 0x20 in the alpha byte comes
    // back as a power of 32, and the alpha of the colour itself is then 0.
    m.m_cSpecular = UColor(0x20FFEEDDu); // power 32 in the alpha byte
    RRecordWriter out;
    EXPECT_EQ(m.Write(out), RMAT_RECORD_SIZE);
    RRecordReader in(out.GetBytes().data(), out.GetSize());
    RMaterial back;
    EXPECT_EQ(back.Read(in), RMAT_RECORD_SIZE);
    EXPECT_STREQ(back.GetName(), "Hull");
    EXPECT_EQ(back.m_cDiffuse.m_nColor, diffuse.m_nColor);
    EXPECT_FLOAT_EQ(back.m_fSpecularPower, 32.0f);
    // MAT_CHANGED is masked out, as it tells of the object's state and not of what was stored. The
    // diffuse alpha of 128 is what brings in the blend flag.
    EXPECT_EQ(back.m_cSpecular.m_nColor, 0x00FFEEDDu);
    // Alpha below 255 blends; the z-buffer is always on.
    EXPECT_EQ(back.m_uFlags & ~MAT_CHANGED, MAT_LIGHTING | MAT_GOURAUD | MAT_ALPHA_BLEND | MAT_ZBUFFER);

    // A stored diffuse alpha of 0 loads fully opaque and the emissive colour is dropped.
    std::vector<uint8_t> bytes = out.GetBytes();
    // Record fields are big-endian. The word at 40 is the diffuse colour and the one at 48 the
    // emissive, whose stored value must not survive the reading.
    StoreBE32(bytes.data() + 40, 0x00112233u);
    StoreBE32(bytes.data() + 48, 0xFF445566u);
    RRecordReader again(bytes.data(), bytes.size());
    RMaterial opaque;
    opaque.Read(again);
    EXPECT_EQ(opaque.m_cDiffuse.m_nColor, 0xFF112233u);
    EXPECT_EQ(opaque.m_cEmissive.m_nColor, 0u);
    EXPECT_EQ(opaque.m_uFlags & MAT_ALPHA_BLEND, 0u);
}

TEST_F(ModelRecords, LibrariesReadBackEveryMaterialAfterTheDefault)
{
    RMaterialLibrary lib(2);
    const UColor red(255, 0, 0, 255), blue(0, 0, 255, 255);
    lib.AddMaterial("Red", nullptr, 0, &red, MAT_LIGHTING | MAT_ZBUFFER);
    lib.AddMaterial("Blue", nullptr, 0, &blue, MAT_ZBUFFER);
    RRecordWriter out;
    lib.Write(out);
    // The 8 bytes in front are the capacity hint and the material count. The default material is
    // not written, so two records follow.
    EXPECT_EQ(out.GetSize(), 8u + 2 * RMAT_RECORD_SIZE);
    RRecordReader in(out.GetBytes().data(), out.GetSize());
    RMaterialLibrary* back = RMaterialLibrary::ReadNew(in);
    ASSERT_NE(back, nullptr);
    // Reading makes a default material first, so the two stored ones take places 1 and 2 and the
    // count is 3.
    EXPECT_EQ(back->GetCount(), 3);
    EXPECT_EQ(back->GetCapacity(), 3);
    EXPECT_STREQ(back->GetMaterial(0)->GetName(), "Default");
    // Names are found without regard to case.
    EXPECT_EQ(back->GetMaterialIndex("blue"), 2);
    EXPECT_EQ(back->GetMaterial("RED")->m_cDiffuse.m_nColor, red.m_nColor);
    RRecordWriter again;
    back->Write(again);
    EXPECT_EQ(again.GetBytes(), out.GetBytes());
    delete back;

    // A capacity hint far beyond what the record holds only sizes the
    // library as large as its materials need.
    std::vector<uint8_t> bytes = out.GetBytes();
    // The hint is the first word of the record. Taken at its word it would ask for over four
    // thousand million places, while the materials and the default need three.
    StoreBE32(bytes.data(), 0xFFFFFFF0u);
    RRecordReader hinted(bytes.data(), bytes.size());
    RMaterialLibrary* sized = RMaterialLibrary::ReadNew(hinted);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->GetCapacity(), 3);
    delete sized;
}

TEST_F(ModelRecords, MeshesReadBackTheirVerticesIndicesGroupsAndChains)
{
    // An index mesh with a chained second mesh.
    RIndexMesh* first = kvtest::SquareMesh("Deck", 2);
    // The second mesh is chained to the first, and deleting the first is the only clean-up done
    // for both.
    first->AppendGeometry(kvtest::SquareMesh("Deck2", 3, 1.5f));
    // The copy is made with another primitive than the original, so the triangles found later must
    // have come from the record.
    std::vector<uint8_t> bytes = RoundTrip(
        *first, [] { return new RIndexMesh(INDEX_LINES); },
        [](RIndexMesh& m, RRecordReader& in) { m.Read(in); });
    // Two bodies of 64 + 2 + 4 x 46 + 6 + 12 bytes, a tag between and the end marker.
    EXPECT_EQ(bytes.size(), 2u * (64 + 2 + 4 * 46 + 6 + 12) + 4 + 4);
    // The vector returned by RoundTrip stays alive beneath this reader, which works on its bytes.
    RRecordReader in(bytes.data(), bytes.size());
    RIndexMesh back(INDEX_LINES);
    back.Read(in);
    EXPECT_EQ(back.m_nPrimitive, INDEX_TRIANGLES);
    EXPECT_EQ(back.m_nMaterial, 2);
    EXPECT_EQ(back.GetFaceCount(), 2);
    // A mesh that was read carries this flag, whatever its chain holds.
    EXPECT_NE(back.m_uFlags & GEOM_FLAG_DEFERRED, 0u);
    ASSERT_NE(back.GetNext(), nullptr);
    EXPECT_EQ(static_cast<RIndexMesh*>(back.GetNext())->m_nMaterial, 3);
    EXPECT_FLOAT_EQ(back.GetNext()->m_boundingBox.m_rYMax, 1.5f);
    uint32_t colour = 0;
    RVector3 p, n;
    float u, v;
    back.m_pVertexList->Lock();
    back.m_pVertexList->GetVertex(2, &p, &n, &colour, &u, &v);
    back.m_pVertexList->Unlock();
    EXPECT_EQ(p, RVector3(1, 0, 1));
    EXPECT_EQ(colour, 0xFF102030u);
    delete first;

    // The two groups cover the nine vertices between them: a strip of 4 from vertex 0 and a fan of
    // 5 from vertex 4.
    RTriMesh* tri = kvtest::GroupMesh("Hull", 9, { { TRI_STRIP, 0, 4, 1 }, { TRI_FAN, 4, 5, 2 } });
    RoundTrip(
        *tri, [] { return new RTriMesh; }, [](RTriMesh& m, RRecordReader& in) { m.Read(in); });
    delete tri;
}

TEST_F(ModelRecords, NodesReadBackTheirTreeAndChainedDataNodes)
{
    RNode* root = MakeNode(NODE_TRANSFORM, "Boat");
    root->m_vPosition = RVector3(1, 2, 3);
    root->m_vAngles = RVector3(0.1f, 0.2f, 0.3f);
    RNode* origins = MakeNode(NODE_DATA, "origins", root);
    RNode* lod = MakeNode(NODE_LOD, "near", root);
    lod->m_fLODNear = 10.0f;
    lod->m_fLODFar = 500.0f;
    MakeNode(NODE_SWITCH, "X_Deck1", root)->m_uSwitchValue = 2;
    RDataNode* a = new RDataNode;
    a->SetName("TO1");
    a->SetVertexCount(2);
    a->GetVertex(1) = RVector3(4, 5, 6);
    a->m_vRotation = RVector3(0, 1.5f, 0);
    RDataNode* b = new RDataNode;
    b->SetName("LD1");
    b->SetVertexCount(1);
    // The second data node hangs on the first and not in the tree, so finding LD1 after reading
    // shows that the chain was stored too.
    a->m_pNextData = b;
    origins->SetGeometry(a);

    RRecordWriter out;
    root->Write(out);
    RRecordReader in(out.GetBytes().data(), out.GetSize());
    RNode* back = RNode::ReadNew(in);
    ASSERT_NE(back, nullptr) << in.GetError();
    EXPECT_EQ(in.GetOffset(), out.GetSize());
    RRecordWriter again;
    back->Write(again);
    EXPECT_EQ(again.GetBytes(), out.GetBytes());
    // Counts direct children only: the data nodes belong to the geometry of origins and are not
    // among them.
    EXPECT_EQ(back->GetChildCount(), 3);
    EXPECT_EQ(back->m_vAngles, RVector3(0.1f, 0.2f, 0.3f));
    EXPECT_FLOAT_EQ(back->FindNode("NEAR")->m_fLODFar, 500.0f);
    EXPECT_EQ(back->FindNode("x_deck1")->m_uSwitchValue, 2u);
    RDataNode* ld = back->FindData("ld1");
    ASSERT_NE(ld, nullptr);
    EXPECT_EQ(ld->m_nVertexCnt, 1);
    EXPECT_EQ(back->FindData("TO1")->GetVertex(1), RVector3(4, 5, 6));
    EXPECT_EQ(back->FindData("TO1")->m_vRotation, RVector3(0, 1.5f, 0));
    // Data nodes are found along the first children and the data nodes' siblings.
    EXPECT_EQ(back->FindDataNode("ORIGINS"), back->FindNode("origins"));
    // The search starts below the node it is called on, so it does not find origins, which is a
    // sibling of near.
    EXPECT_EQ(back->FindNode("near")->FindDataNode("origins"), nullptr);
    delete back;
    delete root;
}

// Hand-made node bodies for the limits a reader must keep.
std::vector<uint8_t> NodeBody(uint32_t children, int nested = 0, const char* name = "n")
{
    // A node body takes 4 bytes of type, 32 of name, 11 words and the child count, 84 bytes in
    // all. The position therefore starts at 40 and the child count is at 80.
    RRecordWriter w;
    for (int level = 0; level <= nested; ++level) {
        w.I32(NODE_GEOMETRY);
        w.Name(name);
        for (int i = 0; i < 11; ++i)
            w.U32(0); // flags, position, angles, LOD band, switch value, no payload
        // Each outer level claims the one child that follows it. Only the innermost claims the
        // number passed in, with no bytes behind it to back it up.
        w.U32(level < nested ? 1 : children);
    }
    return w.GetBytes();
}

TEST_F(ModelRecords, NodeReadersKeepToTheirLimits)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> body;
        const char* error; // null: reads
    };
    // Each broken body starts as a good one and differs in a single place, so the error can have
    // only that cause.
    std::vector<uint8_t> farAway = NodeBody(0);
    StoreBE32(farAway.data() + 40, FloatBits(2e7f));
    std::vector<uint8_t> longName = NodeBody(0);
    // Fills the whole name field and leaves no room for a terminator. The name must then come back
    // with at most 31 characters.
    std::memset(longName.data() + 4, 'A', 32);
    std::vector<uint8_t> cut = NodeBody(0);
    // Takes away two bytes of the last word, the child count.
    cut.resize(cut.size() - 2);
    std::vector<uint8_t> notFinite = NodeBody(0);
    // 0x7FC00000 is a float that is not a number, placed in the y of the position.
    StoreBE32(notFinite.data() + 44, 0x7FC00000u);
    // Since nested counts the levels below the first, NODE_DEPTH_MAX - 1 makes NODE_DEPTH_MAX
    // nodes in one line, which still read.
    const Case cases[] = {
        { "a child count the record cannot hold", NodeBody(1000), "child count beyond the record" },
        { "nodes nested past the limit", NodeBody(0, NODE_DEPTH_MAX + 1), "nodes nested too deep" },
        { "nodes nested to the limit", NodeBody(0, NODE_DEPTH_MAX - 1), nullptr },
        { "a cut body", cut, "record ends inside a field" },
        { "a position of 2e7", farAway, nullptr },
        { "a name filling all 32 bytes", longName, nullptr },
        { "a position that is not a number", notFinite, "number not finite" },
    };
    for (const Case& c : cases) {
        RRecordReader in(c.body.data(), c.body.size());
        RNode* node = RNode::ReadNew(in);
        if (c.error) {
            EXPECT_EQ(node, nullptr) << c.what;
            EXPECT_STREQ(in.GetError(), c.error) << c.what;
        } else {
            ASSERT_NE(node, nullptr) << c.what << ": " << in.GetError();
            // This holds for the far position as well: 2e7 is finite, so the node is accepted, but
            // the coordinate comes back as 0.
            EXPECT_EQ(node->m_vPosition.x, 0.0f) << c.what;
            EXPECT_EQ(std::strlen(node->GetName()) <= 31, true) << c.what;
        }
        // On a refused record the pointer is null, and deleting null does nothing.
        delete node;
    }
}

TEST_F(ModelRecords, MeshReadersCheckIndicesAndGroupsAgainstTheVertices)
{
    RIndexMesh* square = kvtest::SquareMesh("Sq", 1);
    RRecordWriter indm;
    square->Write(indm);
    delete square;
    RTriMesh* tri = kvtest::GroupMesh("Tri", 6, { { TRI_LIST, 0, 6, 0 } });
    RRecordWriter trim;
    tri->Write(trim);
    delete tri;
    // 64 + 2 + 184 + 6 = 256. The two bytes just before are the index count, which is why one of
    // the cases writes at indices - 2.
    const size_t indices = 64 + 2 + 4 * 46 + 6; // first index of the square
    // 64 + 2 + 276 + 2 = 344. A group is four words of two bytes, with the primitive at 0, the
    // start at 2 and the count at 4, and the group count stands just before the first group.
    const size_t group = 64 + 2 + 6 * 46 + 2; // first group of the line
    const size_t vertex = 64 + 2; // first vertex of either
    struct Case
    {
        const char* what;
        bool indexMesh;
        size_t offset;
        uint16_t value; // the word at offset becomes this
        const char* error;
        size_t fault; // where the error is placed
    };
    // The place of a fault follows the way of reading. A wrong index is reported just behind
    // itself, a wrong group behind its 8 bytes, a count behind the count, and a bad float at its
    // own first byte. A group starting at 6 with 6 vertices fails because start and count are
    // taken together.
    const Case cases[] = {
        { "an index past the last vertex", true, indices + 4, 4, "index beyond the vertices", indices + 6 },
        { "more indices than bytes", true, indices - 2, 0xFFFF, "indices beyond the record", indices },
        { "more vertices than bytes", true, 64, 0xFFFF, "vertices beyond the record", vertex },
        { "a group past the last vertex", false, group + 4, 7, "group beyond the vertices", group + 8 },
        { "a group starting past the vertices", false, group + 2, 6, "group beyond the vertices", group + 8 },
        { "an unknown primitive", false, group, 6, "unknown group primitive", group + 8 },
        { "more groups than bytes", false, group - 2, 3, "groups beyond the record", group },
        // The high half of a float: a NaN, or past the largest number.
        { "a position that is not a number", true, vertex + 46 + 4, 0x7FC0, "number not finite",
            vertex + 46 + 4 },
        { "a normal that is not a number", true, vertex + 3 * 46 + 12, 0xFFC0, "number not finite",
            vertex + 3 * 46 + 12 },
        { "the last texture coordinate beyond any number", false, vertex + 5 * 46 + 28, 0x7F80,
            "number not finite", vertex + 5 * 46 + 28 },
        { "the first coordinate beyond any number", false, vertex, 0xFF80, "number not finite", vertex },
    };
    for (const Case& c : cases) {
        // Works on a fresh copy, so the damage of one row does not reach the next.
        std::vector<uint8_t> bytes = c.indexMesh ? indm.GetBytes() : trim.GetBytes();
        // Only two bytes change. In a big-endian float these are the sign, the exponent and the
        // top of the fraction, enough to make it a non-number or infinite.
        StoreBE16(bytes.data() + c.offset, c.value);
        RRecordReader in(bytes.data(), bytes.size());
        if (c.indexMesh) {
            RIndexMesh m(INDEX_TRIANGLES);
            m.Read(in);
        } else {
            RTriMesh m;
            m.Read(in);
        }
        EXPECT_STREQ(in.GetError(), c.error) << c.what;
        EXPECT_EQ(in.GetErrorOffset(), c.fault) << c.what;
    }
}

// A small model file, then the same file with one record broken.
class BrokenModelFile : public ModelRecords
{
protected:
    void WriteBoat()
    {
        // The added material gets index 1 behind the library's default, and the meshes below refer
        // to it by that number.
        RMaterialLibrary lib(1);
        const UColor grey(90, 90, 90, 255);
        lib.AddMaterial("Hull", nullptr, 0, &grey, MAT_LIGHTING);
        RNode* root = MakeNode(NODE_TRANSFORM, "Boat");
        MakeNode(NODE_GEOMETRY, "deck1", root, kvtest::SquareMesh("BoatDeck", 1));
        MakeNode(NODE_GEOMETRY, "r1hull", root,
            kvtest::GroupMesh("BoatHull", 6, { { TRI_LIST, 0, 3, 1 }, { TRI_LIST, 3, 3, 0 } }));
        PPath folder;
        // A failed ASSERT in this helper leaves only the helper, and the test that called it goes
        // on.
        ASSERT_TRUE(folder.Set(m_temp.Path().c_str(), nullptr));
        ASSERT_TRUE(WriteModelFile(folder, "Boat", root, &lib));
        delete root;
    }
    // The offset of the record of that type in the file, from its descriptor.
    uint32_t RecordOffset(uint32_t type)
    {
        PPath folder;
        folder.Set(m_temp.Path().c_str(), nullptr);
        char key[OBJ_STORE_NAME_SIZE];
        EXPECT_TRUE(m_store.OpenSource(folder, "Boat.ORF", key));
        // Stays 0 if the file has no record of that type. Were there several, the last one would
        // count, but the boat has one of each.
        uint32_t offset = 0;
        for (int i = 0; i < m_store.GetRecordCount(key); ++i)
            if (m_store.GetRecordDesc(key, i)->type == type)
                offset = m_store.GetRecordDesc(key, i)->offset;
        // The source is closed again before the caller patches the file or loads the model from
        // it.
        m_store.Close(key);
        return offset;
    }
    void Patch(uint32_t at, const std::vector<uint8_t>& bytes)
    {
        // Opened for reading as well as writing, because a stream opened for output alone would
        // empty the file.
        std::fstream f(m_temp / "Boat.ORF", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(at);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The place in the file of the size of that type's record, in its descriptor.
    uint32_t RecordSizePlace(uint32_t type)
    {
        PPath folder;
        folder.Set(m_temp.Path().c_str(), nullptr);
        std::ifstream f(m_temp / "Boat.ORF", std::ios::binary);
        uint8_t header[OBJ_STORE_HEADER_SIZE] = {};
        f.read(reinterpret_cast<char*>(header), sizeof header);
        // The place of the descriptor table is read from the header as a little-endian word,
        // unlike the big-endian fields inside the records.
        const uint32_t table = LoadLE32(header + 8);
        char key[OBJ_STORE_NAME_SIZE];
        EXPECT_TRUE(m_store.OpenSource(folder, "Boat.ORF", key));
        uint32_t place = 0;
        for (int i = 0; i < m_store.GetRecordCount(key); ++i)
            if (m_store.GetRecordDesc(key, i)->type == type)
                place = table + static_cast<uint32_t>(i) * OBJ_STORE_DESC_SIZE + 36;
        m_store.Close(key);
        return place;
    }
    // Hands the library back through its argument, so a test can see whether a failed load left
    // one behind.
    TPtr<RNode> Load(TPtr<RMaterialLibrary>& lib)
    {
        PPath folder;
        folder.Set(m_temp.Path().c_str(), nullptr);
        return RNode::LoadModel(folder, "Boat", lib, nullptr);
    }

    TempFolder m_temp;
};

TEST_F(BrokenModelFile, AWholeFileLoads)
{
    WriteBoat();
    TPtr<RMaterialLibrary> lib;
    TPtr<RNode> model = Load(lib);
    ASSERT_TRUE(model);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetMaterialIndex("Hull"), 1);
    EXPECT_NE(dynamic_cast<RTriMesh*>(model->FindNode("R1HULL")->GetGeometry()), nullptr);
    // The square root of 25 + 1 + 4, about 5.48, is the reach of the whole model, taken over both
    // meshes.
    EXPECT_FLOAT_EQ(model->m_fRadius, std::sqrt(5.0f * 5.0f + 1.0f + 2.0f * 2.0f));
}

TEST_F(BrokenModelFile, ABrokenRecordIsRefusedWithItsPlace)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        uint32_t offset; // in the record
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // The offsets in the messages count from the start of the record and not of the file. For the
    // first row 256 is the first index, and its two bytes make the fault lie at 258.
    const Case cases[] = {
        { "an index past the vertices", RIndexMeshSignature, 64 + 2 + 4 * 46 + 6, { 0, 9 },
            "Damaged INDM record \"BoatDeck\" in Boat.ORF: index beyond the vertices at offset 258" },
        { "a group past the vertices", RTriMeshSignature, 64 + 2 + 6 * 46 + 2 + 4, { 0, 7 },
            "Damaged TRIM record \"BoatHull\" in Boat.ORF: group beyond the vertices at offset 352" },
        { "a material count beyond the record", RMaterialLibrarySignature, 4, { 0, 0, 1, 0 },
            "Damaged MATL record \"BoatMat\" in Boat.ORF: material count beyond the record at offset 8" },
        { "a child count beyond the record", RNodeSignature, 80, { 0, 1, 0, 0 },
            "Damaged NODE record \"Boat\" in Boat.ORF: child count beyond the record at offset 84" },
        { "a vertex that is not a number", RIndexMeshSignature, 64 + 2 + 46 + 8, { 0x7F, 0xC0, 0, 0 },
            "Damaged INDM record \"BoatDeck\" in Boat.ORF: number not finite at offset 120" },
    };
    for (const Case& c : cases) {
        // Starts before the load, so that the message of the refusal is caught.
        kvtest::LogCapture log;
        // Writes the file anew in each round, which removes the damage of the row before.
        WriteBoat();
        Patch(RecordOffset(c.type) + c.offset, c.bytes);
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = Load(lib);
        EXPECT_FALSE(model) << c.what;
        EXPECT_FALSE(lib) << c.what;
        EXPECT_NE(log.Text().find(c.expected), std::string::npos) << c.what << "\n" << log.Text();
        // A refused model must not stay registered, or a later request by name could be given it.
        EXPECT_EQ(m_render.m_registry.GetObject("Boat", RNodeSignature), nullptr) << c.what;
    }
}

// A mesh record whose descriptor ends it early is read to that end and no
// further, though the bytes behind it (the rest of the mesh, the next record)
// lie in the file's buffer with it.
TEST_F(BrokenModelFile, AMeshCutShortIsRefusedAtItsOwnEnd)
{
    // This comes to 268 + 4 = 272 bytes, and the hull to 344 + 16 = 360. Cutting 4 from the one
    // takes its end marker, and cutting 8 from the other takes its second group.
    const uint32_t deck = 64 + 2 + 4 * 46 + 6 + 12 + 4; // the square: one body and the end marker
    const uint32_t hull = 64 + 2 + 6 * 46 + 2 + 2 * 8;
    struct Case
    {
        const char* what;
        uint32_t type;
        uint32_t size;
        const char* expected;
    };
    const Case cases[] = {
        { "an index mesh without its end marker", RIndexMeshSignature, deck - 4,
            "Damaged INDM record \"BoatDeck\" in Boat.ORF: record ends inside a field at offset 268" },
        { "an index mesh ending inside its vertices", RIndexMeshSignature, 64 + 2 + 46,
            "Damaged INDM record \"BoatDeck\" in Boat.ORF: vertices beyond the record at offset 66" },
        { "a group mesh ending inside its groups", RTriMeshSignature, hull - 8,
            "Damaged TRIM record \"BoatHull\" in Boat.ORF: groups beyond the record at offset 344" },
    };
    for (const Case& c : cases) {
        kvtest::LogCapture log;
        WriteBoat();
        uint8_t size[4];
        // The size is stored little-endian because it goes into the store's descriptor and not
        // into a record.
        StoreLE32(size, c.size);
        // Changes the stated size only. The bytes past the new end stay in the file, so a reader
        // that ignored its limit would succeed and fail this test.
        Patch(RecordSizePlace(c.type), { size[0], size[1], size[2], size[3] });
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = Load(lib);
        EXPECT_FALSE(model) << c.what;
        EXPECT_NE(log.Text().find(c.expected), std::string::npos) << c.what << "\n" << log.Text();
    }
}

} // namespace

// GetIndex answers a place outside the list with a reference to a single shared zero, which the
// comparison of addresses shows. The caller cannot tell this from a stored index 0 and has to
// check the range itself if that matters.
TEST(IndexMeshElements, AnIndexOutsideTheListReadsAsOneSharedZero)
{
    RIndexMesh mesh(INDEX_TRIANGLES);
    const uint16_t indices[] = { 4, 5, 6 };
    mesh.SetIndices(indices, 3);
    const struct
    {
        int32_t i;
        uint16_t expected;
    } cases[] = { { -1, 0 }, { 0, 4 }, { 2, 6 }, { 3, 0 }, { 1 << 20, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(mesh.GetIndex(c.i), c.expected) << c.i;
    EXPECT_EQ(&mesh.GetIndex(-1), &mesh.GetIndex(3));
    // A mesh without indices behaves the same: place 0 is already outside its list.
    RIndexMesh empty(INDEX_LINES);
    EXPECT_EQ(empty.GetIndex(0), 0);
}
