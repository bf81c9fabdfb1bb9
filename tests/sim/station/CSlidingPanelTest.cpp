/*
 * Drives the sliding side panels by simulated mouse clicks and checks what reaches the station
 * dialog lying beneath them. The fixture writes one layout under the four panel file names and
 * opens the station, and each test then opens a panel over it. A tab click travels as a queued
 * message, so it must be dispatched before the station's reports are read. Whether panels stay
 * open is a static flag shared by all of them, which is why it is reset around every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/boat/CSubControl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "stations/CDialSelect.h"
#include "stations/Stations.h"
#include "support/ControlDialog.h"
#include "support/TestWorld.h"
#include "ui/IControl.h"

namespace {

using Reports = std::vector<std::string>;

// A side panel layout of our own: the four tabs, the pin, a rotary selector
// and a custom control of a class no panel knows.
const char* const PANEL_LAYOUT
    = "[DIALOG]\nBounds=590,200,800,400\n"
      "[RECTANGLE]\nBounds=600,370,640,390\nColor=176,141,87\nID=204\n"
      "[RECTANGLE]\nBounds=640,370,680,390\nColor=176,141,87\nID=205\n"
      "[RECTANGLE]\nBounds=680,370,720,390\nColor=176,141,87\nID=206\n"
      "[RECTANGLE]\nBounds=720,370,760,390\nColor=176,141,87\nID=207\n"
      "[CONTROL]\nType=CHECK\nImage=Parts\nLocation=600,210\nID=208\nUVUp=0,0,28,28\n"
      "UVDown=0,0,28,28\nUVUpOn=28,0,56,28\nUVDownOn=28,0,56,28\n"
      "[CONTROL]\nType=CUSTOM\nClass=DIALSELECT\nID=212\nBounds=620,250,700,330\n"
      "Image=Parts\n"
      "[CONTROL]\nType=CUSTOM\nClass=KNOB\nID=213\nBounds=700,250,780,330\n"
      "Image=Parts\n";

class SlidingPanelBase : public kvtest::ControlDialogTest
{
protected:
    SlidingPanelBase()
    {
        // The order matters: the unit must exist before the CSubControl built on it, and the
        // layouts must be on disk before a panel is created from them.
        RegisterStations();
        CSlidingPanel::ResetStatics();
        g_pWorld = &m_world;
        m_pUnit = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat");
        m_world.AddUnit(m_pUnit);
        g_pSubControl = new CSubControl(m_pUnit, nullptr);
        for (const char* layout : { "SLNav.dsf", "SLTDC.dsf", "SLSave.dsf", "SLInfo.dsf" })
            m_home.Write(std::string("DSF/800/") + layout, PANEL_LAYOUT);
        // The station under the panels writes down what reaches it.
        Open("[DIALOG]\nBounds=0,0,800,600\n");
    }
    ~SlidingPanelBase() override
    {
        // The panel is closed while the world and the CSubControl are still there, since it may
        // use both until it is gone.
        ClosePanel();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pWorld = nullptr;
        CSlidingPanel::ResetStatics();
    }
    CSlidingPanel& OpenPanel(int32_t kind)
    {
        ClosePanel();
        // The base itself, whatever panel the stations bring for the kind.
        m_pPanel = std::make_unique<CSlidingPanel>(kind);
        EXPECT_TRUE(m_pPanel->Create(nullptr));
        // Throws away whatever the station reported during opening, so the next Take shows only
        // what the test itself caused.
        m_pDialog->Take();
        return *m_pPanel;
    }
    void ClosePanel()
    {
        if (m_pPanel == nullptr)
            return;
        m_pPanel->Close();
        // Messages still queued are delivered while the panel exists, not after it has been freed.
        IHandler::DispatchMessages();
        m_pPanel.reset();
    }
    void ClickOverlay(int32_t id)
    {
        IOverlay* tab = m_pPanel->FindOverlay(id);
        ASSERT_NE(tab, nullptr) << id;
        Click((tab->Bounds().left + tab->Bounds().right) / 2, (tab->Bounds().top + tab->Bounds().bottom) / 2);
        IHandler::DispatchMessages();
    }
    // The panel requests the station saw.
    Reports Requests()
    {
        Reports out;
        // Take empties the station's list, so each report is seen once. The compared prefix is
        // exactly 12 characters long.
        for (const std::string& report : m_pDialog->Take())
            if (report.compare(0, 12, "message 3201") == 0)
                out.push_back(report);
        return out;
    }

    TestWorld m_world;
    SUnit* m_pUnit = nullptr;
    std::unique_ptr<CSlidingPanel> m_pPanel;
};

TEST_F(SlidingPanelBase, TabsAskForTheOtherPanelsAndTheTorpedoTabNeedsTubes)
{
    struct Case
    {
        int32_t kind;
        int32_t tubes;
        int32_t tab;
        Reports requests;
    };
    // The number at the end of a request is the panel kind, which is the tab's id less 204: tab
    // 206 asks for kind 2. Without tubes tab 205 asks for nothing, while the others still work.
    const Case cases[] = {
        { SLIDING_PANEL_NAV, 4, 204, {} }, // its own tab does nothing
        { SLIDING_PANEL_NAV, 4, 205, { "message 3201 1" } },
        { SLIDING_PANEL_NAV, 0, 205, {} },
        { SLIDING_PANEL_NAV, 0, 206, { "message 3201 2" } },
        { SLIDING_PANEL_NAV, 0, 207, { "message 3201 3" } },
        { SLIDING_PANEL_TDC, 4, 205, {} },
        { SLIDING_PANEL_TDC, 4, 204, { "message 3201 0" } },
        { SLIDING_PANEL_INFO, 4, 207, {} },
        { SLIDING_PANEL_SAVE, 1, 205, { "message 3201 1" } },
    };
    for (const Case& c : cases) {
        g_pSubControl->m_nTubes = c.tubes;
        OpenPanel(c.kind);
        ClickOverlay(c.tab);
        EXPECT_EQ(Requests(), c.requests) << "kind " << c.kind << " tab " << c.tab << " tubes " << c.tubes;
    }
}

TEST_F(SlidingPanelBase, ThePinSetsThePanelOpenFlagThatTheNextPanelShows)
{
    CSlidingPanel& nav = OpenPanel(SLIDING_PANEL_NAV);
    IControl* pin = nav.FindControl(SLIDING_PIN_CONTROL);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->GetState(), 0);
    EXPECT_FALSE(nav.IsOpen());
    Click(pin->GetLeft() + 2, pin->GetTop() + 2);
    EXPECT_EQ(pin->GetState(), 1);
    EXPECT_TRUE(CSlidingPanel::IsPanelOpen());
    EXPECT_TRUE(nav.IsOpen());

    // The flag outlives the panel: the next one comes up pinned.
    CSlidingPanel& info = OpenPanel(SLIDING_PANEL_INFO);
    pin = info.FindControl(SLIDING_PIN_CONTROL);
    EXPECT_EQ(pin->GetState(), 1);
    EXPECT_TRUE(info.IsOpen());
    Click(pin->GetLeft() + 2, pin->GetTop() + 2);
    EXPECT_EQ(pin->GetState(), 0);
    EXPECT_FALSE(CSlidingPanel::IsPanelOpen());
    // The panel's own pinned flag holds it too.
    info.m_bPinned = true;
    // The shared flag was just cleared by the click, so only m_bPinned can make this true.
    EXPECT_TRUE(info.IsOpen());
    info.m_bPinned = false;

    info.SetOpen(true);
    EXPECT_EQ(pin->GetState(), 1);
    EXPECT_TRUE(CSlidingPanel::IsPanelOpen());
    info.SetOpen(false);
    EXPECT_EQ(pin->GetState(), 0);
    EXPECT_FALSE(CSlidingPanel::IsPanelOpen());
}

TEST_F(SlidingPanelBase, OnlyDialSelectSectionsMakeControls)
{
    CSlidingPanel& panel = OpenPanel(SLIDING_PANEL_NAV);
    auto* dial = dynamic_cast<CDialSelect*>(panel.FindControl(212));
    ASSERT_NE(dial, nullptr);
    EXPECT_TRUE(dial->IsBuilt());
    EXPECT_TRUE(dial->IsShown());
    EXPECT_EQ(panel.FindControl(213), nullptr);
    // The dial's actuations reach the panel and go on down to the station.
    Click(690, 290);
    EXPECT_EQ(dial->GetState(), 90);
    const Reports reports = m_pDialog->Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "actuate 212"), reports.end());
}

TEST_F(SlidingPanelBase, EveryKindHasItsLayout)
{
    // The position in this array is the panel kind, so the loop compares the two directly. Kinds
    // outside 0 to 3 have neither a layout nor a panel and give nullptr.
    const char* const layouts[] = { "SLNav.dsf", "SLTDC.dsf", "SLSave.dsf", "SLInfo.dsf" };
    for (int32_t kind = 0; kind < 4; ++kind) {
        EXPECT_STREQ(CSlidingPanel::GetLayout(kind), layouts[kind]);
        EXPECT_EQ(OpenPanel(kind).GetKind(), kind);
        EXPECT_STREQ(m_pPanel->GetName(), layouts[kind]);
    }
    EXPECT_EQ(CSlidingPanel::GetLayout(4), nullptr);
    EXPECT_EQ(CSlidingPanel::GetLayout(-1), nullptr);
    EXPECT_EQ(MakeSlidingPanel(4), nullptr);
}

} // namespace
