#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CKV2Sim;
class IControl;
class SUnit;

// The soak's player: it plays the mission in the running sim as a player
// at the keyboard and mouse does. Everything it does goes into the
// window's event queue as keys, pointer moves and clicks; what it decides
// by, it reads off the game (the station shown, the boat, the world), as a
// player reads it off the screen.
//
// It works through a list of steps, one or a few input events a frame:
// press on from the pause, visit every station by its key, run the time
// compression up and down, raise and train the periscope, close the nearest
// enemy with a course set on the charts, fire torpedoes at it until hits
// come, use the deck gun surfaced, dive, save the game, and play on to the
// mission's end and the results screen, which it leaves as the player's
// quit does. A step that cannot be done (the boat has no deck gun, the
// enemy is never met) gives up after its time and the next one starts.

// What kind of play a mission gets.
enum class ESoakPlay {
    // The whole mission, to its end.
    Full,
    // The first part of a game saved and loaded again: to the first
    // torpedo running, the save, and the quit.
    UntilSaved,
};

struct CSoakPlayerSetup
{
    ESoakPlay play = ESoakPlay::Full;
    // Mission seconds after which the player ends the mission (Esc, the
    // results screen, quit), counted from the mission time at the start.
    double missionSeconds = 3 * 3600.0;
    // Real seconds after which the player ends the mission all the same.
    double realSeconds = 600.0;
    // The compression the player runs at while no enemy is near.
    int32_t compression = 256;
    // The screen the pointer moves over.
    int32_t width = 800;
    int32_t height = 600;
};

// Where the player tells what it does: one line per event ("note"), and
// its counts by name ("count"), each as it changes.
struct CSoakReporter
{
    std::function<void(const std::string&)> note;
    std::function<void(const std::string&, const std::string&)> value;
};

class CSoakPlayer
{
public:
    CSoakPlayer(CKV2Sim& sim, const CSoakPlayerSetup& setup, const CSoakReporter& reporter);

    // Once a frame, after the frame's work.
    void OnFrame();
    // Once a main-loop pass (frames or not): keeps the window's focus.
    void OnPass(bool focusLost);

    // What the player did, for the summary.
    int32_t StationsVisited() const { return (int32_t)m_visited.size(); }
    int32_t Saves() const { return m_nSaves; }
    bool ReachedResults() const { return m_bResultsSeen; }
    bool Finished() const { return m_bQuitGiven; }

private:
    enum class EStep { Running, Done, GiveUp };
    struct CStep
    {
        const char* name;
        // Frames the step may take before it gives up.
        int32_t budget;
        std::function<EStep()> run;
    };

    // ---- input, as the desktop gives it
    void Press(const char* key);
    void Hold(const char* key, bool down);
    void MoveTo(int32_t x, int32_t y);
    void Click(int32_t x, int32_t y, int32_t button = 0);
    // Clicks the top dialog's control of that id (and action, when given);
    // false when the top dialog has none such.
    bool ClickControl(int32_t id, const char* action = nullptr);
    bool HasControl(int32_t id, const char* action = nullptr) const;
    IControl* FindControl(int32_t id, const char* action) const;
    // The layouts of the dialogs on the handler stack, from the top.
    std::string StackText() const;

    // ---- what the player reads off the game
    int32_t Module() const;
    double MissionTime() const;
    int32_t Compression() const;
    bool Surfaced() const;
    float Depth() const;
    // The nearest enemy ship or boat afloat, and its range and true bearing
    // from the boat (radians, 0 north, clockwise); null without one.
    SUnit* NearestEnemy(float* range, float* bearing) const;
    // The station's view relative to the target's bearing, radians in
    // (-pi, pi]; false when the station has no view to turn.
    bool ViewError(float bearing, float* error) const;
    void CountShots();

    // ---- the steps
    void Plan();
    void Add(const char* name, int32_t budget, std::function<EStep()> run);
    void Then(const char* name, int32_t budget, std::function<EStep()> run);
    EStep PressOnFromPause();
    EStep VisitStations();
    EStep CompressionUpAndDown();
    EStep Cruise(int32_t level);
    EStep RaisePeriscope();
    EStep Approach();
    EStep SetCourseOnCharts(float bearing);
    // The boat turned to the nearest enemy as a player does without the
    // charts: the view trained on its bearing, then H.
    EStep SteerByView();
    EStep AimAndFire(bool deckGun);
    EStep DeckGunAttack();
    EStep Dive();
    EStep Surface();
    EStep SaveGame();
    EStep EndMission();
    bool EndDue() const;
    // Waits for a number of frames.
    EStep Wait(int32_t frames);

    void Note(const std::string& text);
    void Value(const char* name, int64_t value);

    CKV2Sim& m_sim;
    CSoakPlayerSetup m_setup;
    CSoakReporter m_reporter;

    std::vector<CStep> m_steps;
    size_t m_nStep = 0;
    int32_t m_nStepFrames = 0;
    int32_t m_nPhase = 0;
    int32_t m_nPhaseFrames = 0;
    int64_t m_nFrames = 0;
    double m_dStartTime = -1.0;
    double m_dRealStart = 0.0;
    const char* m_pHeld = nullptr;

    std::set<int32_t> m_visited;
    int32_t m_nSaves = 0;
    int32_t m_nFired = 0;
    int32_t m_nHits = 0;
    int32_t m_nGunShots = 0;
    int32_t m_nAttacks = 0;
    bool m_bCourseSet = false;
    bool m_bResultsSeen = false;
    bool m_bQuitGiven = false;
    bool m_bEnding = false;
    double m_dLastCourse = -1.0e9;
    double m_dLastSteer = -1.0e9;
    // The range at the approach's last look, and whether it grew while the
    // boat was submerged.
    float m_fSteerRange = 0.0f;
    bool m_bEnemyOpening = false;
    int32_t m_nCourseX0 = 0;
    int32_t m_nCourseY0 = 0;
    int32_t m_nCourseX = 0;
    int32_t m_nCourseY = 0;
    double m_dFiredAt = 0.0;
    int32_t m_nFiredBefore = 0;
    bool m_bGunUsed = false;
};
