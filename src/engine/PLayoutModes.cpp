/*
 * Picks the layout size for a window or desktop, builds the table of display modes from it and
 * starts the display. LayoutSizeFor holds the rule that both LayoutModeTable and
 * StartLayoutDisplay follow. The code relies on LAYOUT_SIZES running from smallest to largest.
 */
#include "engine/PLayoutModes.h"

#include <algorithm>
#include <tuple>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "port/Window.h"
#include "render/BEngineStartup.h"

namespace {

// Both sides must fit: 1280 x 720 is too low for 1024 x 768 and so ends up with 800 x 600.
bool Fits(const PLayoutSize& size, int32_t width, int32_t height)
{
    return size.width <= width && size.height <= height;
}

bool Before(const port::DesktopMode& a, const port::DesktopMode& b)
{
    return std::make_tuple(a.width, a.height, a.depth) < std::make_tuple(b.width, b.height, b.depth);
}

// Equality comes from Before, so the entries std::unique merges are exactly those the sort places
// side by side.
bool Same(const port::DesktopMode& a, const port::DesktopMode& b)
{
    return !Before(a, b) && !Before(b, a);
}

} // namespace

bool HasLayouts(int32_t width, int32_t height)
{
    for (const PLayoutSize& size : LAYOUT_SIZES)
        if (size.width == width && size.height == height)
            return true;
    return false;
}

PLayoutSize LayoutSizeFor(int32_t width, int32_t height)
{
    // The smallest size stands when nothing fits, as for 640 x 480. In the loop the last fit wins,
    // which is the largest because of the order.
    PLayoutSize chosen = LAYOUT_SIZES[0];
    for (const PLayoutSize& size : LAYOUT_SIZES)
        if (Fits(size, width, height))
            chosen = size;
    return chosen;
}

PModeTable LayoutModeTable(
    const port::DesktopMode* desktop, const std::vector<port::DesktopMode>& displayModes)
{
    PModeTable table;
    if (desktop == nullptr || desktop->width <= 0 || desktop->height <= 0) {
        for (const PLayoutSize& size : LAYOUT_SIZES)
            table.modes.push_back(port::DesktopMode { size.width, size.height, 32 });
        table.chosen = port::DesktopMode { 1024, 768, 32 };
        return table;
    }
    // Any desktop depth other than 16 counts as 32, so 24 becomes 32.
    const int32_t depth = desktop->depth == 16 ? 16 : 32;
    const PLayoutSize largest = LayoutSizeFor(desktop->width, desktop->height);
    for (const PLayoutSize& size : LAYOUT_SIZES) {
        if (size.width > largest.width)
            break;
        // A desktop of 1280 x 1024 x 32 whose display also lists 1024 x 768 x 16 gets four
        // entries: both sizes, each at 16 and 32 bits.
        table.modes.push_back(port::DesktopMode { size.width, size.height, depth });
        // A full-screen mode at least this large at another depth can show it too.
        for (const port::DesktopMode& mode : displayModes)
            if ((mode.depth == 16 || mode.depth == 32) && mode.depth != depth
                && Fits(size, mode.width, mode.height))
                table.modes.push_back(port::DesktopMode { size.width, size.height, mode.depth });
    }
    // Several display modes can add the same entry. std::unique drops only neighbouring
    // duplicates, so the sort must come first.
    std::sort(table.modes.begin(), table.modes.end(), Before);
    table.modes.erase(std::unique(table.modes.begin(), table.modes.end(), Same), table.modes.end());
    // This mode is in the table, because the loop added the largest size at this depth.
    table.chosen = port::DesktopMode { largest.width, largest.height, depth };
    return table;
}

int StartLayoutDisplay(int32_t width, int32_t height, int32_t depth)
{
    const PLayoutSize frame = LayoutSizeFor(width, height);
    if (width != frame.width || height != frame.height)
        LogPrintf("The display mode %d x %d has no screens of its own: they are drawn at %d x %d and "
                  "shown scaled to the window\n",
            width, height, frame.width, frame.height);
    // A window larger than the desktop would hang off its edges; the frame
    // fits any window.
    int32_t windowWidth = width > 0 ? width : frame.width;
    int32_t windowHeight = height > 0 ? height : frame.height;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    if (port::QueryDesktopArea(areaWidth, areaHeight)
        && (windowWidth > areaWidth || windowHeight > areaHeight)) {
        // Each side is cut on its own and the frame keeps its size: 1024 x 768 on an area of 1000
        // x 700 opens at 1000 x 700 and still draws 1024 x 768.
        windowWidth = std::min(windowWidth, areaWidth);
        windowHeight = std::min(windowHeight, areaHeight);
        LogPrintf("The window is made %d x %d to fit on the desktop\n", windowWidth, windowHeight);
    }
    // Without a display the window cannot open: the render start tells the
    // player so (the null device runs without one).
    port::CreateMainWindow(g_sExeName, windowWidth, windowHeight, false);
    return InitD3DEngine(true, frame.width, frame.height, depth, false);
}
