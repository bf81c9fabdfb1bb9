// ctest-resource-lock: game-data
// The radio room over the bundled convoy mission: message texts from their
// files and templates, the two pages, the report buttons and their refusals,
// and the boat's radio traffic arriving while the room is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/msglog/MsgLogTexts.h"
#include "stations/CRadio.h"
#include "support/BundledMission.h"
#include "support/RoomStations.h"
#include "systems/SSystem.h"
#include "ui/IListBox.h"
#include "world/SObject.h"

namespace {

constexpr int32_t SUB_SYSTEM_RADIO = 13;

CRadioMsg* Received(const char* text, const char* name)
{
    auto* m = new CRadioMsg(text, name);
    m->m_nHours = 9;
    m->m_nMinutes = 15;
    return m;
}

TEST(RadioTemplates, ParametersFillThePlacesInOrder)
{
    CRadioMsg m("Orders", "Orders");
    m.AddParameter("Alpha");
    m.AddParameter("12");
    const struct
    {
        const char* text;
        int32_t count;
        const char* filled;
    } cases[] = {
        { "Proceed to %s at %s knots.", 2, "Proceed to Alpha at 12 knots." },
        { "Grid %s, course %s, escort %s.", 2, "Grid Alpha, course 12, escort ." },
        { "100%% fuel for %s", 2, "100% fuel for Alpha" },
        { "No places here", 2, "No places here" },
        { "Without parameters %s and %% stay", 0, "Without parameters %s and %% stay" },
        { "Trailing %", 2, "Trailing %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filled, CRadio::FillTemplate(c.text, m.m_pParams, c.count)) << c.text;

    // A fifth parameter is not used.
    CRadioMsg five("Five", "");
    for (const char* p : { "a", "b", "c", "d", "e" })
        five.AddParameter(p);
    EXPECT_EQ("a b c d ", CRadio::FillTemplate("%s %s %s %s %s", five.m_pParams, five.m_nParamCnt));
}

class RadioRoom : public kvtest::RoomStationTest
{
protected:
    CRadio& Room() { return *static_cast<CRadio*>(m_station); }
    IListBox* List() { return Room().m_pMessageList; }
    IListBox* Box() { return Room().m_pMessageBox; }
    std::string BoxText()
    {
        std::string out;
        for (int32_t i = 0; i < Box()->GetItemCount(); ++i)
            out += std::string(Box()->GetItemText(i, 0)) + "\n";
        return out;
    }
    void Press(int32_t id)
    {
        IControl* control = m_station->FindControl(id);
        ASSERT_NE(nullptr, control) << id;
        m_station->DoControlActuate(id);
    }
    void Toggle(int32_t id, int32_t state)
    {
        IControl* control = m_station->FindControl(id);
        ASSERT_NE(nullptr, control) << id;
        control->SetState(state, false);
        m_station->DoControlActuate(id);
    }
};

TEST_F(RadioRoom, TheReceivedPageListsMessagesAndShowsTheFirstText)
{
    g_radioLog.AddToList(Received("BdU: operate against convoy", "PatrolOrder"), false);
    g_radioLog.AddToList(Received("Lost signal", "NoSuchMessage"), false);
    g_radioLog.AddToList(Received("Bad name", "../Sim"), false);
    Open<CRadio>();
    EXPECT_EQ(0, Room().GetPage());
    ASSERT_EQ(3, List()->GetItemCount());
    EXPECT_STREQ("09:15 BdU: operate against convoy", List()->GetItemText(0, 0));
    EXPECT_TRUE(Box()->IsShown());
    EXPECT_NE(std::string::npos, BoxText().find("HOMEWARD CONVOY")) << BoxText();
    EXPECT_FALSE(m_station->FindControl(33)->IsShown());
    EXPECT_FALSE(m_station->FindOverlay(30)->IsVisible());
    for (int32_t id : { 50, 51, 52 })
        EXPECT_FALSE(m_station->FindOverlay(id)->IsVisible()) << id;

    // A missing file or a name that is no plain file name shows no body:
    // the box keeps what it had.
    const std::string before = BoxText();
    for (int32_t row : { 1, 2, 7 }) {
        m_station->DoControlState(14, row);
        EXPECT_EQ(before, BoxText()) << row;
    }
    std::string text;
    EXPECT_FALSE(CRadio::GetMessageText(1, text));
    EXPECT_FALSE(CRadio::GetMessageText(2, text));
    EXPECT_TRUE(CRadio::GetMessageText(0, text));
}

TEST_F(RadioRoom, TheSentPageShowsTheReportsAndTheRoomKeepsItsPage)
{
    g_radioLog.AddToList(Received("Weather report", ""), true);
    Open<CRadio>();
    PlaceAt(0.0f);
    Press(20);
    EXPECT_EQ(1, Room().GetPage());
    ASSERT_EQ(1, List()->GetItemCount());
    EXPECT_STREQ("09:15 Weather report", List()->GetItemText(0, 0));
    EXPECT_FALSE(Box()->IsShown());
    for (int32_t id : { 32, 33, 36, 37, 39 })
        EXPECT_TRUE(m_station->FindControl(id)->IsShown()) << id;
    for (int32_t id : { 30, 31, 34, 35, 38 })
        EXPECT_TRUE(m_station->FindOverlay(id)->IsVisible()) << id;

    CloseStation();
    EXPECT_EQ(1, g_radioLog.m_nPage);
    Open<CRadio>();
    EXPECT_EQ(1, Room().GetPage());
    EXPECT_EQ(1, m_station->FindControl(20)->GetState());
}

TEST_F(RadioRoom, ReportButtonsQueueOnTheSurfaceAndAreRefusedOtherwise)
{
    Open<CRadio>();
    PlaceAt(0.0f);
    Press(33);
    Press(33);
    Press(37);
    Press(39);
    const CRadioMsg* queued = Boat().GetOutgoingQueue();
    ASSERT_EQ(3, CRadioMsg::Count(queued));
    EXPECT_EQ(CSubControl::REPORT_WEATHER, queued->m_nKind);
    EXPECT_EQ(CSubControl::REPORT_CONTACT, queued->m_pNext->m_nKind);
    EXPECT_EQ(CSubControl::REPORT_REFUEL, queued->m_pNext->m_pNext->m_nKind);
    Toggle(32, 1);
    Toggle(36, 1);
    EXPECT_FLOAT_EQ(14400.0f, Boat().GetReportPeriod(CSubControl::REPORT_WEATHER));
    EXPECT_FLOAT_EQ(3600.0f, Boat().GetReportPeriod(CSubControl::REPORT_CONTACT));
    Toggle(36, 0);
    EXPECT_FLOAT_EQ(0.0f, Boat().GetReportPeriod(CSubControl::REPORT_CONTACT));
    EXPECT_TRUE(Voices().empty());

    // Under water: the second officer's word and nothing queued or changed.
    PlaceAt(40.0f);
    Press(39);
    Press(20);
    Toggle(32, 0);
    EXPECT_EQ(3, CRadioMsg::Count(Boat().GetOutgoingQueue()));
    EXPECT_EQ(0, Room().GetPage());
    EXPECT_FLOAT_EQ(14400.0f, Boat().GetReportPeriod(CSubControl::REPORT_WEATHER));
    EXPECT_EQ(std::vector<int32_t> { SPEAKER_SECOND_OFFICER * 1000 + 39 }, Voices());

    // A damaged set: the engineer's word; its damage stops the automatic
    // reports and the repair brings back those still switched on.
    PlaceAt(0.0f);
    SSystem* radio = Boat().GetSystemObject(SUB_SYSTEM_RADIO);
    ASSERT_NE(nullptr, radio);
    radio->SetCondition(0.05f);
    ASSERT_NE(0, Boat().GetSystemDamage(SUB_SYSTEM_RADIO));
    Press(33);
    EXPECT_EQ(SPEAKER_ENGINEER * 1000 + 29, Voices().back());
    m_station->DoMessage(0, 2010, SUB_SYSTEM_RADIO, 0);
    EXPECT_EQ(0, m_station->FindControl(32)->GetState());
    EXPECT_FLOAT_EQ(0.0f, Boat().GetReportPeriod(CSubControl::REPORT_WEATHER));
    radio->SetCondition(1.0f);
    m_station->FindControl(36)->SetState(1, false);
    m_station->DoMessage(0, 2011, SUB_SYSTEM_RADIO, 0);
    EXPECT_FLOAT_EQ(0.0f, Boat().GetReportPeriod(CSubControl::REPORT_WEATHER));
    EXPECT_FLOAT_EQ(3600.0f, Boat().GetReportPeriod(CSubControl::REPORT_CONTACT));
}

TEST_F(RadioRoom, TrafficArrivingWhileOpenJoinsTheListOfItsPage)
{
    Open<CRadio>();
    PlaceAt(0.0f);
    Boat().QueueIncomingRadio(Received("Convoy sighted", "ConvoySighted"));
    Boat().QueueRadioReport(CSubControl::REPORT_CONTACT);
    // The boat control tells the top handler: here the room itself.
    IHandler* top = g_pTopHandler;
    g_pTopHandler = m_station;
    Boat().ProcessRadioQueues();
    g_pTopHandler = top;
    ASSERT_EQ(1, g_radioLog.m_nReceivedCnt);
    ASSERT_EQ(1, List()->GetItemCount()) << "the sent report is not on the received page";
    EXPECT_EQ(std::string(g_radioLog.m_pReceived->m_szText), List()->GetItemText(0, 0));
    EXPECT_FALSE(BoxText().empty()) << "the only message is shown";

    // With the set damaged nothing joins the list.
    Boat().GetSystemObject(SUB_SYSTEM_RADIO)->SetCondition(0.05f);
    auto* late = Received("Late", "EscortSunk");
    g_radioLog.AddToList(late, false);
    m_station->DoMessage(0, SUB_MSG_RADIO_DELIVERED, reinterpret_cast<intptr_t>(late), 0);
    EXPECT_EQ(1, List()->GetItemCount());
}

// The convoy mission in the game's own world: its radio events reach the
// boat's radio traffic, the radio room and the message strip as they fire.
class MissionRadioTraffic : public RadioRoom
{
protected:
    MissionRadioTraffic() { m_bGameWorld = true; }
    void SetUp() override
    {
        RadioRoom::SetUp();
        if (HasFatalFailure())
            return;
        // The strip at the foot of the stations, with its texts.
        ASSERT_TRUE(m_log.Create(nullptr));
        g_pMsgLog = &m_log;
    }
    void TearDown() override
    {
        g_pMsgLog = nullptr;
        m_log.Close();
        ResetCannedTexts();
        RadioRoom::TearDown();
    }
    CKV2World& World() { return *static_cast<CKV2World*>(m_world); }
    // Frames of the sim at one time, as the program runs them: the world's
    // update, then the station's (which runs the boat's), until the
    // mission's clock has passed a time.
    void PlayUntil(float missionTime, int32_t compression = 1)
    {
        World().SetTimeCompression(compression);
        ASSERT_EQ(compression, World().GetCurrentCompression());
        World().SyncRealTime();
        for (int frames = 0; World().MissionTime() <= missionTime && frames < 3000; ++frames) {
            PClock::Step(1.0 / 30.0);
            World().Update();
            m_station->DoUpdate();
        }
    }
    bool Logged(const char* text) const
    {
        for (int32_t i = 0; i < m_log.GetLines().GetCount(); ++i)
            if (std::string(m_log.GetLines().GetString(i)).find(text) != std::string::npos)
                return true;
        return false;
    }
    CMsgLog m_log;
};

TEST_F(MissionRadioTraffic, BdUsOrderWaitsForTheSurfaceThenReachesTheRoomAndTheStrip)
{
    Open<CRadio>();
    IHandler* top = g_pTopHandler;
    g_pTopHandler = m_station;
    const RadioEvent* order = World().GetFirstRadioEvent();
    while (order != nullptr && order->m_nTrigger != RADIO_TRIGGER_TIME)
        order = order->m_pNext;
    ASSERT_NE(nullptr, order);
    ASSERT_FLOAT_EQ(900.0f, order->m_fTime) << "the order is due at 09:15";

    // The boat waits at periscope depth until a quarter past nine: the
    // order goes out, the boat cannot hear it down there.
    PlaceAt(12.0f);
    PlayUntil(890.0f, 64);
    PlayUntil(901.0f);
    EXPECT_TRUE(order->m_bFired);
    EXPECT_EQ(0, g_radioLog.m_nReceivedCnt);
    ASSERT_NE(nullptr, Boat().GetIncomingQueue());
    EXPECT_STREQ("BdU: operate against convoy", Boat().GetIncomingQueue()->m_szText);
    EXPECT_FALSE(Logged("Radio message received."));

    // Surfaced, the next frame takes it in: its row in the room with the
    // time of day, its text from its file, and the crew's word on the strip.
    PlaceAt(0.0f);
    PlayUntil(World().MissionTime());
    g_pTopHandler = top;
    ASSERT_EQ(1, g_radioLog.m_nReceivedCnt);
    EXPECT_EQ(nullptr, Boat().GetIncomingQueue());
    const std::string row = g_radioLog.m_pReceived->m_szText;
    EXPECT_EQ(0u, row.find("09:15 BdU: operate against convoy")) << row;
    ASSERT_EQ(1, List()->GetItemCount());
    EXPECT_EQ(row, List()->GetItemText(0, 0));
    EXPECT_NE(std::string::npos, BoxText().find("U-650 TO OPERATE AGAINST CONVOY")) << BoxText();
    EXPECT_TRUE(Logged("Radio message received."));
}

TEST_F(MissionRadioTraffic, OnTheSurfaceTheOrderIsListedAtTheTimeItWasDue)
{
    // Surfaced all the while under compression: the row of the order due at
    // 09:15 reads 09:15, the time of day having kept to the mission's clock
    // through the quarter hour's frames.
    Open<CRadio>();
    IHandler* top = g_pTopHandler;
    g_pTopHandler = m_station;
    PlaceAt(0.0f);
    PlayUntil(899.0f, 16);
    PlaceAt(0.0f);
    PlayUntil(901.0f, 16);
    g_pTopHandler = top;
    ASSERT_EQ(1, g_radioLog.m_nReceivedCnt);
    const std::string row = g_radioLog.m_pReceived->m_szText;
    EXPECT_EQ(0u, row.find("09:15 BdU: operate against convoy")) << row;
}

TEST_F(MissionRadioTraffic, ARefuelRequestWithNoSupplyAtSeaIsRefused)
{
    // The convoy mission sends no supply boat: the boat's side has no base
    // that could send one, and the request comes back refused.
    Open<CRadio>();
    IHandler* top = g_pTopHandler;
    g_pTopHandler = m_station;
    PlaceAt(0.0f);
    Press(39);
    PlayUntil(World().MissionTime());
    g_pTopHandler = top;
    EXPECT_EQ(0, g_radioLog.m_nSentCnt);
    EXPECT_EQ(nullptr, Boat().GetOutgoingQueue());
    EXPECT_EQ(nullptr, World().GetResupplyUnit());
    const std::vector<int32_t> voices = Voices();
    EXPECT_NE(voices.end(),
        std::find(
            voices.begin(), voices.end(), SPEAKER_SECOND_OFFICER * 1000 + 32 + RADIO_REPORT_REFUEL_REFUSED));
}

// The convoy mission with a supply boat waiting to the west, which the
// boats' base at sea sends when one of them asks for fuel within its reach.
class MissionWithSupply : public MissionRadioTraffic
{
protected:
    MissionWithSupply()
    {
        EXPECT_TRUE(kvtest::WriteConvoyScenario(m_folder.Path(),
            "[GROUP5]\r\nName = U-460\r\nType = SUBWOLFPACK\r\nUnitType = Submarine\r\nSide = 2\r\n"
            "EntryDate = 19431016\r\nEntryTime = 0900\r\nLocation = -13.95, 45.70\r\nHeading = 200\r\n"
            "[UNIT12]\r\nName = U-460\r\nClass = TypeIXC\r\nGroup = 5\r\nFlag = TRUE\r\n"
            "Location = -13.95, 45.70\r\nOrientation = 200\r\nThrottle = 0\r\n"
            "[BASE1]\r\nAlignment = AXIS\r\nLocation = -13.9, 45.7\r\nAirRadius = 50000\r\n"
            "Resupply = 5\r\n"));
        m_sScenarioFolder = m_folder.Path();
    }
    TempFolder m_folder;
};

TEST_F(MissionWithSupply, TheBaseSendsItsSupplyBoatWhichReportsTheRendezvousForTheBoatToComeAlongside)
{
    Open<CRadio>();
    IHandler* top = g_pTopHandler;
    g_pTopHandler = m_station;
    ASSERT_EQ(nullptr, World().FindUnit(12)) << "the supply boat waits outside the world";
    PlaceAt(0.0f);
    Press(39);
    PlayUntil(World().MissionTime());
    // The request went out: the supply boat entered where she waited.
    ASSERT_EQ(1, g_radioLog.m_nSentCnt);
    EXPECT_EQ(CSubControl::REPORT_REFUEL, g_radioLog.m_pSent->m_nKind);
    SUnit* supply = World().FindUnit(12);
    ASSERT_NE(nullptr, supply);
    // Her crew reports the rendezvous; the boat is to resupply from her.
    PlayUntil(World().MissionTime() + 30.0f);
    g_pTopHandler = top;
    EXPECT_EQ(supply, World().GetResupplyUnit());

    // Alongside her, the boat takes on fuel and torpedoes.
    SObject* own = m_boat->GetPhysicsObject();
    SObject* theirs = supply->GetPhysicsObject();
    RVector3 at = theirs->GetLocalPosition();
    at.x += 10.0f;
    own->SetLocalPosition(at);
    own->SetOrientation(theirs->GetOrientation(true));
    own->SetVelocity(theirs->GetVelocity(true));
    World().WatchResupply();
    EXPECT_TRUE(Boat().IsResupplying());
}

} // namespace
