/*
 * Joins an argument vector into one command-line text, keeps that text for the process, and cuts
 * such a text back into tokens. Building quotes each argument as needed and appends it after the
 * quoted program path. Cutting walks the text one token at a time, each call handing back where
 * the next one starts. The kept text and program path are plain globals without locking, so set
 * them before other threads read them.
 */
#include "port/CommandLine.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace port {

namespace {

std::string g_sProcessCommandLine;
std::string g_sProcessProgramPath;

bool NeedsQuotes(const std::string& arg)
{
    return arg.empty() || (arg.find(' ') != std::string::npos && arg.find('"') == std::string::npos);
}

std::string QuoteArgument(const std::string& arg)
{
    // An argument that already holds a double quote passes unchanged, even with blanks in it.
    if (!NeedsQuotes(arg))
        return arg;
    // A switch keeps its letter outside the quotes, so that a prefix search
    // for "-p" still finds "-p"Hans Weber"" and the value loses its quotes.
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] != ' ')
        return arg.substr(0, 2) + '"' + arg.substr(2) + '"';
    // An empty argument also lands here, giving a pair of quotes.
    return '"' + arg + '"';
}

std::string ExecutablePath(const char* argv0)
{
    char buffer[PATH_MAX + 1];
    // readlink writes no terminator, so the buffer has one byte more than the length passed.
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n > 0) {
        buffer[n] = '\0';
        return buffer;
    }
    if (argv0 == nullptr)
        return std::string();
    if (argv0[0] == '/')
        return argv0;
    char cwd[PATH_MAX + 1];
    if (getcwd(cwd, sizeof(cwd)) == nullptr)
        return argv0;
    return std::string(cwd) + '/' + argv0;
}

} // namespace

std::string BuildCommandLine(const std::string& programPath, const std::vector<std::string>& args)
{
    std::string text = '"' + programPath + '"';
    for (const std::string& arg : args) {
        text += ' ';
        text += QuoteArgument(arg);
    }
    return text;
}

void SetProcessCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    g_sProcessProgramPath = ExecutablePath(argc > 0 ? argv[0] : nullptr);
    g_sProcessCommandLine = BuildCommandLine(g_sProcessProgramPath, args);
}

const std::string& GetProcessProgramPath()
{
    return g_sProcessProgramPath;
}

void SetProcessCommandLineText(const std::string& text)
{
    g_sProcessCommandLine = text;
}

// The pointer holds only until the text is set again.
const char* GetProcessCommandLine()
{
    return g_sProcessCommandLine.c_str();
}

const char* NextCommandLineToken(const char* text, std::string& out, bool keepQuotes)
{
    out.clear();
    if (text == nullptr)
        return nullptr;
    while (*text == ' ')
        ++text;
    bool quoted = false;
    while (*text != '\0') {
        const char c = *text++;
        if (c == '"') {
            if (keepQuotes)
                out += c;
            // With -p"Hans Weber" x, the second quote stops here and the rest returned is " x",
            // its blank skipped by the next call.
            if (quoted)
                break; // the closing quote ends the token
            quoted = true;
            continue;
        }
        if (c == ' ' && !quoted)
            break;
        out += c;
    }
    return *text != '\0' ? text : nullptr;
}

std::vector<std::string> SplitCommandLine(const char* text)
{
    std::vector<std::string> tokens;
    std::string token;
    while (text != nullptr) {
        // Blanks are skipped here too, so that trailing ones, as in "a  ", end the loop instead of
        // adding an empty token.
        while (*text == ' ')
            ++text;
        if (*text == '\0')
            break;
        text = NextCommandLineToken(text, token, false);
        tokens.push_back(token);
    }
    return tokens;
}

} // namespace port
