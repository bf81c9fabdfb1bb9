/*
 * Puts a message or a yes/no question before the user, in an SDL box when a display is there,
 * otherwise through the standard streams. Both entry points replace null texts first and read the
 * environment afresh at each call. A box that SDL fails to show falls through to the stream path
 * instead of ending the call.
 */
#include "port/MessageBox.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace port {

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent. Only the variables are read; no
    // connection is tried.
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

Answer AskYesNo(const char* caption, const char* text)
{
    if (!caption)
        caption = "";
    if (!text)
        text = "";
    const char* noViewer = std::getenv("KV_NO_VIEWER");
    if (noViewer && *noViewer)
        return Answer::NobodyToAsk;
    if (HasDisplay()) {
        const SDL_MessageBoxButtonData buttons[] = {
            { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No" },
            { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes" },
        };
        SDL_MessageBoxData box = {};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.title = caption;
        box.message = text;
        box.numbuttons = 2;
        box.buttons = buttons;
        int pressed = -1;
        // SDL hands back the button's id, so any value but 1, such as the -1 set above, counts as
        // No.
        if (SDL_ShowMessageBox(&box, &pressed) == 0)
            return pressed == 1 ? Answer::Yes : Answer::No;
    }
    if (::isatty(STDIN_FILENO)) {
        std::fprintf(stdout, "%s\n%s [Y/n] ", caption, text);
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof(line), stdin))
            return Answer::No;
        // Only the first character decides: an empty line is Yes, as the capital Y in the prompt
        // promises.
        return (line[0] == 'n' || line[0] == 'N') ? Answer::No : Answer::Yes;
    }
    return Answer::NobodyToAsk;
}

} // namespace port
