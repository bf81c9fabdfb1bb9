#pragma once

#include <cstdint>

#include "charts/CChartWindow.h"

class CMapControl;

// The chart window of the front end's bases map: the sea chart's window with
// its frame one pass higher, over the screen's own overlays, and the map's
// display mode put back to the one the front end keeps.
class CShellChartWindow : public CChartWindow
{
public:
    static constexpr int32_t SHELL_FRAME_PASS = 5;
    static constexpr int32_t DISPLAY_MODE_START = 2;

    explicit CShellChartWindow(CMapControl* map);

    bool DoCreateInterface() override;

    CMapControl* GetMapControl() const { return m_pMapControl; }

    // The display mode the bases map is given when the window opens.
    static int32_t GetDisplayMode() { return c_nDisplayMode; }
    static void SetDisplayMode(int32_t mode) { c_nDisplayMode = mode; }
    // Back to the start: grid squares shown, the window where its layout
    // puts it (a new shell session, tests).
    static void ResetStatics();

    static int32_t c_nDisplayMode;
    static UPoint c_ptShellPosition;

private:
    CMapControl* m_pMapControl = nullptr;
};
