/*
 * Tests the stack of handlers that events fall through from the top down, and the one message
 * queue they share. Recorder writes the calls it overrides to g_aCalls, and its flags choose its
 * answers and whether an event stops there. Because all recorders write to the same list, a test
 * can compare the order of calls across several handlers. Tests push from the bottom up, then call
 * the top handler or DispatchMessages and compare the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ExpectFatal.h"
#include "ui/IHandler.h"

namespace {

std::vector<std::string> g_aCalls;

// A handler that records what reaches it and, when told, takes events
// instead of passing them on.
class Recorder : public IHandler
{
public:
    explicit Recorder(const char* name)
        : m_sName(name)
    {
    }
    ~Recorder() override = default;

    bool DoInitialize() override
    {
        g_aCalls.push_back(m_sName + ".init");
        return m_bInitOk;
    }
    bool DoCreateInterface() override
    {
        g_aCalls.push_back(m_sName + ".create");
        return m_bCreateOk;
    }
    void DoDestroyInterface() override { g_aCalls.push_back(m_sName + ".destroy"); }
    bool DoQueryQuit() override
    {
        g_aCalls.push_back(m_sName + ".query");
        // Without m_bTakeQuery the base passes the question to the handler below, whose answer
        // comes back unchanged.
        return m_bTakeQuery ? m_bQuitAnswer : IHandler::DoQueryQuit();
    }
    void DoUpdate() override
    {
        g_aCalls.push_back(m_sName + ".update");
        IHandler::DoUpdate();
    }
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        g_aCalls.push_back(m_sName + ".msg " + std::to_string(id) + " " + std::to_string(param) + " "
            + std::to_string(extra) + " from " + std::to_string(source));
        // The line is logged before the callback runs, so what the callback causes, such as a
        // destroy, stands after it in the list. A callback that closes the handler goes with
        // m_bTakeMessages, since a handler off the stack has none below to pass the message to.
        if (m_pOnMessage)
            m_pOnMessage(this, id);
        if (!m_bTakeMessages)
            IHandler::DoMessage(source, id, param, extra);
    }
    void DoReleaseMessage(int32_t id, intptr_t param) override
    {
        g_aCalls.push_back(m_sName + ".release " + std::to_string(id) + " " + std::to_string(param));
    }

    std::string m_sName;
    bool m_bInitOk = true;
    bool m_bCreateOk = true;
    bool m_bTakeQuery = false;
    bool m_bQuitAnswer = true;
    bool m_bTakeMessages = false;
    // A plain function pointer takes only lambdas without captures, so the handler comes in as
    // self.
    void (*m_pOnMessage)(Recorder* self, int32_t id) = nullptr;
};

class HandlerStack : public testing::Test
{
protected:
    void SetUp() override
    {
        g_pTopHandler = nullptr;
        g_aCalls.clear();
    }
    void TearDown() override { g_pTopHandler = nullptr; }
};

// The stack from the top down.
std::vector<IHandler*> Stack()
{
    std::vector<IHandler*> out;
    // Only the downward links are walked here, so tests check GetAbove separately.
    for (IHandler* h = g_pTopHandler; h != nullptr; h = h->GetBelow())
        out.push_back(h);
    return out;
}

} // namespace

TEST_F(HandlerStack, PushPutsOnTopAndUnlinkRestoresTheOneBelow)
{
    Recorder bottom("bottom"), app("app"), screen("screen");
    bottom.Push(false);
    app.Push(false);
    screen.Push(false);
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &screen, &app, &bottom }));
    EXPECT_EQ(app.GetAbove(), &screen);

    // Pushing a handler from the middle moves it to the top.
    app.Push(false);
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &app, &screen, &bottom }));
    EXPECT_EQ(screen.GetAbove(), &app);
    EXPECT_EQ(bottom.GetAbove(), &screen);

    // Pushing the top changes nothing.
    app.Push(true);
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &app, &screen, &bottom }));

    app.Unlink();
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &screen, &bottom }));
    EXPECT_EQ(app.GetBelow(), nullptr);
    EXPECT_EQ(app.GetAbove(), nullptr);
    screen.Unlink();
    EXPECT_EQ(g_pTopHandler, &bottom);
}

TEST_F(HandlerStack, DestroyedHandlerLeavesTheStack)
{
    Recorder bottom("bottom");
    bottom.Push(false);
    {
        // The inner block ends this handler's life while bottom lives on. Its destructor has to
        // unlink it, or g_pTopHandler would point at a dead object.
        Recorder dialog("dialog");
        dialog.Push(false);
        EXPECT_EQ(g_pTopHandler, &dialog);
    }
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &bottom }));
}

TEST_F(HandlerStack, CreateInitialisesAndUnlinksOnFailure)
{
    Recorder bottom("bottom"), owner("owner");
    bottom.Push(false);

    Recorder good("good");
    EXPECT_TRUE(good.Create(&owner));
    EXPECT_EQ(good.GetOwner(), &owner);
    EXPECT_EQ(g_pTopHandler, &good);

    Recorder noInit("noInit");
    // A failed step stops Create at once: noInit never reaches its create call, and both failures
    // leave good on top.
    noInit.m_bInitOk = false;
    EXPECT_FALSE(noInit.Create(nullptr));
    Recorder noCreate("noCreate");
    noCreate.m_bCreateOk = false;
    EXPECT_FALSE(noCreate.Create(nullptr));
    EXPECT_EQ(Stack(), (std::vector<IHandler*> { &good, &bottom }));
    // Nothing is destroyed by a failed Create; the interface is only made
    // after a successful initialisation.
    EXPECT_EQ(g_aCalls,
        (std::vector<std::string> {
            "good.init", "good.create", "noInit.init", "noCreate.init", "noCreate.create" }));

    g_aCalls.clear();
    good.Close();
    EXPECT_EQ(g_pTopHandler, &bottom);
    EXPECT_EQ(g_aCalls, (std::vector<std::string> { "good.destroy" }));
}

TEST_F(HandlerStack, UnhandledEventsFallThroughToTheBottomDefaults)
{
    IHandler bottom;
    Recorder top("top");
    bottom.Push(false);
    top.Push(false);
    EXPECT_TRUE(top.DoQueryQuit());
    // Recorder does not override the key and overlay handlers, so these two calls reach the bottom
    // without a line in the list.
    EXPECT_FALSE(top.DoKeyDown(15, false, false));
    UPoint pt { 1, 2 };
    EXPECT_FALSE(top.DoOverlayMove(nullptr, pt, true, false, false));
    top.DoUpdate();
    EXPECT_EQ(g_aCalls, (std::vector<std::string> { "top.query", "top.update" }));

    // A handler below that refuses decides the answer.
    Recorder refusing("refusing");
    refusing.m_bTakeQuery = true;
    refusing.m_bQuitAnswer = false;
    refusing.Push(false);
    // Pushing top again puts it above refusing, so the question passes top, stops at refusing and
    // never reaches bottom.
    top.Push(false);
    EXPECT_FALSE(top.DoQueryQuit());
}

TEST_F(HandlerStack, MessageExtraIsNotHandedBelow)
{
    Recorder bottom("bottom"), top("top");
    bottom.Push(false);
    top.Push(false);
    top.DoMessage(7, 1002002, 42, 99);
    EXPECT_EQ(g_aCalls,
        (std::vector<std::string> { "top.msg 1002002 42 99 from 7", "bottom.msg 1002002 42 0 from 7" }));
}

TEST_F(HandlerStack, PostedMessagesGoToTheTopInOrderAndThenAreReleased)
{
    Recorder bottom("bottom"), top("top");
    bottom.Push(false);
    top.Push(false);
    top.m_bTakeMessages = true;
    // A message posted while one is delivered goes out in the same pass,
    // after the ones already waiting.
    top.m_pOnMessage = [](Recorder* self, int32_t id) {
        // The test on id keeps the new message from posting another in its turn, which would never
        // let the queue run empty.
        if (id == 1)
            self->PostMessage(5, 3, 30);
    };
    // Posted through bottom, yet delivered to top: the handler used for posting does not choose
    // the receiver.
    bottom.PostMessage(11, 1, 10);
    bottom.PostMessage(12, 2, 20);
    EXPECT_EQ(IHandler::GetMessageCount(), 2);
    EXPECT_TRUE(g_aCalls.empty()); // posting calls nobody
    IHandler::DispatchMessages();
    // Each release follows its own message directly, before the next delivery. Bottom gets nothing
    // because top takes the messages.
    EXPECT_EQ(g_aCalls,
        (std::vector<std::string> { "top.msg 1 10 0 from 11", "top.release 1 10", "top.msg 2 20 0 from 12",
            "top.release 2 20", "top.msg 3 30 0 from 5", "top.release 3 30" }));
    EXPECT_EQ(IHandler::GetMessageCount(), 0);
}

TEST_F(HandlerStack, ReleaseGoesToTheHandlerOnTopAfterDelivery)
{
    Recorder bottom("bottom"), dialog("dialog");
    bottom.Push(false);
    bottom.m_bTakeMessages = true;
    dialog.Push(false);
    dialog.m_bTakeMessages = true;
    // The dialog closes itself while it handles the message.
    dialog.m_pOnMessage = [](Recorder* self, int32_t) { self->Close(); };
    dialog.PostMessage(0, 60000, 1);
    IHandler::DispatchMessages();
    // The dialog is off the stack when the release is sent, so bottom gets the release of a
    // message it never saw.
    EXPECT_EQ(g_aCalls,
        (std::vector<std::string> {
            "dialog.msg 60000 1 0 from 0", "dialog.destroy", "bottom.release 60000 1" }));
}

TEST_F(HandlerStack, TheQueueHoldsOneFramesMessagesAndNoMore)
{
    Recorder top("top");
    top.Push(false);
    top.m_bTakeMessages = true;
    for (int i = 0; i < HANDLER_MSG_CNT; ++i)
        top.PostMessage(0, i, i);
    EXPECT_EQ(IHandler::GetMessageCount(), HANDLER_MSG_CNT);
    // With the queue full, one more post is fatal; it is not dropped and overwrites nothing.
    EXPECT_FATAL(top.PostMessage(0, 128, 0), "nMessageCnt >= HANDLER_MSG_CNT");
    IHandler::DispatchMessages();
    // Each message gives two lines, its delivery and its release: 128 messages make 256, the last
    // with id 127.
    EXPECT_EQ(g_aCalls.size(), 2u * HANDLER_MSG_CNT);
    EXPECT_EQ(g_aCalls.back(), "top.release 127 127");
}
