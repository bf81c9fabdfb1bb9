#pragma once

#include "port/CrashHandler.h"
#include "port/InstanceLock.h"

class PGame;

// Program entry: the start-up both programs share. main() installs the crash
// report, runs PMain, logs the exit line and closes the log; PMain takes the
// single-instance lock, fixes the home folder, loads the configuration and
// runs the application object the game's factory makes.
//
// Returns -1 for every start-up failure, 0 after a run, or the value a game
// threw as an int. Running out of memory anywhere inside ends the program
// through the fatal-error path with a message.
int PMain(int argc, char** argv);

// Fills g_sCommandLine (at most COMMAND_LINE_LENGTH - 1 characters) and
// g_sExeName from a command line; the name stays empty when it cannot be
// worked out.
void ParseExeName(const char* commandLine);

// Sets g_sExeName from the program's own full path (the last part of the
// path, without a final ".exe"): the start-up takes the name from the path
// itself, so quotes, blanks or ".exe" in folder names cannot mislead it. The
// name stays empty when the path has none or it is 127 characters or more.
void ExeNameFromPath(const char* programPath);

// A problem the player must hear about even with the log switched off
// (damaged settings, a lock or home folder that cannot be used, a program
// that cannot be started): written to the log and to stderr.
void ReportToPlayer(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts the configuration program in the home folder's sibling "Configure",
// with this program's full path as its argument; nothing waits for it.
void StartConfigure();

// The crash report: writes the exception, the registers and a stack dump to
// the log file and to stderr (whether or not the log switch is on). Runs
// inside the fault signal's handler, so it only uses async-signal-safe calls.
// Returns 1.
int ReportException(const port::CrashContext& context, const char* label);

// Works out where the crash report goes (the log file), ahead of any crash:
// PMain calls it again once the home folder is known.
void PrepareCrashReport();

// The single-instance lock of the program: a lock named like the mutex
// "KelvaneII_Sim", held from start-up to the end of PMain.
port::InstanceLock::Result AcquireInstanceLock(const char* name);
// Gives up the single-instance lock early: the hand-over does it before it
// starts the next program, which may be this one again.
void ReleaseInstanceLock();
// Why the lock could not be taken (a folder or file and the reason).
const char* InstanceLockError();

// The game factory each program provides: the application object, or null.
PGame* CreateGame(const char* commandLine);
