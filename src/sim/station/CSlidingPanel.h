#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/station/CSlidingView.h"
#include "ui/IDialog.h"

class IListBox;
class UStringList;

// The base of the side panels that slide out from the right screen edge
// over every station: a dialog of one kind (0 navigation, 1 torpedo data,
// 2 emergency orders, 3 unit information) from that kind's layout, pushed
// directly above the station so that what it does not take goes down to the
// station. A panel stays shown while the program-wide panel-open flag is set
// (its pin, control 208) or while its own pinned flag is. Its tabs
// (overlays 204-207) ask the station for the panel of their kind (message
// 3201); the torpedo-data tab only on a boat with tubes. Its "DIALSELECT"
// controls come from the station controls' registry.
class CSlidingPanel : public IDialog
{
public:
    explicit CSlidingPanel(int32_t kind);
    ~CSlidingPanel() override;

    bool DoCreateInterface() override;
    void DoDestroyInterface() override;
    void DoUpdate() override;
    void DoOverlayDown(IOverlay* overlay, const UPoint& pt, int32_t button, bool shift, bool ctrl) override;
    void DoMenuSelect(int32_t menuId, int32_t item) override;
    void DoControlActuate(int32_t controlId) override;
    void DoControlState(int32_t controlId, int32_t state) override;
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override;
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
        bool transparent, int32_t id, int32_t group) override;

    // The pin and the panel-open flag together.
    void SetOpen(bool open);
    bool IsOpen() const { return c_bPanelOpen || m_bPinned; }
    int32_t GetKind() const { return m_nKind; }
    // The program-wide panel-open flag; it outlives the panels.
    static bool IsPanelOpen() { return c_bPanelOpen; }
    static void ResetStatics() { c_bPanelOpen = false; }
    // The layout of a kind 0..3; null for any other.
    static const char* GetLayout(int32_t kind);

    int32_t m_nKind;
    bool m_bPinned = false;

private:
    static bool c_bPanelOpen;
};

// The tutorial pop-up of the training missions ("Tutorial.DSF"): a page of
// text with a Continue button and an optional highlight round the part of
// the screen the text talks about. Pages are the scenario's
// Messages/<name>.txt: "<TEXT800 >x,y,w,h" and "<TEXT640" place the text
// box for screens above and up to 640 wide, "<HILITE800" and "<HILITE640"
// the highlight; every other line is the page's text. The mission runs at
// normal speed while a page shows.
class CTutorial : public IDialog
{
public:
    CTutorial();
    ~CTutorial() override;

    bool DoCreateInterface() override;
    void DoControlActuate(int32_t controlId) override;
    // A page places its box and highlight anywhere on the screen: the
    // pop-up's layer draws over the whole of it.
    void GetBounds(URect& out) override;

    // Reads and shows the page of a tutorial event's message name; a name
    // that is no plain file name or a page that does not open shows nothing.
    void ShowPage(const char* name);
    // A page file's text as its lines, each cut to 128 characters.
    static void ReadPageLines(const char* data, size_t size, UStringList& out);
    // Shows a page from its lines (steps after the file is read).
    void ShowPageLines(const UStringList& lines);
    // The frame, text box and Continue placed for the page's box on the
    // screen (placed: by a text tag of the page, else the layout's) and the
    // number of lines the page's text takes.
    void PlaceBox(URect box, bool placed, int32_t lineCount);
    // The results screen covers the mission: a page waiting to be read
    // gives way to it and its questions, and comes back with the patrol; a
    // page that arrives meanwhile waits hidden too.
    void Cover(bool covered);
    // The numbers of a tag line after the tag and one further character,
    // separated by commas or '>'; false with fewer than four.
    static bool ParseTag(const char* line, size_t tagLength, int32_t out[4]);
    // The numbers a tag may give, beyond any screen.
    static constexpr int32_t TAG_NUMBER_LIMIT = 100000;

    IListBox* m_pTextBox = nullptr;
    IOverlay* m_pBackground = nullptr;
    IOverlay* m_pHighlight = nullptr;
    IControl* m_pContinue = nullptr;
    int32_t m_nSavedCompression = 1;
    bool m_bPageShown = false;
    bool m_bCompressionChanged = false;
    bool m_bHighlightOn = false;
    bool m_bCovered = false;
    // The page showed when it was covered, or came while it was.
    bool m_bShownUnder = false;
    char m_sName[64] = "";

private:
    // The page, its slip and its highlight (when the page has one).
    void ShowParts(bool shown);
};

// Makers of the panels and the pop-up, which the stations register when
// they bring their own: one per panel kind, the view panel, the tutorial.
// A kind without a maker gets the base above on its layout; null makes the
// others above.
typedef CSlidingPanel* (*CSlidingPanelCreator)(int32_t kind);
typedef CSlidingView* (*CSlidingViewCreator)();
typedef CTutorial* (*CTutorialCreator)();
void RegisterSlidingPanel(int32_t kind, CSlidingPanelCreator panel);
void RegisterSlidingView(CSlidingViewCreator view);
void RegisterTutorial(CTutorialCreator tutorial);
CSlidingPanel* MakeSlidingPanel(int32_t kind);
CSlidingView* MakeSlidingView();
CTutorial* MakeTutorial();
