/*
 * Checks the chart's map icons in three ways: loading the icon table from a text file and a
 * picture, drawing units, contacts and groups, and the pure rules for image numbers, sizes and
 * chains. The loading tests write files into a scratch home folder and read the results back from
 * the icon class's statics. The drawing tests skip the files, fill that static table by hand and
 * inspect what a recording engine was asked to draw. Because table, texture, engine and projection
 * are shared globals, both fixtures reset the icon statics before and after each test.
 */
#include "charts/CKV2MapIcon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChartRecordingEngine.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "render/BNullEngine.h"
#include "support/ScratchFolder.h"
#include "support/WorldFixture.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace {

// A 32-bit Targa sheet of one colour.
std::string Targa(int w, int h)
{
    // The braces build the string from a list of characters, which keeps the zero bytes that a
    // plain string literal would end at. Width and height go in low byte first, so 64 x 32 becomes
    // 64, 0, 32, 0.
    std::string t = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(w & 0xFF),
        static_cast<char>(w >> 8), static_cast<char>(h & 0xFF), static_cast<char>(h >> 8), 32, 0x20 };
    // Four bytes follow for each pixel without row padding: 64 x 32 adds 8192 bytes to the 18 of
    // the header.
    for (int i = 0; i < w * h; ++i)
        t += std::string("\x40\x80\xC0\xFF", 4);
    return t;
}

// Reading the table: a home folder of its own with a 64 x 32 sheet.
class IconTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = g_pathHome;
        std::filesystem::create_directories(m_home.Dir() + "/DSF");
        std::filesystem::create_directories(m_home.Dir() + "/Art/Interface");
        Write("Art/Interface/Sheet.tga", Targa(64, 32));
        g_pathHome = m_home.Path();
        // The two managers are made only if no earlier test did so, and TearDown leaves them
        // standing, so later tests in the same process share them.
        if (g_pPtrMgr == nullptr)
            g_pPtrMgr = new TPtrMgr(4096);
        if (g_pObjectRegistry == nullptr)
            g_pObjectRegistry = new UObjectRegistry;
        m_engine = new BNullEngine(1024, 768, 32, false, port::NullRenderDefaultCaps());
        g_pEngine = m_engine;
        CKV2MapIcon::ResetStatics();
    }
    void TearDown() override
    {
        // The statics are reset while the engine still exists. After the delete the global pointer
        // is cleared, so that no later test finds a dangling engine.
        CKV2MapIcon::ResetStatics();
        delete m_engine;
        g_pEngine = nullptr;
        g_pathHome = m_savedHome;
        // SetUp does not save the current path. It takes the restored home path here, so it cannot
        // go on naming the scratch folder.
        g_pathCurrent = g_pathHome;
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the line ends exactly as given, and trunc replaces an earlier file of
        // the same name, which the damaged-file cases rely on. The stream closes when the method
        // returns, so the bytes are on disk before a test loads them.
        std::ofstream out(m_home.File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    kvtest::ScratchFolder m_home;
    PPath m_savedHome;
    BNullEngine* m_engine = nullptr;
};

TEST_F(IconTableTest, RecordsTakeTheSheetsRectanglesAndRegistration)
{
    Write("DSF/MapIcons.DSF",
        "[ICONS]\r\nImageFolder=Interface\r\nTexture=Sheet\r\nCount=3\r\n"
        "[ICON]\r\nuv=0,0,16,8\r\nreg=-8,-4\r\n"
        "[ICON]\r\nuv=16.9,8,48,32\r\n");
    CKV2MapIcon::LoadIconTable("MapIcons.DSF");
    ASSERT_EQ(CKV2MapIcon::GetIconCount(), 3);
    const SMapIconRecord* a = CKV2MapIcon::GetIconRecord(0);
    // The file gives pixels, the record holds fractions of the sheet: 16 of 64 across and 8 of 32
    // down are both 0.25. Width and height stay in pixels.
    EXPECT_FLOAT_EQ(a->right, 0.25f);
    EXPECT_FLOAT_EQ(a->bottom, 0.25f);
    EXPECT_EQ(a->width, 16);
    EXPECT_EQ(a->height, 8);
    EXPECT_EQ(a->regX, -8);
    EXPECT_EQ(a->regY, -4);
    // Pixels are truncated; without "reg" the image hangs from its corner.
    const SMapIconRecord* b = CKV2MapIcon::GetIconRecord(1);
    // 16.9 is cut to 16, and 16 / 64 is 0.25; uncut it would be about 0.264. The width then is 48
    // - 16 = 32.
    EXPECT_FLOAT_EQ(b->left, 0.25f);
    EXPECT_EQ(b->width, 32);
    EXPECT_EQ(b->regX, 0);
    // A record the file does not describe covers the whole sheet.
    const SMapIconRecord* c = CKV2MapIcon::GetIconRecord(2);
    // Count promises three records but only two sections follow, so index 2 keeps the full-sheet
    // rectangle from 0 to 1.
    EXPECT_FLOAT_EQ(c->right, 1.0f);
    EXPECT_FLOAT_EQ(c->bottom, 1.0f);
    // Loaded once: a second call keeps the table.
    CKV2MapIcon::LoadIconTable("Other.DSF");
    EXPECT_EQ(CKV2MapIcon::GetIconCount(), 3);
    // Freeing drops the texture along with the records, so a later load starts from nothing.
    CKV2MapIcon::FreeIconTable();
    EXPECT_EQ(CKV2MapIcon::GetIconCount(), 0);
    EXPECT_EQ(CKV2MapIcon::c_spTexture.Get(), nullptr);
}

TEST_F(IconTableTest, DamagedFilesLeaveNoTableOrSkipWhatLiesBeyondIt)
{
    struct Case
    {
        const char* what;
        const char* file;
        // The number of records expected after loading. Sections beyond Count are dropped, while
        // unusable figures in a section still leave its record in the table.
        int32_t count;
    } cases[] = {
        { "no Count", "[ICONS]\r\nImageFolder=Interface\r\nTexture=Sheet\r\n[ICON]\r\nuv=0,0,8,8\r\n", 0 },
        { "no Texture", "[ICONS]\r\nCount=2\r\n[ICON]\r\nuv=0,0,8,8\r\n", 0 },
        { "a sheet that is not there", "[ICONS]\r\nTexture=Gone\r\nCount=2\r\n", 0 },
        { "more sections than Count",
            "[ICONS]\r\nImageFolder=Interface\r\nTexture=Sheet\r\nCount=1\r\n[ICON]\r\nuv=0,0,8,8\r\n"
            "[ICON]\r\nuv=8,0,16,8\r\n",
            1 },
        { "a Count no sheet could have",
            "[ICONS]\r\nImageFolder=Interface\r\nTexture=Sheet\r\nCount=99999999\r\n", 0 },
        { "figures that are no numbers",
            "[ICONS]\r\nImageFolder=Interface\r\nTexture=Sheet\r\nCount=1\r\n[ICON]\r\nuv=nan,1e30,-1e30,"
            "inf\r\n",
            1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in every round: a load that finds a table keeps it, so without this the result of
        // the previous case would be tested again.
        CKV2MapIcon::FreeIconTable();
        Write("DSF/MapIcons.DSF", c.file);
        CKV2MapIcon::LoadIconTable("MapIcons.DSF");
        EXPECT_EQ(CKV2MapIcon::GetIconCount(), c.count);
        // Drawing never stops the program: images beyond the table, or with
        // no table at all, are skipped.
        CKV2MapIcon note("here", -7, 0.0, 0.0);
        note.DrawIconImage(MAP_ICON_NOTE, UColor(255, 255, 255, 255), UPoint { 0, 0 });
        // A negative number must be refused as well, since it would index in front of the table.
        note.DrawIconImage(-1, UColor(255, 255, 255, 255), UPoint { 0, 0 });
        note.Draw(URect { 0, 0, 1024, 768 });
    }
}

// Drawing: a recording engine, a table of the sheet's size with image n
// n pixels wide, and a world with a clock.
class IconDrawTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        g_pEngine = &m_engine;
        CKV2MapIcon::ResetStatics();
        // Filling the table directly makes these tests independent of the loader. The width is the
        // image's own index, which lets Images() recover the number from a drawn rectangle.
        CKV2MapIcon::c_aIconTable = new SMapIconRecord[MAP_ICON_SHEET_SIZE];
        CKV2MapIcon::c_nIconCnt = MAP_ICON_SHEET_SIZE;
        for (int32_t n = 0; n < MAP_ICON_SHEET_SIZE; ++n) {
            CKV2MapIcon::c_aIconTable[n].width = n;
            CKV2MapIcon::c_aIconTable[n].height = 24;
            CKV2MapIcon::c_aIconTable[n].regX = -12;
            CKV2MapIcon::c_aIconTable[n].regY = -12;
        }
        // The screen centre stands for 10 W, 46 N, the very point where Ship() puts its units, so
        // a symbol is expected around pixel 512, 384.
        CMapOverlay::c_nScreenCentreX = 512;
        CMapOverlay::c_nScreenCentreY = 384;
        CMapOverlay::c_fCentreLon = -10.0f;
        CMapOverlay::c_fCentreLat = 46.0f;
        SetZoom(40.0f);
        m_world->SetNow(1000.0);
    }
    void TearDown() override
    {
        CKV2MapIcon::ResetStatics();
        g_pEngine = nullptr;
        WorldFixture::TearDown();
    }
    static void SetZoom(float k) { CMapOverlay::c_fK = k; }
    // Puts a unit of the given type at the chart's centre. The factory gets only the category
    // bits, so the full type is written afterwards; the drawing rules tell 0x40E000 from 0x401000
    // by the lower bits. Depth is positive downwards and becomes a negative height.
    SUnit* Ship(uint32_t type, int32_t side, double depth = 0.0)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, m_nextId++, "ship", side);
        u->m_uType = type;
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-10.0, 46.0, -depth));
        m_world->AddUnit(u);
        return u;
    }
    // The images drawn, by number (the table makes image n n pixels wide).
    std::vector<int32_t> Images() const
    {
        // The numbers come in drawing order, so a test can also tell which image lies on top. This
        // holds only while images are drawn at their table width.
        std::vector<int32_t> out;
        for (const auto& r : m_engine.rects)
            out.push_back(r.rect.right - r.rect.left);
        return out;
    }
    // Held by value, so it outlives TearDown, which clears the global pointer to it first.
    kvtest::ChartRecordingEngine m_engine;
    int32_t m_nextId = 1;
};

TEST_F(IconDrawTest, CloseZoomDrawsShipsToScaleInTheirSidesColours)
{
    // Colour depends on side and type together: type 0x40C000 is dark grey on side 1 but blue on
    // side 2, and a warship of side 3 is dark grey as well.
    struct Case
    {
        int32_t side;
        uint32_t type;
        UColor color;
    } cases[] = {
        { 1, 0x40C000, UColor(32, 32, 32, 255) }, // an allied supply ship: dark grey
        { 1, 0x40E000, UColor(32, 32, 32, 255) },
        { 1, 0x401000, UColor(200, 0, 0, 255) }, // an allied warship: red
        { 2, 0x40C000, UColor(0, 0, 200, 255) },
        { 0, 0x401000, UColor(0, 189, 120, 255) },
        { 3, 0x401000, UColor(32, 32, 32, 255) },
    };
    SetZoom(MAP_ICON_SCALE_ZOOM);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " type " << std::hex << c.type);
        m_engine.Clear();
        SUnit* ship = Ship(c.type, c.side);
        CKV2MapIcon icon(ship, -2, -10.0, 46.0);
        icon.Place();
        // An empty rectangle is passed, yet the symbol is expected, so it must not clip anything
        // away.
        icon.Draw(URect {});
        ASSERT_EQ(m_engine.Count("fan"), 1);
        EXPECT_EQ(m_engine.prims[0].color.GetValue(), c.color.GetValue());
        // The large hull: 7 points, 200 m long at 3840 px/degree.
        EXPECT_EQ(m_engine.prims[0].points.size(), 7u);
        // At this zoom the hull shape replaces the sheet's image; the two must not appear
        // together.
        EXPECT_TRUE(m_engine.rects.empty());
    }
}

TEST_F(IconDrawTest, FarZoomDrawsTheSheetsImageWithItsWake)
{
    struct Case
    {
        uint32_t type;
        int32_t side;
        int32_t image;
        bool wake;
    } cases[] = {
        { 0x40E000, 1, 69, true }, // a merchant of the allies
        { 0x401000, 2, 74, true }, // an axis warship
        { 0x800000, 0, 79, true }, // a neutral submarine
        { 0xC01000, 1, 81, true },
        { 0x1C01000, 2, 86, true },
        { 0x1400000, 1, 89, false }, // an emplacement has no wake
        { 0x2000000, 1, 72, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        m_engine.Clear();
        SUnit* unit = Ship(c.type, c.side);
        CKV2MapIcon icon(unit, -2, -10.0, 46.0);
        icon.Place();
        icon.Draw(URect {});
        // Being an ASSERT, this ends the test when nothing was drawn, which protects the access to
        // rects[0] below.
        ASSERT_EQ(Images(), std::vector<int32_t> { c.image });
        EXPECT_EQ(m_engine.Count("strip"), c.wake ? 1 : 0);
        // The image hangs from its registration point on the position.
        EXPECT_EQ(m_engine.rects[0].rect.left, 512 - 12);
        EXPECT_EQ(m_engine.rects[0].rect.top, 384 - 12);
    }
}

TEST_F(IconDrawTest, GroupsOfGroundKindsShowImage89WithoutAWake)
{
    SUnitGroup* group = new SUnitGroup(9, "company", 7, 1, false);
    m_world->AddGroup(group);
    CKV2MapIcon icon(group, -2, -10.0, 46.0);
    // Set by hand, because the symbol is drawn directly here without a map that would work out
    // what is known.
    icon.m_bSideKnown = 1;
    icon.Place();
    icon.DrawGroupSymbol(1, 9, 1.0f);
    EXPECT_EQ(Images(), std::vector<int32_t> { 89 });
    EXPECT_EQ(m_engine.Count("strip"), 0);
    // A convoy with a course gets its wake.
    m_engine.Clear();
    icon.DrawGroupSymbol(2, 2, 1.0f);
    // Side and kind come from the arguments, not from the group, which was built as kind 9 of side
    // 1. Kind 2 starts at image 97 and side 2 adds 1, giving 98.
    EXPECT_EQ(Images(), std::vector<int32_t> { 98 });
    EXPECT_EQ(m_engine.Count("strip"), 1);
}

TEST_F(IconDrawTest, ASunkShipLeavesTheChartUnlessTargetDataIsOn)
{
    // Both ships have no integrity left and differ only in depth: 6 m under counts as sunk, 0 m as
    // still afloat.
    SUnit* wreck = Ship(0x40E000, 1, 6.0);
    wreck->m_fIntegrity = 0.0f;
    SUnit* afloat = Ship(0x40E000, 1, 0.0);
    afloat->m_fIntegrity = 0.0f;
    CKV2MapIcon sunk(wreck, -2, -10.0, 46.0);
    sunk.Draw(URect {});
    EXPECT_TRUE(m_engine.rects.empty());
    // Still afloat: its symbol and the destroyed mark over it.
    CKV2MapIcon burning(afloat, -2, -10.0, 46.0);
    burning.Draw(URect {});
    // The order matters: the ship's symbol first, the mark after it, so that the mark stays
    // visible.
    EXPECT_EQ(Images(), (std::vector<int32_t> { 69, MAP_ICON_DESTROYED }));

    // A contact of the wreck: gone, unless TargetData shows everything.
    SPlot plot;
    SContact contact(&plot, wreck);
    contact.m_fPositionConfidence = 0.9f;
    contact.m_uFlags = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_DESTROYED;
    CKV2MapIcon known(&contact, -2, -10.0, 46.0);
    m_engine.Clear();
    known.Draw(URect {});
    // The ship's own symbol is gone, but the destroyed mark remains because the contact carries
    // CONTACT_DESTROYED.
    EXPECT_EQ(Images(), std::vector<int32_t> { MAP_ICON_DESTROYED });
    // The setting is static, so it also affects an icon that was built before the call. The symbol
    // comes back and the mark is no longer drawn.
    CKV2MapIcon::SetRealism(true, true);
    m_engine.Clear();
    known.Draw(URect {});
    EXPECT_EQ(Images(), std::vector<int32_t> { 69 });
}

TEST_F(IconDrawTest, FastShipsLeaveATrailPointEveryFiveSecondsTwelveAtMost)
{
    SUnit* ship = Ship(0x401000, 1);
    CKV2MapIcon icon(ship, -2, -10.0, 46.0);
    struct Case
    {
        float speed; // body speed; the trail's speed value is 1.8 times it
        float interval;
    } cases[] = { { 10.0f, 5.0f }, { 5.0f, 10.0f }, { 2.0f, 15.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ship->GetPhysicsObject()->m_fSpeed = c.speed;
        m_world->SetNow(2000.0 * c.speed);
        // The cases run the clock backwards, from 20000 to 10000 to 4000. Without this reset the
        // next sample would still be due at 20005 and the second case would record nothing.
        icon.m_fNextTrailTime = 0.0f;
        icon.RecordTrail();
        EXPECT_FLOAT_EQ(icon.m_fTrailInterval, c.interval);
        EXPECT_FLOAT_EQ(icon.m_fNextTrailTime, m_world->GetTime() + c.interval);
        // Nothing more until the next sample is due.
        const int32_t newest = icon.m_nTrailNewest;
        icon.RecordTrail();
        EXPECT_EQ(icon.m_nTrailNewest, newest);
    }
    // The ship still has speed 2 from the last case, so a point is due every 15 s. These 150 s
    // bring ten points on top of the three from the cases, enough to reach the limit.
    for (int i = 0; i < 30; ++i) {
        m_world->SetNow(m_world->GetTime() + 5.0);
        icon.RecordTrail();
    }
    EXPECT_EQ(icon.m_nTrailCnt, MAP_ICON_TRAIL_LEN - 1);
    // Drawn from the boat back through every point, fading.
    m_engine.Clear();
    SetZoom(MAP_ICON_SCALE_ZOOM);
    icon.Place();
    icon.DrawTrail();
    ASSERT_EQ(m_engine.Count("strip"), 1);
    // One point more than is stored, because the line begins at the boat's present position.
    EXPECT_EQ(m_engine.prims[0].points.size(), (size_t)MAP_ICON_TRAIL_LEN);
}

TEST(IconImages, GroupsPickTheirImagesByKindAndWhatIsKnown)
{
    struct Case
    {
        int32_t kind;
        // Escort and submarines change the image only once the class is known: kind 2 with an
        // escort gives 101 if known and 97 if not.
        bool classKnown, emplacement, escort, subs;
        int32_t image;
    } cases[] = {
        { 2, true, false, false, false, 97 },
        { 2, true, false, true, false, 101 },
        { 2, false, false, true, false, 97 },
        { 1, true, false, false, true, 105 },
        { 5, true, false, false, true, 105 },
        { 5, false, false, false, true, 97 },
        { 3, true, true, false, false, 89 },
        { 6, true, false, false, false, 109 },
        { 7, false, false, false, false, 109 },
        { 10, true, false, false, false, 89 },
        { 13, true, false, false, false, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CKV2MapIcon::GroupImage(c.kind, c.classKnown, c.emplacement, c.escort, c.subs), c.image);
    }
    EXPECT_EQ(CKV2MapIcon::SideOffset(1), 0);
    EXPECT_EQ(CKV2MapIcon::SideOffset(2), 1);
    EXPECT_EQ(CKV2MapIcon::SideOffset(0), 2);
    // A side that is not known has an offset of its own, so it cannot be mistaken for a neutral.
    EXPECT_EQ(CKV2MapIcon::SideOffset(-1), 3);
}

TEST(IconForms, EachFormHasItsSizeAndPlacement)
{
    CKV2MapIcon::ResetStatics();
    CMapOverlay::c_nScreenCentreX = 100;
    CMapOverlay::c_nScreenCentreY = 100;
    CMapOverlay::c_fCentreLon = 0.0f;
    CMapOverlay::c_fCentreLat = 0.0f;
    CMapOverlay::c_fK = 10.0f;
    CKV2MapIcon note("Rendezvous", -7, 1.0, 1.0);
    note.Place();
    EXPECT_EQ(note.m_nNumber, MAP_ICON_NOTE);
    EXPECT_STREQ(note.GetNote(), "Rendezvous");
    // At 10 pixels a degree, 1 degree east is 100 + 10 = 110, and 1 degree north is 100 - 10 = 90
    // because y grows downwards. The note's corner lies 12 pixels left of and above that point.
    EXPECT_EQ(note.Bounds().left, 110 - 12);
    EXPECT_EQ(note.Bounds().top, 90 - 12);
    EXPECT_EQ(note.Bounds().right - note.Bounds().left, 20);
    EXPECT_EQ(note.Bounds().bottom - note.Bounds().top, 21);
    // The cast selects the constructor for bases, as a bare nullptr would fit several pointer
    // types. Size and placement do not need a base object.
    CKV2MapIcon base(static_cast<SBase*>(nullptr), true, -2, 0.0, 0.0);
    base.Place();
    EXPECT_EQ(base.Bounds().left, 90);
    EXPECT_EQ(base.Bounds().top, 94);
    EXPECT_EQ(base.Bounds().right - base.Bounds().left, 20);
    EXPECT_TRUE(base.m_bNameLeft);

    // The chain: appended in order, unlinked from anywhere.
    CKV2MapIcon a("a", -7, 0, 0), b("b", -7, 0, 0), c("c", -7, 0, 0);
    a.Append(&b);
    // Called on the first icon, yet c lands behind b: appending goes to the end of the chain.
    a.Append(&c);
    EXPECT_EQ(a.GetNextIcon(), &b);
    EXPECT_EQ(b.GetNextIcon(), &c);
    a.Unlink(&b);
    EXPECT_EQ(a.GetNextIcon(), &c);
    // The removed icon must let go of c, or adding it to another chain would drag the rest of this
    // one along.
    EXPECT_EQ(b.GetNextIcon(), nullptr);
}

} // namespace
