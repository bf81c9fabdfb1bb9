/*
 * Hears other units' radars and turns them into bearing reports. When a look is due, Update walks
 * the world's units, drops its own side and those that cannot be heard, and hands the rest to
 * ComputeDetection, which weighs emitter power against losses in decibels and compares the
 * resulting range with the distance. The receiver's band, sensitivity, gain and generation steer
 * that sum. They come from Initialize or from a stored block, whose writer and reader must keep
 * the same field order.
 */
#include "systems/SSensorESM.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SSensorRadar.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fDegree = c_fSensorTwoPi / 360.0f;

// Packs a value within -full..full into 16 bits and saturates beyond that. A sensitivity of 40 on
// a scale of 100 is stored as 13107 and loads as about 40.0006; 120 would load as 100.
int16_t Scaled16(float v, float full)
{
    const float x = std::round(v / full * 32767.0f);
    return (int16_t)std::max(-32768.0f, std::min(32767.0f, x));
}

} // namespace

SSensorESM::SSensorESM()
{
    m_uType = SENSOR_TYPE_ESM;
}

SSensorESM::SSensorESM(SUnit* unit)
    : SSensor(SENSOR_TYPE_ESM, unit)
{
}

SSensorESM::SSensorESM(const SSensorESM& source, SUnit* unit)
    : SSensor(source, unit)
    , m_nGeneration(source.m_nGeneration)
    , m_fSensitivity(source.m_fSensitivity)
    , m_fGain(source.m_fGain)
    , m_fMinFrequency(source.m_fMinFrequency)
    , m_fMaxFrequency(source.m_fMaxFrequency)
{
}

bool SSensorESM::Initialize(UProfile* profile)
{
    m_uFlags |= LOS | IDBearing;
    SSensor::Initialize(profile);
    if (!profile)
        return true;
    int generation = 0;
    profile->GetInt("SENSOR", "Generation", &generation, 0);
    m_nGeneration = generation;
    static const float sensitivities[6] = { 40.0f, 45.0f, 55.0f, 65.0f, 75.0f, 85.0f };
    // The generation sets the sensitivity first, and an explicit key below overrides it. A
    // generation outside 0..5 has no entry here and leaves the earlier figure.
    if (generation >= 0 && generation <= 5)
        m_fSensitivity = sensitivities[generation];
    float v = m_fSensitivity;
    if (profile->GetFloat("SENSOR", "Sensitivity", &v, v) && std::isfinite(v))
        m_fSensitivity = v;
    v = m_fMinFrequency;
    if (profile->GetFloat("SENSOR", "MinFrequency", &v, v) && std::isfinite(v))
        m_fMinFrequency = v;
    v = m_fMaxFrequency;
    if (profile->GetFloat("SENSOR", "MaxFrequency", &v, v) && std::isfinite(v))
        m_fMaxFrequency = v;
    return true;
}

float SSensorESM::GetBearingAccuracy(int generation)
{
    static const float degrees[6] = { 12.5f, 12.5f, 7.5f, 4.0f, 2.0f, 1.0f };
    // Generations beyond the table take its nearest end.
    return degrees[std::max(0, std::min(5, generation))] * c_fDegree;
}

// Adds gains and losses in decibels into s, then turns s into a range in the unit of rk, 2000 m. A
// target without a body or without a radar in the band gives 0.
float SSensorESM::ComputeDetection(SUnit* target, float r)
{
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    if (!body || !m_pUnit)
        return 0.0f;
    SSensor* found = target->FindRadarInBand(m_fMinFrequency, m_fMaxFrequency);
    if (!found || !found->IsRadar())
        return 0.0f;
    SSensorRadar* emitter = static_cast<SSensorRadar*>(found);
    const float rk = r * 0.0005f;
    const float attenuation = emitter->GetAttenuation() * rk;
    const float antenna = body->GetLocalPosition().y + body->GetBounds()[4];
    const float h = (m_pUnit->GetHorizonRange() + target->GetHorizonRange()) * 1.23f * 0.0005f;
    float horizonLoss = 0.0f;
    // Past the two horizons together, each further unit of rk costs f decibels. With rk 30, h 20
    // and duct class 2 the loss is 10 * 0.4 = 4; an antenna above 30 m takes 0.5 whatever the
    // class.
    if (rk > h) {
        static const float byDuct[5] = { 0.7f, 0.5f, 0.4f, 0.3f, 0.2f };
        const float f = antenna > 30.0f ? 0.5f : byDuct[std::max(0, std::min(4, emitter->GetDuctClass()))];
        horizonLoss = -(rk - h) * f;
    }
    const float crew = m_fCrewRating <= 0.2f ? -6.0f
        : m_fCrewRating <= 0.4f              ? -3.0f
        : m_fCrewRating <= 0.6f              ? 0.0f
        : m_fCrewRating <= 0.8f              ? 2.0f
                                             : 4.0f;
    const float power = std::max(emitter->GetERP(SSensorRadar::AIR), emitter->GetERP(SSensorRadar::SURFACE))
        - std::max(
            emitter->GetFrequencyTerm(SSensorRadar::AIR), emitter->GetFrequencyTerm(SSensorRadar::SURFACE));
    const float s = m_fGain + m_fSensitivity + power + crew - 2.4f + horizonLoss + attenuation;
    // Every 20 dB multiplies the range by ten: s = 40 gives 54 units in full condition, and 10.8
    // at condition 0, since a fifth of the range survives any damage.
    const float range = std::pow(10.0f, s / 20.0f) * 0.54f * (0.2f + 0.8f * m_fCondition);
    // The second test also catches a range that is not a number, and keeps the division below from
    // a zero.
    if (rk > range || !(range > 0.0f))
        return 0.0f;
    // Full strength holds out to 30 per cent of the range, then falls linearly to 0 at its edge:
    // at 65 per cent it is 0.35 / 0.7 = 0.5.
    return std::min(1.0f, (range - rk) / (0.7f * range));
}

void SSensorESM::Update(float)
{
    if (!BeginLook() || !m_pUnit || !g_pWorld)
        return;
    SampleEnvironment();
    SObject* own = m_pUnit->GetPhysicsObject();
    if (!own)
        return;
    const RVector3 at = own->GetWorldPosition();
    const int32_t alignment = m_pUnit->GetAlignment();
    const int n = g_pWorld->GetUnitCount();
    for (int i = 0; i < n; ++i) {
        SUnit* u = g_pWorld->GetUnit(i);
        SObject* body = u ? u->GetPhysicsObject() : nullptr;
        if (!u || u == m_pUnit || !body || u->GetAlignment() == alignment)
            continue;
        // A submerged boat is considered only while something of it can stand above the water.
        if (body->IsSubmerged() && !(SUnitGroup::IsUnitAtPeriscopeDepth(u) || u->IsSnorkelHeadUp()))
            continue;
        if (body->GetFlags() & OBJ_FLAG_SUNK)
            continue;
        // Units without a radar on in the band are passed over before any
        // geometry.
        if (!u->FindRadarInBand(m_fMinFrequency, m_fMaxFrequency))
            continue;
        float d2 = 0.0f;
        float bearing = 0.0f;
        MeasureTo(at, body->GetWorldPosition(), &d2, &bearing);
        const float r = std::sqrt(d2);
        if (!HasLineOfSight(u, d2, bearing, r, 310.0f))
            continue;
        const float p = ComputeDetection(u, r) * m_fConfidence;
        // The whole distance goes in as the range error, because hearing a radar only bounds how
        // far off it is. The last argument keeps a better range or bearing already in the report
        // from being widened.
        FileReport(u, SENSOR_TYPE_ESM, GetIdentificationMask(u), p, r, GetBearingAccuracy(m_nGeneration),
            0.0f, true);
    }
}

// Half of 1800 s gives 0.5, unless the target's own figure is lower; without a target only time
// counts.
float SSensorESM::GetIdentityProgress(float trackingTime, SUnit* target)
{
    const float g = std::min(1.0f, trackingTime / 1800.0f);
    return target ? std::min(g, target->m_fESMIdentity) : g;
}

float SSensorESM::GetClassProgress(float trackingTime, SUnit* target)
{
    const float g = std::min(1.0f, trackingTime / 600.0f);
    return target ? std::min(g, target->m_fESMClass) : g;
}

int SSensorESM::StoreState(PFile* file)
{
    int n = SSensor::StoreState(file);
    const int16_t sensitivity = Scaled16(m_fSensitivity, 100.0f);
    const int16_t gain = Scaled16(m_fGain, 10.0f);
    n += WriteBigEndian16(file, &sensitivity);
    n += WriteBigEndian16(file, &gain);
    n += WriteBigEndian32(file, &m_fMinFrequency);
    n += WriteBigEndian32(file, &m_fMaxFrequency);
    n += WriteStateByte(file, (uint8_t)std::max(0, std::min(255, m_nGeneration)));
    return WriteStateSize(file, n);
}

int SSensorESM::LoadState(PFile* file)
{
    int n = SSensor::LoadState(file);
    int16_t sensitivity = 0;
    int16_t gain = 0;
    float low = 0.0f;
    float high = 0.0f;
    uint8_t generation = 0;
    n += ReadBigEndian16(file, &sensitivity);
    n += ReadBigEndian16(file, &gain);
    n += ReadBigEndian(file, &low);
    n += ReadBigEndian(file, &high);
    n += ReadStateByte(file, &generation);
    n = STATE_READ_SIZE(file, n);
    // The values are still in locals here, so a failed read or a refused band leaves this class's
    // fields as they were.
    if (StateReadFailed(file))
        return n;
    if (!std::isfinite(low) || !std::isfinite(high)) {
        STATE_READ_FAULT(file, "receiver band that is not a number");
        return n;
    }
    m_fSensitivity = (float)sensitivity / 32767.0f * 100.0f;
    m_fGain = (float)gain / 32767.0f * 10.0f;
    m_fMinFrequency = low;
    m_fMaxFrequency = high;
    m_nGeneration = generation;
    return n;
}
