#pragma once

#include <cstdint>

// Where the application calls the game's sound control and message log.
// Those two classes are being written beside the application; until they are
// in, these calls do nothing, and when they land each call here becomes the
// one line that reaches them (g_pSoundCtl, g_pMsgLog).
namespace SimSoundLogSeam {

void CreateSoundControl();
void DeleteSoundControl();
// Makes the message log and opens it as a handler.
void CreateMessageLog();
void DeleteMessageLog();
bool HasMessageLog();
void AddLogLine(const char* text);
// Canned line 215: the crew's report that the boat is lost to them.
void LogCrewReport();
void ShowMessageLog(bool show);

} // namespace SimSoundLogSeam
