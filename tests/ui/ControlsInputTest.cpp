// ctest-labels: display
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BNullEngine.h"
#include "support/LogReset.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IDropMenu.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"

namespace {

// A list of five rows of 20 pixels from (100, 100), an empty edit box, and
// a drop menu whose rows of 16 pixels hang under its title at (400, 100).
const char* const c_sLayout = R"([CONTROL]
Type=LISTBOX
Bounds=100,100,300,202
ItemHeight=20
SelectStyle=Fill
ID=3
[CONTROL]
Type=EDITBOX
Bounds=100,300,300,320
ID=4
[CONTROL]
Type=DROPMENU
Image=Parts
ID=6
Location=400,100
Width=120
ButtonUV=0,0,64,40
ItemUV=0,40,64,72
Entry1=North
Entry2=South
Entry3=East
)";

constexpr int32_t EDIT_ENTER = 1000000;

// The application: its one screen is the dialog; the steps of a user go
// into SDL's queue one at a time, each once the one before has shown its
// effect; Enter in the edit box ends the program.
class ControlsGame : public PGame
{
public:
    bool InitDisplay() override
    {
        if (!port::CreateMainWindow("Sim", 800, 600, false))
            return false;
        g_pEngine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
        return true;
    }
    bool DoCreateInterface() override
    {
        g_pathHome = m_pHome->Path();
        ICmpsitr::EnableCursor(true);
        m_pDialog = new IDialog("Controls.dsf");
        if (!m_pDialog->Create(this))
            return false;
        UStringList rows;
        for (const char* row : { "Prien", "Kretschmer", "Schepke", "Schultze", "Hardegen" })
            rows.Add(row);
        List()->SetColumn(rows, 0);
        return true;
    }
    void DoTerminate() override
    {
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            delete m_pDialog;
            m_pDialog = nullptr;
        }
    }
    void DoMessage(intptr_t, int32_t id, intptr_t, intptr_t) override
    {
        if (id == EDIT_ENTER) {
            m_bEntered = true;
            port::PostQuitMessage(0);
        }
    }
    void DoDeactivate() override { m_bFocusLost = true; }
    IListBox* List() const { return dynamic_cast<IListBox*>(m_pDialog->FindControl(3)); }
    IEdCntr* Box() const { return dynamic_cast<IEdCntr*>(m_pDialog->FindControl(4)); }
    IDropMenu* Drop() const { return dynamic_cast<IDropMenu*>(m_pDialog->FindControl(6)); }
    bool Done(int step) const
    {
        switch (step) {
        case 0:
            return List()->GetState() == 3;
        case 1:
            return Box()->HasFocus();
        case 2:
            return std::string(Box()->GetText()) == "u47";
        case 3:
            return Drop()->GetValue() == 2 && !Drop()->IsOpen();
        default:
            return false;
        }
    }
    void Click(int32_t x, int32_t y)
    {
        port::InputPushSdlMouseMotion(x, y, 1, 1);
        port::InputPushSdlMouseButton(0, true, x, y);
        port::InputPushSdlMouseButton(0, false, x, y);
    }
    void Key(const char* name)
    {
        port::InputPushSdlKey(name, true);
        port::InputPushSdlKey(name, false);
    }
    // The display tests share one X server and another test's window may
    // take the focus (and with it the input in flight): the program gets it
    // back, as a click on it would, and the step is given again.
    void Idle() override
    {
        if (++m_nPasses > 20000000)
            HandleClose();
        if (m_bFocusLost) {
            m_bFocusLost = false;
            port::InputFeedFocus(true);
            port::WindowMessage message;
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
            m_nGivenAt = 0;
        }
        if (!IsActive() || m_pDialog == nullptr)
            return;
        if (m_nStep < 4 && Done(m_nStep)) {
            ++m_nStep;
            m_nGivenAt = 0;
        }
        const uint32_t now = g_pClock->GetElapsed();
        if (m_nGivenAt != 0 && now - m_nGivenAt < 400)
            return;
        m_nGivenAt = now != 0 ? now : 1;
        switch (m_nStep) {
        case 0: // the fourth row of the list
            Click(150, 171);
            break;
        case 1: // into the edit box
            Click(150, 310);
            break;
        case 2: // type u47 (no shift held)
            Box()->SetText("");
            Key("U");
            Key("4");
            Key("7");
            break;
        case 3: // open the drop menu, let go on its third row
            port::InputPushSdlMouseMotion(450, 105, 1, 1);
            port::InputPushSdlMouseButton(0, true, 450, 105);
            port::InputPushSdlMouseMotion(450, 160, 0, 55);
            port::InputPushSdlMouseButton(0, false, 450, 160);
            break;
        default: // back in the edit box, Enter ends it all
            Click(150, 310);
            Key("Return");
            break;
        }
    }

    kvtest::ScratchFolder* m_pHome = nullptr;
    IDialog* m_pDialog = nullptr;
    int m_nStep = 0;
    uint32_t m_nGivenAt = 0;
    bool m_bFocusLost = false;
    bool m_bEntered = false;
    int m_nPasses = 0;
};

class ControlsByHand : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        m_home.Write("DSF/800/Controls.dsf", c_sLayout);
        m_home.Write("Art/Parts.tga", kvtest::Targa(64, 80, 32, true, [](int, int, int) { return 255; }));
        g_pConfig = new PConfig("KelvaneII");
        m_pGame = new ControlsGame;
        m_pGame->m_pHome = &m_home;
        g_pGame = m_pGame;
    }
    void TearDown() override
    {
        delete m_pGame;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        ICmpsitr::EnableCursor(false);
        ResetLog();
    }

    kvtest::ScratchFolder m_home;
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    ControlsGame* m_pGame = nullptr;
};

} // namespace

// Clicks, typing and Enter, given as the desktop gives them, run through the
// real main loop into a list, an edit box and a drop menu.
TEST_F(ControlsByHand, ClicksTypingAndEnterReachTheControls)
{
    ASSERT_TRUE(m_pGame->Initialize());
    ASSERT_NE(m_pGame->m_pDialog, nullptr);
    port::WindowMessage message;
    while (port::PeekWindowMessage(message))
        WndProc(message);
    port::InputFeedFocus(true);
    if (!m_pGame->IsActive()) {
        message.kind = port::WindowMessageKind::Activate;
        WndProc(message);
    }
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_TRUE(m_pGame->m_bEntered);
    EXPECT_EQ(m_pGame->List()->GetState(), 3);
    EXPECT_STREQ(m_pGame->Box()->GetText(), "u47");
    EXPECT_EQ(m_pGame->Drop()->GetValue(), 2);
    EXPECT_STREQ(m_pGame->Drop()->GetTitleText()->GetText(), "East");
    m_pGame->Terminate();
}
