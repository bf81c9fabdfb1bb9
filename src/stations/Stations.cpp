/*
 * Fills the simulator's tables with the makers of station modules, layout controls and sliding
 * panels, and with the save and load functions of some stations. RegisterStations creates no
 * station itself; it hands over functions to be called when a layout or module id asks for one.
 * The two local makers build a custom layout item from its profile section and add it to the
 * dialog.
 */
#include "stations/Stations.h"

#include "charts/CCharts.h"
#include "engine/UNumberedProfile.h"
#include "sim/app/CSimModule.h"
#include "sim/game/CKV2World.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CAbandonPanel.h"
#include "stations/CBridge.h"
#include "stations/CCaptQuarters.h"
#include "stations/CDamage.h"
#include "stations/CDeckGun.h"
#include "stations/CDialSelect.h"
#include "stations/CDiveBubble.h"
#include "stations/CExternal.h"
#include "stations/CHelp.h"
#include "stations/CLogScreen.h"
#include "stations/CMachineGun.h"
#include "stations/CNavigation.h"
#include "stations/CPeriscope.h"
#include "stations/CRadar.h"
#include "stations/CRadio.h"
#include "stations/CSlidingInfo.h"
#include "stations/CSlidingNav.h"
#include "stations/CSlidingTDC.h"
#include "stations/CSonar.h"
#include "stations/CTorpedo.h"
#include "stations/CTorpedoLoad.h"
#include "stations/CUZO.h"
#include "stations/CVesselID.h"
#include "ui/IDialog.h"

namespace {

// The new dial is both added to the dialog and returned. Its place and id are not taken from the
// arguments; the constructor gets only the profile and the section.
IControl* MakeDialSelect(IDialog* dialog, UNumberedProfile& profile, const char* section,
    const UPoint& /*location*/, int32_t /*id*/)
{
    auto* dial = new CDialSelect(profile, section, true);
    dialog->AddControl(dial);
    return dial;
}

// A gauge the dialog owns among its overlays; a station that keeps its own
// gauge makes it in its own CreateCustomControl instead.
IControl* MakeDiveBubble(
    IDialog* dialog, UNumberedProfile& profile, const char* section, const UPoint& /*location*/, int32_t id)
{
    // Starts at the default of 2, which a Priority entry in the section can replace.
    int priority = 2;
    profile.GetInt(section, "Priority", &priority, 2);
    auto* gauge = new CDiveBubble(profile, section, priority);
    // The gauge and its prompt must carry the same id, because the prompt below is tied to the
    // gauge by id alone.
    gauge->SetId(id);
    dialog->AddOverlay(gauge);
    char prompt[PROFILE_VALUE_LENGTH];
    if (profile.GetString(section, "Prompt", prompt, "", sizeof(prompt)))
        dialog->AddOverlayPrompt(id, prompt);
    // The gauge went in as an overlay, so there is no control to hand back.
    return nullptr;
}

} // namespace

void RegisterStations()
{
    // Controls of the layouts.
    RegisterStationControl("DIALSELECT", MakeDialSelect);
    RegisterStationControl("DIVEBUBBLE", MakeDiveBubble);
    // Station modules.
    RegisterSimModule(MODULE_NAVIGATION, CreateNavigation);
    // Makers come as free functions or as static CreateModule members; either way no station
    // object is needed to register them.
    RegisterSimModule(MODULE_TORPEDO, CreateTorpedoStation);
    RegisterSimModule(MODULE_TORPEDO_LOAD, CreateTorpedoLoadStation);
    RegisterSimModule(MODULE_PERISCOPE, CPeriscope::CreateModule);
    RegisterSimModule(MODULE_UZO, CUZO::CreateModule);
    RegisterSimModule(MODULE_BRIDGE, CBridge::CreateModule);
    RegisterSimModule(MODULE_VESSEL_ID, CVesselID::CreateModule);
    // The guns, the outside view, damage control.
    RegisterSimModule(MODULE_DECK_GUN, CDeckGun::CreateModule);
    RegisterSimModule(MODULE_MACHINE_GUNS, CMachineGun::CreateModule);
    RegisterSimModule(MODULE_EXTERNAL, CExternal::CreateModule);
    RegisterSimModule(MODULE_DAMAGE, CDamage::CreateModule);
    // The charts register their own entries.
    RegisterCharts();
    // The radio room and the other rooms below.
    RegisterSimModule(MODULE_HELP, CHelp::CreateModule);
    RegisterSimModule(MODULE_RADIO, CRadio::CreateModule);
    RegisterSimModule(MODULE_SONAR, CSonar::CreateModule);
    RegisterSimModule(MODULE_RADAR, CRadar::CreateModule);
    RegisterSimModule(MODULE_SHIPS_LOG, CLogScreen::CreateModule);
    RegisterSimModule(MODULE_CAPTAIN, CCaptQuarters::CreateModule);
    // Their blocks of saved games.
    RegisterStationBlock(STATION_BLOCK_PERISCOPE, CPeriscope::SaveState, CPeriscope::LoadState);
    // Each block pairs a writer with the reader of the same layout; a change to one needs the same
    // change in the other.
    RegisterStationBlock(STATION_BLOCK_UZO, CUZO::SaveState, CUZO::LoadState);
    RegisterStationBlock(STATION_BLOCK_BRIDGE, CBridge::SaveState, CBridge::LoadState);
    RegisterStationBlock(STATION_BLOCK_EXTERNAL, CExternal::SaveState, CExternal::LoadState);
    // Sliding panels.
    RegisterSlidingPanel(SLIDING_PANEL_NAV, CreateSlidingNav);
    RegisterSlidingPanel(SLIDING_PANEL_TDC, CreateSlidingTDC);
    // The kind named SAVE is served by the abandon panel's maker.
    RegisterSlidingPanel(SLIDING_PANEL_SAVE, CreateAbandonPanel);
    RegisterSlidingPanel(SLIDING_PANEL_INFO, CreateSlidingInfo);
}
