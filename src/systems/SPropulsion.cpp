/*
 * Models a unit's engines and the store they draw on: throttle becomes power, power becomes thrust
 * on the unit's body, and running the engines lowers the store's level. A timed update applies the
 * throttle, burns fuel and, for units under the player's top group, wears the engines and may
 * break one. Damage and repair change the condition of single engines; their mean scales both
 * power and fuel use. Loading a definition creates the store and derives the fuel rate from speed
 * and range, so it has to run before those figures mean anything. Saved state refers to the store
 * by its system number, which is looked up in the unit on loading.
 */
#include "systems/SPropulsion.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "world/SWorldFatal.h"

#include <algorithm>
#include <cmath>

namespace {

double Now()
{
    // Without a world the clock reads zero, so callers that subtract from it must cope with a step
    // that is not positive.
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

uint8_t FractionByte(float x)
{
    // A value that is not a number is stored as 0, and the half added below rounds to the nearest
    // step: 0.5 becomes 128 and loads back as about 0.502.
    const float c = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    return (uint8_t)(c * 255.0f + 0.5f);
}

// Floats read from a block must be numbers.
int ReadFinite(PFile* file, float* out, const char* what)
{
    const int n = ReadBigEndian(file, out);
    if (!std::isfinite(*out)) {
        STATE_READ_FAULT(file, what);
        *out = 0.0f;
    }
    return n;
}

bool IsAirUnit(const SUnit* unit)
{
    return unit && unit->GetCategory() == UNIT_CAT_AIRCRAFT;
}

} // namespace

// ---- Fuel store ----------------------------------------------------------------------

SPropFuelStore::SPropFuelStore()
{
    m_uCategory = SYSTEM_CAT_PROPULSION;
    m_uType = PROP_TYPE_FUEL_STORE;
}

// A new store starts full, and the previous level matches the level so that the first update sees
// no use.
SPropFuelStore::SPropFuelStore(uint32_t kind, float capacity, SUnit* unit)
    : SSystem(SYSTEM_CAT_PROPULSION, PROP_TYPE_FUEL_STORE, unit)
    , m_uKind(kind)
    , m_fLevel(capacity)
    , m_fCapacity(capacity)
    , m_fPrevLevel(capacity)
{
}

SPropFuelStore::SPropFuelStore(const SPropFuelStore& source, SUnit* unit)
    : SSystem(source, unit)
    , m_uKind(source.m_uKind)
    , m_fUsePerHour(source.m_fUsePerHour)
    , m_fLevel(source.m_fLevel)
    , m_fCapacity(source.m_fCapacity)
    , m_fPrevLevel(source.m_fPrevLevel)
{
}

void SPropFuelStore::Refuel(float share)
{
    // The share is a fraction of the capacity, not of the free space: a store of 500 holding 100,
    // given 0.5, rises to 350. The cap stops it overfilling.
    if (!std::isfinite(share) || share <= 0.0f || !(m_fCapacity > 0.0f))
        return;
    m_fLevel = std::min(m_fCapacity, std::max(0.0f, m_fLevel) + share * m_fCapacity);
}

// Returns true while the demand is met, and also when fuel is unlimited, in which case nothing is
// deducted. False means the level was stopped at one of its ends: empty, or full after a negative
// amount. Landing exactly on zero counts as empty.
bool SPropFuelStore::Consume(float amount)
{
    if (!m_pUnit || !g_pWorld)
        return true;
    if (m_uKind == FUEL_KIND_BATTERY) {
        if (!g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_LIMITED_BATTERY))
            return true;
    } else {
        // Fuel other than battery charge runs down only for units whose topmost group carries the
        // player flag, and only with the limited fuel feature on.
        SUnitGroup* group = m_pUnit->GetGroup();
        SUnitGroup* top = group ? group->GetTopGroup() : nullptr;
        if (!g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_LIMITED_FUEL) || !top
            || !(top->GetFlags() & GROUP_FLAG_PLAYER))
            return true;
    }
    m_fLevel -= amount;
    if (m_fLevel <= 0.0f) {
        m_fLevel = 0.0f;
        return false;
    }
    if (m_fLevel > m_fCapacity) {
        m_fLevel = m_fCapacity;
        return false;
    }
    return true;
}

void SPropFuelStore::Update(float)
{
    // The step is measured from the clock; the argument is ignored.
    const double now = Now();
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    if (!(dt > 0.0f))
        return;
    // The shown use per hour follows the real one slowly, so a gauge does
    // not jump.
    const float rate = (m_fPrevLevel - m_fLevel) / dt * 3600.0f;
    // The gauge moves by at most a thousandth of the capacity per update. With a capacity of 500
    // that is 0.5, so a steady use of 10 an hour shows fully after 20 updates from zero.
    const float step = m_fCapacity * 0.001f;
    if (std::fabs(rate - m_fUsePerHour) < step)
        m_fUsePerHour = rate;
    else
        m_fUsePerHour += rate > m_fUsePerHour ? step : -step;
    // Moved on only after a step of positive length, since the rate above is the level lost over
    // exactly that step.
    m_fPrevLevel = m_fLevel;
}

int SPropFuelStore::Store(PFile* file)
{
    // The fields go out in the order in which Load reads them; a change to one must be made in the
    // other.
    int n = SSystem::Store(file);
    n += WriteBigEndian32(file, &m_uKind);
    n += WriteBigEndian32(file, &m_fUsePerHour);
    n += WriteBigEndian32(file, &m_fLevel);
    n += WriteBigEndian32(file, &m_fCapacity);
    n += WriteBigEndian32(file, &m_fPrevLevel);
    return WriteStateSize(file, n);
}

int SPropFuelStore::Load(PFile* file)
{
    int n = SSystem::Load(file);
    n += ReadBigEndian(file, &m_uKind);
    n += ReadFinite(file, &m_fUsePerHour, "fuel use is not a number");
    n += ReadFinite(file, &m_fLevel, "fuel level is not a number");
    n += ReadFinite(file, &m_fCapacity, "fuel capacity is not a number");
    n += ReadFinite(file, &m_fPrevLevel, "fuel level is not a number");
    // The level can be checked only here, because the capacity it is compared with is read after
    // it.
    if (m_fCapacity < 0.0f || m_fLevel < 0.0f || m_fLevel > m_fCapacity)
        STATE_READ_FAULT(file, "fuel level outside the store");
    return STATE_READ_SIZE(file, n);
}

// ---- Plant ---------------------------------------------------------------------------

SPropulsion::SPropulsion()
{
    m_uCategory = SYSTEM_CAT_PROPULSION;
}

SPropulsion::SPropulsion(uint32_t type, SUnit* unit, int16_t engines)
    : SSystem(SYSTEM_CAT_PROPULSION, type, unit)
    , m_nNumEngines(engines)
{
}

SPropulsion::SPropulsion(const SPropulsion& source, SUnit* unit)
    : SSystem(source, unit)
    , m_nNumEngines(source.m_nNumEngines)
    , m_fThrottle(source.m_fThrottle)
    , m_fFullThrust(source.m_fFullThrust)
    , m_fFuelRate(source.m_fFuelRate)
    , m_fRangeSpeedFraction(source.m_fRangeSpeedFraction)
    , m_uFuelKind(source.m_uFuelKind)
    , m_fSnorkelCondition(source.m_fSnorkelCondition)
{
    for (int i = 0; i < 2; ++i)
        m_aEngineCondition[i] = source.m_aEngineCondition[i];
    // The copy gets a cloned store of its own, so the two plants draw down separate levels. The
    // clone must also join the new unit's systems, where Load looks stores up by number.
    if (source.m_pFuelStore && g_pWorld) {
        m_pFuelStore = static_cast<SPropFuelStore*>(g_pWorld->CloneSystem(source.m_pFuelStore, unit));
        WORLD_FATAL_IF(m_pFuelStore == 0);
        if (unit)
            unit->AddSystem(m_pFuelStore);
    }
}

bool SPropulsion::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    SSystem::LoadDefinition(unitProfile, section, systemProfile);
    // Every plant reads its figures from the unit's PROPULSION section.
    const char* s = "PROPULSION";
    if (m_pSubObject)
        m_pSubObject->SetMass(10.0f);
    const bool bound = BindModelNode("Propulsion??");
    SetUpdateRate(1.0f / 300.0f);
    const char* unitName = m_pUnit ? m_pUnit->GetName() : "";

    float capacity = 500.0f;
    if (unitProfile)
        unitProfile->GetFloat(s, "FuelCapacity", &capacity, 500.0f);
    // The capacity must be positive, as the fuel rate below is a share of it.
    if (!std::isfinite(capacity) || capacity <= 0.0f)
        capacity = 500.0f;
    if (m_pUnit) {
        m_pFuelStore = new SPropFuelStore(m_uFuelKind, capacity, m_pUnit);
        m_pFuelStore->SetUpdateRate(1.0f / 300.0f);
        m_pUnit->AddSystem(m_pFuelStore);
    }

    float rangeAtSpeed = 0.0f, speedAtRange = 0.0f;
    // The pair is a range in miles and the speed in knots at which it holds, converted by 2000 and
    // 0.5556 to the units used from here on. A bad half becomes zero, which marks it for the
    // fallbacks further down.
    if (unitProfile && unitProfile->GetFloatPair(s, "RangeAtSpeed", &rangeAtSpeed, &speedAtRange, 1.0f)) {
        rangeAtSpeed = std::isfinite(rangeAtSpeed) && rangeAtSpeed > 0.0f ? rangeAtSpeed * 2000.0f : 0.0f;
        speedAtRange = std::isfinite(speedAtRange) && speedAtRange > 0.0f ? speedAtRange * 0.5556f : 0.0f;
    } else {
        rangeAtSpeed = speedAtRange = 0.0f;
    }
    // The speed of the pair serves as the fallback for the top speed. If that is zero as well, 30
    // knots is used, so the divisions by speed below cannot meet a zero.
    float knots = 0.0f;
    if (unitProfile)
        unitProfile->GetFloat(s, "Speed", &knots, speedAtRange / 0.5556f);
    if (!std::isfinite(knots) || knots <= 0.0f) {
        LogPrintf("Propulsion maximum speed is ZERO for unit %s\n", unitName);
        knots = 30.0f;
    }
    float miles = 0.0f;
    if (unitProfile)
        unitProfile->GetFloat(s, "Range", &miles, rangeAtSpeed / 2000.0f);
    if (!std::isfinite(miles) || miles <= 0.0f) {
        LogPrintf("Propulsion maximum range is ZERO for unit %s\n", unitName);
        miles = 6000.0f;
    }
    const float maxSpeed = knots * 0.5556f;
    const float range = miles * 2000.0f;
    if (m_pUnit) {
        m_pUnit->m_fMaxSpeed = maxSpeed;
        m_pUnit->m_fMaxRange = range;
    }
    if (rangeAtSpeed == 0.0f)
        rangeAtSpeed = range;
    // Without a given speed the range is taken to hold at three quarters of top speed for aircraft
    // and a third for other units. With 30 knots, 6000 miles and a capacity of 500, that is about
    // 5.55 over a range of 12,000,000, or some 600 hours, hence a rate of about 0.00023 per
    // second.
    if (speedAtRange == 0.0f)
        speedAtRange = (IsAirUnit(m_pUnit) ? 0.75f : 0.333f) * maxSpeed;
    // The whole store lasts the time to cover that range at that speed.
    m_fFuelRate = capacity / (rangeAtSpeed / speedAtRange);
    m_fRangeSpeedFraction = speedAtRange / maxSpeed;
    return bound;
}

bool SPropulsion::ComputeFuelUse()
{
    // A rate already set is kept. Otherwise it is worked out from the unit's own top speed and
    // range, and it stays zero if either is missing.
    if (m_fFuelRate != 0.0f || !m_pUnit)
        return true;
    m_fRangeSpeedFraction = IsAirUnit(m_pUnit) ? 0.75f : 0.333f;
    const float speed = m_pUnit->m_fMaxSpeed * m_fRangeSpeedFraction;
    const float capacity = m_pFuelStore ? m_pFuelStore->GetCapacity() : 0.0f;
    if (m_pUnit->m_fMaxRange > 0.0f && speed > 0.0f)
        m_fFuelRate = capacity / (m_pUnit->m_fMaxRange / speed);
    return true;
}

bool SPropulsion::BindModelNode(const char* name)
{
    return BindToBoundsNode(name, "data_engine_bound", BodyPoint(0.0f, 0.5f, 0.0f));
}

float SPropulsion::GetMeanEngineCondition() const
{
    const int n = EngineSlots();
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += m_aEngineCondition[i];
    return sum / (float)n;
}

float SPropulsion::GetPower()
{
    if (m_fThrottle == 0.0f || (m_pUnit && m_pUnit->GetIntegrity() <= 0.0f))
        return 0.0f;
    if (m_pFuelStore && m_pFuelStore->GetLevel() <= 0.0f)
        return 0.0f;
    const float mean = GetMeanEngineCondition();
    if (!(mean > 0.0f))
        return 0.0f;
    // The square root softens damage: with one of two engines dead the mean is 0.5 and the power
    // still 0.71 of the throttle. Going astern loses a further 30 percent, so full astern on sound
    // engines gives -0.7.
    const float p = m_fThrottle * std::sqrt(mean);
    return p < 0.0f ? p * 0.7f : p;
}

float SPropulsion::GetMaxSpeed()
{
    if (!m_pUnit)
        return 0.0f;
    // The unit keeps its submerged top speed beside the surface one.
    const SObject* body = m_pUnit->GetPhysicsObject();
    return (body && body->IsSubmerged()) ? m_pUnit->m_fCurMaxSpeed : m_pUnit->m_fMaxSpeed;
}

void SPropulsion::ComputeThrust()
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    const float p = GetPower();
    // The thrust that the body's drag balances at the speed this power
    // gives: at steady state the unit runs at that speed.
    const float v = p * m_pUnit->m_fMaxSpeed;
    // The absolute value keeps the sign of the speed, so astern power pushes backwards. For a top
    // speed of 10 and power of 0.5, v is 5 and the thrust is 35 times the drag factor.
    body->SetThrust(p == 0.0f ? 0.0f : body->m_fForwardDrag * v * (std::fabs(v) + 2.0f));
}

void SPropulsion::ApplyThrottle(float dt)
{
    // Thrust is set before fuel is burnt, so a store that empties in this step cuts the thrust at
    // the next one. A zero step sets the thrust and burns nothing.
    ComputeThrust();
    if (dt != 0.0f)
        ConsumeFuel(dt);
}

void SPropulsion::ConsumeFuel(float dt)
{
    if (m_fThrottle == 0.0f || !m_pFuelStore || !(m_fRangeSpeedFraction > 0.0f))
        return;
    const float mean = GetMeanEngineCondition();
    if (mean == 0.0f)
        return;
    // At the range speed the store lasts the definition's range; the use
    // grows with the square of the throttle.
    const float f = m_fRangeSpeedFraction;
    // With a range speed fraction of 0.333, full throttle burns about nine times the base rate.
    // The result of Consume is not needed here, since GetPower looks at the level itself.
    m_pFuelStore->Consume(m_fFuelRate * (m_fThrottle * m_fThrottle * mean / (f * f)) * dt);
}

float SPropulsion::GetRangeAtSpeed(float speed)
{
    if (!m_pFuelStore || GetMeanEngineCondition() == 0.0f || speed == 0.0f || !(m_fRangeSpeedFraction > 0.0f))
        return 0.0f;
    // Uses the same formula as ConsumeFuel, applied to the fuel left. Use grows with the square of
    // the speed while distance grows in proportion to it, so halving the speed doubles the range.
    const float t = SpeedToThrottle(speed);
    const float f = m_fRangeSpeedFraction;
    const float perSecond = m_fFuelRate * (t * t * GetMeanEngineCondition() / (f * f));
    if (!(perSecond > 0.0f))
        return 0.0f;
    return m_pFuelStore->GetLevel() / perSecond * std::fabs(speed);
}

void SPropulsion::SetThrottle(float throttle)
{
    m_fThrottle = throttle;
    // The zero step makes the new throttle act on the body at once, without charging fuel for it.
    ApplyThrottle(0.0f);
}

float SPropulsion::ThrottleToSpeed(float throttle)
{
    if (!m_pUnit)
        return 0.0f;
    // A sunk or grounded unit makes no speed whatever its throttle.
    if (SObject* body = m_pUnit->GetPhysicsObject())
        if (body->GetFlags() & (OBJ_FLAG_SUNK | OBJ_FLAG_GROUND_CONTACT))
            return 0.0f;
    return m_pUnit->m_fMaxSpeed * std::clamp(throttle, -1.0f, 1.0f);
}

float SPropulsion::SpeedToThrottle(float speed)
{
    if (speed == 0.0f)
        return 0.0f;
    const float m = m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
    // Speeds at or beyond the maximum give full throttle in their direction. The strict comparison
    // also rules out a division by zero: with no unit the maximum is 0 and the test fails.
    if (std::fabs(speed) < m)
        return speed / m;
    return speed < 0.0f ? -1.0f : 1.0f;
}

float SPropulsion::TelegraphToThrottle(int setting)
{
    // Setting 0 is stop, 1 to 5 are ahead in rising order and 6 to 9 astern. A setting outside the
    // table counts as stop.
    static const float c_aThrottle[10]
        = { 0.0f, 0.15f, 0.30f, 0.60f, 0.90f, 1.00f, -0.15f, -0.30f, -0.60f, -0.90f };
    return (setting >= 0 && setting < 10) ? c_aThrottle[setting] : 0.0f;
}

int SPropulsion::ThrottleToTelegraph(float t)
{
    if (t > 0.95f)
        return 5;
    if (t > 0.75f)
        return 4;
    if (t > 0.45f)
        return 3;
    if (t > 0.225f)
        return 2;
    if (t > 0.075f)
        return 1;
    if (t > -0.075f)
        return 0;
    if (t > -0.225f)
        return 6;
    if (t > -0.45f)
        return 7;
    if (t > -0.75f)
        return 8;
    return 9;
}

bool SPropulsion::InPlayerTree() const
{
    SUnitGroup* group = m_pUnit ? m_pUnit->GetGroup() : nullptr;
    SUnitGroup* top = group ? group->GetTopGroup() : nullptr;
    return top && (top->GetFlags() & GROUP_FLAG_PLAYER);
}

float SPropulsion::Severity() const
{
    // A draw from 0 to 32767 gives a loss between 0.5925 and 0.1975, so a sound engine outlasts a
    // single hit.
    return 0.395f * (1.5f - (float)GetRandom() / 32767.0f);
}

void SPropulsion::Update(float)
{
    const double now = Now();
    const float dt = (float)(now - m_dLastUpdate);
    SSystem::Update(dt);
    // Both flags must be set; a plant that is switched off or out of order neither pushes, burns
    // fuel nor wears.
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) != (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        return;
    ApplyThrottle(dt);
    // Breakdowns: engines worked hard wear and fail, in the player's group only.
    if (!m_pUnit || !g_pWorld || m_pUnit->IsRemote() || !(dt > 0.0f)
        || !g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_VULNERABILITY) || !InPlayerTree())
        return;
    // Power above 0.9 in either direction builds up stress, and anything less lets it fall at the
    // base rate.
    const float p = std::fabs(GetPower());
    if (p > 0.9f)
        m_fStress = std::min(1.0f, m_fStress + p * m_fStressRate * dt);
    else
        m_fStress = std::max(0.0f, m_fStress - dt * m_fStressRate);
    bool breaks = false;
    if (p > 0.9f) {
        // The chance of lasting half an hour is one minus the stress, scaled to the length of the
        // step. At a stress of 0.5, a step of 60 seconds breaks an engine with a chance of about
        // 2.3 percent; at zero stress it cannot.
        const float q = std::pow(1.0f - m_fStress, dt / 1800.0f);
        breaks = (float)GetRandom() < (1.0f - q) * 32767.0f;
    } else if (p >= 0.15f) {
        // Despite its name this is a limit for the random draw: 218 in 32767 is one in 150, and
        // 109 is one in 300. It is tried about once an hour on average, as the first draw passes
        // with a chance of dt / 3600.
        const float oneIn = p > 0.6f ? 218.44667f : 109.223335f;
        if ((float)GetRandom() < dt * 32767.0f / 3600.0f)
            breaks = (float)GetRandom() < oneIn;
    }
    // Area 4 reaches the engines, and kind 0 keeps a breakdown from adding fire.
    if (breaks)
        ApplyHit(4, 0, 0);
}

void SPropulsion::ApplyHit(int area, int kind, int)
{
    // A unit whose player scale is zero takes no damage here, from breakdowns either.
    if (g_pWorld && m_pUnit && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    if (area == 0 || area == 4) {
        if (kind != 0)
            AddFireLevel(0.02f);
        const int n = EngineSlots();
        // One engine is picked at random. With two, draws below 16384 take the first and the rest
        // the second; the minimum keeps the index inside the slots.
        const int e = std::min(n - 1, (int)((float)GetRandom() / 32768.0f * (float)n));
        m_aEngineCondition[e] = std::max(0.0f, m_aEngineCondition[e] - Severity());
        UpdateCondition();
    } else if (area == 6) {
        StartFire();
    }
}

void SPropulsion::UpdateCondition()
{
    SetCondition(GetMeanEngineCondition());
}

void SPropulsion::Repair(float dt)
{
    // Fire is dealt with on every call, before the tests that can stop the repair of the engines.
    UpdateFire(dt);
    // Repair waits while the throttle is above 0.3 either way, and a plant at zero condition is
    // beyond it. The crew test also guards the division below.
    if (!m_pUnit || !(m_fCondition > 0.0f && m_fCondition < 1.0f) || std::fabs(m_fThrottle) > 0.3f
        || m_uCrewNeeded == 0)
        return;
    const float gain = m_fRepairRate * GetRepairCrew() / (float)m_uCrewNeeded * dt;
    // An engine at zero stays dead. With one of two lost, the plant's condition can therefore
    // recover to 0.5 at most.
    for (int i = 0; i < EngineSlots(); ++i)
        if (m_aEngineCondition[i] > 0.0f && m_aEngineCondition[i] < 1.0f)
            m_aEngineCondition[i] = std::min(1.0f, m_aEngineCondition[i] + gain);
    UpdateCondition();
}

int SPropulsion::Store(PFile* file)
{
    int n = SSystem::Store(file);
    const int engines = EngineSlots();
    // The count goes first because Load uses it to know how many condition bytes follow.
    n += WriteStateByte(file, (uint8_t)engines);
    // Clamping keeps the product within 16 bits. A throttle of 0.6 is stored as 19660.
    const float t = std::isfinite(m_fThrottle) ? std::clamp(m_fThrottle, -1.0f, 1.0f) : 0.0f;
    const int16_t throttle = (int16_t)(t * 32767.0f);
    n += WriteBigEndian16(file, &throttle);
    n += WriteBigEndian32(file, &m_fFullThrust);
    n += WriteStateByte(file, (uint8_t)m_uFuelKind);
    n += WriteBigEndian32(file, &m_fFuelRate);
    n += WriteBigEndian32(file, &m_fRangeSpeedFraction);
    const uint16_t store = m_pFuelStore ? m_pFuelStore->GetNumber() : 0;
    n += WriteBigEndian16(file, &store);
    for (int i = 0; i < engines; ++i)
        n += WriteStateByte(file, FractionByte(m_aEngineCondition[i]));
    n += WriteStateByte(file, FractionByte(m_fSnorkelCondition));
    return WriteStateSize(file, n);
}

int SPropulsion::Load(PFile* file)
{
    int n = SSystem::Load(file);
    uint8_t b = 0;
    n += ReadStateByte(file, &b);
    // A plant drives one or two screws (or engines).
    if (b < 1 || b > 2) {
        STATE_READ_FAULT(file, "engine count beyond the plant");
        // A count of one keeps the loop over the conditions within their two slots.
        b = 1;
    }
    m_nNumEngines = b;
    int16_t throttle = 0;
    n += ReadBigEndian16(file, &throttle);
    // The lowest 16-bit value, -32768, would come out just below -1 without the clamp.
    m_fThrottle = std::clamp((float)throttle / 32767.0f, -1.0f, 1.0f);
    n += ReadFinite(file, &m_fFullThrust, "full thrust is not a number");
    n += ReadStateByte(file, &b);
    m_uFuelKind = b;
    n += ReadFinite(file, &m_fFuelRate, "fuel rate is not a number");
    n += ReadFinite(file, &m_fRangeSpeedFraction, "range speed is not a number");
    uint16_t store = 0;
    n += ReadBigEndian16(file, &store);
    m_pFuelStore = nullptr;
    if (store) {
        // The unit must already hold its fuel store when the plant is loaded, or the number finds
        // nothing and the plant is left without one. The type is checked before the cast because
        // the number could belong to another kind of system.
        SSystem* s = m_pUnit ? m_pUnit->FindSystem(store) : nullptr;
        if (s && s->GetType() == PROP_TYPE_FUEL_STORE)
            m_pFuelStore = static_cast<SPropFuelStore*>(s);
        else
            STATE_READ_FAULT(file, "s && ! m_pFuelStore");
    }
    for (int i = 0; i < m_nNumEngines; ++i) {
        n += ReadStateByte(file, &b);
        m_aEngineCondition[i] = b / 255.0f;
    }
    n += ReadStateByte(file, &b);
    m_fSnorkelCondition = b / 255.0f;
    return STATE_READ_SIZE(file, n);
}
