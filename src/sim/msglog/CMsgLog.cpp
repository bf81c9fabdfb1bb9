/*
 * Keeps the mission's message lines and shows them in a sliding strip that is also the station,
 * clock and chat bar. Text enters through AddLine, directly or as a numbered format via
 * AddCannedV, and is appended to m_lines; ShowLines copies a window of that list, starting at
 * m_nFirstShown, into the line overlays. DoUpdate runs the slide, the hold and the held scroll
 * buttons by the clock, and refreshes the time and the station buttons. DoCreateInterface must
 * have found the elements first, and a set m_pText marks that this has happened. WriteLogFile and
 * LoadLogFile move the same list to and from text files.
 */
#include "sim/msglog/CMsgLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PUserTree.h"
#include "engine/UNumberedProfile.h"
#include "net/CNetSession.h"
#include "port/PortFile.h"
#include "render/BEngine.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/msglog/MsgLogTexts.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IButton.h"
#include "ui/IButtonBar.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// Owned by CreateLog and DeleteLog; null while there is no log, so users have to test it.
CMsgLog* g_pMsgLog = nullptr;

namespace {

// Element ids of MessageLog.dsf.
enum : int32_t {
    ID_HOURS = 101,
    ID_MINUTES = 102,
    ID_SECONDS = 103,
    ID_FASTER = 104,
    ID_SLOWER = 105,
    ID_COMP_TEXT = 106,
    ID_STATION_BAR = 107,
    ID_SCROLL_UP = 108,
    ID_SCROLL_DN = 109,
    // The three ids after this one, 111 to 113, belong to the further line overlays and must stay
    // free for them.
    ID_TEXT = 110,
    ID_BG_OPEN1 = 120,
    ID_BG_OPEN2 = 121,
    ID_BG_OPEN3 = 122,
    ID_EDIT = 123,
    ID_SEND_TEAM = 124,
    ID_SEND_ALL = 125,
    ID_EXPAND = 126,
    ID_SHRINK = 127,
    ID_CHAT_BG = 128,
    ID_HIDE1 = 129,
    ID_HIDE2 = 130,
    ID_HIDE3 = 131,
    ID_STATION_BG = 132,
    ID_TARGET = 133,
};

constexpr uint32_t SLIDE_MS = 200;
// Counted from the start of the slide, not from its end, so a line rests for 3000 ms after its 200
// ms slide.
constexpr uint32_t HOLD_MS = 3200;
// A held scroll button moves four lines a second.
constexpr uint32_t SCROLL_STEP_MS = 250;
constexpr int32_t LINE_SPACING = 11;

// Milliseconds of the program clock, 0 without one. Callers compare differences of these values,
// which stay right when the 32-bit count wraps.
uint32_t Now()
{
    return g_pClock ? g_pClock->GetElapsed() : 0;
}

// Reports the failed condition with the caller's line number. It does not return, so code after a
// check may use the pointer without testing it again.
[[noreturn]] void Fatal(const char* condition, int line)
{
    FatalError(-1, condition, line, KV_SOURCE_FILE, __TIMESTAMP__);
}

bool Pressed(const IButton* button)
{
    return button && (button->m_nFlags & BUTTON_PRESSED) != 0;
}

// Accepts null, so Expand can run with elements that are optional or not yet found.
void ShowOvly(IOverlay* overlay, bool shown)
{
    if (overlay)
        overlay->Show(shown);
}

void ShowCtl(IControl* control, bool shown)
{
    if (control)
        control->Show(shown);
}

// The station now on display, or -1 when the running game object is not the simulation.
int32_t CurrentModule()
{
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim ? sim->GetModID() : -1;
}

// The scenario file name without its folder and extension.
std::string ScenarioStem()
{
    // Used when there is no world, when the world has no scenario name, or when the shortened name
    // is not a plain file name.
    std::string name = "Mission";
    if (CKV2World* world = CKV2World::Get())
        if (world->m_szScenarioName[0])
            name = world->m_szScenarioName;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Only the last extension goes, so "Missions/Convoy.7.mis" gives "Convoy.7". A dot in first
    // place is kept, as cutting there would leave an empty name.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (!PUserTree::IsPlainFileName(name.c_str()))
        name = "Mission";
    return name;
}

} // namespace

CMsgLog::CMsgLog()
    : IDialog("MessageLog.dsf")
{
}

CMsgLog::~CMsgLog()
{
    // Clears the global only if it still points here, so deleting another instance leaves the
    // current log reachable.
    if (g_pMsgLog == this)
        g_pMsgLog = nullptr;
}

void CMsgLog::CreateLog()
{
    // Any earlier log goes first, so there is one at a time.
    DeleteLog();
    // The global is set before Create runs, so code reached from Create already finds the log.
    g_pMsgLog = new CMsgLog;
    if (!g_pMsgLog->Create(nullptr)) {
        LogPrintf("The message log's layout MessageLog.dsf cannot be opened\n");
        delete g_pMsgLog;
        g_pMsgLog = nullptr;
    }
}

void CMsgLog::DeleteLog()
{
    if (g_pMsgLog == nullptr)
        return;
    // The destructor clears g_pMsgLog, so the object is closed and deleted through a local copy.
    CMsgLog* log = g_pMsgLog;
    log->Close();
    delete log;
    g_pMsgLog = nullptr;
}

void CMsgLog::DoReadScript(UNumberedProfile& profile)
{
    IDialog::DoReadScript(profile);
    // Expand moves the scroll-down button to one of these two points, so they have to be read
    // before DoCreateInterface calls it.
    profile.GetPoint("COORDS", "ScrollDownClosed", &m_ptScrollDownClosed);
    profile.GetPoint("COORDS", "ScrollDownOpen", &m_ptScrollDownOpen);
}

bool CMsgLog::IsNetworkGame() const
{
    // The multiplayer flag alone is not enough: the chat needs a CNetSession to send through.
    return g_bMultiplayer && dynamic_cast<CNetSession*>(g_pNetwork) != nullptr;
}

// Finds the elements of the layout, then sets the closed state and the first texts. A missing
// element that the other methods rely on ends the program here, which is why they mostly test
// m_pText alone.
bool CMsgLog::DoCreateInterface()
{
    if (!IDialog::DoCreateInterface())
        return false;
    const bool network = IsNetworkGame();

    m_pText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_TEXT));
    if (m_pText == 0)
        Fatal("m_pText == 0", __LINE__);
    m_nLineOverlays = 0;
    m_apLines[m_nLineOverlays++] = m_pText;
    // The further lines are optional and are packed without gaps: if 112 is missing, the array
    // holds 110, 111 and 113 and the count is 3. An index is therefore not always the id less 110.
    for (int32_t id = ID_TEXT + 1; id <= ID_TEXT + 3; ++id) {
        if (auto* line = dynamic_cast<ITxtOvly*>(FindOverlay(id))) {
            line->Show(false);
            m_apLines[m_nLineOverlays++] = line;
        }
    }
    // A network game uses one line fewer when open. The dropped overlay was hidden above, and the
    // loops over m_nLineOverlays no longer reach it.
    if (network && m_nLineOverlays > 1)
        --m_nLineOverlays;
    m_nLinesShown = 1;
    // The resting place comes from the layout and must be taken before PlaceLines first moves the
    // overlay.
    m_ptBase = UPoint { m_pText->Bounds().left, m_pText->Bounds().top };
    m_nSlideOffset = (g_pEngine && g_pEngine->m_nHeight == 800) ? 20 : 17;

    m_pStationBar = dynamic_cast<IButtonBar*>(FindControl(ID_STATION_BAR));
    if (m_pStationBar == 0)
        Fatal("m_pStationBar == 0", __LINE__);
    // The same object seen as a plain control: Expand shows and hides it, and DoControlActuate
    // reads the chosen station from its state.
    m_pCtlStationBar = m_pStationBar;
    if ((m_pTimeHours = FindControl(ID_HOURS)) == 0)
        Fatal("m_pTimeHours == 0", __LINE__);
    if ((m_pTimeMinutes = FindControl(ID_MINUTES)) == 0)
        Fatal("m_pTimeMinutes == 0", __LINE__);
    if ((m_pTimeSeconds = FindControl(ID_SECONDS)) == 0)
        Fatal("m_pTimeSeconds == 0", __LINE__);
    if ((m_pTimeCompText = dynamic_cast<ITxtOvly*>(FindOverlay(ID_COMP_TEXT))) == 0)
        Fatal("m_pTimeCompText == 0", __LINE__);
    if ((m_pTargetStatus = dynamic_cast<IButton*>(FindControl(ID_TARGET))) == 0)
        Fatal("m_pTargetStatus == 0", __LINE__);
    if ((m_pScrollUp = dynamic_cast<IButton*>(FindControl(ID_SCROLL_UP))) == 0)
        Fatal("m_pScrollUp == 0", __LINE__);
    if ((m_pScrollDn = dynamic_cast<IButton*>(FindControl(ID_SCROLL_DN))) == 0)
        Fatal("m_pScrollDn == 0", __LINE__);
    if ((m_pEditControl = dynamic_cast<IEdCntr*>(FindControl(ID_EDIT))) == 0)
        Fatal("m_pEditControl == 0", __LINE__);
    if ((m_pSendTeam = dynamic_cast<IButton*>(FindControl(ID_SEND_TEAM))) == 0)
        Fatal("m_pSendTeam == 0", __LINE__);
    if ((m_pSendAll = dynamic_cast<IButton*>(FindControl(ID_SEND_ALL))) == 0)
        Fatal("m_pSendAll == 0", __LINE__);
    if ((m_pCtlExpandLog = FindControl(ID_EXPAND)) == 0)
        Fatal("m_pCtlExpandLog == 0", __LINE__);
    if ((m_pCtlShrinkLog = FindControl(ID_SHRINK)) == 0)
        Fatal("m_pCtlShrinkLog == 0", __LINE__);
    if ((m_pOvlyBgOpen1 = FindOverlay(ID_BG_OPEN1)) == 0)
        Fatal("m_pOvlyBgOpen1 == 0", __LINE__);
    if ((m_pOvlyBgOpen2 = FindOverlay(ID_BG_OPEN2)) == 0)
        Fatal("m_pOvlyBgOpen2 == 0", __LINE__);
    if ((m_pOvlyBgOpen3 = FindOverlay(ID_BG_OPEN3)) == 0)
        Fatal("m_pOvlyBgOpen3 == 0", __LINE__);
    if ((m_pOvlyChatBg = FindOverlay(ID_CHAT_BG)) == 0)
        Fatal("m_pOvlyChatBg == 0", __LINE__);
    if ((m_pOvlyHide1 = FindOverlay(ID_HIDE1)) == 0)
        Fatal("m_pOvlyHide1 == 0", __LINE__);
    if ((m_pOvlyHide2 = FindOverlay(ID_HIDE2)) == 0)
        Fatal("m_pOvlyHide2 == 0", __LINE__);
    // The one element looked up here by its own id that may be missing; ShowOvly skips it when
    // null.
    m_pOvlyHide3 = FindOverlay(ID_HIDE3);
    if ((m_pOvlyStationBg = FindOverlay(ID_STATION_BG)) == 0)
        Fatal("m_pOvlyStationBg == 0", __LINE__);
    // UpdateStationBar does not enable this button again, so it stays off for the network game.
    if (network)
        m_pStationBar->EnableButton(MODULE_HELP, false);

    Expand(false);
    SetCannedTexts(GetStrings());
    m_pTimeCompText->SetText(CompressionText(g_pWorld ? g_pWorld->GetRequestedCompression() : 0));
    if (g_pSubControl)
        UpdateStationBar();
    return true;
}

const char* CMsgLog::CompressionText(int32_t level)
{
    static const char* const c_aTexts[]
        = { "1x", "2x", "4x", "8x", "16x", "32x", "64x", "128x", "256x", "512x", "1024x", "2048x" };
    for (int32_t i = 0; i < 12; ++i)
        if (level == (1 << i))
            return c_aTexts[i];
    return "0x";
}

void CMsgLog::PlaceLines(int32_t offset)
{
    for (int32_t i = 0; i < m_nLineOverlays; ++i)
        if (m_apLines[i])
            m_apLines[i]->MoveTo(UPoint { m_ptBase.x, m_ptBase.y + i * LINE_SPACING + offset });
}

// Fills the visible overlays from m_nFirstShown on; a place without a string is blanked so that no
// old text remains. Before the interface exists m_nLineOverlays is 0, so RedisplayLines does
// nothing then.
void CMsgLog::ShowLines()
{
    for (int32_t i = 0; i < m_nLinesShown && i < m_nLineOverlays; ++i) {
        const char* line = m_lines.GetString(m_nFirstShown + i);
        m_apLines[i]->SetText(line ? line : "");
    }
}

// Starts one slide and hold: the lines jump to the full offset and DoUpdate brings them back to
// rest. The text has to be set before, since only positions change here.
void CMsgLog::StartAnimation(uint32_t now)
{
    m_bAnimating = true;
    m_uSlideEnd = now + SLIDE_MS;
    m_uHoldEnd = now + HOLD_MS;
    PlaceLines(m_nSlideOffset);
}

// Appends one line and, when the strip is idle, slides it in. Null counts as empty text. The line
// is cut to 255 characters with its prefix, so after a stamp such as "08:05  " 248 are left for
// the text.
void CMsgLog::AddLine(const char* text, bool indented)
{
    char line[MSG_LOG_LINE_LENGTH + 1];
    if (!text)
        text = "";
    if (indented) {
        std::snprintf(line, sizeof line, "           %s", text);
    } else {
        int h = 0, m = 0, s = 0;
        if (g_pEnviroMgr)
            g_pEnviroMgr->GetTimeOfDay(h, m, s);
        std::snprintf(line, sizeof line, "%02d:%02d  %s", h, m, text);
    }
    m_lines.Add(line);

    // While another line slides or holds, the new one only joins the list, and DoUpdate steps to
    // it when the hold ends. Two lines added together thus appear 3200 ms apart.
    if (!m_bAnimating) {
        // A player holding a scroll button keeps the present position; otherwise the window jumps
        // to the end. With 10 lines and 4 shown it starts at 6, and it starts at 0 while the list
        // is shorter than the window.
        if (!m_bScrollUpHeld && !m_bScrollDnHeld) {
            int32_t first = m_lines.GetCount() - m_nLinesShown;
            m_nFirstShown = first > 0 ? first : 0;
        }
        if (m_pText)
            ShowLines();
        StartAnimation(Now());
        m_bScrollUpHeld = false;
        m_bScrollDnHeld = false;
    }
    // Sent for each added line, including those still waiting to be shown.
    if (g_pTopHandler)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), 3101, 0, 0);
}

// Formats canned text n and adds it; an unknown number adds nothing. The format comes from the
// text list, so the compiler cannot check it: the arguments must match the text's conversions in
// order and type. The caller starts and ends args.
void CMsgLog::AddCannedV(int32_t n, bool indented, va_list args)
{
    const char* format = GetCannedList().GetString(n);
    if (!format)
        return;
    char text[CANNED_TEXT_LENGTH];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int len = std::vsnprintf(text, sizeof text, format, args);
#pragma GCC diagnostic pop
    if (len < 0)
        return;
    // vsnprintf returns the full length even when it cuts, so a length equal to the buffer size
    // already means a lost character.
    if (len >= CANNED_TEXT_LENGTH)
        LogPrintf("Message log text %d is %d characters long; the line is cut\n", n, len);
    AddLine(text, indented);
}

void CMsgLog::AddCanned(int32_t n, ...)
{
    va_list args;
    va_start(args, n);
    AddCannedV(n, false, args);
    va_end(args);
}

void CMsgLog::AddCannedIndented(int32_t n, ...)
{
    va_list args;
    va_start(args, n);
    AddCannedV(n, true, args);
    va_end(args);
}

// Switches between the one-line strip with the station buttons and the taller log, which has the
// chat entry in a network game. It sets each element anew, so calling it again with the same value
// is harmless to the state.
void CMsgLog::Expand(bool open)
{
    m_bExpanded = open;
    const bool network = IsNetworkGame();
    ShowOvly(m_pOvlyBgOpen1, open);
    ShowOvly(m_pOvlyBgOpen2, open);
    ShowOvly(m_pOvlyBgOpen3, open);
    ShowCtl(m_pCtlShrinkLog, open);
    ShowCtl(m_pCtlExpandLog, !open);
    if (m_pScrollDn)
        m_pScrollDn->MoveTo(open ? m_ptScrollDownOpen : m_ptScrollDownClosed);
    for (int32_t i = 1; i < m_nLineOverlays; ++i)
        ShowOvly(m_apLines[i], open);
    m_nLinesShown = open ? m_nLineOverlays : 1;
    const bool chat = open && network;
    ShowCtl(m_pEditControl, chat);
    // A suspended boat has no team button; DoMessage likewise sends its text to all.
    ShowCtl(m_pSendTeam, chat && !(g_pSubControl && g_pSubControl->IsSuspended()));
    ShowCtl(m_pSendAll, chat);
    ShowOvly(m_pOvlyChatBg, chat);
    if (chat)
        SetFocusControl(m_pEditControl);
    ShowCtl(m_pCtlStationBar, !open);
    ShowOvly(m_pOvlyStationBg, !open);
    ShowOvly(m_pOvlyHide1, !open);
    ShowOvly(m_pOvlyHide2, !open);
    ShowOvly(m_pOvlyHide3, !open);
    if (m_pText) {
        int32_t first = m_lines.GetCount() - m_nLinesShown;
        if (m_nFirstShown > first)
            m_nFirstShown = first > 0 ? first : 0;
        ShowLines();
    }
}

void CMsgLog::Show(bool shown)
{
    IDialog::Show(shown);
    // The base call knows nothing of the open and closed states, so the elements are set again for
    // the current one.
    if (shown && m_pText)
        Expand(m_bExpanded);
}

// Enables the stations the boat can use at its depth and equipment. With an awash depth of 5.0,
// below 5.0 counts as surfaced, above 6.5 as submerged, and the band between closes the guns but
// keeps the UZO and the bridge. A player at a station that closes is sent to navigation by message
// 1003.
void CMsgLog::UpdateStationBar()
{
    if (!m_pStationBar || !g_pSubControl)
        return;
    CSubControl& boat = *g_pSubControl;
    IButtonBar& bar = *m_pStationBar;
    // A suspended boat leaves only the charts and the external view, whatever its depth or the
    // realism settings.
    if (boat.IsSuspended()) {
        for (int32_t n = 1; n <= 15; ++n)
            bar.EnableButton(n, n == MODULE_CHARTS || n == MODULE_EXTERNAL);
        return;
    }
    const float depth = boat.GetReferenceDepth();
    const float awash = boat.m_fAwashDepth;
    const int32_t module = CurrentModule();
    if (depth < awash) {
        bar.EnableButton(MODULE_DECK_GUN, boat.m_bHasDeckGun);
        bar.EnableButton(MODULE_MACHINE_GUNS, boat.m_nMGCnt > 0);
        bar.EnableButton(MODULE_UZO, true);
        bar.EnableButton(MODULE_BRIDGE, true);
        bar.EnableButton(MODULE_RADAR, boat.HasRadar());
    } else if (depth > awash + 1.5f) {
        for (int32_t n : { MODULE_DECK_GUN, MODULE_MACHINE_GUNS, MODULE_UZO, MODULE_BRIDGE, MODULE_RADAR })
            bar.EnableButton(n, false);
        if ((module == MODULE_UZO || module == MODULE_BRIDGE) && g_pTopHandler)
            g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), 1003, MODULE_NAVIGATION);
    } else {
        bar.EnableButton(MODULE_DECK_GUN, false);
        bar.EnableButton(MODULE_MACHINE_GUNS, false);
        bar.EnableButton(MODULE_UZO, true);
        bar.EnableButton(MODULE_BRIDGE, true);
        if ((module == MODULE_DECK_GUN || module == MODULE_MACHINE_GUNS) && g_pTopHandler)
            g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), 1003, MODULE_NAVIGATION);
    }
    bar.EnableButton(MODULE_TORPEDO, boat.m_nTubeCnt > 0);
    bar.EnableButton(MODULE_TORPEDO_LOAD, boat.m_nTubeCnt > 0);
    bar.EnableButton(MODULE_EXTERNAL, g_realism.IsSet(CRealismSettings::EXTERNAL_VIEW));
    bar.EnableButton(MODULE_SONAR, boat.HasSonar());
}

void CMsgLog::DoUpdate()
{
    if (g_pEnviroMgr == 0)
        Fatal("g_pEnviroMgr == 0", __LINE__);
    const int32_t day = g_pEnviroMgr->m_dateCurrent.m_nDay;
    // The flag makes the first update log the date whatever the day's number; later only a change
    // of day does.
    if (!m_bDateLogged || day != m_nDateDay) {
        m_bDateLogged = true;
        m_nDateDay = day;
        LogDate();
    }
    UpdateStationBar();
    int h = 0, m = 0, s = 0;
    g_pEnviroMgr->GetTimeOfDay(h, m, s);
    // One test serves all three, as DoCreateInterface finds them together or stops.
    if (m_pTimeHours) {
        m_pTimeHours->SetState(h, false);
        m_pTimeMinutes->SetState(m, false);
        m_pTimeSeconds->SetState(s, false);
    }
    // Id 0 is a valid selection; only a negative id puts the lamp out.
    if (m_pTargetStatus)
        m_pTargetStatus->SetPressed(g_pSubControl && g_pSubControl->GetSelectedUnitId() >= 0);

    const uint32_t now = Now();
    if (!m_bAnimating) {
        if ((m_bScrollUpHeld || m_bScrollDnHeld) && now - m_uLastScroll >= SCROLL_STEP_MS) {
            m_uLastScroll = now;
            // With both buttons held, up wins until the first line is reached. Down stops when the
            // last line is at the bottom of the window.
            if (m_bScrollUpHeld && m_nFirstShown > 0)
                --m_nFirstShown;
            else if (m_bScrollDnHeld && m_nFirstShown + m_nLinesShown < m_lines.GetCount())
                ++m_nFirstShown;
            if (m_pText)
                ShowLines();
        }
    } else if (int32_t(now - m_uSlideEnd) < 0) {
        PlaceLines(int32_t(m_uSlideEnd - now) * m_nSlideOffset / int32_t(SLIDE_MS));
    } else if (int32_t(now - m_uHoldEnd) < 0) {
        PlaceLines(0);
    } else if (m_nFirstShown < m_lines.GetCount() - m_nLinesShown) {
        ++m_nFirstShown;
        if (m_pText)
            ShowLines();
        StartAnimation(now);
    } else {
        m_bAnimating = false;
        PlaceLines(0);
    }
    IDialog::DoUpdate();
}

void CMsgLog::DoControlChange(int32_t controlId)
{
    if (controlId == ID_SCROLL_UP || controlId == ID_SCROLL_DN) {
        m_bScrollUpHeld = Pressed(m_pScrollUp);
        m_bScrollDnHeld = Pressed(m_pScrollDn);
        // Dated one step back, so the next update scrolls at once instead of after 250 ms.
        m_uLastScroll = Now() - SCROLL_STEP_MS;
        // DoUpdate scrolls only while nothing is animated, so the slide is ended and the lines are
        // put at rest.
        if (m_bAnimating) {
            m_bAnimating = false;
            PlaceLines(0);
        }
        return;
    }
    IDialog::DoControlChange(controlId);
}

void CMsgLog::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case ID_FASTER:
    case ID_SLOWER:
        if (g_pSubControl) {
            int32_t level = g_pSubControl->GetTimeCompression();
            // Faster goes 0, 1, 2, 4 and so on up to 2048; slower halves, so 1 becomes 0 and 0
            // stays. The text on the strip follows only when message 3321 brings the level.
            level = controlId == ID_FASTER ? (level > 0 ? level * 2 : 1) : level / 2;
            if (level > 2048)
                level = 2048;
            g_pSubControl->SetTimeCompression(level, 1);
        }
        break;
    case ID_STATION_BAR: {
        IControl* pControl = m_pCtlStationBar;
        if (pControl == 0)
            Fatal("pControl == 0", __LINE__);
        if (g_pTopHandler)
            g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), 1003, pControl->GetState());
        break;
    }
    case ID_SEND_TEAM:
        SendChat(false, true);
        break;
    case ID_SEND_ALL:
        SendChat(true, true);
        break;
    case ID_EXPAND:
        Expand(true);
        break;
    case ID_SHRINK:
        Expand(false);
        break;
    default:
        IDialog::DoControlActuate(controlId);
        break;
    }
}

// Sends the chat entry's text to all or to the team, and does nothing without a session or text.
// The entry is cleared only after sending, so a refused team message stays there to be sent later.
void CMsgLog::SendChat(bool toAll, bool fromButton)
{
    auto* session = dynamic_cast<CNetSession*>(g_pNetwork);
    if (!session || !m_pEditControl)
        return;
    const char* text = m_pEditControl->GetText();
    if (!text || !text[0])
        return;
    char prefix[MSG_LOG_LINE_LENGTH + 8];
    const bool suspended = g_pSubControl && g_pSubControl->IsSuspended();
    if (!toAll) {
        std::snprintf(prefix, sizeof prefix, "(%s:) ", session->GetPlayerName());
        // With this setting off, a team message goes by the boat's radio: system 13 must be
        // undamaged and the boat surfaced, or a voice answers instead. A message to all skips
        // these conditions.
        if (!suspended && !g_realism.IsSet(CRealismSettings::HFDF_DISABLED) && g_pSubControl) {
            if (g_pSubControl->GetSystemDamage(13) != 0) {
                if (g_pSoundCtl)
                    g_pSoundCtl->QueueVoice(SOUND_ID_VOICE_ENG, 29);
                return;
            }
            if (!g_pSubControl->IsSurfaced()) {
                if (g_pSoundCtl)
                    g_pSoundCtl->QueueVoice(SOUND_ID_VOICE_SECOND, 39);
                return;
            }
            if (g_pSubControl->m_pUnit)
                g_pSubControl->m_pUnit->SendRadioMessage(g_pSubControl->m_pUnit, 0, 0, nullptr);
        }
    } else {
        std::snprintf(prefix, sizeof prefix, "%s: ", session->GetPlayerName());
    }
    std::string message = std::string(prefix) + text;
    // The limit covers prefix and text together: a three-letter name makes a team prefix of 7
    // characters and leaves 248.
    if (message.size() > size_t(MSG_LOG_LINE_LENGTH))
        message.resize(MSG_LOG_LINE_LENGTH);
    session->SendChat(message.c_str(), toAll, session->GetTeam());
    m_pEditControl->SetText("");
    if (fromButton)
        SetFocusControl(m_pEditControl);
}

void CMsgLog::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case 3321:
        if (m_pTimeCompText)
            m_pTimeCompText->SetText(CompressionText(int32_t(param)));
        break;
    case 1000000: {
        const bool shift = (param & 1) != 0;
        const bool ctrl = (param & 2) != 0;
        const bool suspended = g_pSubControl && g_pSubControl->IsSuspended();
        // Shift chooses the team even with Ctrl held. Without either key it is the team unless the
        // send-to-all button is down, and a suspended boat reaches only all.
        const bool team = !suspended && (shift || (!ctrl && !Pressed(m_pSendAll)));
        SendChat(!team, false);
        break;
    }
    case 1000001:
        if (m_pEditControl)
            m_pEditControl->SetText("");
        break;
    default:
        break;
    }
    IHandler::DoMessage(source, id, param, extra);
}

// Replaces out with the lines of the text and returns their count. "a\r\nb\r\n" gives two lines,
// as a final line end starts no further one; a last line without an end counts, and empty lines
// are kept.
int32_t CMsgLog::ParseLogText(const char* data, size_t size, UStringList& out)
{
    out.Clear();
    size_t start = 0;
    while (start < size && out.GetCount() < MSG_LOG_FILE_LINES) {
        size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;
        size_t len = end - start;
        // The carriage return goes before the cut, so it does not use up one of the 255
        // characters.
        if (len > 0 && data[start + len - 1] == '\r')
            --len;
        if (len > size_t(MSG_LOG_LINE_LENGTH))
            len = MSG_LOG_LINE_LENGTH;
        std::string line(data + start, len);
        // A line stops at a zero byte, as a text line does.
        line.resize(std::strlen(line.c_str()));
        out.Add(line.c_str());
        start = end + 1;
    }
    return out.GetCount();
}

// Writes all lines, each ended by CR LF, which ParseLogText takes off again. Without a name it
// picks the first free number from 1 to 99999, such as "Convoy_3.log" when 1 and 2 exist, and
// fails when none is free.
bool CMsgLog::WriteLogFile(const char* name)
{
    std::string file;
    if (name) {
        if (!PUserTree::IsPlainFileName(name)) {
            LogPrintf("The message log is not written to \"%s\": not a plain file name\n", name);
            return false;
        }
        file = std::string(name) + ".log";
    } else {
        const std::string stem = ScenarioStem();
        for (int n = 1; n < 100000; ++n) {
            std::string candidate = stem + "_" + std::to_string(n) + ".log";
            std::string path;
            if (PUserTree::GetPath(PUserTree::USER_DATA, ("Sim/Logs/" + candidate).c_str(), path)
                && !port::PathExists(path.c_str())) {
                file = candidate;
                break;
            }
        }
        if (file.empty())
            return false;
    }
    std::string text;
    for (int i = 0; i < m_lines.GetCount(); ++i) {
        text += m_lines.GetString(i);
        text += "\r\n";
    }
    bool ok
        = PUserTree::WriteFile(PUserTree::USER_DATA, ("Sim/Logs/" + file).c_str(), text.data(), text.size());
    if (!ok)
        LogPrintf("The message log could not be written to Sim/Logs/%s\n", file.c_str());
    return ok;
}

// Replaces the log with a file's lines and shows the last of them. They are not passed through
// AddLine, so they get no second time stamp and no slide. On failure the present lines stay as
// they are.
bool CMsgLog::LoadLogFile(const char* name)
{
    if (!name || !PUserTree::IsPlainFileName(name)) {
        LogPrintf("No message log is read from \"%s\": not a plain file name\n", name ? name : "");
        return false;
    }
    std::string path;
    if (!PUserTree::GetPath(PUserTree::USER_DATA, (std::string("Sim/Logs/") + name + ".log").c_str(), path))
        return false;
    std::string data;
    bool tooLarge = false;
    // Files above 64 MB are refused.
    if (!port::ReadWholeFile(path.c_str(), data, size_t(64) << 20, &tooLarge)) {
        LogPrintf("No message log at %s\n", path.c_str());
        return false;
    }
    ParseLogText(data.data(), data.size(), m_lines);
    m_nFirstShown = 0;
    int32_t first = m_lines.GetCount() - m_nLinesShown;
    m_nFirstShown = first > 0 ? first : 0;
    if (m_pText)
        ShowLines();
    return true;
}
