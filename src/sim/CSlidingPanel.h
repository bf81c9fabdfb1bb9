#pragma once

#include <cstdint>

#include "ui/IDialog.h"

// The base of the side panels that slide out from the right screen edge
// over every station: a dialog of one kind (0 navigation, 1 torpedo data,
// 2 save and abandon, 3 unit information) from its layout. A panel is held
// open while the program-wide slide flag is set (its slide button, control
// 208) or while its own hold flag is. Its kind buttons (controls 201-204)
// ask the station for the panel of that kind (message 3201).
//
// Until the panels' own contents are fitted, each kind shows this base on
// its small layout.
class CSlidingPanel : public IDialog
{
public:
    CSlidingPanel(int32_t kind, const char* layout);
    ~CSlidingPanel() override;

    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;

    // Sets the program-wide slide flag and the slide button of this panel.
    void SetOpen(bool open);
    bool IsHeldOpen() const { return c_bSlideOpen || m_bHold; }
    int32_t GetKind() const { return m_nKind; }
    static bool IsSlideOpen() { return c_bSlideOpen; }
    static void ResetStatics() { c_bSlideOpen = false; }
    // The layout of a kind 0..3; null for any other.
    static const char* GetLayout(int32_t kind);

    int32_t m_nKind;
    bool m_bHold = false;

private:
    static bool c_bSlideOpen;
};

// The sliding view panel on the left screen edge (layout "SLView.dsf"):
// held open while its hold button (603) is on; its lock button (608) locks
// the view on the boat's target. Its camera buttons send the station 3204
// (steer to the view), 3205 (view to the bow) and 3207 (follow the torpedo).
//
// Until the panel's camera buttons are fitted, these three and the two
// state buttons are all it has.
class CSlidingView : public IDialog
{
public:
    CSlidingView();
    ~CSlidingView() override;

    void DoControlActuate(int32_t controlId) override;
    // The module the application selected; the panel enables its camera
    // buttons by it.
    void SetModule(int32_t module);
    bool IsHeldOpen() const;

    int32_t m_nModule = -1;
};

// The tutorial pop-up of the training missions ("Tutorial.DSF"): shows the
// page of a scenario message name. Until its pages are read from the
// mission's message files, it shows the name of the page it was asked for.
class CTutorial : public IDialog
{
public:
    CTutorial();
    ~CTutorial() override;

    void ShowMessage(const char* name);

    char m_sName[64] = "";
};

// Makers of the panels and the pop-up, which the stations register when
// they bring their own; null makes the ones above.
typedef CSlidingPanel* (*CSlidingPanelCreator)(int32_t kind);
typedef CSlidingView* (*CSlidingViewCreator)();
typedef CTutorial* (*CTutorialCreator)();
void RegisterSlidingPanels(CSlidingPanelCreator panel, CSlidingViewCreator view, CTutorialCreator tutorial);
CSlidingPanel* MakeSlidingPanel(int32_t kind);
CSlidingView* MakeSlidingView();
CTutorial* MakeTutorial();
