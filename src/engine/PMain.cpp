#include "engine/PMain.h"

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/CommandLine.h"
#include "port/MessageBox.h"
#include "port/Window.h"

#include <cstdio>
#include <new>

namespace {

int StartAndRun(int argc, char** argv)
{
    port::CatchTerminationSignals();
    port::SetProcessCommandLine(argc, argv);
    ParseExeName(port::GetProcessCommandLine());
    // The name and the home folder come from the program's path itself, not
    // from the quoted text built out of it.
    const std::string& programPath = port::GetProcessProgramPath();
    ExeNameFromPath(programPath.c_str());
    PrepareCrashReport();
    if (g_sExeName[0] == '\0') {
        LogPrintf("Unable to determine executable name.");
        return -1;
    }

    char lockName[EXE_NAME_LENGTH + 32];
    std::snprintf(lockName, sizeof(lockName), "%s_%s", g_sProductKey, g_sExeName);
    switch (AcquireInstanceLock(lockName)) {
    case port::InstanceLock::Result::Acquired:
        break;
    case port::InstanceLock::Result::AlreadyRunning:
        LogPrintf("Another instance of this app was running: %s\n", lockName);
        // The log has no folder of its own yet: say it where a player who
        // started the program from a terminal sees it too.
        std::fprintf(stderr, "Another instance of this app was running: %s\n", lockName);
        return -1;
    case port::InstanceLock::Result::Failed:
        ReportToPlayer("Cannot take the single-instance lock %s: %s\n", lockName, InstanceLockError());
        return -1;
    }

    if (!PPath::InitHomeFromProgram(programPath.c_str())) {
        ReportToPlayer("Cannot make the program's folder the home folder: %s\n", programPath.c_str());
        ReleaseInstanceLock();
        return -1;
    }
    PrepareCrashReport();

    g_pConfig = new PConfig(g_sProductKey);
    const int loaded = g_pConfig->Load();
    if (loaded == CONFIG_NOT_INSTALLED) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s not properly installed.", g_sProductKey);
        port::ShowMessageBox(g_sProductKey, text);
        ReleaseInstanceLock();
        return -1;
    }
    if (loaded != CONFIG_SUCCESS) {
        StartConfigure();
        ReleaseInstanceLock();
        return -1;
    }

    int result = -1;
    try {
        g_pGame = CreateGame(g_sCommandLine);
        if (g_pGame != nullptr) {
            bool failed = false;
            if (g_pGame->Initialize()) {
                g_pGame->Run();
            } else {
                LogPrintf("Initialization failed.");
                failed = true;
            }
            g_pGame->Terminate();
            if (failed)
                ResourceMessageBox(4);
            result = failed ? 0 : g_pGame->GetExitStatus();
        }
    } catch (int value) {
        LogPrintf("Error exception: %d\n", value);
        if (g_pGame != nullptr)
            g_pGame->Terminate();
        result = value;
    }

    delete g_pGame;
    g_pGame = nullptr;
    ReleaseInstanceLock();
    return result;
}

} // namespace

int PMain(int argc, char** argv)
{
    try {
        return StartAndRun(argc, argv);
    } catch (const std::bad_alloc&) {
        // Nothing the program holds can be trusted to end cleanly now; the
        // failed request itself was not granted, so there is memory enough
        // left to say so and write the error file.
        ReportToPlayer("Out of memory: %s:%s cannot go on.\n", g_sProductKey, g_sExeName);
        FatalError(-1, "Out of memory (std::bad_alloc)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
}
