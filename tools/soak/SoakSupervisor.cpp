// The soak's supervisor: workers started, watched and judged.
#include "SoakSupervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// What the watch reads of a worker's stderr and error file at most.
constexpr size_t TEXT_READ_MAX = size_t(16) << 20;
// Seconds a worker may take past its real time to end the mission, and to
// end the program once the player has quit.
constexpr double END_GRACE_SECONDS = 120.0;
// Counted from the last frame report, not from the moment the player finished.
constexpr double EXIT_SECONDS = 60.0;
// TakeStacksAndKill waits at most this long for the debugger, and the supervisor's loop stands
// still meanwhile.
constexpr double GDB_SECONDS = 60.0;

// Seconds on the steady clock, so a change of the system's date cannot fake a hang. Only
// differences between two readings mean anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "";
    // Room for the largest read is taken first, then cut to what the file really held. A file that
    // cannot be opened gives the same empty text as an empty one.
    std::string text(TEXT_READ_MAX, '\0');
    file.read(&text[0], (std::streamsize)text.size());
    text.resize((size_t)file.gcount());
    return text;
}

// The line of the text that holds the mark, trimmed.
std::string LineWith(const std::string& text, size_t at)
{
    // For "a\nERROR x\r\nb" and a mark at 2, the newline before is at 1 and the next at 10, so the
    // cut is "ERROR x\r" and the trimming leaves "ERROR x". Without a newline on one side, the
    // text's own start or end is the bound.
    size_t start = text.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Reads a count the worker reported with a "set" line; a name it never reported gives the fallback
// text.
std::string Value(const CSoakRun& run, const char* name, const char* none = "-")
{
    const auto it = run.values.find(name);
    return it != run.values.end() ? it->second : none;
}

// ---- one phase of a run: a worker process

struct CPhase
{
    ESoakMission mission;
    // Also names the phase's files in the run's folder, such as play.out and play.err, and begins
    // each of its faults.
    std::string label; // "play", "first", "load"
};

// The supervisor's side of one running process. RunSoak keeps it from StartWorker until the
// process is reaped, its pipe closed and Judge has passed on it.
struct CWorker
{
    // Not owned: it points into RunSoak's list of runs, which outlives the workers. Both phases of
    // a saved game write to the same run.
    CSoakRun* run = nullptr;
    CPhase phase;
    pid_t pid = -1;
    int fd = -1;
    // The tail of the reports that has no newline yet; ReadReports completes it with later bytes.
    std::string pending;
    double started = 0.0;
    // Set to the start time at first, so the wait for the first frame is measured with the same
    // field as a later hang.
    double lastFrame = 0.0;
    // Chooses the patience: loadSeconds before the first frame, hangSeconds after it.
    bool framed = false;
    bool played = false; // the player's mission is over (the program ends)
    bool hang = false;
    bool overtime = false;
    double realLimit = 0.0;
};

std::vector<std::string> WorkerArgs(const CSoakOptions& options, const CSoakRun& run, const CPhase& phase,
    const std::string& self, const std::string& load)
{
    // The 3 after --report-fd must match the descriptor StartWorker puts the pipe's writing end
    // on.
    std::vector<std::string> args
        = { self, "--worker", SoakMissionName(phase.mission), "--seed", std::to_string(run.seed), "--device",
              run.device, "--size", std::to_string(options.width) + "x" + std::to_string(options.height),
              "--mission-time", std::to_string(options.missionSeconds), "--minutes",
              std::to_string(options.minutes), "--compression", std::to_string(options.compression), "--game",
              options.game, "--run", run.folder, "--report-fd", "3" };
    if (!options.steppedClock) {
        args.push_back("--clock");
        args.push_back("real");
    }
    if (!load.empty()) {
        args.push_back("--load");
        args.push_back(load);
    }
    if (!options.fault.empty()) {
        args.push_back("--fault");
        args.push_back(options.fault);
    }
    return args;
}

bool StartWorker(CWorker& w, const CSoakOptions& options, const std::string& self, const std::string& load)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // Arguments and paths are built before the fork, so the child finds them ready in its copy of
    // the memory.
    const std::vector<std::string> args = WorkerArgs(options, *w.run, w.phase, self, load);
    const std::string out = (fs::path(w.run->folder) / (w.phase.label + ".out")).string();
    const std::string err = (fs::path(w.run->folder) / (w.phase.label + ".err")).string();
    // The leak checker cannot name what the display drivers allocate and
    // drop again: a run on OpenGL is checked for memory errors only.
    std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    // Added behind what the environment already asks for: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0".
    if (w.run->device == "gl")
        asan += std::string(asan.empty() ? "" : ":") + "detect_leaks=0";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Each phase has its own label, so emptying these files on opening does not cost the other
        // phase its output.
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o >= 0)
            dup2(o, STDOUT_FILENO);
        if (e >= 0)
            dup2(e, STDERR_FILENO);
        // The pipe must be on 3 before the loop below closes everything from 4 to 255. That loop
        // drops the original pipe ends and those of other workers, which the fork copied.
        dup2(fds[1], 3);
        for (int fd = 4; fd < 256; ++fd)
            close(fd);
        if (!asan.empty())
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the supervisor, which would otherwise run or be written twice; Judge sees 127 as
        // the exit code.
        _exit(127);
    }
    // The supervisor keeps only the reading end; with its own writing end open, the pipe would
    // never report its end.
    close(fds[1]);
    // ReadReports reads until nothing is left, which on a blocking pipe would stop the whole
    // supervisor at a silent worker.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    w.pid = pid;
    w.fd = fds[0];
    w.started = w.lastFrame = Now();
    // With 10 minutes of play the limit is 10 * 60 + 120 = 720 seconds from the start.
    w.realLimit = options.minutes * 60.0 + END_GRACE_SECONDS;
    return true;
}

// Takes one report without its newline, either "frame <count> <mission time>" or "set <name>
// <value>". Lines of another form are ignored.
void HandleLine(CWorker& w, const std::string& line)
{
    CSoakRun& run = *w.run;
    if (line.compare(0, 6, "frame ") == 0) {
        long long frames = 0;
        double time = 0.0;
        if (std::sscanf(line.c_str() + 6, "%lld %lf", &frames, &time) == 2) {
            run.frames = frames;
            run.missionTime = time;
        }
        // Outside the check above: a frame line whose numbers cannot be read still proves the
        // worker alive.
        w.framed = true;
        w.lastFrame = Now();
        run.loaded = true;
    } else if (line.compare(0, 4, "set ") == 0) {
        // In "set hits 2" the search from 4 finds the space at 8, so the name is "hits" and the
        // value "2". The value runs to the line's end and may hold spaces; a later report of the
        // same name replaces it.
        const size_t space = line.find(' ', 4);
        if (space != std::string::npos) {
            const std::string name = line.substr(4, space - 4);
            run.values[name] = line.substr(space + 1);
            if (name == "results")
                w.played = true;
        }
    }
}

// Empties the pipe, then hands on the complete lines. A read can end inside a line, so "frame 12
// 3" waits in pending until "4.5\n" arrives.
void ReadReports(CWorker& w)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(w.fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        w.pending.append(buffer, (size_t)n);
    }
    size_t start = 0;
    for (size_t nl; (nl = w.pending.find('\n', start)) != std::string::npos; start = nl + 1)
        HandleLine(w, w.pending.substr(start, nl - start));
    // What follows the last newline stays for the next call; without any newline start is 0 and
    // nothing is erased.
    w.pending.erase(0, start);
}

// A worker that draws no more frames: its stacks taken by the debugger,
// then it is killed.
void TakeStacksAndKill(CWorker& w)
{
    const std::string stacks = (fs::path(w.run->folder) / (w.phase.label + "-stacks.txt")).string();
    const pid_t gdb = fork();
    if (gdb == 0) {
        const int o = open(stacks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o >= 0) {
            dup2(o, STDOUT_FILENO);
            dup2(o, STDERR_FILENO);
        }
        const std::string pid = std::to_string(w.pid);
        // In batch mode gdb attaches, prints the stack of each thread and leaves. Its output goes
        // to the stacks file through the descriptors set above.
        execlp(
            "gdb", "gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", (char*)nullptr);
        _exit(127);
    }
    if (gdb > 0) {
        const double until = Now() + GDB_SECONDS;
        int status = 0;
        // Looks ten times a second whether the debugger has ended. One that overstays is killed
        // and reaped here, so that it cannot hold up the soak.
        while (waitpid(gdb, &status, WNOHANG) == 0) {
            if (Now() > until) {
                kill(gdb, SIGKILL);
                waitpid(gdb, &status, 0);
                break;
            }
            usleep(100000);
        }
    }
    // Done even when the debugger could not be started. The worker is not reaped here: the caller
    // must still wait for it.
    kill(w.pid, SIGKILL);
}

// Turns an ended phase into times, exit data and faults on its run. It needs the status from
// waitpid and the last reports already read, since the mission time comes from them.
void Judge(CWorker& w, int status)
{
    CSoakRun& run = *w.run;
    // The phase's mission seconds, from the player's first frame on.
    const auto start = run.values.find("start");
    if (start != run.values.end()) {
        // A start of 100 and a last mission time of 460 add 360 seconds. The value is then erased,
        // so the next phase counts from its own start.
        run.playedSeconds += std::max(0.0, run.missionTime - std::atof(start->second.c_str()));
        run.values.erase(start);
    }
    run.realSeconds += Now() - w.started;
    // Exactly one of the two tells how the process ended: a signal leaves the exit code at -1, a
    // normal exit leaves the signal at 0.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const fs::path folder = run.folder;
    const std::string err = ReadText(folder / (w.phase.label + ".err"));
    // The error file belongs to the user tree the phases share: each
    // phase's is kept under its name.
    const fs::path errorFile = folder / "state" / "kelvane" / "ORVEX.ERR";
    std::string fatal;
    std::error_code ec;
    if (fs::exists(errorFile, ec)) {
        fatal = ReadText(errorFile);
        // Moved away as well as kept: left in place, it would be found again and blamed on the
        // next phase.
        fs::rename(errorFile, folder / (w.phase.label + "-ORVEX.ERR"), ec);
    }
    // The supervisor's own SIGKILL must not be listed as the worker's fault, so the signal is
    // passed on as 0 for these.
    const bool killedForHang = w.hang || w.overtime;
    std::vector<std::string> found
        = FindWorkerFaults(err, fatal, run.exitCode, killedForHang ? 0 : run.signal, w.hang);
    if (w.overtime)
        found.push_back("the mission did not end in its time");
    // The exit code speaks only when nothing better explains the end; a sanitizer report, for one,
    // already accounts for it.
    if (!killedForHang && run.exitCode != 0 && found.empty()) {
        switch (run.exitCode) {
        case SOAK_WORKER_NO_MISSION:
            found.push_back("no mission could be made");
            break;
        case SOAK_WORKER_LOAD_FAILED:
            found.push_back("the mission did not load");
            break;
        case SOAK_WORKER_NOT_ENDED:
            found.push_back("the program ended before the player quit");
            break;
        default:
            found.push_back("exit status " + std::to_string(run.exitCode));
        }
    }
    for (const std::string& f : found)
        run.faults.push_back(w.phase.label + ": " + f);
}

// The saved game the first half of a saved-and-loaded run wrote.
std::string FindSavedGame(const CSoakRun& run)
{
    const fs::path games = fs::path(run.folder) / "data" / "kelvane" / "Save" / "Games";
    std::error_code ec;
    // Stays empty when the folder cannot be read or holds no .gam file; WorkerArgs then leaves out
    // --load.
    fs::path newest;
    fs::file_time_type when {};
    for (const auto& entry : fs::directory_iterator(games, ec))
        if (entry.path().extension() == ".gam" && (newest.empty() || entry.last_write_time() > when)) {
            newest = entry.path();
            when = entry.last_write_time();
        }
    return newest.string();
}

// A run with the phases still to be played, the next one in front. The phase being played has
// already been taken off.
struct CJob
{
    CSoakRun* run;
    std::deque<CPhase> phases;
};

} // namespace

// ---- judgement

std::vector<std::string> FindWorkerFaults(
    const std::string& stderrText, const std::string& errorFile, int exitCode, int signal, bool hang)
{
    std::vector<std::string> faults;
    static const char* const c_aReports[] = {
        "ERROR: AddressSanitizer",
        "ERROR: LeakSanitizer",
        "WARNING: ThreadSanitizer",
        "runtime error:",
    };
    for (const char* mark : c_aReports) {
        // Only the first report of each kind is quoted, so a flood of the same error makes one
        // fault. The full text remains in the .err file.
        const size_t at = stderrText.find(mark);
        if (at != std::string::npos)
            faults.push_back("sanitizer: " + LineWith(stderrText, at));
    }
    // The game's own crash report: the label, then the exception's name.
    const size_t crash = stderrText.find("Orvex main EXCEPTION_");
    if (crash != std::string::npos)
        faults.push_back("crash: " + LineWith(stderrText, crash));
    if (!errorFile.empty()) {
        // A file with any content counts as a fatal error; the line holding "Error " only adds the
        // detail.
        std::string error = "fatal error";
        const size_t at = errorFile.find("Error ");
        if (at != std::string::npos)
            error += ": " + LineWith(errorFile, at);
        faults.push_back(error);
    }
    if (hang)
        faults.push_back("hang: no frame for the hang time");
    // After a crash report the signal would tell the same crash a second time.
    if (signal != 0 && crash == std::string::npos)
        faults.push_back(
            std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")");
    // A crash report or a fatal error explains their exit status.
    if (faults.empty() && exitCode == 255)
        faults.push_back("exit status 255 without a report");
    return faults;
}

std::string SoakRunLine(const CSoakRun& run)
{
    char line[512];
    std::snprintf(line, sizeof line,
        "%-24s mission %6.0f s  real %5.0f s  frames %7lld  stations %2s  torpedoes %2s hits %2s  gun %2s  "
        "saves %s loads %s  course %s  results %s  state %s",
        run.name.c_str(), run.playedSeconds, run.realSeconds, static_cast<long long>(run.frames),
        Value(run, "stations", "0").c_str(), Value(run, "torpedoes", "0").c_str(),
        Value(run, "hits", "0").c_str(), Value(run, "gunshots", "0").c_str(),
        Value(run, "saves", "0").c_str(), Value(run, "loads", "0").c_str(),
        Value(run, "courses", "0").c_str(), Value(run, "results", "0").c_str(),
        Value(run, "gamestate").c_str());
    // The faults are added outside the fixed buffer, so their number and length do not cut the
    // line short.
    std::string text = line;
    text += run.faults.empty() ? "  OK" : "  FAULT";
    for (const std::string& f : run.faults)
        text += "\n    " + f;
    return text;
}

std::string SoakSummary(const std::vector<CSoakRun>& runs)
{
    double missionSeconds = 0.0, realSeconds = 0.0;
    int faulty = 0, torpedoes = 0, hits = 0;
    for (const CSoakRun& run : runs) {
        missionSeconds += run.playedSeconds;
        // Sums each run's own time, not the soak's: two workers side by side for 600 seconds each
        // count as 20.0 minutes.
        realSeconds += run.realSeconds;
        torpedoes += std::atoi(Value(run, "torpedoes", "0").c_str());
        hits += std::atoi(Value(run, "hits", "0").c_str());
        // Counts runs with faults, however many faults each has.
        faulty += run.faults.empty() ? 0 : 1;
    }
    char text[256];
    std::snprintf(text, sizeof text,
        "%zu missions, %.1f hours of mission time in %.1f minutes, %d torpedoes, %d hits; %d with faults\n",
        runs.size(), missionSeconds / 3600.0, realSeconds / 60.0, torpedoes, hits, faulty);
    return text;
}

// ---- the soak

int RunSoak(const CSoakOptions& options, const char* self, FILE* out)
{
    std::error_code ec;
    fs::create_directories(options.out, ec);
    // Asks for the result rather than trusting the call above, which also returns false for a
    // folder that was already there.
    if (!fs::is_directory(options.out, ec)) {
        std::fprintf(stderr, "soak: the folder %s cannot be made\n", options.out.c_str());
        return 2;
    }
    // Workers run this same program; the link in /proc names it whatever the working directory or
    // the way it was called.
    const std::string selfPath = fs::canonical("/proc/self/exe", ec).string();
    (void)self;

    // The plan: every mission kind for every seed on every device.
    std::vector<std::unique_ptr<CSoakRun>> runs;
    std::deque<CJob> jobs;
    int number = 0;
    for (uint32_t seed : options.seeds)
        for (const std::string& device : options.devices)
            for (const std::string& mission : options.missions) {
                // Held by pointer, so the jobs' and workers' pointers stay good while the list
                // grows.
                auto run = std::make_unique<CSoakRun>();
                char name[96];
                // The first convoy run with seed 7 on "gl" is named "01-convoy-s7-gl"; the running
                // number keeps the names apart.
                std::snprintf(
                    name, sizeof name, "%02d-%s-s%u-%s", ++number, mission.c_str(), seed, device.c_str());
                run->name = name;
                run->mission = mission;
                run->seed = seed;
                run->device = device;
                run->folder = (fs::absolute(options.out, ec) / name).string();
                // An earlier soak's folder of this name goes first, or FindSavedGame could pick up
                // an old game.
                fs::remove_all(run->folder, ec);
                fs::create_directories(run->folder, ec);
                CJob job { run.get(), {} };
                if (mission == "convoy")
                    job.phases.push_back({ ESoakMission::Convoy, "play" });
                else if (mission == "career")
                    job.phases.push_back({ ESoakMission::Career, "play" });
                else if (mission == "random")
                    job.phases.push_back({ ESoakMission::Random, "play" });
                else {
                    // Any other mission name is played as a saved game: one worker saves it, then
                    // a second loads it.
                    job.phases.push_back({ ESoakMission::SavedFirst, "first" });
                    job.phases.push_back({ ESoakMission::SavedLoad, "load" });
                }
                jobs.push_back(std::move(job));
                runs.push_back(std::move(run));
            }

    const double soakStart = Now();
    std::vector<std::pair<CWorker, CJob>> active;
    std::vector<CSoakRun> finished;
    while (!jobs.empty() || !active.empty()) {
        // Start workers while there is room and time.
        while (!jobs.empty() && (int32_t)active.size() < options.jobs) {
            // The limit only stops new starts; workers already running play on. A limit of 0 or
            // less means none.
            if (options.totalMinutes > 0.0 && Now() - soakStart > options.totalMinutes * 60.0) {
                std::fprintf(out, "soak: %zu missions not started: the soak's time is up\n", jobs.size());
                jobs.clear();
                break;
            }
            CJob job = std::move(jobs.front());
            jobs.pop_front();
            CWorker w;
            w.run = job.run;
            w.phase = job.phases.front();
            job.phases.pop_front();
            std::string load;
            if (w.phase.mission == ESoakMission::SavedLoad) {
                // Looked up only now, as the game does not exist before the first phase has ended.
                load = FindSavedGame(*w.run);
                w.run->values["loads"] = "1";
            }
            std::fprintf(out, "soak: %s %s started\n", w.run->name.c_str(), w.phase.label.c_str());
            std::fflush(out);
            if (!StartWorker(w, options, selfPath, load)) {
                w.run->faults.push_back("the worker could not be started");
                finished.push_back(*w.run);
                continue;
            }
            active.emplace_back(std::move(w), std::move(job));
        }
        if (active.empty())
            continue;
        std::vector<pollfd> polls;
        for (auto& a : active)
            polls.push_back({ a.first.fd, POLLIN, 0 });
        // Wakes on a report, or after a quarter of a second so that silent workers still have
        // their times checked.
        poll(polls.data(), polls.size(), 250);
        for (size_t i = 0; i < active.size();) {
            CWorker& w = active[i].first;
            CJob& job = active[i].second;
            // Read before the silence is measured: frames that waited in the pipe while another
            // worker's stacks were taken must count first.
            ReadReports(w);
            const double now = Now();
            int status = 0;
            pid_t ended = waitpid(w.pid, &status, WNOHANG);
            if (ended == 0) {
                const double quiet = now - w.lastFrame;
                // Once the player has finished, missing frames are no longer a hang; the next
                // check then allows EXIT_SECONDS.
                if (!w.played && quiet > (w.framed ? options.hangSeconds : options.loadSeconds)) {
                    w.hang = true;
                    std::fprintf(out, "soak: %s %s: no frame for %.0f s: taking its stacks\n",
                        w.run->name.c_str(), w.phase.label.c_str(), quiet);
                    TakeStacksAndKill(w);
                } else if (now - w.started > w.realLimit || (w.played && quiet > EXIT_SECONDS)) {
                    w.overtime = true;
                    TakeStacksAndKill(w);
                } else {
                    ++i;
                    continue;
                }
                // The worker has just been killed, so this wait reaps it and gives Judge its
                // status.
                waitpid(w.pid, &status, 0);
            }
            // Picks up what the worker wrote between the first read and its end, such as its last
            // counts.
            ReadReports(w);
            close(w.fd);
            // Judge only adds faults, so an unchanged number means that this phase had none.
            const size_t before = w.run->faults.size();
            Judge(w, status);
            const bool clean = w.run->faults.size() == before;
            if (clean && !job.phases.empty()) {
                // The next phase goes on in the same player's folders.
                jobs.push_front(std::move(job));
            } else {
                if (!job.phases.empty())
                    w.run->faults.push_back(job.phases.front().label + ": not played after the fault");
                const std::string line = SoakRunLine(*w.run);
                std::fprintf(out, "%s\n", line.c_str());
                std::fflush(out);
                std::ofstream(fs::path(w.run->folder) / "summary.txt") << line << "\n";
                finished.push_back(*w.run);
            }
            // The next worker moves into this place, so i stays as it is.
            active.erase(active.begin() + (long)i);
        }
    }

    const std::string summary = SoakSummary(finished);
    std::fprintf(out, "%s", summary.c_str());
    std::ofstream all(fs::path(options.out) / "summary.txt");
    for (const CSoakRun& run : finished)
        all << SoakRunLine(run) << "\n";
    all << summary;
    for (const CSoakRun& run : finished)
        if (!run.faults.empty())
            return 1;
    // A soak that finished no run counts as failed. The results are 0 without faults, 1 with them
    // and 2 when the output folder could not be made.
    return finished.empty() ? 1 : 0;
}
