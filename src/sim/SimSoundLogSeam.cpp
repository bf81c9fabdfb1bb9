#include "sim/SimSoundLogSeam.h"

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
void CreateMessageLog() { }
void DeleteMessageLog() { }

bool HasMessageLog()
{
    return false;
}

void AddLogLine(const char* text)
{
    (void)text;
}

void LogCrewReport() { }

void ShowMessageLog(bool show)
{
    (void)show;
}

} // namespace SimSoundLogSeam
