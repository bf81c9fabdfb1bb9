#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiScene.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IDialogState.h"

namespace kvtest {

// A whole-screen dialog that writes down, in order, what reaches it: control
// reports ("state 7 2", "actuate 7", "change 7", "focus 7"), menu
// notifications ("menu open 3", "menu select 3 1", "menu close 3") and posted
// messages ("message 1000000 2").
class ReportingDialog : public IDialog
{
public:
    explicit ReportingDialog(const char* name)
        : IDialog(name)
    {
    }
    void Say(const std::string& what) { m_aReports.push_back(what); }
    void DoControlState(int32_t id, int32_t state) override
    {
        Say("state " + std::to_string(id) + " " + std::to_string(state));
    }
    void DoControlActuate(int32_t id) override
    {
        Say("actuate " + std::to_string(id));
        if (m_onActuate)
            m_onActuate(id);
        IDialog::DoControlActuate(id);
    }
    void DoControlChange(int32_t id) override { Say("change " + std::to_string(id)); }
    void DoControlFocus(int32_t id) override { Say("focus " + std::to_string(id)); }
    void DoMenuOpen(int32_t menu) override { Say("menu open " + std::to_string(menu)); }
    void DoMenuSelect(int32_t menu, int32_t item) override
    {
        Say("menu select " + std::to_string(menu) + " " + std::to_string(item));
    }
    void DoMenuClose(int32_t menu) override { Say("menu close " + std::to_string(menu)); }
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        if (id != HANDLER_MSG_ACTION)
            Say("message " + std::to_string(id) + " " + std::to_string(param));
        else
            Say(std::string("action ") + reinterpret_cast<const char*>(param));
        IDialog::DoMessage(source, id, param, extra);
    }
    // The reports since the last call, which start afresh.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(m_aReports);
        return out;
    }

    std::vector<std::string> m_aReports;
    // Called with each actuation, while it is delivered.
    std::function<void(int32_t)> m_onActuate;
};

// One test's screen: the null engine of UiScene (800 x 600, glyphs 8 x 10),
// a scratch home with DSF/800 and Art (a 64 x 64 image "Parts"), and the
// user's mouse and keys given where the platform layer hands them in.
class ControlDialogTest : public testing::Test
{
protected:
    ControlDialogTest()
    {
        m_savedHome = g_pathHome;
        m_savedCurrent = g_pathCurrent;
        g_pathHome = m_home.Path();
        g_pDialogState = &m_state;
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        m_home.Write("Art/Parts.tga",
            Targa(64, 64, 32, true, [](int x, int y, int b) { return b == 3 ? 255 : (x * 4 + y) & 255; }));
        ICmpsitr::EnableCursor(true);
    }
    ~ControlDialogTest() override
    {
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            IHandler::DispatchMessages();
        }
        m_pDialog.reset();
        ICmpsitr::EnableCursor(false);
        g_pDialogState = nullptr;
        g_pathHome = m_savedHome;
        g_pathCurrent = m_savedCurrent;
    }

    // Writes the layout and opens it as the top dialog.
    ReportingDialog& Open(const std::string& layout)
    {
        m_home.Write("DSF/800/Test.dsf", layout);
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            IHandler::DispatchMessages();
        }
        m_pDialog = std::make_unique<ReportingDialog>("Test.dsf");
        EXPECT_TRUE(m_pDialog->Create(nullptr));
        m_pDialog->Take();
        return *m_pDialog;
    }

    template <typename T> T* Control(int32_t id)
    {
        T* control = dynamic_cast<T*>(m_pDialog->FindControl(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    void MoveTo(int32_t x, int32_t y) { ICmpsitr::MoveCursor(UPoint { x, y }, false, false); }
    void Press(int32_t x, int32_t y)
    {
        MoveTo(x, y);
        g_pTopHandler->DoMouseDown(UPoint { x, y }, 0, false, false);
    }
    void Release(int32_t x, int32_t y)
    {
        MoveTo(x, y);
        g_pTopHandler->DoMouseUp(UPoint { x, y }, 0, false, false);
    }
    void Click(int32_t x, int32_t y)
    {
        Press(x, y);
        Release(x, y);
    }
    void Wheel(int32_t x, int32_t y, int32_t delta)
    {
        MoveTo(x, y);
        g_pTopHandler->DoMouseWheel(UPoint { x, y }, delta, false, false);
    }
    void Key(uint32_t key, bool shift = false, bool ctrl = false)
    {
        IHandler::RouteKeyDown(key, shift, ctrl);
        IHandler::RouteKeyUp(key, shift, ctrl);
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            IHandler::RouteChar(static_cast<unsigned char>(c), false, false);
    }
    // One frame: the posted messages, then the per-frame update.
    void Frame()
    {
        IHandler::DispatchMessages();
        g_pTopHandler->DoUpdate();
    }

    UiScene m_ui;
    ScratchFolder m_home;
    IDialogState m_state;
    std::unique_ptr<ReportingDialog> m_pDialog;
    PPath m_savedHome { PPath::EmptyTag {} };
    PPath m_savedCurrent { PPath::EmptyTag {} };
};

} // namespace kvtest
