// ctest-resource-lock: game-data
// Land bases from their sections, with the bundled list of ports and the
// generated harbour model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "sim/game/CLandBase.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "world/SObjectBase.h"

namespace {

// One section read through a profile file of its own.
struct Section
{
    explicit Section(const std::string& text)
    {
        temp.Write("Bases.ini", text);
        folder.Set(temp.Path().c_str(), nullptr);
        // Each Section uses the same file name, so copies cached from an earlier one are dropped
        // before this text is read.
        UFileProfile::ForgetCacheCopies();
    }
    // False means either that the file did not open or that the base refused the section. The
    // profile is closed before returning, so one Section can be read more than once.
    bool Fill(CLandBase& base, const char* section = "BASE1")
    {
        UFileProfile profile(folder, "Bases.ini");
        if (!profile.Open())
            return false;
        const bool ok = base.LoadFromProfile(profile, section);
        profile.Close();
        return ok;
    }
    TempFolder temp;
    PPath folder { PPath::EmptyTag {} };
};

} // namespace

// The home base is named Lorient here, so Falmouth gets the kind of an ordinary base. A section
// without a model is still valid; it just has nothing to draw.
TEST(LandBase, ASectionWithOnlyANameTakesTheDefaults)
{
    Section s("[BASE1]\nName = Falmouth\n");
    CLandBase base("Lorient");
    ASSERT_TRUE(s.Fill(base));
    EXPECT_STREQ("Falmouth", base.GetName());
    EXPECT_EQ(BASE_KIND_OTHER, base.m_nType);
    EXPECT_EQ(0u, base.m_nSize); // small
    EXPECT_EQ(1u, base.m_nAlignment); // allied
    EXPECT_EQ(0.0f, base.m_fHeading);
    EXPECT_FALSE(base.IsNameLeft());
    EXPECT_STREQ("", base.m_szModel);
    EXPECT_EQ(0.0, base.m_geoPos.GetLongitude());
    EXPECT_EQ(0.0, base.m_geoPos.GetLatitude());
    EXPECT_EQ(nullptr, base.CreateRenderObject());
}

// Keywords match in any letter case, and an unknown one falls back to its default instead of
// failing: "Huge" gives size 0, "Vichy" alignment 1 and "AIRFIELD" kind 0. An empty or null home
// name matches no base, so Lorient keeps its own type in those rows.
TEST(LandBase, KeywordsOfTypeSizeAndAlignment)
{
    struct Case
    {
        const char* keys;
        const char* home;
        uint32_t kind, size, alignment;
    };
    const Case cases[] = {
        { "Type = PORT\nSize = MEDIUM\nAlignment = AXIS\n", "", 1, 1, 2 },
        { "Type = naval\nSize = large\nAlignment = neutral\n", nullptr, 2, 2, 0 },
        { "Type = UBoat\nSize = Huge\nAlignment = Vichy\n", "Brest", 3, 0, 1 },
        { "Type = AIRFIELD\n", "", 0, 0, 1 },
        // The home base is kind 4 whatever its Type says, in any letter case.
        { "Type = PORT\nSize = LARGE\n", "LORIENT", 4, 2, 1 },
        { "", "lorient", 4, 0, 1 },
    };
    for (const Case& c : cases) {
        Section s(std::string("[BASE1]\nName = Lorient\n") + c.keys);
        CLandBase base(c.home);
        ASSERT_TRUE(s.Fill(base));
        EXPECT_EQ(c.kind, base.m_nType) << c.keys;
        EXPECT_EQ(c.size, base.m_nSize) << c.keys;
        EXPECT_EQ(c.alignment, base.m_nAlignment) << c.keys;
    }
}

// Location is longitude, then latitude, and the two stand or fall together: 500, 47 loses its
// valid latitude as well. Headings are given in degrees and kept in radians, using 3.141593 for
// pi. The sign survives, so -45 becomes about -0.785 and is not turned into 315.
TEST(LandBase, PlaceAndHeadingFromTheSection)
{
    struct Case
    {
        const char* keys;
        float lon, lat, heading;
        bool nameLeft;
    };
    const Case cases[] = {
        { "Location = -3.37, 47.73\nOrientation = 90\nNameLeft = TRUE\n", -3.37f, 47.73f, 1.5707965f, true },
        { "Location = -4.49, 48.38\nOrientation = 180\n", -4.49f, 48.38f, 3.141593f, false },
        // What is not a place or a number falls back to 0.
        { "Location = 500, 47\nOrientation = inf\n", 0.0f, 0.0f, 0.0f, false },
        { "Location = 10, 95\nOrientation = -45\n", 0.0f, 0.0f, -0.78539825f, false },
        // Whole turns drop out, also near the float limit (whose radians
        // would overflow).
        { "Location = 1, 2\nOrientation = 450\n", 1.0f, 2.0f, 1.5707965f, false },
        { "Location = 1, 2\nOrientation = 3.4e38\n", 1.0f, 2.0f,
            std::fmod(3.4e38f, 360.0f) * 3.141593f / 180.0f, false },
    };
    for (const Case& c : cases) {
        Section s(std::string("[BASE1]\nName = Port\n") + c.keys);
        CLandBase base;
        ASSERT_TRUE(s.Fill(base));
        // The tolerance absorbs the difference between the float in the table and the double in
        // the position.
        EXPECT_NEAR(c.lon, base.m_geoPos.GetLongitude(), 1e-5) << c.keys;
        EXPECT_NEAR(c.lat, base.m_geoPos.GetLatitude(), 1e-5) << c.keys;
        EXPECT_FLOAT_EQ(c.heading, base.m_fHeading) << c.keys;
        EXPECT_EQ(c.nameLeft, base.IsNameLeft()) << c.keys;
    }
}

// The staged game's home folder, where the harbour model is, and a world
// about Lorient.
class LandBaseModel : public kvtest::SceneFixture
{
protected:
    LandBaseModel()
        : m_savedHome(g_pathHome)
    {
        // The home path is global, so the initializer list has to copy the old value before this
        // line replaces it.
        g_pathHome.Set((std::string(KV_BINARY_DIR) + "/game/Sim").c_str(), nullptr);
        m_world.SetOrigin(-3.4, 47.7);
        m_world.UpdateOrigin();
    }
    // Tests that run later in the same process would otherwise look for their files under the
    // staged game.
    ~LandBaseModel() override { g_pathHome = m_savedHome; }

    PPath m_savedHome;
    TestWorld m_world;
};

// One call to CreateRenderObject builds both the visible model and the body used by the physics,
// and the two must agree in radius and point at each other. The model name is lower case here and
// capitalized in the saved-game test, and both find the harbour.
TEST_F(LandBaseModel, TheHarbourLoadsWithItsBuildingsDocksAndFixedBody)
{
    Section s("[BASE1]\nName = Lorient\nLocation = -3.37, 47.73\nOrientation = 90\nModel = harbour\n");
    CLandBase base("Lorient");
    ASSERT_TRUE(s.Fill(base));
    RObject* render = base.CreateRenderObject();
    ASSERT_NE(nullptr, render);
    EXPECT_EQ(render, base.m_pModel);
    EXPECT_EQ(render, base.CreateRenderObject()); // once
    ASSERT_NE(nullptr, base.m_pObject);
    EXPECT_EQ(9u, base.m_pObject->GetObjectType());
    // Infinite mass makes the harbour immovable, however hard something hits it.
    EXPECT_TRUE(std::isinf(base.m_pObject->GetMass()));
    EXPECT_GT(render->m_fRadius, 250.0f);
    EXPECT_EQ(render->m_fRadius, base.m_pObject->GetRadius());
    EXPECT_EQ(base.m_pObject, render->m_pOwner);
    EXPECT_EQ(6, base.m_nBuildingCnt);
    // Buildings are numbered from 1, not 0, and start in full condition.
    for (int b = 1; b <= 6; ++b)
        EXPECT_EQ(1.0f, base.GetBuildingCondition(b));
    // The model's rectangle lies about the base.
    EXPECT_TRUE(base.ContainsPosition(-3.37, 47.73));
    // 0.07 degrees further east is about 5 km at this latitude, well outside the harbour.
    EXPECT_FALSE(base.ContainsPosition(-3.30, 47.73));
    ASSERT_TRUE(base.GetModelNode());
    RNode* docks = base.GetModelNode()->FindDataNode("bv_dock");
    ASSERT_NE(nullptr, docks);
    EXPECT_NE(nullptr, docks->FindDataNode("bv1"));

    // Released, the model goes and the body stays; loaded again, it is back.
    SObjectBase* body = base.m_pObject;
    // Releasing drops only what is drawn. The body keeps its address through release and reload,
    // so pointers to it stay valid and no second body appears at the same place.
    base.ReleaseRenderObject();
    EXPECT_EQ(nullptr, base.m_pModel);
    EXPECT_FALSE(base.GetModelNode());
    EXPECT_EQ(body, base.m_pObject);
    EXPECT_NE(nullptr, base.CreateRenderObject());
    EXPECT_EQ(body, base.m_pObject);
}

// Either kind of slash rules a name out. From the staged home, "../Sim" leads back to the same
// folder, so that name has to be refused for its form and not because the path goes nowhere.
// "Bismarck" has a plain form and still gives a base no model.
TEST_F(LandBaseModel, AModelNameThatIsNotAPlainFileNameLoadsNothing)
{
    for (const char* model : { "..\\Models\\Harbour", "../Sim/Models/Harbour", "/tmp/Harbour", "Bismarck" }) {
        Section s(std::string("[BASE1]\nName = Brest\nModel = ") + model + "\n");
        CLandBase base;
        // A model name that can't be used does not fail the section; it only shows when the render
        // object is asked for, and then no body is made either.
        ASSERT_TRUE(s.Fill(base));
        EXPECT_EQ(nullptr, base.CreateRenderObject()) << model;
        EXPECT_EQ(nullptr, base.m_pObject) << model;
    }
}

// Dates are written as year, month and day in one number, so a later day is a larger number. La
// Pallice marks the edge: on 19400621 it is an allied port, and on 19400622 an axis U-boat base.
TEST(LandBaseData, TheBundledPortsChangeHandsWithTheDate)
{
    struct Case
    {
        const char* name;
        int date;
        uint32_t kind, alignment;
    };
    const Case cases[] = {
        { "Lorient", 19431015, BASE_KIND_HOME, 2 },
        { "Brest", 19431015, BASE_KIND_UBOAT, 2 },
        { "St Nazaire", 19431015, BASE_KIND_UBOAT, 2 },
        { "La Pallice", 19400622, BASE_KIND_UBOAT, 2 },
        { "La Pallice", 19400621, BASE_KIND_PORT, 1 },
        { "Brest", 19391201, BASE_KIND_NAVAL, 1 },
        { "Liverpool", 19431015, BASE_KIND_NAVAL, 1 },
        { "Plymouth", 19431015, BASE_KIND_NAVAL, 1 },
        { "Milford Haven", 19431015, BASE_KIND_PORT, 1 },
        { "Londonderry", 19431015, BASE_KIND_NAVAL, 1 },
        { "Vigo", 19431015, BASE_KIND_PORT, 0 },
    };
    TempFolder temp;
    PPath common(PPath::EmptyTag {}), work(PPath::EmptyTag {});
    ASSERT_TRUE(common.Set((std::string(KV_SOURCE_DIR) + "/data/Common").c_str(), nullptr));
    ASSERT_TRUE(work.Set(temp.Path().c_str(), nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.date));
        // Each row writes a new "~Bases.ini" over the last one, and a cached copy would answer
        // with the previous row's date.
        UFileProfile::ForgetCacheCopies();
        UFileProfile source(common, "Bases.ini");
        ASSERT_TRUE(source.Open());
        // The date must be defined before the file is preprocessed, because the written copy
        // already holds the entries chosen for that day.
        source.DefineInt("date", c.date);
        source.WritePreprocessed(work, "~Bases.ini");
        source.Close();
        UFileProfile profile(work, "~Bases.ini");
        ASSERT_TRUE(profile.Open());
        bool found = false;
        int count = 0;
        // The first number without a name ends the list, so a gap in the numbering would hide the
        // bases after it and the count of 21 would fail.
        for (int n = 1; n < 32; ++n) {
            const std::string section = "BASE" + std::to_string(n);
            char name[64];
            if (!profile.GetString(section.c_str(), "Name", name, "", sizeof name))
                break;
            ++count;
            CLandBase base("Lorient");
            ASSERT_TRUE(base.LoadFromProfile(profile, section.c_str()));
            EXPECT_STREQ("Harbour", base.m_szModel);
            // 0 is what a missing or invalid location falls back to, so this shows that the place
            // was really read.
            EXPECT_NE(0.0, base.m_geoPos.GetLatitude());
            // The loop goes on after the match, so that each base is checked for its model and
            // place and the count is complete.
            if (std::string(base.GetName()) != c.name)
                continue;
            found = true;
            EXPECT_EQ(c.kind, base.m_nType);
            EXPECT_EQ(c.alignment, base.m_nAlignment);
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(21, count);
        profile.Close();
    }
}

// No render object is requested on either side. Load has to rebuild the model from the stored name
// by itself, and the building count comes back with it.
TEST_F(LandBaseModel, ABaseFromASavedGameComesBackWithItsModel)
{
    Section s(
        "[BASE1]\nName = Brest\nLocation = -4.49, 48.38\nOrientation = 180\nType = UBOAT\nModel = Harbour\n");
    CLandBase base;
    ASSERT_TRUE(s.Fill(base));
    {
        // The block ends the writing file's life before the same file is opened again for reading.
        PFile f(s.folder, "base.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(BASE_BLOCK_SIZE, base.Store(&f));
    }
    CLandBase back;
    {
        PFile f(s.folder, "base.bin");
        f.Open(FILE_PERM_READ);
        // The scope must be in place before Load and last until it returns.
        UStateReadScope scope(&f);
        EXPECT_EQ(BASE_BLOCK_SIZE, back.Load(&f));
    }
    EXPECT_STREQ("Brest", back.GetName());
    EXPECT_EQ(BASE_KIND_UBOAT, back.m_nType);
    ASSERT_NE(nullptr, back.m_pModel);
    EXPECT_EQ(6, back.m_nBuildingCnt);
}
