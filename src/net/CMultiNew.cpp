// The lobby before a multiplayer mission: chat, pages, the tables both
// lobbies keep, and what the host and the peers do alike.
#include "net/CMultiNew.h"

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "net/CMultiHost.h"
#include "net/CMultiPeer.h"
#include "net/CNetSession.h"
#include "net/FieldStream.h"
#include "port/Audio.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "sim/app/CSimModule.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/IEdCntr.h"
#include "ui/IInterfaceArt.h"
#include "ui/IListBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>

namespace {

constexpr uint32_t KEY_ESCAPE_CODE = 1;
constexpr uint32_t KEY_TAB_CODE = 15;
constexpr uint32_t KEY_SPACE_CODE = 57;
constexpr uint32_t KEY_TYPED_LAST = 181;

// Keys that type into a chat line: the space bar and the keys above it, and
// the rows of digits, letters and signs of the main block, whose scan codes
// lie below the space bar's (backspace, tab, enter, control and the shifts
// between them type nothing).
bool IsTypingKey(uint32_t key)
{
    // The gaps in these ranges are the keys that type nothing: 14 and 15, 28 and 29, 42, 54 and
    // 56.
    return (key >= 2 && key <= 13) || (key >= 16 && key <= 27) || (key >= 30 && key <= 41)
        || (key >= 43 && key <= 53) || key == 55 || (key >= KEY_SPACE_CODE && key <= KEY_TYPED_LAST);
}
constexpr int32_t CTRL_HOST_PLAYER_NAME = 202;
constexpr int32_t CTRL_PEER_PLAYER_NAME = 301;
constexpr int32_t CTRL_HOST_START = 205;
constexpr int32_t CTRL_PEER_CONNECT = 306;
constexpr int32_t PRIORITY_NORMAL = 1;
constexpr int32_t PRIORITY_HIGH = 2;
// The longest names kept of the registry's player name and of a
// scenario's unit, class and side names.
constexpr size_t NAME_KEPT = 63;
constexpr int UNIT_NAME_LENGTH = 128;
constexpr int WEATHER_NAME_LENGTH = 32;

bool IsArrowKey(uint32_t key)
{
    return key == 200 || key == 203 || key == 205 || key == 208;
}

// The realism bits of the sim, with the lobby switch that sets each; -1 is
// always on, -2 left as it is; a switch of ~n sets the bit when n is off.
struct RealismBit
{
    uint32_t mask;
    int source;
};
// Both special values are themselves inversions, as ~0 is -1 and ~1 is -2, so switches 0 and 1
// cannot be used inverted in this table; ~2, which is -3, is the first that can.
constexpr int ALWAYS_ON = -1;
constexpr int UNCHANGED = -2;
constexpr RealismBit c_aRealismBits[] = {
    { 1, 0 },
    { 2, 1 },
    { 4, 2 },
    { 8, ALWAYS_ON },
    { 16, ALWAYS_ON },
    { 32, 3 },
    { 64, ALWAYS_ON },
    { 128, 4 },
    { 256, ~5 },
    { 512, 6 },
    { 1024, UNCHANGED },
    { 2048, 7 },
    { 4096, 8 },
    { 8192, 9 },
    { 16384, 10 },
    { 32768, ALWAYS_ON },
};

// The lobby the application opens as module 18: the host's with -h, else
// the peer's. Units whose class begins with this prefix are the players'.
CSimModule* CreateLobby(int32_t, bool host, RCamera* camera, RViewport* viewport, RScene* scene)
{
    if (host)
        return new CMultiHost("ZID", scene, viewport, camera);
    return new CMultiPeer("ZID", scene, viewport, camera);
}

} // namespace

void RegisterLobby()
{
    // The lobby can be opened as a module only once this has run.
    RegisterSimModule(MODULE_MULTIPLAYER, CreateLobby);
}

CMultiNew::CMultiNew(const char* playablePrefix, RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Multi.DSF", scene, viewport, camera)
    , m_sPlayablePrefix(playablePrefix != nullptr ? playablePrefix : "")
{
    m_bNoSlidingPanels = true;
    char name[256] = "";
    if (g_pConfig != nullptr && g_pConfig->ReadUserString("MPName", name))
        m_sPlayerName.assign(name, strnlen(name, NAME_KEPT));
    // The member's own default is the fallback, so a command line without a usable port changes
    // nothing.
    m_nPort = PortFromCommandLine(m_nPort);
}

uint32_t CMultiNew::PortFromCommandLine(uint32_t fallback)
{
    // The next mission's sim is started with -h"address,port,0,text" (or -m):
    // its lobby keeps the port the session had.
    char value[512];
    // The second option is looked for only when the first is absent.
    if (!PGame::FindArg("-h", value) && !PGame::FindArg("-m", value))
        return fallback;
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr)
        return fallback;
    char* end = nullptr;
    // For "host,3000,0,text" the number starts after the first comma and ends at the second, which
    // gives 3000. No digits at all, as in "host,,0", a number followed by something else, as in
    // "30x", zero, and anything above 65535 all yield the fallback.
    const unsigned long port = std::strtoul(comma + 1, &end, 10);
    if (end == comma + 1 || (*end != ',' && *end != '\0') || port == 0 || port > 0xFFFF)
        return fallback;
    return static_cast<uint32_t>(port);
}

CMultiNew::~CMultiNew()
{
    // The lobby owns both dialogs through plain pointers, and each is closed before it is deleted.
    ClosePage();
    if (m_pQuit != nullptr) {
        m_pQuit->Close();
        delete m_pQuit;
        m_pQuit = nullptr;
    }
}

CNetSession* CMultiNew::Session()
{
    // The result is null when there is no network or when it is of another kind, so callers must
    // test it.
    return dynamic_cast<CNetSession*>(g_pNetwork);
}

bool CMultiNew::DoCreateInterface()
{
    try {
        // The base call comes first because EnableChat below looks for controls that must exist by
        // then.
        if (!CStation::DoCreateInterface())
            throw std::runtime_error("CMultiNew - CStation::DoCreateInterface failed.");
        m_spArrow = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
        // A missing cursor image is an error only when there is an engine to draw it; without one
        // the lobby still opens.
        if (!m_spArrow && g_pEngine != nullptr)
            throw std::runtime_error("CMultiNew::DoCreateInterface() - Unable to load cursor.");
        // The chat stays off until the lobby is in a session; the host turns it on in StartHost.
        EnableChat(false);
        // Without its weather table the lobby does not open, since EnumScenarioUnits looks the
        // scenario's weather up there.
        return LoadWeatherMap();
    } catch (const std::exception& e) {
        ShowLobbyMessage(e.what());
    } catch (...) {
        ShowLobbyMessage("Unexpected error in CMultiNew::DoCreateInterface()");
    }
    return false;
}

// ---- messages to the player

void CMultiNew::ShowLobbyMessage(const char* text)
{
    // The text is kept and logged even when there is no engine to show the dialog.
    m_sLastMessage = text != nullptr ? text : "";
    LogPrintf("Lobby: %s\n", m_sLastMessage.c_str());
    if (g_pGame != nullptr && g_pEngine != nullptr)
        g_pGame->ShowMessage("MError.dsf", m_sLastMessage.c_str());
}

void CMultiNew::Beep()
{
    ++m_nBeeps;
    LogPrintf("Lobby: that unit cannot be taken\n");
    port::AudioBeep();
}

// ---- chat

void CMultiNew::EnableChat(bool enabled)
{
    IControl* send = FindControl(LOBBY_CTRL_CHAT_SEND);
    IControl* edit = FindControl(LOBBY_CTRL_CHAT_EDIT);
    // Either control missing leaves both as they were.
    if (send == nullptr || edit == nullptr) {
        ShowLobbyMessage("Unable to find chat controls.");
        return;
    }
    send->Enable(enabled);
    edit->Enable(enabled);
}

void CMultiNew::AddChatLine(const char* text)
{
    char line[NET_TEXT_MAX + 1];
    // A line longer than NET_TEXT_MAX is cut to fit the buffer, and a null text becomes an empty
    // line.
    std::snprintf(line, sizeof line, "%s", text != nullptr ? text : "");
    m_sLastChatLine = line;
    auto* list = dynamic_cast<IListBox*>(FindControl(LOBBY_CTRL_CHAT_LIST));
    if (list == nullptr)
        return;
    int32_t count = list->GetItemCount();
    int32_t top = list->GetTopRow();
    // Whether the player is looking at the end must be settled before the new row is added, since
    // afterwards the last row is always out of view in a full list.
    const bool atEnd = top + list->GetVisibleRows() >= count;
    // The list keeps the newest lines; the oldest go.
    if (count >= LOBBY_CHAT_LINES_MAX) {
        list->RemoveRow(0, -1);
        --count;
        // With the first row gone, all rows move up by one, so the top row moves with them to keep
        // the same lines in view.
        top = top > 0 ? top - 1 : 0;
    }
    list->AddItem(line, 0, -1);
    // The list follows new lines only for a player who was at the end; one who scrolled back keeps
    // the place. With 10 lines, 5 visible and the top at 5, the eleventh line moves the top to 6
    // and shows rows 6 to 10. While the lines still fit, the top stays where it is.
    list->ScrollTo(atEnd && count + 1 > list->GetVisibleRows() ? top + 1 : top);
}

void CMultiNew::DrainQueue(const std::function<void(const CNetQueuedMessage&)>& handle)
{
    CNetSession* session = Session();
    if (session == nullptr)
        return;
    auto* list = dynamic_cast<IListBox*>(FindControl(LOBBY_CTRL_CHAT_LIST));
    // Drawing is held over the whole batch, so many chat lines cost one redraw and not one each.
    if (list != nullptr)
        list->HoldDrawing(true);
    // At most NET_PUMP_MAX records are handled in one call, so a flood from the network cannot
    // keep the game thread here; the rest wait in the queue for the next call.
    for (size_t n = 0; n < NET_PUMP_MAX && session->GetPeer().QueueSize() != 0; ++n) {
        // The record is deleted after its handler returns, so a handler must copy whatever it
        // wants to keep.
        std::unique_ptr<CNetQueuedMessage> record(session->GetPeer().PopMessage());
        if (!record)
            break;
        handle(*record);
    }
    if (list != nullptr)
        list->HoldDrawing(false);
}

bool CMultiNew::SendChat(int32_t editId)
{
    auto* edit = dynamic_cast<IEdCntr*>(FindControl(editId));
    if (edit == nullptr)
        return false;
    // The text is copied before the box is emptied further down.
    const std::string text = edit->GetText() != nullptr ? edit->GetText() : "";
    AddChatLine((m_sPlayerName + " - " + text).c_str());
    bool sent = true;
    CNetSession* session = Session();
    // Without an active session the line is shown only here, and that counts as sent, so no error
    // appears.
    if (session != nullptr && session->IsActive()) {
        FieldStream m;
        m.WriteU16(LOBBY_MSG_CHAT);
        m.WriteText(text.c_str());
        sent = session->Send(m, 0, true, false, false, 0, PRIORITY_NORMAL);
    }
    edit->SetText("");
    SetFocusControl(edit);
    return sent;
}

bool CMultiNew::SendLobby(const FieldStream& message, DPNID to)
{
    CNetSession* session = Session();
    return session != nullptr && session->Send(message, to, true, false, false, 0, PRIORITY_HIGH);
}

bool CMultiNew::OpenLobbyMessage(const CNetMsgReceive& record, FieldStream* in, uint16_t* type)
{
    // A record too short for its type is no lobby message (and an empty one
    // would not even make a stream).
    if (record.m_Data.size() < 2)
        return false;
    *in = FieldStream(record.m_Data.data(), record.m_Data.size());
    // The type is consumed here, and the caller reads the remaining fields from the same stream.
    return in->ReadU16(type);
}

// ---- pages

void CMultiNew::ClosePage()
{
    if (m_pPage != nullptr) {
        m_pPage->Close();
        delete m_pPage;
        m_pPage = nullptr;
    }
    // Zero is also the number of the first page, so whether a page is open must be judged by
    // m_pPage and not by this number.
    m_nPageId = 0;
}

bool CMultiNew::OpenPage(int32_t page)
{
    // The old page goes before the new one is looked up, so an unknown number or a script that
    // does not load leaves the lobby with no page.
    ClosePage();
    const auto it = m_Pages.find(page);
    if (it == m_Pages.end())
        return false;
    auto* dialog = new IDialog(it->second.c_str());
    if (!dialog->Create(nullptr)) {
        delete dialog;
        ShowLobbyMessage(("Unable to load Dialog Script " + it->second).c_str());
        return false;
    }
    // The page is recorded only after it was created, so m_pPage never points to a dialog that
    // failed to load.
    m_pPage = dialog;
    m_nPageId = page;
    return true;
}

IControl* CMultiNew::PageControl(int32_t id) const
{
    return m_pPage != nullptr ? m_pPage->FindControl(id) : nullptr;
}

bool CMultiNew::RestoreOnEscape(intptr_t source, int32_t id, int32_t control, const std::string& text) const
{
    IControl* box = PageControl(control);
    // Only an escape from this very box is taken; for anything else the false result lets the
    // caller pass the message on.
    if (id != EDIT_MSG_ESCAPE || box == nullptr || source != reinterpret_cast<intptr_t>(box))
        return false;
    if (auto* edit = dynamic_cast<IEdCntr*>(box))
        edit->SetText(text.c_str());
    return true;
}

void CMultiNew::MoveToPage(int32_t page)
{
    // The change goes by message and not by a direct call, because the control that asks usually
    // sits on the page that OpenPage will delete.
    PostMessage(reinterpret_cast<intptr_t>(this), LOBBY_MSG_OPEN_PAGE, page);
}

void CMultiNew::ShowQuitDialog()
{
    // At most one quit dialog exists; asking again replaces it.
    if (m_pQuit != nullptr) {
        m_pQuit->Close();
        delete m_pQuit;
        m_pQuit = nullptr;
    }
    auto* dialog = new IDialog("DPQuitSetup.dsf");
    if (!dialog->Create(nullptr)) {
        delete dialog;
        ShowLobbyMessage("Unable to load Dialog Script DPQuitSetup.dsf");
        return;
    }
    m_pQuit = dialog;
}

// ---- keys, controls, messages

bool CMultiNew::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // The lobby is left only through its quit dialog.
    if (key == KEY_ESCAPE_CODE)
        return true;
    if (key == KEY_TAB_CODE || IsArrowKey(key))
        return IDialog::DoKeyDown(key, shift, ctrl);
    // Typing with no box to type into starts a chat line: the chat's line
    // is the lobby's own, below the page, and takes the key.
    if (IsTypingKey(key) && g_pFocusControl == nullptr) {
        // A chat line on the page itself, if it has one, is preferred to the lobby's own.
        IControl* edit = m_pPage != nullptr ? m_pPage->FindControl(LOBBY_CTRL_CHAT_EDIT) : nullptr;
        if (edit == nullptr)
            edit = FindControl(LOBBY_CTRL_CHAT_EDIT);
        // While the chat is disabled the key is handled like any other by the dialog.
        if (edit != nullptr && edit->IsEnabled() && !edit->HasFocus()) {
            SetFocusControl(edit);
            // The key that moved the focus is passed on as well, otherwise the first letter typed
            // would be lost.
            edit->DoKeyDown(key, shift, ctrl);
            return true;
        }
    }
    return IDialog::DoKeyDown(key, shift, ctrl);
}

void CMultiNew::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    // Since the press was swallowed in DoKeyDown, the release is too, so the dialog never sees
    // half a keystroke.
    if (key == KEY_ESCAPE_CODE)
        return;
    IDialog::DoKeyUp(key, shift, ctrl);
}

void CMultiNew::DoControlActuate(int32_t controlId)
{
    if (controlId == CTRL_HOST_PLAYER_NAME || controlId == CTRL_PEER_PLAYER_NAME) {
        auto* edit = dynamic_cast<IEdCntr*>(PageControl(controlId));
        if (edit == nullptr)
            return;
        const char* text = edit->GetText() != nullptr ? edit->GetText() : "";
        m_sPlayerName.assign(text, strnlen(text, NAME_KEPT));
        // The same handler serves both lobbies: box 202 governs the host's start button 205, box
        // 301 the peer's connect button 306.
        IControl* button
            = PageControl(controlId == CTRL_HOST_PLAYER_NAME ? CTRL_HOST_START : CTRL_PEER_CONNECT);
        // An empty name is not saved, so the last good one remains for the next time, and the
        // button below stays disabled until there is a name.
        if (!m_sPlayerName.empty() && g_pConfig != nullptr)
            g_pConfig->WriteUserString("MPName", m_sPlayerName.c_str());
        if (button != nullptr)
            button->Enable(!m_sPlayerName.empty());
        return;
    }
    if (controlId == LOBBY_CTRL_CHAT_SEND) {
        if (!SendChat(LOBBY_CTRL_CHAT_EDIT))
            ShowLobbyMessage("Error sending chat message.");
        return;
    }
    CStation::DoControlActuate(controlId);
}

void CMultiNew::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // While the quit dialog is up, an action from anywhere but the lobby itself is taken as its
    // answer. Any command closes the dialog, but only QuitMulti goes on to the game.
    if (id == HANDLER_MSG_ACTION && m_pQuit != nullptr && source != reinterpret_cast<intptr_t>(this)) {
        m_pQuit->Close();
        delete m_pQuit;
        m_pQuit = nullptr;
        const char* command = reinterpret_cast<const char*>(param);
        if (command != nullptr && std::strcmp(command, "QuitMulti") == 0 && g_pGame != nullptr) {
            char* quit = new char[5];
            std::strcpy(quit, "Quit");
            g_pGame->DoMessage(
                reinterpret_cast<intptr_t>(this), HANDLER_MSG_ACTION, reinterpret_cast<intptr_t>(quit), 0);
            g_pGame->DoReleaseMessage(HANDLER_MSG_ACTION, reinterpret_cast<intptr_t>(quit));
        }
        return;
    }
    IControl* chat = FindControl(LOBBY_CTRL_CHAT_EDIT);
    const bool fromChat = chat != nullptr && source == reinterpret_cast<intptr_t>(chat);
    if (id == EDIT_MSG_ENTER && fromChat) {
        // Enter takes the same way as the send button, so derived lobbies see both alike.
        DoControlActuate(LOBBY_CTRL_CHAT_SEND);
        return;
    }
    if (id == EDIT_MSG_ESCAPE && fromChat) {
        if (auto* edit = dynamic_cast<IEdCntr*>(chat))
            edit->SetText("");
        return;
    }
    IHandler::DoMessage(source, id, param, extra);
}

// ---- players and units

void CMultiNew::Idle() { }

void CMultiNew::OnPlayerJoined(const CNetMsgPlayer& player)
{
    const std::string name = player.m_sPlayerName.substr(0, NET_NAME_MAX);
    // A player id that is already known just gets the new name.
    m_Players[player.m_dpnidPlayer] = name;
    AddChatLine((name + " has joined the game.").c_str());
}

bool CMultiNew::OnPlayerLeft(const CNetMsgPlayer& player)
{
    // The name is taken from the record and not from the player table, so the line is right even
    // for a player the table does not hold.
    const std::string name = player.m_sPlayerName.substr(0, NET_NAME_MAX);
    AddChatLine((name + " has left the game.").c_str());
    m_Players.erase(player.m_dpnidPlayer);
    bool freed = false;
    // Id 0 marks a free unit, so without the second test a record with id 0 would match all the
    // free units and report one as freed. The result tells the host whether to lower its count.
    for (auto& entry : m_Units)
        if (entry.second.m_dpnidOwner == player.m_dpnidPlayer && player.m_dpnidPlayer != 0) {
            entry.second.m_dpnidOwner = 0;
            freed = true;
        }
    return freed;
}

bool CMultiNew::IsPlayableClass(const char* className, const char* prefix)
{
    if (className == nullptr || prefix == nullptr || std::strlen(prefix) < 3)
        return false;
    // Only the first three letters count, in either case: with the prefix ZID, a class "zid_a" is
    // playable and "ZI" is not. A shorter prefix matches nothing.
    return strncasecmp(className, prefix, 3) == 0;
}

bool CMultiNew::IsMultiplayerScenario(const std::string& name)
{
    // The name becomes part of a file path, so separators, a colon and ".." are refused to keep
    // the lookup inside the multiplayer folder.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos
        || name.find("..") != std::string::npos)
        return false;
    PPath folder = g_pathHome;
    if (!folder.ToSubFolder("Scenarios") || !folder.ToSubFolder("Multiplayer"))
        return false;
    UFileProfile file(folder, (name + ".sdf").c_str());
    return file.Exists();
}

bool CMultiNew::RequestUnit(int32_t listId)
{
    try {
        // Only the host's branch below sets this flag; a peer's own request does not, as it does
        // not yet have the unit.
        if (m_bHasUnit) {
            Beep();
            return false;
        }
        auto* list = dynamic_cast<IListBox*>(PageControl(listId));
        if (list == nullptr)
            return false;
        const int32_t row = list->GetState();
        if (row < 0 || row >= list->GetItemCount())
            return false;
        // The second column holds the unit's name, which is the key of the unit table.
        const char* cell = list->GetItemText(row, 1);
        const auto it = m_Units.find(cell != nullptr ? cell : "");
        if (it == m_Units.end())
            return false;
        CMultiUnit& unit = it->second;
        if (!unit.m_bPlayable || unit.m_dpnidOwner != 0) {
            Beep();
            return false;
        }
        CNetSession* session = Session();
        if (session == nullptr)
            return false;
        FieldStream m;
        // The host decides for itself, so it takes the unit at once and announces it. A peer only
        // asks, leaving its table unchanged, and the host answers in HandleUnitRequest.
        if (session->IsHost()) {
            unit.m_dpnidOwner = session->GetLocalPlayerId();
            m_bHasUnit = true;
            m.WriteU16(LOBBY_MSG_UNIT_ASSIGNED);
            m.WriteText(unit.m_sUnitName.c_str());
            m.WriteU32(unit.m_dpnidOwner);
        } else {
            m.WriteU16(LOBBY_MSG_UNIT_REQUEST);
            m.WriteText(unit.m_sUnitName.c_str());
        }
        SendLobby(m, 0);
        // For a peer this means that the request was made, not that it was granted.
        return true;
    } catch (...) {
        ShowLobbyMessage("Unexpected Error in CMultiNew::RequestUnit.");
    }
    return false;
}

void CMultiNew::StartGame()
{
    if (CNetSession* session = Session())
        session->SetGameSetup(m_Settings, m_Players, m_Units);
    for (const RealismBit& bit : c_aRealismBits) {
        if (bit.source == UNCHANGED)
            continue;
        // Bits that are always on keep this value. For the bit 256 the source is ~5, which is -6;
        // inverting it again gives switch 5, and the bit is on when that switch is 0.
        bool on = true;
        if (bit.source >= 0)
            on = m_Settings.m_abRealism[bit.source] != 0;
        else if (bit.source != ALWAYS_ON)
            on = m_Settings.m_abRealism[~bit.source] == 0;
        g_realism.SetFlag(bit.mask, on);
    }
}

// ---- the scenario's tables

bool CMultiNew::LoadWeatherMap()
{
    try {
        // This is a copy, as ToSubFolder moves the path it is called on.
        PPath folder = g_pathHome;
        if (!folder.ToSubFolder("Scenarios"))
            throw std::runtime_error("Unable to open Weather.ini");
        UFileProfile weather(folder, "Weather.ini");
        if (!weather.Open())
            throw std::runtime_error("Unable to open Weather.ini");
        // The old table is dropped only once the file is open, so a failure before that leaves it
        // intact.
        m_Weather.clear();
        // Sections must be numbered from 1 without a gap, because the first one without a name
        // ends the list.
        for (int n = 1;; ++n) {
            char section[32];
            std::snprintf(section, sizeof section, "WEATHER%d", n);
            char name[WEATHER_NAME_LENGTH] = "";
            if (!weather.GetString(section, "Name", name, "", sizeof name))
                break;
            m_Weather[n] = name;
        }
        weather.Close();
        return true;
    } catch (const std::exception& e) {
        ShowLobbyMessage(e.what());
    } catch (...) {
        ShowLobbyMessage("Unexpected Error in CMultiNew::LoadWeatherMap.");
    }
    return false;
}

bool CMultiNew::EnumScenarioUnits()
{
    try {
        // The units go before the file is tried, so a scenario that cannot be read leaves an empty
        // table and not the units of the one before. The player is free to choose again, as the
        // unit taken earlier no longer exists.
        m_Units.clear();
        m_bHasUnit = false;
        PPath folder = g_pathHome;
        const std::string file = m_Settings.m_sScenario + ".sdf";
        if (!folder.ToSubFolder("Scenarios") || !folder.ToSubFolder("Multiplayer"))
            throw std::runtime_error(file + ": NOT FOUND");
        UFileProfile scenario(folder, file.c_str());
        if (m_Settings.m_sScenario.empty() || !scenario.Open())
            throw std::runtime_error(file + ": NOT FOUND");
        int time = 0;
        scenario.GetInt("SCENARIO", "Time", &time, 0);
        m_Settings.m_nTimeOfDay = time;
        char weather[WEATHER_NAME_LENGTH] = "";
        scenario.GetString("SCENARIO", "Weather", weather, "CLEAR", sizeof weather);
        // A weather name missing from the table leaves the earlier weather settings in place. The
        // comparison is exact, so upper and lower case must agree with Weather.ini.
        for (const auto& w : m_Weather)
            if (w.second == weather) {
                m_Settings.m_nWeather = w.first;
                m_Settings.m_sWeatherName = w.second;
                break;
            }
        for (int n = 1;; ++n) {
            char section[32];
            std::snprintf(section, sizeof section, "UNIT%d", n);
            char name[UNIT_NAME_LENGTH] = "";
            scenario.GetString(section, "Name", name, "", sizeof name);
            // The first section without a name ends the units, so later ones behind a gap are not
            // read.
            if (name[0] == '\0')
                break;
            bool multi = false;
            int group = 0;
            scenario.GetBool(section, "MultiSelect", &multi, false);
            scenario.GetInt(section, "Group", &group, 0);
            // Only units marked for multiplayer selection are offered. A skipped one still uses up
            // its number: if UNIT1 is skipped, UNIT2 is stored with section 2.
            if (!multi || group > 255)
                continue;
            char className[UNIT_NAME_LENGTH] = "";
            scenario.GetString(section, "Class", className, "", sizeof className);
            // The side is found in two steps: a unit with Group 2 leads to GROUP2, and if that has
            // Side 1, the name comes from SIDE1.
            char groupSection[32];
            std::snprintf(groupSection, sizeof groupSection, "GROUP%d", group);
            int side = 0;
            scenario.GetInt(groupSection, "Side", &side, 0);
            char sideSection[32];
            std::snprintf(sideSection, sizeof sideSection, "SIDE%d", side);
            char sideName[UNIT_NAME_LENGTH] = "";
            scenario.GetString(sideSection, "Name", sideName, "", sizeof sideName);
            CMultiUnit unit;
            unit.m_sUnitName = name;
            unit.m_sSideName = sideName;
            unit.m_sClass = className;
            // Units of other classes stay in the table, but RequestUnit answers them with a beep
            // and the host refuses them.
            unit.m_bPlayable = IsPlayableClass(className, m_sPlayablePrefix.c_str());
            unit.m_nGroup = group;
            unit.m_nSection = n;
            unit.m_nPlayerSide = side;
            // If two sections share a name, the first one is kept, since the name is the key used
            // in the messages.
            m_Units.emplace(unit.m_sUnitName, unit);
        }
        scenario.Close();
        return true;
    } catch (const std::exception& e) {
        ShowLobbyMessage(e.what());
    } catch (...) {
        ShowLobbyMessage("Unexpected error in EnumScenarioUnits().");
    }
    return false;
}
