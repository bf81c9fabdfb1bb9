// The soak's player: a mission played through the window's event queue.
#include "SoakPlayer.h"

#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "engine/PMouse.h"
#include "port/Input.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/runner/CRunnerSession.h"
#include "sim/station/CStation.h"
#include "systems/SWeapon.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"
#include "ui/IOverlay.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr float PI_F = 3.14159265f;
constexpr float TWO_PI_F = 6.2831853f;

// The modules, by the ids of the sim's module table.
constexpr int32_t MOD_HELP = 0;
constexpr int32_t MOD_PERISCOPE = 1;
constexpr int32_t MOD_CHARTS = 2;
constexpr int32_t MOD_DECK_GUN = 5;
constexpr int32_t MOD_UZO = 7;

// Every station key, with the module it asks for.
struct CStationKey
{
    const char* key;
    int32_t module;
};
const CStationKey c_aStationKeys[] = {
    { "F1", 0 },
    { "F2", 1 },
    { "F3", 2 },
    { "F4", 3 },
    { "F5", 4 },
    { "F6", 5 },
    { "F7", 6 },
    { "F8", 7 },
    { "F9", 8 },
    { "F10", 9 },
    { "F11", 10 },
    { "F12", 11 },
    { "PrintScreen", 12 },
    { "ScrollLock", 13 },
    { "Pause", 14 },
    { "Numlock", 15 },
};
// The keys of the stations that open only on the surface.
const CStationKey c_aSurfacedKeys[] = { { "F8", 7 }, { "F9", 8 }, { "F7", 6 }, { "Pause", 14 }, { "F6", 5 } };

// The controls of the pause dialog, the results screen and its dialogs.
constexpr int32_t PAUSE_CONTINUE = 1;
constexpr int32_t RESULTS_QUIT = 3;
constexpr int32_t RESULTS_CONTINUE = 4;
constexpr int32_t RESULTS_SAVE = 5;
constexpr int32_t SAVE_OK = 66;
constexpr int32_t QUIT_PROCEED = 1;

// An enemy this close is attacked; one this far is closed on the surface.
constexpr float ATTACK_RANGE = 3500.0f;
// A submarine, short and low in the water, is a small target: she is
// attacked from nearer, where an error of the solution still finds her.
constexpr float SUBMARINE_ATTACK_RANGE = 1500.0f;
constexpr float SURFACE_RUN_RANGE = 12000.0f;
// The view is on the target within this angle.
constexpr float AIM_TOLERANCE = 0.03f;
// Torpedo attacks before the player gives up on hits.
constexpr int32_t ATTACKS_MAX = 6;
// How long the torpedoes of an attack are given to hit, mission seconds.
constexpr double TORPEDO_RUN_SECONDS = 300.0;
// Mission seconds between two courses set on the charts.
constexpr double COURSE_INTERVAL = 1800.0;
// How often the boat is turned for the enemy when the charts took no course.
constexpr double STEER_INTERVAL = 300.0;

float WrapPi(float a)
{
    a = std::fmod(a, TWO_PI_F);
    if (a > PI_F)
        a -= TWO_PI_F;
    else if (a <= -PI_F)
        a += TWO_PI_F;
    return a;
}

double RealNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

CSoakPlayer::CSoakPlayer(CKV2Sim& sim, const CSoakPlayerSetup& setup, const CSoakReporter& reporter)
    : m_sim(sim)
    , m_setup(setup)
    , m_reporter(reporter)
{
    m_dRealStart = RealNow();
    Plan();
}

// ---- input

void CSoakPlayer::Press(const char* key)
{
    if (!port::InputPushSdlKey(key, true) || !port::InputPushSdlKey(key, false))
        Note(std::string("the key ") + key + " was not taken");
}

void CSoakPlayer::Hold(const char* key, bool down)
{
    if (down && m_pHeld != nullptr && std::strcmp(m_pHeld, key) == 0)
        return;
    if (m_pHeld != nullptr)
        port::InputPushSdlKey(m_pHeld, false);
    m_pHeld = nullptr;
    if (down) {
        port::InputPushSdlKey(key, true);
        m_pHeld = key;
    }
}

void CSoakPlayer::MoveTo(int32_t x, int32_t y)
{
    // The pointer of a window goes where the desktop puts it; full screen,
    // the mouse reports how far it moved, the pointer following at the
    // mouse's speed: the move is the way from where the pointer stands.
    UPoint at { x, y };
    int32_t scale = 1;
    if (g_pMouse != nullptr) {
        g_pMouse->GetPosition(&at);
        scale = std::max(1, g_pMouse->m_nSpeed * g_pMouse->m_nAccel);
    }
    port::InputPushSdlMouseMotion(x, y, (x - at.x) / scale, (y - at.y) / scale);
}

void CSoakPlayer::Click(int32_t x, int32_t y, int32_t button)
{
    MoveTo(x, y);
    port::InputPushSdlMouseButton(button, true, x, y);
    port::InputPushSdlMouseButton(button, false, x, y);
}

IControl* CSoakPlayer::FindControl(int32_t id, const char* action) const
{
    // The dialog nearest the top that has such a control: a modal dialog
    // (the pause, the save) may stand below a station shown after it.
    for (IHandler* h = g_pTopHandler; h != nullptr; h = h->GetBelow()) {
        IControl* control = h->FindControl(id);
        if (control == nullptr || !control->IsEnabled())
            continue;
        if (action == nullptr
            || (control->GetAction() != nullptr && std::strcmp(control->GetAction(), action) == 0))
            return control;
        if (action == nullptr)
            return control;
    }
    return nullptr;
}

std::string CSoakPlayer::StackText() const
{
    std::string text;
    for (IHandler* h = g_pTopHandler; h != nullptr; h = h->GetBelow()) {
        auto* dialog = dynamic_cast<IDialog*>(h);
        if (dialog == nullptr)
            continue;
        if (!text.empty())
            text += ", ";
        text += dialog->GetName();
    }
    return text;
}

bool CSoakPlayer::HasControl(int32_t id, const char* action) const
{
    return FindControl(id, action) != nullptr;
}

bool CSoakPlayer::ClickControl(int32_t id, const char* action)
{
    IControl* control = FindControl(id, action);
    if (control == nullptr)
        return false;
    // Where the control is drawn: the screen rectangle its pictures cover.
    bool any = false;
    URect r { 0, 0, 0, 0 };
    for (IOverlay* o = control->m_pOverlays; o != nullptr; o = o->m_pNextOfOwner) {
        const URect& b = o->Bounds();
        if (b.right <= b.left || b.bottom <= b.top)
            continue;
        if (!any)
            r = b;
        r.left = std::min(r.left, b.left);
        r.top = std::min(r.top, b.top);
        r.right = std::max(r.right, b.right);
        r.bottom = std::max(r.bottom, b.bottom);
        any = true;
    }
    if (!any)
        return false;
    // In the dialog's own frame: the dialog tells where that is on the screen.
    UPoint centre { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    if (control->pMyHandler != nullptr)
        control->pMyHandler->ClientToScreen(centre);
    Click(centre.x, centre.y);
    return true;
}

// ---- what the player sees

int32_t CSoakPlayer::Module() const
{
    return m_sim.GetModID();
}

double CSoakPlayer::MissionTime() const
{
    return CKV2Sim::GetCurrentMissionTime();
}

int32_t CSoakPlayer::Compression() const
{
    return g_pSubControl != nullptr ? g_pSubControl->GetTimeCompression() : 0;
}

bool CSoakPlayer::Surfaced() const
{
    return g_pSubControl != nullptr && g_pSubControl->IsSurfaced();
}

float CSoakPlayer::Depth() const
{
    return g_pSubControl != nullptr ? g_pSubControl->GetReferenceDepth() : 0.0f;
}

SUnit* CSoakPlayer::NearestEnemy(float* range, float* bearing) const
{
    SUnit* boat = g_pSubControl != nullptr ? g_pSubControl->GetUnit() : nullptr;
    SObject* own = boat != nullptr ? boat->GetPhysicsObject() : nullptr;
    if (own == nullptr || g_pWorld == nullptr)
        return nullptr;
    SUnit* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < WORLD_UNIT_MAX; ++i) {
        SUnit* unit = g_pWorld->GetUnit(i);
        SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
        const uint32_t category = unit != nullptr ? (unit->GetCategory() & UNIT_CAT_MASK) : 0;
        if (body == nullptr || unit == boat || unit->IsDestroyed()
            || (category != UNIT_CAT_SHIP && category != UNIT_CAT_SUBMARINE)
            || unit->GetAlignment() == boat->GetAlignment())
            continue;
        const RVector3 d = body->GetLocalPosition() - own->GetLocalPosition();
        const float distance = std::sqrt(d.x * d.x + d.z * d.z);
        if (nearest == nullptr || distance < best) {
            nearest = unit;
            best = distance;
            if (bearing != nullptr)
                *bearing = GetVectorHeading(d);
        }
    }
    if (range != nullptr)
        *range = best;
    return nearest;
}

bool CSoakPlayer::ViewError(float bearing, float* error) const
{
    auto* station = dynamic_cast<CStation*>(m_sim.GetModule());
    if (station == nullptr || g_pSubControl == nullptr)
        return false;
    *error = WrapPi(bearing - (g_pSubControl->GetHeading() + station->m_fYaw));
    return true;
}

void CSoakPlayer::CountShots()
{
    const CRunnerShots shots = RunnerBoatShots();
    if (shots.torpedoesFired != m_nFired) {
        m_nFired = shots.torpedoesFired;
        Value("torpedoes", m_nFired);
    }
    if (shots.torpedoHits != m_nHits) {
        m_nHits = shots.torpedoHits;
        Value("hits", m_nHits);
    }
    SWeapon* gun = g_pSubControl != nullptr ? g_pSubControl->GetDeckGun() : nullptr;
    if (gun != nullptr && gun->m_uShotsFired != m_nGunShots) {
        m_nGunShots = gun->m_uShotsFired;
        Value("gunshots", m_nGunShots);
    }
}

void CSoakPlayer::Note(const std::string& text)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.1f ", MissionTime());
    if (m_reporter.note)
        m_reporter.note(stamp + text);
}

void CSoakPlayer::Value(const char* name, int64_t value)
{
    if (m_reporter.value)
        m_reporter.value(name, std::to_string(value));
}

// ---- the frame

void CSoakPlayer::OnPass(bool focusLost)
{
    // The soak's window is the only one it plays: when the desktop takes the
    // focus away, the player clicks it back, as a player would.
    (void)focusLost;
    port::InputFeedFocus(true);
}

void CSoakPlayer::OnFrame()
{
    ++m_nFrames;
    if (m_dStartTime < 0.0 && g_pSubControl != nullptr) {
        m_dStartTime = MissionTime();
        Value("start", (int64_t)m_dStartTime);
    }
    CountShots();
    const int32_t module = Module();
    if (module >= 0 && module <= 15 && m_visited.insert(module).second)
        Value("stations", (int64_t)m_visited.size());
    if (module == MODULE_RESULTS)
        m_bResultsSeen = true;
    // A mission that ends by itself (the boat lost, the time run out) shows
    // its results: whatever the player was doing, it leaves them now.
    if (module == MODULE_RESULTS && !m_bEnding && m_nStep < m_steps.size()
        && std::strcmp(m_steps[m_nStep].name, "save") != 0) {
        Note("the results screen opened by itself");
        Hold(nullptr, false);
        m_bEnding = true;
        m_steps.resize(m_nStep + 1);
        m_steps[m_nStep] = { "end", 3000, [this] { return EndMission(); } };
        m_nPhase = m_nPhaseFrames = m_nStepFrames = 0;
    }
    if (m_nStep >= m_steps.size())
        return;
    // A copy: a step may add steps after itself, which moves the list.
    const CStep step = m_steps[m_nStep];
    if (m_nStepFrames == 0)
        Note(std::string("step ") + step.name);
    ++m_nStepFrames;
    ++m_nPhaseFrames;
    EStep result = step.run();
    if (result == EStep::Running && m_nStepFrames > step.budget) {
        Note(std::string("step ") + step.name + ": gave up after its time");
        result = EStep::GiveUp;
    }
    if (result == EStep::Running)
        return;
    if (result == EStep::GiveUp)
        Note(
            std::string("step ") + step.name + ": not done (the screens, from the top: " + StackText() + ")");
    Hold(nullptr, false);
    ++m_nStep;
    m_nStepFrames = 0;
    m_nPhase = 0;
    m_nPhaseFrames = 0;
}

// ---- the plan

void CSoakPlayer::Add(const char* name, int32_t budget, std::function<EStep()> run)
{
    m_steps.push_back({ name, budget, std::move(run) });
}

void CSoakPlayer::Then(const char* name, int32_t budget, std::function<EStep()> run)
{
    m_steps.insert(m_steps.begin() + (long)m_nStep + 1, CStep { name, budget, std::move(run) });
}

bool CSoakPlayer::EndDue() const
{
    return (m_dStartTime >= 0.0 && MissionTime() - m_dStartTime >= m_setup.missionSeconds)
        || RealNow() - m_dRealStart >= m_setup.realSeconds;
}

void CSoakPlayer::Plan()
{
    Add("press on", 600, [this] { return PressOnFromPause(); });
    if (m_setup.play == ESoakPlay::UntilSaved) {
        // The first half of a game saved and loaded again: a torpedo runs
        // and the tubes hold the rest when the game is saved.
        Add("cruise", 600, [this] { return Cruise(m_setup.compression); });
        Add("approach", INT_MAX, [this] { return Approach(); });
        Add("attack", 20000, [this] { return AimAndFire(false); });
        Add("save", 3000, [this] { return SaveGame(); });
        Add("end", 3000, [this] { return EndMission(); });
        return;
    }
    Add("stations", 3000, [this] { return VisitStations(); });
    Add("compression", 600, [this] { return CompressionUpAndDown(); });
    Add("periscope", 2000, [this] { return RaisePeriscope(); });
    Add("cruise", 600, [this] { return Cruise(m_setup.compression); });
    // The fight: close, attack, and again until hits come or the torpedoes
    // are gone; then the gun, a dive, a save, and on to the end.
    Add("fight", INT_MAX, [this] {
        if (EndDue())
            return EStep::Done;
        const bool out = g_pSubControl == nullptr || g_pSubControl->IsOutOfTorpedoes();
        if (m_nHits > 0 || out || m_nAttacks >= ATTACKS_MAX) {
            Note("fight over: " + std::to_string(m_nHits) + " hits of " + std::to_string(m_nFired)
                + " torpedoes in " + std::to_string(m_nAttacks) + " attacks");
            return EStep::Done;
        }
        ++m_nAttacks;
        Then("attack", 20000, [this] { return AimAndFire(false); });
        Then("approach", INT_MAX, [this] { return Approach(); });
        // The fight step comes again after them.
        const CStep again = m_steps[m_nStep];
        m_steps.insert(m_steps.begin() + (long)m_nStep + 3, again);
        return EStep::Done;
    });
    Add("deck gun", 20000, [this] { return DeckGunAttack(); });
    Add("dive", 6000, [this] { return Dive(); });
    Add("save", 3000, [this] { return SaveGame(); });
    Add("play on", INT_MAX, [this] {
        if (EndDue())
            return EStep::Done;
        if (m_nPhaseFrames % 900 == 1 && Compression() < m_setup.compression && Compression() > 0)
            Press("=");
        if (Compression() == 0 && HasControl(PAUSE_CONTINUE, "PauseContinue"))
            ClickControl(PAUSE_CONTINUE, "PauseContinue");
        return EStep::Running;
    });
    Add("end", 3000, [this] { return EndMission(); });
}

// ---- the steps

CSoakPlayer::EStep CSoakPlayer::Wait(int32_t frames)
{
    return m_nPhaseFrames >= frames ? EStep::Done : EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::PressOnFromPause()
{
    if (g_pSubControl == nullptr)
        return EStep::Running;
    if (Compression() > 0)
        return EStep::Done;
    if (m_nPhaseFrames % 30 == 5)
        ClickControl(PAUSE_CONTINUE, "PauseContinue");
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::VisitStations()
{
    // Two phases a key: pressed, then the station is looked at a while.
    const size_t keys = std::size(c_aStationKeys);
    const size_t key = (size_t)m_nPhase / 2;
    if (key >= keys) {
        // Back to the periscope (or the binocular on the surface), the
        // mission going on.
        Press(Surfaced() ? "F8" : "F2");
        return EStep::Done;
    }
    const CStationKey& k = c_aStationKeys[key];
    if (m_nPhase % 2 == 0) {
        if (m_nPhaseFrames == 1)
            Press(k.key);
        if (Module() == k.module || m_nPhaseFrames > 30) {
            Note(std::string("station key ") + k.key + (Module() == k.module ? ": shown" : ": refused"));
            ++m_nPhase;
            m_nPhaseFrames = 0;
        }
    } else if (m_nPhaseFrames > 15) {
        ++m_nPhase;
        m_nPhaseFrames = 0;
    }
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::CompressionUpAndDown()
{
    // Up as far as the boat lets it go, then down to normal time.
    if (Module() == MOD_HELP)
        Press("F2");
    if (m_nPhaseFrames % 4 != 3)
        return EStep::Running;
    if (Compression() == 0)
        Press("\\");
    else if (m_nPhase == 0) {
        const int32_t before = Compression();
        Press("=");
        if (m_nPhaseFrames > 60 && before >= 2048)
            m_nPhase = 1;
        else if (m_nPhaseFrames > 80) {
            Note("compression up to " + std::to_string(before));
            Value("compressionmax", before);
            m_nPhase = 1;
        }
    } else if (Compression() > 1) {
        Press("-");
    } else {
        return EStep::Done;
    }
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::Cruise(int32_t level)
{
    if (Compression() == 0) {
        Press("\\");
        return EStep::Running;
    }
    if (Compression() >= level)
        return EStep::Done;
    if (m_nPhaseFrames % 4 == 3) {
        const int32_t before = Compression();
        Press("=");
        // The boat's cap holds it lower near the enemy: that is as far as
        // it goes.
        if (m_nPhaseFrames > 8 && m_nPhase == before)
            return EStep::Done;
        m_nPhase = before;
    }
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::RaisePeriscope()
{
    switch (m_nPhase) {
    case 0:
        if (Surfaced())
            return EStep::Done;
        if (Module() != MOD_PERISCOPE) {
            if (m_nPhaseFrames % 30 == 1)
                Press("F2");
            return EStep::Running;
        }
        Press("PageUp");
        m_nPhase = 1;
        m_nPhaseFrames = 0;
        return EStep::Running;
    case 1:
        // Up, then trained round to starboard and back a little.
        if (m_nPhaseFrames > 30 && g_pSubControl->GetPeriscopeHeight() > 0.5f) {
            Note("periscope up");
            m_nPhase = 2;
            m_nPhaseFrames = 0;
        }
        return EStep::Running;
    case 2:
        Hold("Right", m_nPhaseFrames < 60);
        if (m_nPhaseFrames >= 60) {
            m_nPhase = 3;
            m_nPhaseFrames = 0;
        }
        return EStep::Running;
    default:
        Hold("Left", m_nPhaseFrames < 30);
        return m_nPhaseFrames >= 30 ? EStep::Done : EStep::Running;
    }
}

CSoakPlayer::EStep CSoakPlayer::Approach()
{
    if (EndDue())
        return EStep::GiveUp;
    float range = 0.0f, bearing = 0.0f;
    SUnit* enemy = NearestEnemy(&range, &bearing);
    if (enemy == nullptr)
        return EStep::GiveUp;
    const bool submarine = (enemy->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE;
    if (range <= (submarine ? SUBMARINE_ATTACK_RANGE : ATTACK_RANGE)) {
        Note("enemy at " + std::to_string((int)range) + " m");
        return EStep::Done;
    }
    // A course for it on the charts now and then; far off, on the surface
    // at full speed.
    if (MissionTime() - m_dLastCourse >= COURSE_INTERVAL) {
        m_dLastCourse = MissionTime();
        // A course the charts do not take is steered from the view instead:
        // an enemy out of sight, as a random patrol's is at the start, is
        // otherwise never closed.
        Then("steer", 1500, [this] { return m_bCourseSet ? EStep::Done : SteerByView(); });
        Then("course", 1500, [this] {
            float r = 0.0f, b = 0.0f;
            if (NearestEnemy(&r, &b) == nullptr)
                return EStep::GiveUp;
            return SetCourseOnCharts(b);
        });
        // The approach goes on after the course and the steering.
        const CStep again = m_steps[m_nStep];
        m_steps.insert(m_steps.begin() + (long)m_nStep + 3, again);
        return EStep::Done;
    }
    // Between two courses on the charts the boat is turned for the enemy by
    // hand: he moves on while she closes, and a course laid for where he was
    // takes her past him.
    if (MissionTime() - m_dLastSteer >= STEER_INTERVAL) {
        m_dLastSteer = MissionTime();
        Then("steer", 1500, [this] { return SteerByView(); });
        const CStep again = m_steps[m_nStep];
        m_steps.insert(m_steps.begin() + (long)m_nStep + 2, again);
        return EStep::Done;
    }
    if (m_nPhaseFrames % 300 == 10) {
        // An enemy that draws away from the boat submerged is chased on the
        // surface, at the speed she has there, whichever way she was steered.
        if (m_fSteerRange > 0.0f && !Surfaced())
            m_bEnemyOpening = range > m_fSteerRange;
        m_fSteerRange = range;
        const bool run = range > SURFACE_RUN_RANGE || m_bEnemyOpening;
        if (run && !Surfaced() && g_pSubControl->GetOrderedDepth() > 0.0f) {
            Press("S");
            Press("5");
        } else if (!run && Surfaced()) {
            Press("P");
            Press("3");
        }
        if (Compression() > 0 && Compression() < m_setup.compression)
            Press("=");
    }
    if (Compression() == 0 && m_nPhaseFrames % 60 == 30)
        Press("\\");
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::SetCourseOnCharts(float bearing)
{
    switch (m_nPhase) {
    case 0:
        if (Module() == MOD_CHARTS) {
            m_nPhase = 1;
            m_nPhaseFrames = 0;
        } else if (m_nPhaseFrames % 30 == 1) {
            Press("F3");
        }
        return EStep::Running;
    case 1: {
        if (m_nPhaseFrames < 10)
            return EStep::Running;
        auto* charts = dynamic_cast<CCharts*>(m_sim.GetModule());
        CMapDisplay* map = charts != nullptr ? charts->GetMap() : nullptr;
        CKV2MapIcon* own = map != nullptr ? map->GetOwnIcon() : nullptr;
        if (own == nullptr) {
            Note("the charts show no own boat");
            return EStep::GiveUp;
        }
        // From the boat's mark, a line dragged out along the bearing, then
        // the course taken with the right button.
        // The mark stands in the chart window's layer, which the screen
        // shows at an offset.
        UPoint mark = own->GetScreenPosition();
        const ICmpsitr::Layer* layer
            = g_pCmpsitr != nullptr && own->m_nLayer != 0 ? g_pCmpsitr->FindLayer(own->m_nLayer) : nullptr;
        if (layer != nullptr) {
            mark.x += layer->offsetX;
            mark.y += layer->offsetY;
        }
        const int32_t x0 = mark.x, y0 = mark.y;
        m_nCourseX0 = x0;
        m_nCourseY0 = y0;
        const int32_t x1 = x0 + (int32_t)(std::sin(bearing) * 120.0f);
        const int32_t y1 = y0 - (int32_t)(std::cos(bearing) * 120.0f);
        MoveTo(x0, y0);
        m_nCourseX = x1;
        m_nCourseY = y1;
        m_nPhase = 2;
        m_nPhaseFrames = 0;
        return EStep::Running;
    }
    case 2:
        // Pressed on the mark once the pointer rests there; the drag goes
        // out a step a frame, as a hand moves.
        if (m_nPhaseFrames == 2) {
            port::InputPushSdlMouseButton(0, true, m_nCourseX0, m_nCourseY0);
            return EStep::Running;
        }
        if (m_nPhaseFrames <= 9) {
            const int32_t i = std::max(0, m_nPhaseFrames - 3);
            MoveTo(m_nCourseX0 + (m_nCourseX - m_nCourseX0) * i / 6,
                m_nCourseY0 + (m_nCourseY - m_nCourseY0) * i / 6);
            return EStep::Running;
        }
        port::InputPushSdlMouseButton(0, false, m_nCourseX, m_nCourseY);
        m_nPhase = 3;
        m_nPhaseFrames = 0;
        return EStep::Running;
    case 3:
        if (m_nPhaseFrames == 10) {
            // The drag left the course's first mark on the chart.
            auto* charts = dynamic_cast<CCharts*>(m_sim.GetModule());
            CMapDisplay* map = charts != nullptr ? charts->GetMap() : nullptr;
            m_bCourseSet = map != nullptr && map->CountWaypoints() > 0;
            Click(m_nCourseX, m_nCourseY, 1);
        }
        if (m_nPhaseFrames < 20)
            return EStep::Running;
        m_bCourseSet = m_bCourseSet && g_pSubControl != nullptr && g_pSubControl->IsNavigatorOn();
        Note(m_bCourseSet ? "course set on the charts" : "the charts took no course");
        Value("courses", m_bCourseSet ? 1 : 0);
        Press(Surfaced() ? "F8" : "F2");
        return m_bCourseSet ? EStep::Done : EStep::GiveUp;
    default:
        return EStep::Done;
    }
}

CSoakPlayer::EStep CSoakPlayer::SteerByView()
{
    float range = 0.0f, bearing = 0.0f;
    if (NearestEnemy(&range, &bearing) == nullptr || g_pSubControl == nullptr)
        return EStep::GiveUp;
    if (m_nPhase == 0) {
        // The periscope, or the UZO on the surface.
        if (Module() == MOD_PERISCOPE || Module() == MOD_UZO) {
            m_nPhase = 1;
            m_nPhaseFrames = 0;
        } else if (m_nPhaseFrames % 30 == 1) {
            Press("F2");
        }
        return EStep::Running;
    }
    float error = 0.0f;
    if (!ViewError(bearing, &error))
        return EStep::GiveUp;
    if (std::fabs(error) > AIM_TOLERANCE * 2.0f) {
        Hold(error > 0.0f ? "Right" : "Left", true);
        return EStep::Running;
    }
    Hold(nullptr, false);
    Press("H");
    m_dLastSteer = MissionTime();
    Note("steered for the enemy at " + std::to_string((int)range) + " m");
    return EStep::Done;
}

CSoakPlayer::EStep CSoakPlayer::AimAndFire(bool)
{
    float range = 0.0f, bearing = 0.0f;
    if (NearestEnemy(&range, &bearing) == nullptr || g_pSubControl == nullptr)
        return EStep::GiveUp;
    const auto next = [this] {
        ++m_nPhase;
        m_nPhaseFrames = 0;
    };
    switch (m_nPhase) {
    case 0:
        // Time slowed for the attack, the boat at periscope depth, the
        // attack periscope shown and up.
        if (Compression() == 0) {
            if (m_nPhaseFrames % 30 == 1)
                Press("\\");
        } else if (Compression() > 8) {
            if (m_nPhaseFrames % 4 == 1)
                Press("-");
        } else if (Surfaced() || Depth() > g_pSubControl->m_fPeriscopeDepth + 2.0f) {
            if (m_nPhaseFrames % 150 == 1)
                Press("P");
        } else if (Module() != MOD_PERISCOPE) {
            if (m_nPhaseFrames % 30 == 1)
                Press("F2");
        } else if (g_pSubControl->GetPeriscopeHeight() < 0.9f * g_pSubControl->m_fPeriMax) {
            if (m_nPhaseFrames % 90 == 1)
                Press("PageUp");
        } else {
            next();
        }
        return EStep::Running;
    case 1: {
        // The periscope trained onto the target.
        float error = 0.0f;
        if (!ViewError(bearing, &error))
            return EStep::GiveUp;
        if (std::fabs(error) <= AIM_TOLERANCE) {
            Hold(nullptr, false);
            Note("periscope on the target at " + std::to_string((int)range) + " m");
            next();
        } else {
            Hold(error > 0.0f ? "Right" : "Left", true);
        }
        return EStep::Running;
    }
    case 2:
        // The target marked, tracked, the view locked on it and the boat
        // turned to it, so that the bow tubes bear.
        if (m_nPhaseFrames == 15)
            Press("L");
        if (m_nPhaseFrames == 30)
            Press("X");
        if (m_nPhaseFrames == 45)
            Press("H");
        if (m_nPhaseFrames > 60
            && (std::fabs(WrapPi(bearing - g_pSubControl->GetHeading())) < 0.35f || m_nPhaseFrames > 1500))
            next();
        return EStep::Running;
    case 3:
        // A spread: the selected tube, then the next loaded one; a tube
        // that cannot bear or is empty is passed over with T.
        if (m_nPhaseFrames == 1)
            m_nFiredBefore = m_nFired;
        if (m_nPhaseFrames % 30 == 1) {
            const int32_t wanted = m_setup.play == ESoakPlay::UntilSaved ? 1 : 2;
            if (m_nFired - m_nFiredBefore >= wanted || m_nPhaseFrames > 300) {
                SContact* target = g_pSubControl->GetTdcTarget();
                Note("fired " + std::to_string(m_nFired - m_nFiredBefore) + " torpedoes, "
                    + (target != nullptr && target->GetUnit() != nullptr
                            ? std::string("the director on ") + target->GetUnit()->GetName()
                            : std::string("the director without a target")));
                if (m_nFired == m_nFiredBefore)
                    return EStep::GiveUp;
                m_dFiredAt = MissionTime();
                next();
                return EStep::Running;
            }
            Press("Return");
        } else if (m_nPhaseFrames % 30 == 15) {
            Press("T");
        }
        return EStep::Running;
    default:
        // The game saved and loaded again is saved with its torpedo running;
        // otherwise the torpedoes are given their run to hit.
        if (m_setup.play == ESoakPlay::UntilSaved)
            return EStep::Done;
        if (m_nHits > 0 || MissionTime() - m_dFiredAt > TORPEDO_RUN_SECONDS) {
            Note(m_nHits > 0 ? "hits" : "no hit yet");
            return EStep::Done;
        }
        return EStep::Running;
    }
}

CSoakPlayer::EStep CSoakPlayer::DeckGunAttack()
{
    if (g_pSubControl == nullptr || g_pSubControl->GetDeckGun() == nullptr || m_bGunUsed)
        return EStep::Done;
    float range = 0.0f, bearing = 0.0f;
    if (NearestEnemy(&range, &bearing) == nullptr || range > 6000.0f)
        return EStep::GiveUp;
    const auto next = [this] {
        ++m_nPhase;
        m_nPhaseFrames = 0;
    };
    switch (m_nPhase) {
    case 0:
        // Up to the surface for the gun.
        if (Surfaced()) {
            next();
        } else if (m_nPhaseFrames % 300 == 1) {
            if (Compression() == 0)
                Press("\\");
            Press("S");
        }
        return EStep::Running;
    default: {
        // The stations of the surface, each looked at, the gun last.
        const size_t key = (size_t)(m_nPhase - 1);
        if (key < std::size(c_aSurfacedKeys)) {
            const CStationKey& k = c_aSurfacedKeys[key];
            if (m_nPhaseFrames == 1)
                Press(k.key);
            if ((Module() == k.module && m_nPhaseFrames > 15) || m_nPhaseFrames > 45) {
                Note(std::string("station key ") + k.key + (Module() == k.module ? ": shown" : ": refused"));
                next();
            }
            return EStep::Running;
        }
        if (Module() != MOD_DECK_GUN)
            return EStep::GiveUp;
        // The gun trained onto the target, then ten rounds.
        const int32_t round = m_nPhase - 1 - (int32_t)std::size(c_aSurfacedKeys);
        if (round == 0) {
            float error = 0.0f;
            if (!ViewError(bearing, &error))
                return EStep::GiveUp;
            if (std::fabs(error) <= AIM_TOLERANCE * 2.0f || m_nPhaseFrames > 600) {
                Hold(nullptr, false);
                Press("L");
                next();
            } else {
                Hold(error > 0.0f ? "Right" : "Left", true);
            }
            return EStep::Running;
        }
        if (round <= 10) {
            if (m_nPhaseFrames == 20) {
                Press("Space");
                next();
            }
            return EStep::Running;
        }
        m_bGunUsed = true;
        Note("deck gun: " + std::to_string(m_nGunShots) + " rounds fired in all");
        return EStep::Done;
    }
    }
}

CSoakPlayer::EStep CSoakPlayer::Dive()
{
    if (m_nPhase == 0) {
        if (Compression() == 0)
            Press("\\");
        Press("C");
        m_nPhase = 1;
        m_nPhaseFrames = 0;
        return EStep::Running;
    }
    if (Depth() > 15.0f || m_nPhaseFrames > 3000) {
        Note("dived to " + std::to_string((int)Depth()) + " m");
        Press("P");
        Press("F2");
        return EStep::Done;
    }
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::Surface()
{
    if (Surfaced())
        return EStep::Done;
    if (m_nPhaseFrames % 300 == 1)
        Press("S");
    return EStep::Running;
}

CSoakPlayer::EStep CSoakPlayer::SaveGame()
{
    const auto next = [this] {
        ++m_nPhase;
        m_nPhaseFrames = 0;
    };
    switch (m_nPhase) {
    case 0:
        // Esc ends the mission for now: the results screen, with its save.
        if (Module() == MODULE_RESULTS) {
            next();
        } else if (m_nPhaseFrames % 60 == 1) {
            Hold(nullptr, false);
            Press("Escape");
        }
        return EStep::Running;
    case 1:
        if (m_nPhaseFrames > 15 && ClickControl(RESULTS_SAVE))
            next();
        else if (m_nPhaseFrames > 90) {
            // The screen offers no save (a mission that is over).
            Note("the results screen offers no save");
            m_nPhase = 4;
            m_nPhaseFrames = 0;
        }
        return EStep::Running;
    case 2:
        // The name the screen offers is taken as it stands; a career's
        // patrol is saved under the career's name at once.
        if (m_nPhaseFrames > 10
            && (HasControl(SAVE_OK, "HappyFeeling") || ClickControl(SAVE_OK, "ProceedSave")))
            next();
        return EStep::Running;
    case 3:
        if (m_nPhaseFrames % 300 == 299) {
            IControl* ok = FindControl(SAVE_OK, nullptr);
            Note(std::string("the save dialog's button is ")
                + (ok != nullptr && ok->GetAction() != nullptr ? ok->GetAction() : "missing"));
        }
        if (m_nPhaseFrames > 10 && ClickControl(SAVE_OK, "ProceedOverwrite"))
            m_nPhaseFrames = 0;
        if (m_nPhaseFrames > 10 && ClickControl(SAVE_OK, "HappyFeeling")) {
            ++m_nSaves;
            Value("saves", m_nSaves);
            Note(std::string("saved as ") + m_sim.m_sSaveName);
            next();
        }
        return EStep::Running;
    case 4:
        if (m_setup.play == ESoakPlay::UntilSaved)
            return EStep::Done;
        if (m_nPhaseFrames > 15 && ClickControl(RESULTS_CONTINUE))
            next();
        else if (m_nPhaseFrames > 90) {
            Note("the results screen offers no way back to the mission");
            return EStep::GiveUp;
        }
        return EStep::Running;
    default:
        if (Module() != MODULE_RESULTS && m_nPhaseFrames > 5) {
            Note("back to the mission");
            return EStep::Done;
        }
        return EStep::Running;
    }
}

CSoakPlayer::EStep CSoakPlayer::EndMission()
{
    m_bEnding = true;
    switch (m_nPhase) {
    case 0:
        if (Module() == MODULE_RESULTS) {
            ++m_nPhase;
            m_nPhaseFrames = 0;
        } else if (m_nPhaseFrames % 60 == 1) {
            Hold(nullptr, false);
            Press("Escape");
        }
        return EStep::Running;
    case 1:
        if (m_nPhaseFrames > 30 && ClickControl(RESULTS_QUIT)) {
            ++m_nPhase;
            m_nPhaseFrames = 0;
            // A screen that is done quits at once; the program ends now.
            m_bQuitGiven = true;
        }
        return EStep::Running;
    default:
        // The quit dialog asks unless the screen was done; a quit that did
        // not take is given again.
        if (m_nPhaseFrames > 5 && ClickControl(QUIT_PROCEED, "ProceedQuit"))
            Note("quit");
        else if (m_nPhaseFrames > 300) {
            Note(std::string("the quit did not end the program; the screen shows quit ")
                + (HasControl(RESULTS_QUIT) ? "yes" : "no") + ", continue "
                + (HasControl(RESULTS_CONTINUE) ? "yes" : "no") + ", save "
                + (HasControl(RESULTS_SAVE) ? "yes" : "no"));
            m_nPhase = 1;
            m_nPhaseFrames = 0;
        }
        return EStep::Running;
    }
}
