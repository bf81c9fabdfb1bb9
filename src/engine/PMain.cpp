#include "engine/PMain.h"

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/CommandLine.h"
#include "port/MessageBox.h"

#include <cstdio>

int PMain(int argc, char** argv)
{
    port::SetProcessCommandLine(argc, argv);
    ParseExeName(port::GetProcessCommandLine());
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
        return -1;
    case port::InstanceLock::Result::Failed:
        return -1;
    }

    PPath::InitHome(g_sCommandLine);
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
            result = 0;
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
