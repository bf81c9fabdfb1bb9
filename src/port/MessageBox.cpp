#include "port/MessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace port {

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int ShowMessageBox(const char* caption, const char* text)
{
    if (!caption)
        caption = "";
    if (!text)
        text = "";
    // Tests and CI run with a display at times (Xvfb) but nobody to press OK.
    const char* noViewer = std::getenv("KV_NO_VIEWER");
    bool headless = noViewer && *noViewer;
    if (!headless && HasDisplay()) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr) == 0)
            return MESSAGEBOX_OK;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return MESSAGEBOX_OK;
}

} // namespace port
