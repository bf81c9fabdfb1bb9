#pragma once

#include "SoakWorker.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The soak's supervisor: it plays each mission of the plan in a worker
// process of its own (this program again, with --worker), watches it,
// and judges it when it ends. A worker that crashes, reports a sanitizer
// finding, stops on a fatal error, or draws no frame for the hang time is a
// fault; the hang is looked at with a debugger (its stacks kept beside the
// run) before the worker is killed. Each mission gets a line of figures,
// and the soak ends with a non-zero status when any mission had a fault.

struct CSoakOptions
{
    // The kinds of mission to play: convoy, career, random, saved.
    std::vector<std::string> missions = { "convoy", "career", "random", "saved" };
    std::vector<uint32_t> seeds = { 1, 2 };
    std::vector<std::string> devices = { "null" };
    int32_t width = 800;
    int32_t height = 600;
    bool steppedClock = true;
    // Mission seconds each mission is played for at most.
    double missionSeconds = 3 * 3600.0;
    // Real minutes each mission is played for at most.
    double minutes = 10.0;
    // Real minutes after which no further mission is started (0: none).
    double totalMinutes = 0.0;
    int32_t compression = 256;
    int32_t jobs = 1;
    // Seconds without a frame that make a hang, and the time the first
    // frame (the mission's loading) may take.
    double hangSeconds = 10.0;
    double loadSeconds = 240.0;
    std::string out;
    std::string game;
    // A fault a worker makes on purpose (crash, hang, fatal): the soak's own
    // check that it finds what it looks for.
    std::string fault;
};

// What was seen of one mission.
struct CSoakRun
{
    std::string name; // "03-career-s2-null"
    std::string mission;
    uint32_t seed = 0;
    std::string device;
    std::string folder;
    // The figures the worker reported, by name (start, stations, torpedoes,
    // hits, gunshots, saves, courses, results, gamestate, handback).
    std::map<std::string, std::string> values;
    int64_t frames = 0;
    // The mission clock at the last frame of the phase being played, and the
    // mission seconds the phases that are over played (a saved game loaded
    // again plays on from the time it was saved at).
    double missionTime = 0.0;
    double playedSeconds = 0.0;
    double realSeconds = 0.0;
    int exitCode = -1;
    int signal = 0;
    // Every fault found, one line each; empty for a clean run.
    std::vector<std::string> faults;
    bool loaded = false;
};

// The faults in what a worker left: its standard error (sanitizer reports,
// the crash report), its error file (a fatal error), its exit. Pure, so
// that the soak's judgement can be checked on texts.
std::vector<std::string> FindWorkerFaults(
    const std::string& stderrText, const std::string& errorFile, int exitCode, int signal, bool hang);

// One line of figures for a run, and the summary of them all.
std::string SoakRunLine(const CSoakRun& run);
std::string SoakSummary(const std::vector<CSoakRun>& runs);

// Reads the command line; false with a message (help set for --help).
bool ParseSoakOptions(int argc, const char* const* argv, const char* gameDefault, CSoakOptions& options,
    std::string& error, bool& help);
const char* SoakUsage();

// The whole soak; the exit status: 0 when every mission was clean.
int RunSoak(const CSoakOptions& options, const char* self, FILE* out);
