#include "port/Window.h"

#include "port/Input.h"

#include <SDL.h>

#include <csignal>
#include <deque>
#include <mutex>

namespace port {

namespace {

SDL_Window* g_pWindow = nullptr;
bool g_bVideoStarted = false;
bool g_bActive = false;
int32_t g_nClientX = 0;
int32_t g_nClientY = 0;
int32_t g_nFrameWidth = 0; // 0: the frame is the window's own size
int32_t g_nFrameHeight = 0;
Uint32 g_uQuitEvent = 0; // registered event type carrying an exit value

// A termination signal caught and not yet handed on as a quit message, and
// whether one came at all.
volatile sig_atomic_t g_nTermPending = 0;
volatile sig_atomic_t g_nTermSeen = 0;

void OnTerminationSignal(int sig)
{
    if (g_nTermSeen != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_nTermSeen = 1;
    g_nTermPending = 1;
}

// Messages made here rather than by SDL (the activation at creation, and quit
// messages posted before SDL runs).
std::mutex g_queueLock;
std::deque<WindowMessage> g_aQueue;

// With no display SDL falls back on drivers that show nothing (offscreen,
// dummy); a window there would be a game nobody sees. They serve only when
// asked for by name (SDL_VIDEODRIVER).
bool DrawsNowhere()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0))
        return false;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return !asked || SDL_strcasecmp(asked, driver) != 0;
}

void Queue(const WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_aQueue.push_back(message);
}

bool TakeQueued(WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(g_queueLock);
    if (g_aQueue.empty())
        return false;
    message = g_aQueue.front();
    g_aQueue.pop_front();
    return true;
}

WindowMessage Make(WindowMessageKind kind)
{
    WindowMessage message;
    message.kind = kind;
    return message;
}

// Activation is reported on changes only: SDL repeats focus events, and the
// activation made at creation may be followed by the system's own.
bool ActivationChange(bool active, WindowMessage& message)
{
    if (g_bActive == active)
        return false;
    g_bActive = active;
    message = Make(active ? WindowMessageKind::Activate : WindowMessageKind::Deactivate);
    return true;
}

bool Translate(const SDL_Event& event, WindowMessage& message)
{
    if (event.type == SDL_QUIT) {
        message = Make(WindowMessageKind::Quit);
        return true;
    }
    if (g_uQuitEvent != 0 && event.type == g_uQuitEvent) {
        message = Make(WindowMessageKind::Quit);
        message.exitCode = event.user.code;
        return true;
    }
    if (event.type == SDL_WINDOWEVENT) {
        if (g_pWindow == nullptr || event.window.windowID != SDL_GetWindowID(g_pWindow))
            return false;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return ActivationChange(true, message);
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return ActivationChange(false, message);
        case SDL_WINDOWEVENT_CLOSE:
            message = Make(WindowMessageKind::Close);
            return true;
        case SDL_WINDOWEVENT_MOVED:
            g_nClientX = event.window.data1;
            g_nClientY = event.window.data2;
            message = Make(WindowMessageKind::Move);
            message.x = g_nClientX;
            message.y = g_nClientY;
            return true;
        default:
            return false;
        }
    }
    // Keyboard, mouse and joystick events are no window messages: the input
    // devices took them already.
    return false;
}

} // namespace

bool CreateMainWindow(const char* title, int32_t width, int32_t height, bool fullScreen)
{
    if (g_pWindow != nullptr)
        return true;
    if (!g_bVideoStarted) {
        // A display server busy with other clients turns a connection away
        // now and then; SDL then falls through to a driver that shows
        // nothing. A few more tries reach the display itself.
        bool started = false;
        for (int attempt = 0; attempt < 8 && !started; ++attempt) {
            if (attempt > 0)
                SDL_Delay(25);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
                continue;
            started = !DrawsNowhere();
            if (!started)
                SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        }
        if (!started)
            return false;
        g_bVideoStarted = true;
        if (g_uQuitEvent == 0) {
            const Uint32 type = SDL_RegisterEvents(1);
            if (type != static_cast<Uint32>(-1))
                g_uQuitEvent = type;
        }
    }
    const Uint32 flags = SDL_WINDOW_SHOWN | (fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
    // The render engine draws through OpenGL; a driver without it (the dummy
    // driver of headless runs) still gets a window.
    g_pWindow = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED,
        SDL_WINDOWPOS_UNDEFINED, width, height, flags | SDL_WINDOW_OPENGL);
    if (g_pWindow == nullptr)
        g_pWindow = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED,
            SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (g_pWindow == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        g_bVideoStarted = false;
        return false;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(g_pWindow, &x, &y);
    g_nClientX = x;
    g_nClientY = y;
    g_bActive = false;
    WindowMessage message;
    if (ActivationChange(true, message))
        Queue(message);
    return true;
}

void DestroyMainWindow()
{
    if (g_pWindow != nullptr) {
        SDL_DestroyWindow(g_pWindow);
        g_pWindow = nullptr;
    }
    if (g_bVideoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        g_bVideoStarted = false;
        // A later SDL start hands out event numbers anew.
        g_uQuitEvent = 0;
    }
    g_bActive = false;
    g_nFrameWidth = 0;
    g_nFrameHeight = 0;
}

void* GetMainWindow()
{
    return g_pWindow;
}

const char* GetMainWindowTitle()
{
    return g_pWindow != nullptr ? SDL_GetWindowTitle(g_pWindow) : "";
}

void GetMainWindowClientPos(int32_t* x, int32_t* y)
{
    if (x != nullptr)
        *x = g_nClientX;
    if (y != nullptr)
        *y = g_nClientY;
}

void CatchTerminationSignals()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        sigaction(sig, &sa, nullptr);
}

bool PeekWindowMessage(WindowMessage& message)
{
    if (g_nTermPending != 0) {
        g_nTermPending = 0;
        message = Make(WindowMessageKind::Quit);
        return true;
    }
    if (TakeQueued(message))
        return true;
    if (!g_bVideoStarted)
        return false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // The devices learn of focus changes before the engine acquires them
        // again on activation.
        InputHandleSdlEvent(&event);
        if (Translate(event, message))
            return true;
    }
    return false;
}

void PostQuitMessage(int32_t exitCode)
{
    if (g_bVideoStarted && g_uQuitEvent != 0) {
        SDL_Event event = {};
        event.type = g_uQuitEvent;
        event.user.code = exitCode;
        if (SDL_PushEvent(&event) == 1)
            return;
    }
    WindowMessage message = Make(WindowMessageKind::Quit);
    message.exitCode = exitCode;
    Queue(message);
}

} // namespace port

namespace port {

FrameRect FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight)
{
    FrameRect shown;
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return shown;
    // The side that runs out first sets the scale; 64-bit products, as a
    // frame times a large area passes 2^31.
    const int64_t fw = frameWidth, fh = frameHeight, aw = areaWidth, ah = areaHeight;
    if (aw * fh <= ah * fw) {
        shown.width = areaWidth;
        shown.height = static_cast<int32_t>((aw * fh + fw / 2) / fw);
    } else {
        shown.height = areaHeight;
        shown.width = static_cast<int32_t>((ah * fw + fh / 2) / fh);
    }
    shown.x = (areaWidth - shown.width) / 2;
    shown.y = (areaHeight - shown.height) / 2;
    return shown;
}

void AreaToFrame(const FrameRect& shown, int32_t frameWidth, int32_t frameHeight, int32_t* x, int32_t* y)
{
    if (shown.width <= 0 || shown.height <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;
    // The frame pixel under the centre of the area's pixel.
    auto one = [](int32_t at, int32_t start, int32_t span, int32_t frame) {
        const int64_t in = static_cast<int64_t>(at) - start;
        if (in < 0)
            return 0;
        const int64_t pixel = (2 * in + 1) * frame / (2 * static_cast<int64_t>(span));
        return static_cast<int32_t>(pixel < frame ? pixel : frame - 1);
    };
    if (x != nullptr)
        *x = one(*x, shown.x, shown.width, frameWidth);
    if (y != nullptr)
        *y = one(*y, shown.y, shown.height, frameHeight);
}

void FrameToArea(const FrameRect& shown, int32_t frameWidth, int32_t frameHeight, int32_t* x, int32_t* y)
{
    if (shown.width <= 0 || shown.height <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;
    // The area's pixel under the centre of the frame pixel, so that the way
    // back lands on the same one.
    auto one = [](int32_t at, int32_t start, int32_t span, int32_t frame) {
        return static_cast<int32_t>(start + ((2 * static_cast<int64_t>(at) + 1) * span) / (2 * frame));
    };
    if (x != nullptr)
        *x = one(*x, shown.x, shown.width, frameWidth);
    if (y != nullptr)
        *y = one(*y, shown.y, shown.height, frameHeight);
}

void SetMainWindowFrame(int32_t width, int32_t height)
{
    g_nFrameWidth = width > 0 && height > 0 ? width : 0;
    g_nFrameHeight = width > 0 && height > 0 ? height : 0;
}

namespace {

// The frame as the main window shows it now, in window points; false when it
// maps 1:1.
bool ShownFrame(FrameRect& shown)
{
    if (g_pWindow == nullptr || g_nFrameWidth <= 0)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(g_pWindow, &w, &h);
    if (w == g_nFrameWidth && h == g_nFrameHeight)
        return false;
    shown = FitFrame(g_nFrameWidth, g_nFrameHeight, w, h);
    return shown.width > 0;
}

} // namespace

void WindowToFrame(int32_t* x, int32_t* y)
{
    FrameRect shown;
    if (ShownFrame(shown))
        AreaToFrame(shown, g_nFrameWidth, g_nFrameHeight, x, y);
}

void FrameToWindow(int32_t* x, int32_t* y)
{
    FrameRect shown;
    if (ShownFrame(shown))
        FrameToArea(shown, g_nFrameWidth, g_nFrameHeight, x, y);
}

} // namespace port
