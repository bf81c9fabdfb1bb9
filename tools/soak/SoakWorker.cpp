// A worker of the soak: one mission in the real sim, played at its keys.
#include "SoakWorker.h"

#include "SoakPlayer.h"

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "port/CrashHandler.h"
#include "port/Input.h"
#include "port/Window.h"
#include "shell/CClipGen.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CUnitDB.h"
#include "sim/runner/CRunnerSession.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

void MakeFault(const std::string& fault);

namespace {

constexpr double FRAME_SECONDS = 1.0 / 30.0;
// The frame a fault asked for is made at: the mission is running.
constexpr int64_t FAULT_FRAME = 90;
constexpr char PLAYER_NAME[] = "Soak";

// ---- the report pipe

class CReportPipe
{
public:
    explicit CReportPipe(int fd)
        : m_fd(fd)
    {
    }
    // One line; a pipe the supervisor no longer reads loses it.
    void Line(const std::string& text) const
    {
        if (m_fd < 0)
            return;
        std::string line = text;
        line += '\n';
        const char* p = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t n = write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            p += n;
            left -= (size_t)n;
        }
    }
    void Note(const std::string& text) const
    {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        Line("note " + text);
    }
    void Value(const std::string& name, const std::string& value) const { Line("set " + name + " " + value); }

private:
    int m_fd;
};

// ---- the missions, made as the front end makes them

std::string Quoted(const char* sw, const std::string& value)
{
    return std::string(sw) + "\"" + value + "\"";
}

// The first patrol of a new career, written from its template into the
// player's Sim/Scenarios/CamScen.sdf, and the sim's command line for it.
bool MakeCareerMission(
    const CSoakWorkerArgs& args, const fs::path& game, std::string& arguments, const CReportPipe& report)
{
    const PPath savedHome = g_pathHome;
    g_pathHome.Set((game / "Shell").string().c_str(), nullptr);
    CUnitDB::ClearCache();
    UFileProfile::ForgetCacheCopies();
    SeedRandom(args.seed);
    bool made = false;
    {
        CCamDatabase db;
        const std::string name = std::string(PLAYER_NAME) + std::to_string(args.seed);
        if (db.NewCareer(name.c_str(), "atlantic") && db.BuildCampaignMission()) {
            std::string mission;
            made = PUserTree::GetPath(PUserTree::USER_DATA, "Sim/Scenarios/CamScen.sdf", mission);
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, " -c -r%u -v%d ", static_cast<unsigned>(db.m_uRealismBits),
                static_cast<int>(db.m_fVulnerability * 100.0f));
            arguments
                = Quoted("-p", name) + numbers + Quoted("-i", db.m_szInsignia) + " " + Quoted("-s", mission);
            report.Note("career " + name + ": first patrol written to " + mission);
        }
    }
    CUnitDB::ClearCache();
    UFileProfile::ForgetCacheCopies();
    g_pathHome = savedHome;
    return made;
}

// A random patrol from settings the seed draws, as the generator's screen
// would set them, written where the front end writes it.
bool MakeRandomMission(
    const CSoakWorkerArgs& args, const fs::path& game, std::string& arguments, const CReportPipe& report)
{
    const PPath savedHome = g_pathHome;
    g_pathHome.Set((game / "Shell").string().c_str(), nullptr);
    SeedRandom(args.seed);
    CClipGen::ResetSettings();
    SRandomMissionSettings& s = g_RandomMission;
    s.kind = GetRandom() % 3;
    s.period = GetRandom() % 3;
    s.area = GetRandom() % CClipGen::AREA_CNT;
    s.weather = GetRandom() % 6;
    s.timeOfDay = GetRandom() % 6;
    s.size = GetRandom() % 3;
    s.escort = s.kind == CClipGen::KIND_SUBS ? 0 : GetRandom() % 2;
    s.boatModel = GetRandom() % CClipGen::BOAT_MODEL_CNT;
    s.approach = GetRandom() % 3;
    CClipGen::DrawVariant();
    CClipGen::TakeAreaPosition();
    char name[64];
    CClipGen::GetTemplateName(s, name, sizeof name);
    // Named before the settings go back to their defaults below.
    const std::string boat = CClipGen::GetBoatModelName(s.boatModel);
    std::string path;
    const bool made
        = GenerateRandomMission() && PUserTree::GetPath(PUserTree::USER_DATA, RANDOM_MISSION_FILE, path);
    CClipGen::ResetSettings();
    g_pathHome = savedHome;
    if (!made)
        return false;
    report.Note(std::string("random patrol ") + name + " (boat " + boat + ") written to " + path);
    // The sim takes the file's whole name: its -s names a file that exists.
    arguments = Quoted("-p", PLAYER_NAME) + " " + Quoted("-i", "2Roriz") + " -l " + Quoted("-s", path);
    return true;
}

bool MakeMission(
    const CSoakWorkerArgs& args, const fs::path& game, std::string& arguments, const CReportPipe& report)
{
    switch (args.mission) {
    case ESoakMission::Convoy:
    case ESoakMission::SavedFirst:
        arguments = Quoted("-p", PLAYER_NAME) + " " + Quoted("-i", "2Roriz") + " -l "
            + Quoted("-s", (game / "Sim/Scenarios/ConvoyBiscay.SDF").string());
        return true;
    case ESoakMission::Career:
        return MakeCareerMission(args, game, arguments, report);
    case ESoakMission::Random:
        return MakeRandomMission(args, game, arguments, report);
    case ESoakMission::SavedLoad:
        if (args.load.empty() || !fs::is_regular_file(args.load))
            return false;
        arguments
            = Quoted("-p", PLAYER_NAME) + " " + Quoted("-i", "2Roriz") + " -lf " + Quoted("-s", args.load);
        return true;
    }
    return false;
}

// ---- the sim with its player

// The sim application as the program runs it, with the player taking its
// turn once a main-loop pass, after the frame.
class CSoakSim : public CKV2Sim
{
public:
    CSoakSim(const CSoakWorkerArgs& args, const CReportPipe& report)
        : m_args(args)
        , m_report(report)
    {
    }
    ~CSoakSim() override { delete m_pPlayer; }

    void StartPlayer(const CSoakPlayerSetup& setup)
    {
        CSoakReporter reporter;
        reporter.note = [this](const std::string& text) { m_report.Note(text); };
        reporter.value
            = [this](const std::string& name, const std::string& value) { m_report.Value(name, value); };
        m_pPlayer = new CSoakPlayer(*this, setup, reporter);
    }
    CSoakPlayer* Player() const { return m_pPlayer; }
    const std::string& HandedBackTo() const { return m_sHandBack; }

    void DoUpdate() override
    {
        CKV2Sim::DoUpdate();
        ++m_nFrames;
        char line[64];
        std::snprintf(line, sizeof line, "frame %lld %.2f", static_cast<long long>(m_nFrames),
            static_cast<double>(GetCurrentMissionTime()));
        m_report.Line(line);
        if (m_nFrames == FAULT_FRAME)
            MakeFault(m_args.fault);
        if (m_pPlayer != nullptr)
            m_pPlayer->OnFrame();
    }
    void DoDeactivate() override
    {
        CKV2Sim::DoDeactivate();
        m_bFocusLost = true;
    }
    void Idle() override
    {
        CKV2Sim::Idle();
        if (m_args.steppedClock)
            PClock::Step(FRAME_SECONDS);
        if (m_pPlayer != nullptr)
            m_pPlayer->OnPass(m_bFocusLost);
        // The desktop gives the window the focus, as a player's click on it
        // does: the devices are taken again once the focus is there.
        if (m_bFocusLost || !IsActive() || !m_bShown) {
            m_bFocusLost = false;
            m_bShown = true;
            port::InputFeedFocus(true);
            port::WindowMessage message;
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
        }
    }
    void DoTerminate() override
    {
        CKV2Sim::DoTerminate();
        // The hand-back the program asks for is the soak's to note, not to
        // make: the front end is not part of the run.
        if (g_sLaunchProgram[0] != '\0') {
            m_sHandBack = std::string(g_sLaunchProgram) + " " + g_sLaunchArgs;
            g_sLaunchProgram[0] = '\0';
        }
    }

private:
    const CSoakWorkerArgs& m_args;
    const CReportPipe& m_report;
    CSoakPlayer* m_pPlayer = nullptr;
    int64_t m_nFrames = 0;
    bool m_bFocusLost = false;
    bool m_bShown = false;
    std::string m_sHandBack;
};

} // namespace

void MakeFault(const std::string& fault)
{
    if (fault == "crash") {
        raise(SIGSEGV);
    } else if (fault == "hang") {
        for (;;)
            pause();
    } else if (fault == "fatal") {
        FatalError(-1, "a fault the soak asked for", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
}

const char* SoakMissionName(ESoakMission mission)
{
    switch (mission) {
    case ESoakMission::Convoy:
        return "convoy";
    case ESoakMission::Career:
        return "career";
    case ESoakMission::Random:
        return "random";
    case ESoakMission::SavedFirst:
        return "saved-first";
    case ESoakMission::SavedLoad:
        return "saved-load";
    }
    return "?";
}

int RunSoakWorker(const CSoakWorkerArgs& args)
{
    const CReportPipe report(args.reportFd);
    // A hang is looked at by a debugger the supervisor starts.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::error_code ec;
    const fs::path game = fs::absolute(args.game, ec);
    const fs::path run = fs::absolute(args.run, ec);
    fs::create_directories(run, ec);

    CRunnerStart start;
    start.home = game / "Sim";
    start.results = run;
    start.device = args.device == "gl" ? ERunnerDevice::OpenGL : ERunnerDevice::Null;
    start.width = args.width;
    start.height = args.height;
    start.steppedClock = args.steppedClock;
    start.seed = args.seed;
    std::string error;
    // The user tree first: the front end writes its missions into it.
    if (!PrepareRunnerProgram(start, error)) {
        report.Note("cannot start: " + error);
        return SOAK_WORKER_BAD_ARGUMENT;
    }
    std::string arguments;
    if (!MakeMission(args, game, arguments, report)) {
        report.Note(std::string("no ") + SoakMissionName(args.mission) + " mission could be made");
        return SOAK_WORKER_NO_MISSION;
    }
    start.arguments = arguments;
    if (!PrepareRunnerProgram(start, error)) {
        report.Note("cannot start: " + error);
        return SOAK_WORKER_BAD_ARGUMENT;
    }
    report.Note("Sim " + arguments);
    PrepareCrashReport();
    port::InstallCrashHandler(ReportException, "Orvex main");

    CSoakPlayerSetup setup;
    setup.play = args.mission == ESoakMission::SavedFirst ? ESoakPlay::UntilSaved : ESoakPlay::Full;
    setup.missionSeconds = args.missionSeconds;
    setup.realSeconds = args.realSeconds;
    setup.compression = args.compression;
    setup.width = args.width;
    setup.height = args.height;

    auto* sim = new CSoakSim(args, report);
    g_pGame = sim;
    port::InputFeedFocus(true);
    int code = SOAK_WORKER_OK;
    if (!sim->Initialize()) {
        report.Note("the mission did not load");
        code = SOAK_WORKER_LOAD_FAILED;
    } else {
        sim->StartPlayer(setup);
        sim->Run();
        const CSoakPlayer* player = sim->Player();
        report.Value("results", player->ReachedResults() ? "1" : "0");
        report.Value("gamestate", std::to_string(g_nGameState));
        if (!player->Finished()) {
            report.Note("the program ended before the player quit");
            code = SOAK_WORKER_NOT_ENDED;
        }
    }
    sim->Terminate();
    report.Value("handback", sim->HandedBackTo().empty() ? "-" : sim->HandedBackTo());
    delete sim;
    g_pGame = nullptr;
    CloseLog();
    EndRunnerProgram();
    report.Line("done " + std::to_string(code));
    return code;
}
