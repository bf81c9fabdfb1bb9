// The command line and the hand-over to the next program.
#include "engine/PGame.h"

#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "port/CommandLine.h"
#include "port/PortPath.h"
#include "port/Spawn.h"

#include <cstring>
#include <string>

char g_sLaunchDir[LAUNCH_DIR_LENGTH] = "";
char g_sLaunchProgram[LAUNCH_PROGRAM_LENGTH] = "";
char g_sLaunchArgs[LAUNCH_ARGS_LENGTH] = "";

namespace {

// Copies text into a buffer of size bytes; false (and out left empty) when it
// does not fit, so a path is never cut into another path.
bool CopyWhole(char* out, size_t size, const char* text)
{
    // The size includes the terminator: with 128 bytes, a text of 127 characters fits and one of
    // 128 is refused.
    const size_t len = std::strlen(text);
    if (len >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, len + 1);
    return true;
}

// Copies as much as fits, always terminated.
void CopyCut(char* out, size_t size, const char* text, size_t len)
{
    // A size of zero leaves no room even for the terminator, so out is not touched. Five
    // characters into four bytes become three and the terminator.
    if (size == 0)
        return;
    if (len >= size)
        len = size - 1;
    std::memcpy(out, text, len);
    out[len] = '\0';
}

} // namespace

const char* PGame::NextToken(const char* text, char* out, size_t outSize)
{
    std::string token;
    // The rest is found from the whole token, so a small out buffer cuts only the copy and not the
    // place where the next call goes on.
    const char* rest = port::NextCommandLineToken(text, token, true);
    CopyCut(out, outSize, token.data(), token.size());
    return rest;
}

bool PGame::GetArg(int index, char* out, size_t outSize)
{
    LogPrintf("PGame::GetArg(%d): {%s}\n", index, g_sCommandLine);
    if (outSize > 0)
        out[0] = '\0';
    if (index < 0)
        return false;
    // A token is never longer than the command line itself.
    char token[COMMAND_LINE_LENGTH];
    token[0] = '\0';
    const char* rest = g_sCommandLine;
    // Cuts tokens from the front until the wanted one is in the buffer: index 2 takes three
    // rounds. A null rest after the last round does no harm, as it is tested only when a further
    // token is needed.
    for (int i = 0; i <= index; ++i) {
        if (rest == nullptr)
            return false;
        rest = NextToken(rest, token, sizeof(token));
    }
    CopyCut(out, outSize, token, std::strlen(token));
    // An empty token counts as missing, which also ends the loop in FindArg.
    return token[0] != '\0';
}

bool PGame::FindArg(const char* prefix, char* out, size_t outSize)
{
    if (outSize > 0)
        out[0] = '\0';
    if (prefix == nullptr)
        return false;
    const size_t prefixLen = std::strlen(prefix);
    char token[COMMAND_LINE_LENGTH];
    // The search begins with token 0, the program path, and compares tokens with their quotes
    // still on. A token quoted as a whole therefore does not match a prefix without the quote.
    for (int i = 0; GetArg(i, token); ++i) {
        if (std::strncmp(token, prefix, prefixLen) != 0)
            continue;
        const char* value = token + prefixLen;
        size_t len = std::strlen(value);
        // With the prefix -m, the token -m"a b" yields a b. The final quote goes first, so a value
        // that is one lone quote becomes empty and the second test is skipped.
        if (len > 0 && value[len - 1] == '"')
            --len;
        if (len > 0 && value[0] == '"') {
            ++value;
            --len;
        }
        CopyCut(out, outSize, value, len);
        return true;
    }
    return false;
}

bool PGame::FindArgPath(const char* prefix, PPath& folder, char* fileName)
{
    char text[COMMAND_LINE_LENGTH];
    if (!FindArg(prefix, text))
        return false;
    std::string path = text;
    // FindArg has removed one pair of quotes at most. If a quote still leads, the path is the text
    // up to the next quote, or everything after the first when none follows: "a"b gives a.
    if (!path.empty() && path[0] == '"') {
        const size_t close = path.find('"', 1);
        path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (path.empty())
        return false;

    // Paths may be written with either separator.
    const size_t sep = path.find_last_of("/\\");
    // For maps/x.dat the folder is maps and the pattern x.dat; a bare x.dat is looked for in the
    // current folder. For /x.dat the part before the separator is empty, so the root is put in
    // below.
    std::string dir = sep == std::string::npos ? "." : path.substr(0, sep);
    if (sep == 0)
        dir = "/";
    const std::string pattern = sep == std::string::npos ? path : path.substr(sep + 1);
    // A path that ends in a separator names no file.
    if (pattern.empty())
        return false;

    port::DirSearch search;
    char name[port::PORT_NAME_LENGTH];
    if (!search.First(port::NormaliseSlashes(dir), pattern, name))
        return false;
    search.End();
    // The outputs are written only from here on, so folder and fileName keep their old contents
    // whenever the answer is false.
    CopyCut(fileName, FILE_NAME_LENGTH, name, std::strlen(name));
    folder.Set(dir.c_str(), nullptr);
    return true;
}

bool PGame::SetLaunch(const PPath& folder, const char* program, const char* args)
{
    char dir[FULL_PATH_LENGTH];
    folder.GetPath(dir);
    // A launch whose texts do not fit is not recorded rather than recorded cut.
    if (!CopyWhole(g_sLaunchDir, sizeof(g_sLaunchDir), dir)
        || !CopyWhole(g_sLaunchProgram, sizeof(g_sLaunchProgram), program != nullptr ? program : "")
        || !CopyWhole(g_sLaunchArgs, sizeof(g_sLaunchArgs), args != nullptr ? args : "")) {
        LogPrintf("PGame::SetLaunch() - launch text too long, nothing recorded\n");
        // An empty program name is the mark for nothing pending. A call that fails therefore also
        // cancels a launch recorded earlier, whatever the other two texts hold by then.
        g_sLaunchProgram[0] = '\0';
    }
    RequestQuit();
    return true;
}

bool PGame::IsLaunchPending()
{
    return g_sLaunchProgram[0] != '\0';
}

bool PGame::LaunchConfigure(const char* args)
{
    // Works on a copy, because the steps to the parent and the subfolder change the object and
    // g_pathHome must stay. A home of /games/x/ leads to /games/Configure/.
    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder("Configure");
    char home[FULL_PATH_LENGTH];
    g_pathHome.GetPath(home);
    // The given text follows the home folder with no space between, so a caller that wants a
    // separate argument must begin it with one.
    const std::string text = std::string(home) + (args != nullptr ? args : "");
    return SetLaunch(folder, "Configure", text.c_str());
}

void PGame::LaunchPending()
{
    if (g_sLaunchProgram[0] == '\0')
        return;
    // The folder text already ends in a separator, so the parts are simply joined. The path is
    // then quoted as token 0 of the command line, which keeps a path with spaces in one piece.
    const std::string path = std::string(g_sLaunchDir) + g_sLaunchProgram + ".exe";
    const std::string commandLine = "\"" + path + "\" " + g_sLaunchArgs;
    LogPrintf("Launching \"%s\" %s\n", path.c_str(), g_sLaunchArgs);
    // The started program may be this one again (the next multiplayer
    // mission): it must find the single-instance lock free.
    ReleaseInstanceLock();
    // A failed start is only logged; nothing is reported back to Terminate.
    if (port::SpawnProgram(path.c_str(), commandLine.c_str(), g_sLaunchDir))
        LogPrintf("*** Launch successful\n");
    else
        LogPrintf("*** Launch unsuccessful\n");
}
