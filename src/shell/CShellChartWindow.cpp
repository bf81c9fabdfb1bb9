/*
 * Opens the chart window on a map and then gives that map the display mode kept in a static,
 * which, like the window position, outlasts each window until ResetStatics.
 */
#include "shell/CShellChartWindow.h"

#include "shell/CMapControl.h"

int32_t CShellChartWindow::c_nDisplayMode = CShellChartWindow::DISPLAY_MODE_START;
// The front end's window first opens where its layout puts it.
UPoint CShellChartWindow::c_ptShellPosition = { -1, -1 };

CShellChartWindow::CShellChartWindow(CMapControl* map)
    : CChartWindow(map, SHELL_FRAME_PASS, &c_ptShellPosition)
    , m_pMapControl(map)
{
}

bool CShellChartWindow::DoCreateInterface()
{
    const bool made = CChartWindow::DoCreateInterface();
    // The mode is applied even when the base reports failure.
    if (m_pMapControl != nullptr)
        m_pMapControl->SetDisplayMode(c_nDisplayMode);
    return made;
}

void CShellChartWindow::ResetStatics()
{
    c_nDisplayMode = DISPLAY_MODE_START;
    c_ptShellPosition = UPoint { -1, -1 };
}
