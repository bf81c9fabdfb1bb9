/*
 * Turns button presses on the sliding panels into messages for the top handler, and builds the
 * panels, the view panel and the tutorial pop-up. Button presses that are not handled here fall
 * through to IDialog. The slide flag is one static shared by all side panels, so a pin changed on
 * one panel changes what the others report. The Make functions use a registered creator when there
 * is one and the class here otherwise, so a creator has effect only for objects made after its
 * registration.
 */
#include "sim/CSlidingPanel.h"

#include <cstdio>

#include "sim/CStation.h"
#include "ui/IControl.h"
#include "ui/ITxtOvly.h"

bool CSlidingPanel::c_bSlideOpen = false;

namespace {

// The kind buttons of a side panel: 201 navigation .. 204 unit information.
constexpr int32_t KIND_BUTTON_FIRST = 201;
constexpr int32_t KIND_BUTTON_LAST = 204;
constexpr int32_t MSG_OPEN_PANEL = 3201;
// The view panel's camera buttons and the messages they send.
constexpr int32_t VIEW_BUTTON_STEER = 604;
constexpr int32_t VIEW_BUTTON_BOW = 605;
constexpr int32_t VIEW_BUTTON_TORPEDO = 606;
constexpr int32_t MSG_STEER_TO_VIEW = 3204;
constexpr int32_t MSG_VIEW_TO_BOW = 3205;
constexpr int32_t MSG_FOLLOW_TORPEDO = 3207;
// The text of the tutorial stand-in that names its page.
constexpr int32_t TUTORIAL_TEXT_ID = 1;

const char* const c_aPanelLayouts[4] = { "SLNav.dsf", "SLTDC.dsf", "SLSave.dsf", "SLInfo.dsf" };

CSlidingPanelCreator s_pPanelCreator = nullptr;
CSlidingViewCreator s_pViewCreator = nullptr;
CTutorialCreator s_pTutorialCreator = nullptr;

// The sender's address goes along as the first argument. Without a top handler the message is
// dropped and the caller is not told.
void PostToTop(IHandler* source, int32_t id, intptr_t param)
{
    if (g_pTopHandler != nullptr)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(source), id, param);
}

} // namespace

const char* CSlidingPanel::GetLayout(int32_t kind)
{
    // The range test comes before the indexing, so -1 or 4 gives null instead of a read outside
    // the table. MakeSlidingPanel relies on that null to reject a kind.
    return kind >= 0 && kind < 4 ? c_aPanelLayouts[kind] : nullptr;
}

CSlidingPanel::CSlidingPanel(int32_t kind, const char* layout)
    : IDialog(layout)
    , m_nKind(kind)
{
}

CSlidingPanel::~CSlidingPanel() = default;

void CSlidingPanel::SetOpen(bool open)
{
    c_bSlideOpen = open;
    // Only this panel's button is moved. Other panels see the new flag through IsHeldOpen, but
    // their buttons keep their state.
    SetControlState(SLIDING_PIN_CONTROL, open ? 1 : 0);
}

void CSlidingPanel::DoControlState(int32_t controlId, int32_t state)
{
    if (controlId == SLIDING_PIN_CONTROL) {
        // Any non-zero state counts as open. The pin is used up here, and the base class does not
        // get to see it.
        c_bSlideOpen = state != 0;
        return;
    }
    IDialog::DoControlState(controlId, state);
}

void CSlidingPanel::DoControlActuate(int32_t controlId)
{
    if (controlId >= KIND_BUTTON_FIRST && controlId <= KIND_BUTTON_LAST) {
        // The parameter is the kind, counted from zero: control 203 posts 2, which GetLayout maps
        // to "SLSave.dsf".
        PostToTop(this, MSG_OPEN_PANEL, controlId - KIND_BUTTON_FIRST);
        return;
    }
    IDialog::DoControlActuate(controlId);
}

CSlidingView::CSlidingView()
    : IDialog("SLView.dsf")
{
}

CSlidingView::~CSlidingView() = default;

bool CSlidingView::IsHeldOpen() const
{
    IControl* hold = FindControl(VIEW_PANEL_HOLD_CONTROL);
    // A layout without the hold button reads as not held.
    return hold != nullptr && hold->GetState() != 0;
}

void CSlidingView::SetModule(int32_t module)
{
    m_nModule = module;
}

void CSlidingView::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case VIEW_BUTTON_STEER:
        PostToTop(this, MSG_STEER_TO_VIEW, 0);
        break;
    case VIEW_BUTTON_BOW:
        PostToTop(this, MSG_VIEW_TO_BOW, 0);
        break;
    case VIEW_BUTTON_TORPEDO:
        PostToTop(this, MSG_FOLLOW_TORPEDO, 0);
        break;
    default:
        IDialog::DoControlActuate(controlId);
        break;
    }
}

CTutorial::CTutorial()
    : IDialog("Tutorial.DSF")
{
}

CTutorial::~CTutorial() = default;

void CTutorial::ShowMessage(const char* name)
{
    // The copy is cut to the 64-byte buffer, 63 characters and the terminator, and null becomes an
    // empty name.
    std::snprintf(m_sName, sizeof(m_sName), "%s", name != nullptr ? name : "");
    // The cast gives null for a missing overlay or one of another type; the name is then stored
    // but not shown.
    if (auto* text = dynamic_cast<ITxtOvly*>(FindOverlay(TUTORIAL_TEXT_ID)))
        text->SetText(m_sName);
}

void RegisterSlidingPanels(CSlidingPanelCreator panel, CSlidingViewCreator view, CTutorialCreator tutorial)
{
    s_pPanelCreator = panel;
    s_pViewCreator = view;
    s_pTutorialCreator = tutorial;
}

CSlidingPanel* MakeSlidingPanel(int32_t kind)
{
    // The kind is checked before the creator is chosen, so a registered creator is called only
    // with 0 to 3. Callers must expect null for other kinds.
    if (CSlidingPanel::GetLayout(kind) == nullptr)
        return nullptr;
    if (s_pPanelCreator != nullptr)
        return s_pPanelCreator(kind);
    return new CSlidingPanel(kind, CSlidingPanel::GetLayout(kind));
}

CSlidingView* MakeSlidingView()
{
    return s_pViewCreator != nullptr ? s_pViewCreator() : new CSlidingView;
}

CTutorial* MakeTutorial()
{
    return s_pTutorialCreator != nullptr ? s_pTutorialCreator() : new CTutorial;
}
