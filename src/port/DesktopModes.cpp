/*
 * Asks SDL for the modes and the usable area of display 0. Both queries first check HasDisplay,
 * start SDL's video subsystem only if it is not running, and stop it again only if they started
 * it, so a program already using video keeps it. Results are written on success alone.
 */
#include "port/DesktopModes.h"

#include <SDL.h>
#include <algorithm>
#include <tuple>

#include "port/MessageBox.h"

namespace port {

namespace {

bool Before(const DesktopMode& a, const DesktopMode& b)
{
    return std::make_tuple(a.width, a.height, a.depth) < std::make_tuple(b.width, b.height, b.depth);
}

int32_t DepthOf(uint32_t format)
{
    int bits = SDL_BITSPERPIXEL(format);
    // The desktop's 24-bit formats are 32-bit pixels in memory.
    return bits == 24 ? 32 : bits;
}

} // namespace

bool QueryDesktopModes(DesktopMode& current, std::vector<DesktopMode>& modes)
{
    if (!HasDisplay())
        return false;
    bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    bool ok = false;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        current = DesktopMode { desktop.w, desktop.h, DepthOf(desktop.format) };
        std::vector<DesktopMode> found;
        int count = SDL_GetNumDisplayModes(0);
        // A count below zero, SDL's error, skips the loop.
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                found.push_back(DesktopMode { mode.w, mode.h, DepthOf(mode.format) });
        }
        // The desktop's own mode joins the list even when the display does not report it; sorting
        // then puts equals side by side, which std::unique needs.
        found.push_back(current);
        std::sort(found.begin(), found.end(), Before);
        found.erase(
            std::unique(found.begin(), found.end(),
                [](const DesktopMode& a, const DesktopMode& b) { return !Before(a, b) && !Before(b, a); }),
            found.end());
        modes = found;
        ok = true;
    }
    if (!started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

bool QueryDesktopArea(int32_t& width, int32_t& height)
{
    if (!HasDisplay())
        return false;
    bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_Rect area;
    // An empty area counts as a failure, so width and height are never set to zero or less.
    const bool ok = SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0;
    if (ok) {
        width = area.w;
        height = area.h;
    }
    if (!started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

} // namespace port
