// One frame of the world: real time times the compression becomes simulation
// time, stepped in fixed steps with the periodic tasks of the units, groups,
// plots and AI among them; the compression adapts to what the machine manages.

#include "world/SWorld.h"

#include "ai/AIObject.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/UProfile.h"
#include "port/PortTime.h"
#include "systems/SSystem.h"
#include "world/SBase.h"
#include "world/SDateTime.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <cstdio>

namespace {

// The program's millisecond clock.
uint32_t Milliseconds()
{
    // Before the clock object exists the platform's tick count stands in, so a time can be asked
    // for at any point of the start-up.
    return g_pClock ? g_pClock->GetElapsed() : port::GetTickCount();
}

// The tasks of the step loop, in the order of the periods and timers.
enum ETask {
    // The order is part of the data: RunSteps uses a task's number as its index in m_aTimers and
    // that number plus one in m_aPeriods. TASK_SOUNDS has to stay last, because a saved world
    // holds seven periods and six timers and so leaves out the sound entries at the end.
    TASK_HALF_SECOND,
    TASK_EIGHTH_SECOND,
    TASK_THREE_SECONDS,
    TASK_GROUP_UPKEEP,
    TASK_ONE_SECOND,
    TASK_AI,
    TASK_SOUNDS
};

bool IsOrdnance(const SUnit* u)
{
    return u->GetCategory() == UNIT_CAT_ORDNANCE;
}

bool IsRemote(const SUnit* u)
{
    return (u->GetControlFlags() & UNIT_CTRL_REMOTE) != 0;
}

// Proximity figures from 1,000,000 on mean "not near at all"; under 40,000
// (200 m) both bodies get close attention.
constexpr float kFarFigure = 1000000.0f;
constexpr float kCloseFigure = 40000.0f;

} // namespace

void SWorld::AdvanceClock()
{
    const float real = (float)(Milliseconds() / 1000.0) - m_fRealTimeOrigin;
    float dt = real - m_fLastRealTime;
    // In a network session the session's frame time replaces the measured one, but the real-time
    // stamp below still moves on, so a later frame outside a session doesn't count that time
    // again.
    if (IsNetworkStarted())
        dt = g_pNetwork->GetFrameTime();
    m_fLastRealTime = real;
    // A clock that went backwards (a loaded world's stamps, a wrap) gives an
    // empty frame, never a negative one.
    AdvanceClockBy(dt > 0.0f ? dt : 0.0f);
}

// Moves the stamp to the present without advancing the simulation, so that the next AdvanceClock
// measures only the time since this call. Loading uses it after the origin and the stamp have been
// read from the block.
void SWorld::SyncRealTime()
{
    m_fLastRealTime = (float)(Milliseconds() / 1000.0) - m_fRealTimeOrigin;
}

// Adds one frame's scaled time to the clock and to the accumulator RunSteps draws from. A pending
// clock correction beyond a quarter second either way is worked in gradually: the frame never
// shrinks below half its length nor grows beyond one and a half. With a correction of 0.3 and a
// scaled frame of 1.0 it fits at once, giving 1.3 and a correction of 0.
void SWorld::AdvanceClockBy(float dt)
{
    float scaled = dt * m_fCompression;
    // In a network session a compression of 0 adds nothing, but the time already accumulated is
    // kept instead of being dropped as in a local pause.
    if (IsNetworkStarted() || m_fCompression != 0.0f) {
        float& d = m_fClockCorrection;
        if (d > 0.25f) {
            if (scaled * 0.5f >= d) {
                scaled += d;
                d = 0.0f;
            } else {
                scaled *= 1.5f;
                d -= scaled * 0.5f;
            }
        } else if (d < -0.25f) {
            const float half = scaled * 0.5f;
            if (-d > half) {
                scaled = half;
                d += scaled * 0.5f;
            } else {
                scaled += d;
                d = 0.0f;
            }
        }
        m_fAccumulator += scaled;
        m_dClock += scaled;
    } else {
        // Paused: nothing waits to be stepped and the clock stands still.
        m_fAccumulator = 0.0f;
        scaled = 0.0f;
    }
    // The environment is updated in a pause too, with a time of 0.
    if (g_pEnviroMgr)
        g_pEnviroMgr->Update(scaled);
}

void SWorld::SetTimeCompression(int c)
{
    // While a lock is held only values above 1 are ignored; pausing and returning to 1 still work.
    if (m_nCompressionLocks > 0 && c > 1)
        return;
    const int previous = m_nCurCompression;
    // While the world posts its own adaptive event the requested compression
    // reads 0: the handler's answer then changes only the current one.
    const bool adapting = m_nReqCompression == 0 && m_nCurCompression > 0;
    // The old value had to be tested above, before this assignment. A paused world has both values
    // at 0, so it doesn't count as adapting, and leaving the pause is recorded as a real request.
    m_nCurCompression = c;
    if (!adapting)
        m_nReqCompression = c;
    m_fCompression = (float)c;
    if (!adapting)
        UpdateEverySecond();
    // Pausing out of a fast run brings everything to rest at one moment: m_fCompression is already
    // 0, so outside a network session AdvanceClock empties the accumulator, and one last pass
    // updates the objects that are behind the clock.
    if (c == 0 && previous > 1) {
        AdvanceClock();
        StepEveryStep();
    }
}

void SWorld::Update()
{
    UpdateOrigin();
    AdvanceClock();
    for (SUnitGroup* g = GetNextDueGroup(nullptr); g; g = GetNextDueGroup(g))
        EnterDelayedGroup(g);

    const float step = GetTimeStep();
    const float frame = RunSteps();
    // Weather and mission run only in frames long enough for a step, or at time zero. With a step
    // of 0.05 and 0.03 waiting, nothing is stepped and the 0.03 stays for the next frame. Events
    // and the network queue are served every frame regardless.
    if (step <= frame || GetTime() == 0.0f) {
        if (g_pEnviroMgr)
            g_pEnviroMgr->UpdateWeather(frame);
        UpdateMission();
    }
    DispatchEvents();
    if (IsNetworkStarted())
        g_pNetwork->PumpQueue();
    if (step <= frame || GetTime() == 0.0f)
        UpdateUnitObjects(frame);
}

// Uses up the accumulator in fixed steps and returns the simulated time the frame stands for: all
// that was waiting at its start, or only the steps done if the loop is cut short.
float SWorld::RunSteps()
{
    m_fFrameStartAccumulator = m_fAccumulator;
    int steps = 0;
    const uint32_t start = Milliseconds();
    float frame = m_fAccumulator;
    // The step is asked for anew on each pass, since the tasks run inside the loop may change it;
    // a step of zero or less ends the loop instead of running forever.
    for (float step = GetTimeStep(); step > 0.0f && step <= m_fAccumulator; step = GetTimeStep()) {
        m_fAccumulator -= step;
        auto due = [&](int task) {
            // The periods follow the base step, in the timers' order.
            const float interval = std::max(step, m_aPeriods[task + 1]);
            m_aTimers[task] += step;
            // The excess stays in the timer, so the average rate holds. With a period of 0.125 and
            // a step of 0.05 the timer reads 0.05, 0.10, 0.15: the third step fires and leaves
            // 0.025. If the step is longer than the period, the step is the interval; starting
            // from an empty timer, the first step only equals it and doesn't fire, while the
            // following ones do.
            if (m_aTimers[task] > interval) {
                m_aTimers[task] -= interval;
                return true;
            }
            return false;
        };
        if (due(TASK_ONE_SECOND))
            UpdateEverySecond();
        // Comes before the step so that bodies found close together already have their new update
        // intervals when they are next moved.
        CheckOrdnanceProximity();
        StepEveryStep();
        if (due(TASK_SOUNDS))
            UpdateSoundPositions();
        if (due(TASK_GROUP_UPKEEP))
            UpdateGroupUpkeep();
        if (due(TASK_HALF_SECOND))
            UpdateHalfSecond();
        if (due(TASK_EIGHTH_SECOND)) {
            UpdateGroupsFast();
        } else if (SUnit* player = GetPlayerUnit()) {
            // On steps without the eighth-second pass the player's weapons are still updated, with
            // the bare step as the time; on steps with the pass this call is left out.
            player->UpdateWeapons(step);
        }
        if (due(TASK_THREE_SECONDS))
            UpdateUnitsSlow();
        if (due(TASK_AI))
            UpdateAI();

        ++steps;
        const uint32_t now = Milliseconds();
        // Tested after a whole step, so even a slow machine gets at least one step done per frame.
        // The unsigned difference stays right when the millisecond counter wraps.
        if (now - start > 150) {
            // The machine cannot keep up: the rest carries over, and the
            // game is told the compression is too high.
            frame = step * (float)steps;
            if (m_nCurCompression > 1) {
                m_fLastChangeTime = (float)now;
                const int requested = m_nReqCompression;
                // The zero is the mark SetTimeCompression looks for, and it only holds during the
                // send; the request is put back afterwards, so the world can climb to it again
                // later.
                m_nReqCompression = 0;
                SendToTopHandler(this, EVENT_COMPRESSION_TOO_HIGH, 0);
                m_nReqCompression = requested;
            }
            return frame;
        }
    }
    const uint32_t now = Milliseconds();
    // A rise needs a frame under 100 ms and two seconds since the last change. Frames from 100 to
    // 150 ms change nothing, which keeps the compression from swinging up and down.
    if (m_nCurCompression < m_nReqCompression && now - start < 100
        && (float)now - m_fLastChangeTime > 2000.0f) {
        m_fLastChangeTime = (float)now;
        const int requested = m_nReqCompression;
        m_nReqCompression = 0;
        SendToTopHandler(this, EVENT_COMPRESSION_RISE, 0);
        m_nReqCompression = requested;
    }
    return frame;
}

// ---- The tasks ------------------------------------------------------------------

void SWorld::UpdateEverySecond()
{
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->UpdateEverySecond();
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (IsOrdnance(m_aUnitList[i]))
            m_aUnitList[i]->ChoosePhysicsMode();
}

// Finds the closest other unit for each locally controlled piece of ordnance and gives both bodies
// close attention if they are near. The outer loop takes only ordnance, so the inner one must run
// through the whole table; two opposed pieces are tested once from each side.
void SWorld::CheckOrdnanceProximity()
{
    for (int i = 0; i < m_nUnitCnt; ++i) {
        SUnit* u = m_aUnitList[i];
        if (!IsOrdnance(u) || IsRemote(u))
            continue;
        SObject* ub = u->GetPhysicsObject();
        const bool uMoved = ub && (ub->GetFlags() & OBJ_FLAG_MOVED);
        float nearest = kFarFigure;
        SUnit* nearestUnit = nullptr;
        for (int j = 0; j < m_nUnitCnt; ++j) {
            SUnit* v = m_aUnitList[j];
            if (v == u)
                continue;
            SObject* vb = v->GetPhysicsObject();
            const bool vMoved = vb && (vb->GetFlags() & OBJ_FLAG_MOVED);
            // A pair in which neither body has moved since the last pass is skipped, which spares
            // the collision test.
            if (!uMoved && !vMoved)
                continue;
            if (IsOrdnance(v) && v->GetAlignment() == u->GetAlignment())
                continue;
            const float figure = u->CheckCollision(v);
            if (figure < nearest) {
                nearest = figure;
                nearestUnit = v;
            }
        }
        if (uMoved)
            for (SBase* b = m_pBases; b; b = b->GetNext())
                b->CheckDockCollision(u);
        if (nearestUnit && nearest < kCloseFigure) {
            for (SObject* body : { ub, nearestUnit->GetPhysicsObject() })
                if (body) {
                    body->SetFlags(OBJ_FLAG_CLOSE_ATTENTION);
                    body->ComputeUpdateIntervals();
                }
        }
    }
    // The moved flags are cleared only after all the pairs, because a later piece may still need
    // the flag of an earlier one. Units other than ordnance keep theirs here.
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (IsOrdnance(m_aUnitList[i]))
            if (SObject* body = m_aUnitList[i]->GetPhysicsObject())
                body->ClearFlags(OBJ_FLAG_MOVED);
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->CheckCollisions();
}

void SWorld::StepEveryStep()
{
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->StepEveryStep();
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (IsOrdnance(m_aUnitList[i]))
            m_aUnitList[i]->Step();
    const float now = GetTime();
    // Slots of the table may be empty. An object is updated once 0.05 simulated seconds have gone
    // by since its last update, so shorter steps don't update it every time.
    for (SObjectBase* object : m_aObjectList)
        if (object && now - object->GetLastUpdate() >= 0.05f)
            object->Update(false);
}

void SWorld::UpdateGroupUpkeep()
{
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->Refresh();
    // Separate passes: every group is refreshed before one looks at its neighbours, and the flags
    // are judged once all the neighbours are known.
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (m_aGroupList[i]->GetUnitCount() > 0)
            m_aGroupList[i]->UpdateNearbyGroups();
    for (int i = 0; i < m_nGroupCnt; ++i) {
        SUnitGroup* g = m_aGroupList[i];
        const uint32_t f = g->GetFlags();
        if (!(f & (GROUP_FLAG_GROUP_NEAR | GROUP_FLAG_PLAYER)))
            g->SetFlags(GROUP_FLAG_ISOLATED);
        else
            g->ClearFlags(GROUP_FLAG_ISOLATED);
        // A group moves as one only with no enemy near and without the player in it. With the
        // player merely near, it does so above a compression of 8: at 8 its units move singly, at
        // 9 together.
        const bool asOne = !(f & (GROUP_FLAG_ENEMY_NEAR | GROUP_FLAG_PLAYER))
            && (!(f & GROUP_FLAG_PLAYER_NEAR) || m_nCurCompression > 8);
        g->SetGroupMovement(asOne);
    }
}

void SWorld::UpdateHalfSecond()
{
    const double now = GetTime();
    // The half second and the period RunSteps takes from m_aPeriods have to agree, or the tasks
    // would be told a different length than has passed. A longer step is passed on as it is.
    const float interval = std::max(GetTimeStep(), 0.5f);
    for (int i = 0; i < m_nGroupCnt; ++i) {
        SUnitGroup* g = m_aGroupList[i];
        g->UpdateSpeedLimit(interval);
        if (SPlot* plot = g->GetPlot())
            if (plot->IsDue(now))
                plot->Update(interval);
    }
    for (int a = 0; a < WORLD_SIDE_MAX; ++a) {
        // Walking by the address of the link lets a system be taken out without knowing its
        // predecessor, the head of the chain included.
        SSystem** link = &m_aAlignedSystems[a];
        while (SSystem* s = *link) {
            SUnit* owner = s->GetUnit();
            // A system without an owner lives as long as its countdown; one with an owner also
            // goes when the owner's integrity reaches 0. This is tested even when the system isn't
            // due.
            if (s->GetCountdown() > 0.0f && !(owner && owner->GetIntegrity() == 0.0f)) {
                if (s->IsDue(now)) {
                    if (SObject* body = s->GetSubObject())
                        body->UpdateGroundInfo();
                    s->Update(interval);
                }
                // Only a system that stays moves the link on. After a removal the link already
                // holds the next one, read before the delete.
                link = &s->m_pNext;
            } else {
                *link = s->GetNext();
                delete s;
            }
        }
        if (SPlot* plot = m_aAlignedPlots[a])
            if (plot->IsDue(now))
                plot->Update(interval);
    }
}

void SWorld::UpdateGroupsFast()
{
    const float interval = std::max(GetTimeStep(), 0.125f);
    for (int i = 0; i < m_nGroupCnt; ++i)
        m_aGroupList[i]->UpdateUnitsFast(interval);
}

void SWorld::UpdateUnitsSlow()
{
    const float interval = std::max(GetTimeStep(), 3.0f);
    // Remote units are left out here and in the AI pass.
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (!IsRemote(m_aUnitList[i]))
            m_aUnitList[i]->UpdateFire(interval);
}

void SWorld::UpdateAI()
{
    const float interval = std::max(GetTimeStep(), 0.1f);
    for (int i = 0; i < m_nUnitCnt; ++i)
        if (!IsRemote(m_aUnitList[i]))
            m_aUnitList[i]->UpdateAI(interval);
    for (int i = 0; i < m_nGroupCnt; ++i)
        if (!(m_aGroupList[i]->GetFlags() & GROUP_FLAG_NO_AI))
            m_aGroupList[i]->UpdateAI(interval);
    for (const SSideInfo& side : g_aSideInfo)
        if (side.pCommander)
            side.pCommander->Update(interval);
}

// ---- Scenario pieces every world shares -----------------------------------------

bool SWorld::LoadMapNotes(UProfile* profile)
{
    // The notes are read from MAPNOTE1 upward until a section gives no text or the table is full,
    // so a gap in the numbers ends the list. Finding none still counts as success.
    m_nMapNoteCnt = 0;
    if (!profile)
        return false;
    char section[32] = "MAPNOTE1";
    char text[256];
    while (m_nMapNoteCnt < WORLD_MAP_NOTE_MAX && profile->GetString(section, "Text", text, "", 256)) {
        SMapNote& note = m_aMapNotes[m_nMapNoteCnt++];
        // The notes are drawn through a formatting function: a percent sign
        // stands for itself only when doubled. 253 characters are kept.
        size_t n = 0;
        for (const char* p = text; *p && n < 253; ++p) {
            note.text[n++] = *p;
            if (*p == '%' && n < 253)
                note.text[n++] = '%';
        }
        note.text[n] = '\0';
        if (!profile->GetDoublePair(section, "Location", &note.longitude, &note.latitude, 1.0))
            note.longitude = note.latitude = 0.0;
        // The count has already gone up: after the first note it is 1 and the next section is
        // MAPNOTE2.
        std::snprintf(section, sizeof section, "MAPNOTE%d", m_nMapNoteCnt + 1);
    }
    return true;
}

void SWorld::ReadUnitPlacement(UProfile* profile, const char* section, SUnit* unit)
{
    if (!profile || !unit)
        return;
    SObject* body = unit->GetPhysicsObject();
    if (!body)
        return;
    double lon = 0.0, lat = 0.0;
    if (!profile->GetDoublePair(section, "Location", &lon, &lat, 1.0))
        lon = lat = 0.0;
    const float x = (float)SGeoPosition::LongitudeToX(lon);
    const float z = (float)SGeoPosition::LatitudeToZ(lat);
    const float elevation = g_pEnviroMgr ? g_pEnviroMgr->GetElevation(lon, lat, nullptr) : 0.0f;

    const uint32_t category = unit->GetCategory();
    const bool aircraft = category == UNIT_CAT_AIRCRAFT;
    const bool submarine = category == UNIT_CAT_SUBMARINE;
    float h = std::max(elevation, 0.0f);
    float value = 0.0f;
    if (aircraft) {
        // Aircraft start at least 20 above the ground or the sea, whichever is higher. Over ground
        // at 300 the floor is 320, so an altitude of 250 becomes 320.
        const float base = std::max(elevation, 0.0f) + 20.0f;
        h = profile->GetFloat(section, "Altitude", &value, 0.0f) && value >= base ? value : base;
    } else if (submarine && profile->GetFloat(section, "Depth", &value, 0.0f)) {
        // Depth is positive in the file and becomes a negative height, kept 5 above the bottom:
        // with the bottom at -50, a depth of 100 gives -45.
        h = std::max(-value, elevation + 5.0f);
        if (h >= 0.0f)
            h = std::max(elevation + 5.0f, 0.0f);
    }
    body->SetLocalPosition(RVector3(x, h, z));
    body->UpdateGroundInfo();

    if (submarine || aircraft)
        body->SetDepthHold(h, false);
    if (submarine && h < 0.0f) {
        // Placed at depth, the boat comes with her tanks flooded for it: with
        // them still empty she would rise for the first minutes, as fast as
        // they fill, and break surface before her depth keeping could hold.
        body->SetBallastMode(0xC0);
        body->SetBallastState(0xC0, body->GetMass() * body->GetBallastFactor());
        const float waves = g_pEnviroMgr ? g_pEnviroMgr->UpdateWaveHeight() : 0.0f;
        if (h < -(waves + body->GetSurfaceDepth()))
            body->ClearFlags(OBJ_FLAG_SURFACED);
    }

    float degrees = 0.0f;
    profile->GetFloat(section, "Orientation", &degrees, 0.0f);
    body->SetOrientation(RVector3(0.0f, degrees * 0.01745329424738884f, 0.0f));
    // Without a Throttle entry an aircraft begins at 0.6 of its top speed and the others at rest.
    float throttle = aircraft ? 0.6f : 0.0f;
    profile->GetFloat(section, "Throttle", &throttle, throttle);
    unit->SetThrottle(throttle);
    RVector3 forward;
    // Read after the orientation is set, so that the starting velocity points along the new
    // heading.
    body->GetForwardVector(forward, false);
    const float speed = unit->m_fMaxSpeed * throttle;
    body->SetVelocity(RVector3(forward.x * speed, forward.y * speed, forward.z * speed));
}

bool SWorld::ReadDelayedEntry(UProfile* profile, const char* section, float* entryTime, float* interval)
{
    *entryTime = 0.0f;
    *interval = 0.0f;
    // Without an EntryTime there is no delay, and both results stay 0.
    int time = 0;
    if (!profile || !profile->GetInt(section, "EntryTime", &time, 0))
        return false;
    SDateTime entry, now;
    int date = 0;
    if (profile->GetInt(section, "EntryDate", &date, 0)) {
        // The date is one number: 19870615 gives 1987, 6 and 15. The time below works the same
        // way, 1430 being 14:30.
        entry.m_nYear = date / 10000;
        entry.m_nMonth = (date % 10000) / 100;
        entry.m_nDay = date % 100;
        entry.CheckRange(section);
    }
    entry.m_nHour = time / 100;
    entry.m_nMinute = time % 100;
    entry.CheckRange(section);
    // A moment already past counts as 0, so a unit without an interval isn't delayed.
    const double days = std::max(0.0, entry.DaysSince(now));
    *entryTime = (float)(days * 86400.0);
    int every = 0;
    // The interval is in hours and minutes as well: 130 means 1 hour 30 minutes, or 5400 seconds.
    if (profile->GetInt(section, "EntryInterval", &every, 0))
        *interval = (float)((every % 100) * 60 + (every / 100) * 3600);
    if (*entryTime == 0.0f && *interval > 0.0f) {
        // A repeating entry begins one simulated second after the start.
        *entryTime = 1.0f;
        return true;
    }
    return *entryTime > 0.0f;
}

// ---- Left for the saved world ----------------------------------------------------

void SWorld::LockTimeCompression(bool bLock)
{
    // Locks are counted, so nested holders each release their own. The count goes up before the
    // event, and a compression of 1 still passes the lock.
    if (bLock) {
        ++m_nCompressionLocks;
        if (m_nCurCompression > 1)
            SendToTopHandler(this, EVENT_SET_COMPRESSION_ONE, 1);
    } else if (m_nCompressionLocks > 0) {
        // A release without a lock is ignored, and releasing doesn't itself raise the compression
        // again.
        --m_nCompressionLocks;
    }
}
