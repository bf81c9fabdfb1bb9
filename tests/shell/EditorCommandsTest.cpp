// ctest-resource-lock: game-data
// The scenario editor's commands on a screen that has the editor's controls:
// the lists of a theatre's scenario files, the scenario created or edited
// into the front end's world with its units, its title, and the refusals.
// The bundled game has no editor screen, so the test's own install tree
// (the staged game, linked) puts one where a plain dialog row opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/PGame.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "shell/CShellWorld.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"
#include "support/TempFolder.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

namespace fs = std::filesystem;

namespace {

// The plain dialog row whose layout the test's tree replaces by the editor's.
const char EDITOR_SCREEN[] = "Museum";

std::string CheckBox(int32_t id, int32_t x, int32_t y, const char* text)
{
    return "[CONTROL]\nType=TEXTCHECK\nImage=BtnLamp\nTransparent=TRUE\nUVUp=0,0,22,22\nUVDown=0,22,22,44\n"
           "UVHilite=0,44,22,66\nUVDisable=0,66,22,88\nUVUpOn=0,88,22,110\nUVDownOn=0,110,22,132\n"
           "UVHiliteOn=0,132,22,154\nUVDisableOn=0,154,22,176\nLocation="
        + std::to_string(x) + "," + std::to_string(y)
        + "\nFont=CIC\nJustify=LEFT\nTextLocation=31,3\nText=" + text + "\nID=" + std::to_string(id) + "\n\n";
}

std::string ListBox(int32_t id, int32_t x)
{
    return "[CONTROL]\nType=LISTBOX\nBounds=" + std::to_string(x) + ",80," + std::to_string(x + 340)
        + ",300\nID=" + std::to_string(id)
        + "\nFont=Helvetica12\nPriority=3\nSelectStyle=Fill\nSelectColor=176,141,87,255\n\n";
}

std::string EditBox(int32_t id, int32_t x)
{
    return "[CONTROL]\nType=EDITBOX\nID=" + std::to_string(id) + "\nBounds=" + std::to_string(x) + ",320,"
        + std::to_string(x + 340) + ",345\nFont=Courier\nMaxLength=60\nPriority=4\n\n";
}

std::string Button(int32_t id, int32_t x, const char* text)
{
    return "[CONTROL]\nType=TEXTBUTTON\nImage=BtnPlate\nTransparent=TRUE\nUVUp=0,0,234,34\nUVDown=0,34,234,"
           "68\n"
           "UVHilite=0,68,234,102\nUVDisable=0,102,234,136\nLocation="
        + std::to_string(x) + ",520\nFont=DD14b\nJustify=CENTER\nText=" + text + "\nID=" + std::to_string(id)
        + "\n\n";
}

// Create on the left (theatre 501, list 502, title 511), edit on the right
// (theatre 601, list 602, keep-title check 610, title 611), each with its OK
// button (598, 698).
std::string EditorLayout()
{
    return "[DIALOG]\nBounds=0,0,800,600\nImageFolder=Interface\\800\n\n[WINDOW]\nBounds=0,0,800,600\n\n"
        + CheckBox(501, 40, 40, "Pacific") + ListBox(502, 40) + EditBox(511, 40) + Button(598, 40, "Create")
        + CheckBox(601, 420, 40, "Pacific") + ListBox(602, 420) + CheckBox(610, 420, 360, "Keep the title")
        + EditBox(611, 420) + Button(698, 420, "Edit");
}

struct ShipInFile
{
    const char* name;
    const char* unitClass;
    const char* group;
    const char* groupName;
    double lon, lat;
};

// A small convoy: two tramps and a tanker in one column, a corvette ahead
// and the player's Type VIIC to the north-east.
const ShipInFile c_aConvoy[] = {
    { "Empire Tamar", "TrampSteamer", "1.1", "Column 1", -14.0102, 45.5 },
    { "Harlesden", "TrampSteamer", "1.1", "Column 1", -14.0102, 45.4929 },
    { "Cedar Mills", "T2Tanker", "1.1", "Column 1", -14.0102, 45.4858 },
    { "HMS Saxifrage", "FlowerCorvette", "2", "Escort Group", -14.0, 45.5267 },
    { "U-650", "TypeVIIC", "3", "U-650", -13.8985, 45.7224 },
};

std::string ConvoyScenario(const std::vector<ShipInFile>& ships)
{
    std::string text
        = "; A small convoy for the editor.\r\n[SCENARIO]\r\nOrigin = -14.0, 45.5\r\n"
          "Date = 19431015\r\nTime = 0900\r\nWeather = Atlantic Swell\r\n\r\n"
          "[SIDE1]\r\nName = Merchants\r\nAlignment = ALLIES\r\nNation = BRITISH\r\n"
          "Doctrine = AlliedMerchants\r\n\r\n"
          "[SIDE2]\r\nName = U-Boats\r\nAlignment = AXIS\r\nNation = GERMAN\r\n"
          "Doctrine = GermanUBoats\r\n\r\n"
          "[SIDE3]\r\nName = Escorts\r\nAlignment = ALLIES\r\nNation = BRITISH\r\n"
          "Doctrine = AlliedEscorts\r\n\r\n"
          "[GROUP1]\r\nName = Homeward Convoy\r\nType = SHIPCONVOY\r\nUnitType = Merchant\r\n"
          "Side = 1\r\nLocation = -14.0102, 45.5\r\nHeading = 0\r\nSpeed = 7.5\r\n\r\n"
          "[GROUP1.1]\r\nName = Column 1\r\nType = SHIPDIVISION\r\nUnitType = Merchant\r\n"
          "Location = -14.0102, 45.5\r\nHeading = 0\r\nSpeed = 7.5\r\n\r\n"
          "[GROUP2]\r\nName = Escort Group\r\nType = SHIPDIVISION\r\nUnitType = Destroyer\r\n"
          "Side = 3\r\nLocation = -14.0, 45.5267\r\nHeading = 0\r\nSpeed = 7.5\r\n\r\n"
          "[GROUP3]\r\nName = U-650\r\nType = SUBWOLFPACK\r\nUnitType = Submarine\r\nSide = 2\r\n"
          "Location = -13.8985, 45.7224\r\nDepth = 12\r\nHeading = 200\r\n\r\n";
    int n = 0;
    for (const ShipInFile& ship : ships) {
        char section[512];
        std::snprintf(section, sizeof section,
            "[UNIT%d]\r\nName = %s\r\nClass = %s\r\nGroup = %s\r\n%sLocation = %.4f, %.4f\r\n%s"
            "Orientation = 0\r\n\r\n",
            ++n, ship.name, ship.unitClass, ship.group,
            std::string(ship.group) == "3" ? "Control = HUMAN\r\n" : "", ship.lon, ship.lat,
            std::string(ship.group) == "3" ? "Depth = 12\r\n" : "");
        text += section;
    }
    return text;
}

// A boat whose definition is preprocessed with the mission's date.
const ShipInFile c_datedBoat = { "U-431", "NSSUBoat7C", "3", "U-650", -13.8985, 45.7224 };

// [UNIT] Class of the staged sim's definition of a unit.
std::string DefinitionClass(const char* file)
{
    PPath units(PPath::EmptyTag {});
    units.Set((std::string(KV_GAME_DIR) + "/Sim/Units/").c_str(), nullptr);
    UFileProfile definition(units, (std::string(file) + ".UDF").c_str());
    char text[PROFILE_VALUE_LENGTH] = "";
    if (definition.Open()) {
        definition.GetString("UNIT", "Class", text, "", sizeof(text));
        definition.Close();
    }
    return text;
}

std::vector<ShipInFile> Convoy()
{
    return { std::begin(c_aConvoy), std::end(c_aConvoy) };
}

class EditorCommands : public kvtest::ShellAppTest
{
protected:
    void SetUp() override
    {
        // The staged game, linked entry by entry, with the editor's screen
        // in the Shell folder's 800 layouts.
        const fs::path game = m_game.Path();
        const fs::path staged = KV_GAME_DIR;
        for (const fs::directory_entry& entry : fs::directory_iterator(staged))
            if (entry.path().filename() != "Shell")
                fs::create_directory_symlink(entry.path(), game / entry.path().filename());
        LinkEntries(staged / "Shell", game / "Shell", { "DSF" });
        LinkEntries(staged / "Shell/DSF", game / "Shell/DSF", { "800" });
        LinkEntries(
            staged / "Shell/DSF/800", game / "Shell/DSF/800", { std::string(EDITOR_SCREEN) + ".DSF" });
        m_game.Write(std::string("Shell/DSF/800/") + EDITOR_SCREEN + ".DSF", EditorLayout());
        m_sGame = game.string();
        Start("-nA");
        ASSERT_TRUE(m_app->SetScreenByName(EDITOR_SCREEN, nullptr));
    }

    static void LinkEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& except)
    {
        fs::create_directories(to);
        for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
            const std::string name = entry.path().filename().string();
            if (std::find(except.begin(), except.end(), name) == except.end())
                fs::create_symlink(entry.path(), to / name);
        }
    }

    // A file of the test's Shell folder, the front end's home.
    void WriteHome(const std::string& relative, const std::string& text)
    {
        m_game.Write("Shell/" + relative, text);
    }
    // The editor's two layouts with their scenario folders; null writes a
    // layout without one.
    void WriteLayouts(const char* createFolder, const char* editFolder)
    {
        const auto layout = [](const char* folder) {
            return std::string("[DIALOG]\r\nBounds=0,0,800,600\r\n")
                + (folder != nullptr ? std::string("ScenarioFolder=") + folder + "\r\n" : "");
        };
        WriteHome("DSF/CreateNew.DSF", layout(createFolder));
        WriteHome("DSF/EditExisting.DSF", layout(editFolder));
    }

    template <typename T = IControl> T* Control(int32_t id)
    {
        return m_app->GetScreen() != nullptr ? dynamic_cast<T*>(m_app->GetScreen()->FindControl(id))
                                             : nullptr;
    }
    // The player's actuation of a control, through the screen to the front end.
    void Actuate(int32_t id)
    {
        IControl* control = Control(id);
        ASSERT_NE(control, nullptr) << id;
        control->NotifyActuate();
    }
    std::vector<std::string> Items(int32_t list)
    {
        std::vector<std::string> items;
        auto* box = Control<IListBox>(list);
        for (int32_t i = 0; box != nullptr && i < box->GetItemCount(); ++i)
            items.emplace_back(box->GetItemText(i, 0));
        return items;
    }
    // Chooses a theatre and fills its list (501 or 601), then selects a row.
    void Choose(int32_t theatreControl, int32_t theatre, int32_t row)
    {
        Control(theatreControl)->SetState(theatre, true);
        Actuate(theatreControl);
        Control(theatreControl + 1)->SetState(row, true);
    }
    void SetText(int32_t id, const char* text)
    {
        auto* box = Control<IEdCntr>(id);
        ASSERT_NE(box, nullptr) << id;
        box->SetText(text);
    }
    // The log of the front end so far.
    std::string Log() const { return StateFiles(); }

    TempFolder m_game;
};

bool IsDefaultTitle(const UString& title)
{
    return std::regex_match(
        title.GetString(), std::regex("Scenario [0-9]{4}[A-Z][a-z]{2}[0-9]{1,2} [0-9]{4}"));
}

} // namespace

// A theatre's list shows the names of its scenario files without their
// extension, sorted, and nothing else of the folder; a theatre without a
// folder shows an empty list. Each command reads its own layout's folder,
// and a list filled anew has nothing chosen.
TEST_F(EditorCommands, TheatreListsShowTheScenarioFilesOfTheirLayoutsFolder)
{
    WriteLayouts("Editor\\New", "Editor\\Old");
    for (const char* file :
        { "Zulu.sdf", "Alpha.SDF", "Mid.Sdf", "notes.txt", ".hidden.sdf", "sdf", "Zulu.sdf~" })
        WriteHome(std::string("Editor/New/Atlantic/") + file, "[SCENARIO]\r\n");
    fs::create_directories(m_game / "Shell/Editor/New/Atlantic/Folder.sdf");
    WriteHome("Editor/New/Pacific/Truk.sdf", "[SCENARIO]\r\n");
    WriteHome("Editor/Old/Atlantic/Biscay.sdf", "[SCENARIO]\r\n");

    const struct
    {
        int32_t theatreControl;
        int32_t theatre;
        std::vector<std::string> names;
    } cases[] = {
        { 501, 0, { "Alpha", "Mid", "Zulu" } },
        { 501, 1, { "Truk" } },
        { 601, 0, { "Biscay" } },
        // No Editor/Old/Pacific: the list empties.
        { 601, 1, {} },
        // A selector outside the two theatres leaves the list alone.
        { 601, 2, {} },
    };
    for (const auto& c : cases) {
        // The row chosen in the list before names no scenario of the new one.
        Control(c.theatreControl + 1)->SetState(0, true);
        Control(c.theatreControl)->SetState(c.theatre, true);
        Actuate(c.theatreControl);
        EXPECT_EQ(Items(c.theatreControl + 1), c.names) << c.theatreControl << " theatre " << c.theatre;
        if (c.theatre <= 1) {
            EXPECT_EQ(Control(c.theatreControl + 1)->GetState(), -1)
                << c.theatreControl << " theatre " << c.theatre;
        }
    }
    EXPECT_EQ(Items(502), (std::vector<std::string> { "Truk" })) << "the other list keeps its own";
}

// Without a ScenarioFolder the theatres lie in the home folder itself; a
// folder that leads out of the home folder lists nothing.
TEST_F(EditorCommands, ScenarioFolderDefaultsToTheHomeAndStaysInsideIt)
{
    WriteHome("Atlantic/Home.sdf", "[SCENARIO]\r\n");
    m_game.Write("Atlantic/Outside.sdf", "[SCENARIO]\r\n");
    const struct
    {
        const char* folder;
        std::vector<std::string> names;
    } cases[] = {
        { nullptr, { "Home" } },
        { "", { "Home" } },
        { "..", {} },
        { "Missing", {} },
    };
    for (const auto& c : cases) {
        WriteLayouts(c.folder, c.folder);
        Choose(501, 0, 0);
        EXPECT_EQ(Items(502), c.names) << (c.folder != nullptr ? c.folder : "(none)");
    }
}

// Each command opens the scenario from the folder its list shows: create
// from the create layout's, edit from the edit layout's, whatever the other
// layout names.
TEST_F(EditorCommands, EachCommandOpensFromTheFolderItsListShows)
{
    WriteHome("New/Atlantic/Convoy.sdf", ConvoyScenario({ c_aConvoy[0] }));
    WriteHome("Old/Atlantic/Convoy.sdf", ConvoyScenario({ c_aConvoy[0], c_aConvoy[1] }));
    WriteHome("Atlantic/Convoy.sdf", ConvoyScenario({}));
    const struct
    {
        const char* createFolder;
        const char* editFolder;
        int32_t command;
        int32_t units;
    } cases[] = {
        { "New", "Old", 598, 1 },
        { "New", nullptr, 598, 1 },
        { "Old", "New", 598, 2 },
        { "New", "Old", 698, 2 },
        { "Old", nullptr, 698, 0 },
    };
    for (const auto& c : cases) {
        WriteLayouts(c.createFolder, c.editFolder);
        // Every folder has a Convoy; which one opens is the command's.
        Choose(c.command == 598 ? 501 : 601, 0, 0);
        ASSERT_EQ(Items(c.command == 598 ? 502 : 602), (std::vector<std::string> { "Convoy" }));
        Actuate(c.command);
        const int32_t units = m_app->m_pEditorWorld != nullptr ? m_app->m_pEditorWorld->GetUnitCount() : 0;
        EXPECT_EQ(units, c.units) << c.command << " " << c.createFolder << " "
                                  << (c.editFolder ? c.editFolder : "(none)");
    }
}

// Creating a scenario loads its file into a new front-end world: every ship
// and the boat of the file, by name, class and place, the U-boat as the
// player's, with its groups and sides; the title is the player's.
TEST_F(EditorCommands, CreateLoadsTheScenarioWithItsUnits)
{
    WriteLayouts("Editor", nullptr);
    WriteHome("Editor/Atlantic/Convoy.sdf", ConvoyScenario(Convoy()));
    Choose(501, 0, 0);
    ASSERT_EQ(Items(502), (std::vector<std::string> { "Convoy" }));
    SetText(511, "Night Attack");
    Actuate(598);

    CShellWorld* world = m_app->m_pEditorWorld;
    ASSERT_NE(world, nullptr) << Log();
    EXPECT_EQ(g_pWorld, world);
    ASSERT_EQ(world->GetUnitCount(), static_cast<int>(std::size(c_aConvoy))) << Log();
    for (int i = 0; i < world->GetUnitCount(); ++i) {
        SUnit* unit = world->GetUnit(i);
        ASSERT_NE(unit, nullptr);
        const ShipInFile& ship = c_aConvoy[i];
        EXPECT_STREQ(unit->GetName(), ship.name);
        // The definition is the sim's, found from the front end's home.
        EXPECT_STREQ(unit->m_szClass, DefinitionClass(ship.unitClass).c_str()) << ship.name;
        ASSERT_NE(unit->GetGroup(), nullptr) << ship.name;
        EXPECT_STREQ(unit->GetGroup()->m_szName, ship.groupName) << ship.name;
        SGeoPosition where;
        unit->GetGeoPosition(where, true);
        EXPECT_NEAR(where.GetLongitude(), ship.lon, 1e-4) << ship.name;
        EXPECT_NEAR(where.GetLatitude(), ship.lat, 1e-4) << ship.name;
    }
    SUnit* player = world->GetPlayerUnit();
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->GetName(), "U-650") << "the file's human unit, not the first ship";
    EXPECT_EQ(world->GetGroupCount(), 3) << "the convoy, the escort and the boat";
    EXPECT_NE(g_pEnviroMgr, nullptr);
    EXPECT_EQ(g_pEnviroMgr->m_dateCurrent.m_nYear, 1943);

    EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "Convoy");
    EXPECT_STREQ(m_app->m_sEditorTitle.GetString(), "Night Attack");
    EXPECT_EQ(fs::path(m_app->m_EditorScenarioFolder.GetText()), fs::path(m_game / "Shell/Editor/Atlantic/"));
}

// Opening another scenario takes the first one down, and closing the editor's
// scenario leaves the program's shared tables as a new mission expects them.
TEST_F(EditorCommands, AnotherOpenReplacesTheWorldAndClosingLeavesNothing)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Big.sdf", ConvoyScenario(Convoy()));
    WriteHome("Pacific/Small.sdf", ConvoyScenario({ c_aConvoy[3], c_datedBoat }));
    Choose(501, 0, 0);
    Actuate(598);
    ASSERT_NE(m_app->m_pEditorWorld, nullptr) << Log();
    ASSERT_EQ(m_app->m_pEditorWorld->GetUnitCount(), 5);

    Choose(601, 1, 0);
    Actuate(698);
    CShellWorld* world = m_app->m_pEditorWorld;
    ASSERT_NE(world, nullptr) << Log();
    EXPECT_EQ(g_pWorld, world);
    ASSERT_EQ(world->GetUnitCount(), 2);
    EXPECT_STREQ(world->GetUnit(0)->GetName(), "HMS Saxifrage");
    EXPECT_STREQ(world->GetPlayerUnit()->GetName(), "U-431");
    EXPECT_STREQ(world->GetUnit(1)->m_szClass, DefinitionClass(c_datedBoat.unitClass).c_str());
    EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "Small");

    m_app->CloseEditorScenario();
    EXPECT_EQ(m_app->m_pEditorWorld, nullptr);
    EXPECT_EQ(g_pWorld, nullptr);
    EXPECT_EQ(g_pEnviroMgr, nullptr);
    for (int i = 0; i < WORLD_SIDE_MAX; ++i)
        EXPECT_EQ(g_aSideInfo[i].pCommander, nullptr) << "side " << i;
    EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "");
}

// The title: create takes 511's text, edit 611's only when 610 is checked;
// otherwise the scenario is named after the local time.
TEST_F(EditorCommands, TitleFromTheCommandsOwnTextOrTheTime)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Convoy.sdf", ConvoyScenario({ c_aConvoy[4] }));
    const struct
    {
        int32_t command;
        const char* createTitle;
        const char* editTitle;
        bool keep;
        const char* title; // null: the default title
    } cases[] = {
        { 598, "Night Attack", "Other", true, "Night Attack" },
        { 598, "", "Other", true, nullptr },
        { 698, "Night Attack", "Wolf Pack", true, "Wolf Pack" },
        { 698, "Night Attack", "Wolf Pack", false, nullptr },
        { 698, "Night Attack", "", true, nullptr },
    };
    for (const auto& c : cases) {
        Choose(c.command == 598 ? 501 : 601, 0, 0);
        SetText(511, c.createTitle);
        SetText(611, c.editTitle);
        Control(610)->SetState(c.keep ? 1 : 0, true);
        Actuate(c.command);
        ASSERT_NE(m_app->m_pEditorWorld, nullptr) << Log();
        if (c.title != nullptr)
            EXPECT_STREQ(m_app->m_sEditorTitle.GetString(), c.title) << c.command;
        else
            EXPECT_TRUE(IsDefaultTitle(m_app->m_sEditorTitle))
                << c.command << " " << m_app->m_sEditorTitle.GetString();
    }
}

// The keep-title check box can be used only while there is a title to keep.
TEST_F(EditorCommands, EditTitleEnablesItsCheckBox)
{
    const struct
    {
        const char* text;
        bool enabled;
    } cases[] = { { "Wolf Pack", true }, { "", false }, { " ", true }, { "", false } };
    for (const auto& c : cases) {
        SetText(611, c.text);
        Actuate(611);
        EXPECT_EQ(Control(610)->IsEnabled(), c.enabled) << "\"" << c.text << "\"";
    }
}

// What cannot be opened opens nothing and says why in the log: a name that
// is no bare file name, a file that is not there, no row chosen. The
// scenario open before stays as it was.
TEST_F(EditorCommands, RefusedChoicesKeepTheOpenScenario)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Convoy.sdf", ConvoyScenario(Convoy()));
    WriteHome("Secret.sdf", ConvoyScenario({ c_aConvoy[0] }));
    const char* const names[]
        = { "../Secret", "..\\Secret", "Sub/Convoy", ".Convoy", "Con\"voy", "Ghost", "" };
    for (const char* name : names) {
        Choose(501, 0, 0);
        Actuate(598);
        CShellWorld* open = m_app->m_pEditorWorld;
        ASSERT_NE(open, nullptr) << Log();

        auto* list = Control<IListBox>(502);
        if (name[0] != '\0') {
            list->AddItem(name, 0, -1);
            list->SetState(list->GetItemCount() - 1, true);
        } else {
            list->SetState(-1, true);
        }
        Actuate(598);
        EXPECT_EQ(m_app->m_pEditorWorld, open) << name;
        EXPECT_EQ(g_pWorld, open) << name;
        EXPECT_EQ(open->GetUnitCount(), 5) << name;
        EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "Convoy") << name;
    }
    const std::string log = Log();
    EXPECT_NE(log.find("CN_OK: \"../Secret\" is no scenario name"), std::string::npos) << log;
    EXPECT_NE(log.find("CN_OK: no scenario chosen"), std::string::npos) << log;
    EXPECT_NE(log.find("Ghost.sdf is not there"), std::string::npos) << log;
}

// A scenario file that cannot be read is refused, not fatal, and leaves no
// half-read world behind: the editor then has no scenario at all.
TEST_F(EditorCommands, BrokenScenarioLeavesNoWorld)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Convoy.sdf", ConvoyScenario(Convoy()));
    std::string unknownClass = ConvoyScenario(Convoy());
    unknownClass.replace(unknownClass.find("Class = T2Tanker"), 16, "Class = NoSuchShip");
    std::string badClass = ConvoyScenario(Convoy());
    badClass.replace(badClass.find("Class = T2Tanker"), 16, "Class = ..\\..\\Shell");
    std::string offTheGlobe = ConvoyScenario(Convoy());
    offTheGlobe.replace(offTheGlobe.find("Origin = -14.0, 45.5"), 20, "Origin = 500, 95");
    // The escorts' group on a side the file never names, after the convoy's
    // groups were made.
    std::string noSide = ConvoyScenario(Convoy());
    noSide.replace(noSide.find("Side = 3"), 8, "Side = 9");
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "unknown class", unknownClass },
        { "group of a side without a commander", noSide },
        { "class leaving its folder", badClass },
        { "origin off the globe", offTheGlobe },
    };
    for (const auto& c : cases) {
        Choose(501, 0, 0);
        Actuate(598);
        ASSERT_NE(m_app->m_pEditorWorld, nullptr) << Log();

        WriteHome("Atlantic/Wreck.sdf", c.text);
        Choose(501, 0, 0);
        ASSERT_EQ(Items(502), (std::vector<std::string> { "Convoy", "Wreck" }));
        Control(502)->SetState(1, true);
        Actuate(598);
        EXPECT_EQ(m_app->m_pEditorWorld, nullptr) << c.what;
        EXPECT_EQ(g_pWorld, nullptr) << c.what;
        EXPECT_EQ(g_pEnviroMgr, nullptr) << c.what;
        for (int i = 0; i < WORLD_SIDE_MAX; ++i)
            EXPECT_EQ(g_aSideInfo[i].pCommander, nullptr) << c.what << " side " << i;
        EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "") << c.what;
        EXPECT_STREQ(m_app->m_sEditorTitle.GetString(), "") << c.what;
        EXPECT_NE(Log().find("CN_OK: " + (m_game / "Shell/Atlantic/Wreck.sdf")), std::string::npos)
            << c.what << "\n"
            << Log();
    }
}

// On a screen without the editor's controls the commands do nothing.
TEST_F(EditorCommands, CommandsWithoutTheirControlsDoNothing)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Convoy.sdf", ConvoyScenario(Convoy()));
    Choose(501, 0, 0);
    Actuate(598);
    CShellWorld* open = m_app->m_pEditorWorld;
    ASSERT_NE(open, nullptr) << Log();

    ASSERT_TRUE(m_app->SetScreenByName("ScenarioMenu", nullptr));
    ASSERT_EQ(m_app->GetScreen()->FindControl(502), nullptr);
    for (int32_t command : { 501, 601, 611, 598, 698 })
        m_app->DoControlActuate(command);
    EXPECT_EQ(m_app->m_pEditorWorld, open);
    EXPECT_EQ(open->GetUnitCount(), 5);
    EXPECT_NE(Log().find("EE_OK: this screen has no theatre and scenario list"), std::string::npos) << Log();
}

// A scenario whose name has a dot of its own still opens its .sdf file.
TEST_F(EditorCommands, NameWithADotOpensItsScenarioFile)
{
    WriteLayouts(nullptr, nullptr);
    WriteHome("Atlantic/Wolf.Pack.sdf", ConvoyScenario({ c_aConvoy[3], c_aConvoy[4] }));
    Choose(601, 0, 0);
    ASSERT_EQ(Items(602), (std::vector<std::string> { "Wolf.Pack" }));
    Actuate(698);
    ASSERT_NE(m_app->m_pEditorWorld, nullptr) << Log();
    EXPECT_EQ(m_app->m_pEditorWorld->GetUnitCount(), 2);
    EXPECT_STREQ(m_app->m_sEditorScenario.GetString(), "Wolf.Pack");
}
