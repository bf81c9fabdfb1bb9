#include "engine/PLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PGame.h"
#include "engine/PPath.h"
#include "port/MessageBox.h"
#include "port/PortFile.h"
#include "port/PortPath.h"
#include "port/PortText.h"
#include "render/BEngine.h"

extern char** environ;

bool g_bLogEnabled = true;
bool g_bLogCreated = false;
PFile g_fileLog;

namespace {

const char kLogFileName[] = "OrvexLog.txt";
const char kErrorFileName[] = "ORVEX.ERR";
// The log of the run before, kept once beside the new one: the log of a
// crash is still there when the player starts the game again.
const char kOldLogFileName[] = "OrvexLog.txt.old";
// The most one log file grows to. With the debug switches on the AI writes
// lines at every step; past this size the log starts again and what it held
// becomes the kept log, so a long session takes at most twice this.
constexpr uint64_t kLogSizeCap = 8u << 20;

uint64_t s_uLogBytes = 0;

bool s_bViewerAllowed = true;
bool s_bInFatalError = false;

// The program's string table, as far as the engine uses it.
struct ResourceString
{
    int id;
    const char* text;
};
const ResourceString s_aStrings[] = {
    { 2, "Kelvane II was not properly installed. Please re-install and try again." },
    { 3, "Kelvane II requires Direct-X version 8. Please update your Direct-X installation and try again." },
    { 4, "Initialization failure. There may be problems with display, sound or input device drivers." },
};

// The name of a result code for the error report. There is no DirectX here to
// name its codes, and the engine's own checks pass -1 or 0.
const char* ErrorCodeName(int32_t code)
{
    (void)code;
    return "Unknown";
}

void CopyOut(char* out, uint32_t size, const std::string& text)
{
    if (!out || size == 0)
        return;
    port::CopyText(out, size, text.c_str());
}

std::string LogFolder()
{
    // Each program keeps its own log, as each had one in its home folder; the
    // install tree itself is never written.
    std::string folder = port::StateFolder();
    std::string home = g_pathHome.GetText();
    while (!home.empty() && home.back() == '/')
        home.pop_back();
    size_t slash = home.rfind('/');
    std::string name = slash == std::string::npos ? home : home.substr(slash + 1);
    if (!name.empty())
        folder += "/" + name;
    return folder;
}

void StartViewer(const char* path)
{
    const char* noViewer = std::getenv("KV_NO_VIEWER");
    if (!s_bViewerAllowed || (noViewer && *noViewer) || !port::HasDisplay())
        return;
    // Straight to the program, never through a shell; nothing waits for it.
    char program[] = "xdg-open";
    std::vector<char> file(path, path + std::strlen(path) + 1);
    char* argv[] = { program, file.data(), nullptr };
    pid_t pid;
    posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
}

// The log now in the folder becomes the kept one, replacing the one kept
// before; a log that cannot be moved is started over.
void KeepLogAsOld(const std::string& folder)
{
    const std::string current = folder + "/" + kLogFileName;
    const std::string old = folder + "/" + kOldLogFileName;
    if (!port::ReplaceFile(current.c_str(), old.c_str()) && g_fileLog.Exists())
        g_fileLog.Delete();
}

// The local time now, in the form the build's time stamp has.
std::string TimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    char text[64] = "";
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y", &local);
    return text;
}

} // namespace

void GetLogFilePath(char* out, uint32_t size)
{
    CopyOut(out, size, LogFolder() + "/" + kLogFileName);
}

void GetErrorFilePath(char* out, uint32_t size)
{
    CopyOut(out, size, port::StateFolder() + "/" + kErrorFileName);
}

void SetErrorViewerAllowed(bool allowed)
{
    s_bViewerAllowed = allowed;
}

void LogPrintf(const char* format, ...)
{
    if (!g_bLogEnabled || !format)
        return;
    // At most 510 characters, so that the final line feed can become CR LF
    // with the terminator still inside the 512-character line.
    char buffer[LOG_LINE_LENGTH];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, LOG_LINE_LENGTH - 1, format, args);
    va_end(args);
    if (length < 0)
        return;
    if (length > static_cast<int>(LOG_LINE_LENGTH - 2)) {
        // Cut: keep the line end of the full text so the next line starts anew.
        std::vector<char> full(static_cast<size_t>(length) + 1);
        va_start(args, format);
        std::vsnprintf(full.data(), full.size(), format, args);
        va_end(args);
        if (full[static_cast<size_t>(length) - 1] == '\n')
            buffer[LOG_LINE_LENGTH - 3] = '\n';
    }
    WriteLog(buffer);
}

void WriteLog(const char* text)
{
    if (!text)
        return;
    if (!g_fileLog.IsOpen()) {
        std::string folderText = LogFolder();
        if (!port::MakeFolders(folderText))
            return;
        PPath folder(PPath::EmptyTag {});
        if (!folder.Set(folderText.c_str(), nullptr))
            return;
        g_fileLog.SetPath(folder, kLogFileName);
        if (g_bLogCreated && g_fileLog.Exists()) {
            if (!g_fileLog.Open(FILE_PERM_READWRITE))
                return;
            g_fileLog.Seek(0, 2);
            s_uLogBytes = g_fileLog.GetSize();
        } else {
            if (g_fileLog.Exists())
                KeepLogAsOld(folderText);
            g_fileLog.Create();
            if (!g_fileLog.Open(FILE_PERM_READWRITE))
                return;
            g_bLogCreated = true;
            s_uLogBytes = 0;
        }
    }
    if (s_uLogBytes >= kLogSizeCap) {
        g_fileLog.Close();
        KeepLogAsOld(LogFolder());
        g_fileLog.Create();
        if (!g_fileLog.Open(FILE_PERM_READWRITE))
            return;
        s_uLogBytes = 0;
        static const char restart[]
            = "The log reached its size limit: its earlier lines are in OrvexLog.txt.old\r\n";
        s_uLogBytes += g_fileLog.Write(restart, sizeof(restart) - 1);
    }
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') {
        char line[LOG_LINE_LENGTH + 1];
        if (length < LOG_LINE_LENGTH) {
            std::memcpy(line, text, length - 1);
            line[length - 1] = '\r';
            line[length] = '\n';
            s_uLogBytes += g_fileLog.Write(line, static_cast<uint32_t>(length + 1));
        } else {
            s_uLogBytes += g_fileLog.Write(text, static_cast<uint32_t>(length - 1));
            s_uLogBytes += g_fileLog.Write("\r\n", 2);
        }
    } else if (length > 0) {
        s_uLogBytes += g_fileLog.Write(text, static_cast<uint32_t>(length));
    }
}

void CloseLog()
{
    g_fileLog.Close();
    g_bLogEnabled = false;
}

void FatalError(int32_t code, const char* text, int line, const char* file, const char* timeStamp)
{
    if (!text)
        text = "";
    if (!file)
        file = "";
    if (!timeStamp)
        timeStamp = "";
#ifdef KV_FUZZING
    // Under the fuzzer the input that got here is the finding: abort, which
    // libFuzzer catches and keeps, where the exit below would pass it by.
    std::fprintf(stderr, "FatalError %d [%s] %s:%d\n", code, text, file, line);
    std::abort();
#endif

    // A check that fails while the report is being made (say in the render
    // engine's destructor) must not recurse: end at once.
    if (s_bInFatalError) {
        CloseLog();
        std::fflush(nullptr);
        std::_Exit(255);
    }
    s_bInFatalError = true;

    char name[LOG_LINE_LENGTH];
    std::memset(name, 0, sizeof(name));
    port::CopyText(name, sizeof(name), ErrorCodeName(code));

    LogPrintf("%s: Error: %d/%x [%s]\n", timeStamp, code, static_cast<uint32_t>(code), text);
    LogPrintf("DirectX code: \"%s\"\n", name);
    LogPrintf("File: %s Line: %d\n", file, line);
    // The stamp above is the build's; when it happened is this.
    const std::string when = TimeNow();
    LogPrintf("Time: %s\n", when.c_str());

    char errorPath[FULL_PATH_LENGTH];
    GetErrorFilePath(errorPath, sizeof(errorPath));
    std::string report;
    {
        std::vector<char> piece(
            std::strlen(text) + std::strlen(file) + std::strlen(timeStamp) + when.size() + 128);
        std::snprintf(piece.data(), piece.size(),
            "%s\nError %d [%s]\nDirectX code: \"%s\"\n%s\nLine %d\nTime %s\n", timeStamp, code, text, name,
            file, line, when.c_str());
        report = piece.data();
    }
    bool written = port::MakeFolders(port::StateFolder())
        && port::WriteFileAtomically(errorPath, report.data(), report.size());
    if (written)
        StartViewer(errorPath);

    if (g_pEngine) {
        BEngine* engine = g_pEngine;
        g_pEngine = nullptr;
        delete engine;
    }
    CloseLog();
    std::fflush(nullptr);
    // The exit code -1, as the status 255.
    std::_Exit(255);
}

void FatalErrorF(int line, const char* file, const char* timeStamp, const char* format, ...)
{
    char buffer[LOG_LINE_LENGTH];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    FatalError(-1, buffer, line, file, timeStamp);
}

int ResourceMessageBox(int id, const char* argument)
{
    const char* format = nullptr;
    for (const ResourceString& entry : s_aStrings)
        if (entry.id == id)
            format = entry.text;
    if (!format || !*format)
        return 0;
    char text[LOG_LINE_LENGTH];
    if (argument) {
        // Our strings hold no other conversion than one "%s".
        std::snprintf(text, sizeof(text), "%s", format);
        std::string out;
        const char* at = std::strstr(text, "%s");
        if (at)
            out = std::string(text, static_cast<size_t>(at - text)) + argument + (at + 2);
        else
            out = text;
        CopyOut(text, sizeof(text), out);
    } else {
        CopyOut(text, sizeof(text), format);
    }
    return port::ShowMessageBox(g_sProductKey, text);
}
