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
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                found.push_back(DesktopMode { mode.w, mode.h, DepthOf(mode.format) });
        }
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

} // namespace port

namespace port {

void LimitDesktopModes(std::vector<DesktopMode>& modes, const DesktopMode& current, size_t max)
{
    if (modes.size() <= max)
        return;
    modes.erase(modes.begin(), modes.end() - static_cast<std::ptrdiff_t>(max));
    if (max == 0)
        return;
    const auto at = std::lower_bound(modes.begin(), modes.end(), current, Before);
    if (at != modes.end() && !Before(current, *at))
        return; // kept already
    modes.erase(modes.begin());
    modes.insert(std::lower_bound(modes.begin(), modes.end(), current, Before), current);
}

} // namespace port
