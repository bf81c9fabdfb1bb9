#pragma once

#include "engine/PLog.h"
#include "engine/PPath.h"

// The log as a new process finds it: closed, enabled, and created afresh by
// its next line (in whatever state folder the test has set).
inline void ResetLog()
{
    CloseLog();
    g_bLogEnabled = true;
    g_bLogCreated = false;
}

// The same, and no home folder yet, as before the start-up has found it.
inline void ResetLogAndHome()
{
    ResetLog();
    g_pathHome = PPath(PPath::EmptyTag {});
}
