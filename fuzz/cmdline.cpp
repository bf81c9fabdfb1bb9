// The command-line tokenizer: the programs read switches from text that other
// programs (and users) wrote, and the hand-over splits it into an argument
// vector. Neither may read past the text or the token buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "port/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));

    // Splitting with and without quotes agrees on the number of tokens, and
    // a quote-free token never holds a quote.
    std::vector<std::string> kept;
    std::string token;
    const char* rest = text.c_str();
    while (rest != nullptr) {
        while (*rest == ' ')
            ++rest;
        if (*rest == '\0')
            break;
        rest = port::NextCommandLineToken(rest, token, true);
        kept.push_back(token);
    }
    const std::vector<std::string> stripped = port::SplitCommandLine(text.c_str());
    if (kept.size() != stripped.size())
        std::abort();
    for (const std::string& arg : stripped)
        if (arg.find('"') != std::string::npos)
            std::abort();

    // Building a command line from the stripped arguments and splitting it
    // again gives the same arguments back.
    const std::vector<std::string> again
        = port::SplitCommandLine(port::BuildCommandLine("/g/Sim/Sim", stripped).c_str());
    if (again.size() != stripped.size() + 1
        || !std::equal(stripped.begin(), stripped.end(), again.begin() + 1))
        std::abort();

    // The engine's readers, on small buffers.
    ParseExeName(text.c_str());
    if (std::strlen(g_sExeName) >= EXE_NAME_LENGTH - 1)
        std::abort();
    char small[8];
    for (int i = 0; i < 6; ++i)
        PGame::GetArg(i, small);
    PGame::FindArg("-p", small);
    PGame::FindArg("-s", small);
    char tokenOut[4];
    for (const char* p = text.c_str(); p != nullptr;)
        p = PGame::NextToken(p, tokenOut, sizeof(tokenOut));
    return 0;
}
