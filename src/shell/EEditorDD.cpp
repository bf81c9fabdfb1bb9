#include "shell/EEditorDD.h"

#include "engine/PConfig.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "render/BEngineStartup.h"

namespace {
constexpr uint32_t KEY_ESCAPE = 1;
}

EEditorDD::EEditorDD() = default;

EEditorDD::~EEditorDD() = default;

bool EEditorDD::InitDisplay()
{
    // Without a display the window cannot open: the render start tells the
    // player so (the null device runs without one).
    port::CreateMainWindow(g_sExeName, m_nScreenWidth, m_nScreenHeight, false);
    const int32_t depth = g_pConfig != nullptr ? g_pConfig->m_nDDrawDepth : 0;
    return InitD3DEngine(true, m_nScreenWidth, m_nScreenHeight, depth, false) == 0 && g_pEngine != nullptr;
}

bool EEditorDD::DoQueryQuit()
{
    return true;
}

void EEditorDD::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESCAPE) {
        RequestQuit();
        return;
    }
    IHandler::DoKeyUp(key, shift, ctrl);
}

// The front end has nothing to save when its window closes, no per-pass work
// outside its screens and no network session.
void EEditorDD::OnClose() { }

bool EEditorDD::InitNetwork()
{
    return true;
}

void EEditorDD::Idle() { }
