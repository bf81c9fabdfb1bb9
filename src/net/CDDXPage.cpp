// The page objects of the lobbies: what each page shows of the lobby's data
// and what it reads back.
#include "net/CDDXPage.h"

#include "engine/PConfig.h"
#include "engine/UStringList.h"
#include "engine/UTokenTable.h"
#include "net/CNetSession.h"
#include "sim/app/CKV2Sim.h"
#include "ui/IClickMenu.h"
#include "ui/IDialog.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ISpinner.h"
#include "ui/ITxtOvly.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// The index ties three things together: token i labels settings.m_abRealism[i] and the switch with
// id HOST_SWITCH_FIRST + i, so index 10 is control 291. Reordering this array alone would put
// wrong labels in the summary.
const char* const c_apRealismTokens[11] = { "MPH6_LIMITEDAMMO", "MPH6_LIMITEDFUEL", "MPH6_DUDTORPEDOES",
    "MPH6_REALISTICRELOADS", "MPH6_RUNAGROUND", "MPH6_EXTERNALVIEW", "MPH6_REALISTICSAILINGMODEL",
    "MPH6_LIMITEDDEPTH", "MPH6_RADARDISABLED", "MPH6_HFDFDISABLED", "MPH6_TARGETDATA" };

// Controls are looked up with FindControl and overlays with FindOverlay, so HOST_DESCRIPTION can
// name both a list box and an overlay of the same page.
enum : int32_t {
    HOST_NAME = 201,
    HOST_PLAYER = 202,
    HOST_START = 205,
    HOST_PORT = 209,
    HOST_SCENARIOS = 218,
    HOST_DESCRIPTION = 219,
    HOST_START_GAME = 221,
    HOST_UNITS = 224,
    HOST_TIME = 236,
    HOST_WEATHER = 237,
    // First of eleven consecutive switch ids, 281 to 291.
    HOST_SWITCH_FIRST = 281,
    PEER_HOST_NAME = 302,
    PEER_ADDRESS = 303,
    PEER_PLAYER = 301,
    PEER_CONNECT = 306,
    PEER_SCENARIO = 310,
    PEER_DESCRIPTION = 312,
    PEER_UNITS = 317,
    PEER_DELETE = 324,
    PEER_OK = 326,
    PEER_HOSTS = 327,
    PEER_PORT = 328,
    QUIT_LINE1 = 405,
    QUIT_LINE2 = 406,
};

// Bytes kept of a typed host or player name; the rest is cut off without a message.
constexpr size_t NAME_KEPT = 63;
// The pixels a list keeps free before and after a column's text.
constexpr int LIST_TEXT_INSET = 4;

// Never returns null: a missing control, one of another kind or a null text reads as an empty
// string, so callers can pass the result to strnlen at once.
const char* EditText(IControl* control)
{
    auto* edit = dynamic_cast<IEdCntr*>(control);
    const char* text = edit != nullptr ? edit->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// A control that is not an edit field is left alone without an error; callers use Need to catch a
// missing one first.
void SetEditText(IControl* control, const char* text)
{
    if (auto* edit = dynamic_cast<IEdCntr*>(control))
        edit->SetText(text);
}

void SetOverlayText(IDialog* page, int32_t id, const char* text)
{
    auto* overlay = page != nullptr ? dynamic_cast<ITxtOvly*>(page->FindOverlay(id)) : nullptr;
    // The empty text makes Guard show the calling operation's fixed message instead.
    if (overlay == nullptr)
        throw std::runtime_error("");
    overlay->SetText(text);
}

// A page lacks the control: the operation's own text tells it.
struct MissingControl
{
};

} // namespace

// Zero doubles as the mark for no usable port. "7000" gives 7000, "70x" gives 0 because parsing
// stops at the x, and "65536" gives 0 because it does not fit in 16 bits.
uint32_t ReadPortText(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const unsigned long port = std::strtoul(text, &end, 10);
    if (*end != '\0' || port > 65535)
        return 0;
    return static_cast<uint32_t>(port);
}

// ---- the base

CDDXPage::CDDXPage(CMultiNew* lobby, IDialog** page)
    : m_pLobby(lobby)
    , m_ppPage(page)
    , m_pPlayablePrefix(&lobby->GetPlayablePrefix())
{
    for (int i = 0; i < 11; ++i)
        m_RealismTokens[i] = c_apRealismTokens[i];
}

CDDXPage::~CDDXPage() = default;

bool CDDXPage::SetAll()
{
    return false;
}

// CDDXOfferScenario and CDDXHostQuit do not override this, so reading them back yields false with
// no message shown.
bool CDDXPage::GetAll()
{
    return false;
}

// An empty page slot gives null here, so callers test only the control.
IControl* CDDXPage::Control(int32_t id) const
{
    return Page() != nullptr ? Page()->FindControl(id) : nullptr;
}

// MissingControl is not a std::exception, so it passes Guard's first handler and reaches the
// catch-all, which shows the fixed text.
IControl* CDDXPage::Need(int32_t id) const
{
    IControl* control = Control(id);
    if (control == nullptr)
        throw MissingControl();
    return control;
}

// A body that returns false by itself gets no message here; one that has something to tell the
// user calls Message before returning, as CDDXConfigServer::GetAll does. Changes made before a
// throw are not undone.
template <typename F> bool CDDXPage::Guard(const char* fixed, F body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        Message(e.what()[0] != '\0' ? e.what() : fixed);
    } catch (...) {
        Message(fixed);
    }
    return false;
}

// Passes false for insist, because a miss would otherwise be fatal. The result may be the argument
// itself, so it must not be kept longer than that string.
const char* CDDXPage::Token(const char* token)
{
    const char* text = g_pStringTable != nullptr ? g_pStringTable->GetText(token, false) : nullptr;
    return text != nullptr ? text : token;
}

// Below 1000 exactly one zero goes in front, with no padding to four digits: 5 gives "05".
std::string CDDXPage::TimeText(int32_t timeOfDay)
{
    return (timeOfDay < 1000 ? "0" : "") + std::to_string(timeOfDay);
}

// Returns true even when only the fallback row could be added, so the result does not tell whether
// a text was found.
bool CDDXPage::LoadScenarioText(const CMultiSettings& settings, IListBox* list)
{
    list->Clear();
    UStringList lines;
    // The text's width, less the column's inset at both sides.
    int width = list->m_rText.right - list->m_rText.left;
    if (list->m_aListColumns[0].m_nWidth > 0 && list->m_aListColumns[0].m_nWidth < width)
        width = list->m_aListColumns[0].m_nWidth;
    // A 200 pixel text area with a 150 pixel column leaves 150 - 2 - 8 = 140; a column width of 0
    // or above 200 falls back to the area's 200 and leaves 190.
    width -= 2 + 2 * LIST_TEXT_INSET;
    // A width of 1 stands in when nothing is left, so LoadText is not given zero or a negative
    // width.
    lines.LoadText(g_pathText, (settings.m_sScenario + ".txt").c_str(), width > 0 ? width : 1, list->m_nFont,
        true, false);
    if (lines.GetCount() > 0)
        list->SetColumn(lines, 0);
    else
        list->AddItem(Token("MP_MSG_NO_SCENARIO_TEXT_FOUND"), 0, -1);
    return true;
}

void CDDXPage::AppendParameterSummary(IListBox* list, const CMultiSettings& settings)
{
    // A blank row sets the parameters apart from the description above them.
    list->AddItem("", 0, -1);
    list->AddItem((std::string(Token("MPH6_TIME")) + " " + TimeText(settings.m_nTimeOfDay)).c_str(), 0, -1);
    list->AddItem((std::string(Token("MPH6_WEATHER")) + " " + settings.m_sWeatherName).c_str(), 0, -1);
    for (int i = 0; i < 11; ++i) {
        const std::string row = std::string(Token(m_RealismTokens[i].c_str())) + ": "
            + Token(settings.m_abRealism[i] ? "MP_STATE_ON" : "MP_STATE_OFF");
        list->AddItem(row.c_str(), 0, -1);
    }
}

// Rows follow the map's key order. An owned unit whose player cannot be found, or an owned unit
// while g_pNetwork is not a CNetSession, ends the fill with false and leaves the rows added so
// far, so the list is complete only when the result is true.
bool CDDXPage::FillUnitList(IListBox* list, const std::map<std::string, CMultiUnit>& units)
{
    list->Clear();
    auto* session = dynamic_cast<CNetSession*>(g_pNetwork);
    for (const auto& entry : units) {
        const CMultiUnit& unit = entry.second;
        std::string owner;
        // An owner's name wins over the playable state: the note for unplayable units appears only
        // on those without an owner, and a free playable unit gets an empty third column.
        if (unit.m_dpnidOwner != 0) {
            CNetPlayerContext* context
                = session != nullptr ? session->GetPlayerContext(unit.m_dpnidOwner) : nullptr;
            if (context == nullptr)
                return false;
            // The name is copied before Release, since the context may be gone afterwards.
            owner = context->m_szName;
            context->Release();
        } else if (!unit.m_bPlayable) {
            owner = Token("MP_MSG_NOT_KV2_PLAYABLE");
        }
        list->AddItem(unit.m_sSideName.c_str(), 0, -1);
        list->AddItem(unit.m_sUnitName.c_str(), 1, -1);
        list->AddItem(owner.c_str(), 2, -1);
    }
    return true;
}

// ---- host page 0

CDDXConfigServer::CDDXConfigServer(CMultiNew* lobby, std::string* hostName)
    : CDDXPage(lobby, lobby->GetPageSlot())
    , m_pHostName(hostName)
{
}

bool CDDXConfigServer::SetAll()
{
    return Guard("Error in CDDXConfigServer::SetAll.", [this] {
        SetEditText(Need(HOST_NAME), m_pHostName->c_str());
        SetEditText(Need(HOST_PLAYER), m_pLobby->GetPlayerName().c_str());
        SetEditText(Need(HOST_PORT), std::to_string(m_pLobby->GetPort()).c_str());
        // Follows the lobby's stored player name, so the page opens with the button off while that
        // name is empty.
        Need(HOST_START)->Enable(!m_pLobby->GetPlayerName().empty());
        return true;
    });
}

// All three fields are stored in the lobby before they are checked, so a false result still leaves
// the typed values there. The checks do not stop at the first failure: each bad field shows its
// own message, and the focus is last set to the last of them.
bool CDDXConfigServer::GetAll()
{
    return Guard("Error in CDDXConfigServer::GetAll.", [this] {
        const char* host = EditText(Need(HOST_NAME));
        const char* player = EditText(Need(HOST_PLAYER));
        // strnlen stops at 63 bytes, so a 70-byte name keeps its first 63.
        m_pHostName->assign(host, strnlen(host, NAME_KEPT));
        m_pLobby->GetPlayerName().assign(player, strnlen(player, NAME_KEPT));
        m_pLobby->GetPort() = ReadPortText(EditText(Need(HOST_PORT)));
        bool complete = true;
        // Typed names go into paths and keys of the key store: no backslash.
        if (m_pHostName->find('\\') != std::string::npos) {
            Message("Host Name cannot contain a backslash.");
            Page()->SetFocusControl(Need(HOST_NAME));
            complete = false;
        } else if (m_pHostName->empty()) {
            Message("Host Name cannot be empty.");
            Page()->SetFocusControl(Need(HOST_NAME));
            complete = false;
        } else if (g_pConfig != nullptr) {
            // Saved as soon as this field passes, even if a later check makes the whole result
            // false.
            g_pConfig->WriteUserString("MPHostName", m_pHostName->c_str());
        }
        if (m_pLobby->GetPlayerName().empty()) {
            Message("Player Name cannot be empty.");
            Page()->SetFocusControl(Need(HOST_PLAYER));
            complete = false;
        } else if (g_pConfig != nullptr) {
            g_pConfig->WriteUserString("MPName", m_pLobby->GetPlayerName().c_str());
        }
        // ReadPortText turns empty, non-numeric and too large input alike into 0, so this one test
        // covers them all.
        if (m_pLobby->GetPort() == 0) {
            Message("Host Port cannot be empty.");
            Page()->SetFocusControl(Need(HOST_PORT));
            complete = false;
        }
        return complete;
    });
}

// ---- host page 1

bool CDDXSelScenario::SetAll()
{
    // Works in both directions: the stored scenario picks the list row, then the selected row sets
    // the stored scenario, and the description is loaded for that result.
    return Guard("Error in CDDXSelScenario::SetAll()", [this] {
        auto* names = dynamic_cast<IListBox*>(Control(HOST_SCENARIOS));
        auto* description = dynamic_cast<IListBox*>(Control(HOST_DESCRIPTION));
        if (names == nullptr || description == nullptr)
            throw std::runtime_error(" ListBox Not Found.");
        CMultiSettings& settings = m_pLobby->GetSettings();
        if (!settings.m_sScenario.empty())
            for (int32_t row = 0; row < names->GetItemCount(); ++row) {
                const char* text = names->GetItemText(row, 0);
                if (text != nullptr && settings.m_sScenario == text) {
                    names->SetStateQuietly(row);
                    break;
                }
            }
        // Reading the selection back replaces a stored name that the list does not hold: the row
        // the list already had selected wins, and with no valid row the name becomes empty.
        const int32_t row = names->GetState();
        const char* selected = row >= 0 && row < names->GetItemCount() ? names->GetItemText(row, 0) : nullptr;
        settings.m_sScenario = selected != nullptr ? selected : "";
        return LoadScenarioText(settings, description);
    });
}

// Succeeds with no row selected too and then stores an empty name, so a caller that needs a
// scenario must test m_sScenario.
bool CDDXSelScenario::GetAll()
{
    return Guard("Error in CDDXSelScenario::GetAll()", [this] {
        auto* names = dynamic_cast<IListBox*>(Need(HOST_SCENARIOS));
        if (names == nullptr)
            throw MissingControl();
        const int32_t row = names->GetState();
        const char* selected = row >= 0 && row < names->GetItemCount() ? names->GetItemText(row, 0) : nullptr;
        m_pLobby->GetSettings().m_sScenario = selected != nullptr ? selected : "";
        return true;
    });
}

// ---- host page 2, peer page 1

CDDXOfferScenario::CDDXOfferScenario(CMultiNew* lobby, bool host)
    : CDDXPage(lobby, lobby->GetPageSlot())
    , m_bHost(host)
{
}

bool CDDXOfferScenario::SetAll()
{
    return Guard("Error in CDDXOfferScenario::SetAll()", [this] {
        const CMultiSettings& settings = m_pLobby->GetSettings();
        SetOverlayText(Page(), m_bHost ? HOST_DESCRIPTION : PEER_SCENARIO, settings.m_sScenario.c_str());
        auto* list = dynamic_cast<IListBox*>(Control(m_bHost ? HOST_DESCRIPTION : PEER_DESCRIPTION));
        if (list == nullptr) {
            // The host page names the missing list, while the peer page gets the fixed text
            // through MissingControl.
            if (m_bHost)
                throw std::runtime_error("Scenario Description Listbox not found.");
            throw MissingControl();
        }
        // This clears the list, so the parameter summary has to come after it.
        LoadScenarioText(settings, list);
        AppendParameterSummary(list, settings);
        return true;
    });
}

// ---- host page 3

bool CDDXSetParams::SetAll()
{
    return Guard("Error in CDDXSetParams::SetAll().", [this] {
        const CMultiSettings& settings = m_pLobby->GetSettings();
        for (int i = 0; i < 11; ++i)
            Need(HOST_SWITCH_FIRST + i)->SetStateQuietly(settings.m_abRealism[i] ? 1 : 0);
        auto* weather = dynamic_cast<ITextCycle*>(Control(HOST_WEATHER));
        if (weather == nullptr)
            throw std::runtime_error("Unable find Weather Rotator.");
        // Emptied first so that filling the page again does not add the weather names a second
        // time.
        weather->m_Items.Clear();
        for (const auto& w : m_pLobby->GetWeather())
            weather->m_Items.Add(w.second.c_str());
        // Weather numbers start at 1 and cycle positions at 0: weather 3 shows position 2, and
        // GetAll turns 2 back into 3. This holds only while GetWeather yields the numbers in order
        // from 1 without gaps.
        weather->SetStateQuietly(settings.m_nWeather - 1);
        auto* time = dynamic_cast<ISpinner*>(Need(HOST_TIME));
        if (time == nullptr)
            throw MissingControl();
        time->SetValueText(settings.m_nTimeOfDay);
        return true;
    });
}

// Settings are written field by field, so a control found missing halfway leaves the earlier
// fields changed: without the time spinner, the switches and the weather are already stored when
// false comes back.
bool CDDXSetParams::GetAll()
{
    return Guard("Error in CDDXSetParams::GetAll().", [this] {
        CMultiSettings& settings = m_pLobby->GetSettings();
        for (int i = 0; i < 11; ++i)
            settings.m_abRealism[i] = Need(HOST_SWITCH_FIRST + i)->GetState() != 0 ? 1 : 0;
        settings.m_nWeather = Need(HOST_WEATHER)->GetState() + 1;
        const auto it = m_pLobby->GetWeather().find(settings.m_nWeather);
        // A number without an entry keeps the previous weather name.
        if (it != m_pLobby->GetWeather().end())
            settings.m_sWeatherName = it->second;
        auto* time = dynamic_cast<ISpinner*>(Need(HOST_TIME));
        if (time == nullptr)
            throw MissingControl();
        settings.m_nTimeOfDay = time->GetValue();
        return true;
    });
}

// ---- host page 4, peer page 2

CDDXSelUnit::CDDXSelUnit(CMultiNew* lobby, bool host)
    : CDDXPage(lobby, lobby->GetPageSlot())
    , m_bHost(host)
{
}

// Looks for both lists and the overlay before changing anything, so a page that lacks one of them
// is left untouched.
bool CDDXSelUnit::SetAll()
{
    return Guard(m_bHost ? "Error in CDDXSelUnit::SetAll()." : "Error in CDDXPeerSelUnit::SetAll().", [this] {
        auto* units = dynamic_cast<IListBox*>(Control(m_bHost ? HOST_UNITS : PEER_UNITS));
        auto* description = dynamic_cast<IListBox*>(Control(m_bHost ? HOST_DESCRIPTION : PEER_DESCRIPTION));
        IOverlay* overlay
            = Page() != nullptr ? Page()->FindOverlay(m_bHost ? HOST_DESCRIPTION : PEER_SCENARIO) : nullptr;
        if (m_bHost) {
            if (units == nullptr)
                throw std::runtime_error("Unable to locate Players List.");
            if (description == nullptr)
                throw std::runtime_error("Unable to locate Description List.");
            if (overlay == nullptr)
                throw std::runtime_error("Unable to locate Description Overlay.");
            Need(HOST_START_GAME)->Enable(true);
        } else if (units == nullptr || description == nullptr || overlay == nullptr) {
            throw MissingControl();
        }
        const CMultiSettings& settings = m_pLobby->GetSettings();
        SetOverlayText(Page(), m_bHost ? HOST_DESCRIPTION : PEER_SCENARIO, settings.m_sScenario.c_str());
        LoadScenarioText(settings, description);
        // False here means that an owner could not be resolved; Guard shows no message for it.
        return FillUnitList(units, m_pLobby->GetUnits());
    });
}

// Stores nothing in the lobby; the result only tells whether the host's unit list is on the page.
bool CDDXSelUnit::GetAll()
{
    return Guard("Error in CDDXSelUnit::GetAll().", [this] {
        if (dynamic_cast<IListBox*>(Control(HOST_UNITS)) == nullptr)
            throw std::runtime_error("Unable to locate Players List.");
        return true;
    });
}

// ---- the quit dialogs

CDDXHostQuit::CDDXHostQuit(CMultiNew* lobby, bool host)
    : CDDXPage(lobby, lobby->GetQuitSlot())
    , m_bHost(host)
{
}

// Page() reads the lobby's quit slot here, not its page slot. If either overlay is missing,
// SetOverlayText throws and the fixed text is shown.
bool CDDXHostQuit::SetAll()
{
    return Guard(
        m_bHost ? "Error in CDDXHostQuit::SetAll()." : "Error in CDDXPeerQuitHost::SetAll().", [this] {
            SetOverlayText(
                Page(), QUIT_LINE1, Token(m_bHost ? "DP_QUIT_HOST_SETUP1" : "DP_QUIT_PEER_SETUP1"));
            SetOverlayText(
                Page(), QUIT_LINE2, Token(m_bHost ? "DP_QUIT_HOST_SETUP2" : "DP_QUIT_PEER_SETUP2"));
            return true;
        });
}

// ---- peer page 0

CDDXConnect::CDDXConnect(
    CMultiNew* lobby, const std::map<std::string, CMultiHostEntry>* hosts, CMultiHostEntry* current)
    : CDDXPage(lobby, lobby->GetPageSlot())
    , m_pHosts(hosts)
    , m_pCurrent(current)
{
}

bool CDDXConnect::SetAll()
{
    return Guard("Error in CDDXConnect::SetAll().", [this] {
        SetEditText(Need(PEER_PLAYER), m_pLobby->GetPlayerName().c_str());
        auto* list = dynamic_cast<IListBox*>(Need(PEER_HOSTS));
        if (list == nullptr)
            throw MissingControl();
        list->Clear();
        for (const auto& entry : *m_pHosts) {
            // GetAll looks the selected row up in m_pHosts by this column's text, so the map must
            // be keyed by the host's name.
            list->AddItem(entry.second.m_sName.c_str(), 0, -1);
            list->AddItem(entry.second.m_sAddress.c_str(), 1, -1);
            list->AddItem(std::to_string(entry.second.m_nPort).c_str(), 2, -1);
        }
        // Deleting needs only a host in the list; connecting also needs a player name.
        const bool rows = !m_pHosts->empty();
        Need(PEER_CONNECT)->Enable(rows && !m_pLobby->GetPlayerName().empty());
        Need(PEER_DELETE)->Enable(rows);
        return true;
    });
}

// The result tells only whether a known host is selected. An empty player name shows a message and
// takes the focus but does not change the result.
bool CDDXConnect::GetAll()
{
    return Guard("Error in CDDXConnect::GetAll().", [this] {
        const char* player = EditText(Need(PEER_PLAYER));
        m_pLobby->GetPlayerName().assign(player, strnlen(player, NAME_KEPT));
        if (m_pLobby->GetPlayerName().empty()) {
            Message("Player Name cannot be empty.");
            Page()->SetFocusControl(Need(PEER_PLAYER));
        } else if (g_pConfig != nullptr) {
            g_pConfig->WriteUserString("MPName", m_pLobby->GetPlayerName().c_str());
        }
        // Without a selected row of a known host there is nothing to connect to.
        *m_pCurrent = CMultiHostEntry();
        auto* list = dynamic_cast<IListBox*>(Need(PEER_HOSTS));
        const int32_t row = list != nullptr ? list->GetState() : -1;
        // No selection or a row past the end leaves the name null; the lookup below then uses an
        // empty string, because a std::string key cannot be made from null.
        const char* name
            = list != nullptr && row >= 0 && row < list->GetItemCount() ? list->GetItemText(row, 0) : nullptr;
        const auto it = m_pHosts->find(name != nullptr ? name : "");
        if (it == m_pHosts->end())
            return false;
        *m_pCurrent = it->second;
        return true;
    });
}

// ---- peer page 3

CDDXAddServer::CDDXAddServer(CMultiNew* lobby, CMultiHostEntry* entry)
    : CDDXPage(lobby, lobby->GetPageSlot())
    , m_pEntry(entry)
{
}

// The button starts disabled, and nothing in this class enables it.
bool CDDXAddServer::SetAll()
{
    return Guard("Error in CDDXAddServer::SetAll().", [this] {
        Need(PEER_OK)->Enable(false);
        return true;
    });
}

// Builds the entry in a local and copies it out only after the backslash test, so rejected input
// leaves *m_pEntry as it was. Empty texts and port 0 pass, so a caller that cannot use them has to
// test for them.
bool CDDXAddServer::GetAll()
{
    return Guard("Error in CDDXAddServer::GetAll().", [this] {
        CMultiHostEntry entry;
        const char* name = EditText(Need(PEER_HOST_NAME));
        const char* address = EditText(Need(PEER_ADDRESS));
        entry.m_sName.assign(name, strnlen(name, NET_TEXT_MAX));
        entry.m_sAddress.assign(address, strnlen(address, NET_TEXT_MAX));
        entry.m_nPort = ReadPortText(EditText(Need(PEER_PORT)));
        // The name becomes a key of the key store and the address a host to
        // reach: neither may hold a backslash.
        if (entry.m_sName.find('\\') != std::string::npos
            || entry.m_sAddress.find('\\') != std::string::npos) {
            Message("Host names and addresses cannot contain a backslash.");
            return false;
        }
        *m_pEntry = entry;
        return true;
    });
}
