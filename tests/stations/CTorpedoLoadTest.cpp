// ctest-resource-lock: game-data
// The torpedo room on the bundled mission's Type VIIC: the tube rows, the
// racks and deck containers, the transfers with their cumulative minutes,
// the settings controls and their limits, and the two pages.
#include <gtest/gtest.h>

#include <string>

#include "stations/CTorpedoLoad.h"
#include "support/TorpedoStations.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "world/SObject.h"

namespace {

class TorpedoRoom : public kvtest::TorpedoStationTest
{
protected:
    CTorpedoLoad& Room() { return Open<CTorpedoLoad>(); }
    static std::string TextOf(IDialog& dialog, int32_t id)
    {
        auto* text = dynamic_cast<ITxtOvly*>(dialog.FindOverlay(id));
        return text != nullptr ? text->GetText() : "<none>";
    }
    static void Press(IDialog& dialog, int32_t id, int32_t state)
    {
        IControl* control = dialog.FindControl(id);
        ASSERT_NE(nullptr, control) << id;
        control->SetStateQuietly(state);
        dialog.DoControlActuate(id);
    }
    static int32_t Stored(const CSubControl& boat, int32_t room)
    {
        int32_t n = 0;
        const CSubControl::SStockList& list = boat.GetStockList(room);
        for (int32_t i = 0; i < list.nCnt; ++i)
            n += list.aEntries[i].nCount;
        return n;
    }
    void Queue(int32_t room, int32_t kind, float minutes)
    {
        CSubControl::STransfer& t = Boat().m_aTransfers[Boat().m_nTransfers++];
        t.nRoom = room;
        t.nKind = kind;
        t.fTimeLeft = minutes * 60.0f;
    }
};

// Page 1: a row per tube with its state and torpedo; the sixth row is
// empty on a boat of five tubes; a state beyond the string list shows
// nothing.
TEST_F(TorpedoRoom, TubeRowsShowStateAndTorpedo)
{
    CTorpedoLoad& room = Room();
    ASSERT_EQ(5, Boat().GetTubeCount());
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(room.Text(CTorpedoLoad::STR_STATE + Boat().GetTubeState(i)),
            TextOf(room, CTorpedoLoad::ID_TUBE_STATE + i))
            << i;
        EXPECT_EQ(room.Text(CTorpedoLoad::STR_TYPE + Boat().GetTubeTorpedoKind(i)),
            TextOf(room, CTorpedoLoad::ID_TUBE_TYPE + i))
            << i;
        EXPECT_EQ("  0", TextOf(room, CTorpedoLoad::ID_TUBE_MINUTES + i)) << "loaded: nothing to wait for";
    }
    EXPECT_EQ("Loaded", TextOf(room, CTorpedoLoad::ID_TUBE_STATE));
    EXPECT_EQ("", TextOf(room, CTorpedoLoad::ID_TUBE_STATE + 5));
    EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_TUBE_BUTTON + 5)->IsShown());
    for (int32_t id :
        { CTorpedoLoad::ID_TUBE_STATE, CTorpedoLoad::ID_TUBE_TYPE, CTorpedoLoad::ID_TUBE_MINUTES })
        EXPECT_FALSE(room.FindOverlay(id + 5)->IsVisible()) << "the sixth row is hidden: " << id;
    EXPECT_STREQ("", room.Text(20));
    EXPECT_STREQ("", room.Text(-1));
}

// Three transfers of 12, 13 and 14 minutes wait for each other: the list
// shows 12, 25 and 39, after the torpedoes stored in that room.
TEST_F(TorpedoRoom, TransfersShowCumulativeMinutes)
{
    CTorpedoLoad& room = Room();
    // The forward racks emptied by reloads, so that the transfers have room.
    Boat().m_aStock[0].nCnt = 0;
    Queue(CSubControl::ROOM_FORWARD, 1, 12.0f);
    Queue(CSubControl::ROOM_AFT, 1, 13.0f);
    Queue(CSubControl::ROOM_FORWARD, 2, 14.0f);
    Press(room, CTorpedoLoad::ID_PAGE2, 1);
    ASSERT_EQ(2, room.m_nPage);
    EXPECT_TRUE(room.m_pLbIntStoresFwd->IsShown());
    EXPECT_FALSE(room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE)->IsVisible());

    const int32_t forward = Stored(Boat(), CSubControl::ROOM_FORWARD);
    IListBox& list = *room.m_pLbIntStoresFwd;
    ASSERT_GE(list.GetRowCount(), forward + 2);
    EXPECT_STREQ(room.Text(CTorpedoLoad::STR_TRANSFER), list.GetItemText(forward, 0));
    EXPECT_STREQ(" 12", list.GetItemText(forward, 2));
    EXPECT_STREQ(" 39", list.GetItemText(forward + 1, 2));
    EXPECT_STREQ(room.Text(CTorpedoLoad::STR_TYPE + 2), list.GetItemText(forward + 1, 1));
    const int32_t aft = Stored(Boat(), CSubControl::ROOM_AFT);
    IListBox& aftList = *room.m_pLbIntStoresAft;
    ASSERT_GT(aftList.GetRowCount(), aft);
    EXPECT_STREQ(" 25", aftList.GetItemText(aft, 2));
    // The places left are free.
    ASSERT_GT(list.GetRowCount(), forward + 2);
    EXPECT_STREQ(room.Text(CTorpedoLoad::STR_FREE), list.GetItemText(forward + 2, 0));
}

// Picking a transfer row enables cancel; cancelling takes that transfer
// out of the queue and clears the choice.
TEST_F(TorpedoRoom, SelectedTransferCanBeCancelled)
{
    CTorpedoLoad& room = Room();
    Queue(CSubControl::ROOM_FORWARD, 1, 12.0f);
    Queue(CSubControl::ROOM_FORWARD, 2, 13.0f);
    Press(room, CTorpedoLoad::ID_PAGE2, 1);
    const int32_t forward = Stored(Boat(), CSubControl::ROOM_FORWARD);

    room.DoControlState(CTorpedoLoad::ID_LIST_FWD, 0);
    EXPECT_EQ(-1, room.m_nSelectedTransfer) << "a stored torpedo is no transfer";
    EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_CANCEL)->IsEnabled());

    room.DoControlState(CTorpedoLoad::ID_LIST_FWD, forward + 1);
    EXPECT_EQ(1, room.m_nSelectedTransfer);
    EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_CANCEL)->IsEnabled());
    room.DoControlActuate(CTorpedoLoad::ID_CANCEL);
    ASSERT_EQ(1, Boat().GetTransferCount());
    EXPECT_EQ(1, Boat().m_aTransfers[0].nKind);
    EXPECT_EQ(-1, room.m_nSelectedTransfer);
    EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_CANCEL)->IsEnabled());
}

// The deck containers: a transfer is queued only surfaced; submerged, the
// transfer buttons are out of use.
TEST_F(TorpedoRoom, TransfersFromTheDeckOnlySurfaced)
{
    ASSERT_NE(nullptr, Boat().GetExternalStore()) << "the Type VIIC carries deck containers";
    CTorpedoLoad& room = Room();
    Press(room, CTorpedoLoad::ID_PAGE2, 1);
    ASSERT_GT(room.m_nExternalTypes, 0);
    const int32_t kind = room.m_anExternalTypes[0];
    EXPECT_EQ(room.Text(CTorpedoLoad::STR_TYPE + kind), TextOf(room, CTorpedoLoad::ID_EXT_TYPE));
    EXPECT_EQ(std::to_string(Boat().GetExternalCount(kind)), TextOf(room, CTorpedoLoad::ID_EXT_COUNT));

    m_boat->GetPhysicsObject()->SetFlags(OBJ_FLAG_SURFACED);
    room.DoUpdate();
    const bool space = Boat().GetRoomSpace(CSubControl::ROOM_FORWARD) > 0;
    EXPECT_EQ(space, room.FindControl(CTorpedoLoad::ID_TO_FWD)->IsEnabled());
    if (space) {
        const int32_t before = Boat().GetTransferCount();
        room.DoControlActuate(CTorpedoLoad::ID_TO_FWD);
        EXPECT_EQ(before + 1, Boat().GetTransferCount());
    }
    m_boat->GetPhysicsObject()->ClearFlags(OBJ_FLAG_SURFACED);
    room.DoUpdate();
    for (int32_t k = 0; k < CTorpedoLoad::EXTERNAL_SLOTS; ++k) {
        EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_TO_FWD + k)->IsEnabled()) << k;
        EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_TO_AFT + k)->IsEnabled()) << k;
    }
    // Back to page 1: the tube rows again, the store lists gone.
    Press(room, CTorpedoLoad::ID_PAGE1, 1);
    EXPECT_FALSE(room.m_pLbIntStoresFwd->IsShown());
    EXPECT_TRUE(room.FindOverlay(CTorpedoLoad::ID_TUBE_STATE)->IsVisible());
    EXPECT_FALSE(room.FindOverlay(CTorpedoLoad::ID_EXTERNAL_PANEL)->IsVisible());
}

// The settings in the player's hands: the depth dial keeps out of its dead
// band and sets the depth; a run range beyond the torpedo's reach at its
// speed is cut and the dial snaps back.
TEST_F(TorpedoRoom, SettingsKeepToTheirLimits)
{
    CTorpedoLoad& room = Room();
    Press(room, CTorpedoLoad::ID_AUTO_SETTINGS, 1);
    EXPECT_FALSE(Boat().IsAutoTdcSetup());
    EXPECT_TRUE(room.m_pDepthSelect->IsEnabled());

    Press(room, CTorpedoLoad::ID_DEPTH, -30);
    EXPECT_EQ(0, room.m_pDepthSelect->GetState());
    EXPECT_EQ(0.0f, Boat().GetTubeDepth(Boat().GetSelectedTube()));
    Press(room, CTorpedoLoad::ID_DEPTH, -100);
    EXPECT_EQ(-172, room.m_pDepthSelect->GetState());
    Press(room, CTorpedoLoad::ID_DEPTH, 120);
    EXPECT_NEAR(CTorpedoLoad::DepthDialToMetres(120), Boat().GetTubeDepth(Boat().GetSelectedTube()), 1e-4f);

    const int32_t tube = Boat().GetSelectedTube();
    Press(room, CTorpedoLoad::ID_RUN_RANGE, 331);
    const float range = Boat().GetTubeRunRange(tube);
    EXPECT_LT(range, 12500.0f) << "cut to what the torpedo runs at its speed";
    EXPECT_EQ(CTorpedoLoad::RunRangeToDial(range), room.m_pRunRange->GetState());

    // The crew's settings again: the controls are theirs.
    Press(room, CTorpedoLoad::ID_AUTO_SETTINGS, 0);
    EXPECT_TRUE(Boat().IsAutoTdcSetup());
    EXPECT_FALSE(room.m_pDepthSelect->IsEnabled());
}

// The tube buttons select the tube; choosing a rack entry makes it the
// kind loaded next; an empty tube's settings cannot be set.
TEST_F(TorpedoRoom, TubeButtonsAndTheKindToLoad)
{
    CTorpedoLoad& room = Room();
    Press(room, CTorpedoLoad::ID_TUBE_BUTTON + 2, 1);
    EXPECT_EQ(2, Boat().GetSelectedTube());
    EXPECT_EQ(2, room.m_nTubeShown);
    const CSubControl::SStockList& racks = Boat().GetStockList(CSubControl::ROOM_FORWARD);
    ASSERT_GT(racks.nCnt, 0);
    const int32_t entry = racks.nCnt - 1 < 3 ? racks.nCnt - 1 : 3;
    Press(room, CTorpedoLoad::ID_FWD_CHOICE + entry, 1);
    EXPECT_EQ(racks.aEntries[entry].nKind, Boat().GetTubeReloadKind(2));
    // The stern tube takes its torpedoes from the aft room only.
    const int32_t stern = Boat().GetFirstAftTube();
    ASSERT_GE(stern, 0);
    Press(room, CTorpedoLoad::ID_TUBE_BUTTON + stern, 1);
    EXPECT_FALSE(room.FindControl(CTorpedoLoad::ID_FWD_CHOICE)->IsEnabled());
    EXPECT_TRUE(room.FindControl(CTorpedoLoad::ID_AFT_CHOICE)->IsEnabled());
    // A tube selected elsewhere is shown here.
    room.DoMessage(0, SUB_MSG_TUBE_SELECTED, 1, 0);
    EXPECT_EQ(1, room.m_nTubeShown);
    EXPECT_EQ(1, room.FindControl(CTorpedoLoad::ID_TUBE_BUTTON + 1)->GetState());
}

} // namespace
