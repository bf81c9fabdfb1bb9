// The front end's own command line, which the sim writes when it hands back:
// whatever switches it holds, the first screen is one of the table's (or the
// main menu in its place), the music piece is a valid one, and the saved game
// it names carries no quote onto a later command line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "shell/EEditorDD.h"
#include "support/FuzzFolder.h"

// The command line reading of DoInitialize, without a display.
class CommandLineShell : public EEditorDD
{
public:
    using EEditorDD::EEditorDD;
    void Read(char* screen, size_t size, int32_t* music) { ReadFirstScreen(screen, size, music); }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder scratch("shellcmdline");
    // The application clears '~' work files from the player's cache and data
    // folders when it is made: here those are the scratch folder's.
    static bool set = (::setenv("XDG_DATA_HOME", scratch.folder.c_str(), 1),
        ::setenv("XDG_CACHE_HOME", scratch.folder.c_str(), 1), true);
    (void)set;
    std::string text = "\"/g/Shell/Shell\" " + std::string(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (text.size() >= sizeof(g_sCommandLine))
        text.resize(sizeof(g_sCommandLine) - 1);
    std::memcpy(g_sCommandLine, text.c_str(), text.size() + 1);

    static CommandLineShell* app = new CommandLineShell;
    char screen[SHELL_SCREEN_NAME_LENGTH];
    int32_t music = -2;
    app->Read(screen, sizeof(screen), &music);
    FuzzCheck(EEditorDD::FindScreen(screen) >= 0);
    FuzzCheck(music >= -1 && music <= MUSIC_LOSE);
    FuzzCheck(std::strchr(app->m_sSimSavedGame.GetString(), '"') == nullptr);
    return 0;
}
