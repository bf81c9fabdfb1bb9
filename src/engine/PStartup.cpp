// Start-up pieces of the program entry: the command line and executable
// name, the single-instance lock, the configuration program and the crash
// report.
#include "engine/PMain.h"

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/CommandLine.h"
#include "port/InstanceLock.h"
#include "port/PortPath.h"
#include "port/Spawn.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

char g_sCommandLine[COMMAND_LINE_LENGTH] = "";
char g_sExeName[EXE_NAME_LENGTH] = "";
const char g_sProductKey[] = "KelvaneII";

namespace {

port::InstanceLock s_instanceLock;

// Where the crash report goes, worked out before anything can crash: a
// signal handler cannot build paths.
char s_sCrashLogPath[FULL_PATH_LENGTH] = "";

} // namespace

void PrepareCrashReport()
{
    GetLogFilePath(s_sCrashLogPath, sizeof(s_sCrashLogPath));
    // The report must find the log's folder even when nothing was logged yet.
    const std::string path = s_sCrashLogPath;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        port::MakeFolders(path.substr(0, slash));
}

port::InstanceLock::Result AcquireInstanceLock(const char* name)
{
    return s_instanceLock.Acquire(name);
}

void ReleaseInstanceLock()
{
    s_instanceLock.Release();
}

const char* InstanceLockError()
{
    return s_instanceLock.GetError().c_str();
}

void ReportToPlayer(const char* format, ...)
{
    char text[2 * FULL_PATH_LENGTH];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogPrintf("%s", text);
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void ExeNameFromPath(const char* programPath)
{
    g_sExeName[0] = '\0';
    if (programPath == nullptr)
        return;
    const char* slash = std::strrchr(programPath, '/');
    const char* begin = slash != nullptr ? slash + 1 : programPath;
    size_t len = std::strlen(begin);
    // A program copied over from elsewhere may still carry its ".exe".
    if (len > 4 && begin[len - 4] == '.' && std::tolower(static_cast<unsigned char>(begin[len - 3])) == 'e'
        && std::tolower(static_cast<unsigned char>(begin[len - 2])) == 'x'
        && std::tolower(static_cast<unsigned char>(begin[len - 1])) == 'e')
        len -= 4;
    if (len == 0 || len >= EXE_NAME_LENGTH - 1)
        return;
    std::memcpy(g_sExeName, begin, len);
    g_sExeName[len] = '\0';
}

void ParseExeName(const char* commandLine)
{
    g_sExeName[0] = '\0';
    if (commandLine == nullptr)
        commandLine = "";
    const size_t copyLen = std::min(std::strlen(commandLine), COMMAND_LINE_LENGTH - 1);
    std::memcpy(g_sCommandLine, commandLine, copyLen);
    g_sCommandLine[copyLen] = '\0';

    const char* text = g_sCommandLine;
    // Here programs have no ".exe", so one may well stand in an argument
    // (the configuration program gets "Sim.exe" passed): a quoted program
    // path is searched on its own.
    const char* limit = text + copyLen;
    if (text[0] == '"') {
        const char* close = std::strchr(text + 1, '"');
        if (close != nullptr)
            limit = close;
    }
    const char* end = nullptr;
    for (const char* p = text; p + 4 <= limit; ++p) {
        if (p[0] == '.' && std::tolower(static_cast<unsigned char>(p[1])) == 'e'
            && std::tolower(static_cast<unsigned char>(p[2])) == 'x'
            && std::tolower(static_cast<unsigned char>(p[3])) == 'e') {
            end = p;
            break;
        }
    }
    if (end == nullptr) {
        // No extension (the usual case here): the name ends at the closing
        // quote of the quoted program path.
        const char* open = std::strchr(text, '"');
        if (open == nullptr)
            return;
        end = std::strchr(open + 1, '"');
        if (end == nullptr)
            return;
    }
    const char* begin = text;
    for (const char* p = text; p < end; ++p)
        if (*p == '\\' || *p == '/')
            begin = p + 1;
    const size_t len = static_cast<size_t>(end - begin);
    if (len >= EXE_NAME_LENGTH - 1)
        return;
    std::memcpy(g_sExeName, begin, len);
    g_sExeName[len] = '\0';
}

void StartConfigure()
{
    char home[FULL_PATH_LENGTH];
    g_pathHome.GetPath(home);
    const std::string ownPath = std::string(home) + g_sExeName + ".exe";

    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder("Configure");
    char dir[FULL_PATH_LENGTH];
    folder.GetPath(dir);

    // The program's own path goes over as one argument, as it is: an install
    // folder may hold blanks and quotes.
    const std::string program = std::string(dir) + "Configure.exe";
    if (!port::SpawnProgramArgs(program.c_str(), { program, ownPath }, dir))
        ReportToPlayer("The settings are incomplete, and the configuration program %sConfigure cannot be "
                       "started.\n",
            dir);
}

int ReportException(const port::CrashContext& context, const char* label)
{
    int fds[2];
    int count = 0;
    const int log = s_sCrashLogPath[0] != '\0'
        ? open(s_sCrashLogPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)
        : -1;
    if (log >= 0)
        fds[count++] = log;
    fds[count++] = STDERR_FILENO;
    port::WriteCrashReport(label, context, fds, count);
    if (log >= 0)
        close(log);
    return 1;
}
