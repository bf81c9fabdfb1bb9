// The runner's mission: the sim application started as the program starts
// it, but on the null devices, with settings of its own, a stepped clock and
// every file it writes inside the results folder.
#include "sim/runner/CScenarioRunner.h"

#include "sim/runner/CRunnerSession.h"

#include "engine/PClock.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/Window.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "ui/IControl.h"
#include "ui/IHandler.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The frame the runner steps the program clock by.
constexpr double FRAME_SECONDS = 1.0 / 30.0;
// A mission that stands paused ends when the program has run this much
// longer than the limit.
constexpr double PAUSED_GRACE_SECONDS = 60.0;
// Frames the results screen may take to open, and the program to end.
constexpr int ENDING_FRAMES_MAX = 300;
// The pause dialog's continue button and the messages the runner posts as a
// player's buttons would.
constexpr int32_t PAUSE_CONTINUE_CONTROL = 1;
constexpr int32_t MSG_END_MISSION = 2003;
constexpr int32_t MSG_QUIT = 2006;
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// ---- orders

struct COrderContext
{
    CKV2Sim& sim;
    bool ended = false;
};

bool GiveCompression(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    if (g_pSubControl == nullptr) {
        note = "no boat to order";
        return false;
    }
    g_pSubControl->SetTimeCompression(static_cast<int32_t>(order.value), false);
    note = "level " + std::to_string(g_pSubControl->GetTimeCompression());
    return true;
}

// The boat's manoeuvring orders, as the stations give them.
bool GiveCourse(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    g_pSubControl->SetOrderedCourse(static_cast<float>(order.value / RADIANS_TO_DEGREES));
    char text[64];
    std::snprintf(text, sizeof(text), "ordered course %.1f",
        static_cast<double>(g_pSubControl->GetOrderedCourse()) * RADIANS_TO_DEGREES);
    note = text;
    return true;
}

bool GiveDepth(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    g_pSubControl->SetOrderedDepth(static_cast<float>(order.value));
    char text[64];
    std::snprintf(
        text, sizeof(text), "ordered depth %.1f", static_cast<double>(g_pSubControl->GetOrderedDepth()));
    note = text;
    return true;
}

// The telegraph as its keys and buttons ring it, with the helmsman's answer.
bool GiveTelegraph(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    g_pSubControl->OrderSpeed(CSubControl::GetTelegraphPosition(static_cast<int32_t>(order.value)));
    note = "telegraph at " + std::to_string(g_pSubControl->GetTelegraph());
    return true;
}

// The rudder laid over as its keys and the helm dial lay it: the boat
// answers with her own turn, no course held.
bool GiveRudder(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    g_pSubControl->SetRudder(static_cast<float>(order.value / RADIANS_TO_DEGREES));
    char text[64];
    std::snprintf(text, sizeof(text), "rudder at %.1f",
        static_cast<double>(g_pSubControl->GetRudderOrder()) * RADIANS_TO_DEGREES);
    note = text;
    return true;
}

bool GiveCrashDive(COrderContext&, const CRunnerOrder&, std::string& note)
{
    g_pSubControl->CrashDive();
    note = "ordered";
    return true;
}

bool GiveSurface(COrderContext&, const CRunnerOrder&, std::string& note)
{
    const bool can = g_pSubControl->CanEmergencySurface();
    g_pSubControl->EmergencySurface();
    note = can ? "surfacing" : "cannot surface";
    return can;
}

// The periscope as its keys move it: at periscope depth the watch sees only
// through the raised scope. The note says whether it moves.
bool GiveRaiseScope(COrderContext&, const CRunnerOrder&, std::string& note)
{
    g_pSubControl->RaisePeriscope();
    const bool moving = g_pSubControl->m_fPeriMotion > 0.0f;
    const bool up = g_pSubControl->GetPeriscopeHeight() >= g_pSubControl->m_fPeriMax;
    note = moving ? "raising" : (up ? "already raised" : "not raised");
    return moving || up;
}

bool GiveLowerScope(COrderContext&, const CRunnerOrder&, std::string& note)
{
    g_pSubControl->LowerPeriscope(true);
    const bool moving = g_pSubControl->m_fPeriMotion < 0.0f;
    const bool down = g_pSubControl->GetPeriscopeHeight() <= 0.0f;
    note = moving ? "lowering" : (down ? "already housed" : "not lowered");
    return moving || down;
}

// The nearest enemy the boat holds a contact on becomes the director's
// target, as the attack periscope's lock does.
bool GiveTargetNearest(COrderContext&, const CRunnerOrder&, std::string& note)
{
    SUnit* boat = g_pSubControl->GetUnit();
    SObject* own = boat != nullptr ? boat->GetPhysicsObject() : nullptr;
    note = "no contact to target";
    if (own == nullptr || g_pWorld == nullptr)
        return false;
    SUnit* nearest = nullptr;
    SContact* contact = nullptr;
    float nearestSq = 0.0f;
    for (int32_t i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
        if (body == nullptr || unit == boat || unit->IsDestroyed() || unit->GetCategory() == UNIT_CAT_ORDNANCE
            || unit->GetAlignment() == boat->GetAlignment())
            continue;
        SContact* held = g_pSubControl->FindContactForUnit(unit);
        if (held == nullptr)
            continue;
        const RVector3 d = body->GetLocalPosition() - own->GetLocalPosition();
        const float distanceSq = d.x * d.x + d.z * d.z;
        if (nearest == nullptr || distanceSq < nearestSq) {
            nearest = unit;
            contact = held;
            nearestSq = distanceSq;
        }
    }
    if (nearest == nullptr)
        return false;
    g_pSubControl->SelectUnit(nearest->GetID());
    g_pSubControl->SetTdcTarget(contact);
    char text[128];
    std::snprintf(text, sizeof(text), "target %s at %.0f m", nearest->GetName(), std::sqrt(nearestSq));
    note = text;
    return true;
}

// A tube fired as the torpedo station's fire button does: selected, then
// fired; the note says whether a torpedo left it.
bool GiveFire(COrderContext&, const CRunnerOrder& order, std::string& note)
{
    const int32_t tube = static_cast<int32_t>(order.value) - 1;
    if (tube >= g_pSubControl->GetTubeCount()) {
        note = "the boat has no tube " + std::to_string(tube + 1);
        return false;
    }
    g_pSubControl->SelectTube(tube);
    const bool loaded = g_pSubControl->GetTubeState(tube) == CSubControl::TUBE_LOADED;
    g_pSubControl->FireTorpedo();
    const bool fired = loaded && g_pSubControl->GetTubeState(tube) != CSubControl::TUBE_LOADED;
    note = fired ? "fired" : (loaded ? "not fired" : "not loaded");
    return fired;
}

bool GiveSave(COrderContext& context, const CRunnerOrder& order, std::string& note)
{
    const int32_t result = context.sim.SaveGame(order.name.c_str(), true);
    note = result == 0 ? "saved" : "not saved (" + std::to_string(result) + ")";
    return result == 0;
}

bool GiveEnd(COrderContext& context, const CRunnerOrder&, std::string& note)
{
    context.ended = true;
    note = "mission ends";
    return true;
}

// What each order does; a row without one says "not available yet".
struct COrderAction
{
    ERunnerOrder order;
    bool (*give)(COrderContext&, const CRunnerOrder&, std::string&);
};

const COrderAction c_aOrderActions[] = {
    { ERunnerOrder::Course, GiveCourse },
    { ERunnerOrder::Depth, GiveDepth },
    { ERunnerOrder::Telegraph, GiveTelegraph },
    { ERunnerOrder::Rudder, GiveRudder },
    { ERunnerOrder::CrashDive, GiveCrashDive },
    { ERunnerOrder::Surface, GiveSurface },
    { ERunnerOrder::RaiseScope, GiveRaiseScope },
    { ERunnerOrder::LowerScope, GiveLowerScope },
    { ERunnerOrder::TargetNearest, GiveTargetNearest },
    { ERunnerOrder::Fire, GiveFire },
    { ERunnerOrder::Compression, GiveCompression },
    { ERunnerOrder::Save, GiveSave },
    { ERunnerOrder::End, GiveEnd },
};

std::string OrderText(const CRunnerOrder& order)
{
    char text[128];
    switch (order.order) {
    case ERunnerOrder::Course:
    case ERunnerOrder::Depth:
    case ERunnerOrder::Rudder:
        std::snprintf(text, sizeof(text), "%s %g", OrderName(order.order), order.value);
        break;
    case ERunnerOrder::Telegraph:
    case ERunnerOrder::Fire:
    case ERunnerOrder::Compression:
        std::snprintf(text, sizeof(text), "%s %d", OrderName(order.order), static_cast<int>(order.value));
        break;
    case ERunnerOrder::Save:
        std::snprintf(text, sizeof(text), "save %s", order.name.c_str());
        break;
    default:
        std::snprintf(text, sizeof(text), "%s", OrderName(order.order));
        break;
    }
    return text;
}

void GiveOrder(COrderContext& context, const CRunnerOrder& order, FILE* out)
{
    std::string note = "not available yet";
    for (const COrderAction& action : c_aOrderActions)
        if (action.order == order.order && action.give != nullptr)
            action.give(context, order, note);
    std::fprintf(out, "order %.1f %s: %s\n", order.time, OrderText(order).c_str(), note.c_str());
}

// Presses the pause dialog's continue button as a player would; when the
// dialog is not the one on top, its command goes to the application direct.
void PressPauseContinue(CKV2Sim& sim, FILE* out)
{
    if (g_pTopHandler != nullptr) {
        IControl* control = g_pTopHandler->FindControlInStack(PAUSE_CONTINUE_CONTROL);
        if (control != nullptr && std::strcmp(control->GetAction(), "PauseContinue") == 0) {
            g_pTopHandler->DoControlActuate(PAUSE_CONTINUE_CONTROL);
            std::fprintf(out, "pause: PauseContinue pressed\n");
            return;
        }
    }
    sim.DoMessage(0, HANDLER_MSG_ACTION, reinterpret_cast<intptr_t>("PauseContinue"), 0);
    std::fprintf(out, "pause: PauseContinue given to the application\n");
}

// The compression the run was asked for, as a player presses for it: a
// level above what the boat allows now is refused, so the next lower ones
// are asked for until one is taken.
void AskForCompression(int32_t requested, FILE* out)
{
    for (int32_t level = requested; level >= 1; level /= 2) {
        g_pSubControl->SetTimeCompression(level, false);
        if (g_pSubControl->GetTimeCompression() == level)
            break;
    }
    if (requested == 0)
        g_pSubControl->SetTimeCompression(0, false);
    std::fprintf(out, "compression %d asked, level %d\n", static_cast<int>(requested),
        static_cast<int>(g_pSubControl->GetTimeCompression()));
}

// One pass of the program's main loop on the stepped clock; false when the
// window system asked the program to end.
bool RunFrame(CKV2Sim& sim)
{
    PClock::Step(FRAME_SECONDS);
    if (sim.IsActive())
        PGame::DoFrame();
    sim.Idle();
    port::WindowMessage message;
    while (port::PeekWindowMessage(message)) {
        if (message.kind == port::WindowMessageKind::Quit)
            return false;
        WndProc(message);
    }
    return true;
}

struct CRunFigures
{
    double missionStart = 0.0;
    double missionEnd = 0.0;
    double realSeconds = 0.0;
    int32_t levelReached = 0;
    CRunnerShots shots;
    std::string state;
};

// The mission from the press on the pause dialog to the end of the program.
// False with a message when the program does not end as it should.
bool PlayMission(CKV2Sim& sim, const CRunnerArgs& args, const std::vector<CRunnerOrder>& orders,
    CRunFigures& figures, FILE* out, std::string& error)
{
    COrderContext context { sim };
    size_t nextOrder = 0;
    bool pressed = false;
    int32_t pausedFor = 0;
    double pausedFrom = 0.0;
    bool asked = false;
    int32_t lastLevel = -1;
    double programSeconds = 0.0;
    const auto start = std::chrono::steady_clock::now();
    figures.missionStart = CKV2Sim::GetCurrentMissionTime();

    sim.m_bRunning = true;
    // The mission: press on from the pause, ask for the compression, give
    // the orders as their times come.
    while (sim.m_bRunning) {
        if (!RunFrame(sim)) {
            error = "the program was told to end before the mission did";
            return false;
        }
        programSeconds += FRAME_SECONDS;
        if (g_pSubControl == nullptr) {
            error = "the mission has no boat";
            return false;
        }
        if (!pressed) {
            // The mission as it loaded stands paused for as long as it was
            // asked to: its clock must not move.
            if (pausedFor == 0)
                pausedFrom = CKV2Sim::GetCurrentMissionTime();
            if (pausedFor < args.pausedFrames) {
                ++pausedFor;
                continue;
            }
            if (args.pausedFrames > 0)
                std::fprintf(out, "paused %d frames: mission seconds %.1f to %.1f\n",
                    static_cast<int>(args.pausedFrames), pausedFrom, CKV2Sim::GetCurrentMissionTime());
            if (g_pSubControl->GetTimeCompression() == 0)
                PressPauseContinue(sim, out);
            pressed = true;
            continue;
        }
        if (!asked) {
            AskForCompression(args.compression, out);
            asked = true;
        }
        const double now = CKV2Sim::GetCurrentMissionTime();
        while (nextOrder < orders.size() && orders[nextOrder].time <= now && !context.ended)
            GiveOrder(context, orders[nextOrder++], out);
        // Whatever changes the level (an order, the boat's cap near the
        // enemy, the world's events) is told with its mission time.
        const int32_t level = g_pWorld != nullptr ? g_pWorld->GetCurrentCompression() : 0;
        if (level != lastLevel) {
            std::fprintf(out, "compression %d at %.1f\n", static_cast<int>(level), now);
            lastLevel = level;
        }
        if (level > figures.levelReached)
            figures.levelReached = level;
        if (context.ended || now >= args.limit || programSeconds >= args.limit + PAUSED_GRACE_SECONDS)
            break;
    }
    figures.missionEnd = CKV2Sim::GetCurrentMissionTime();
    figures.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.state = RunnerMissionState();
    figures.shots = RunnerBoatShots();

    // The end: the mission's end message, the results screen, and leaving
    // it as the player's quit button does.
    const intptr_t self = reinterpret_cast<intptr_t>(&sim);
    sim.PostMessage(self, MSG_END_MISSION, 0);
    int frames = 0;
    while (sim.m_bRunning && sim.GetModID() != MODULE_RESULTS && frames++ < ENDING_FRAMES_MAX)
        if (!RunFrame(sim))
            break;
    if (sim.GetModID() != MODULE_RESULTS) {
        error = "the results screen did not open";
        return false;
    }
    sim.PostMessage(self, MSG_QUIT, 0);
    frames = 0;
    while (sim.m_bRunning && frames++ < ENDING_FRAMES_MAX)
        if (!RunFrame(sim))
            break;
    if (sim.m_bRunning) {
        error = "the results screen did not let the program end";
        sim.m_bRunning = false;
        return false;
    }
    return true;
}

bool ReadScript(const std::string& path, std::vector<CRunnerOrder>& orders, std::string& error)
{
    if (path.empty())
        return true;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    if (size > RUNNER_SCRIPT_MAX_BYTES) {
        error = path + ": the script is larger than 1 MiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file.good() && !file.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!ReadOrderScript(text.str(), orders, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

} // namespace

int RunScenario(const CRunnerArgs& args, FILE* out, FILE* err)
{
    const fs::path home = fs::path(args.game) / "Sim";
    std::error_code ec;
    if (!fs::is_regular_file(home / "Sim.ini", ec)) {
        std::fprintf(err, "runscenario: %s is not a game's folder (no Sim/Sim.ini)\n", args.game.c_str());
        return RUNNER_BAD_ARGUMENT;
    }
    fs::path scenario;
    if (!ResolveRunnerScenario(args.scenario, home, scenario)) {
        std::fprintf(err, "runscenario: no scenario or saved game '%s'\n", args.scenario.c_str());
        return RUNNER_BAD_ARGUMENT;
    }
    std::vector<CRunnerOrder> orders;
    std::string error;
    if (!ReadScript(args.orders, orders, error)) {
        std::fprintf(err, "runscenario: %s\n", error.c_str());
        return RUNNER_BAD_SCRIPT;
    }
    fs::create_directories(args.results, ec);
    if (ec || !fs::is_directory(args.results, ec)) {
        std::fprintf(err, "runscenario: the results folder %s cannot be made\n", args.results.c_str());
        return RUNNER_BAD_ARGUMENT;
    }
    CRunnerStart start;
    start.home = home;
    start.results = fs::absolute(args.results, ec);
    start.seed = args.seed;
    char arguments[64];
    std::snprintf(arguments, sizeof(arguments), " -r%u%s", static_cast<unsigned>(args.realism),
        IsSavedGamePath(scenario) ? " -LSG" : "");
    start.arguments = "-s\"" + scenario.string() + "\"" + arguments;
    const fs::path& results = start.results;
    if (!PrepareRunnerProgram(start, error)) {
        std::fprintf(err, "runscenario: %s\n", error.c_str());
        return RUNNER_BAD_ARGUMENT;
    }

    auto* sim = new CKV2Sim;
    g_pGame = sim;
    const auto loadStart = std::chrono::steady_clock::now();
    // A mission the sim refuses (with its message for the player) is no
    // mission to play.
    const bool loaded = sim->Initialize() && sim->m_bMissionLoaded != 0;
    const double loadSeconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();

    int code = RUNNER_OK;
    CRunFigures figures;
    if (!loaded) {
        std::fprintf(err, "runscenario: the mission %s did not load (the log is in %s)\n",
            scenario.string().c_str(), (results / "state").string().c_str());
        code = RUNNER_LOAD_FAILED;
    } else if (!PlayMission(*sim, args, orders, figures, out, error)) {
        std::fprintf(err, "runscenario: %s\n", error.c_str());
        code = RUNNER_RUN_FAILED;
    }
    const int32_t gameState = g_nGameState;
    sim->Terminate();
    delete sim;
    g_pGame = nullptr;
    CloseLog();
    EndRunnerProgram();
    if (code != RUNNER_OK)
        return code;

    const double simulated = figures.missionEnd - figures.missionStart;
    char summary[1024];
    std::snprintf(summary, sizeof(summary),
        "mission start seconds %.1f\n"
        "mission seconds %.1f\n"
        "game state %d\n"
        "compression requested %d reached %d\n"
        "torpedoes fired %d, hits %d\n"
        "units %d, state digest %08x\n",
        figures.missionStart, figures.missionEnd, static_cast<int>(gameState),
        static_cast<int>(args.compression), static_cast<int>(figures.levelReached),
        static_cast<int>(figures.shots.torpedoesFired), static_cast<int>(figures.shots.torpedoHits),
        static_cast<int>(std::count(figures.state.begin(), figures.state.end(), '\n')),
        static_cast<unsigned>(RunnerDigest(figures.state)));
    char speed[512];
    std::snprintf(speed, sizeof(speed),
        "load seconds %.3f\n"
        "real seconds %.3f\n"
        "simulated seconds per real second %.1f\n"
        "peak RSS %.1f MiB\n",
        loadSeconds, figures.realSeconds, figures.realSeconds > 0.0 ? simulated / figures.realSeconds : 0.0,
        static_cast<double>(RunnerPeakRssKb()) / 1024.0);
    std::fputs(summary, out);
    std::fputs(speed, out);
    std::ofstream(results / "state.txt") << summary << figures.state;
    std::ofstream(results / "summary.txt") << summary << speed;
    return RUNNER_OK;
}
