// The host's lobby: hosting, the scenario, the parameters, the units and the
// start, and the peers' requests.
#include "net/CMultiHost.h"

#include "engine/PConfig.h"
#include "net/CDDXPage.h"
#include "net/CNetSession.h"
#include "net/FieldStream.h"
#include "ui/IEdCntr.h"

#include <cstring>
#include <memory>

namespace {

// DoControlActuate acts on one of these ids only while the open page has a control with that id;
// the id of the host name box serves DoMessage instead, to restore the text on escape.
enum : int32_t {
    CTRL_BACK = 204,
    CTRL_START_HOST = 205,
    CTRL_HOST_NAME = 201,
    CTRL_NEXT = 215,
    CTRL_SCENARIOS = 218,
    CTRL_START_GAME = 221,
    CTRL_UNITS = 224,
    CTRL_PARAMS_BACK = 225,
    CTRL_PARAMETERS = 231,
    CTRL_UNIT_SELECTION = 232,
};

constexpr size_t NAME_KEPT = 63;

} // namespace

CMultiHost::CMultiHost(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera)
    : CMultiNew(playablePrefix, scene, viewport, camera)
{
    char name[256] = "";
    // The bound on strnlen cuts a longer stored name to 63 characters; without a stored name the
    // host name stays empty.
    if (g_pConfig != nullptr && g_pConfig->ReadUserString("MPHostName", name))
        m_sHostName.assign(name, strnlen(name, NAME_KEPT));
    // The base constructor has set the port already; this sets it again so that a host without a
    // usable port on the command line gets 3000.
    m_nPort = PortFromCommandLine(3000);
    UseHostPages();
}

void CMultiHost::UseHostPages()
{
    // Clearing first matters when a peer's lobby is taken over, whose table would otherwise keep
    // any page number the host does not use.
    m_Pages.clear();
    m_Pages[0] = "DPHost_ConfigServer.dsf";
    m_Pages[1] = "DPHost_Scenario.dsf";
    m_Pages[2] = "DPHost_OfferScenario.dsf";
    m_Pages[3] = "DPHost_Parameters.dsf";
    m_Pages[4] = "DPHost_StartGame.dsf";
}

void CMultiHost::TakeOverLobby(bool unitSelection)
{
    // A lobby that already hosts keeps its page, units and count, so a second call changes
    // nothing.
    if (m_bHostStarted)
        return;
    CNetSession* session = Session();
    if (session != nullptr)
        session->SetHost(true);
    m_bHostStarted = true;
    // The scenario stays the one the players were offered; going back to
    // the list must not read another one in behind their backs.
    m_bScenarioSeen = !m_Settings.m_sScenario.empty();
    // The boats already taken count towards the start, those of players
    // who are gone no longer. The old host's departure is still on its way
    // to this page, but the session has lost it already: its boats are free
    // before the owners are told to the others.
    for (auto& entry : m_Units) {
        // A context that is found comes with a reference, which is released at once because only
        // its existence matters. Without a session nobody can be looked up, and the owners stay as
        // they are.
        const DPNID owner = entry.second.m_dpnidOwner;
        CNetPlayerContext* context
            = session != nullptr && owner != 0 ? session->GetPlayerContext(owner) : nullptr;
        if (context != nullptr)
            context->Release();
        else if (session != nullptr)
            entry.second.m_dpnidOwner = 0;
    }
    // The count is made anew rather than carried over, and only after the owners are cleaned. With
    // boats owned by players 5 and 7 and 7 gone, 7's boat is free by now and the count is 1. When
    // 7's departure record arrives later, OnPlayerLeft frees nothing and the count is not lowered
    // a second time.
    m_nAssignedUnits = 0;
    for (const auto& entry : m_Units)
        if (entry.second.m_dpnidOwner != 0 && m_Players.count(entry.second.m_dpnidOwner) != 0)
            ++m_nAssignedUnits;
    UseHostPages();
    // Nothing of the peer's page is handed on: the host's page is entered
    // as if from no page at all.
    ClosePage();
    m_nPageId = 0;
    // An empty scenario wins over the unit selection, since there are no units to choose from
    // without one.
    const int32_t page = m_Settings.m_sScenario.empty() ? 1 : unitSelection ? 4 : 2;
    ChangePage(page);
    // The players who followed the old host follow this one: the page, the
    // settings and the owners so far, as a player who joins is told them.
    if (page != 1) {
        SendPage(page == 4 ? "UnitSelect" : "OfferScenario", 0);
        SendSettings(0);
        UpdatePlayerUnits(0);
    }
}

CMultiHost::~CMultiHost() = default;

bool CMultiHost::DoCreateInterface()
{
    if (!CMultiNew::DoCreateInterface())
        return false;
    OpenPage(0);
    return CDDXConfigServer(this, &m_sHostName).SetAll();
}

void CMultiHost::DoControlActuate(int32_t controlId)
{
    if (controlId == LOBBY_CTRL_CHAT_SEND) {
        CMultiNew::DoControlActuate(controlId);
        return;
    }
    // An id that is not on the open page is dropped here. The chat button is handled before this
    // test because it is looked up in the lobby itself and not in the page.
    if (PageControl(controlId) == nullptr)
        return;
    switch (controlId) {
    // From the first two pages there is nothing to go back to, so the player is asked about
    // quitting; page 2 leads to 1, and pages 3 and 4 lead to 2.
    case CTRL_BACK:
        if (m_nPageId <= 1)
            ShowQuitDialog();
        else
            MoveToPage(m_nPageId == 2 ? 1 : 2);
        break;
    case CTRL_START_HOST:
        // A failed start stays on this page, so that the player can mend
        // the name or port and try again.
        if (StartHost())
            MoveToPage(1);
        break;
    case CTRL_NEXT:
    case CTRL_PARAMS_BACK:
        MoveToPage(2);
        break;
    case CTRL_SCENARIOS:
        ScenarioChanged();
        break;
    case CTRL_START_GAME:
        StartGame();
        break;
    case CTRL_UNITS:
        RequestUnit(CTRL_UNITS);
        break;
    case CTRL_PARAMETERS:
        MoveToPage(3);
        break;
    case CTRL_UNIT_SELECTION:
        MoveToPage(4);
        break;
    default:
        CMultiNew::DoControlActuate(controlId);
        break;
    }
}

void CMultiHost::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Page changes asked for through MoveToPage end up here.
    if (id == LOBBY_MSG_OPEN_PAGE) {
        ChangePage(static_cast<int32_t>(param));
        return;
    }
    if (RestoreOnEscape(source, id, CTRL_HOST_NAME, m_sHostName))
        return;
    CMultiNew::DoMessage(source, id, param, extra);
}

bool CMultiHost::StartHost()
{
    // The name is read from the page before anything else, and a page that does not pass leaves
    // the session untouched.
    if (!CDDXConfigServer(this, &m_sHostName).GetAll())
        return false;
    // Hosting already counts as success, so the caller still moves on to the scenario list.
    if (m_bHostStarted)
        return true;
    CNetSession* session = Session();
    if (session == nullptr || !session->IsActive() || !session->Host(m_sPlayerName.c_str(), "", m_nPort)) {
        ShowLobbyMessage("Error starting Host.");
        return false;
    }
    m_bHostStarted = true;
    EnableChat(true);
    AddChatLine("Host successfully started.");
    return true;
}

void CMultiHost::SendSettings(DPNID to)
{
    FieldStream m;
    m.WriteU16(LOBBY_MSG_SETTINGS);
    WriteSettings(m, m_Settings);
    SendLobby(m, to);
}

void CMultiHost::SendPage(const char* name, DPNID to)
{
    FieldStream m;
    m.WriteU16(LOBBY_MSG_PAGE);
    m.WriteText(name);
    SendLobby(m, to);
}

void CMultiHost::ChangePage(int32_t page)
{
    // Leaving comes first: the old page's controls must be read while the page exists, as OpenPage
    // deletes it. The peers are told only of the steps they follow, so going from 2 to 3 sends no
    // page, while 2 to 4 sends the unit selection and leaving 4 sends the offer again.
    switch (m_nPageId) {
    case 1:
        CDDXSelScenario(this, &m_pPage).GetAll();
        break;
    case 2:
        if (page == 4)
            SendPage("UnitSelect", 0);
        break;
    case 3:
        CDDXSetParams(this, &m_pPage).GetAll();
        SendSettings(0);
        break;
    case 4:
        SendPage("OfferScenario", 0);
        break;
    default:
        break;
    }
    // On failure no page is open and the page number is 0, so the next change has nothing to read
    // back or announce.
    if (!OpenPage(page))
        return;
    switch (page) {
    case 1:
        CDDXSelScenario(this, &m_pPage).SetAll();
        // On the first visit the list is filled and then read back, so that the row it starts with
        // becomes the scenario and its units are loaded. Later visits must not do this, since
        // EnumScenarioUnits throws away the owners.
        if (!m_bScenarioSeen) {
            CDDXSelScenario(this, &m_pPage).GetAll();
            EnumScenarioUnits();
            m_bScenarioSeen = true;
        }
        break;
    case 2:
        CDDXOfferScenario(this, true).SetAll();
        break;
    case 3:
        CDDXSetParams(this, &m_pPage).SetAll();
        break;
    case 4:
        CDDXSelUnit(this, true).SetAll();
        break;
    default:
        break;
    }
}

void CMultiHost::ScenarioChanged()
{
    const std::string before = m_Settings.m_sScenario;
    CDDXSelScenario(this, &m_pPage).GetAll();
    // Choosing the same scenario again must not reload the units, which would take the boats from
    // their players.
    if (m_Settings.m_sScenario == before)
        return;
    EnumScenarioUnits();
    CDDXSelScenario(this, &m_pPage).SetAll();
    SendSettings(0);
    // EnumScenarioUnits has rebuilt the table without owners, so the count has to start from zero
    // with it.
    m_nAssignedUnits = 0;
}

bool CMultiHost::RequestUnit(int32_t listId)
{
    // The base call gives the unit to the host's player and tells the others; only a unit really
    // taken is counted, because StartGame relies on the number.
    if (!CMultiNew::RequestUnit(listId))
        return false;
    ++m_nAssignedUnits;
    CDDXSelUnit(this, true).SetAll();
    return true;
}

void CMultiHost::ShowQuitDialog()
{
    CMultiNew::ShowQuitDialog();
    CDDXHostQuit(this).SetAll();
}

void CMultiHost::StartGame()
{
    // With three players and two units taken, 2 < 3 holds the start back. This compares only
    // totals, which works because HandleUnitRequest and the base RequestUnit give a player no
    // second unit.
    if (m_nAssignedUnits < static_cast<int32_t>(m_Players.size())) {
        ShowLobbyMessage("Not all players have selected units.");
        return;
    }
    // The session gets the settings, players and units before the peers hear of the start and
    // before this lobby posts its own order to load the mission.
    CMultiNew::StartGame();
    FieldStream m;
    m.WriteU16(LOBBY_MSG_START);
    SendLobby(m, 0);
    PostMessage(reinterpret_cast<intptr_t>(this), LOBBY_MSG_LOAD_MISSION, 0);
}

void CMultiHost::Idle()
{
    DrainQueue([this](const CNetQueuedMessage& record) { HandleHostRecord(record); });
}

void CMultiHost::HandleHostRecord(const CNetQueuedMessage& record)
{
    switch (record.m_dwMessageId) {
    case DPN_MSGID_CREATE_PLAYER: {
        const auto& player = static_cast<const CNetMsgPlayer&>(record);
        OnPlayerJoined(player);
        // The newcomer alone is told the page; every page but the unit selection counts as the
        // offer for the peers. The settings go to everyone, and the units already taken go to the
        // newcomer, one message each.
        SendPage(m_nPageId == 4 ? "UnitSelect" : "OfferScenario", player.m_dpnidPlayer);
        SendSettings(0);
        UpdatePlayerUnits(player.m_dpnidPlayer);
        break;
    }
    case DPN_MSGID_DESTROY_PLAYER:
        // The count falls only if the player held a unit, which has been freed by the time the
        // list is drawn again below.
        if (OnPlayerLeft(static_cast<const CNetMsgPlayer&>(record)))
            --m_nAssignedUnits;
        if (m_nPageId == 4)
            CDDXSelUnit(this, true).SetAll();
        break;
    case DPN_MSGID_RECEIVE:
        HandleLobbyMessage(static_cast<const CNetMsgReceive&>(record));
        break;
    default:
        break;
    }
}

void CMultiHost::HandleLobbyMessage(const CNetMsgReceive& record)
{
    FieldStream in;
    uint16_t type = 0;
    // After this the stream stands just behind the type, ready for the fields of the message.
    if (!OpenLobbyMessage(record, &in, &type))
        return;
    const std::string sender = record.m_sSenderName.substr(0, NET_NAME_MAX);
    if (type == LOBBY_MSG_CHAT) {
        std::string text;
        if (in.ReadText(&text, NET_TEXT_MAX))
            AddChatLine((sender + " - " + text).c_str());
    } else if (type == LOBBY_MSG_UNIT_REQUEST) {
        HandleUnitRequest(sender, record.m_dpnidSender, in);
    }
}

void CMultiHost::HandleUnitRequest(const std::string& senderName, DPNID sender, FieldStream& in)
{
    (void)senderName;
    try {
        // The host's own id never arrives from the network; a request that
        // claims it, or no one, is nobody's.
        CNetSession* session = Session();
        if (sender == 0 || (session != nullptr && sender == session->GetLocalPlayerId()))
            return;
        // One unit for each player: whoever owns one already gets no other, and a repeated request
        // has no effect.
        for (const auto& entry : m_Units)
            if (entry.second.m_dpnidOwner == sender)
                return;
        std::string name;
        if (!in.ReadText(&name, NET_TEXT_MAX))
            return;
        const auto it = m_Units.find(name);
        // The name comes from the network, so it must match a unit in the table that is free and
        // playable. A refused request gets no answer; the asker simply never sees the assignment.
        if (it == m_Units.end() || it->second.m_dpnidOwner != 0 || !it->second.m_bPlayable)
            return;
        it->second.m_dpnidOwner = sender;
        if (m_nPageId == 4)
            CDDXSelUnit(this, true).SetAll();
        FieldStream m;
        m.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
        m.WriteText(name.c_str());
        m.WriteU32(sender);
        // Everyone is told, the asker included, for whom this message is the consent.
        SendLobby(m, 0);
        ++m_nAssignedUnits;
    } catch (...) {
        ShowLobbyMessage("Unexpected Error in CMultiHost::HandleUnitRequest.");
    }
}

void CMultiHost::UpdatePlayerUnits(DPNID player)
{
    try {
        // Uses the same message as a fresh assignment, so a player who joins late needs no special
        // handling. Free units are left out.
        for (const auto& entry : m_Units) {
            if (entry.second.m_dpnidOwner == 0)
                continue;
            FieldStream m;
            m.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
            m.WriteText(entry.first.c_str());
            m.WriteU32(entry.second.m_dpnidOwner);
            SendLobby(m, player);
        }
    } catch (...) {
        ShowLobbyMessage("Unexpected Error in CMultiHost::UpdatePlayerUnits.");
    }
}
