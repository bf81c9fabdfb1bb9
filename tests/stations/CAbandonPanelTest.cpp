// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/UProfile.h"
#include "sim/boat/CSubControl.h"
#include "stations/CAbandonPanel.h"
#include "support/LookoutFixture.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"
#include "ui/ITextButton.h"
#include "world/SObject.h"

namespace {

// Worked from the table: a surfaced boat is ordered to 80, or to its dive depth if that is less,
// as with 60. Submerged, the orders are steps of 50, but a step only 4 deeper is passed over: from
// 46 the order is 100, not 50, and from 146 it is 200. The dive depth caps the result, so 199
// still gives 200.
TEST(AbandonPanelDive, TheDiveButtonOrdersTheShallowestSafeStepOfTheDiveDepth)
{
    struct Case
    {
        bool surfaced;
        float depth, diveDepth, expected;
    } const cases[] = {
        { true, 0.0f, 200.0f, 80.0f },
        { true, 0.0f, 60.0f, 60.0f },
        { false, 10.0f, 200.0f, 50.0f },
        { false, 46.0f, 200.0f, 100.0f },
        { false, 96.0f, 200.0f, 150.0f },
        { false, 146.0f, 200.0f, 200.0f },
        { false, 199.0f, 200.0f, 200.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CAbandonPanel::DiveOrder(c.surfaced, c.depth, c.diveDepth), c.expected)
            << c.surfaced << " " << c.depth;
}

class AbandonPanelTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        m_pPanel = new CAbandonPanel;
        ASSERT_TRUE(m_pPanel->Create(nullptr));
    }
    void TearDown() override
    {
        // Messages still queued are delivered while the panel exists; deleting it first could
        // leave them to arrive after it is gone.
        IHandler::DispatchMessages();
        m_pPanel->Close();
        delete m_pPanel;
        LookoutFixture::TearDown();
    }
    // The confirmation dialogs on the handler stack.
    int32_t Confirmations() const
    {
        int32_t n = 0;
        // Walks from the top handler downwards. Handlers that are not dialogs fail the cast and
        // are passed over, and the name tells this confirmation from other dialogs.
        for (IHandler* h = g_pTopHandler; h != nullptr; h = h->GetBelow())
            if (auto* dialog = dynamic_cast<IDialog*>(h))
                n += std::strcmp(dialog->GetName(), "Abandon.dsf") == 0 ? 1 : 0;
        return n;
    }
    // The dialog's answer as its button hands it down.
    void Answer(const char* text)
    {
        // The text travels as a pointer in an integer parameter, so it gets a heap copy that
        // outlives this call. The message goes to whichever handler is on top at that moment, so
        // the confirmation gets it only while it is topmost.
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        g_pTopHandler->PostMessage(0, HANDLER_MSG_ACTION, reinterpret_cast<intptr_t>(copy));
        IHandler::DispatchMessages();
    }
    // Counts what reached the fixture's m_below. Posted messages show up only after a dispatch, so
    // callers dispatch first.
    size_t Abandoned() { return m_below.m_messages[SUB_MSG_ABANDON_SHIP].size(); }
    CAbandonPanel* m_pPanel = nullptr;
};

TEST_F(AbandonPanelTest, PressingAbandonTwiceLeavesOneConfirmationAndItsAnswerAbandonsShip)
{
    m_pPanel->DoControlActuate(CAbandonPanel::ID_ABANDON);
    // The second press comes while the first confirmation is still open, and must not stack
    // another on it.
    m_pPanel->DoControlActuate(CAbandonPanel::ID_ABANDON);
    EXPECT_EQ(Confirmations(), 1);
    ASSERT_NE(m_pPanel->m_pConfirm, nullptr);
    EXPECT_EQ(g_pTopHandler, m_pPanel->m_pConfirm) << "above the panel";

    Answer("CancelAbandon");
    EXPECT_EQ(Confirmations(), 0);
    EXPECT_EQ(m_pPanel->m_pConfirm, nullptr);
    // Answer has already dispatched once. This further round delivers anything posted in reply, so
    // a wrongly sent abandon message would be counted on the next line.
    IHandler::DispatchMessages();
    EXPECT_EQ(Abandoned(), 0u);

    m_pPanel->DoControlActuate(CAbandonPanel::ID_ABANDON);
    Answer("ProceedAbandon");
    EXPECT_EQ(Confirmations(), 0);
    IHandler::DispatchMessages();
    EXPECT_EQ(Abandoned(), 1u) << "the boat control ends the patrol";
}

TEST_F(AbandonPanelTest, AStationChangeTakesTheConfirmationAwaySoNoLateAnswerAbandons)
{
    m_pPanel->DoControlActuate(CAbandonPanel::ID_ABANDON);
    ASSERT_EQ(Confirmations(), 1);
    // Calls the handler directly instead of posting, so the confirmation must be gone by the next
    // line without a dispatch.
    g_pTopHandler->DoMessage(0, 1003, 9, 0);
    EXPECT_EQ(Confirmations(), 0);
    EXPECT_EQ(m_pPanel->m_pConfirm, nullptr);
    // With the confirmation gone this answer lands on the handler now on top, and must not be
    // taken as an order to abandon.
    Answer("ProceedAbandon");
    IHandler::DispatchMessages();
    EXPECT_EQ(Abandoned(), 0u);
}

TEST_F(AbandonPanelTest, TheOrdersAreOfferedByWhereTheBoatIsAndTheTogglesReadAsTheirState)
{
    IControl* quiet = m_pPanel->FindControl(CAbandonPanel::ID_QUIET_RUNNING);
    IControl* lights = m_pPanel->FindControl(CAbandonPanel::ID_NIGHT_LIGHTING);
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(lights, nullptr);
    SObject* body = m_pPlayer->GetPhysicsObject();
    struct Case
    {
        bool surfaced;
        int32_t id;
        bool enabled;
    } const cases[] = {
        { true, CAbandonPanel::ID_EMERGENCY_SURFACE, false },
        { true, CAbandonPanel::ID_QUIET_RUNNING, false },
        { true, CAbandonPanel::ID_MACHINE_GUNS, true },
        { true, CAbandonPanel::ID_SURFACE, false },
        { false, CAbandonPanel::ID_QUIET_RUNNING, true },
        { false, CAbandonPanel::ID_SURFACE, true },
        { false, CAbandonPanel::ID_MACHINE_GUNS, false },
        { false, CAbandonPanel::ID_ABANDON, false },
        { false, CAbandonPanel::ID_NIGHT_LIGHTING, true },
        { false, CAbandonPanel::ID_END_MISSION, true },
    };
    for (const Case& c : cases) {
        // Each case sets or clears the flag itself, so the rows don't depend on one another's
        // order. DoUpdate has to run after the change and before the enabled state is read.
        if (c.surfaced)
            body->SetFlags(OBJ_FLAG_SURFACED);
        else
            body->ClearFlags(OBJ_FLAG_SURFACED);
        m_pPanel->DoUpdate();
        IControl* control = m_pPanel->FindControl(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->IsEnabled(), c.enabled) << c.id << (c.surfaced ? " surfaced" : " submerged");
    }
    EXPECT_NE(quiet, nullptr);

    // The toggles read as the state they are in, and follow the boat.
    auto textOf = [this](int32_t id) {
        // The buffer starts empty, so a missing control or one that is not a text button gives an
        // empty string and a failed comparison instead of a read of unset memory.
        char text[PROFILE_VALUE_LENGTH] = "";
        if (auto* button = dynamic_cast<ITextButton*>(m_pPanel->FindControl(id)))
            button->GetText(text);
        return std::string(text);
    };
    // The button toggles, so the night state is set to off first to make the press turn it on.
    g_pSubControl->SetNight(false);
    m_pPanel->DoControlActuate(CAbandonPanel::ID_NIGHT_LIGHTING);
    EXPECT_TRUE(g_pSubControl->IsNight());
    EXPECT_EQ(textOf(CAbandonPanel::ID_NIGHT_LIGHTING), "Lights: on");
    // Changed on the boat, not through the button: the panel's text can follow only once the
    // queued message has been dispatched.
    g_pSubControl->SetNight(false);
    IHandler::DispatchMessages();
    EXPECT_EQ(textOf(CAbandonPanel::ID_NIGHT_LIGHTING), "Lights: off") << "message 3319";
    m_pPanel->DoControlActuate(CAbandonPanel::ID_QUIET_RUNNING);
    EXPECT_EQ(textOf(CAbandonPanel::ID_QUIET_RUNNING), "Silent: on");
    g_pSubControl->SetQuietRunning(false);
    // Here the notice is handed straight to the panel, which must then read the quiet running
    // state again from the boat.
    m_pPanel->DoMessage(0, 2013, 0, 0);
    EXPECT_EQ(textOf(CAbandonPanel::ID_QUIET_RUNNING), "Silent: off");
    m_pPanel->DoControlActuate(CAbandonPanel::ID_END_MISSION);
    IHandler::DispatchMessages();
    ASSERT_EQ(m_below.m_messages[2003].size(), 1u);
    // The first entry recorded for the end mission message is expected to be 1.
    EXPECT_EQ(m_below.m_messages[2003][0], 1);
}

} // namespace
