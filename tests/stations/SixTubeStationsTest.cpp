// ctest-resource-lock: game-data
// The torpedo director, its side panel and the torpedo room on a Type IXC
// in the bundled convoy mission: four bow tubes and two stern tubes, each
// with its ready light, its place on the tube selectors and its row in the
// torpedo room; the stern tubes load from the stern room's own racks.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sim/station/CSlidingPanel.h"
#include "stations/CSlidingTDC.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "support/TorpedoStations.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "ui/IClickMenu.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "world/SObject.h"

namespace {

constexpr int32_t FORWARD = CSubControl::ROOM_FORWARD;
constexpr int32_t AFT = CSubControl::ROOM_AFT;

class SixTubes : public kvtest::TorpedoStationTest
{
protected:
    SixTubes()
    {
        m_pBoatFile = "TypeIXC";
        m_pBoatClass = "Type IXC";
    }
    static void Press(IDialog& dialog, int32_t id, int32_t state)
    {
        IControl* control = dialog.FindControl(id);
        ASSERT_NE(nullptr, control) << id;
        control->SetStateQuietly(state);
        dialog.DoControlActuate(id);
    }
    static std::string TextOf(IDialog& dialog, int32_t id)
    {
        auto* text = dynamic_cast<ITxtOvly*>(dialog.FindOverlay(id));
        return text != nullptr ? text->GetText() : "<none>";
    }
    int32_t Stored(int32_t room) const
    {
        int32_t n = 0;
        const CSubControl::SStockList& list = g_pSubControl->GetStockList(room);
        for (int32_t i = 0; i < list.nCnt; ++i)
            n += list.aEntries[i].nCount;
        return n;
    }
    SGunStateCell& Gun(int32_t tube)
    {
        const CSubControl::STube& t = Boat().m_aTubes[tube];
        return t.pWeapon->m_aGunStateCells[(size_t)t.nGun];
    }
    std::string Loaded(int32_t tube)
    {
        const SProjectile* torpedo = Gun(tube).m_pLoaded;
        return torpedo != nullptr ? torpedo->GetName() : "";
    }
    // The tube's torpedo has left: the tube empty, its set one ready tube
    // short, as after a shot.
    void Emptied(int32_t tube)
    {
        SGunStateCell& g = Gun(tube);
        if (g.m_fLoad >= 1.0f)
            --Boat().m_aTubes[tube].pWeapon->m_nReadyGuns;
        g.m_fLoad = 0.0f;
        g.m_nRounds = 0;
    }
    // The light of each tube against the colour its state asks for.
    static void ExpectLights(IImgOvly* const lights[6], const URect* want[6])
    {
        for (int32_t i = 0; i < 6; ++i) {
            URect uv;
            lights[i]->GetUVPixels(uv);
            EXPECT_EQ(kvtest::RectText(*want[i]), kvtest::RectText(uv)) << "tube " << i + 1;
            EXPECT_TRUE(lights[i]->IsVisible()) << "tube " << i + 1;
        }
    }
};

// The boat control makes six tubes of the boat's two tube sets, bow tubes
// first: tubes 1-4 the bow set's four, 5 and 6 the stern set's two. Each
// room has its racks, and the deck containers are the third store; in
// October 1943 the stern tubes carry the T5. Twenty-two torpedoes in all.
TEST_F(SixTubes, TheBoatHasFourBowAndTwoSternTubes)
{
    CSubControl& boat = Boat();
    ASSERT_EQ(6, boat.GetTubeCount());
    EXPECT_EQ(4, boat.GetFirstAftTube());
    SWeapon* bow = boat.GetTubeWeapon(0);
    SWeapon* stern = boat.GetTubeWeapon(4);
    ASSERT_NE(nullptr, bow);
    ASSERT_NE(nullptr, stern);
    EXPECT_NE(bow, stern);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(i >= 4, boat.IsAftTube(i)) << i;
        EXPECT_EQ(i < 4 ? bow : stern, boat.GetTubeWeapon(i)) << i;
        EXPECT_EQ(i < 4 ? i : i - 4, boat.m_aTubes[i].nGun) << i;
        EXPECT_EQ(CSubControl::TUBE_LOADED, boat.GetTubeState(i)) << i;
        EXPECT_EQ(i < 4 ? "G7e" : "T5", Loaded(i)) << i;
    }
    ASSERT_NE(nullptr, boat.GetRoomStore(FORWARD));
    ASSERT_NE(nullptr, boat.GetRoomStore(AFT));
    EXPECT_NE(boat.GetRoomStore(FORWARD), boat.GetRoomStore(AFT)) << "each room its own racks";
    ASSERT_NE(nullptr, boat.GetExternalStore());
    EXPECT_EQ(6, Stored(FORWARD));
    EXPECT_EQ(2, Stored(AFT));
    int32_t deck = 0;
    for (int32_t kind = 1; kind <= 8; ++kind)
        deck += boat.GetExternalCount(kind);
    EXPECT_EQ(8, deck);
    EXPECT_EQ(22, 6 + Stored(FORWARD) + Stored(AFT) + deck);
}

// The director: a light and a plate for every tube, all six on the
// selector and the six-tube plate. The stern tubes are chosen as the bow
// tubes are, by the selector or from elsewhere, and their lights follow
// their own tubes.
TEST_F(SixTubes, TheDirectorShowsAndSelectsAllSixTubes)
{
    CTorpedo& tdc = Open<CTorpedo>();
    for (int32_t i = 0; i < 6; ++i) {
        IOverlay* plate = tdc.FindOverlay(CTorpedo::ID_TUBE_PANEL + i);
        ASSERT_NE(nullptr, plate);
        EXPECT_TRUE(plate->IsVisible()) << i;
    }
    auto* tubes = dynamic_cast<ITextCycle*>(tdc.m_pTubeSelect);
    ASSERT_NE(nullptr, tubes);
    EXPECT_EQ(6, tubes->GetItems().GetCount());
    ASSERT_TRUE(tdc.m_spTubePicture);
    auto* picture = dynamic_cast<IImgOvly*>(tdc.FindOverlay(CTorpedo::ID_TUBE_PICTURE));
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(tdc.m_spTubePicture.Get(), picture->GetImage()) << "the plate of four bow and two stern tubes";

    Press(tdc, CTorpedo::ID_TUBE_SELECT, 5);
    EXPECT_EQ(5, Boat().GetSelectedTube());
    tdc.DoMessage(0, SUB_MSG_TUBE_SELECTED, 4, 0);
    EXPECT_EQ(4, tdc.m_pTubeSelect->GetState());

    // Tube 5 empty, tube 6 reloading, tube 2 loading too.
    Emptied(4);
    Emptied(5);
    Gun(5).m_uState |= GUN_STATE_LOADING;
    Gun(1).m_uState |= GUN_STATE_LOADING;
    tdc.DoUpdate();
    const CTdcShared::LightUVs& uv = tdc.m_LightUVs;
    const URect* want[6]
        = { &uv.aGreen[0], &uv.aRed[1], &uv.aGreen[2], &uv.aGreen[3], &uv.aClear[4], &uv.aRed[5] };
    ExpectLights(tdc.m_pReadyLights, want);
}

// The side panel over the director: six lights, also after it has been
// hidden and shown again, and the stern tubes on its selector.
TEST_F(SixTubes, TheSidePanelShowsSixLightsAndSelectsTheSternTubes)
{
    Open<CTorpedo>();
    CStation::OpenSlidingPanel(SLIDING_PANEL_TDC, true);
    auto* panel = dynamic_cast<CSlidingTDC*>(CStation::GetSlidingPanel());
    ASSERT_NE(nullptr, panel);
    panel->Show(false);
    panel->Show(true);
    auto* tubes = dynamic_cast<ITextCycle*>(panel->m_pTubeSelect);
    ASSERT_NE(nullptr, tubes);
    EXPECT_EQ(6, tubes->GetItems().GetCount());
    Press(*panel, CSlidingTDC::ID_TUBE_SELECT, 5);
    EXPECT_EQ(5, Boat().GetSelectedTube());

    Emptied(4);
    Gun(4).m_uState |= GUN_STATE_UNLOADING;
    panel->DoUpdate();
    const CTdcShared::LightUVs& uv = panel->m_LightUVs;
    const URect* want[6]
        = { &uv.aGreen[0], &uv.aGreen[1], &uv.aGreen[2], &uv.aGreen[3], &uv.aRed[4], &uv.aGreen[5] };
    ExpectLights(panel->m_pReadyLights, want);
}

// The torpedo room's page 1: six rows, tubes 1-4 under the bow heading and
// 5 and 6 under the stern heading, in their own places (the rows of a boat
// of six bow tubes would move up); the stern racks' kind and count show,
// and a stern tube chooses its reload from them only.
TEST_F(SixTubes, TheTorpedoRoomHasARowForEachTube)
{
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    const std::string loaded = room.Text(CTorpedoLoad::STR_STATE + CSubControl::TUBE_LOADED);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_TUBE_BUTTON + i)->IsShown()) << i;
        EXPECT_EQ(loaded, TextOf(room, CTorpedoLoad::ID_TUBE_STATE + i)) << i;
        EXPECT_EQ(room.Text(CTorpedoLoad::STR_TYPE + Boat().GetTubeTorpedoKind(i)),
            TextOf(room, CTorpedoLoad::ID_TUBE_TYPE + i))
            << i;
        EXPECT_TRUE(room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE + i)->IsVisible()) << i;
    }
    EXPECT_NE(Boat().GetTubeTorpedoKind(0), Boat().GetTubeTorpedoKind(5)) << "G7e forward, T5 aft";
    for (int32_t id : { 50, 51 })
        EXPECT_TRUE(room.FindOverlay(id)->IsVisible()) << "the stern heading " << id;
    URect fifth, sixth, stern;
    room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE + 4)->GetBounds(fifth);
    room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE + 5)->GetBounds(sixth);
    room.FindOverlay(50)->GetBounds(stern);
    EXPECT_GT(fifth.top, stern.top) << "tube 5 under the stern heading";
    EXPECT_GT(sixth.top, fifth.top);

    // The stern racks: after the two T5 in the tubes, two G7e.
    const CSubControl::SStockList& racks = Boat().GetStockList(AFT);
    ASSERT_EQ(1, racks.nCnt);
    EXPECT_EQ(
        room.Text(CTorpedoLoad::STR_TYPE + racks.aEntries[0].nKind), TextOf(room, CTorpedoLoad::ID_AFT_TYPE));
    EXPECT_EQ("2", TextOf(room, CTorpedoLoad::ID_AFT_COUNT));
    EXPECT_TRUE(room.FindOverlay(CTorpedoLoad::ID_AFT_TYPE)->IsVisible());
    EXPECT_FALSE(room.FindOverlay(CTorpedoLoad::ID_AFT_TYPE + 1)->IsVisible());

    Press(room, CTorpedoLoad::ID_TUBE_BUTTON + 5, 1);
    EXPECT_EQ(5, Boat().GetSelectedTube());
    EXPECT_EQ(5, room.m_nTubeShown);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_FWD_CHOICE + k)->IsEnabled()) << k;
    EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_AFT_CHOICE)->IsEnabled());
    EXPECT_EQ(1, room.FindControl(CTorpedoLoad::ID_AFT_CHOICE)->GetState()) << "the kind it loads next";
    EXPECT_EQ(racks.aEntries[0].nKind, Boat().GetTubeReloadKind(5));
    // Back to a bow tube: the bow racks' choices.
    Press(room, CTorpedoLoad::ID_TUBE_BUTTON + 3, 1);
    EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_FWD_CHOICE)->IsEnabled());
    EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_AFT_CHOICE)->IsEnabled());
}

// A boat with six bow tubes and none aft (as the Type XXI was built) has
// her fifth and sixth rows where the stern rows stand, and her reload
// choices lower; the Type IXC's six tubes are counted all forward to show it.
TEST_F(SixTubes, SixBowTubesMoveTheLastTwoRowsAndTheReloadRowsByTheLayoutsOffsets)
{
    const int32_t tubeRows[] = { 64, 65, 74, 75, 84, 85 };
    const int32_t reloadRows[] = { 90, 91, 92, 93, 120, 121, 122, 123 };
    const int32_t tubeButtons[] = { 15, 16 };
    const int32_t reloadButtons[] = { 20, 21, 22, 23 };
    const int32_t staying[] = { 60, 61, 62, 63, 70, 73, 80, 83 };
    struct Tops
    {
        std::map<int32_t, int32_t> overlays, controls;
    };
    const auto read = [&](CTorpedoLoad& room) {
        Tops t;
        URect r;
        for (int32_t id : tubeRows)
            room.FindOverlay(id)->GetBounds(r), t.overlays[id] = r.top;
        for (int32_t id : reloadRows)
            room.FindOverlay(id)->GetBounds(r), t.overlays[id] = r.top;
        for (int32_t id : staying)
            room.FindOverlay(id)->GetBounds(r), t.overlays[id] = r.top;
        for (int32_t id : tubeButtons)
            room.FindControl(id)->GetBounds(r), t.controls[id] = r.top;
        for (int32_t id : reloadButtons)
            room.FindControl(id)->GetBounds(r), t.controls[id] = r.top;
        return t;
    };
    const Tops withStern = read(Open<CTorpedoLoad>());
    CloseStation();

    Boat().m_nFirstAftTube = -1;
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    ASSERT_GT(room.m_nTubeOffset, 0);
    ASSERT_GT(room.m_nReloadOffset, 0);
    const Tops bow = read(room);
    for (int32_t id : tubeRows)
        EXPECT_EQ(withStern.overlays.at(id) + room.m_nTubeOffset, bow.overlays.at(id)) << id;
    for (int32_t id : tubeButtons)
        EXPECT_EQ(withStern.controls.at(id) + room.m_nTubeOffset, bow.controls.at(id)) << id;
    for (int32_t id : reloadRows)
        EXPECT_EQ(withStern.overlays.at(id) + room.m_nReloadOffset, bow.overlays.at(id)) << id;
    for (int32_t id : reloadButtons)
        EXPECT_EQ(withStern.controls.at(id) + room.m_nReloadOffset, bow.controls.at(id)) << id;
    for (int32_t id : staying)
        EXPECT_EQ(withStern.overlays.at(id), bow.overlays.at(id)) << id;
    // No stern room: its heading, racks and choices are gone.
    for (int32_t id : { 50, 51, 52, 53, 54, 94, 95, 124, 125 })
        EXPECT_FALSE(room.FindOverlay(id)->IsVisible()) << id;
    for (int32_t id : { 24, 25 })
        EXPECT_FALSE(room.FindControl(id)->IsShown()) << id;
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_TUBE_BUTTON + i)->IsShown()) << i;
}

// Page 2: each room's list holds its own racks; a torpedo from the deck
// goes to the stern room when that room has a free place.
TEST_F(SixTubes, TheStoresPageListsEachRoom)
{
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    m_boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    Press(room, CTorpedoLoad::ID_PAGE2, 1);
    ASSERT_EQ(2, room.m_nPage);
    const std::string stored = room.Text(CTorpedoLoad::STR_STORED);
    const std::string free = room.Text(CTorpedoLoad::STR_FREE);
    const struct
    {
        IListBox* list;
        int32_t room;
    } lists[] = { { room.m_pLbIntStoresFwd, FORWARD }, { room.m_pLbIntStoresAft, AFT } };
    for (const auto& l : lists) {
        ASSERT_TRUE(l.list->IsShown()) << l.room;
        const int32_t n = Stored(l.room);
        ASSERT_GT(l.list->GetRowCount(), n) << l.room;
        for (int32_t row = 0; row < n; ++row)
            EXPECT_EQ(stored, l.list->GetItemText(row, 0)) << l.room << " " << row;
        EXPECT_EQ(free, l.list->GetItemText(n, 0)) << l.room;
    }
    ASSERT_GT(Boat().GetRoomSpace(AFT), 0);
    EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_TO_AFT)->IsEnabled());
    room.DoControlActuate(CTorpedoLoad::ID_TO_AFT);
    ASSERT_EQ(1, Boat().GetTransferCount());
    EXPECT_EQ(AFT, Boat().m_aTransfers[0].nRoom);
    room.DoUpdate();
    EXPECT_STREQ(room.Text(CTorpedoLoad::STR_TRANSFER), room.m_pLbIntStoresAft->GetItemText(Stored(AFT), 0));
}

// A fired stern tube reloads from the stern room's racks and a fired bow
// tube from the bow room's, each room's crew at its own tube: both are
// loaded after one reload's time, and the rows show the loading and then
// the torpedo.
TEST_F(SixTubes, FiredTubesReloadFromTheirOwnRooms)
{
    CTorpedoLoad& room = Open<CTorpedoLoad>();
    const int32_t forward = Stored(FORWARD);
    const int32_t aft = Stored(AFT);
    for (int32_t tube : { 0, 5 }) {
        Emptied(tube);
        Boat().ReloadTube(Boat().m_aTubes[tube].pWeapon, Boat().m_aTubes[tube].nGun);
    }
    Boat().UpdateTubes();
    EXPECT_EQ(CSubControl::TUBE_LOADING, Boat().GetTubeState(0));
    EXPECT_EQ(CSubControl::TUBE_LOADING, Boat().GetTubeState(5));
    EXPECT_EQ(forward - 1, Stored(FORWARD));
    EXPECT_EQ(aft - 1, Stored(AFT));
    room.DoUpdate();
    EXPECT_EQ(room.Text(CTorpedoLoad::STR_STATE + CSubControl::TUBE_LOADING),
        TextOf(room, CTorpedoLoad::ID_TUBE_STATE + 5));
    EXPECT_NE("  0", TextOf(room, CTorpedoLoad::ID_TUBE_MINUTES + 5)) << "minutes left";

    SWeapon* bow = Boat().GetTubeWeapon(0);
    SWeapon* stern = Boat().GetTubeWeapon(5);
    int seconds = 0;
    for (; seconds < 20000 && !(Gun(0).m_fLoad >= 1.0f && Gun(5).m_fLoad >= 1.0f); ++seconds) {
        bow->UpdateReload(1.0f);
        stern->UpdateReload(1.0f);
    }
    ASSERT_GE(Gun(0).m_fLoad, 1.0f);
    ASSERT_GE(Gun(5).m_fLoad, 1.0f);
    const float reload = 1.0f / ((stern->m_fCrewRating + 1.0f) * 0.5f * stern->m_fGunLoadRate);
    EXPECT_NEAR(reload, static_cast<float>(seconds), 2.0f) << "the two rooms load at the same time";
    Boat().UpdateTubes();
    room.DoUpdate();
    EXPECT_EQ("G7e", Loaded(5)) << "the stern racks' torpedo";
    EXPECT_EQ(CSubControl::TUBE_LOADED, Boat().GetTubeState(5));
    EXPECT_EQ(room.Text(CTorpedoLoad::STR_STATE + CSubControl::TUBE_LOADED),
        TextOf(room, CTorpedoLoad::ID_TUBE_STATE + 5));
    EXPECT_EQ(room.Text(CTorpedoLoad::STR_TYPE + Boat().GetTubeTorpedoKind(5)),
        TextOf(room, CTorpedoLoad::ID_TUBE_TYPE + 5));
    EXPECT_EQ("  0", TextOf(room, CTorpedoLoad::ID_TUBE_MINUTES + 5));
}

} // namespace
