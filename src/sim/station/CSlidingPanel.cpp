/*
 * Runs the side panels and hands out the makers for panels, view and tutorial. One kind number, 0
 * to 3, ties together the layout, the tab and the registered maker. The pin control and the static
 * flag mirror each other: creating the interface copies the flag to the pin, and later pin events
 * copy the pin's state back, which carries the setting from one panel to the next. Tabs don't
 * switch panels themselves but post a request to the top handler.
 */
#include "sim/station/CSlidingPanel.h"

#include <cstdio>
#include <strings.h>

#include "engine/UNumberedProfile.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CStation.h"
#include "ui/IControl.h"
#include "ui/IOverlay.h"
#include "ui/ITxtOvly.h"

bool CSlidingPanel::c_bPanelOpen = false;

namespace {

// The panels' tabs: 204 navigation .. 207 unit information.
constexpr int32_t TAB_FIRST = 204;
constexpr int32_t TAB_TDC = 205;
constexpr int32_t TAB_LAST = 207;
constexpr int32_t MSG_OPEN_PANEL = 3201;

// Indexed by kind, in the same order as the tabs: tab 206 is kind 206 - 204 = 2, hence
// "SLSave.dsf".
const char* const c_aPanelLayouts[4] = { "SLNav.dsf", "SLTDC.dsf", "SLSave.dsf", "SLInfo.dsf" };

// Null entries mean the default class. A later registration replaces an earlier one, and
// registering null brings the default back.
CSlidingPanelCreator s_apPanelCreators[4] = {};
CSlidingViewCreator s_pViewCreator = nullptr;
CTutorialCreator s_pTutorialCreator = nullptr;

// Without a top handler the request is dropped.
void PostToTop(IHandler* source, int32_t id, intptr_t param)
{
    if (g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(source), id, param);
}

bool BoatHasTubes()
{
    return g_pSubControl != nullptr && g_pSubControl->GetTubeCount() > 0;
}

} // namespace

const char* CSlidingPanel::GetLayout(int32_t kind)
{
    return kind >= 0 && kind < 4 ? c_aPanelLayouts[kind] : nullptr;
}

// An unknown kind has a null layout, so the base is given an empty string in place of a null
// pointer.
CSlidingPanel::CSlidingPanel(int32_t kind)
    : IDialog(GetLayout(kind) != nullptr ? GetLayout(kind) : "")
    , m_nKind(kind)
{
}

CSlidingPanel::~CSlidingPanel() = default;

bool CSlidingPanel::DoCreateInterface()
{
    const bool created = IDialog::DoCreateInterface();
    // This has to follow the base call, which builds the controls; before it there is no pin to
    // find.
    if (IControl* pin = FindControl(SLIDING_PIN_CONTROL))
        pin->SetStateQuietly(c_bPanelOpen ? 1 : 0);
    return created;
}

void CSlidingPanel::DoDestroyInterface()
{
    IDialog::DoDestroyInterface();
}

void CSlidingPanel::DoUpdate()
{
    IHandler::DoUpdate();
}

void CSlidingPanel::DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl)
{
    const int32_t id = overlay != nullptr ? overlay->GetId() : 0;
    // The panel's own tab posts nothing. On panel 1, tab 207 posts kind 3. Whether or not a
    // request is posted, the press still goes on to the base handler.
    if (id >= TAB_FIRST && id <= TAB_LAST && id - TAB_FIRST != m_nKind && (id != TAB_TDC || BoatHasTubes()))
        PostToTop(this, MSG_OPEN_PANEL, id - TAB_FIRST);
    IHandler::DoOverlayDown(overlay, pt, button, shift, ctrl);
}

void CSlidingPanel::DoMenuSelect(int32_t menuId, int32_t item)
{
    IHandler::DoMenuSelect(menuId, item);
}

void CSlidingPanel::SetOpen(bool open)
{
    // A layout without a pin is tolerated: the flag is set regardless.
    if (IControl* pin = FindControl(SLIDING_PIN_CONTROL))
        pin->SetStateQuietly(open ? 1 : 0);
    c_bPanelOpen = open;
}

// The pin is a two-state button: the flag follows its state, whether the
// state came from a press or from the station.
void CSlidingPanel::DoControlState(int32_t controlId, int32_t state)
{
    if (controlId == SLIDING_PIN_CONTROL) {
        c_bPanelOpen = state != 0;
        return;
    }
    IDialog::DoControlState(controlId, state);
}

void CSlidingPanel::DoControlActuate(int32_t controlId)
{
    if (controlId == SLIDING_PIN_CONTROL) {
        IControl* pin = FindControl(SLIDING_PIN_CONTROL);
        // Reading the pin's state gives the same result if DoControlState has already handled this
        // press, whereas toggling would undo it. The toggle is left for when the pin can't be
        // found.
        c_bPanelOpen = pin != nullptr ? pin->GetState() != 0 : !c_bPanelOpen;
        return;
    }
    IHandler::DoControlActuate(controlId);
}

void CSlidingPanel::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    IHandler::DoMessage(source, id, param, extra);
}

void CSlidingPanel::CreateCustomControl(UNumberedProfile& profile, const char* section,
    const UPoint& location, bool /*transparent*/, int32_t id, int32_t /*group*/)
{
    char className[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Class", className, "", sizeof(className));
    // Only this class is built here, whatever its letter case; a section with another class or
    // none is skipped without an error.
    if (strcasecmp(className, "DIALSELECT") != 0)
        return;
    if (CStationControlCreator creator = FindStationControl(className))
        creator(this, profile, section, location, id);
}

void RegisterSlidingPanel(int32_t kind, CSlidingPanelCreator panel)
{
    if (kind >= 0 && kind < 4)
        s_apPanelCreators[kind] = panel;
}

void RegisterSlidingView(CSlidingViewCreator view)
{
    s_pViewCreator = view;
}

void RegisterTutorial(CTutorialCreator tutorial)
{
    s_pTutorialCreator = tutorial;
}

CSlidingPanel* MakeSlidingPanel(int32_t kind)
{
    // Doubles as the bounds check for the maker table below, so it must stay ahead of that lookup:
    // kind 4 returns null here.
    if (CSlidingPanel::GetLayout(kind) == nullptr)
        return nullptr;
    if (s_apPanelCreators[kind] != nullptr)
        return s_apPanelCreators[kind](kind);
    return new CSlidingPanel(kind);
}

CSlidingView* MakeSlidingView()
{
    // With no maker registered, the caller gets a newly allocated base view.
    return s_pViewCreator != nullptr ? s_pViewCreator() : new CSlidingView;
}

CTutorial* MakeTutorial()
{
    return s_pTutorialCreator != nullptr ? s_pTutorialCreator() : new CTutorial;
}
