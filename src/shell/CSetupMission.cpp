/*
 * Connects the buttons of the set-up screen with their explaining overlays and with the screens
 * they open. Hovering goes through ShowNotesFor, which sets the whole range of notes anew, and a
 * press posts the action of the next screen. Both ask IsCampaign afresh, so the awards react only
 * in a career.
 */
#include "shell/CSetupMission.h"

#include "shell/EEditorDD.h"
#include "ui/IControl.h"

bool CSetupMission::IsCampaign() const
{
    // Without an application object the screen acts as outside a career.
    EEditorDD* app = GetShellApp();
    return app != nullptr && app->m_bCampaign;
}

bool CSetupMission::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    ShowNotesFor(0);
    return true;
}

void CSetupMission::ShowNotesFor(int32_t controlId)
{
    // Indexed from FIRST_NOTE, so 3211 is entry 0 and 3219 entry 8; show does no range check of
    // its own.
    bool shown[LAST_NOTE - FIRST_NOTE + 1] = {};
    const auto show = [&shown](int32_t note) { shown[note - FIRST_NOTE] = true; };
    switch (controlId) {
    case ID_AWARDS:
        // The awards belong to a career only.
        if (IsCampaign())
            show(3211);
        break;
    case ID_AREA:
        show(3212);
        break;
    case ID_BRIEFING:
        show(3213);
        break;
    case ID_COMMANDERS:
        show(3214);
        show(3215);
        break;
    case ID_MAIN_MENU:
        show(3216);
        show(3217);
        break;
    case ID_TOTALS:
        show(3218);
        show(3219);
        break;
    default:
        break;
    }
    // Hiding every note not chosen clears the previous choice's notes without remembering which
    // they were; id 0 hides them all.
    for (int32_t note = FIRST_NOTE; note <= LAST_NOTE; ++note) {
        if (shown[note - FIRST_NOTE])
            ShowControlOverlay(note);
        else
            HideControlOverlay(note);
    }
}

void CSetupMission::DoControlHover(IControl* control, bool entering)
{
    ShowNotesFor(entering && control != nullptr ? control->GetId() : 0);
    CKVWind::DoControlHover(control, entering);
}

void CSetupMission::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case ID_AWARDS:
        // Outside a career the press is swallowed here and does not reach the base class.
        if (IsCampaign())
            PostAction("CamAwards", this);
        return;
    case ID_AREA:
        PostAction("SelectArea", this);
        return;
    case ID_BRIEFING:
        PostAction("ScenarioBriefing", this);
        return;
    case ID_COMMANDERS:
        PostAction("TopCommanders", this);
        return;
    case ID_MAIN_MENU:
        PostAction("Kv2", this);
        return;
    case ID_TOTALS:
        PostAction("CampaignTotals", this);
        return;
    default:
        CKVWind::DoControlActuate(controlId);
        return;
    }
}
