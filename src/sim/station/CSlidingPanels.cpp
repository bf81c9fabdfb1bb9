/*
 * Keeps the two edge panels and the tutorial pop-up in one state shared by the stations, so they
 * live on when a station closes. SetUpSlidingPanels builds whichever panel is missing, measures it
 * while it is shown and hides it again. After that UpdateSlidingPanels feeds the cursor through
 * HoverStep each frame and shows or hides a panel by the result, leaving a panel alone while it is
 * pinned open. Opening another kind of side panel deletes the old one first. ResetStatics deletes
 * all three dialogs and returns the state to its defaults.
 */
#include <cstdint>

#include "engine/URect.h"
#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "ui/IControl.h"

namespace {

// A pending slide happens this long after the mouse came to rest on the
// edge or left the panel (clock ms).
constexpr uint32_t SLIDE_DELAY = 500;
// Marks a timer as not running. Any other value is the clock time at which the slide is due.
constexpr uint32_t NO_TIMER = 0xFFFFFFFFu;
// The panels' hover area reaches this far beyond their bounds.
constexpr int32_t HOVER_MARGIN = 16;

// One set of these per program: the panels outlive the stations.
struct PanelState
{
    // The state owns these three dialogs: the functions below create and delete them, and null
    // means there is none.
    CSlidingPanel* panel = nullptr;
    CSlidingView* view = nullptr;
    CTutorial* tutorial = nullptr;
    // Measured when SetUpSlidingPanels makes the panel. Switching to another kind later keeps
    // these rectangles.
    URect panelRect;
    URect panelStrip;
    uint32_t panelTimer = NO_TIMER;
    URect viewRect;
    URect viewStrip;
    uint32_t viewTimer = NO_TIMER;
    // The module last passed to SetViewPanelModule, or -1 before the first call. ShowSlidingPanel
    // chooses the panel kind by it.
    int32_t module = -1;
};
PanelState s_state;

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 640;
}

// One edge hover step of a panel: shown panels close SLIDE_DELAY after the
// cursor left their area (coming back does not cancel); hidden panels open
// once the cursor rested SLIDE_DELAY on their edge strip (leaving cancels).
// Returns +1 to show, -1 to hide, 0 for nothing.
int HoverStep(
    bool shown, const URect& area, const URect& strip, uint32_t& timer, const UPoint& cursor, uint32_t now)
{
    if (shown) {
        // Only an idle timer is set, so staying outside does not push the deadline back. A cursor
        // that leaves at 10000 sets 10500, and the first call at 10500 or later returns -1.
        if (!area.Contains(cursor) && timer == NO_TIMER)
            timer = now + SLIDE_DELAY;
        if (timer != NO_TIMER && now >= timer) {
            // One timer serves both directions, so it is cleared before a step is returned and the
            // opposite slide starts with a full delay.
            timer = NO_TIMER;
            return -1;
        }
        return 0;
    }
    // Off the strip the timer is cleared each time, so the rest must be unbroken: 400 ms on the
    // strip, a moment off it and 400 ms back on opens nothing.
    if (!strip.Contains(cursor)) {
        timer = NO_TIMER;
        return 0;
    }
    if (timer == NO_TIMER)
        timer = now + SLIDE_DELAY;
    if (now >= timer) {
        timer = NO_TIMER;
        return 1;
    }
    return 0;
}

} // namespace

IDialog* CStation::GetSlidingPanel()
{
    return s_state.panel;
}

int32_t CStation::GetSlidingPanelKind()
{
    // Kinds start at 0, so -1 can stand for having no panel.
    return s_state.panel != nullptr ? s_state.panel->GetKind() : -1;
}

IDialog* CStation::GetViewPanel()
{
    return s_state.view;
}

IDialog* CStation::GetTutorial()
{
    return s_state.tutorial;
}

void CStation::OpenSlidingPanel(int32_t kind, bool pinned)
{
    if (s_state.panel != nullptr) {
        // A request without the pin takes over the pin state of the panel it replaces, so a change
        // of kind does not let go of a panel that was held out. This has to be read before the old
        // panel is deleted.
        if (!pinned)
            pinned = s_state.panel->IsOpen();
        s_state.panel->Close();
        delete s_state.panel;
        s_state.panel = nullptr;
    }
    CSlidingPanel* panel = MakeSlidingPanel(kind);
    if (panel == nullptr)
        return;
    // The state takes the panel only after Create succeeds. On failure the old panel is already
    // gone and the state stays without one.
    if (!panel->Create(nullptr)) {
        delete panel;
        return;
    }
    s_state.panel = panel;
    panel->Show(true);
    panel->SetOpen(pinned);
}

void CStation::ShowSlidingPanel(bool show)
{
    // Swaps the kind to suit the module before showing: the navigation module gets the TDC panel
    // in place of the NAV one, and the torpedo module gets the reverse. Other kinds stay as they
    // are.
    if (show && s_state.panel != nullptr) {
        if (s_state.module == MODULE_NAVIGATION && s_state.panel->GetKind() == SLIDING_PANEL_NAV)
            OpenSlidingPanel(SLIDING_PANEL_TDC, false);
        else if (s_state.module == MODULE_TORPEDO && s_state.panel->GetKind() == SLIDING_PANEL_TDC)
            OpenSlidingPanel(SLIDING_PANEL_NAV, false);
    }
    // Tested after the swap because a failed OpenSlidingPanel leaves no panel.
    if (s_state.panel == nullptr)
        return;
    // Hiding also releases the pin. UpdateSlidingPanels skips a pinned panel, so one hidden with
    // its pin set could not be brought back by hovering.
    if (!show)
        s_state.panel->SetOpen(false);
    s_state.panel->Show(show);
}

void CStation::ShowViewPanel(bool show)
{
    // The view panel is made on the first request to show it; a request to hide a panel that does
    // not exist does nothing.
    if (show && s_state.view == nullptr) {
        s_state.view = MakeSlidingView();
        // The view panel stays even when it cannot come up.
        s_state.view->Create(nullptr);
    }
    if (s_state.view == nullptr)
        return;
    s_state.view->Show(show);
    // This is the control CSlidingView::IsOpen reads, so clearing it lets the hover work again.
    if (!show)
        s_state.view->SetControlState(VIEW_PANEL_HOLD_CONTROL, 0);
}

void CStation::SetViewPanelModule(int32_t module)
{
    s_state.module = module;
    if (s_state.view != nullptr)
        s_state.view->SetModule(module);
}

void CStation::ShowTutorial(const char* name)
{
    // The pop-up is built once and reused for later pages. If Create fails nothing is kept, and
    // the next call tries again.
    if (s_state.tutorial == nullptr) {
        CTutorial* tutorial = MakeTutorial();
        if (!tutorial->Create(nullptr)) {
            delete tutorial;
            return;
        }
        s_state.tutorial = tutorial;
    }
    s_state.tutorial->ShowPage(name);
}

void CStation::CloseTutorial()
{
    if (s_state.tutorial == nullptr)
        return;
    s_state.tutorial->Close();
    delete s_state.tutorial;
    s_state.tutorial = nullptr;
}

void CStation::SetUpSlidingPanels()
{
    const int32_t width = ScreenWidth();
    if (s_state.panel == nullptr) {
        // Opening also shows the panel; it is hidden again below once its bounds are taken.
        OpenSlidingPanel(SLIDING_PANEL_NAV, false);
        if (s_state.panel != nullptr) {
            s_state.panel->GetBounds(s_state.panelRect);
            s_state.panelRect.Inflate(HOVER_MARGIN, HOVER_MARGIN);
            // The strip runs along the right screen edge at the height of the widened panel area.
            // On a screen 1024 wide it spans x 1016 to 1025.
            s_state.panelStrip.Set(width - 8, s_state.panelRect.top, width + 1, s_state.panelRect.bottom);
            s_state.panelTimer = NO_TIMER;
        }
        ShowSlidingPanel(false);
    }
    if (s_state.view == nullptr) {
        ShowViewPanel(true);
        if (s_state.view != nullptr) {
            s_state.view->GetBounds(s_state.viewRect);
            s_state.viewRect.Inflate(HOVER_MARGIN, HOVER_MARGIN);
            // The mirror image on the left edge, from x -1 to 8.
            s_state.viewStrip.Set(-1, s_state.viewRect.top, 8, s_state.viewRect.bottom);
            s_state.viewTimer = NO_TIMER;
        }
        ShowViewPanel(false);
    }
}

void CStation::UpdateSlidingPanels(const UPoint& cursor)
{
    const uint32_t now = GetClock();
    const bool suspended = g_pSubControl != nullptr && g_pSubControl->IsSuspended();
    // The side panel does not react to the edge while the boat is suspended. The view panel below
    // has no such condition.
    if (!suspended && s_state.panel != nullptr && !s_state.panel->IsOpen()) {
        const int step = HoverStep(s_state.panel->m_bVisible, s_state.panelRect, s_state.panelStrip,
            s_state.panelTimer, cursor, now);
        if (step != 0)
            ShowSlidingPanel(step > 0);
    }
    if (s_state.view != nullptr && !s_state.view->IsOpen()) {
        const int step = HoverStep(
            s_state.view->m_bVisible, s_state.viewRect, s_state.viewStrip, s_state.viewTimer, cursor, now);
        // Show is enough here, since a view panel that reaches this point has its hold control off
        // already.
        if (step != 0)
            s_state.view->Show(step > 0);
    }
}

void CStation::TogglePanelKey(int32_t kind)
{
    // Pressing the key of the kind on show puts the panel away. Any other case, including a hidden
    // panel of the same kind, opens that kind.
    if (s_state.panel != nullptr && s_state.panel->m_bVisible && s_state.panel->GetKind() == kind) {
        s_state.panel->SetOpen(false);
        ShowSlidingPanel(false);
        return;
    }
    // Opened pinned, because the cursor may be far from the panel and the hover would otherwise
    // close it after the delay.
    OpenSlidingPanel(kind, true);
}

void CStation::ResetStatics()
{
    if (s_state.tutorial != nullptr)
        CloseTutorial();
    if (s_state.panel != nullptr) {
        s_state.panel->Close();
        delete s_state.panel;
    }
    if (s_state.view != nullptr) {
        s_state.view->Close();
        delete s_state.view;
    }
    // Drops the pointers deleted above along with the rectangles, timers and module, so the next
    // SetUpSlidingPanels builds and measures afresh.
    s_state = PanelState();
    CSlidingPanel::ResetStatics();
    CSlidingView::ResetStatics();
    c_bBoatSubmerged = false;
    c_uLastRadioVoice = 0;
}
