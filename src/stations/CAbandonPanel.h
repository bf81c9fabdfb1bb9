#pragma once

#include <cstdint>

#include "sim/station/CSlidingPanel.h"

class IDialog;

// The emergency orders panel that slides out over any station (key E): the
// emergency surfacing, diving, periscope depth and surfacing orders, quiet
// running, night lighting, manning the deck gun and the anti-aircraft guns,
// ending the mission, and abandoning ship once the captain has confirmed it
// in a dialog of its own ("Abandon.dsf"). Layout "SLSave.dsf".
class CAbandonPanel : public CSlidingPanel
{
public:
    CAbandonPanel();
    ~CAbandonPanel() override;

    bool DoCreateInterface() override;
    void DoUpdate() override;
    void DoControlActuate(int32_t controlId) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;

    // The depth the dive button orders: from the surface the dive depth but
    // no deeper than 80 m; submerged the shallowest of a quarter, a half,
    // three quarters and the whole dive depth that lies at least 5 m below
    // the present depth, else the dive depth itself.
    static float DiveOrder(bool surfaced, float depth, float diveDepth);

    enum : int32_t {
        ID_EMERGENCY_SURFACE = 212,
        ID_DIVE = 213,
        ID_PERISCOPE_DEPTH = 214,
        ID_SURFACE = 215,
        ID_QUIET_RUNNING = 216,
        ID_NIGHT_LIGHTING = 217,
        ID_DECK_GUN = 218,
        ID_MACHINE_GUNS = 219,
        ID_ABANDON = 220,
        ID_END_MISSION = 222,
    };

    // The open confirmation dialog, null when there is none.
    IDialog* m_pConfirm = nullptr;

private:
    void CloseConfirm();
    void SetToggleText(int32_t controlId, int32_t stringIndex);
    void Refresh();
    // A confirmation dialog closed while it was handing a message down; it
    // is freed once the message has left it.
    IDialog* m_pClosed = nullptr;
};

CSlidingPanel* CreateAbandonPanel(int32_t kind);
