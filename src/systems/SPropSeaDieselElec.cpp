/*
 * Models a boat that runs on diesels while it has air and on battery motors when it has none. Each
 * engine carries a mode: ApplyThrottle takes the diesels away when air is lost, charges the banks
 * and hands over to the base class, while GetPower, ConsumeFuel and GetMaxSpeed choose the diesel
 * or the motor side. One engine in a diesel mode puts the whole plant on the diesel side. The
 * banks are systems of the unit that the plant points to, so copies go through the world and saved
 * games name them by number.
 */
#include "systems/SPropSeaDieselElec.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldFatal.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t FractionByte(float x)
{
    // A NaN would pass through the clamp, and its cast to a byte is undefined, so anything not
    // finite becomes 0.
    const float c = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    return (uint8_t)(c * 255.0f + 0.5f);
}

// How empty a bank is, plus a tenth: what charging it asks of a diesel.
float ChargeDemand(const SPropFuelStore* bank)
{
    const float capacity = bank->GetCapacity();
    // Written as a negated test so that a NaN capacity is turned away along with zero, before the
    // division below.
    if (!(capacity > 0.0f))
        return 0.0f;
    // An empty bank gives 1.1, a half-full one 0.6 and a full one 0.1.
    return (capacity - bank->GetLevel()) / capacity + 0.1f;
}

} // namespace

SPropSeaDieselElec::SPropSeaDieselElec()
{
    m_uType = PROP_TYPE_DIESEL_ELECTRIC;
}

SPropSeaDieselElec::SPropSeaDieselElec(SUnit* unit, int16_t engines)
    : SPropSeaDiesel(PROP_TYPE_DIESEL_ELECTRIC, unit, engines)
{
    // SetEngineMode treats an index at or past m_nNumEngines as fatal, hence the second bound
    // beside the slot count.
    for (int i = 0; i < EngineSlots() && i < m_nNumEngines; ++i)
        SetEngineMode(i, ENGINE_MODE_DIESEL);
}

SPropSeaDieselElec::SPropSeaDieselElec(const SPropSeaDieselElec& source, SUnit* unit)
    : SPropSeaDiesel(source, unit)
    , m_fBatteryDrain(source.m_fBatteryDrain)
    , m_fSubRangeSpeedFraction(source.m_fSubRangeSpeedFraction)
{
    // A copy starts with its diesels ordered to run and sound motors.
    for (int i = 0; i < EngineSlots() && i < m_nNumEngines; ++i)
        SetEngineMode(i, ENGINE_MODE_DIESEL);
    // The initialiser list leaves the banks null on purpose: sharing the source's would have two
    // boats drain one battery. Each bank is cloned and then filed with the new unit; without a
    // world the copy has no banks.
    for (int i = 0; i < 2; ++i) {
        if (!source.m_pBatteries[i] || !g_pWorld)
            continue;
        m_pBatteries[i] = static_cast<SPropFuelStore*>(g_pWorld->CloneSystem(source.m_pBatteries[i], unit));
        WORLD_FATAL_IF(m_pBatteries[i] == 0);
        if (unit)
            unit->AddSystem(m_pBatteries[i]);
    }
}

// Takes the base definition, then creates the two banks and works out how fast the motors empty
// them. The submerged figures come from the PROPULSION section whatever section is passed in, and
// each missing or senseless value gets a fallback, so the divisions below have positive divisors.
// The result is the base class's alone.
bool SPropSeaDieselElec::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool result = SPropSeaDiesel::LoadDefinition(unitProfile, section, systemProfile);
    const char* s = "PROPULSION";
    const char* unitName = m_pUnit ? m_pUnit->GetName() : "";

    float capacity = 100.0f;
    if (unitProfile)
        unitProfile->GetFloat(s, "BatteryCapacity", &capacity, 100.0f);
    if (!std::isfinite(capacity) || capacity <= 0.0f)
        capacity = 100.0f;
    if (m_pUnit) {
        for (int i = 0; i < 2; ++i) {
            m_pBatteries[i] = new SPropFuelStore(FUEL_KIND_BATTERY, capacity, m_pUnit);
            m_pBatteries[i]->SetUpdateRate(1.0f / 300.0f);
            m_pUnit->AddSystem(m_pBatteries[i]);
        }
    }

    float rangeAtSpeed = 0.0f, speedAtRange = 0.0f;
    // The pair is converted by 2000 for the range and 0.5556 for the speed. A bad half becomes
    // exactly 0, which the tests further down use as the mark for "not given".
    if (unitProfile && unitProfile->GetFloatPair(s, "SubRangeAtSpeed", &rangeAtSpeed, &speedAtRange, 1.0f)) {
        rangeAtSpeed = std::isfinite(rangeAtSpeed) && rangeAtSpeed > 0.0f ? rangeAtSpeed * 2000.0f : 0.0f;
        speedAtRange = std::isfinite(speedAtRange) && speedAtRange > 0.0f ? speedAtRange * 0.5556f : 0.0f;
    } else {
        rangeAtSpeed = speedAtRange = 0.0f;
    }
    // The pair's speed serves as the default for SubSpeed, so a definition with only the pair gets
    // its top submerged speed from there. With neither, the value is 0 and the fallback of 10
    // applies. The range below works the same way.
    float knots = speedAtRange / 0.5556f;
    if (unitProfile)
        unitProfile->GetFloat(s, "SubSpeed", &knots, knots);
    if (!std::isfinite(knots) || knots <= 0.0f) {
        LogPrintf("Propulsion (submarine) maximum speed is ZERO for unit %s\n", unitName);
        knots = 10.0f;
    }
    float miles = rangeAtSpeed / 2000.0f;
    if (unitProfile)
        unitProfile->GetFloat(s, "SubRange", &miles, miles);
    if (!std::isfinite(miles) || miles <= 0.0f) {
        LogPrintf("Propulsion (submarine) maximum range is ZERO for unit %s\n", unitName);
        miles = 500.0f;
    }
    const float subSpeed = knots * 0.5556f;
    const float subRange = miles * 2000.0f;
    // GetMaxSpeed reads this speed back as the submerged limit, and ComputeFuelUse derives a
    // missing drain from both figures.
    if (m_pUnit) {
        m_pUnit->m_fCurMaxSpeed = subSpeed;
        m_pUnit->m_fCurMaxRange = subRange;
    }
    if (rangeAtSpeed == 0.0f)
        rangeAtSpeed = subRange;
    if (speedAtRange == 0.0f)
        speedAtRange = 0.333f * subSpeed;
    // Full banks last the time to cover that range at that speed submerged.
    m_fBatteryDrain = capacity / (rangeAtSpeed / speedAtRange);
    // ConsumeFuel divides the power by this fraction and squares it, so running at exactly this
    // fraction costs the plain drain. With all fallbacks the speed is 1.85, the range 1000000 and
    // the time about 540500 seconds, which gives a drain of 100 / 540500 = 0.000185 a second and a
    // fraction of 0.333.
    m_fSubRangeSpeedFraction = speedAtRange / subSpeed;

    bool snorkel = false;
    if (unitProfile)
        unitProfile->GetBool(s, "Snorkel", &snorkel, false);
    if (snorkel)
        m_uFlags |= SYSTEM_FLAG_SNORKEL;
    return result;
}

// Keeps a drain that is already set and derives one only when it is 0, as Load leaves it after a
// fault. The estimate takes a third of the submerged speed over the full submerged range, the same
// rule as LoadDefinition's fallback. If speed or range is not positive the drain stays 0 and the
// motors use no charge.
bool SPropSeaDieselElec::ComputeFuelUse()
{
    SPropSeaDiesel::ComputeFuelUse();
    if (m_fBatteryDrain != 0.0f || !m_pUnit)
        return true;
    m_fSubRangeSpeedFraction = 0.333f;
    const float capacity = m_pBatteries[0] ? m_pBatteries[0]->GetCapacity() : 100.0f;
    const float speed = m_pUnit->m_fCurMaxSpeed * 0.333f;
    if (m_pUnit->m_fCurMaxRange > 0.0f && speed > 0.0f)
        m_fBatteryDrain = capacity / (m_pUnit->m_fCurMaxRange / speed);
    return true;
}

// Without a unit or a body the answer is false, so a plant not yet placed in the world may be
// ordered onto its diesels.
bool SPropSeaDieselElec::IsCutOffFromAir() const
{
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    return body && body->IsSubmerged() && !m_pUnit->IsSnorkelHeadUp();
}

// Charging counts as a diesel mode too. With mixed modes the electric engine adds no power and
// draws no charge, since the callers then take the diesel side only.
bool SPropSeaDieselElec::AnyDieselMode() const
{
    for (int i = 0; i < EngineSlots(); ++i)
        if (m_aEngineMode[i] != ENGINE_MODE_ELECTRIC)
            return true;
    return false;
}

// A missing store does not count as empty, so a plant without one keeps its diesel modes.
bool SPropSeaDieselElec::FuelStoreEmpty() const
{
    return m_pFuelStore && m_pFuelStore->GetLevel() <= 0.0f;
}

// An order for a diesel mode without fuel or air is quietly turned into electric, so a caller that
// needs the outcome must read it back with GetEngine. An engine number outside the plant is fatal.
void SPropSeaDieselElec::SetEngineMode(int nEngine, uint32_t mode)
{
    WORLD_FATAL_IF(nEngine >= m_nNumEngines);
    WORLD_FATAL_IF(nEngine < 0 || nEngine > 1);
    if (FuelStoreEmpty() || IsCutOffFromAir())
        mode = ENGINE_MODE_ELECTRIC;
    m_aEngineMode[nEngine] = mode;
    // Calls the base version directly and with no time, so a mode order neither charges the banks
    // nor runs the air check in this class's ApplyThrottle.
    SPropSeaDiesel::ApplyThrottle(0.0f);
}

int SPropSeaDieselElec::GetEngine(int nEngine) const
{
    WORLD_FATAL_IF(nEngine >= m_nNumEngines);
    WORLD_FATAL_IF(nEngine < 0 || nEngine > 1);
    return (int)m_aEngineMode[nEngine];
}

void SPropSeaDieselElec::ApplyThrottle(float dt)
{
    // Diesels stop for want of air as time passes. A throttle applied
    // without time (a unit just read from a saved game, a new throttle
    // order) leaves the modes as they are, or a boat read back would not
    // be the boat that was saved; SetEngineMode refuses diesels without air.
    if (dt > 0.0f && IsCutOffFromAir())
        for (int i = 0; i < EngineSlots(); ++i)
            m_aEngineMode[i] = ENGINE_MODE_ELECTRIC;
    // Comes after the air check so that a diesel stopped in this step no longer charges.
    if (dt > 0.0f)
        ChargeBatteries(dt);
    SPropSeaDiesel::ApplyThrottle(dt);
}

// Every charging engine serves both banks, so two engines charge about twice as fast as one. A
// half-full bank gains 5.1 * 0.6 = 3.06 times the battery drain per engine. The fuel burnt follows
// half the summed rates, the mean over two banks.
void SPropSeaDieselElec::ChargeBatteries(float dt)
{
    if (!m_pFuelStore || m_pFuelStore->GetLevel() <= 0.0f)
        return;
    float total = 0.0f;
    for (int e = 0; e < EngineSlots(); ++e) {
        if (m_aEngineMode[e] != ENGINE_MODE_CHARGING)
            continue;
        for (SPropFuelStore* bank : m_pBatteries) {
            if (!bank || !(bank->GetLevel() < bank->GetCapacity()))
                continue;
            // Charging slows as the bank fills.
            const float c = m_fBatteryDrain * 5.1f * ChargeDemand(bank);
            // A negative consumption puts charge into the bank.
            bank->Consume(-c * dt);
            total += c;
        }
    }
    if (total > 0.0f)
        m_pFuelStore->Consume(total / 2.0f * m_fFuelRate * dt);
}

// Gives the share of full power that reaches the screws, with the sign of the throttle. The diesel
// side depends on engine condition, snorkel and charging load, the motor side on charge and motor
// condition.
float SPropSeaDieselElec::GetPower()
{
    if (m_fThrottle == 0.0f || (m_pUnit && m_pUnit->GetIntegrity() <= 0.0f))
        return 0.0f;
    const int n = EngineSlots();
    float p = 0.0f;
    if (AnyDieselMode()) {
        if (FuelStoreEmpty())
            return 0.0f;
        float running = 0.0f;
        for (int i = 0; i < n; ++i)
            if (m_aEngineMode[i] != ENGINE_MODE_ELECTRIC)
                running += m_aEngineCondition[i];
        // The root softens the loss: with one of two sound diesels running, the factor is 0.71 and
        // not 0.5.
        float c = std::sqrt(std::max(0.0f, running) / (float)m_nNumEngines);
        const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
        if (HasSnorkel() && body && body->IsSubmerged())
            c *= m_fSnorkelCondition;
        p = c * m_fThrottle;
        // Diesels charging the batteries have that much less for the screws
        // above a third of their power.
        float load = 0.0f;
        for (int i = 0; i < n; ++i)
            if (m_aEngineMode[i] == ENGINE_MODE_CHARGING)
                for (const SPropFuelStore* bank : m_pBatteries)
                    if (bank)
                        load += ChargeDemand(bank) * 0.075f;
        const float magnitude = std::fabs(p);
        // Two engines charging two half-full banks make a load of 4 * 0.6 * 0.075 = 0.18, so full
        // power falls to 0.7 * 0.52 / 0.7 + 0.3 = 0.82. Even four times the demand of an empty
        // bank gives only 0.33, which keeps the factor positive. The sign is put back for going
        // astern.
        if (load > 0.0f && magnitude > 0.3f)
            p = std::copysign((magnitude - 0.3f) * (0.7f - load) / 0.7f + 0.3f, p);
    } else {
        float b = 0.0f;
        for (const SPropFuelStore* bank : m_pBatteries)
            if (bank && bank->GetCapacity() > 0.0f)
                b += bank->GetLevel() * bank->GetCondition() / bank->GetCapacity();
        const float f = b / 2.0f;
        // Motors pull fully down to a quarter of the charge, then fade toward half and stop at
        // empty: f = 0.1 gives 0.7. The sum is halved whether or not both banks exist, so a
        // missing bank counts as an empty one.
        const float drive = f >= 0.25f ? 1.0f : (f <= 0.0f ? 0.0f : f * 0.5f / 0.25f + 0.5f);
        float motors = 0.0f;
        for (int i = 0; i < n; ++i)
            motors += m_aMotorCondition[i];
        const float m = motors > 0.0f ? std::sqrt(motors / (float)n) : 0.0f;
        p = drive * m * m_fThrottle;
    }
    // Astern only 0.7 of the power is had, so a full astern throttle gives -0.7.
    return p < 0.0f ? p * 0.7f : p;
}

void SPropSeaDieselElec::ConsumeFuel(float dt)
{
    const int n = EngineSlots();
    if (AnyDieselMode()) {
        float running = 0.0f;
        for (int i = 0; i < n; ++i)
            if (m_aEngineMode[i] != ENGINE_MODE_ELECTRIC)
                running += m_aEngineCondition[i];
        const float f = m_fRangeSpeedFraction;
        // Consumption grows with the square of the throttle. With all diesels sound, a throttle
        // equal to the range speed fraction burns exactly m_fFuelRate; twice that throttle burns
        // four times as much.
        if (running > 0.0f && m_pFuelStore && f > 0.0f)
            m_pFuelStore->Consume(
                m_fFuelRate * (m_fThrottle * m_fThrottle * (running / (float)m_nNumEngines) / (f * f)) * dt);
    } else if (m_fSubRangeSpeedFraction > 0.0f) {
        // The boat's own needs draw the batteries even with the motors stopped.
        float p = GetPower();
        if (std::fabs(p) < 0.05f)
            p = 0.05f;
        const float q = p / m_fSubRangeSpeedFraction;
        // Both banks are drawn at the same full rate, which is why the drain was figured from the
        // capacity of one. With a fraction of 0.333, full power costs about 9 times the drain and
        // the idle floor of 0.05 about 0.0225 times. Squaring makes the sign of the power
        // irrelevant.
        for (SPropFuelStore* bank : m_pBatteries)
            if (bank)
                bank->Consume(q * q * m_fBatteryDrain * dt);
    }
    // Done after the burning, so the step that empties the store also puts all engines on the
    // motors.
    if (FuelStoreEmpty())
        for (int i = 0; i < n; ++i)
            m_aEngineMode[i] = ENGINE_MODE_ELECTRIC;
}

// A boat snorkelling on its diesels is not cut off from air and so gets the surface figure.
float SPropSeaDieselElec::GetMaxSpeed()
{
    if (!m_pUnit)
        return 0.0f;
    const float surface = m_pUnit->m_fMaxSpeed;
    const float submerged = m_pUnit->m_fCurMaxSpeed;
    if (IsCutOffFromAir())
        return submerged;
    // On the motors the boat makes no more than its submerged speed even on
    // the surface.
    return AnyDieselMode() ? surface : std::min(submerged, surface);
}

// Each bank supplies up to half of the result: one full and one half-full bank give 0.75.
float SPropSeaDieselElec::GetBatteryCharge() const
{
    float sum = 0.0f;
    for (const SPropFuelStore* bank : m_pBatteries)
        if (bank && bank->GetCapacity() > 0.0f)
            sum += 0.5f * bank->GetLevel() / bank->GetCapacity();
    return sum;
}

// A plain mean over the parts that exist. Two engines, two banks and a snorkel make seven parts,
// so one dead motor leaves 6 / 7 = 0.86.
void SPropSeaDieselElec::UpdateCondition()
{
    const int n = EngineSlots();
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        sum += m_aEngineCondition[i] + m_aMotorCondition[i];
        count += 2;
    }
    for (const SPropFuelStore* bank : m_pBatteries)
        if (bank) {
            sum += bank->GetCondition();
            ++count;
        }
    if (HasSnorkel()) {
        sum += m_fSnorkelCondition;
        ++count;
    }
    SetCondition(sum / (float)count);
}

void SPropSeaDieselElec::DamageSnorkel()
{
    if (!HasSnorkel())
        return;
    // A sound snorkel drops to 0.49 and then to 0, and at 0.2 or less the unit is told to lower
    // it. One mended to 0.75 between hits ends at 0.24 and stays usable.
    m_fSnorkelCondition = std::max(0.0f, m_fSnorkelCondition - 0.51f);
    if (m_fSnorkelCondition <= 0.2f && m_pUnit)
        m_pUnit->SetSnorkel(false);
}

void SPropSeaDieselElec::ApplyHit(int area, int kind, int)
{
    if (g_pWorld && m_pUnit && g_pWorld->GetPlayerScale(m_pUnit) == 0.0f)
        return;
    const int n = EngineSlots();
    if (area == 0 || area == 4) {
        int i = 0;
        if (kind == 0 || kind == 3) {
            // A breakdown or a light hit falls on the machines at work.
            i = RollDice(n);
            if (!AnyDieselMode())
                i += n;
        } else {
            AddFireLevel(0.02f);
            // With two engines the seven faces are 1 and 2 for the diesels, 3 and 4 for the
            // motors, 5 and 6 for the banks and 7 for the snorkel. A roll on a bank or snorkel the
            // boat lacks does no damage.
            i = RollDice(2 * n + 3);
        }
        const float d = Severity();
        if (i <= n)
            m_aEngineCondition[i - 1] = std::max(0.0f, m_aEngineCondition[i - 1] - d);
        else if (i <= 2 * n)
            m_aMotorCondition[i - n - 1] = std::max(0.0f, m_aMotorCondition[i - n - 1] - d);
        else if (i <= 2 * n + 2) {
            if (SPropFuelStore* bank = m_pBatteries[i - 2 * n - 1])
                bank->SetCondition(bank->GetCondition() - d);
        } else {
            DamageSnorkel();
        }
        UpdateCondition();
    } else if (area == 6) {
        StartFire();
    } else if (area == 14) {
        // A hit on the snorkel mast; the plant's condition follows at its
        // next repair step.
        DamageSnorkel();
    }
}

// Work done grows with the share of the needed crew at hand. Machines and banks at 0 are beyond
// repair, and so is a plant whose overall condition is 0, but a snorkel at 0 can be mended while
// the plant still lives.
void SPropSeaDieselElec::Repair(float dt)
{
    UpdateFire(dt);
    if (m_pUnit && m_fCondition > 0.0f && m_fCondition < 1.0f && m_uCrewNeeded != 0) {
        const float a = m_fRepairRate * GetRepairCrew() / (float)m_uCrewNeeded * dt;
        const bool running = std::fabs(m_fThrottle) > 0.3f;
        const bool diesels = AnyDieselMode();
        auto mend = [a](float& c) {
            if (c > 0.0f && c < 1.0f)
                c = std::min(1.0f, c + a);
        };
        // The machines driving the boat hard are not worked on.
        for (int i = 0; i < EngineSlots(); ++i) {
            if (!(running && diesels))
                mend(m_aEngineCondition[i]);
            if (!(running && !diesels))
                mend(m_aMotorCondition[i]);
        }
        for (SPropFuelStore* bank : m_pBatteries)
            if (bank && bank->GetCondition() > 0.0f && bank->GetCondition() < 1.0f)
                bank->SetCondition(bank->GetCondition() + a);
        if (HasSnorkel())
            m_fSnorkelCondition = std::min(1.0f, m_fSnorkelCondition + a);
    }
    // Runs even when nothing was mended, which is how damage to the snorkel mast reaches the
    // plant's condition.
    UpdateCondition();
}

// Load reads the same fields in the same order, so a change here needs the same change there.
// Banks are written as system numbers, 0 for none, since their own state belongs to the unit's
// systems.
int SPropSeaDieselElec::Store(PFile* file)
{
    int n = SPropSeaDiesel::Store(file);
    n += WriteBigEndian32(file, &m_fBatteryDrain);
    n += WriteBigEndian32(file, &m_fSubRangeSpeedFraction);
    for (const SPropFuelStore* bank : m_pBatteries) {
        const uint16_t number = bank ? bank->GetNumber() : 0;
        n += WriteBigEndian16(file, &number);
    }
    for (int i = 0; i < EngineSlots(); ++i) {
        n += WriteStateByte(file, FractionByte(m_aMotorCondition[i]));
        n += WriteStateByte(file, (uint8_t)m_aEngineMode[i]);
    }
    return WriteStateSize(file, n);
}

// The unit must already hold its fuel stores, because the banks are looked up there by number.
int SPropSeaDieselElec::Load(PFile* file)
{
    int n = SPropSeaDiesel::Load(file);
    n += ReadBigEndian(file, &m_fBatteryDrain);
    n += ReadBigEndian(file, &m_fSubRangeSpeedFraction);
    if (!std::isfinite(m_fBatteryDrain) || !std::isfinite(m_fSubRangeSpeedFraction)) {
        STATE_READ_FAULT(file, "battery figures are not numbers");
        // A drain of 0 lets ComputeFuelUse work out a new one.
        m_fBatteryDrain = m_fSubRangeSpeedFraction = 0.0f;
    }
    for (int i = 0; i < 2; ++i) {
        uint16_t number = 0;
        n += ReadBigEndian16(file, &number);
        m_pBatteries[i] = nullptr;
        if (!number)
            continue;
        SSystem* s = m_pUnit ? m_pUnit->FindSystem(number) : nullptr;
        // The type is checked before the cast; a number that names another kind of system leaves
        // the bank null and records a fault.
        if (s && s->GetType() == PROP_TYPE_FUEL_STORE)
            m_pBatteries[i] = static_cast<SPropFuelStore*>(s);
        else
            STATE_READ_FAULT(file, "s && ! m_pBatteries[i]");
    }
    for (int i = 0; i < m_nNumEngines && i < 2; ++i) {
        uint8_t b = 0;
        n += ReadStateByte(file, &b);
        m_aMotorCondition[i] = b / 255.0f;
        n += ReadStateByte(file, &b);
        if (b > ENGINE_MODE_CHARGING) {
            STATE_READ_FAULT(file, "engine mode beyond the plant's");
            b = ENGINE_MODE_ELECTRIC;
        }
        // Set directly, because SetEngineMode could refuse a saved diesel mode and would apply the
        // throttle halfway through the read.
        m_aEngineMode[i] = b;
    }
    return STATE_READ_SIZE(file, n);
}
