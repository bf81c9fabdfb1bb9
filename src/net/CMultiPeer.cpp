// The peer's lobby: the list of hosts, the connection, and following the
// host's pages.
#include "net/CMultiPeer.h"

#include "engine/PLog.h"
#include "net/CDDXPage.h"
#include "net/CMultiHostList.h"
#include "net/CNetSession.h"
#include "net/FieldStream.h"
#include "port/KeyStore.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

#include <memory>

namespace {

// The ids tie the page dialogs' controls to the code: PageControl looks them up on the page on
// show, and DoControlActuate switches on them. CTRL_QUIT serves two purposes, leaving the lobby or
// cancelling a new host, depending on the page.
enum : int32_t {
    CTRL_PLAYER_NAME = 301,
    CTRL_NEW_NAME = 302,
    CTRL_NEW_ADDRESS = 303,
    CTRL_QUIT = 305,
    CTRL_CONNECT = 306,
    CTRL_UNITS = 317,
    CTRL_DELETE = 324,
    CTRL_ADD = 325,
    CTRL_OK = 326,
    CTRL_HOSTS = 327,
    CTRL_NEW_PORT = 328,
};

// The user's key store as it is on disk; an empty store when there is none.
bool LoadUserStore(port::KeyStore* store)
{
    // A missing file counts as success and leaves the store empty, so a first run can create its
    // keys and save them. Any other status fails, which keeps callers from writing over a file
    // they could not read.
    const port::KeyStoreStatus status = store->Load(port::UserKeyFile());
    return status == port::KeyStoreStatus::Ok || status == port::KeyStoreStatus::Missing;
}

bool SaveUserStore(const port::KeyStore& store)
{
    return store.Save(port::UserKeyFile()) == port::KeyStoreStatus::Ok;
}

} // namespace

// The peer derives from the host's lobby so that it can take over when the host role migrates to
// it. Until IsHostStarted turns true, the overrides below go past CMultiHost and call CMultiNew by
// name; after that they hand everything to CMultiHost.
CMultiPeer::CMultiPeer(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera)
    : CMultiHost(playablePrefix, scene, viewport, camera)
{
    // The base constructors may have filled the map, so it is emptied first. The keys are the page
    // numbers used with OpenPage and MoveToPage and compared with m_nPageId: 0 connect, 1 mission,
    // 2 unit selection, 3 new host.
    m_Pages.clear();
    m_Pages[0] = "DPPlay_Connect.dsf";
    m_Pages[1] = "DPPlay_Mission.dsf";
    m_Pages[2] = "DPPlay_UnitSelect.dsf";
    m_Pages[3] = "DPPlay_AddServer.dsf";
}

CMultiPeer::~CMultiPeer() = default;

bool CMultiPeer::DoCreateInterface()
{
    if (!CMultiNew::DoCreateInterface())
        return false;
    // The page has to be open and m_Hosts read before CDDXConnect can fill the controls, so the
    // order of these three steps matters.
    OpenPage(0);
    LoadHostList();
    return CDDXConnect(this, &m_Hosts, &m_CurrentHost).SetAll();
}

void CMultiPeer::DoControlActuate(int32_t controlId)
{
    if (IsHostStarted()) {
        CMultiHost::DoControlActuate(controlId);
        return;
    }
    // The chat button belongs to the lobby's own layout, not to a page, so it must be handled
    // before the PageControl test below, which would drop it.
    if (controlId == LOBBY_CTRL_CHAT_SEND) {
        CMultiNew::DoControlActuate(controlId);
        return;
    }
    if (PageControl(controlId) == nullptr)
        return;
    switch (controlId) {
    case CTRL_NEW_NAME:
    case CTRL_NEW_ADDRESS:
    case CTRL_NEW_PORT:
        CheckNewHost(controlId);
        break;
    case CTRL_QUIT:
        if (m_nPageId == 3) {
            // Both CTRL_QUIT and CTRL_OK leave page 3 for page 0. This flag is what tells
            // ChangePage not to store the entry.
            m_bAddCancelled = true;
            MoveToPage(0);
        } else {
            ShowQuitDialog();
        }
        break;
    case CTRL_CONNECT:
        if (HandleConnect())
            MoveToPage(1);
        break;
    case CTRL_UNITS:
        RequestUnit(CTRL_UNITS);
        break;
    case CTRL_DELETE:
        DeleteSelectedHost();
        break;
    case CTRL_ADD:
        MoveToPage(3);
        break;
    case CTRL_OK:
        MoveToPage(0);
        break;
    default:
        CMultiNew::DoControlActuate(controlId);
        break;
    }
}

void CMultiPeer::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (IsHostStarted()) {
        CMultiHost::DoMessage(source, id, param, extra);
        return;
    }
    if (id == LOBBY_MSG_OPEN_PAGE) {
        ChangePage(static_cast<int32_t>(param));
        return;
    }
    if (RestoreOnEscape(source, id, CTRL_PLAYER_NAME, m_sPlayerName))
        return;
    CMultiNew::DoMessage(source, id, param, extra);
}

// The base opens the dialog first; CDDXPeerQuitHost then sets its contents.
void CMultiPeer::ShowQuitDialog()
{
    if (IsHostStarted()) {
        CMultiHost::ShowQuitDialog();
        return;
    }
    CMultiNew::ShowQuitDialog();
    CDDXPeerQuitHost(this).SetAll();
}

bool CMultiPeer::RequestUnit(int32_t listId)
{
    if (IsHostStarted())
        return CMultiHost::RequestUnit(listId);
    return CMultiNew::RequestUnit(listId);
}

void CMultiPeer::StartGame()
{
    if (IsHostStarted())
        CMultiHost::StartGame();
    else
        CMultiNew::StartGame();
}

// ---- the hosts list

void CMultiPeer::LoadHostList()
{
    port::KeyStore store;
    if (!LoadUserStore(&store)) {
        ShowLobbyMessage("Error creating/opening Hosts key.");
        return;
    }
    // On a first run the key is created and saved at once. If that save fails, the method returns
    // before reading, and m_Hosts stays as it was.
    if (!store.HasKey(c_pHostsKey)) {
        store.CreateKey(c_pHostsKey);
        if (!SaveUserStore(store)) {
            ShowLobbyMessage("Error creating/opening Hosts key.");
            return;
        }
    }
    const std::string failure = ReadHostList(store, &m_Hosts);
    if (!failure.empty())
        ShowLobbyMessage(failure.c_str());
}

void CMultiPeer::AddHost()
{
    CMultiHostEntry entry;
    if (!CDDXAddServer(this, &entry).GetAll())
        return;
    // The name is the key of the map, so a second entry with the same name is refused and the
    // first one keeps its address and port.
    if (m_Hosts.count(entry.m_sName) != 0) {
        ShowLobbyMessage(("Already an entry for " + entry.m_sName).c_str());
        return;
    }
    m_Hosts[entry.m_sName] = entry;
    // The store is read again from disk just before the write, so the save carries the other keys
    // along with the new host.
    port::KeyStore store;
    if (!LoadUserStore(&store)) {
        ShowLobbyMessage(("Error creating Host key for " + entry.m_sName).c_str());
        return;
    }
    WriteHostEntry(store, entry);
    if (!SaveUserStore(store))
        ShowLobbyMessage(("Error creating Host key for " + entry.m_sName).c_str());
}

void CMultiPeer::DeleteSelectedHost()
{
    try {
        auto* list = dynamic_cast<IListBox*>(PageControl(CTRL_HOSTS));
        if (list == nullptr)
            throw std::exception();
        const int32_t row = list->GetState();
        // A row outside the list gives no cell: with three items, row -1 or row 3 yields null and
        // so an empty name, which then ends in the "not found" message unless a host has an empty
        // name.
        const char* cell = row >= 0 && row < list->GetItemCount() ? list->GetItemText(row, 0) : nullptr;
        const std::string name = cell != nullptr ? cell : "";
        if (m_Hosts.erase(name) == 0) {
            ShowLobbyMessage(("Host: " + name + " not found in list!").c_str());
            return;
        }
        port::KeyStore store;
        if (!LoadUserStore(&store) || !store.HasKey(c_pHostsKey)) {
            ShowLobbyMessage("Error opening Hosts registry key.");
        } else if (!store.RemoveKey(std::string(c_pHostsKey) + "\\" + name) || !SaveUserStore(store)) {
            ShowLobbyMessage(("Error removing registry entry for " + name).c_str());
        }
        // The list is rebuilt from m_Hosts even when the store could not be changed, so the host
        // leaves the screen in either case. Row 0 is selected afterwards.
        list->Clear();
        CDDXConnect(this, &m_Hosts, &m_CurrentHost).SetAll();
        list->SetState(0, false);
    } catch (...) {
        ShowLobbyMessage("Unexpected error in DeleteSelectedHost()");
    }
}

// Runs on a change in one of the three boxes and enables OK once all of them hold text. The edited
// box is tested first, so emptying it ends the check at once. Only the presence of text counts
// here; the port is not checked for being a number.
void CMultiPeer::CheckNewHost(int32_t editId)
{
    auto text = [this](int32_t id) {
        auto* edit = dynamic_cast<IEdCntr*>(PageControl(id));
        return edit != nullptr && edit->GetText() != nullptr && edit->GetText()[0] != '\0';
    };
    if (text(editId) && text(CTRL_NEW_NAME) && text(CTRL_NEW_ADDRESS) && text(CTRL_NEW_PORT))
        if (IControl* ok = PageControl(CTRL_OK))
            ok->Enable(true);
}

// ---- connecting

bool CMultiPeer::HandleConnect()
{
    try {
        // The result is kept instead of acted on at once, so an empty player name is reported
        // first. With both the name and the host missing, the player reads only about the name.
        const bool chosen = CDDXConnect(this, &m_Hosts, &m_CurrentHost).GetAll();
        if (m_sPlayerName.empty()) {
            ShowLobbyMessage("Player name cannot be empty.");
            return false;
        }
        // Without a host of the list chosen there is nowhere to connect to.
        if (!chosen) {
            ShowLobbyMessage("Choose a host from the list.");
            return false;
        }
        CNetSession* session = Session();
        // No session and a failed Join are treated alike: the player gets the message, false is
        // returned and the connect page stays. Chat is enabled only after a successful Join.
        if (session == nullptr
            || !session->Join(
                m_sPlayerName.c_str(), "", m_CurrentHost.m_sAddress.c_str(), m_CurrentHost.m_nPort)) {
            ShowLobbyMessage(("Failed to connect to Host " + m_CurrentHost.m_sName).c_str());
            return false;
        }
        EnableChat(true);
        AddChatLine(("Connected to Host: " + m_CurrentHost.m_sName).c_str());
        return true;
    } catch (...) {
        ShowLobbyMessage("Unexpected error in CMultiPeer::HandleConnect()");
    }
    return false;
}

// ---- pages

void CMultiPeer::ChangePage(int32_t page)
{
    // The entry must be taken while page 3 is still open, because AddHost reads its controls and
    // OpenPage replaces them. The cancel flag is cleared here so that it covers one visit only.
    if (m_nPageId == 3) {
        if (!m_bAddCancelled)
            AddHost();
        m_bAddCancelled = false;
    }
    if (!OpenPage(page))
        return;
    if (page == 0) {
        // The list is read again from the store before the page is filled, so a host just written
        // by AddHost shows up.
        LoadHostList();
        CDDXConnect(this, &m_Hosts, &m_CurrentHost).SetAll();
    } else if (page == 3) {
        // The boxes start from the current host's values, while AddHost reads them into an entry
        // of its own and leaves m_CurrentHost alone.
        CDDXAddServer(this, &m_CurrentHost).SetAll();
    }
}

// Pages 0 and 3 do not depend on the settings and are left alone, so text being typed there is not
// overwritten when the host sends new settings.
void CMultiPeer::RefillShownPage()
{
    if (m_Settings.m_sScenario.empty())
        return;
    if (m_nPageId == 1)
        CDDXPeerMission(this).SetAll();
    else if (m_nPageId == 2)
        CDDXPeerSelUnit(this).SetAll();
}

void CMultiPeer::Idle()
{
    DrainQueue([this](const CNetQueuedMessage& record) {
        // Asked for each record, not once per frame, because a migration record can make this
        // lobby the host in the middle of the queue. The records behind it must then go to the
        // host's handler.
        if (IsHostStarted()) {
            HandleHostRecord(record);
            return;
        }
        switch (record.m_dwMessageId) {
        case DPN_MSGID_CREATE_PLAYER:
            OnPlayerJoined(static_cast<const CNetMsgPlayer&>(record));
            break;
        case DPN_MSGID_DESTROY_PLAYER:
            OnPlayerLeft(static_cast<const CNetMsgPlayer&>(record));
            if (m_nPageId == 2)
                CDDXPeerSelUnit(this).SetAll();
            break;
        case DPN_MSGID_HOST_MIGRATE: {
            const auto& host = static_cast<const CNetMsgPlayer&>(record);
            AddChatLine((host.m_sPlayerName + " is now the host.").c_str());
            CNetSession* session = Session();
            // Every peer announces the new host in the chat, but only the one whose own id matches
            // takes over. A zero id is ruled out first, so it cannot match a local id that is also
            // zero.
            if (session != nullptr && host.m_dpnidPlayer != 0
                && host.m_dpnidPlayer == session->GetLocalPlayerId())
                TakeOverLobby(m_nPageId == 2);
            break;
        }
        case DPN_MSGID_RECEIVE:
            HandleLobbyMessage(static_cast<const CNetMsgReceive&>(record));
            break;
        default:
            break;
        }
    });
}

// Guards the settings, page, unit and start messages; chat is open to all players. Without a
// session nobody counts as the host, and the refusal is logged.
bool CMultiPeer::FromHost(const CNetMsgReceive& record, uint16_t type)
{
    CNetSession* session = Session();
    if (session != nullptr && session->IsFromHost(record.m_dpnidSender))
        return true;
    LogPrintf("Lobby: message %u from player %u refused: not the host\n", type, record.m_dpnidSender);
    return false;
}

void CMultiPeer::HandleLobbyMessage(const CNetMsgReceive& record)
{
    FieldStream in;
    uint16_t type = 0;
    // This consumes the type field, so each case below reads on from the first field after it.
    if (!OpenLobbyMessage(record, &in, &type))
        return;
    const std::string sender = record.m_sSenderName.substr(0, NET_NAME_MAX);
    switch (type) {
    case LOBBY_MSG_SETTINGS: {
        if (!FromHost(record, type))
            return;
        // The message is read into a local copy, so a refused one leaves m_Settings untouched.
        CMultiSettings settings;
        if (!ReadSettings(in, &settings)) {
            LogPrintf(
                "Lobby: settings from player %u refused: short or out of range\n", record.m_dpnidSender);
            return;
        }
        // The scenario is opened here by its name: a plain name of a file
        // that is in the multiplayer folder, or nothing.
        if (!settings.m_sScenario.empty() && !IsMultiplayerScenario(settings.m_sScenario)) {
            LogPrintf("Lobby: settings from player %u refused: no scenario %s\n", record.m_dpnidSender,
                settings.m_sScenario.c_str());
            return;
        }
        // The old name is saved before the assignment to detect a change of scenario. If the host
        // alters only the weather, the names are equal, EnumScenarioUnits is skipped and the
        // owners in m_Units stay as they are.
        const std::string before = m_Settings.m_sScenario;
        m_Settings = settings;
        if (!m_Settings.m_sScenario.empty() && m_Settings.m_sScenario != before) {
            EnumScenarioUnits();
            // Reading the scenario sets its own time and weather; the host's
            // choice holds, or a player who joins after the host changed them
            // would sail in other weather at another hour.
            m_Settings.m_nTimeOfDay = settings.m_nTimeOfDay;
            m_Settings.m_nWeather = settings.m_nWeather;
            m_Settings.m_sWeatherName = settings.m_sWeatherName;
        }
        RefillShownPage();
        break;
    }
    case LOBBY_MSG_PAGE: {
        if (!FromHost(record, type))
            return;
        std::string name;
        if (!in.ReadText(&name, NET_TEXT_MAX))
            return;
        // The host names pages by text, and other names are ignored. OpenPage is called directly,
        // not through ChangePage, so a half-filled new host is not stored when the host switches
        // the page.
        if (name == "UnitSelect") {
            OpenPage(2);
            if (!m_Settings.m_sScenario.empty())
                CDDXPeerSelUnit(this).SetAll();
        } else if (name == "OfferScenario") {
            OpenPage(1);
            if (!m_Settings.m_sScenario.empty())
                CDDXPeerMission(this).SetAll();
        }
        break;
    }
    case LOBBY_MSG_CHAT: {
        std::string text;
        // A sender "Ann" with the text "ready" gives the line "Ann - ready". If the text cannot be
        // read, no line is added.
        if (in.ReadText(&text, NET_TEXT_MAX))
            AddChatLine((sender + " - " + text).c_str());
        break;
    }
    case LOBBY_MSG_UNIT_ASSIGNED: {
        if (!FromHost(record, type))
            return;
        std::string name;
        uint32_t owner = 0;
        // The results of both reads are judged together by IsExhausted, before anything in m_Units
        // changes.
        in.ReadText(&name, NET_TEXT_MAX);
        in.ReadU32(&owner);
        if (in.IsExhausted())
            return;
        const auto it = m_Units.find(name);
        if (it == m_Units.end())
            return;
        // The owner is recorded for whichever player got the unit, so the selection page shows
        // other players' units as well. m_bHasUnit is set only when the owner is this machine's
        // player.
        it->second.m_dpnidOwner = owner;
        if (m_nPageId == 2)
            CDDXPeerSelUnit(this).SetAll();
        CNetSession* session = Session();
        if (session != nullptr && owner == session->GetLocalPlayerId())
            m_bHasUnit = true;
        break;
    }
    case LOBBY_MSG_START:
        if (!FromHost(record, type))
            return;
        // One start per lobby: a host repeating it must not fill the
        // frame's messages with mission loads.
        if (m_bStarting) {
            LogPrintf("Lobby: the host's start came again; the mission is already loading\n");
            return;
        }
        m_bStarting = true;
        // This point is reached only while IsHostStarted is false, so CMultiPeer::StartGame takes
        // its CMultiNew branch. The load request is posted after it.
        StartGame();
        PostMessage(reinterpret_cast<intptr_t>(this), LOBBY_MSG_LOAD_MISSION, 0);
        break;
    default:
        break;
    }
}
