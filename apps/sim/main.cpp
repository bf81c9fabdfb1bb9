// The sim program.
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "sim/app/CKV2Sim.h"

#include <new>

PGame* CreateGame(const char* commandLine)
{
    (void)commandLine;
    g_pathMusic = g_pathHome;
    g_pathMusic.ToSubFolder("Music");
    g_pathMovies = g_pathHome;
    g_pathMovies.ToSubFolder("Movies");
    // With std::nothrow a failed allocation comes back as a null pointer, not as an exception.
    return new (std::nothrow) CKV2Sim;
}

int main(int argc, char** argv)
{
    port::InstallCrashHandler(ReportException, "Orvex main");
    const int result = PMain(argc, argv);
    LogPrintf("Exiting %s:%s\n", g_sProductKey, g_sExeName);
    // The log is closed after the exit line, so that line can still be written.
    CloseLog();
    return result;
}
