// ctest-labels: display net
// ctest-resource-lock: game-data
// The lobby's screens from the staged game at both screen sizes: the host's
// five pages and the peer's four over the chat plate, each filled by its
// page object, and the quit slip. Every page keeps its picture; each must
// show its texts inside the sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UTokenTable.h"
#include "net/CDDXPage.h"
#include "net/CMultiHost.h"
#include "net/CMultiHostList.h"
#include "net/CMultiPeer.h"
#include "net/CNetSession.h"
#include "net/FieldStream.h"
#include "net/NetTestSupport.h"
#include "port/KeyStore.h"
#include "sim/app/CKV2Sim.h"
#include "sim/station/CStation.h"
#include "support/DisplayDevice.h"
#include "support/SimScreen.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

namespace {

class LobbyScreens : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        m_w = GetParam();
        m_h = m_w == 1024 ? 768 : 600;
        m_screen.Open(m_w, m_h, false);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine = m_screen.Engine();
        ASSERT_TRUE(g_pathText.Set(KV_GAME_DIR "/Text/English", nullptr));
        ASSERT_TRUE(m_strings.Load(g_pathText, "Sim.stb"));
        g_pStringTable = &m_strings;
        IDialog::c_pDictionary = &m_strings;
        CStation::ResetStatics();
    }
    void TearDown() override
    {
        if (m_engine == nullptr)
            return;
        CStation::ResetStatics();
        IDialog::c_pDictionary = nullptr;
        g_pStringTable = nullptr;
        g_pathText = PPath(PPath::EmptyTag {});
        m_screen.Close();
        m_engine = nullptr;
    }

    // Draws the screen, keeps it as Lobby<name><size>.png and counts the
    // ink and engraved-text pixels inside the page's sheet.
    int Draw(const char* name, CMultiNew& lobby)
    {
        std::vector<uint8_t> frame;
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        EXPECT_TRUE(kvtest::ReadFrame(m_engine, m_w, m_h, frame));
        kvtest::KeepPicture(
            ("Lobby" + std::string(name) + std::to_string(m_w) + ".png").c_str(), m_w, m_h, frame);
        m_engine->EndFrame();
        URect box { 0, 0, 0, 0 };
        if (lobby.GetPage() != nullptr)
            lobby.GetPage()->GetBounds(box);
        int ink = 0;
        for (int y = box.top + 30; y < box.bottom - 30; ++y)
            for (int x = box.left + 30; x < box.right - 30; ++x) {
                const uint8_t* p = &frame[(size_t(y) * size_t(m_w) + size_t(x)) * 4];
                ink += p[2] < 90 && p[1] < 80 && p[0] < 70;
            }
        return ink;
    }
    void Deliver() { IHandler::DispatchMessages(); }

    int32_t m_w = 0, m_h = 0;
    kvtest::SimScreen m_screen;
    BD3DEngine* m_engine = nullptr;
    UTokenTable m_strings { 512 };
};

TEST_P(LobbyScreens, TheHostsPagesShowTheirTextsInsideTheSheet)
{
    if (m_engine == nullptr)
        return;
    CMultiHost lobby("ZID", nullptr, nullptr, nullptr);
    ASSERT_TRUE(lobby.Create(nullptr));
    lobby.AddChatLine("Kretschmer - Guten Morgen, meine Herren.");
    EXPECT_GT(Draw("HostConfig", lobby), 200);
    EXPECT_EQ(lobby.GetPageId(), 0);

    // What is missing is said, and the lobby stays on its first page.
    auto type = [&](int32_t id, const char* text) {
        dynamic_cast<IEdCntr*>(lobby.GetPage()->FindControl(id))->SetText(text);
    };
    lobby.DoControlActuate(205);
    EXPECT_EQ(lobby.GetLastMessage(), "Player Name cannot be empty.");
    // A typed name that would reach into the key store is refused.
    type(201, "Kiel\\Flotilla");
    type(202, "Kretschmer");
    lobby.DoControlActuate(205);
    EXPECT_EQ(lobby.GetLastMessage(), "Host Name cannot contain a backslash.");
    type(201, "Kiel Flotilla");
    type(209, "30x0");
    lobby.DoControlActuate(205);
    EXPECT_EQ(lobby.GetLastMessage(), "Host Port cannot be empty.");
    // Without a session to host the start fails, and the page stays too.
    type(209, std::to_string(FreeUdpPort()).c_str());
    lobby.DoControlActuate(205);
    Deliver();
    EXPECT_EQ(lobby.GetLastMessage(), "Error starting Host.");
    EXPECT_EQ(lobby.GetPageId(), 0);
    CNetSession session;
    ASSERT_TRUE(session.Start(g_aSimApplicationId, "KelvaneII"));
    g_pNetwork = &session;
    lobby.DoControlActuate(205);
    Deliver();
    EXPECT_TRUE(lobby.IsHostStarted());
    EXPECT_EQ(lobby.GetLastChatLine(), "Host successfully started.");
    EXPECT_EQ(lobby.GetPageId(), 1);
    // Typing with no box in hand starts a chat line; Escape stays in the lobby.
    g_pFocusControl = nullptr;
    EXPECT_TRUE(lobby.DoKeyDown(57, false, false));
    EXPECT_EQ(g_pFocusControl, lobby.FindControl(401));
    EXPECT_TRUE(lobby.DoKeyDown(1, false, false));
    EXPECT_EQ(lobby.GetPageId(), 1);
    // A letter, a digit or a sign starts the line too, though their scan
    // codes lie below the space bar's; keys that type nothing do not.
    const struct
    {
        uint32_t key;
        bool starts;
    } typing[] = { { 34, true }, { 2, true }, { 52, true }, { 16, true }, { 28, false }, { 14, false },
        { 42, false } };
    for (const auto& t : typing) {
        lobby.SetFocusControl(nullptr);
        lobby.DoKeyDown(t.key, false, false);
        EXPECT_EQ(g_pFocusControl == lobby.FindControl(401), t.starts) << "key " << t.key;
    }
    lobby.SetFocusControl(nullptr);
    // A chat line shows under the sender's name and the line is emptied.
    auto* chat = dynamic_cast<IEdCntr*>(lobby.FindControl(401));
    ASSERT_NE(chat, nullptr);
    chat->SetText("Alarm!");
    lobby.DoControlActuate(402);
    EXPECT_EQ(lobby.GetLastChatLine(), "Kretschmer - Alarm!");
    EXPECT_STREQ(chat->GetText(), "");
    // The chat list keeps its newest lines; the oldest go.
    auto* chatList = dynamic_cast<IListBox*>(lobby.FindControl(LOBBY_CTRL_CHAT_LIST));
    ASSERT_NE(chatList, nullptr);
    for (int i = 0; i < LOBBY_CHAT_LINES_MAX + 50; ++i)
        lobby.AddChatLine(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(chatList->GetItemCount(), LOBBY_CHAT_LINES_MAX);
    EXPECT_STREQ(chatList->GetItemText(0, 0), "line 50");
    EXPECT_EQ(std::string(chatList->GetItemText(LOBBY_CHAT_LINES_MAX - 1, 0)),
        "line " + std::to_string(LOBBY_CHAT_LINES_MAX + 49));

    // The pages after hosting, as the host walks through them.
    const struct
    {
        int32_t page;
        const char* name;
    } pages[] = { { 1, "HostScenario" }, { 2, "HostOffer" }, { 3, "HostParameters" }, { 4, "HostUnits" } };
    for (const auto& p : pages) {
        lobby.MoveToPage(p.page);
        Deliver();
        ASSERT_EQ(lobby.GetPageId(), p.page) << p.name;
        EXPECT_GT(Draw(p.name, lobby), 200) << p.name;
    }
    // The scenario list filled itself from the folder, and the unit page
    // lists the scenario's boats.
    EXPECT_EQ(lobby.GetSettings().m_sScenario, "WolfpackBiscay");
    auto* units = dynamic_cast<IListBox*>(lobby.GetPage()->FindControl(224));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetItemCount(), 6);
    // The host takes a boat of its own; an AI-only unit, or a second boat,
    // only beeps.
    auto choose = [&](const char* name) {
        for (int32_t r = 0; r < units->GetItemCount(); ++r)
            if (std::string(units->GetItemText(r, 1)) == name)
                units->SetStateQuietly(r);
        lobby.DoControlActuate(224);
    };
    choose("HMS Saxifrage");
    EXPECT_EQ(lobby.GetBeepCount(), 1);
    choose("U-413");
    EXPECT_EQ(lobby.GetUnits().at("U-413").m_dpnidOwner, session.GetLocalPlayerId());
    EXPECT_TRUE(lobby.HasUnit());
    EXPECT_EQ(lobby.GetAssignedUnits(), 1);
    units = dynamic_cast<IListBox*>(lobby.GetPage()->FindControl(224));
    EXPECT_STREQ(units->GetItemText(3, 2), "Kretschmer");
    choose("U-631");
    EXPECT_EQ(lobby.GetBeepCount(), 2);
    EXPECT_EQ(lobby.GetUnits().at("U-631").m_dpnidOwner, 0u);
    EXPECT_GT(Draw("HostUnitTaken", lobby), 200);

    // Reading the parameters page back untouched gives what it was filled from.
    const CMultiSettings before = lobby.GetSettings();
    lobby.MoveToPage(3);
    Deliver();
    lobby.MoveToPage(2);
    Deliver();
    EXPECT_EQ(std::vector<uint8_t>(lobby.GetSettings().m_abRealism, lobby.GetSettings().m_abRealism + 11),
        std::vector<uint8_t>(before.m_abRealism, before.m_abRealism + 11));
    EXPECT_EQ(lobby.GetSettings().m_nWeather, before.m_nWeather);
    EXPECT_EQ(lobby.GetSettings().m_nTimeOfDay, before.m_nTimeOfDay);

    lobby.ShowQuitDialog();
    EXPECT_GT(Draw("HostQuit", lobby), 200);
    lobby.Close();
    g_pNetwork = nullptr;
    session.Stop();
}

TEST_P(LobbyScreens, ThePeersPagesShowTheirTextsInsideTheSheet)
{
    if (m_engine == nullptr)
        return;
    CMultiPeer lobby("ZID", nullptr, nullptr, nullptr);
    ASSERT_TRUE(lobby.Create(nullptr));
    EXPECT_GT(Draw("PeerConnect", lobby), 200);
    // Without a host in the list there is nothing to connect to or delete.
    if (lobby.GetHostList().empty()) {
        EXPECT_FALSE(lobby.GetPage()->FindControl(306)->IsEnabled());
        EXPECT_FALSE(lobby.GetPage()->FindControl(324)->IsEnabled());
    }
    lobby.MoveToPage(3);
    Deliver();
    ASSERT_EQ(lobby.GetPageId(), 3);
    EXPECT_FALSE(lobby.GetPage()->FindControl(326)->IsEnabled());
    EXPECT_GT(Draw("PeerAddServer", lobby), 200);

    // OK opens once all three fields hold text; leaving with it adds the
    // host, and a second host of that name is refused.
    auto type = [&](int32_t id, const char* text) {
        dynamic_cast<IEdCntr*>(lobby.GetPage()->FindControl(id))->SetText(text);
    };
    const char* name = "Lobby Test Flotilla";
    for (int round = 0; round < 2; ++round) {
        type(302, name);
        type(303, "127.0.0.1");
        lobby.DoControlActuate(302);
        EXPECT_FALSE(lobby.GetPage()->FindControl(326)->IsEnabled());
        type(328, "3000");
        lobby.DoControlActuate(328);
        EXPECT_TRUE(lobby.GetPage()->FindControl(326)->IsEnabled());
        lobby.DoControlActuate(326);
        Deliver();
        ASSERT_EQ(lobby.GetPageId(), 0);
        ASSERT_EQ(lobby.GetHostList().count(name), 1u);
        if (round == 0) {
            lobby.MoveToPage(3);
            Deliver();
        }
    }
    EXPECT_EQ(lobby.GetLastMessage(), std::string("Already an entry for ") + name);
    // Nor does a name or an address with a backslash get in.
    lobby.MoveToPage(3);
    Deliver();
    type(302, "Brest\\Lorient");
    type(303, "127.0.0.1");
    type(328, "3000");
    lobby.DoControlActuate(326);
    Deliver();
    EXPECT_EQ(lobby.GetLastMessage(), "Host names and addresses cannot contain a backslash.");
    EXPECT_EQ(lobby.GetHostList().count("Brest\\Lorient"), 0u);
    auto* hosts = dynamic_cast<IListBox*>(lobby.GetPage()->FindControl(327));
    ASSERT_NE(hosts, nullptr);
    int32_t row = -1;
    for (int32_t r = 0; r < hosts->GetItemCount(); ++r)
        if (std::string(hosts->GetItemText(r, 0)) == name)
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_STREQ(hosts->GetItemText(row, 1), "127.0.0.1");
    EXPECT_STREQ(hosts->GetItemText(row, 2), "3000");
    EXPECT_GT(Draw("PeerHosts", lobby), 200);
    // With no row chosen there is no host to connect to.
    type(301, "Prien");
    lobby.DoControlActuate(301);
    hosts->SetStateQuietly(-1);
    lobby.DoControlActuate(306);
    Deliver();
    EXPECT_EQ(lobby.GetLastMessage(), "Choose a host from the list.");
    EXPECT_EQ(lobby.GetPageId(), 0);
    EXPECT_FALSE(lobby.FindControl(401)->IsEnabled()) << "no chat without a connection";
    // Deleting the selected host takes it from the list and the key store.
    hosts->SetState(row, false);
    lobby.DoControlActuate(324);
    EXPECT_EQ(lobby.GetHostList().count(name), 0u);
    port::KeyStore store;
    store.Load(port::UserKeyFile());
    EXPECT_FALSE(store.HasKey(std::string(c_pHostsKey) + "\\" + name));

    // The host's pages as the peer shows them, filled from the settings.
    lobby.GetSettings().m_sScenario = "WolfpackBiscay";
    ASSERT_TRUE(lobby.EnumScenarioUnits());
    ASSERT_TRUE(lobby.OpenPage(1));
    EXPECT_TRUE(CDDXPeerMission(&lobby).SetAll());
    EXPECT_GT(Draw("PeerMission", lobby), 200);
    ASSERT_TRUE(lobby.OpenPage(2));
    EXPECT_TRUE(CDDXPeerSelUnit(&lobby).SetAll());
    EXPECT_GT(Draw("PeerUnits", lobby), 200);
    lobby.Close();
}

// The host leaves while the players look at the unit selection: the member
// who joined first now shows the host's unit page, with the start button,
// and takes its boat as a host does.
TEST_P(LobbyScreens, AMemberWhoseHostLeftShowsTheHostsUnitPage)
{
    if (m_engine == nullptr)
        return;
    CNetSession host, member, other;
    for (CNetSession* s : { &host, &member, &other })
        ASSERT_TRUE(s->Start(g_aSimApplicationId, "KelvaneII"));
    const uint16_t port = FreeUdpPort();
    ASSERT_TRUE(host.Host("Kretschmer", "", port));
    g_pNetwork = &member;
    CMultiPeer lobby("ZID", nullptr, nullptr, nullptr);
    ASSERT_TRUE(lobby.Create(nullptr));
    auto players = [&] {
        std::vector<DPNID> ids;
        host.GetPeer().EnumPlayers(&ids, DPNENUM_PLAYERS);
        return ids.size();
    };
    ASSERT_TRUE(member.Join("Prien", "", "127.0.0.1", port));
    ASSERT_TRUE(WaitFor([&] { return players() == 2; }));
    ASSERT_TRUE(other.Join("Schepke", "", "127.0.0.1", port));
    ASSERT_TRUE(WaitFor([&] { return players() == 3; }));
    auto pass = [&] {
        lobby.Idle();
        Deliver();
    };
    // The host offers the patrol and opens the unit selection.
    FieldStream settings;
    settings.WriteU16(LOBBY_MSG_SETTINGS);
    CMultiSettings offered;
    offered.m_sScenario = "WolfpackBiscay";
    WriteSettings(settings, offered);
    FieldStream page;
    page.WriteU16(LOBBY_MSG_PAGE);
    page.WriteText("UnitSelect");
    for (const FieldStream* m : { &settings, &page })
        ASSERT_TRUE(host.Send(*m, 0, true, false, false, 0, 2));
    ASSERT_TRUE(WaitFor([&] {
        pass();
        return lobby.GetPageId() == 2 && lobby.GetUnits().size() == 6;
    }));
    EXPECT_GT(Draw("MemberUnits", lobby), 200);

    host.Stop();
    ASSERT_TRUE(WaitFor([&] {
        pass();
        return lobby.GetPageId() == 4 && lobby.GetPlayers().size() == 2;
    }));
    EXPECT_TRUE(member.IsHost());
    EXPECT_TRUE(lobby.IsHostStarted());
    IControl* start = lobby.GetPage()->FindControl(221);
    ASSERT_NE(start, nullptr) << "the host's unit page";
    EXPECT_TRUE(start->IsEnabled());
    auto* units = dynamic_cast<IListBox*>(lobby.GetPage()->FindControl(224));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetItemCount(), 6);
    EXPECT_GT(Draw("MemberNowHost", lobby), 200);

    // The new host takes its boat from its own list, and cannot sail while
    // the other player has none.
    for (int32_t r = 0; r < units->GetItemCount(); ++r)
        if (std::string(units->GetItemText(r, 1)) == "U-413")
            units->SetStateQuietly(r);
    lobby.DoControlActuate(224);
    EXPECT_EQ(lobby.GetUnits().at("U-413").m_dpnidOwner, member.GetLocalPlayerId());
    EXPECT_TRUE(lobby.HasUnit());
    lobby.DoControlActuate(221);
    EXPECT_EQ(lobby.GetLastMessage(), "Not all players have selected units.");
    EXPECT_GT(Draw("MemberNowHostBoatTaken", lobby), 200);
    lobby.Close();
    g_pNetwork = nullptr;
    other.Stop();
    member.Stop();
}

INSTANTIATE_TEST_SUITE_P(BothSizes, LobbyScreens, ::testing::Values(1024, 800));

} // namespace
