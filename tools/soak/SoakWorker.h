#pragma once

#include <cstdint>
#include <string>

// One mission of the soak, played in a process of its own (the soak started
// again with --worker): the mission made as the front end makes it, the
// real sim started with the front end's command line, and the player at
// its keys. It tells the supervisor of every frame, every count and every
// event on a pipe, so that a crash or a hang loses nothing of what was
// seen before it.

// The kinds of mission the soak plays.
enum class ESoakMission {
    // The bundled convoy mission, as a single mission.
    Convoy,
    // The first patrol of a new career of the bundled campaign.
    Career,
    // A random patrol of the random mission generator.
    Random,
    // The convoy mission to its first torpedo and a save (the first half of
    // a saved game loaded again).
    SavedFirst,
    // The saved game loaded again, as the front end's Saved Mission starts it.
    SavedLoad,
};

const char* SoakMissionName(ESoakMission mission);

struct CSoakWorkerArgs
{
    ESoakMission mission = ESoakMission::Convoy;
    uint32_t seed = 1;
    // "null" or "gl".
    std::string device = "null";
    int32_t width = 800;
    int32_t height = 600;
    bool steppedClock = true;
    double missionSeconds = 3 * 3600.0;
    double realSeconds = 600.0;
    int32_t compression = 256;
    // The install tree holding Sim/ and Shell/.
    std::string game;
    // The run's folder: the program's user tree, its log and error file.
    std::string run;
    // The saved game a SavedLoad mission loads.
    std::string load;
    // The supervisor's end of the report pipe, -1 for none.
    int reportFd = -1;
    // A fault made on purpose a few frames into the mission (crash, hang,
    // fatal), for the soak's check of its own judgement.
    std::string fault;
};

// Exit codes of a worker that ended on its own.
constexpr int SOAK_WORKER_OK = 0;
constexpr int SOAK_WORKER_BAD_ARGUMENT = 2;
constexpr int SOAK_WORKER_NO_MISSION = 3;
constexpr int SOAK_WORKER_LOAD_FAILED = 4;
constexpr int SOAK_WORKER_NOT_ENDED = 5;

int RunSoakWorker(const CSoakWorkerArgs& args);
