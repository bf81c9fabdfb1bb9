#include "sim/SimSoundLogSeam.h"

namespace SimSoundLogSeam {

void CreateSoundControl() { }
void DeleteSoundControl() { }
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
