#pragma once

#include <cstdint>
#include <vector>

#include "port/DesktopModes.h"

// The screen sizes the game's screens are made for. Every dialog layout of
// both programs comes at these sizes (the layout folders DSF/800 and
// DSF/1024); the display draws at one of them whatever the window or the
// display mode, and a window of another size shows that frame scaled to fit.
struct PLayoutSize
{
    int32_t width;
    int32_t height;
};

// Smallest first.
constexpr PLayoutSize LAYOUT_SIZES[] = { { 800, 600 }, { 1024, 768 } };
constexpr int32_t LAYOUT_SIZE_CNT = static_cast<int32_t>(sizeof(LAYOUT_SIZES) / sizeof(LAYOUT_SIZES[0]));

// Whether the game has screens made for a display of exactly this size.
bool HasLayouts(int32_t width, int32_t height);

// The screen size a window or display mode of width x height shows: the
// largest layout size that fits inside it, else the smallest.
PLayoutSize LayoutSizeFor(int32_t width, int32_t height);

// The display-mode table the installation writes and the mode it picks.
// The table holds the layout sizes the desktop can show (no larger than its
// current mode), each at the desktop's depth and at any other depth the
// display lists at that size or larger, sorted by width, height and depth;
// the pick is the largest size at the desktop's depth. A desktop smaller
// than every layout size gets the smallest one. Without a display (desktop
// null) every layout size at 32 bits, and 1024 x 768 x 32.
struct PModeTable
{
    std::vector<port::DesktopMode> modes;
    port::DesktopMode chosen = { 0, 0, 0 };
};
PModeTable LayoutModeTable(
    const port::DesktopMode* desktop, const std::vector<port::DesktopMode>& displayModes);

// The display start both programs share: the main window at the configured
// mode (kept within the desktop), the render engine at the mode's layout
// size (LayoutSizeFor), logged when the two differ. The result is
// InitD3DEngine's: 0 when the engine runs.
int StartLayoutDisplay(int32_t width, int32_t height, int32_t depth);
