#pragma once

#include <cstdint>

// The program's one window and the window messages the main loop handles.
// The window is an SDL2 window; nothing above the platform layer sees SDL: the
// engine gets the messages below and an opaque window handle.
namespace port {

enum class WindowMessageKind {
    Activate, // the program became the active one (focus gained)
    Deactivate, // it lost the foreground
    Close, // the user closed the window
    Quit, // the quit message: ends the main loop with exitCode
    Move, // the window moved; x, y: the client area's screen position
};

struct WindowMessage
{
    WindowMessageKind kind = WindowMessageKind::Quit;
    int32_t x = 0;
    int32_t y = 0;
    int32_t exitCode = 0;
};

// Opens the window (title = the executable name). It shows at once, and the
// program counts as active from then on, as a window that opens in front does.
// Honours SDL_VIDEODRIVER, so tests can run it on the dummy or offscreen
// driver; those drivers, which show nothing, are never taken unasked. False
// when no window can be made (no display).
bool CreateMainWindow(const char* title, int32_t width, int32_t height, bool fullScreen);
// Closes the window; nothing when there is none.
void DestroyMainWindow();
// The window as an opaque handle (an SDL_Window* for the platform layer's own
// use), or null.
void* GetMainWindow();
// The window's title; empty without a window.
const char* GetMainWindowTitle();
// The client area's screen position, kept current as the window moves.
void GetMainWindowClientPos(int32_t* x, int32_t* y);

// Takes the next waiting window message, at most one per call. Every event met
// on the way goes to the input devices first (InputHandleSdlEvent); keyboard,
// mouse and joystick events end there.
bool PeekWindowMessage(WindowMessage& message);

// SIGTERM, SIGINT and SIGHUP end the program the way closing it does: the
// next PeekWindowMessage gives a quit message, with or without a window (SDL's
// own handlers turned such signals into an event that only a window's pump
// reads). A second signal before the program has ended ends it at once. Call
// once, before SDL starts.
void CatchTerminationSignals();

// Queues the quit message with an exit value; safe from any thread. The game
// ends its loop through it, and tests use it to stop a running loop.
void PostQuitMessage(int32_t exitCode);

// The picture the game draws (its frame) need not be the window's size: the
// screens come at the sizes their layouts are made for, and a window of
// another size shows the frame scaled to fit, its aspect kept, centred
// between black bars. The mouse reaches the game in frame pixels.
struct FrameRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
// Where a frame of frameWidth x frameHeight shows in an area of areaWidth x
// areaHeight (any unit: window points for the mouse, pixels for drawing).
FrameRect FitFrame(int32_t frameWidth, int32_t frameHeight, int32_t areaWidth, int32_t areaHeight);
// A point of the area to the frame pixel under it, kept on the frame (a
// pointer over a bar is at the frame's edge), and a frame pixel to the area
// point at its centre.
void AreaToFrame(const FrameRect& shown, int32_t frameWidth, int32_t frameHeight, int32_t* x, int32_t* y);
void FrameToArea(const FrameRect& shown, int32_t frameWidth, int32_t frameHeight, int32_t* x, int32_t* y);

// The size of the frame drawn in the main window; 0 x 0 (the start, and again
// when the window closes) is the window's own size, which maps 1:1.
void SetMainWindowFrame(int32_t width, int32_t height);
// Window points to frame pixels and back, for the main window as it is now.
void WindowToFrame(int32_t* x, int32_t* y);
void FrameToWindow(int32_t* x, int32_t* y);

} // namespace port
