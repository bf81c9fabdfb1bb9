// ctest-resource-lock: game-data
// The sliding view panel on the staged layout: which buttons each station
// module has a use for, and the messages its buttons send.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/station/CSlidingView.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/IControl.h"

namespace {

// The station under the panel: the messages that reach it, in order.
class Station : public IHandler
{
public:
    // Keeps the message id and its first parameter only. The first and last arguments are ignored,
    // so message 3202 with parameter 0 is logged as "3202 0".
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        m_log.push_back(std::to_string(id) + " " + std::to_string(param));
    }
    // Swapping empties the log, so each call returns just what has arrived since the call before.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_log);
        return out;
    }
    std::vector<std::string> m_log;
};

class SlidingView : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pWorld = &m_world;
        m_pUnit = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat");
        m_pUnit->SetHumanControlled(true);
        m_world.AddUnit(m_pUnit);
        g_pSubControl = new CSubControl(m_pUnit, nullptr);
        // Whether the strips are shown is kept in statics of the class, so a choice made by one
        // test would otherwise carry into the next.
        CSlidingView::ResetStatics();
        m_station.Push(false);
        ASSERT_TRUE(m_panel.Create(nullptr));
        // Throws away whatever has reached the station during setup, so the lists the tests expect
        // begin with their own first press.
        m_station.Take();
    }
    void TearDown() override
    {
        m_panel.Close();
        // Messages still waiting are delivered while the station is linked and the sub control
        // exists; both go right after.
        IHandler::DispatchMessages();
        m_station.Unlink();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pWorld = nullptr;
        // The last test changes this flag and the realism settings. Restoring them here covers a
        // test that stops early too.
        g_bMultiplayer = false;
        g_realism.Reset();
        CSlidingView::ResetStatics();
        g_pathHome = PPath(PPath::EmptyTag {});
    }
    bool Enabled(int32_t id)
    {
        // A missing control fails the test and then counts as disabled, so the null pointer is not
        // followed.
        IControl* control = m_panel.FindControl(id);
        EXPECT_NE(control, nullptr) << id;
        return control != nullptr && control->IsEnabled();
    }
    // The enabled buttons among 604-607 and 609-612, as "1" and "0".
    std::string Buttons()
    {
        // One character per button in ascending id. 608 is left out, so the fifth character is
        // 609: "11110111" means that all but 609 are enabled.
        std::string out;
        for (int32_t id : { 604, 605, 606, 607, 609, 610, 611, 612 })
            out += Enabled(id) ? '1' : '0';
        return out;
    }
    std::vector<std::string> Press(int32_t id)
    {
        // Actuates the control by id without asking whether it is enabled, so a test can press a
        // button the current module has switched off. The dispatch has to come before Take, which
        // reads only what was delivered.
        m_panel.DoControlActuate(id);
        IHandler::DispatchMessages();
        return m_station.Take();
    }

    kvtest::UiScene m_ui { 800, 600 };
    TestWorld m_world;
    SUnit* m_pUnit = nullptr;
    Station m_station;
    CSlidingView m_panel;
};

TEST_F(SlidingView, EachModuleEnablesTheButtonsItUses)
{
    EXPECT_EQ(m_panel.m_nModule, MODULE_PERISCOPE);
    const struct
    {
        int32_t module;
        const char* buttons; // 604 605 606 607 609 610 611 612
    } cases[] = {
        { MODULE_PERISCOPE, "00110000" },
        { MODULE_CHARTS, "00000000" },
        { MODULE_NAVIGATION, "00000000" },
        { MODULE_DECK_GUN, "11000000" },
        { MODULE_MACHINE_GUNS, "11000000" },
        { MODULE_UZO, "11110000" },
        { MODULE_BRIDGE, "11110000" },
        { MODULE_EXTERNAL, "11110111" },
        { MODULE_RADIO, "00000000" },
        { MODULE_RESULTS, "00000000" },
    };
    // One panel goes through all the rows, so each module must also switch off what the row before
    // it had on. The deck gun's "11000000", for example, follows an all-zero row.
    for (const auto& c : cases) {
        m_panel.SetModule(c.module);
        EXPECT_EQ(Buttons(), c.buttons) << c.module;
    }
    // Above the module table the strips and commands stay as they were.
    m_panel.SetModule(MODULE_UZO);
    // Starting from the UZO makes the check tell "unchanged" from "all off": the last table row
    // left "00000000", which a cleared panel would show as well.
    m_panel.SetModule(MODULE_MULTI_RESULTS);
    EXPECT_EQ(Buttons(), "11110000");
    // While the boat is stopped only the strips are offered.
    g_pSubControl->Suspend(true);
    // With the boat suspended the periscope gives "11000000" in place of the "00110000" it had in
    // the table.
    m_panel.SetModule(MODULE_PERISCOPE);
    EXPECT_EQ(Buttons(), "11000000");
}

TEST_F(SlidingView, ButtonsSendTheirViewCommands)
{
    m_panel.SetModule(MODULE_EXTERNAL);
    EXPECT_TRUE(CSlidingView::AreHeadingStripsShown());
    // The parameter is the new state of the strips: they start shown, so the first press sends 0
    // and the second sends 1.
    EXPECT_EQ(Press(604), (std::vector<std::string> { "3202 0" }));
    EXPECT_FALSE(CSlidingView::AreHeadingStripsShown());
    EXPECT_EQ(Press(604), (std::vector<std::string> { "3202 1" }));
    EXPECT_EQ(Press(605), (std::vector<std::string> { "3203 0" }));
    EXPECT_FALSE(CSlidingView::ArePitchStripsShown());
    EXPECT_EQ(Press(606), (std::vector<std::string> { "3204 0" }));
    EXPECT_EQ(Press(610), (std::vector<std::string> { "3208 0" }));
    EXPECT_EQ(Press(611), (std::vector<std::string> { "3209 0" }));
    EXPECT_EQ(Press(612), (std::vector<std::string> { "3210 0" }));
    // Neither 608 nor 603 sends a message to the station when pressed.
    EXPECT_TRUE(Press(608).empty());
    EXPECT_TRUE(Press(603).empty());

    // 607 also takes the lock off.
    m_panel.FindControl(608)->SetState(1, false);
    // 608 was set to state 1 just before; pressing 607 has to bring it back to 0 as well as send
    // its own command.
    EXPECT_EQ(Press(607), (std::vector<std::string> { "3205 0" }));
    EXPECT_EQ(m_panel.FindControl(608)->GetState(), 0);
}

TEST_F(SlidingView, FollowingTheTorpedoSwitchesToTheExternalViewFirst)
{
    m_panel.SetModule(MODULE_PERISCOPE);
    // The log is compared in order, so the change of view must reach the station before the
    // command that follows the torpedo.
    EXPECT_EQ(Press(609), (std::vector<std::string> { "1003 11", "3207 0" }));
    // Already on the external view: only the command.
    m_panel.SetModule(MODULE_EXTERNAL);
    EXPECT_EQ(Press(609), (std::vector<std::string> { "3207 0" }));
}

TEST_F(SlidingView, FollowAndLockNeedARunningTorpedoAndATargetLock)
{
    m_panel.SetModule(MODULE_PERISCOPE);
    // 608 and 609 depend on the state of the boat, so the test calls DoUpdate after each change
    // before it looks at them.
    m_panel.DoUpdate();
    EXPECT_FALSE(Enabled(609));
    EXPECT_FALSE(Enabled(608));
    g_pSubControl->m_nTracks = 1;
    g_pSubControl->m_bTdcAutoTrack = true;
    m_panel.DoUpdate();
    EXPECT_TRUE(Enabled(609));
    EXPECT_TRUE(Enabled(608));
    // The lock only on the periscope and the UZO.
    m_panel.SetModule(MODULE_BRIDGE);
    // The target lock is still on from above, so the change of module alone is what disables 608.
    m_panel.DoUpdate();
    EXPECT_FALSE(Enabled(608));
    // In a network game following the torpedo needs the external view.
    g_bMultiplayer = true;
    g_realism.SetFlag(CRealismSettings::EXTERNAL_VIEW, false);
    // A track is still running, so here the realism flag alone decides: 609 goes off without the
    // external view and comes back with it.
    m_panel.DoUpdate();
    EXPECT_FALSE(Enabled(609));
    g_realism.SetFlag(CRealismSettings::EXTERNAL_VIEW, true);
    m_panel.DoUpdate();
    EXPECT_TRUE(Enabled(609));

    // Pinned, the panel reports itself open.
    EXPECT_FALSE(m_panel.IsOpen());
    m_panel.SetOpen(true);
    EXPECT_TRUE(m_panel.IsOpen());
    m_panel.SetOpen(false);
    EXPECT_FALSE(m_panel.IsOpen());
}

} // namespace
