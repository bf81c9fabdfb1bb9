/*
 * Creates, deletes and forwards to the global sound control and message log. Creating either one
 * replaces the one before, and log calls do nothing while no log exists.
 */
#include "sim/SimSoundLogSeam.h"

#include "sim/CMsgLog.h"
#include "sim/CSoundCtl.h"

namespace SimSoundLogSeam {

void CreateSoundControl()
{
    delete g_pSoundCtl;
    g_pSoundCtl = new CSoundCtl;
}

void DeleteSoundControl()
{
    delete g_pSoundCtl;
    g_pSoundCtl = nullptr;
}
void CreateMessageLog()
{
    DeleteMessageLog();
    g_pMsgLog = new CMsgLog;
    // A log that fails to open is discarded, so HasMessageLog is true only for one that opened.
    if (!g_pMsgLog->Create(nullptr)) {
        delete g_pMsgLog;
        g_pMsgLog = nullptr;
    }
}

void DeleteMessageLog()
{
    if (!g_pMsgLog)
        return;
    CMsgLog* log = g_pMsgLog;
    log->Close();
    delete log;
    g_pMsgLog = nullptr;
}

bool HasMessageLog()
{
    return g_pMsgLog != nullptr;
}

void AddLogLine(const char* text)
{
    if (g_pMsgLog)
        g_pMsgLog->AddLine(text, false);
}

void LogCrewReport()
{
    if (g_pMsgLog)
        g_pMsgLog->LogCrewReport();
}

void ShowMessageLog(bool show)
{
    if (g_pMsgLog)
        g_pMsgLog->Show(show);
}

} // namespace SimSoundLogSeam
