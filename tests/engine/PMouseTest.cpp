/*
 * Feeds made-up input into the port layer and checks what PMouse makes of it: the events that
 * reach the top handler and the position, totals and button states it keeps. A test queues input
 * with the port::InputFeed calls, Poll lets the mouse fetch it, and MouseRecorder, pushed as a
 * handler, turns the events into short lines to compare. The fixture joins the parts through
 * g_pEngine and g_pDirectInput, which are set before the mouse is made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"

namespace {

// Writes down every mouse event the top handler gets.
class MouseRecorder : public IHandler
{
public:
    void DoMouseDown(const UPoint& pt, int32_t button, bool shift, bool ctrl) override
    {
        Add("down", pt, button, shift, ctrl);
    }
    void DoMouseUp(const UPoint& pt, int32_t button, bool shift, bool ctrl) override
    {
        Add("up", pt, button, shift, ctrl);
    }
    // A move has no button, so -1 fills the number's place and the lines keep one form.
    void DoMouseMove(const UPoint& pt, bool shift, bool ctrl) override { Add("move", pt, -1, shift, ctrl); }
    void DoMouseWheel(const UPoint& pt, int32_t delta, bool shift, bool ctrl) override
    {
        Add("wheel", pt, delta, shift, ctrl);
    }

    // Leaves the list empty, so a check sees only what came since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_events);
        return out;
    }

private:
    // Writes name, position, number and then the keys held: a turn of 120 at 0,0 with shift
    // becomes "wheel 0,0 120 shift".
    void Add(const char* what, const UPoint& pt, int value, bool shift, bool ctrl)
    {
        // Large enough for the longest line: three numbers of 11 characters, the name, both keys
        // and the separators need 53 bytes with the closing zero.
        char text[80];
        std::snprintf(text, sizeof(text), "%s %d,%d %d%s%s", what, int(pt.x), int(pt.y), value,
            shift ? " shift" : "", ctrl ? " ctrl" : "");
        m_events.push_back(text);
    }
    std::vector<std::string> m_events;
};

using Events = std::vector<std::string>;

class MouseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogAndHome();
        port::InputReset();
        // A width of 800 gives a speed of 2, so unless a test changes it, distances come out at
        // twice what was fed.
        m_engine.m_nWidth = 800;
        m_engine.m_nHeight = 600;
        m_engine.m_bFullScreen = true;
        // The mouse sees size and screen mode through this pointer, so a test can change them on
        // m_engine while the mouse exists.
        g_pEngine = &m_engine;
        ICmpsitr::EnableCursor(true);
        g_pDirectInput = port::InputCreateSystem();
        m_mouse = new PMouse;
        ASSERT_TRUE(m_mouse->Initialize());
        m_recorder.Push(false);
    }
    // The mouse is deleted before the input system it was made from is released, and g_pEngine is
    // cleared because m_engine ends with the fixture.
    void TearDown() override
    {
        m_recorder.Unlink();
        delete m_mouse;
        port::InputReleaseSystem(g_pDirectInput);
        g_pDirectInput = nullptr;
        g_pEngine = nullptr;
        port::InputReset();
        CloseLog();
    }

    // Also returns events recorded before the poll and not yet taken, which is why some tests call
    // Take after SetPosition.
    Events Poll()
    {
        m_mouse->Poll();
        return m_recorder.Take();
    }
    std::string LogText() const
    {
        // Closing puts the text on disk for Read; logging is then enabled again so that the test
        // can go on.
        CloseLog();
        g_bLogEnabled = true;
        return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt");
    }

    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    BEngine m_engine;
    PMouse* m_mouse = nullptr;
    MouseRecorder m_recorder;
};

} // namespace

TEST_F(MouseTest, MovementBeforeAPressMovesTheCursorFirst)
{
    ASSERT_EQ(m_mouse->m_nSpeed, 2);
    m_mouse->SetPosition(UPoint { 100, 100 });
    m_recorder.Take();
    for (int i = 0; i < 3; ++i)
        port::InputFeedMouseMotion(5, 0, 0, 0);
    port::InputFeedMouseButton(0, true, 0, 0);
    // Three motions of 5 at speed 2 make 30, sent as one move to 100 + 30 = 130 before the press,
    // so the press is reported where the cursor was at that moment.
    EXPECT_EQ(Poll(), (Events { "move 130,100 -1", "down 130,100 0" }));
    EXPECT_EQ(m_mouse->m_nTotalX, 30);
    EXPECT_TRUE(m_mouse->m_bButton[0]);

    port::InputFeedMouseMotion(0, -4, 0, 0);
    port::InputFeedMouseButton(0, false, 0, 0);
    port::InputFeedMouseMotion(1, 0, 0, 0);
    // Motions are not merged across a button event: y goes to 100 - 4 * 2 = 92, then comes the
    // release, then x goes to 130 + 2 = 132.
    EXPECT_EQ(Poll(), (Events { "move 130,92 -1", "up 130,92 0", "move 132,92 -1" }));
    UPoint delta;
    m_mouse->GetDelta(&delta);
    // The delta is that of the last movement, 1 * 2 and 0; summed over the poll, y would be -8.
    EXPECT_EQ(delta.x, 2);
    EXPECT_EQ(delta.y, 0);
    EXPECT_FALSE(m_mouse->m_bButton[0]);
}

TEST_F(MouseTest, FullScreenKeepsTheCursorOnTheScreen)
{
    m_mouse->m_nSpeed = 1;
    m_mouse->SetPosition(UPoint { 795, 10 });
    // 795 + 20 = 815 is held to 800 and 10 - 30 = -20 to 0. The upper limit is the width itself,
    // not the last column, 799.
    m_mouse->ProcessEvent(20, -30, -1, false);
    UPoint at;
    m_mouse->GetPosition(&at);
    EXPECT_EQ(at.x, 800);
    EXPECT_EQ(at.y, 0);
    m_mouse->SetPosition(UPoint { -5, 900 });
    m_mouse->GetPosition(&at);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 600);
}

TEST_F(MouseTest, AHeldCursorCountsMovementButStaysPut)
{
    m_mouse->SetPosition(UPoint { 50, 60 });
    m_recorder.Take();
    m_mouse->m_bCursorHeld = true;
    port::InputFeedMouseMotion(3, 4, 0, 0);
    port::InputFeedMouseButton(1, true, 0, 0);
    // While the cursor is held no move is sent, and the press is reported at 0,0 instead of at
    // 50,60.
    EXPECT_EQ(Poll(), (Events { "down 0,0 1" }));
    UPoint at;
    m_mouse->GetPosition(&at);
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, 60);
    // Movement is still counted with the speed applied: 3 and 4 become 6 and 8.
    EXPECT_EQ(m_mouse->m_nLastDX, 6);
    EXPECT_EQ(m_mouse->m_nLastDY, 8);
    EXPECT_EQ(m_mouse->m_nTotalX, 6);
    EXPECT_EQ(m_mouse->m_nTotalY, 8);
}

TEST_F(MouseTest, TheWheelIsReportedOncePerPoll)
{
    m_mouse->m_bShift = true;
    port::InputFeedMouseWheel(60);
    port::InputFeedMouseWheel(60);
    // Two turns of 60 in one poll arrive as one event of 120.
    EXPECT_EQ(Poll(), (Events { "wheel 0,0 120 shift" }));
    EXPECT_EQ(m_mouse->m_nLastWheel, 120);
    port::InputFeedMouseWheel(-120);
    EXPECT_EQ(Poll(), (Events { "wheel 0,0 -120 shift" }));
    // The total runs on across polls, 120 - 120 = 0, while m_nLastWheel holds one reading.
    EXPECT_EQ(m_mouse->m_nTotalWheel, 0);
    EXPECT_TRUE(Poll().empty());
}

TEST_F(MouseTest, SetPositionToWhereTheCursorIsTellsNobody)
{
    m_mouse->SetPosition(UPoint { 10, 20 });
    EXPECT_EQ(m_recorder.Take(), (Events { "move 10,20 -1" }));
    m_mouse->SetPosition(UPoint { 10, 20 });
    EXPECT_TRUE(m_recorder.Take().empty());
}

TEST_F(MouseTest, SpeedFollowsTheScreenWidth)
{
    m_engine.m_nWidth = 1024;
    // The new width takes effect through Sync, which works the speed out again.
    EXPECT_EQ(m_mouse->Sync(), 0);
    EXPECT_EQ(m_mouse->m_nSpeed, 2);
    m_engine.m_nWidth = 640;
    EXPECT_EQ(m_mouse->Sync(), 0);
    EXPECT_EQ(m_mouse->m_nSpeed, 1);
}

// In a window the game cursor sits where the desktop pointer is.
TEST_F(MouseTest, InAWindowTheCursorFollowsThePointer)
{
    m_engine.m_bFullScreen = false;
    port::InputFeedMouseMotion(3, 1, 200, 150);
    port::InputFeedMouseButton(0, true, 200, 150);
    port::InputFeedMouseMotion(-2, 0, 198, 150);
    // In a window the last two arguments of the fed motion, the pointer's place, set the cursor;
    // the distances do not.
    EXPECT_EQ(Poll(), (Events { "move 200,150 -1", "down 200,150 0", "move 198,150 -1" }));
    // The distances still count towards the total: (3 - 2) * 2 = 2.
    EXPECT_EQ(m_mouse->m_nTotalX, 2);
}

// The device holds 64 events; what comes while it is full is lost.
TEST_F(MouseTest, TheBufferHolds64Events)
{
    // Makes 80 events, 16 more than fit. Buttons are used because motions in a row would be merged
    // into one move.
    for (int i = 0; i < 40; ++i) {
        port::InputFeedMouseButton(2, true, 0, 0);
        port::InputFeedMouseButton(2, false, 0, 0);
    }
    Events events = Poll();
    EXPECT_EQ(events.size(), 64u);
    // The 16 left over are gone, not delayed to the next poll.
    EXPECT_TRUE(Poll().empty());
}

TEST_F(MouseTest, LostInputIsLoggedAndTheRestOfThePollSkipped)
{
    port::InputFeedFocus(false);
    EXPECT_TRUE(Poll().empty());
    std::string log = LogText();
    EXPECT_NE(log.find("PMouse: Input lost, reacquiring!\r\n"), std::string::npos) << log;
    port::InputFeedFocus(true);
    // Lets the mouse get the device back before the press is fed, since input that comes while it
    // is not acquired is dropped.
    m_mouse->Poll();
    port::InputFeedMouseButton(0, true, 0, 0);
    EXPECT_EQ(Poll(), (Events { "down 0,0 0" }));
}

TEST_F(MouseTest, AnUnacquiredMouseGetsNothing)
{
    AcquireInputDevice(m_mouse, false);
    port::InputFeedMouseButton(0, true, 0, 0);
    AcquireInputDevice(m_mouse, true);
    // Polling acquires again; what happened meanwhile is gone.
    EXPECT_TRUE(Poll().empty());
}

// In a window, moving the game cursor takes the desktop pointer along, so
// the next movement goes on from there instead of snapping back.
TEST_F(MouseTest, InAWindowSetPositionMovesThePointerToo)
{
    m_engine.m_bFullScreen = false;
    port::InputFeedMouseMotion(5, 5, 40, 30);
    Poll();
    m_mouse->SetPosition(UPoint { 300, 200 });
    EXPECT_EQ(m_recorder.Take(), (Events { "move 300,200 -1" }));
    port::InputMouseState pointer {};
    ASSERT_EQ(port::InputGetMouseState(m_mouse->m_pDevice, &pointer), port::kInputOk);
    EXPECT_EQ(pointer.x, 300);
    EXPECT_EQ(pointer.y, 200);

    // In full screen the pointer is not ours to move.
    m_engine.m_bFullScreen = true;
    m_mouse->SetPosition(UPoint { 10, 20 });
    ASSERT_EQ(port::InputGetMouseState(m_mouse->m_pDevice, &pointer), port::kInputOk);
    // 300 is where the move in the window left the pointer; the 10 of the full-screen call did not
    // reach it.
    EXPECT_EQ(pointer.x, 300);
}

// A fetch that fails for another reason than lost input ends the poll: no
// events, and the last wheel reading stands.
TEST_F(MouseTest, AFailedFetchKeepsTheLastWheelReading)
{
    port::InputFeedMouseWheel(240);
    EXPECT_EQ(Poll(), (Events { "wheel 0,0 240" }));
    port::InputFeedFocus(false);
    // Giving the device up makes the fetch fail as not acquired instead of as lost, and without
    // the focus polling cannot get it back. The missing log line at the end tells the two cases
    // apart.
    AcquireInputDevice(m_mouse, false);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(m_mouse->m_nLastWheel, 240);
    EXPECT_EQ(m_mouse->m_nTotalWheel, 240);
    EXPECT_EQ(LogText().find("PMouse: Input lost"), std::string::npos);
}
