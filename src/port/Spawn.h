#pragma once

#include <string>
#include <vector>

// Starting another program: the hand-over between the front end and the sim,
// and the configuration program. The command line is split into an argument
// vector by the same rules the programs use to read their own command line
// (port::SplitCommandLine), and the program is started directly with
// posix_spawn, never through a shell, so no argument text is ever interpreted.
namespace port {

// The program file for a program path as the game writes it: backslashes
// become '/', a final ".exe" (any letter case) is dropped, and the path is
// matched against the disk without regard to case. A file that exists with the
// ".exe" still on is taken as well. False when no such file exists.
bool ResolveProgramPath(const char* programPath, std::string& resolved);

// Starts the program with the argument vector split from commandLine (its
// first token becomes argv[0]) in the working folder workDir (backslashes
// allowed, resolved like the program; null or empty keeps the current one).
// Nothing is inherited but the standard streams and the environment; nothing
// waits for the child. pidOut, when given, receives the child's process id so
// that a caller that outlives the child (a test) can reap it.
bool SpawnProgram(
    const char* programPath, const char* commandLine, const char* workDir, int* pidOut = nullptr);
// The same with the argument vector given (args[0] becomes argv[0]; empty
// takes the program's path), for arguments that are paths: they reach the
// program as they are, blanks and quotes included.
bool SpawnProgramArgs(
    const char* programPath, std::vector<std::string> args, const char* workDir, int* pidOut = nullptr);

} // namespace port
