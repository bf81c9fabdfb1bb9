#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/UiScene.h"
#include "ui/IButton.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/IWindow.h"

namespace {

using kvtest::UiScene;

std::vector<std::string> g_aReports;

// A window that writes down what its controls report and the keys it gets.
class Screen : public IWindow
{
public:
    explicit Screen(const char* name)
        : m_sName(name)
    {
    }
    Screen(const char* name, const URect& bounds, uint32_t flags)
        : m_sName(name)
    {
        Init(bounds, flags | WINDOW_NO_BACKGROUND, UColor(0u), nullptr, -1, true);
    }
    void Say(const std::string& what) { g_aReports.push_back(m_sName + " " + what); }
    void DoControlFocus(int32_t id) override { Say("focus " + std::to_string(id)); }
    void DoControlChange(int32_t id) override { Say("change " + std::to_string(id)); }
    void DoControlActuate(int32_t id) override { Say("actuate " + std::to_string(id)); }
    void DoControlHilite(int32_t id, bool on) override
    {
        Say("hilite " + std::to_string(id) + (on ? " on" : " off"));
    }
    void DoControlState(int32_t id, int32_t state) override
    {
        Say("state " + std::to_string(id) + " " + std::to_string(state));
    }
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override
    {
        Say("key " + std::to_string(key));
        return IWindow::DoKeyDown(key, shift, ctrl);
    }
    void DoChar(int32_t ch, bool, bool) override { Say(std::string("char ") + static_cast<char>(ch)); }

    std::string m_sName;
};

// A control that takes the keys it is told to.
class Field : public IControl
{
public:
    explicit Field(int32_t id, uint32_t takes = 0)
        : IControl(id)
        , m_nTakes(takes)
    {
    }
    bool DoKeyDown(uint32_t key, bool shift, bool ctrl) override
    {
        g_aReports.push_back("field " + std::to_string(m_nId) + " key " + std::to_string(key));
        return key == m_nTakes || IControl::DoKeyDown(key, shift, ctrl);
    }
    bool DoChar(int32_t ch, bool, bool) override { return ch == 'x'; }
    uint32_t m_nTakes;
};

class Controls : public testing::Test
{
protected:
    Controls() { g_aReports.clear(); }
    ~Controls() override { g_aReports.clear(); }

    // A 64 x 32 button image: Up (0,0)-(16,16), Down (16,0), Hilite (32,0),
    // Disable (48,0), the On looks one row below.
    std::unique_ptr<IButton> MakeButton(int32_t id, int32_t type, int32_t group, int32_t x)
    {
        IButtonDesc desc;
        desc.bounds.Set(x, 100, x + 16, 116);
        desc.id = id;
        desc.type = type;
        desc.group = group;
        desc.texture = m_image;
        for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
            desc.uv[i].Set((i % 4) * 16, (i / 4) * 16, (i % 4) * 16 + 16, (i / 4) * 16 + 16);
            desc.colors[i] = UColor(255, 255, 255, 255);
        }
        return std::unique_ptr<IButton>(new IButton(desc, true));
    }
    // The state look a button shows: its texture column and row.
    static std::string Look(const IButton& button)
    {
        const IImgOvly* o = button.GetMainOverlay();
        return std::to_string(static_cast<int>(o->m_fU0 * 4)) + ","
            + std::to_string(static_cast<int>(o->m_fV0 * 2));
    }

    UiScene m_ui;
    TPtr<BImage> m_image = [] {
        TPtr<BImage> p;
        p = kvtest::MakeImage(64, 32, PIXFMT_A8R8G8B8);
        return p;
    }();
};

} // namespace

TEST_F(Controls, KeysGoToTheFocusFirstAndTabWalksTheControls)
{
    Screen screen("s");
    screen.Push(false);
    Field a(1), b(2, 30), c(3);
    screen.AddControl(&a);
    screen.AddControl(&b);
    screen.AddControl(&c);

    // No focus: Tab focuses the first control and stops there.
    IHandler::RouteKeyDown(KEY_TAB, false, false);
    EXPECT_EQ(g_pFocusControl, &a);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "s key 15", "s focus 1" }));
    // With focus, Tab moves it on and the handler hears the key as well.
    g_aReports.clear();
    IHandler::RouteKeyDown(KEY_TAB, false, false);
    EXPECT_EQ(g_pFocusControl, &b);
    EXPECT_EQ(
        g_aReports, (std::vector<std::string> { "field 1 key 15", "s focus 1", "s focus 2", "s key 15" }));
    // A key the focused control takes goes no further; others go on.
    g_aReports.clear();
    IHandler::RouteKeyDown(30, false, false);
    IHandler::RouteKeyDown(31, false, false);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "field 2 key 30", "field 2 key 31", "s key 31" }));
    // Characters likewise.
    g_aReports.clear();
    IHandler::RouteChar('x', false, false);
    IHandler::RouteChar('y', false, false);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "s char y" }));
    // Past the last control the focus wraps to the first; shift goes back.
    IHandler::RouteKeyDown(KEY_TAB, false, false);
    IHandler::RouteKeyDown(KEY_TAB, false, false);
    EXPECT_EQ(g_pFocusControl, &a);
    IHandler::RouteKeyDown(KEY_TAB, true, false);
    EXPECT_EQ(g_pFocusControl, &c);

    // Hiding the focused control leaves no focus, silently.
    g_aReports.clear();
    c.Show(false);
    EXPECT_EQ(g_pFocusControl, nullptr);
    EXPECT_TRUE(g_aReports.empty());
    screen.RemoveControl(&a);
    screen.RemoveControl(&b);
    screen.RemoveControl(&c);
}

TEST_F(Controls, ModalWindowsKeepKeysAndNewWindowsStartWithoutFocus)
{
    Screen below("below");
    below.Push(false);
    Field field(1);
    below.AddControl(&field);
    field.SetFocus(true);
    URect bounds;
    bounds.Set(100, 100, 300, 200);
    Screen modal("modal", bounds, WINDOW_MODAL);
    g_aReports.clear();
    modal.Push(false);
    // Opening took the focus away.
    EXPECT_EQ(g_pFocusControl, nullptr);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "below focus 1" }));
    g_aReports.clear();
    EXPECT_TRUE(g_pTopHandler->DoKeyDown(30, false, false));
    g_pTopHandler->DoKeyUp(30, false, false);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "modal key 30" }));
    // Pushing the top again changes nothing, not even the focus.
    field.SetFocus(true);
    modal.Push(false);
    EXPECT_EQ(g_pFocusControl, &field);
    // A floating window's layer stays above a later plain one.
    Screen floating("floating", bounds, WINDOW_FLOATING);
    Screen plain("plain", bounds, 0);
    EXPECT_EQ(g_pCmpsitr->GetLastLayer()->prev->id, floating.GetLayer());
    below.RemoveControl(&field);
}

TEST_F(Controls, RadioGroupsClearEachOtherDownTheStack)
{
    Screen lower("lower");
    lower.Push(false);
    Screen upper("upper");
    upper.Push(false);
    auto a = MakeButton(1, BUTTON_RADIO, 3, 0);
    auto b = MakeButton(2, BUTTON_RADIO, 3, 20);
    auto c = MakeButton(3, BUTTON_RADIO, 3, 40);
    auto loner = MakeButton(4, BUTTON_RADIO, 0, 60);
    lower.AddControl(a.get());
    upper.AddControl(b.get());
    upper.AddControl(c.get());
    upper.AddControl(loner.get());
    b->SetState(1, false);
    a->SetState(1, false); // clears only its own handler and those below
    EXPECT_EQ(b->GetState(), 1);
    g_aReports.clear();
    c->SetState(1, false);
    // The lower stack first, each cleared control reporting, then the setter.
    EXPECT_EQ(
        g_aReports, (std::vector<std::string> { "lower state 1 0", "upper state 2 0", "upper state 3 1" }));
    EXPECT_EQ(Look(*c), "0,1");
    EXPECT_EQ(Look(*b), "0,0");
    // Setting to 0 and group 0 clear nobody; the same state again is no news.
    g_aReports.clear();
    loner->SetState(1, false);
    c->SetState(1, false);
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "upper state 4 1" }));
    EXPECT_EQ(c->GetState(), 1);
}

TEST_F(Controls, AButtonClickReportsInOrderAndShowsItsLooks)
{
    Screen screen("s");
    screen.Push(false);
    auto check = MakeButton(5, BUTTON_CHECK, 0, 100);
    screen.AddControl(check.get());
    EXPECT_EQ(Look(*check), "0,0");
    // Hover lights the button.
    g_pCmpsitr->DoMouseMove(UPoint { 105, 105 }, false, false);
    EXPECT_EQ(Look(*check), "2,0");
    g_aReports.clear();
    g_pCmpsitr->DoMouseDown(UPoint { 105, 105 }, 0, false, false);
    EXPECT_EQ(Look(*check), "1,0");
    g_pCmpsitr->DoMouseUp(UPoint { 105, 105 }, 0, false, false);
    EXPECT_EQ(g_aReports,
        (std::vector<std::string> { "s focus 5", "s change 5", "s change 5", "s state 5 1", "s actuate 5" }));
    EXPECT_EQ(check->GetState(), 1);
    // The press cleared the hilite; focus alone, without a focus overlay,
    // shows the Hilite look (now the On one).
    EXPECT_EQ(Look(*check), "0,1");
    check->SetFocus(false);
    check->SetFocus(true);
    EXPECT_EQ(Look(*check), "2,1");
    check->SetFocus(false);

    // Pressed, dragged off and released outside: three changes, no actuation.
    g_aReports.clear();
    g_pCmpsitr->DoMouseDown(UPoint { 105, 105 }, 0, false, false);
    g_pCmpsitr->DoMouseMove(UPoint { 300, 300 }, false, false);
    EXPECT_EQ(Look(*check), "0,1");
    g_pCmpsitr->DoMouseUp(UPoint { 300, 300 }, 0, false, false);
    EXPECT_EQ(
        g_aReports, (std::vector<std::string> { "s focus 5", "s change 5", "s change 5", "s change 5" }));
    EXPECT_EQ(check->GetState(), 1);
    EXPECT_EQ(g_pCmpsitr->GetCapturedOverlay(), nullptr);

    // Disabled, the button shows its Disable look and ignores the mouse.
    check->Enable(false);
    EXPECT_EQ(Look(*check), "3,1");
    g_aReports.clear();
    g_pCmpsitr->DoMouseDown(UPoint { 105, 105 }, 0, false, false);
    g_pCmpsitr->DoMouseUp(UPoint { 105, 105 }, 0, false, false);
    EXPECT_EQ(check->GetState(), 1);
    EXPECT_EQ(g_aReports, (std::vector<std::string> {}));
    // SetState(1) sets the enabled flag too, as the state is or-ed into the flags.
    check->SetStateQuietly(1);
    EXPECT_TRUE(check->IsEnabled());

    // An actuated radio button that is on already reports no state.
    auto radio = MakeButton(6, BUTTON_RADIO, 0, 200);
    screen.AddControl(radio.get());
    radio->Actuate();
    g_aReports.clear();
    radio->Actuate();
    EXPECT_EQ(g_aReports, (std::vector<std::string> { "s actuate 6" }));
    screen.RemoveControl(check.get());
    screen.RemoveControl(radio.get());
}

TEST_F(Controls, TooltipsAvoidTheScreenEdgesAndTimeOut)
{
    Screen screen("s");
    screen.Push(false);
    screen.CreateToolTips(g_nDefaultFont, 5000, UColor(0, 0, 0, 255), UColor(255, 255, 255, 255), 0);
    ASSERT_NE(screen.pToolTipWnd, nullptr);
    EXPECT_FALSE(screen.pToolTipWnd->m_bVisible);
    ICmpsitr::EnableCursor(true);
    struct Case
    {
        UPoint pointer;
        const char* text;
        int32_t x, y;
    };
    // "tip": 24 + 6 wide, 10 + 2 high; no cursor image: 0 high.
    const Case cases[] = { { { 100, 100 }, "tip", 100, 102 }, { { 100, 590 }, "tip", 100, 576 },
        { { 790, 100 }, "tip", 770, 102 }, { { 0, 0 }, "tip", 0, 2 } };
    for (const Case& c : cases) {
        ICmpsitr::MoveCursor(c.pointer, false, false);
        screen.ShowToolTip(c.text);
        URect at;
        screen.pToolTipWnd->GetBounds(at);
        EXPECT_EQ(at.left, c.x) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(at.top, c.y) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(at.Width(), 30);
        EXPECT_TRUE(screen.pToolTipWnd->m_bVisible);
    }
    // Shown without delay, it goes when its time is up, across a clock wrap.
    port::SetTickOffsetForTests(0u - 3000u);
    m_ui.SetTime(0xFFFFF000u);
    screen.ShowToolTip("tip");
    m_ui.SetTime(0xFFFFF000u + 4000u);
    screen.DoUpdate();
    EXPECT_TRUE(screen.pToolTipWnd->m_bVisible);
    m_ui.SetTime(0xFFFFF000u + 6000u);
    screen.DoUpdate();
    EXPECT_FALSE(screen.pToolTipWnd->m_bVisible);
    port::SetTickOffsetForTests(0);
    // An empty text hides a visible tip and clears its timers.
    screen.ShowToolTip("tip");
    screen.ShowToolTip("");
    EXPECT_FALSE(screen.pToolTipWnd->m_bVisible);
    EXPECT_EQ(screen.m_nToolTipHideAt, 0u);
    ICmpsitr::EnableCursor(false);
}

TEST_F(Controls, AFrameOfUpdatesPostsNothing)
{
    // Per-frame paths must not post per control: the queue holds 128.
    Screen screen("s");
    screen.Push(false);
    std::vector<std::unique_ptr<IButton>> buttons;
    for (int i = 0; i < 300; ++i) {
        buttons.push_back(MakeButton(i + 1, BUTTON_CHECK, 0, i));
        screen.AddControl(buttons.back().get());
    }
    for (int frame = 0; frame < 3; ++frame) {
        g_pTopHandler->DoUpdate();
        for (auto& button : buttons)
            button->Redraw();
    }
    EXPECT_EQ(IHandler::GetMessageCount(), 0);
    for (auto& button : buttons)
        screen.RemoveControl(button.get());
}

TEST_F(Controls, APressedButtonComesBackUpOnASteppedClock)
{
    // A headless run's clock stands still within a frame; the press must
    // not wait on it.
    Screen screen("s");
    screen.Push(false);
    auto button = MakeButton(8, 0, 0, 100);
    screen.AddControl(button.get());
    PClock::SetStepped(true);
    button->Press();
    PClock::SetStepped(false);
    EXPECT_EQ(Look(*button), "0,0");
    screen.RemoveControl(button.get());
}
