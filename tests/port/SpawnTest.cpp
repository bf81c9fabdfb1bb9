/*
 * Checks that a program is found under a Windows-style name, started with the right arguments,
 * folder and descriptors, and that failures are reported. The started program is a shell script
 * that notes what it received in files beside itself. The helper waits for the script to end
 * before reading those notes, and the tests then compare them with the text they expect.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "port/Spawn.h"
#include "support/TempFolder.h"

namespace {

// A follow-up program that writes its working folder, then each argument on
// a line of its own, into out.txt beside it, and lists its open descriptors.
std::string WriteRecorder(const TempFolder& dir, const std::string& relative)
{
    // Brackets around each argument show where it begins and ends, blanks included. The notes go
    // to a .tmp name and are moved at the end, so out.txt appears only when complete. $$ is the
    // script's own process, so the listing shows its descriptors and not those of ls.
    const std::string path = dir.Write(relative,
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/out.txt\"\n"
        "pwd > \"$out.tmp\"\n"
        "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
        "ls /proc/$$/fd > \"$(dirname \"$0\")/fds.txt\"\n"
        "mv \"$out.tmp\" \"$out\"\n");
    // Without the execute permission the system would not run the script.
    chmod(path.c_str(), 0755);
    return path;
}

std::string RunAndRead(
    const char* program, const char* commandLine, const char* workDir, const std::string& out)
{
    int pid = -1;
    // Cannot be mistaken for the script's notes, which begin with a folder's path.
    if (!port::SpawnProgram(program, commandLine, workDir, &pid))
        return "<not started>";
    int status = 0;
    waitpid(pid, &status, 0);
    return TempFolder::Read(out);
}

} // namespace

TEST(Spawn, ProgramNamesResolveWithoutExeAndInAnyCase)
{
    TempFolder dir;
    const std::string program = WriteRecorder(dir, "Shell/Shell");
    std::string resolved;
    // The file on disk has no extension: the names differ from it by an added .exe, by case and by
    // a backslash.
    for (const std::string& name :
        { dir / "Shell/Shell", dir / "Shell/Shell.exe", dir / "SHELL/shell.EXE", dir / "shell\\Shell.exe" }) {
        EXPECT_TRUE(port::ResolveProgramPath(name.c_str(), resolved)) << name;
        EXPECT_EQ(resolved, program) << name;
    }
    EXPECT_FALSE(port::ResolveProgramPath((dir / "Shell/Sim.exe").c_str(), resolved));
    EXPECT_FALSE(port::ResolveProgramPath("", resolved));
    // A file that is no program is not started.
    dir.Write("Shell/readme.txt", "text");
    EXPECT_FALSE(port::ResolveProgramPath((dir / "Shell/readme.txt").c_str(), resolved));
}

TEST(Spawn, ArgumentsAreSplitByTheGamesRulesAndNeverInterpreted)
{
    TempFolder dir;
    WriteRecorder(dir, "Shell/Shell");
    const std::string program = dir / "Shell/Shell.exe";
    // The quoted program name is not passed on as an argument, and the two blanks after -n
    // separate just once. The quotes around My Game $HOME keep it in one piece with -s and are
    // removed. The variable, backquotes, semicolon and star arrive as plain text because no shell
    // reads the line.
    const std::string commandLine = "\"" + program + "\" -n  -c -s\"My Game $HOME\" `id`;rm *";
    const std::string out
        = RunAndRead(program.c_str(), commandLine.c_str(), (dir / "Shell/").c_str(), dir / "Shell/out.txt");
    EXPECT_EQ(out, dir / "Shell\n[-n]\n[-c]\n[-sMy Game $HOME]\n[`id`;rm]\n[*]\n");
}

TEST(Spawn, StartsInTheGivenFolderWithOnlyTheStandardStreams)
{
    TempFolder dir;
    WriteRecorder(dir, "Configure/Configure");
    // A descriptor of ours without close-on-exec must stay behind anyway.
    const int opened = open((dir / "held.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(opened, 3);
    // F_DUPFD gives the lowest free number from 57 up and leaves close-on-exec off. The high
    // number stands apart from descriptors the script opens itself.
    const int fd = fcntl(opened, F_DUPFD, 57);
    close(opened);
    ASSERT_EQ(fd, 57);
    const std::string program = dir / "configure/CONFIGURE.exe";
    const std::string commandLine = "\"" + program + "\" /games/Sim/Sim.exe";
    const std::string out = RunAndRead(
        program.c_str(), commandLine.c_str(), (dir / "CONFIGURE").c_str(), dir / "Configure/out.txt");
    close(fd);
    // The folder was given as CONFIGURE but is reported as spelled on disk, so the working folder
    // is matched without regard to case too.
    EXPECT_EQ(out, dir / "Configure\n[/games/Sim/Sim.exe]\n");
    // The shell itself may hold one descriptor of its script open.
    const std::string fds = TempFolder::Read(dir / "Configure/fds.txt");
    // Searching backwards from position 0 can match only at the start, so this tests how the list
    // begins.
    EXPECT_EQ(fds.rfind("0\n1\n", 0), 0u) << fds;
    EXPECT_EQ(fds.find("57\n"), std::string::npos) << fds;
}

TEST(Spawn, MissingProgramOrFolderIsReportedAsFailure)
{
    TempFolder dir;
    WriteRecorder(dir, "Shell/Shell");
    // A value other than -1, to show that a failed start overwrites it.
    int pid = 123;
    EXPECT_FALSE(port::SpawnProgram((dir / "Shell/Missing.exe").c_str(), "x", nullptr, &pid));
    EXPECT_EQ(pid, -1);
    // The program exists here and only the working folder is missing; the caller must still learn
    // of it from the return value.
    EXPECT_FALSE(
        port::SpawnProgram((dir / "Shell/Shell.exe").c_str(), "x", (dir / "NoSuchFolder").c_str(), &pid));
    EXPECT_FALSE(port::SpawnProgram(nullptr, "x", nullptr, &pid));
}
