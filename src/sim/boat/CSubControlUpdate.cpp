// The boat's per-frame update: surfacing and diving, the air of a submerged
// crew, batteries, fuel, hull, flooding, fire, casualties, depth against the
// hull's limits, the seabed and the thermal layer, each reported once by the
// crew and in the log; and the damage state of the sub-systems with the
// repair crew shared out by the player's priorities.
#include "sim/boat/CSubControl.h"

#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"

#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

// Static, so the stamp belongs to the class and is not reset with an object. From 0 the first
// check falls due once the clock has passed 7 seconds.
float CSubControl::c_fSevenSecondStamp = 0.0f;

namespace {

constexpr int32_t FIRST_OFFICER = 39;
constexpr int32_t HELM = 41;
constexpr int32_t ENGINEER = 42;

constexpr float c_fCheckInterval = 7.0f;
// A rate has to climb by more than this between two checks to be spoken of, which keeps small
// jitter quiet.
constexpr float c_fRateStep = 0.02f;
constexpr float c_fShallowWater = 30.0f;
constexpr float c_fOneYear = 31536000.0f;
// A contact the crew can track by itself: range, bearing and height known.
constexpr uint32_t c_uTrackedFlags = CONTACT_RANGE | 0x2000 | 0x4000;
// The radar's switch: its mast is up while it is set.
constexpr uint32_t c_uRadarMastUp = 0x1;

// Sounds of the sound control's table.
constexpr int32_t SOUND_GROUNDED = 30;
constexpr int32_t SOUND_HULL_GROAN = 31;
constexpr int32_t SOUND_HULL_CRACK = 32;
constexpr int32_t SOUND_HULL_STRAIN = 33;
constexpr int32_t SOUND_CREAK_LOUD = 44;
constexpr int32_t SOUND_CREAK_SOFT = 45;

void Log(int32_t n)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->AddCanned(n);
}

// A rising or falling rate reported by the engineer: first sign, worse,
// much worse (above 0.75) and gone.
void ReportRate(float rate, float& remembered, int32_t first, int32_t worse, int32_t severe, int32_t gone)
{
    // The comparison is with the previous check, as the remembered value is overwritten on every
    // call. From 0 to 0.9 gives the first-sign phrase, because zero is tested before severity; 0.5
    // to 0.7 gives worse, and 0.7 to 0.8 gives severe.
    if (rate > remembered + c_fRateStep) {
        int32_t phrase = severe;
        if (remembered == 0.0f)
            phrase = first;
        else if (rate <= 0.75f)
            phrase = worse;
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->QueueVoice(ENGINEER, phrase);
    } else if (rate == 0.0f && remembered > 0.0f) {
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->QueueVoice(ENGINEER, gone);
    }
    // Stored even when nothing was said, so a falling rate lowers the mark and a later climb is
    // reported from there.
    remembered = rate;
}

} // namespace

// Port and starboard engines, and the two batteries, share one phrase per pair. A sub-system
// without a phrase yields -1, and the seven-second check stays silent for a damage entry whose
// phrase is negative.
int32_t CSubControl::DamagePhrase(int32_t s)
{
    if (s == SUB_SYS_DIESEL_PORT || s == SUB_SYS_DIESEL_STBD)
        return 2;
    if (s == SUB_SYS_ELECTRIC_PORT || s == SUB_SYS_ELECTRIC_STBD)
        return 22;
    if (s == SUB_SYS_BATTERY_FWD || s == SUB_SYS_BATTERY_AFT)
        return 23;
    // Phrases from 24 upwards follow the order of the enumeration: the rudder gives 24, the
    // sub-system after it 25. Inserting a value in that range shifts every phrase behind it.
    if (s >= SUB_SYS_RUDDER && s < SUB_SYS_CNT)
        return 24 + (s - SUB_SYS_RUDDER);
    return -1;
}

// The base is 36 hours in seconds. With random numbers up to 32767, the range PlayHullCreaks
// scales by, the addition reaches 6553 seconds, a little over 1.8 hours, so dives differ in how
// long the air lasts.
float CSubControl::DrawCO2Endurance()
{
    return 129600.0f + static_cast<float>(GetRandom() / 5);
}

// The row is chosen by the number of jobs n and the column by the job's rank k, counted from 0.
// With three jobs the second one gets c_aShares[2][1], which is 0.3. A rank outside the jobs gets
// nothing.
float CSubControl::RepairShare(int32_t n, int32_t k)
{
    static const float c_aShares[SUB_REPAIR_SLOTS][SUB_REPAIR_SLOTS] = {
        { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.6f, 0.4f, 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.3f, 0.2f, 0.0f, 0.0f },
        { 0.5f, 0.25f, 0.2f, 0.05f, 0.0f },
        { 0.4f, 0.2f, 0.15f, 0.1f, 0.05f },
    };
    if (n < 1 || n > SUB_REPAIR_SLOTS || k < 0 || k >= n)
        return 0.0f;
    return c_aShares[n - 1][k];
}

void CSubControl::Update()
{
    // 1. The frame.
    const float now = Now();
    // The frame time and its stamp are taken before the early return, so a suspended boat keeps
    // its clock current and the first frame after the pause is not one huge step.
    m_fFrameTime = now - m_fLastTime;
    m_fLastTime = now;
    if (m_bSuspended || m_pUnit == nullptr || m_pszMissingPart != nullptr)
        return;
    // 2. The crew's checks every seven seconds.
    if (now > c_fSevenSecondStamp + c_fCheckInterval) {
        c_fSevenSecondStamp = now;
        CheckEverySevenSeconds();
    }
    // 3. Tubes, the solution report and the director's inputs.
    UpdateTubes();
    // 4. Surfacing and diving.
    const bool surfaced = IsSurfaced();
    // The flag is set before the handler runs, because OnSurfacedChanged reads it to tell
    // surfacing from diving. The air, battery and engine checks further down rely on the same flag
    // for this frame.
    if (surfaced != m_bSurfaced) {
        m_bSurfaced = surfaced;
        OnSurfacedChanged();
    }
    // 5. The air.
    UpdateCO2(now);
    // 6./7. Batteries and hull below, engines and charging above.
    if (!m_bSurfaced && !IsSnorkeling())
        CheckSubmergedReports();
    else
        CheckSurfacedReports(now);
    // 8. Fuel.
    CheckFuel();
    // 9. Snorkel, planes and rudder, navigator, tracers, radar, periscope.
    if (HasSnorkel())
        AnimateSnorkel();
    AnimateControlSurfaces();
    FollowNavigator();
    UpdateGuns();
    SweepRadar();
    AnimatePeriscope();
    // 10. The repair crew; course reached.
    UpdateRepairPriorities();
    CheckCourseReached();
    // 11. The hull works under pressure.
    PlayHullCreaks();
    // 12. Depth reached, and the depth's own reports while it is pending.
    const bool depthPending = m_bDepthReport;
    // The pending flag was copied before this call, so whatever the call does to it, the test
    // depth, layer and hull reports still run for the current frame.
    CheckDepthReached();
    if (depthPending)
        CheckDepthReports();
    // 13. The seabed.
    CheckSeabed();
    // 14. Stock, the time-compression cap, day and night, the reports
    // falling due and resupply.
    RefreshStock();
    UpdateMaxTimeCompression();
    CheckDayNight(now);
    UpdateReportTimers(now);
    UpdateResupply(now);
}

// Works by comparing each state with the one stored at the previous check. Crew, flooding, fire
// and damage are remembered whether or not anything was said, so a report marks a change and not a
// lasting condition.
void CSubControl::CheckEverySevenSeconds()
{
    // a. A target the crew cannot follow by itself any more.
    if (m_pTdcTarget != nullptr && m_bTdcAutoTrack && g_realism.IsSet(CRealismSettings::LIMITED_VISIBILITY)
        && (m_pTdcTarget->m_uFlags & c_uTrackedFlags) != c_uTrackedFlags) {
        m_bTdcAutoTrack = false;
        Send(SUB_MSG_TARGET_DROPPED, 0);
    }
    // b. Casualties.
    const int32_t crew = m_pUnit->GetCrew();
    // A loss of any size gives a single call. The count is then stored in both directions, so a
    // crew that has grown is measured from its new size.
    if (crew < m_nCrewCount)
        Voice(FIRST_OFFICER, 47);
    m_nCrewCount = crew;
    // c. Flooding and d. fire.
    float rate = 0.0f;
    // Called here for the flooding rate it hands back through the pointer; the level it returns is
    // not used.
    GetFloodLevel(&rate);
    ReportRate(std::min(rate, 1.0f), m_fLastFloodRate, 20, 21, 10, 49);
    ReportRate(GetFireLevel(), m_fLastFireLevel, 54, 18, 19, 48);
    // e. Damage and repairs of every sub-system.
    for (int32_t s = 0; s < SUB_SYS_CNT; ++s) {
        const bool damaged = GetSystemDamage(s) != SUB_DAMAGE_OK;
        SDamageEntry& entry = m_aDamageReports[s];
        // Both conditions must hold: the state has flipped since the last check, and the
        // sub-system has a phrase. Moving between two degrees of damage is no flip, as both count
        // as damaged.
        if (damaged != entry.bDamaged && entry.nPhrase >= 0) {
            Send(damaged ? SUB_MSG_SYSTEM_DAMAGED : SUB_MSG_SYSTEM_REPAIRED, s);
            Voice(ENGINEER, damaged ? entry.nPhrase : 11);
            if (g_pMsgLog != nullptr)
                g_pMsgLog->LogSystemState(s, damaged);
        }
        entry.bDamaged = damaged;
    }
}

// Expects m_bSurfaced to hold the new state already. The dive branch returns early, and everything
// after it belongs to surfacing.
void CSubControl::OnSurfacedChanged()
{
    const float now = Now();
    if (!m_bSurfaced) {
        Send(SUB_MSG_SUBMERGED, 0);
        // A snorkelling boat still has air for its engines, so the diesels are left running and
        // the engineer's call is left out.
        if (!IsSnorkeling()) {
            StopDieselsIfRunning();
            Voice(ENGINEER, 1);
        }
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->SetEnvironment(1);
        OnSubmergedTubes();
        // Just the mast flag is cleared here. m_bRadarOn keeps its value, and surfacing uses it to
        // raise the mast again without a new order.
        if (m_pRadar != nullptr && m_bRadarOn) {
            m_pRadar->ClearFlags(c_uRadarMastUp);
            Log(188);
        }
        // The air is counted from this moment; UpdateCO2 measures the crew's time below against
        // it.
        m_fDiveStart = now;
        if (m_pDeckGun != nullptr) {
            m_pDeckGun->SetElevation(0.0f);
            m_pDeckGun->SetTrain(0.0f);
        }
        // The gun crews come below with the boat.
        UpdateGunCrewOrders(nullptr);
        m_bDeckGunManned = false;
        m_bDeckGunAutoFire = false;
        m_bAAGunsManned = false;
        return;
    }
    Send(SUB_MSG_SURFACED, 0);
    if (m_bDieselsOnSurfacing)
        SetDiesels(true);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetEnvironment(0);
    if (m_pRadar != nullptr && m_bRadarOn) {
        m_pRadar->SetFlags(c_uRadarMastUp);
        Log(187);
    }
    // One engine is enough. The comparison relies on the damage levels being ordered by severity,
    // so that any level above SUB_DAMAGE_DAMAGED rules an engine out.
    const bool dieselUsable = GetSystemDamage(SUB_SYS_DIESEL_PORT) <= SUB_DAMAGE_DAMAGED
        || GetSystemDamage(SUB_SYS_DIESEL_STBD) <= SUB_DAMAGE_DAMAGED;
    if (dieselUsable && GetFuelFraction() > 0.0f)
        Voice(ENGINEER, 0);
    // Each surfacing draws a fresh endurance for the next dive and allows its warning to be given
    // again.
    m_fCO2Endurance = DrawCO2Endurance();
    m_bCO2Warned = false;
}

// The level is the share of the endurance already used, worked out from the dive's start time and
// not summed per frame. With 129600 seconds the warning comes after 116640 seconds, or 32.4 hours,
// and the end after the full 36.
void CSubControl::UpdateCO2(float now)
{
    // Snorkelling counts as fresh air. The start time is moved along every frame, so the count
    // begins at zero once the snorkel no longer serves.
    if (m_bSurfaced || IsSnorkeling()) {
        m_fDiveStart = now;
        m_bCO2Warned = false;
        m_fCO2Level = 0.0f;
        return;
    }
    // An endurance of zero or less counts as used up, which also avoids the division by zero.
    m_fCO2Level = m_fCO2Endurance > 0.0f ? (now - m_fDiveStart) / m_fCO2Endurance : 1.0f;
    if (m_fCO2Level >= 0.9f && !m_bCO2Warned) {
        m_bCO2Warned = true;
        Log(189);
        Voice(FIRST_OFFICER, 6);
    }
    if (m_fCO2Level < 1.0f)
        return;
    // The crew has suffocated: the mission is over.
    if (!IsNetworkStarted())
        ApplyTimeCompression(1);
    Send(SUB_MSG_SUFFOCATED, 0);
    g_nGameState = 3;
    SetLossCause(7, 0, 0, nullptr);
    m_bCO2Warned = false;
    // Puts the clock back to nine tenths, so the loss is not sent again in the next frame. If the
    // game goes on below, it comes round after another tenth of the endurance: 12960 seconds for
    // 129600.
    m_fDiveStart = now - 0.9f * m_fCO2Endurance;
}

// The latches hold the worst stage already reported and only rise in this method;
// CheckSurfacedReports lowers them. The stages are separate tests and not alternatives, so a
// charge that drops from full to nothing between two frames passes through all three and gives
// both battery reports.
void CSubControl::CheckSubmergedReports()
{
    const float charge = GetBatteryCharge();
    if (charge < 1.0f && m_uBatteryLatch < 1)
        m_uBatteryLatch = 1;
    if (charge < 0.2f && m_uBatteryLatch < 2) {
        m_uBatteryLatch = 2;
        Voice(ENGINEER, 3);
        Log(199);
    }
    if (charge <= 0.0f && m_uBatteryLatch < 3) {
        m_uBatteryLatch = 3;
        Voice(ENGINEER, 4);
        Log(200);
        // The stop is ordered at the moment the empty stage is latched, not on every frame with an
        // empty battery.
        if (m_nTelegraph != 0)
            SetTelegraph(0);
    }
    const float hull = GetHullIntegrity();
    if (hull <= 0.3f && m_uHullLatch == 0) {
        m_uHullLatch = 1;
        Voice(ENGINEER, 5);
        Log(205);
    }
    // Hull damage from sound to zero in one frame speaks both lines, the first test having just
    // set the latch to 1.
    if (hull <= 0.0f && m_uHullLatch < 2) {
        m_uHullLatch = 2;
        Voice(ENGINEER, 6);
        Log(206);
    }
}

// Warns of rising engine stress at intervals that shorten with the stress, and holds time
// compression down so that the player can react. Steady or falling stress is silent.
void CSubControl::ReportEngineRoom(float now)
{
    SPropulsion* propulsion = Propulsion();
    const float v = propulsion != nullptr ? std::clamp(propulsion->m_fStress, 0.0f, 1.0f) : 0.0f;
    const bool dieselUsable = GetSystemDamage(SUB_SYS_DIESEL_PORT) <= SUB_DAMAGE_DAMAGED
        || GetSystemDamage(SUB_SYS_DIESEL_STBD) <= SUB_DAMAGE_DAMAGED;
    // Compared before the stored value is replaced on the next line; the other way round, no rise
    // would ever be seen.
    const bool rising = v > m_fLastPropLevel;
    m_fLastPropLevel = v;
    if (v < 0.01f) {
        // A zero interval doubles as the mark that nothing has been reported yet, so the next rise
        // after a quiet spell is voiced at once.
        m_fEngineReportInterval = 0.0f;
        m_fEngineReportTime = 0.0f;
        return;
    }
    if (!dieselUsable || !rising)
        return;
    // The cap on time compression tightens with stress: 0.03 allows 32, 0.07 allows 16, 0.15
    // allows 4 and 0.5 allows 1. A compression already at or below the cap is left as it is.
    int32_t limit = 32;
    if (v > 0.2f)
        limit = 1;
    else if (v > 0.1f)
        limit = 4;
    else if (v > 0.05f)
        limit = 16;
    const bool first = m_fEngineReportInterval == 0.0f;
    if (first || m_fEngineReportTime + m_fEngineReportInterval < now) {
        Voice(ENGINEER, 51);
        m_fEngineReportTime = now;
        if (m_nTimeCompression > limit)
            SetTimeCompression(limit, false);
    }
    // Seconds until the next warning: 1000 at a stress of 0.1, 40 at 0.5 and 10 at 1. It is
    // renewed on every rise, spoken or not, so growing stress brings a waiting warning forward.
    m_fEngineReportInterval = 10.0f / (v * v);
}

// Runs on the surface and also while snorkelling, which is why the radio and the deck gun test
// m_bSurfaced again.
void CSubControl::CheckSurfacedReports(float now)
{
    ReportEngineRoom(now);
    const float charge = GetBatteryCharge();
    if (charge >= 1.0f) {
        SPropSeaDieselElec* plant = DieselElectric();
        // With the battery full, engines in mode 2 go over to mode 1, each judged on its own.
        // Without a plant the loop does not run at all.
        for (int32_t e = 0; plant != nullptr && e < 2; ++e)
            if (GetDieselMode(e) == 2)
                SetDieselMode(e, 1);
    }
    // Sets the latch to the stage that fits the present charge. With a latch of 2 and a charge of
    // 0.5 it goes to 1, so a later drop below 0.2 is reported again. At a charge of exactly zero
    // the latch stays.
    if (m_uBatteryLatch != 0) {
        if (charge >= 1.0f) {
            Voice(ENGINEER, 50);
            m_uBatteryLatch = 0;
        } else if (charge > 0.2f) {
            m_uBatteryLatch = 1;
        } else if (charge > 0.0f) {
            m_uBatteryLatch = 2;
        }
    }
    // Any hull strength above zero clears the latch, so a hull still at 0.2 is reported afresh on
    // the next dive.
    if (m_uHullLatch != 0 && GetHullIntegrity() > 0.0f)
        m_uHullLatch = 0;
    if (m_bSurfaced)
        ProcessRadioQueues();
    if (m_bSurfaced && m_pDeckGun != nullptr && m_bDeckGunManned)
        AimDeckGun();
}

// Same scheme as the battery: each stage is reported once, and tanks that empty in one step give
// both reports. Nothing in this method lowers the latch.
void CSubControl::CheckFuel()
{
    const float fuel = GetFuelFraction();
    if (fuel <= 0.1f && m_uFuelLatch == 0) {
        m_uFuelLatch = 1;
        Voice(ENGINEER, 8);
        Log(201);
    }
    if (fuel <= 0.0f && m_uFuelLatch < 2) {
        m_uFuelLatch = 2;
        Voice(ENGINEER, 9);
        Log(202);
    }
}

void CSubControl::PlayHullCreaks()
{
    if (!(m_fCrushDepth > 0.0f))
        return;
    // The chance per frame is scaled by the frame's length, so it does not depend on the frame
    // rate. At crush depth it is 0.01 per second, at half of it 0.005, or a loud creak about every
    // 200 seconds.
    const float p = GetReferenceDepth() / m_fCrushDepth * m_fFrameTime * 0.01f;
    const float r = static_cast<float>(GetRandom()) / 32767.0f;
    if (p > r)
        PlaySoundId(SOUND_CREAK_LOUD);
    else if (2.0f * p > r)
        PlaySoundId(SOUND_CREAK_SOFT);
}

// Update calls this while a depth report is pending, so depth changes outside that time are not
// judged here.
void CSubControl::CheckDepthReports()
{
    const float d = GetReferenceDepth();
    const float now = Now();
    if (m_fTestDepth > 0.0f) {
        // Reported once per passage. Coming back to the test depth or above it clears the flag and
        // arms the call again.
        if (d > m_fTestDepth && !m_bBelowTestDepth) {
            m_bBelowTestDepth = true;
            Voice(HELM, 29);
            Log(216);
        } else if (d <= m_fTestDepth) {
            m_bBelowTestDepth = false;
        }
    }
    if (g_pWorld != nullptr && (g_pWorld->m_nFlags & 0x20) != 0) {
        SObject* body = m_pUnit->GetPhysicsObject();
        bool calm = true;
        if (body != nullptr && g_pEnviroMgr != nullptr) {
            const SGeoPosition& where = body->GetGeoPosition(false);
            calm = g_pEnviroMgr->GetSeaStateAt(where.GetLongitude(), where.GetLatitude()) < 6;
        }
        // Crossing the layer is called in both directions, but not from sea state 6 upwards. The
        // side is stored even then, so calmer weather does not bring a late call for an old
        // crossing.
        const bool below = d > g_pWorld->m_fThermalLayerDepth;
        if (calm && below != m_bBelowLayer)
            Voice(HELM, 41);
        m_bBelowLayer = below;
    }
    if (!(m_fCrushDepth > 0.0f))
        return;
    // The steps are fractions of the crush depth. For 200 the limits lie at 50, 100, 150, 170, 180
    // and 190, so a depth of 185 gives level 5.
    const float c = m_fCrushDepth;
    uint8_t level = 0;
    if (d > 0.95f * c)
        level = 6;
    else if (d > 0.9f * c)
        level = 5;
    else if (d > 0.85f * c)
        level = 4;
    else if (d > 0.75f * c)
        level = 3;
    else if (d > 0.5f * c)
        level = 2;
    else if (d > 0.25f * c)
        level = 1;
    // Sounds belong to a deeper level than the one last seen. A jump from 2 to 5 plays the
    // sequence of level 5 alone, without those skipped.
    if (level > m_uCrushLatch) {
        switch (level) {
        case 6:
            PlaySoundId(SOUND_HULL_GROAN);
            // The later sounds are set for times counted from now, which spreads the sequence over
            // seven seconds without holding up the frame.
            SoundAt(now + 1.0f, SOUND_HULL_CRACK);
            SoundAt(now + 2.0f, SOUND_HULL_GROAN);
            VoiceAt(now + 4.0f, ENGINEER, 12);
            SoundAt(now + 5.0f, SOUND_HULL_STRAIN);
            SoundAt(now + 7.0f, SOUND_HULL_GROAN);
            break;
        case 5:
            PlaySoundId(SOUND_HULL_GROAN);
            SoundAt(now + 2.0f, SOUND_HULL_CRACK);
            SoundAt(now + 5.0f, SOUND_HULL_GROAN);
            break;
        case 4:
            PlaySoundId(SOUND_HULL_GROAN);
            SoundAt(now + 2.0f, SOUND_HULL_CRACK);
            break;
        case 3:
            PlaySoundId(SOUND_HULL_GROAN);
            break;
        case 2:
            PlaySoundId(SOUND_HULL_CRACK);
            break;
        default:
            if (m_uCrushLatch == 0)
                PlaySoundId(SOUND_HULL_STRAIN);
            break;
        }
    }
    // The latch follows the boat upwards too, so diving through the same level again repeats its
    // sounds.
    m_uCrushLatch = level;
}

// Ground contact takes precedence: while it lasts the shallow-water test is skipped and its flag
// keeps its value. Losing contact arms the grounding report again.
void CSubControl::CheckSeabed()
{
    const SObject* body = m_pUnit->GetPhysicsObject();
    if (body != nullptr && (body->GetFlags() & OBJ_FLAG_GROUND_CONTACT) != 0) {
        if (!m_bBottomReported) {
            m_bBottomReported = true;
            PlaySoundId(SOUND_GROUNDED);
            Voice(FIRST_OFFICER, 4);
            Log(192);
        }
        return;
    }
    m_bBottomReported = false;
    if (g_pEnviroMgr == nullptr)
        return;
    // Warned once on entering water under 30 deep; reaching deeper water re-arms the warning.
    if (GetWaterDepth() < c_fShallowWater) {
        if (!m_bShallowReported) {
            m_bShallowReported = true;
            Voice(FIRST_OFFICER, 3);
            Log(193);
        }
    } else {
        m_bShallowReported = false;
    }
}

// ---- Damage and repair --------------------------------------------------------------------

void CSubControl::SetRepairEffort(int32_t s, float v, bool add)
{
    // A value that is not finite is refused, since added to a shared sum it would spoil the whole
    // sum.
    if (m_pUnit == nullptr || !std::isfinite(v))
        return;
    // Flooding has no system of its own, so the effort is split evenly over the compartments that
    // are leaking, counted in a first pass. An effort of 0.6 with three leaks gives 0.2 each. The
    // add flag plays no part here.
    if (s == SUB_SYS_FLOOD) {
        int32_t flooding = 0;
        for (SSystem* c = m_pUnit->GetFirstCompartment(); c != nullptr; c = c->GetNext()) {
            const auto* compartment = dynamic_cast<const SCompartment*>(c);
            if (compartment != nullptr && compartment->GetFloodRate() > 0.0f)
                ++flooding;
        }
        // Also guards the division below.
        if (flooding == 0)
            return;
        for (SSystem* c = m_pUnit->GetFirstCompartment(); c != nullptr; c = c->GetNext()) {
            const auto* compartment = dynamic_cast<const SCompartment*>(c);
            if (compartment != nullptr && compartment->GetFloodRate() > 0.0f)
                c->m_fDamageControlShare = v / static_cast<float>(flooding);
        }
        return;
    }
    SSystem* system = nullptr;
    bool shared = false;
    // Several sub-systems are parts of one propulsion or one manoeuvring object, which holds a
    // single share. Their efforts therefore have to be added up: fire at 0.5 and a diesel at 0.3
    // leave 0.8 on the propulsion.
    if (s == SUB_SYS_FIRE || (s >= SUB_SYS_DIESEL_PORT && s <= SUB_SYS_BATTERY_AFT) || s == SUB_SYS_SNORKEL) {
        system = Propulsion();
        shared = true;
    } else if (s >= SUB_SYS_RUDDER && s <= SUB_SYS_COMPRESSOR) {
        system = Maneuver();
        shared = true;
    } else {
        system = GetSystemObject(s);
    }
    if (system == nullptr)
        return;
    // Adding zero leaves a shared sum unchanged, whereas for an unshared system it sets the share
    // to zero. Clearing a shared object takes a call with add false.
    if (shared && add)
        system->m_fDamageControlShare += v;
    else
        system->m_fDamageControlShare = v;
}

// The result is in seconds, from the work left divided by the present rate. Zero means nothing to
// repair or nothing to ask, and a year means no progress.
float CSubControl::GetRepairTime(int32_t s) const
{
    if (m_pUnit == nullptr)
        return 0.0f;
    if (s == SUB_SYS_FIRE) {
        SPropulsion* propulsion = Propulsion();
        if (propulsion == nullptr)
            return 0.0f;
        // With a crew of 6 the rate is 0.12 / 1800 per second, so a fire level of 0.5 takes 7500
        // seconds.
        const float rate = propulsion->GetRepairCrew() * 0.02f / 1800.0f;
        return rate > 0.0f ? propulsion->m_fFireLevel / rate
                           : (propulsion->m_fFireLevel > 0.0f ? c_fOneYear : 0.0f);
    }
    if (s == SUB_SYS_FLOOD) {
        // The times of the compartments are summed, as if the leaks were stopped one after
        // another.
        float total = 0.0f;
        for (SSystem* c = m_pUnit->GetFirstCompartment(); c != nullptr; c = c->GetNext()) {
            auto* compartment = dynamic_cast<SCompartment*>(c);
            if (compartment != nullptr)
                total += compartment->GetTimeToStopLeak();
        }
        return total;
    }
    SSystem* system = GetSystemObject(s);
    float condition = 1.0f;
    if (system == nullptr || !GetSystemCondition(s, condition))
        return 0.0f;
    if (condition >= 1.0f)
        return 0.0f;
    if (condition <= 0.0f)
        return c_fOneYear;
    const float crew = system->GetRepairCrew();
    // A crew requirement of zero is taken as one, to keep the division valid.
    const float needed = system->m_uCrewNeeded > 0 ? static_cast<float>(system->m_uCrewNeeded) : 1.0f;
    // The rate scales with how much of the needed crew is present. At condition 0.6, a repair rate
    // of 0.0001 and 2 of 4 men, it is 0.00005, and the missing 0.4 takes 8000 seconds.
    const float rate = system->m_fRepairRate * crew / needed;
    return rate > 0.0f ? (1.0f - condition) / rate : c_fOneYear;
}

int32_t CSubControl::GetRepairPriority(int32_t slot) const
{
    return slot >= 0 && slot < SUB_REPAIR_SLOTS ? m_aRepairPriority[slot] : SUB_REPAIR_EMPTY;
}

// Priorities run against the slots: the highest number goes to slot 0, priority 1 to the last
// slot, and 0 takes the sub-system off the list.
void CSubControl::SetRepairPriority(int32_t s, int32_t p)
{
    if (s < 0 || s >= SUB_SYS_CNT || p < 0 || p > SUB_REPAIR_SLOTS)
        return;
    if (p == 0) {
        for (int32_t& slot : m_aRepairPriority)
            if (slot == s) {
                SetRepairEffort(s, 0.0f, true);
                slot = SUB_REPAIR_EMPTY;
            }
        return;
    }
    // Whatever stood in the slot is replaced. If the sub-system is also listed elsewhere,
    // UpdateRepairPriorities keeps the entry nearest the front.
    m_aRepairPriority[SUB_REPAIR_SLOTS - p] = s;
}

void CSubControl::UpdateRepairPriorities()
{
    // Edits the player's own list in place, so what is dropped or moved here is what
    // GetRepairPriority shows afterwards.
    int32_t* slots = m_aRepairPriority;
    // 1. One slot per sub-system; mended and destroyed ones leave.
    for (int32_t i = 0; i < SUB_REPAIR_SLOTS; ++i) {
        if (slots[i] == SUB_REPAIR_EMPTY)
            continue;
        for (int32_t j = i + 1; j < SUB_REPAIR_SLOTS; ++j)
            if (slots[j] == slots[i])
                slots[j] = SUB_REPAIR_EMPTY;
        const int32_t level = GetSystemDamage(slots[i]);
        if (level == SUB_DAMAGE_OK || level == SUB_DAMAGE_DESTROYED) {
            SetRepairEffort(slots[i], 0.0f, true);
            slots[i] = SUB_REPAIR_EMPTY;
        }
    }
    auto insertAt = [slots](int32_t at, int32_t s) {
        // Shifted from the back so that no entry is overwritten before it is copied. With a full
        // list the last entry falls off.
        for (int32_t i = SUB_REPAIR_SLOTS - 1; i > at; --i)
            slots[i] = slots[i - 1];
        slots[at] = s;
    };
    // 2. Fire first, 3. then flooding.
    if (GetSystemDamage(SUB_SYS_FIRE) != SUB_DAMAGE_OK && slots[0] != SUB_SYS_FIRE)
        insertAt(0, SUB_SYS_FIRE);
    // Flooding goes behind a fire, or to the front without one. Slot 1 is tested as well, or
    // flooding standing there would be inserted anew every frame.
    if (GetSystemDamage(SUB_SYS_FLOOD) != SUB_DAMAGE_OK && slots[0] != SUB_SYS_FLOOD
        && slots[1] != SUB_SYS_FLOOD)
        insertAt(slots[0] == SUB_SYS_FIRE ? 1 : 0, SUB_SYS_FLOOD);
    // A sub-system moved up may now also stand further down.
    for (int32_t i = 0; i < SUB_REPAIR_SLOTS; ++i)
        for (int32_t j = i + 1; j < SUB_REPAIR_SLOTS && slots[i] != SUB_REPAIR_EMPTY; ++j)
            if (slots[j] == slots[i])
                slots[j] = SUB_REPAIR_EMPTY;
    // 4. Packed to the front.
    int32_t n = 0;
    // The write position cannot overtake the read position, so packing in place loses nothing: A,
    // empty, B becomes A, B, empty.
    for (int32_t i = 0; i < SUB_REPAIR_SLOTS; ++i)
        if (slots[i] != SUB_REPAIR_EMPTY)
            slots[n++] = slots[i];
    for (int32_t i = n; i < SUB_REPAIR_SLOTS; ++i)
        slots[i] = SUB_REPAIR_EMPTY;
    if (n == 0)
        return;
    // 5. The crew shared out; none works in quiet running.
    for (int32_t s = 0; s < SUB_SYS_CNT; ++s)
        SetRepairEffort(s, 0.0f, false);
    // Tested after the shares were set to zero, so quiet running leaves the crew idle while the
    // list itself is kept.
    if (IsQuietRunning())
        return;
    // Adds onto the zeroed shares, as several slots may point to one shared object. Fire, flooding
    // and rudder, in that order, get 0.5, 0.3 and 0.2.
    for (int32_t k = 0; k < n; ++k)
        SetRepairEffort(slots[k], RepairShare(n, k), true);
}
