#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/PFile.h"

// The log ("OrvexLog.txt") and the fatal-error path that every assertion of
// the engine and the games ends in.

// Size of a formatted log line or fatal-error text, terminator included.
constexpr uint32_t LOG_LINE_LENGTH = 512;

extern bool g_bLogEnabled;
extern bool g_bLogCreated;
extern PFile g_fileLog;

// Formats one piece of log text and writes it while the log switch is on. A
// piece without a line feed is continued by the next one.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes a text to the log file, opening it on first use; a final "\n" is
// stored as "\r\n".
void WriteLog(const char* text);
// Closes the log file and turns the log switch off.
void CloseLog();

// Logs the failure, writes the error file, shows it, frees the render engine
// and ends the process with exit status -1 (255).
[[noreturn]] void FatalError(
    int32_t code, const char* text, int line, const char* file, const char* timeStamp);
[[noreturn]] void FatalErrorF(int line, const char* file, const char* timeStamp, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Shows string resource id (a format with one "%s" when argument is given) in
// a message box; 0 when the string does not exist.
int ResourceMessageBox(int id, const char* argument = nullptr);

// Where the log and the error file go: the program's folder under the user's
// state folder (logs of the sim and the front end stay apart), and the error
// file "ORVEX.ERR" in the state folder itself.
void GetLogFilePath(char* out, uint32_t size);
void GetErrorFilePath(char* out, uint32_t size);

// The error file viewer is started only when a display is present, this switch
// is on and KV_NO_VIEWER is not set.
void SetErrorViewerAllowed(bool allowed);

namespace kv_detail {
// The source path below the project root: the part of file after the root
// that this header's own path gives; file unchanged when it lies elsewhere.
constexpr const char* SourcePath(const char* file)
{
    const char* self = __FILE__;
    const char* tail = "src/engine/PLog.h";
    size_t selfLen = 0;
    while (self[selfLen])
        ++selfLen;
    size_t tailLen = 0;
    while (tail[tailLen])
        ++tailLen;
    if (selfLen < tailLen)
        return file;
    size_t rootLen = selfLen - tailLen;
    for (size_t i = 0; i < rootLen; ++i)
        if (file[i] != self[i])
            return file;
    return file + rootLen;
}
} // namespace kv_detail

#define KV_SOURCE_FILE (kv_detail::SourcePath(__FILE__))

// An internal check: a failed condition ends the program through FatalError
// with the condition's text, the line, the source and its time stamp.
#define KV_ASSERT(cond)                                                                                      \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            FatalError(-1, #cond, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                                  \
    } while (0)
// The same with the code 0, for the checks that report no code.
#define KV_ASSERT0(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            FatalError(0, #cond, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);                                   \
    } while (0)
#define KV_FATALF(...) FatalErrorF(__LINE__, KV_SOURCE_FILE, __TIMESTAMP__, __VA_ARGS__)
