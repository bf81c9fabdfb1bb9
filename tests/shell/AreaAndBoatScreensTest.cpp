// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "charts/CChartInfo.h"
#include "charts/CKV2MapIcon.h"
#include "charts/MAPTHUMBNAIL.h"
#include "render/BEngine.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "shell/CClipArea.h"
#include "shell/CClipSub.h"
#include "shell/CKV2MapIcon.h"
#include "shell/CMapControl.h"
#include "shell/CSelectArea.h"
#include "shell/CShellChartWindow.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"
#include "ui/IListBox.h"
#include "ui/ITrackball.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"

using ShellIcon = kvshell::CKV2MapIcon;

namespace {

// The staged single missions by their place in the list (sorted by title).
constexpr int32_t LONE_TANKER = 1;
constexpr int32_t WEATHER_WEST = 2;

class ScenarioMapScreens : public kvtest::ShellAppTest
{
protected:
    template <typename Screen> Screen* Open(const char* name, int32_t position)
    {
        // The list's place goes from one screen to the next as it closes.
        if (auto* list = dynamic_cast<CClip*>(m_app->GetScreen()))
            list->m_nSelected = position;
        EXPECT_TRUE(m_app->SetScreenByName(name, nullptr)) << name;
        return dynamic_cast<Screen*>(m_app->GetScreen());
    }
    // The single missions' list first, as the menu opens it.
    void StartSingleMissions()
    {
        Start("-m");
        ASSERT_TRUE(m_app->SetScreenByName("ScenarioNew", nullptr));
    }
    static ShellIcon* Base(CMapControl* map, const char* name)
    {
        for (ShellIcon* i = map->GetChain(ShellIcon::KIND_BASE); i != nullptr; i = i->GetNextIcon())
            if (std::strcmp(i->m_sName.GetString(), name) == 0)
                return i;
        return nullptr;
    }
};

} // namespace

TEST(MapIcons, UnitSymbolImages)
{
    const struct
    {
        uint32_t code;
        int32_t side;
        int32_t image;
    } cases[] = {
        { UNIT_CAT_SUBMARINE, ShellIcon::SIDE_AXIS, 19 },
        { UNIT_CAT_SUBMARINE, ShellIcon::SIDE_UNKNOWN, 21 },
        { UNIT_CAT_SUBMARINE, ShellIcon::SIDE_ALLIED, 18 },
        { UNIT_CAT_SUBMARINE, ShellIcon::SIDE_NEUTRAL, 20 },
        { 0, ShellIcon::SIDE_ALLIED, 10 },
        { UNIT_TYPE_MERCHANT, ShellIcon::SIDE_ALLIED, 10 },
        { UNIT_TYPE_TANKER, ShellIcon::SIDE_AXIS, 11 },
        { 0x405000, ShellIcon::SIDE_ALLIED, 14 },
        { 0x410000, ShellIcon::SIDE_NEUTRAL, 16 },
        { UNIT_CAT_AIRCRAFT + 0x3000, ShellIcon::SIDE_ALLIED, 22 },
        { UNIT_TYPE_TORPEDO, ShellIcon::SIDE_AXIS, 27 },
        { UNIT_CAT_EMPLACEMENT + 0x8000, ShellIcon::SIDE_ALLIED, 30 },
        { UNIT_CAT_PERSONNEL + 0x1000, ShellIcon::SIDE_ALLIED, 30 },
        // Beyond the table's ranges: the general symbol.
        { UNIT_CAT_SUBMARINE + 0x3000, ShellIcon::SIDE_ALLIED, 13 },
        { UNIT_CAT_PERSONNEL + 0x2000, ShellIcon::SIDE_AXIS, 14 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellIcon::UnitSymbolImage(c.code, c.side), c.image) << std::hex << c.code << " " << c.side;

    const struct
    {
        int32_t kind;
        int32_t side;
        int32_t image;
    } kinds[] = {
        { ShellIcon::KIND_BASE, ShellIcon::SIDE_NEUTRAL, 9 },
        { ShellIcon::KIND_BASE, ShellIcon::SIDE_ALLIED, 7 },
        { ShellIcon::KIND_BASE, ShellIcon::SIDE_AXIS, 8 },
        { ShellIcon::KIND_HISTORY, ShellIcon::SIDE_AXIS, 0 },
        { ShellIcon::KIND_MARKER, ShellIcon::SIDE_NEUTRAL, 50 },
    };
    for (const auto& k : kinds) {
        ShellIcon icon(k.kind, 2, "x", k.side, 0.0f, 0.0f);
        EXPECT_EQ(icon.GetImage(), k.image) << k.kind << " " << k.side;
    }
}

TEST(MapIcons, ChainsAppendAndUnlink)
{
    ShellIcon a(1, 2, "a", 1, 0, 0), b(1, 2, "b", 1, 0, 0), c(1, 2, "c", 1, 0, 0), d(1, 2, "d", 1, 0, 0);
    a.Append(&b);
    a.Append(&c);
    ShellIcon::Unlink(&a, &d);
    EXPECT_EQ(a.GetNextIcon(), &b);
    ShellIcon::Unlink(&a, &b);
    EXPECT_EQ(a.GetNextIcon(), &c);
    EXPECT_EQ(b.GetNextIcon(), nullptr);
    EXPECT_EQ(c.GetNextIcon(), nullptr);
}

TEST(ScenarioArea, ChartBoundsFollowThePlayersLongitude)
{
    const struct
    {
        float lon;
        double west, east;
    } cases[] = {
        { 120.0f, 100.0, 180.0 },
        { 100.0f, 100.0, 180.0 },
        { 99.0f, 40.0, 130.0 },
        { 40.0f, 40.0, 130.0 },
        { -2.0f, -100.0, 60.0 },
        { -100.0f, -100.0, 60.0 },
        { -120.0f, -180.0, -70.0 },
    };
    for (const auto& c : cases) {
        double west = 0.0, east = 0.0;
        CClipArea::BoundsFor(c.lon, west, east);
        EXPECT_EQ(west, c.west) << c.lon;
        EXPECT_EQ(east, c.east) << c.lon;
    }
}

TEST_F(ScenarioMapScreens, AreaShowsTheBoatTheObjectiveAndTheBasesOfTheDate)
{
    StartSingleMissions();
    auto* area = Open<CClipArea>("ScenarioArea", WEATHER_WEST);
    ASSERT_NE(area, nullptr);
    CMapControl* map = area->m_pMap;
    ASSERT_NE(map, nullptr);
    EXPECT_GT(::CKV2MapIcon::GetIconCount(), 114) << "the front end's icon table";

    // The boat at its start and the one position to reach.
    ASSERT_EQ(map->CountIcons(ShellIcon::KIND_UNIT), 1);
    ShellIcon* boat = map->GetChain(ShellIcon::KIND_UNIT);
    EXPECT_EQ(boat->m_nSide, ShellIcon::SIDE_AXIS);
    EXPECT_EQ(boat->GetImage(), 19);
    EXPECT_FLOAT_EQ(area->m_fPlayerLon, static_cast<float>(boat->GetLongitude()));
    EXPECT_NEAR(map->GetCentreLon(), area->m_fPlayerLon, 1.0);
    ASSERT_EQ(map->CountIcons(ShellIcon::KIND_MARKER), 1);
    EXPECT_DOUBLE_EQ(map->GetChain(ShellIcon::KIND_MARKER)->GetLongitude(), -13.5);
    EXPECT_STREQ(map->GetChain(ShellIcon::KIND_MARKER)->m_sName.GetString(), "1");
    EXPECT_EQ(map->m_dLimitWest, -100.0);
    EXPECT_EQ(map->m_dLimitEast, 60.0);

    // February 1941: the French ports are the Germans'.
    EXPECT_EQ(map->CountIcons(ShellIcon::KIND_BASE), 21);
    ASSERT_NE(Base(map, "Lorient"), nullptr);
    EXPECT_EQ(Base(map, "Lorient")->m_nSide, ShellIcon::SIDE_AXIS);
    EXPECT_EQ(Base(map, "Vigo")->m_nSide, ShellIcon::SIDE_NEUTRAL);
    EXPECT_TRUE(Base(map, "Londonderry")->m_bNameLeft);

    // The bases follow the chart's date through the file's conditions.
    const struct
    {
        int32_t date;
        const char* base;
        int32_t side;
    } dates[] = {
        { 19400601, "Lorient", ShellIcon::SIDE_ALLIED },
        { 19400701, "Lorient", ShellIcon::SIDE_AXIS },
        { 19400301, "Bergen", ShellIcon::SIDE_NEUTRAL },
        { 19400601, "Bergen", ShellIcon::SIDE_AXIS },
        { 19411201, "New York", ShellIcon::SIDE_NEUTRAL },
        { 19420101, "New York", ShellIcon::SIDE_ALLIED },
    };
    for (const auto& d : dates) {
        g_pEnviroMgr->m_dateCurrent.Set(d.date, 1200);
        map->LoadBases();
        ASSERT_NE(Base(map, d.base), nullptr) << d.base;
        EXPECT_EQ(Base(map, d.base)->m_nSide, d.side) << d.base << " " << d.date;
        EXPECT_EQ(map->CountIcons(ShellIcon::KIND_BASE), 21);
    }

    // The zoom stops at the chart's limits however often it is asked.
    for (int i = 0; i < 20; ++i)
        area->DoMessage(0, CClipArea::MSG_ZOOM_IN, 0, 0);
    EXPECT_EQ(map->GetZoom(), 11);
    EXPECT_TRUE(map->DoKeyDown(CMapControl::KEY_PAGE_UP, false, false)) << "taken at the limit too";
    EXPECT_EQ(map->GetZoom(), 11);
    for (int i = 0; i < 20; ++i)
        area->DoControlActuate(CClipArea::MSG_ZOOM_OUT);
    EXPECT_EQ(map->GetZoom(), 2);
    EXPECT_TRUE(map->DoKeyDown(CMapControl::KEY_PAGE_DOWN, false, false));
    EXPECT_EQ(map->GetZoom(), 2);

    // Another mission moves the boat and clears the markers.
    area->DoControlActuate(CClip::ID_UP);
    EXPECT_EQ(area->m_nSelected, LONE_TANKER);
    EXPECT_EQ(map->CountIcons(ShellIcon::KIND_MARKER), 0);
    EXPECT_EQ(map->CountIcons(ShellIcon::KIND_UNIT), 1);
}

TEST_F(ScenarioMapScreens, AScenarioWithoutAHumanUnitShowsTheAtlantic)
{
    StartSingleMissions();
    auto* area = Open<CClipArea>("ScenarioArea", WEATHER_WEST);
    ASSERT_NE(area, nullptr);
    TempFolder temp;
    temp.Write("Empty.sdf",
        "[SCENARIO]\nDate = 19420301\n[UNIT1]\nClass = TrampSteamer\nLocation = -30, 50\n"
        "[UNIT2]\nClass = TrampSteamer\nControl = COMPUTER\n");
    area->ShowScenario((temp.Path() + "/").c_str(), "Empty");
    EXPECT_FLOAT_EQ(area->m_fPlayerLon, -2.0f);
    EXPECT_FLOAT_EQ(area->m_fPlayerLat, 58.0f);
    EXPECT_EQ(area->m_pMap->CountIcons(ShellIcon::KIND_UNIT), 0);
    EXPECT_EQ(area->m_pMap->m_dLimitWest, -100.0);
    EXPECT_EQ(g_pEnviroMgr->m_dateCurrent.m_nMonth, 3);
}

TEST_F(ScenarioMapScreens, ThePanelTellsWhatAnIconIs)
{
    StartSingleMissions();
    auto* area = Open<CClipArea>("ScenarioArea", WEATHER_WEST);
    ASSERT_NE(area, nullptr);
    CChartInfo panel;
    ASSERT_TRUE(panel.Create(area));
    ShellIcon base(ShellIcon::KIND_BASE, 2, "Lorient", ShellIcon::SIDE_ALLIED, -3.37f, 47.73f);
    panel.ShowMapIcon(&base);
    EXPECT_STREQ(panel.GetLineText(0), "Lorient");
    EXPECT_STREQ(panel.GetLineText(1), "Allied Naval base");
    EXPECT_FALSE(panel.IsLineShown(2));
    EXPECT_STREQ(panel.GetLineText(3), "Position");
    EXPECT_NE(std::string(panel.GetLineText(4)), "");
    EXPECT_FALSE(panel.IsLineShown(5));

    ShellIcon sunk(ShellIcon::KIND_HISTORY, 2, "Empire Heron", ShellIcon::SIDE_ALLIED, -20.0f, 55.0f);
    sunk.m_uTypeCode = UNIT_TYPE_MERCHANT;
    sunk.m_nHistoryNumber = 4;
    panel.ShowMapIcon(&sunk);
    EXPECT_STREQ(panel.GetLineText(1), "Allied Merchant");
    EXPECT_STREQ(panel.GetLineText(2), "Sunk on patrol 4");
    EXPECT_STREQ(panel.GetLineText(4), "Position");

    ShellIcon boat(ShellIcon::KIND_UNIT, 2, "U-431", ShellIcon::SIDE_AXIS, -20.0f, 55.0f);
    boat.m_uTypeCode = UNIT_CAT_SUBMARINE;
    panel.ShowMapIcon(&boat);
    EXPECT_STREQ(panel.GetLineText(1), "Axis Submarine");
    panel.Close();
}

TEST_F(ScenarioMapScreens, BoatOfTheMissionTurnsAndWearsTheChosenInsignia)
{
    StartSingleMissions();
    std::snprintf(m_app->m_sInsignia, sizeof m_app->m_sInsignia, "%s", "NoSuchBadge");
    auto* boat = Open<CClipSub>("ScenarioSub", WEATHER_WEST);
    ASSERT_NE(boat, nullptr);
    ASSERT_GE(boat->m_InsigniaList.GetCount(), 8);
    EXPECT_GE(boat->m_InsigniaList.Find(UString("2Roriz")), 0);
    // An insignia not in the list: the first is chosen and becomes current.
    EXPECT_EQ(boat->m_nInsignia, 0);
    EXPECT_STREQ(m_app->m_sInsignia, boat->m_InsigniaList.GetString(0));
    // Backwards from the first is the last, forwards from the last the first.
    boat->NextInsignia(true);
    const int32_t last = boat->m_InsigniaList.GetCount() - 1;
    EXPECT_EQ(boat->m_nInsignia, last);
    EXPECT_STREQ(m_app->m_sInsignia, boat->m_InsigniaList.GetString(last));
    boat->DoControlActuate(CClipSub::ID_INSIGNIA);
    EXPECT_EQ(boat->m_nInsignia, 0);

    // The boat of the mission: its model, its name over its class's text.
    EXPECT_STREQ(boat->ModelName(), "TypeVIIC");
    ASSERT_NE(boat->Boat(), nullptr);
    EXPECT_GT(boat->m_fBoatSize, 60.0f);
    EXPECT_LT(boat->m_fBoatSize, 120.0f);
    EXPECT_FLOAT_EQ(boat->m_pTrackBall->m_fDistance, boat->m_fBoatSize);
    EXPECT_FLOAT_EQ(boat->m_aCameraPos[2], -boat->m_fBoatSize);
    auto* text = dynamic_cast<IListBox*>(boat->FindControl(CClip::ID_TEXT));
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->GetItemCount(), 1);
    EXPECT_STREQ(text->GetItemText(0, 0), "U-73");

    // The trackball turns the boat and moves the camera.
    boat->m_pTrackBall->m_fYaw = 30.0f / 57.29578f;
    boat->m_pTrackBall->m_fDistance = 150.0f;
    boat->DoControlChange(CClipSub::ID_TRACKBALL);
    EXPECT_EQ(boat->m_nBoatAngle, 30);
    EXPECT_FLOAT_EQ(boat->m_aCameraPos[2], -150.0f);

    // Angles come back into 0..359.
    const struct
    {
        int32_t in, out;
    } angles[] = { { -10, 350 }, { 370, 10 }, { 0, 0 }, { 359, 359 }, { 360, 0 } };
    for (const auto& a : angles) {
        boat->SetBoatAngle(a.in);
        EXPECT_EQ(boat->m_nBoatAngle, a.out) << a.in;
    }
    // The chosen insignia is the texture of the tower's insignia material,
    // the same image the three pictures show, and follows the choice.
    ASSERT_NE(boat->BoatMaterials(), nullptr);
    RMaterial* insignia = boat->BoatMaterials()->GetMaterial("2Roriz");
    ASSERT_NE(insignia, nullptr);
    ASSERT_GT(insignia->m_nStageCnt, 0);
    EXPECT_EQ(insignia->GetTexture(0), boat->m_pInsigFront->GetImage());
    BImage* first = insignia->GetTexture(0);
    boat->NextInsignia(false);
    EXPECT_NE(insignia->GetTexture(0), first);
    EXPECT_EQ(insignia->GetTexture(0), boat->m_pInsigLeft->GetImage());

    // A class that cannot be read leaves the boat shown.
    EXPECT_FALSE(boat->ShowClass("NoSuchClass"));
    EXPECT_STREQ(boat->ModelName(), "TypeVIIC");
}

// In a campaign the boat is the career's: its name from the career over the
// text of its family's class (a Type VIIB in 1940, not the Type VIIC a
// single mission would show).
TEST_F(ScenarioMapScreens, ACampaignShowsTheCareersBoat)
{
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Kretschmer", "atlantic"));
    m_app->m_bCampaign = true;
    UString name, family;
    ASSERT_TRUE(g_pCamDB->GetPlayerBoatName(name, family));
    EXPECT_STREQ(family.GetString(), "VIIB");
    auto* boat = Open<CClipSub>("ScenarioSub", 0);
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->GetMode(), CClip::MODE_CAMPAIGN);
    ASSERT_NE(boat->Boat(), nullptr);
    EXPECT_STREQ(boat->ModelName(), "TypeVIIC") << "the VIIB's unit file borrows the VIIC's model";
    auto* text = dynamic_cast<IListBox*>(boat->FindControl(CClip::ID_TEXT));
    ASSERT_NE(text, nullptr);
    ASSERT_GT(text->GetItemCount(), 1);
    EXPECT_STREQ(text->GetItemText(0, 0), name.GetString());
    bool classText = false;
    for (int32_t i = 1; i < text->GetItemCount(); ++i)
        classText = classText || std::strstr(text->GetItemText(i, 0), "753 t") != nullptr;
    EXPECT_TRUE(classText) << "the description is the Type VIIB's";
}

// A saved random patrol names no scenario of the list: the area and boat
// screens have nothing to show and give way to the briefing.
TEST_F(ScenarioMapScreens, ASavedRandomPatrolSendsThePlayerToTheBriefing)
{
    Start("-m");
    std::filesystem::create_directories(UserFile("Save/Games"));
    std::string bytes(512, '\0');
    std::memcpy(&bytes[128], "Random.sdf", 10);
    std::ofstream(UserFile("Save/Games/Patrol.gam"), std::ios::binary) << bytes;
    for (const char* screen : { "ScenarioArea", "ScenarioSub" }) {
        ASSERT_TRUE(m_app->SetScreenByName("ScenarioOld", nullptr));
        ASSERT_TRUE(m_app->SetScreenByName(screen, nullptr)) << screen;
        EXPECT_EQ(dynamic_cast<CClip*>(m_app->GetScreen())->GetMode(), CClip::MODE_SAVED);
        Deliver();
        auto* now = dynamic_cast<CClip*>(m_app->GetScreen());
        ASSERT_NE(now, nullptr) << screen;
        EXPECT_EQ(dynamic_cast<CClipArea*>(now), nullptr) << screen;
        EXPECT_EQ(dynamic_cast<CClipSub*>(now), nullptr) << screen;
        EXPECT_TRUE(now->m_bBlankPicture) << screen;
    }
}

// The ships a career sank stand on the chart where they went down, by the
// side their flags give; a position the career file cannot mean is left off.
TEST_F(ScenarioMapScreens, TheCareersSunkShipsStandWhereTheyWentDown)
{
    StartSingleMissions();
    auto* area = Open<CClipArea>("ScenarioArea", WEATHER_WEST);
    ASSERT_NE(area, nullptr);
    CCamDatabase db;
    CCamDatabase* saved = g_pCamDB;
    g_pCamDB = &db;
    const auto status = [](const char* name, int16_t flags, float lon, float lat) {
        CCamUnitStatus unit;
        unit.m_nFlags = flags;
        unit.m_nValueB = static_cast<int32_t>(UNIT_TYPE_MERCHANT);
        std::snprintf(unit.m_szName, sizeof unit.m_szName, "%s", name);
        std::memcpy(&unit.m_aPosition[0], &lon, 4);
        std::memcpy(&unit.m_aPosition[1], &lat, 4);
        return unit;
    };
    db.m_aHistory.resize(2);
    db.m_aHistory[0].m_nScenario = 0;
    db.m_aHistory[1].m_nScenario = 1;
    db.m_aHistory[0].m_aUnits
        = { status("Allied", 1, -20.0f, 55.0f), status("Damaged only", 0, -21.0f, 55.0f) };
    db.m_aHistory[1].m_aUnits
        = { status("Axis", 1 | 4, -15.0f, 50.0f), status("Neutral", 1 | 8, -16.0f, 50.0f),
              status("Nowhere", 1, std::numeric_limits<float>::quiet_NaN(), 50.0f) };
    area->m_pMap->AddHistoryIcons();
    g_pCamDB = saved;

    std::vector<std::pair<std::string, int32_t>> shown;
    for (ShellIcon* i = area->m_pMap->GetChain(ShellIcon::KIND_HISTORY); i != nullptr; i = i->GetNextIcon()) {
        shown.emplace_back(i->m_sName.GetString(), i->m_nSide);
        EXPECT_EQ(i->GetImage(), 0);
    }
    const std::vector<std::pair<std::string, int32_t>> expected = { { "Allied", ShellIcon::SIDE_ALLIED },
        { "Axis", ShellIcon::SIDE_AXIS }, { "Neutral", ShellIcon::SIDE_NEUTRAL } };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(area->m_pMap->GetChain(ShellIcon::KIND_HISTORY)->GetNextIcon()->m_nHistoryNumber, 2);
}

// The chart panel beside a clicked icon of the patrol area: right of it,
// or left of it where the right would run off the screen; a little above
// it, held below the top and above the bottom of screens of both heights.
// However placed, the panel (136 by 144) stays on the screen and off the
// icon.
TEST(PatrolArea, ThePanelStandsBesideTheIconOnEveryScreen)
{
    constexpr int32_t PANEL_W = 136, PANEL_H = 144;
    const struct
    {
        int32_t width, height;
        int32_t left, top; // of the 26 x 26 icon
        int32_t x, y;
        const char* where;
    } cases[] = {
        { 800, 600, 300, 300, 334, 244, "open chart" },
        { 800, 600, 630, 300, 664, 244, "right edge just fits" },
        { 800, 600, 631, 300, 487, 244, "one more and it goes left" },
        { 800, 600, 760, 300, 616, 244, "at the right edge" },
        { 800, 600, 300, 56, 334, 0, "at the top, just" },
        { 800, 600, 300, 55, 334, 8, "above the top" },
        { 800, 600, 300, 0, 334, 8, "in the top corner" },
        { 800, 600, 300, 512, 334, 456, "the bottom, just" },
        { 800, 600, 300, 513, 334, 448, "below the bottom limit" },
        { 800, 600, 760, 574, 616, 448, "bottom right corner" },
        { 1024, 768, 300, 300, 334, 244, "open chart" },
        { 1024, 768, 854, 300, 888, 244, "right edge just fits" },
        { 1024, 768, 855, 300, 711, 244, "one more and it goes left" },
        { 1024, 768, 300, 680, 334, 624, "the bottom, just" },
        { 1024, 768, 300, 681, 334, 616, "below the bottom limit" },
        { 1024, 768, 300, 513, 334, 457, "where 600 lines would move it" },
        { 640, 480, 300, 393, 334, 328, "a 480-line screen" },
    };
    for (const auto& c : cases) {
        const URect icon = { c.left, c.top, c.left + 26, c.top + 26 };
        const UPoint at = CSelectArea::PanelPlace(icon, c.width, c.height);
        EXPECT_EQ(at.x, c.x) << c.where << " at " << c.width;
        EXPECT_EQ(at.y, c.y) << c.where << " at " << c.width;
        EXPECT_GE(at.x, 0) << c.where;
        EXPECT_GE(at.y, 0) << c.where;
        EXPECT_LE(at.x + PANEL_W, c.width) << c.where;
        EXPECT_LE(at.y + PANEL_H, c.height) << c.where;
        EXPECT_TRUE(at.x + PANEL_W <= icon.left || at.x >= icon.right) << c.where << ": over the icon";
    }
}

// The patrol area of a career: a click on a sunk ship or a base tells what
// it is in the panel beside it, a click elsewhere hides the panel; the chart
// window waits hidden with its frame over the screen and its thumbnail
// bound to the chart, the map in the display mode the front end keeps.
TEST_F(ScenarioMapScreens, PatrolAreaTellsWhatTheClickedIconIs)
{
    CShellChartWindow::ResetStatics();
    CShellChartWindow::SetDisplayMode(1);
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Prien", "atlantic"));
    m_app->m_bCampaign = true;
    CCamUnitStatus sunk;
    sunk.m_nFlags = 1;
    sunk.m_nValueB = static_cast<int32_t>(UNIT_TYPE_MERCHANT);
    std::snprintf(sunk.m_szName, sizeof sunk.m_szName, "%s", "Harlesden");
    const float lon = 7.9f, lat = 53.9f;
    std::memcpy(&sunk.m_aPosition[0], &lon, 4);
    std::memcpy(&sunk.m_aPosition[1], &lat, 4);
    g_pCamDB->m_aHistory[0].m_aUnits.push_back(sunk);
    UString title;
    ASSERT_TRUE(g_pCamDB->ReadScenarioTitle(0, title));
    ASSERT_STRNE(title.GetString(), "");

    ASSERT_TRUE(m_app->SetScreenByName("SelectArea", nullptr));
    auto* area = dynamic_cast<CSelectArea*>(m_app->GetScreen());
    ASSERT_NE(area, nullptr);
    CMapControl* map = area->m_pMap;
    ASSERT_NE(map, nullptr);
    CChartInfo* panel = area->GetInfoPanel();
    CShellChartWindow* window = area->GetChartWindow();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(panel->m_bVisible) << "nothing clicked yet";
    EXPECT_FALSE(window->m_bVisible);
    EXPECT_EQ(area->FindControl(CSelectArea::ID_BACK)->GetState(), 0);

    // The window: its frame one pass over the sea chart's, the thumbnail on
    // this chart and the chart on the thumbnail, the kept display mode.
    EXPECT_EQ(window->GetFramePass(), CShellChartWindow::SHELL_FRAME_PASS);
    ASSERT_NE(window->m_pPrim, nullptr);
    EXPECT_EQ(window->m_pPrim->GetPriority(), 5);
    ASSERT_NE(window->m_pThumbnail, nullptr);
    EXPECT_EQ(window->m_pThumbnail->m_pChart, map);
    EXPECT_EQ(map->m_pThumbnail, window->m_pThumbnail);
    EXPECT_EQ(window->m_pThumbnail->m_nPriority + 1, window->GetFramePass()) << "the indicator's pass";
    EXPECT_EQ(map->GetDisplayMode(), 1);

    // A sunk ship, clicked on the chart.
    ShellIcon* ship = map->GetChain(ShellIcon::KIND_HISTORY);
    ASSERT_NE(ship, nullptr);
    map->Refresh();
    URect icon;
    ship->GetBounds(icon);
    map->DoLButtonDown(ship, UPoint { icon.left + 12, icon.top + 12 }, false, false);
    ASSERT_TRUE(panel->m_bVisible);
    const int32_t width = g_pEngine != nullptr && g_pEngine->m_nWidth > 0 ? g_pEngine->m_nWidth : 800;
    const int32_t height = g_pEngine != nullptr && g_pEngine->m_nHeight > 0 ? g_pEngine->m_nHeight : 600;
    const UPoint at = CSelectArea::PanelPlace(icon, width, height);
    EXPECT_EQ(panel->m_rBounds.left, at.x);
    EXPECT_EQ(panel->m_rBounds.top, at.y);
    const std::vector<std::string> shipLines
        = { "Harlesden", "Allied Merchant", "Sunk on patrol 1", "", "Position", "*", "", "Mission" };
    for (size_t i = 0; i < shipLines.size(); ++i) {
        const bool shown = !shipLines[i].empty();
        EXPECT_EQ(panel->IsLineShown(static_cast<int32_t>(i)), shown) << "line " << i;
        if (shown && shipLines[i] != "*") {
            EXPECT_STREQ(panel->GetLineText(static_cast<int32_t>(i)), shipLines[i].c_str()) << "line " << i;
        }
    }
    EXPECT_NE(std::strchr(panel->GetLineText(5), 'N'), nullptr) << panel->GetLineText(5);
    // The mission's title, whole, on the lines that are left: wider than
    // the panel, it runs on rather than being cut.
    std::string shownTitle;
    for (int32_t i = 8; i < CHART_INFO_TEXT_CNT - 1 && panel->IsLineShown(i); ++i)
        shownTitle += (shownTitle.empty() ? "" : " ") + std::string(panel->GetLineText(i));
    EXPECT_EQ(shownTitle, title.GetString());
    EXPECT_FALSE(panel->IsLineShown(CHART_INFO_TEXT_CNT - 1)) << "the panel's last line";

    // An allied base: the base's type text under the allied format, no
    // patrol and no mission.
    ShellIcon* base = Base(map, "Liverpool");
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->m_nSide, ShellIcon::SIDE_ALLIED);
    area->DoMessage(
        reinterpret_cast<intptr_t>(map), CSelectArea::MSG_ICON_PRESSED, reinterpret_cast<intptr_t>(base), 0);
    EXPECT_TRUE(panel->m_bVisible);
    EXPECT_STREQ(panel->GetLineText(0), "Liverpool");
    EXPECT_STREQ(panel->GetLineText(1), "Allied Naval base");
    EXPECT_FALSE(panel->IsLineShown(2));
    EXPECT_STREQ(panel->GetLineText(3), "Position");
    for (int32_t i = 5; i < CHART_INFO_TEXT_CNT; ++i)
        EXPECT_FALSE(panel->IsLineShown(i)) << "line " << i;

    // A click beside the icons hides the panel.
    map->DoLButtonDown(
        nullptr, UPoint { map->GetChartRect().left + 5, map->GetChartRect().top + 5 }, false, false);
    EXPECT_FALSE(panel->m_bVisible);

    // The window shown over the Atlantic: the thumbnail finds its picture
    // and frames the chart's view.
    window->Show(true);
    area->m_dCentreLon = -15.0;
    area->m_dCentreLat = 50.0;
    area->DoMessage(0, CSelectArea::MSG_CENTRE, 0, 0);
    ASSERT_NE(window->m_pThumbnail->GetCurrentArea(), nullptr);
    EXPECT_STREQ(window->m_pThumbnail->GetCurrentArea()->szImage, "ThumbFine");
    EXPECT_TRUE(window->m_pThumbnail->IsIndicatorVisible());
    const URect& thumb = window->m_pThumbnail->GetThumbRect();
    const UPoint mark = window->m_pThumbnail->GetIndicatorCentre();
    EXPECT_GT(mark.x, thumb.left);
    EXPECT_LT(mark.x, thumb.right);
    window->DoUpdate();

    // Leaving and coming back: the window opens where it was, the map
    // keeps the display mode.
    const UPoint place = { window->m_rBounds.left, window->m_rBounds.top };
    ASSERT_TRUE(m_app->SetScreenByName("SetupMission", nullptr));
    ASSERT_TRUE(m_app->SetScreenByName("SelectArea", nullptr));
    area = dynamic_cast<CSelectArea*>(m_app->GetScreen());
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->GetChartWindow(), nullptr);
    EXPECT_EQ(area->GetChartWindow()->m_rBounds.left, place.x);
    EXPECT_EQ(area->GetChartWindow()->m_rBounds.top, place.y);
    EXPECT_EQ(area->m_pMap->GetDisplayMode(), 1);

    // Esc reaches the screen under its panels: back to the set-up.
    ASSERT_NE(g_pTopHandler, nullptr);
    EXPECT_NE(g_pTopHandler, area) << "the panels stand over the screen";
    g_pTopHandler->DoKeyDown(KEY_ESC, false, false);
    g_pTopHandler->DoKeyUp(KEY_ESC, false, false);
    Deliver();
    EXPECT_EQ(dynamic_cast<CSelectArea*>(m_app->GetScreen()), nullptr);
    CShellChartWindow::ResetStatics();
}
