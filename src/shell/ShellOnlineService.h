#pragma once

#include <cstddef>

class PPath;
class UString;

// The publisher's online-service program, looked for once at start-up. It
// decides the multiplayer menu's layout and whether its row starts anything.
// There is no such service on this platform, so it is never found; the record
// and its launch stay as the screens expect them.
bool FindOnlineService();
bool IsOnlineServiceFound();
// Records the service from its folder and program file ("Exe" may begin with
// a backslash and carries an extension, which the program name loses).
void SetOnlineService(const char* directory, const char* exe);
void ResetOnlineService();
// The folder, the program name (programSize bytes) and the argument text.
void GetOnlineServiceLaunch(PPath& folder, char* program, size_t programSize, UString& args);
