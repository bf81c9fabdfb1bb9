#pragma once

namespace port {

// Result of a message box with a single OK button (the value the game's
// original platform returned for it).
constexpr int MESSAGEBOX_OK = 1;

// Whether a graphical display is reachable (X11 or Wayland).
bool HasDisplay();

// Shows an information box with an OK button and waits for it. Without a
// display, or with KV_NO_VIEWER set (tests, CI), the text goes to stderr
// instead. Returns MESSAGEBOX_OK.
int ShowMessageBox(const char* caption, const char* text);

enum class Answer { Yes, No, NobodyToAsk };
// Asks a yes/no question: in a box with two buttons when a display is
// present, else on the terminal when standard input is one. With neither, or
// with KV_NO_VIEWER set, nobody is asked.
Answer AskYesNo(const char* caption, const char* text);

} // namespace port
