/*
 * Models a steam plant as two linked systems: boilers that turn fuel into heat and pressure, and
 * engines that draw steam from the boilers on their lists. Control runs both ways, since the
 * plant's GetPower is limited by the boilers' steam, while each boiler's GetDemand takes its heat
 * loss from that power. Heat advances temperature, pressure and fuel use, and is run both by the
 * boilers' Update and by the plant's ApplyThrottle. The engine lists and the boilers'
 * m_aEnginesFed counts describe the same piping from two ends, so AssignBoiler and ReleaseBoiler
 * change them together.
 */
#include "systems/SPropSeaSteam.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "port/CrtRandom.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldFatal.h"

#include <algorithm>
#include <cmath>

namespace {

// A cold boiler stands at 90 degrees.
constexpr float c_fCold = 90.0f;
// Heat a fired boiler takes in per second, in degrees.
constexpr float c_fFiring = 1.0f / 9.0f;
// Rounding in the shares may carry a full demand a hair past 1.
constexpr float c_fDemandTolerance = 1e-4f;

uint8_t FractionByte(float x)
{
    // Anything not finite is stored as 0; 0.5 becomes 128 and 1 becomes 255.
    const float c = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    return (uint8_t)(c * 255.0f + 0.5f);
}

// A temperature or pressure as the block keeps it: the whole degrees,
// within the sixteen bits.
int16_t Whole16(float x)
{
    // The cast drops the fraction, so 849.7 is kept as 849, and the clamp keeps the value inside
    // what the type can hold.
    const float c = std::isfinite(x) ? std::clamp(x, -32768.0f, 32767.0f) : 0.0f;
    return (int16_t)c;
}

double Now()
{
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

} // namespace

// ---- Boilers --------------------------------------------------------------------------

SPropSeaBoiler::SPropSeaBoiler()
{
    m_uCategory = SYSTEM_CAT_PROPULSION;
    m_uType = PROP_TYPE_BOILER;
}

SPropSeaBoiler::SPropSeaBoiler(SUnit* unit, int count)
    : SSystem(SYSTEM_CAT_PROPULSION, PROP_TYPE_BOILER, unit)
    , m_nBoilerCount(std::clamp(count, 0, BOILER_MAX))
{
    m_pPlant = unit ? static_cast<SPropulsion*>(unit->m_pPropulsion) : nullptr;
}

SPropSeaBoiler::SPropSeaBoiler(const SPropSeaBoiler& source, SUnit* unit)
    : SSystem(source, unit)
    , m_fMaxTemperature(source.m_fMaxTemperature)
    , m_fMaxPressure(source.m_fMaxPressure)
    , m_nBoilerCount(source.m_nBoilerCount)
    , m_nBoilersInUse(source.m_nBoilersInUse)
{
    // The plant is taken from the new unit and not from the source, or the copy would burn another
    // ship's fuel. If the unit has no plant yet, GetPlant finds it later.
    m_pPlant = unit ? static_cast<SPropulsion*>(unit->m_pPropulsion) : nullptr;
    for (int b = 0; b < BOILER_MAX; ++b) {
        m_aTemperature[b] = source.m_aTemperature[b];
        m_aPressure[b] = source.m_aPressure[b];
        m_aFuelUse[b] = source.m_aFuelUse[b];
        m_aLit[b] = source.m_aLit[b];
        m_aBoilerCondition[b] = source.m_aBoilerCondition[b];
        m_aEnginesFed[b] = source.m_aEnginesFed[b];
    }
}

// A plant set explicitly wins; otherwise the unit is asked anew each time, so the order in which
// plant and boilers join the unit does not matter.
SPropulsion* SPropSeaBoiler::GetPlant() const
{
    if (m_pPlant)
        return m_pPlant;
    return m_pUnit ? static_cast<SPropulsion*>(m_pUnit->m_pPropulsion) : nullptr;
}

// Runs from 0 at the working threshold to 1 at the maximum temperature, so halfway between the two
// gives 0.5.
float SPropSeaBoiler::GetPressureFraction(int b) const
{
    const float threshold = GetThreshold();
    if (m_aTemperature[b] < threshold)
        return 0.0f;
    return (m_aTemperature[b] - threshold) / (m_fMaxTemperature - threshold);
}

// The steam for each one of the engines fed, not the boiler's total: a sound, lit boiler at full
// heat that feeds two engines gives 0.5 to each. The early return also avoids dividing by zero
// engines.
float SPropSeaBoiler::GetSteam(int b) const
{
    const float pf = GetPressureFraction(b);
    if (m_aEnginesFed[b] <= 0 || pf == 0.0f)
        return 0.0f;
    return m_aBoilerCondition[b] * m_aLit[b] * pf / (float)m_aEnginesFed[b];
}

// The part of a full fire's heat that the plant draws from this boiler. It grows with the square
// of the power: at power 0.5 a boiler carrying a quarter of the steam has a demand of 0.0625.
float SPropSeaBoiler::GetDemand(int b) const
{
    if (m_aEnginesFed[b] <= 0)
        return 0.0f;
    SPropulsion* plant = GetPlant();
    if (!plant || plant->GetType() != PROP_TYPE_STEAM)
        return 0.0f;
    SPropSeaSteam* steam = static_cast<SPropSeaSteam*>(plant);
    const float power = steam->GetPower();
    const float demand = power * power * steam->GetShare(b);
    // The negated comparison stops on NaN as well as on a demand above 1. The excess that the
    // tolerance lets through is cut off below.
    if (!(demand <= 1.0f + c_fDemandTolerance))
        FatalError(-1, "Boiler capacity error", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return std::min(demand, 1.0f);
}

// Linear from 0 at cold to the full pressure at the maximum: with a ceiling of 850, a boiler at
// 470 degrees has half its pressure.
void SPropSeaBoiler::UpdatePressure(int b)
{
    m_aPressure[b] = (m_aTemperature[b] - c_fCold) / (m_fMaxTemperature - c_fCold) * m_fMaxPressure;
}

// Ignores the step passed in and measures the time since m_dLastUpdate, taking it before the base
// class's update runs.
void SPropSeaBoiler::Update(float)
{
    const double now = Now();
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    Heat(dt);
}

// Steps each boiler through cooling, warming up and steaming, then moves its fuel use toward the
// heat used. In the loop, h is the net heat of the fire per second and s the part still unspent.
// Fuel is taken from the store once at the end, so all boilers of a step see the same fuel state.
void SPropSeaBoiler::Heat(float dt)
{
    // Rates are found below by dividing by dt, so a step of zero, below zero or NaN must not get
    // past here.
    if (!(dt > 0.0f))
        return;
    SPropulsion* plant = GetPlant();
    SPropFuelStore* store = plant ? plant->GetFuelStore() : nullptr;
    const bool fuel = store && store->GetLevel() > 0.0f;
    // Each boiler's part of the plant's fuel rate; the floor of 1 avoids a division by zero.
    const float F = plant ? plant->m_fFuelRate / (float)std::max(1, m_nBoilerCount) : 0.0f;
    const float f = plant ? plant->m_fRangeSpeedFraction : 0.0f;
    const float threshold = GetThreshold();
    float burnt = 0.0f;
    for (int b = 0; b < m_nBoilerCount; ++b) {
        float& t = m_aTemperature[b];
        // Heat in; a damaged boiler loses some of it.
        float h = fuel ? m_aLit[b] * c_fFiring : 0.0f;
        // The loss applies to an unlit boiler too, so a damaged one that is out, or has no fuel,
        // has negative heat and cools faster than a sound one.
        h -= (1.0f - m_aBoilerCondition[b]) * c_fFiring;
        // Every boiler cools toward cold, a ninetieth of the excess in six
        // minutes.
        t -= (t - c_fCold) * (1.0f / 360.0f) * dt / 90.0f;
        float s = h;
        if (t < threshold) {
            // Warming up: all the heat goes into the water until the boiler
            // is just past the threshold.
            const float target = threshold * 1.001f;
            const float need = (target - t) / dt;
            // With 10 degrees to go in 60 seconds the need is 0.167 a second, more than a full
            // fire's 0.111, so the boiler gains 6.7 degrees and nothing is left. With 3 degrees to
            // go the need is 0.05, and 0.061 a second goes on to the working stage.
            if (h < need) {
                t = std::max(c_fCold, t + h * dt);
                s = 0.0f;
            } else {
                t = target;
                s = h - need;
            }
        }
        // A separate test and not an else, so a boiler that has just crossed the threshold starts
        // work with its leftover heat in the same step.
        if (t >= threshold) {
            // At work: the steam drawn takes its heat, the rest raises the
            // temperature toward the maximum.
            s -= GetDemand(b) * c_fFiring;
            if (s > 0.0f) {
                // The rise stops at the maximum temperature. Heat that finds no room stays in s
                // and counts as unused, which lowers the fire below.
                const float rise = std::min(s * dt, std::max(0.0f, m_fMaxTemperature - t));
                t += rise;
                s -= rise / dt;
            } else {
                t = std::max(c_fCold, t + s * dt);
            }
        }
        // The fire burns for the heat used, and follows slowly.
        float& use = m_aFuelUse[b];
        if (h > 0.0f) {
            // At the maximum temperature with a demand of 0.25, a sound boiler uses a quarter of
            // its heat. With a range speed fraction of 0.5 this gives 0.25 / 0.25 * F, exactly the
            // boiler's part of the fuel rate.
            const float target = f > 0.0f ? ((h - s) / h) / (f * f) * F : 0.0f;
            // Fuel use climbs by at most a tenth of F and falls by at most three tenths per call,
            // whatever the length of the step; the last stretch snaps to the target.
            if (target > use)
                use = target - use < F * 0.1f ? target : use + F * 0.1f;
            else
                use = use - target < F * 0.3f ? target : use - F * 0.3f;
        } else {
            // With no net heat the fire dies down by the same three tenths a call and stops at 0.
            use = std::max(0.0f, use - F * 0.3f);
        }
        UpdatePressure(b);
        burnt += use;
    }
    if (store)
        store->Consume(burnt * dt);
}

// Load must read these fields in the same order. Only the boilers fitted are written, and
// temperatures and pressures lose their fractions.
int SPropSeaBoiler::Store(PFile* file)
{
    int n = SSystem::Store(file);
    const int16_t maxT = Whole16(m_fMaxTemperature);
    const int16_t maxP = Whole16(m_fMaxPressure);
    n += WriteBigEndian16(file, &maxT);
    n += WriteBigEndian16(file, &maxP);
    n += WriteStateByte(file, (uint8_t)m_nBoilerCount);
    n += WriteStateByte(file, (uint8_t)m_nBoilersInUse);
    for (int b = 0; b < m_nBoilerCount; ++b) {
        const int16_t t = Whole16(m_aTemperature[b]);
        const int16_t p = Whole16(m_aPressure[b]);
        n += WriteBigEndian16(file, &t);
        n += WriteBigEndian16(file, &p);
        n += WriteBigEndian32(file, &m_aFuelUse[b]);
        n += WriteStateByte(file, FractionByte(m_aBoilerCondition[b]));
        n += WriteStateByte(file, FractionByte(m_aLit[b]));
        n += WriteStateByte(file, (uint8_t)m_aEnginesFed[b]);
    }
    return WriteStateSize(file, n);
}

int SPropSeaBoiler::Load(PFile* file)
{
    int n = SSystem::Load(file);
    int16_t w = 0;
    n += ReadBigEndian16(file, &w);
    m_fMaxTemperature = w;
    n += ReadBigEndian16(file, &w);
    m_fMaxPressure = w;
    // Pressures are figured against the rise above cold.
    if (!(m_fMaxTemperature > c_fCold)) {
        STATE_READ_FAULT(file, "boiler temperature ceiling at or below cold");
        m_fMaxTemperature = 850.0f;
    }
    uint8_t b8 = 0;
    n += ReadStateByte(file, &b8);
    // A count too large is taken as 0 and not cut to the limit, so no boiler records are read and
    // the arrays cannot be overrun.
    if (b8 > BOILER_MAX) {
        STATE_READ_FAULT(file, "more boilers than a boiler system holds");
        b8 = 0;
    }
    m_nBoilerCount = b8;
    n += ReadStateByte(file, &b8);
    // More boilers in use than fitted is impossible, so the smaller number holds.
    m_nBoilersInUse = std::min<int>(b8, m_nBoilerCount);
    for (int b = 0; b < m_nBoilerCount; ++b) {
        n += ReadBigEndian16(file, &w);
        m_aTemperature[b] = w;
        n += ReadBigEndian16(file, &w);
        m_aPressure[b] = w;
        n += ReadBigEndian(file, &m_aFuelUse[b]);
        // A NaN here would spread into the fuel store through the summed consumption in Heat.
        if (!std::isfinite(m_aFuelUse[b])) {
            STATE_READ_FAULT(file, "boiler fuel use is not a number");
            m_aFuelUse[b] = 0.0f;
        }
        n += ReadStateByte(file, &b8);
        m_aBoilerCondition[b] = b8 / 255.0f;
        n += ReadStateByte(file, &b8);
        m_aLit[b] = b8 / 255.0f;
        n += ReadStateByte(file, &b8);
        // A boiler feeds at most both engines.
        if (b8 > 2) {
            STATE_READ_FAULT(file, "boiler feeds more engines than a plant has");
            b8 = 0;
        }
        m_aEnginesFed[b] = b8;
    }
    // The block holds no plant pointer, so the link is made again from the unit.
    m_pPlant = m_pUnit ? static_cast<SPropulsion*>(m_pUnit->m_pPropulsion) : nullptr;
    return STATE_READ_SIZE(file, n);
}

// ---- Steam plant ---------------------------------------------------------------------

SPropSeaSteam::SPropSeaSteam()
{
    m_uType = PROP_TYPE_STEAM;
    m_uFuelKind = FUEL_KIND_STEAM;
}

SPropSeaSteam::SPropSeaSteam(SUnit* unit, int16_t engines)
    : SPropulsionSea(PROP_TYPE_STEAM, unit, engines)
{
    m_uFuelKind = FUEL_KIND_STEAM;
}

SPropSeaSteam::SPropSeaSteam(const SPropSeaSteam& source, SUnit* unit)
    : SPropulsionSea(source, unit)
{
    // Only the lists are copied here; the matching counts of engines fed travel with the copy of
    // the boiler system.
    for (int e = 0; e < 2; ++e) {
        m_aListLength[e] = source.m_aListLength[e];
        for (int i = 0; i < BOILER_MAX; ++i)
            m_aBoilerList[e][i] = source.m_aBoilerList[e][i];
    }
}

// Asks the unit on every call and checks the type before the cast. Callers must accept null, which
// the power and steam figures treat as no steam.
SPropSeaBoiler* SPropSeaSteam::GetBoilers() const
{
    SSystem* s = m_pUnit ? m_pUnit->m_pBoilers : nullptr;
    return (s && s->GetType() == PROP_TYPE_BOILER) ? static_cast<SPropSeaBoiler*>(s) : nullptr;
}

// Reads the boiler count, creates the boiler system, pipes it to the engines and chooses which
// boilers start lit. Without a unit it ends after the base definition, since there is nothing to
// own the boilers.
bool SPropSeaSteam::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool result = SPropulsionSea::LoadDefinition(unitProfile, section, systemProfile);
    if (!m_pUnit)
        return result;
    int count = 4;
    if (unitProfile)
        unitProfile->GetInt("BOILERS", "Count", &count, 4);
    // The lower bound is applied last, so there is at least one boiler per engine: with two
    // engines a count of 0 becomes 2.
    count = std::max(std::min(count, BOILER_MAX), (int)EngineSlots());
    SPropSeaBoiler* boilers = new SPropSeaBoiler(m_pUnit, count);
    // The boilers feed the plant that made them, filed or not yet.
    boilers->m_pPlant = this;
    boilers->SetUpdateRate(1.0f / 300.0f);
    // Must come before any AssignBoiler, which finds the boilers through the unit and does nothing
    // if they are not there.
    m_pUnit->AddSystem(boilers);

    const int n = EngineSlots();
    // Starts a boiler at full temperature and pressure, so it gives steam from the first step
    // without warming up.
    auto light = [boilers](int b) {
        boilers->m_aLit[b] = 1.0f;
        boilers->m_aTemperature[b] = boilers->m_fMaxTemperature;
        boilers->m_aPressure[b] = boilers->m_fMaxPressure;
    };
    // Boilers start hot outside the WWII world, also when there is no world at all, or when the
    // unit's control flags ask for it.
    const bool hot
        = !(g_pWorld && g_pWorld->IsWWII()) || (m_pUnit->GetControlFlags() & UNIT_CTRL_BOILERS_HOT);
    // Here every engine draws on every boiler. A small plant that starts cold still has boiler 0
    // lit, so it can move at once.
    if (hot || count < BOILER_MAX) {
        for (int e = 0; e < n; ++e)
            for (int b = 0; b < count; ++b)
                AssignBoiler(e, b);
        if (hot)
            for (int b = 0; b < count; ++b)
                light(b);
        else
            light(0);
    } else {
        // Each engine gets a boiler of its own, lit, and shares the others,
        // which stay cold.
        const int k = count / n;
        // With four boilers and two engines k is 2: engine 0 owns boiler 0, engine 1 owns boiler
        // 2, and both share 1 and 3. The second half of the test below also shares out boilers
        // left over when the count does not divide evenly.
        for (int e = 0; e < n; ++e) {
            AssignBoiler(e, e * k);
            light(e * k);
            for (int b = 0; b < count; ++b)
                if (b % k != 0 || b >= n * k)
                    AssignBoiler(e, b);
        }
    }
    return result;
}

bool SPropSeaSteam::ListsBoiler(int engine, int boiler) const
{
    for (int i = 0; i < m_aListLength[engine]; ++i)
        if (m_aBoilerList[engine][i] == boiler)
            return true;
    return false;
}

// Adds the boiler to the end of the engine's list and counts the engine on the boiler's side. A
// bad number or a full list is ignored without notice. Duplicates are not looked for, so a list
// being rebuilt must be emptied first, as AssignBoilers does.
void SPropSeaSteam::AssignBoiler(int engine, int boiler)
{
    SPropSeaBoiler* boilers = GetBoilers();
    if (engine < 0 || engine > 1 || m_aListLength[engine] >= BOILER_MAX || !boilers || boiler < 0
        || boiler >= boilers->GetCount())
        return;
    m_aBoilerList[engine][m_aListLength[engine]++] = (int16_t)boiler;
    // The number in use counts boilers, not pipes, so it goes up only with the first engine a
    // boiler feeds.
    if (boilers->m_aEnginesFed[boiler] == 0)
        ++boilers->m_nBoilersInUse;
    ++boilers->m_aEnginesFed[boiler];
}

// Undoes one AssignBoiler: takes out the first matching entry, closes the gap and lowers the
// counts, which never go below 0. A boiler not on the list changes nothing.
void SPropSeaSteam::ReleaseBoiler(int engine, int boiler)
{
    SPropSeaBoiler* boilers = GetBoilers();
    if (engine < 0 || engine > 1 || !boilers)
        return;
    int16_t* list = m_aBoilerList[engine];
    for (int i = 0; i < m_aListLength[engine]; ++i) {
        if (list[i] != boiler)
            continue;
        for (int j = i; j + 1 < BOILER_MAX; ++j)
            list[j] = list[j + 1];
        list[BOILER_MAX - 1] = -1;
        --m_aListLength[engine];
        if (boiler >= 0 && boiler < BOILER_MAX && boilers->m_aEnginesFed[boiler] > 0
            && --boilers->m_aEnginesFed[boiler] == 0)
            --boilers->m_nBoilersInUse;
        return;
    }
}

// Releases the head of the list until none is left. The boilers must exist: without them
// ReleaseBoiler shortens nothing and the loop would not end, so AssignBoilers checks for them
// first.
void SPropSeaSteam::ReleaseAll()
{
    for (int e = 0; e < 2; ++e)
        while (m_aListLength[e] > 0)
            ReleaseBoiler(e, m_aBoilerList[e][0]);
}

// With all set, lights every boiler and leaves the piping alone. Otherwise it pipes every boiler
// to every engine and lights only the best few, putting the rest out.
void SPropSeaSteam::AssignBoilers(bool all)
{
    SPropSeaBoiler* boilers = GetBoilers();
    if (!boilers)
        return;
    const int count = boilers->GetCount();
    if (all) {
        for (int b = 0; b < count; ++b)
            boilers->m_aLit[b] = 1.0f;
        return;
    }
    ReleaseAll();
    for (int e = 0; e < EngineSlots(); ++e)
        for (int b = 0; b < count; ++b)
            AssignBoiler(e, b);
    // Hot boilers at pressure first; a damaged one counts for less.
    int rank[BOILER_MAX] = { 0, 1, 2, 3 };
    float score[BOILER_MAX] = {};
    for (int b = 0; b < count; ++b) {
        const float pf = boilers->GetPressureFraction(b);
        // A sound boiler at 850 degrees and full pressure scores 1850, the same one at half
        // condition 925, and a sound cold one 90.
        score[b] = (boilers->m_aTemperature[b] + (pf > 0.0f ? 1000.0f * pf : 0.0f))
            * boilers->m_aBoilerCondition[b];
    }
    // A stable sort keeps equal boilers in number order, so the choice does not waver between
    // calls with equal scores.
    std::stable_sort(rank, rank + count, [&score](int a, int b) { return score[a] > score[b]; });
    // A plant with fewer boilers than the maximum keeps one lit; a full set keeps one per engine.
    const int lit = count < BOILER_MAX ? std::min(1, count) : (int)m_nNumEngines;
    for (int i = 0; i < count; ++i)
        boilers->m_aLit[rank[i]] = i < lit ? 1.0f : 0.0f;
}

float SPropSeaSteam::RawEngineSteam(const SPropSeaBoiler* boilers, int engine) const
{
    float steam = 0.0f;
    for (int i = 0; i < m_aListLength[engine]; ++i) {
        const int b = m_aBoilerList[engine][i];
        // A loaded list may name a boiler the system does not have, so each number is checked
        // before use.
        if (b >= 0 && b < boilers->GetCount())
            steam += boilers->GetSteam(b);
    }
    return steam;
}

// The steam is capped at the engine's even part of the boilers, 2 for four boilers and two
// engines, and only then reduced by the engine's condition.
float SPropSeaSteam::GetEngineSteam(int engine) const
{
    const SPropSeaBoiler* boilers = GetBoilers();
    if (!boilers || engine < 0 || engine >= EngineSlots())
        return 0.0f;
    const float cap = (float)boilers->GetCount() / (float)EngineSlots();
    return std::min(RawEngineSteam(boilers, engine), cap) * m_aEngineCondition[engine];
}

// The part of the plant's steam that comes from one boiler, averaged over the engines that get
// steam. Four equal boilers feeding both engines have 0.25 each. The shares add up to 1, which is
// how the demand is split without loss.
float SPropSeaSteam::GetShare(int boiler) const
{
    const SPropSeaBoiler* boilers = GetBoilers();
    if (!boilers)
        return 0.0f;
    float share = 0.0f;
    int steaming = 0;
    for (int e = 0; e < EngineSlots(); ++e) {
        const float sum = RawEngineSteam(boilers, e);
        if (!(sum > 0.0f))
            continue;
        ++steaming;
        if (ListsBoiler(e, boiler))
            share += boilers->GetSteam(boiler) / sum;
    }
    return steaming ? share / (float)steaming : 0.0f;
}

// Power available goes with the root of the steam. If one of four boilers is hot and feeds two
// sound engines, each gets 0.5, S is 0.25 and the limit is 0.5: a throttle of 0.4 stands, while
// 0.8 yields 0.5. Astern, 0.7 of that remains.
float SPropSeaSteam::GetPower()
{
    if (m_pUnit && m_pUnit->GetIntegrity() <= 0.0f)
        return 0.0f;
    const SPropSeaBoiler* boilers = GetBoilers();
    if (!boilers || boilers->GetCount() == 0)
        return 0.0f;
    float S = 0.0f;
    for (int e = 0; e < EngineSlots(); ++e)
        S += GetEngineSteam(e);
    S /= (float)boilers->GetCount();
    // The throttle stands while the steam carries it; beyond, the steam
    // decides.
    float p = m_fThrottle * m_fThrottle <= S ? m_fThrottle : std::copysign(std::sqrt(S), m_fThrottle);
    return p < 0.0f ? p * 0.7f : p;
}

void SPropSeaSteam::ApplyThrottle(float dt)
{
    // The boilers are heated before the base class acts, so it works with this step's steam. A
    // throttle applied without time leaves the boilers as they are.
    if (dt > 0.0f)
        if (SPropSeaBoiler* boilers = GetBoilers())
            boilers->Heat(dt);
    SPropulsionSea::ApplyThrottle(dt);
}

void SPropSeaSteam::UpdateScrewRates()
{
    float u = 0.0f;
    if (!GetWayKnots(u))
        return;
    const float c = m_pUnit->m_fMaxSpeed * GetPower() * 1.8f;
    const int n = EngineSlots();
    float mean = 0.0f;
    for (int e = 0; e < n; ++e)
        mean += GetEngineSteam(e);
    // With steam of 0.5 and 1.5 the mean is 1, so the shafts get half and one and a half times the
    // common rate c. A mean of 0 skips the division; c is 0 then as well, for want of power.
    mean /= (float)n;
    // Each shaft turns with the steam its engine gets.
    for (int e = 0; e < n; ++e)
        StepScrew(e, mean > 0.0f ? c * GetEngineSteam(e) / mean : c, u);
}

// Takes the mean over engines and boilers, and gives the boiler system the mean of its boilers
// alone. With two engines and four boilers, one dead boiler leaves the plant at 5 / 6 = 0.83 and
// the boilers at 0.75. A boiler put out here is not lit again by this method when it is mended.
void SPropSeaSteam::UpdateCondition()
{
    SPropSeaBoiler* boilers = GetBoilers();
    float sum = 0.0f;
    int parts = 0;
    for (int e = 0; e < EngineSlots(); ++e, ++parts)
        sum += m_aEngineCondition[e];
    if (boilers && boilers->GetCount() > 0) {
        float boilerSum = 0.0f;
        for (int b = 0; b < boilers->GetCount(); ++b) {
            // A boiler in too poor a state is put out.
            if (boilers->m_aBoilerCondition[b] < 0.2f)
                boilers->m_aLit[b] = 0.0f;
            boilerSum += boilers->m_aBoilerCondition[b];
        }
        boilers->SetCondition(boilerSum / (float)boilers->GetCount());
        sum += boilerSum;
        parts += boilers->GetCount();
    }
    SetCondition(sum / (float)parts);
}

void SPropSeaSteam::ApplyHit(int area, int kind, int)
{
    if (g_pWorld && m_pUnit && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    if (area == 0 || area == 4) {
        if (kind != 0)
            AddFireLevel(0.02f);
        SPropSeaBoiler* boilers = GetBoilers();
        const int n = EngineSlots();
        const int B = boilers ? boilers->GetCount() : 0;
        // With two engines and four boilers, faces 1 and 2 are the engines and 3 to 6 the boilers;
        // a hit of kind 3 can only reach an engine. Without boilers the roll never passes n, so
        // the boiler branch is not entered with a null pointer.
        const int i = RollDice(kind == 3 ? n : n + B);
        // This plant draws the severity from the run-time generator.
        const float d = 0.395f * (1.5f - (float)port::CrtRandom() / 32767.0f);
        // A draw of 0 costs 0.5925 of condition and a draw of 32767 costs 0.1975.
        if (i <= n)
            m_aEngineCondition[i - 1] = std::max(0.0f, m_aEngineCondition[i - 1] - d);
        else
            boilers->m_aBoilerCondition[i - n - 1]
                = std::max(0.0f, boilers->m_aBoilerCondition[i - n - 1] - d);
        UpdateCondition();
    } else if (area == 6) {
        StartFire();
    }
}

// Mends engines and boilers at a rate set by the share of the needed crew at hand. Parts at 0 stay
// dead. Ships not under human control mend everything, in steam or not.
void SPropSeaSteam::Repair(float dt)
{
    UpdateFire(dt);
    SPropSeaBoiler* boilers = GetBoilers();
    if (m_pUnit && m_fCondition > 0.0f && m_fCondition < 1.0f && m_uCrewNeeded != 0) {
        const float a = m_fRepairRate * GetRepairCrew() / (float)m_uCrewNeeded * dt;
        const bool human = m_pUnit->IsHumanControlled();
        auto mend = [a](float& c) {
            if (c > 0.0f && c < 1.0f)
                c = std::min(1.0f, c + a);
        };
        // On the player's ship the crew leaves alone what is in steam.
        for (int e = 0; e < EngineSlots(); ++e) {
            // An engine counts as in steam when at least one boiler on its list is lit, and is
            // left alone only while the throttle is not 0. A lit boiler is left alone whatever the
            // throttle.
            bool fired = false;
            for (int i = 0; boilers && i < m_aListLength[e]; ++i) {
                const int b = m_aBoilerList[e][i];
                fired |= b >= 0 && b < boilers->GetCount() && boilers->m_aLit[b] > 0.0f;
            }
            if (!(human && m_fThrottle != 0.0f && fired))
                mend(m_aEngineCondition[e]);
        }
        for (int b = 0; boilers && b < boilers->GetCount(); ++b)
            if (!(human && boilers->m_aLit[b] > 0.0f))
                mend(boilers->m_aBoilerCondition[b]);
    }
    // Also run when nothing was mended, so boilers in too poor a state are put out here too.
    UpdateCondition();
}

int SPropSeaSteam::Store(PFile* file)
{
    int n = SPropulsionSea::Store(file);
    for (int e = 0; e < EngineSlots(); ++e) {
        // The length is held to what Load accepts, since a longer one would make it give up the
        // block.
        const int length = std::clamp<int>(m_aListLength[e], 0, BOILER_MAX);
        n += WriteStateByte(file, (uint8_t)length);
        for (int i = 0; i < length; ++i)
            n += WriteStateByte(file, (uint8_t)m_aBoilerList[e][i]);
    }
    return WriteStateSize(file, n);
}

// Restores the engines' lists only; the matching counts of engines fed come from the boiler
// system's own block and are not recounted here.
int SPropSeaSteam::Load(PFile* file)
{
    int n = SPropulsionSea::Load(file);
    // Emptied first, so an engine that the block does not cover, or that is not reached after a
    // fault, has no boilers.
    for (int e = 0; e < 2; ++e) {
        m_aListLength[e] = 0;
        for (int i = 0; i < BOILER_MAX; ++i)
            m_aBoilerList[e][i] = -1;
    }
    for (int e = 0; e < m_nNumEngines && e < 2; ++e) {
        uint8_t length = 0;
        n += ReadStateByte(file, &length);
        if (length > BOILER_MAX) {
            STATE_READ_FAULT(file, "boiler list longer than an engine's");
            // With a false length the place of the next field is unknown, so reading stops here
            // and leaves this engine's list empty.
            return n;
        }
        for (int i = 0; i < length; ++i) {
            uint8_t b = 0;
            n += ReadStateByte(file, &b);
            if (b >= BOILER_MAX) {
                STATE_READ_FAULT(file, "boiler number beyond the boiler system");
                b = 0;
            }
            m_aBoilerList[e][i] = b;
        }
        // Set only after the entries are in, so the length never covers slots that were not read.
        m_aListLength[e] = length;
    }
    return STATE_READ_SIZE(file, n);
}
