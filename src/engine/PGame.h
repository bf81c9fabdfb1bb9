#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/PPath.h"
#include "ui/IHandler.h"

namespace port {
struct WindowMessage;
}

// Capacities of the process-wide texts. Token 0 of the command line is the
// program's full path, so the command line has room for a path as long as
// the system allows and 1023 characters of switches after it.
constexpr size_t COMMAND_LINE_LENGTH = FULL_PATH_LENGTH + 1024;
constexpr size_t EXE_NAME_LENGTH = 128; // at most 126 characters
constexpr size_t LAUNCH_DIR_LENGTH = FULL_PATH_LENGTH; // a full folder path
constexpr size_t LAUNCH_PROGRAM_LENGTH = 128; // a short program name
constexpr size_t LAUNCH_ARGS_LENGTH = FULL_PATH_LENGTH + 1024; // one argument line, maybe with a path

// The command line as the program got it (token 0 the quoted program path).
extern char g_sCommandLine[COMMAND_LINE_LENGTH];
// The executable's name without folder and extension; empty when unknown.
extern char g_sExeName[EXE_NAME_LENGTH];
// The product key: prefix of the single-instance lock, last part of the
// settings key, caption of the start-up messages.
extern const char g_sProductKey[];
// The program to start when this one ends: its folder (with a trailing
// separator), its name without ".exe" (empty: nothing pending) and its
// argument text.
extern char g_sLaunchDir[LAUNCH_DIR_LENGTH];
extern char g_sLaunchProgram[LAUNCH_PROGRAM_LENGTH];
extern char g_sLaunchArgs[LAUNCH_ARGS_LENGTH];
// Set once the window's close has been handled.
extern bool g_bWindowClosed;

// The application base of both programs. It is itself a handler: after
// construction it sits on the handler stack above the compositor, so events
// no screen takes end with it. It owns the engine-wide singletons, runs the
// main loop, reacts to activation, quit requests and the window closing, can
// show one message dialog, and on termination tears the singletons down and
// starts the follow-up program.
class PGame : public IHandler
{
public:
    PGame();
    ~PGame() override;

    // The application always agrees to quit.
    bool DoQueryQuit() override;

    // Own operations, in table order.
    virtual bool Initialize();
    virtual void Terminate();
    // Creates the render engine and the display; the base has none.
    virtual bool InitDisplay();
    virtual void CreatePtrMgr();
    // Hook of HandleClose.
    virtual void OnClose();
    virtual bool ShowMessage(const char* dialogFile, const char* text);
    virtual void HideMessage();
    virtual bool InitNetwork();
    // Per-pass upkeep of the main loop.
    virtual void Idle();

    // The main loop; the exit value of a quit message, else 0.
    int Run();
    // One frame: posted messages, the top handler's update, sound.
    static void DoFrame();
    // Keyboard and mouse polling; copies the keyboard's lock states.
    static void PollInput();
    void Activate();
    void Deactivate();
    // Asks the top handler whether the program may end; while the loop is
    // not running nothing is asked and the answer is false.
    bool RequestQuit();
    // The window was closed: OnClose, then the loop ends without asking.
    void HandleClose();
    static void FlushKeyboard();

    // Command line. Token i of g_sCommandLine (0 is the program path as
    // written); out receives at most outSize - 1 characters.
    static bool GetArg(int index, char* out, size_t outSize);
    // The value of the first token that begins with prefix (case matters),
    // without one final and then one leading double quote.
    static bool FindArg(const char* prefix, char* out, size_t outSize);
    // A switch that names an existing file: its folder and its name as the
    // disk spells it (fileName has FILE_NAME_LENGTH bytes).
    static bool FindArgPath(const char* prefix, PPath& folder, char* fileName);
    // Cuts the next token from text (quotes kept) into out; the rest of the
    // text, or null when nothing follows.
    static const char* NextToken(const char* text, char* out, size_t outSize);

    // Saves the frame buffer (width x height, 16 bits) as a bitmap in the
    // player's own folder userFolder (a path under the user data tree, with
    // its final '/'); pickName writes the file's name (without ".BMP") for
    // that folder into name.
    static void SaveScreenCapture(int32_t width, int32_t height, const char* userFolder,
        const std::function<void(const PPath& folder, char* name, size_t size)>& pickName);

    template <size_t N> static bool GetArg(int index, char (&out)[N]) { return GetArg(index, out, N); }
    template <size_t N> static bool FindArg(const char* prefix, char (&out)[N])
    {
        return FindArg(prefix, out, N);
    }

    // Program hand-over: records the program to start at the end and asks to
    // quit; true whatever the quit request answered.
    bool SetLaunch(const PPath& folder, const char* program, const char* args);
    static bool IsLaunchPending();
    // Records the configuration program in the home folder's sibling
    // "Configure", with the home folder and the given text as its argument.
    bool LaunchConfigure(const char* args);

    bool IsRunning() const { return m_bRunning; }
    bool IsActive() const { return m_bActive; }
    IHandler* GetMessageDialog() const { return m_pMessageDlg; }
    // What the process ends with after a run: 0, unless the game found that
    // it could not do what it was started for (a mission that cannot be
    // loaded) and told the player so before ending.
    int GetExitStatus() const { return m_nExitStatus; }
    void SetExitStatus(int status) { m_nExitStatus = status; }

    bool m_bRunning = false;
    bool m_bActive = false;
    bool m_bQuitAfterMessage = false;
    IHandler* m_pMessageDlg = nullptr;
    int m_nExitStatus = 0;

private:
    // Starts the recorded follow-up program (last step of Terminate).
    static void LaunchPending();
};

extern PGame* g_pGame;

// The folders of the music pieces and the movies, set by the game factory.
extern PPath g_pathMusic;
extern PPath g_pathMovies;

// The window procedure's part of the application frame: acts on one window
// message taken by the main loop (activation, deactivation, close, move).
void WndProc(const port::WindowMessage& message);
