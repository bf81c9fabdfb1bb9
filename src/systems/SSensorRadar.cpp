/*
 * Finds units of other sides by a radar equation in decibels and files a report for targets that
 * pass the culls. Initialize turns the profile's ceilings into the ranges of the two channels;
 * Update culls by those ranges, terrain and sweep, then asks ComputeDetection for a strength. That
 * method picks the channel by the target's height and adds up performance, weather, clutter, crew
 * and cross-section before turning the sum into a range. The duct class, taken from the weather
 * last sampled, stretches the horizon but also deepens the clutter. Emitter figures are copied to
 * the base whenever they are set up or loaded.
 */
#include "systems/SSensorRadar.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char c_szSection[] = "SENSOR";
// About 71.1 dB, which RangeOfCeiling turns into 60 * 2000 = 120000 m, the channels' default
// range.
const float c_fDefaultCeiling = 40.0f * std::log10(60.0f);

// The fourth-root law: 40 dB more give ten times the range, and 0 dB stands for 2000 m. A ceiling
// of 80 dB gives 100 * 2000 = 200000 m before the cap.
float RangeOfCeiling(float ceiling)
{
    return std::min(std::pow(10.0f, ceiling / 40.0f) * 2000.0f, c_fSensorRangeMax);
}

// dB figures travel as fractions of 200 dB in sixteen bits.
int16_t Decibels16(float v)
{
    // One step is about 0.006 dB. Figures beyond 200 dB either way saturate instead of wrapping.
    const float x = std::round(v / 200.0f * 32767.0f);
    return (int16_t)std::max(-32768.0f, std::min(32767.0f, x));
}

float FromDecibels16(int16_t v)
{
    return (float)v / 32767.0f * 200.0f;
}

uint32_t WorldFlags()
{
    return g_pWorld ? g_pWorld->m_nFlags : 0;
}

// On a missing profile or key, or a figure that is not finite, the caller's value stays untouched.
// Initialize relies on this to keep the defaults it has just derived.
bool ReadFloat(UProfile* profile, const char* key, float* value)
{
    if (!profile)
        return false;
    float v = *value;
    if (!profile->GetFloat(c_szSection, key, &v, v) || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

SSensorRadar::SSensorRadar()
{
    m_uType = SENSOR_TYPE_RADAR_AIR;
    for (int c = 0; c < 2; ++c) {
        m_aFrequencyTerm[c] = 20.0f * std::log10(m_aFrequency[c]);
        m_aBPV[c] = c_fDefaultCeiling - 50.0f;
        m_aCeiling[c] = c_fDefaultCeiling;
    }
    // The set starts switched on; ComputeDetection returns 0 without this flag.
    m_uFlags |= SYSTEM_FLAG_ON;
    PublishEmitter();
}

SSensorRadar::SSensorRadar(SUnit* unit)
    : SSensor(SENSOR_TYPE_RADAR_AIR, unit)
{
    for (int c = 0; c < 2; ++c) {
        m_aFrequencyTerm[c] = 20.0f * std::log10(m_aFrequency[c]);
        m_aBPV[c] = c_fDefaultCeiling - 50.0f;
        m_aCeiling[c] = c_fDefaultCeiling;
    }
    m_uFlags |= SYSTEM_FLAG_ON;
    PublishEmitter();
}

SSensorRadar::SSensorRadar(const SSensorRadar& source, SUnit* unit)
    : SSensor(source, unit)
    , m_fClutterOffset(source.m_fClutterOffset)
    , m_fCounterFigure(source.m_fCounterFigure)
{
    for (int c = 0; c < 2; ++c) {
        m_aMaxRange[c] = source.m_aMaxRange[c];
        m_aMaxRange2[c] = source.m_aMaxRange2[c];
        m_aERP[c] = source.m_aERP[c];
        m_aFrequencyTerm[c] = source.m_aFrequencyTerm[c];
        m_aFrequency[c] = source.m_aFrequency[c];
        m_aBPV[c] = source.m_aBPV[c];
        m_aCeiling[c] = source.m_aCeiling[c];
    }
}

// The base holds copies, so this has to run after a change to a channel's power or frequency, or
// readers of the base see old figures.
void SSensorRadar::PublishEmitter()
{
    m_fAirERP = m_aERP[AIR];
    m_fSurfaceERP = m_aERP[SURFACE];
    m_fAirFrequency = m_aFrequency[AIR];
    m_fSurfaceFrequency = m_aFrequency[SURFACE];
}

bool SSensorRadar::Initialize(UProfile* profile)
{
    m_uFlags |= LOS | IDRange | IDBearing | IDElevation;
    SSensor::Initialize(profile);

    // Without AirMaxX the air channel is all but blind: -50 dB give about 112 m. AirBPV is read
    // only when AirMaxX is there.
    m_aBPV[AIR] = -100.0f;
    m_aCeiling[AIR] = -50.0f;
    if (ReadFloat(profile, "AirMaxX", &m_aCeiling[AIR])) {
        m_aBPV[AIR] = m_aCeiling[AIR] - 50.0f;
        ReadFloat(profile, "AirBPV", &m_aBPV[AIR]);
    }
    m_aMaxRange[AIR] = RangeOfCeiling(m_aCeiling[AIR]);
    // The surface channel follows from the air channel unless the profile gives its own ceiling.
    // AirMaxX of 80 alone gives an air base of 30, a surface base of -20 and a surface ceiling of
    // 30 dB, about 11 km. The air figures must therefore be settled first.
    m_aBPV[SURFACE] = m_aBPV[AIR] - 50.0f;
    m_aCeiling[SURFACE] = m_aBPV[SURFACE] + 50.0f;
    if (ReadFloat(profile, "SurfaceMaxX", &m_aCeiling[SURFACE])) {
        m_aBPV[SURFACE] = m_aCeiling[SURFACE] - 50.0f;
        ReadFloat(profile, "SurfaceBPV", &m_aBPV[SURFACE]);
    }
    m_aMaxRange[SURFACE] = RangeOfCeiling(m_aCeiling[SURFACE]);
    // Equal ranges make it a surface radar. The type matters later: it picks the attenuation
    // column and clutter terms, and only a surface radar looks for periscopes.
    m_uType = m_aMaxRange[AIR] > m_aMaxRange[SURFACE] ? SENSOR_TYPE_RADAR_AIR : SENSOR_TYPE_RADAR_SURFACE;
    for (int c = 0; c < 2; ++c)
        m_aMaxRange2[c] = m_aMaxRange[c] * m_aMaxRange[c];

    if (ReadFloat(profile, "SurfaceFrequency", &m_aFrequency[SURFACE]))
        m_aFrequencyTerm[SURFACE] = 20.0f * std::log10(m_aFrequency[SURFACE]);
    if (ReadFloat(profile, "AirFrequency", &m_aFrequency[AIR]))
        m_aFrequencyTerm[AIR] = 20.0f * std::log10(m_aFrequency[AIR]);
    ReadFloat(profile, "SurfaceERP", &m_aERP[SURFACE]);
    ReadFloat(profile, "AirERP", &m_aERP[AIR]);
    PublishEmitter();
    return true;
}

float SSensorRadar::GetMaxRange()
{
    return std::max(GetAirRange(), GetSurfaceRange());
}

float SSensorRadar::GetAirRange()
{
    const float horizon = m_pUnit ? m_pUnit->GetHorizonRange() : 0.0f;
    // Without a unit the horizon part is 260000 * 1.23 = 319800 m, so the channel's own range
    // usually decides.
    return std::min(m_aMaxRange[AIR], (horizon + 260000.0f) * 1.23f);
}

float SSensorRadar::GetSurfaceRange()
{
    const float horizon = m_pUnit ? m_pUnit->GetHorizonRange() : 0.0f;
    // With no unit the duct class is 0 and the limit is 20000 * 1.23 = 24600 m.
    return std::min(m_aMaxRange[SURFACE], (horizon + 20000.0f) * GetDuctFactor(GetDuctClass()));
}

float SSensorRadar::GetAttenuation() const
{
    // Indexed by precipitation, 0 to 6; other codes get a flat -0.01. With code 4 a surface radar
    // loses 1.9 dB per 2000 m, so 19 dB over 20 km.
    static const float surface[7] = { -0.013f, -0.0165f, -0.035f, -0.256f, -1.9f, -0.256f, -1.9f };
    static const float other[7] = { -0.008f, -0.01f, -0.009f, -0.01f, -0.035f, -0.035f, -0.035f };
    if (m_nPrecipitation < 0 || m_nPrecipitation > 6)
        return -0.01f;
    return m_uType == SENSOR_TYPE_RADAR_SURFACE ? surface[m_nPrecipitation] : other[m_nPrecipitation];
}

int SSensorRadar::GetDuctClass() const
{
    // Rough sea, precipitation from code 2 up or strong wind rule out a duct. The negated wind
    // test also catches a speed that is not a number.
    if (!m_pUnit || m_nSeaState >= 5 || m_nPrecipitation >= 2 || !(m_fWindSpeed <= 20.0f))
        return 0;
    const bool ship = m_pUnit->GetCategory() == UNIT_CAT_SHIP;
    const bool smallShip = ship && m_pUnit->m_nSizeClass < 3;
    const bool shipBelow4 = ship && m_pUnit->m_nSizeClass < 4;
    SObject* body = m_pUnit->GetPhysicsObject();
    const bool lowAircraft = m_pUnit->GetCategory() == UNIT_CAT_AIRCRAFT
        && (m_pUnit->GetControlFlags() & UNIT_CTRL_HELICOPTER) && body && body->GetWorldPosition().y <= 30.0f;
    const bool duct = (WorldFlags() & 0x8) != 0;
    switch (m_nSeaState) {
    case 4:
        return smallShip && duct ? 1 : 0;
    case 3:
        return smallShip ? (duct ? 2 : 1) : 0;
    case 2:
        // At sea state 2 the world's duct flag changes who profits: without it only ships below
        // size class 3, with it ships below class 4 and helicopters at 30 m or lower.
        if (!duct)
            return smallShip ? 2 : 0;
        return shipBelow4 || lowAircraft ? 3 : 0;
    default:
        // Sea states 0 and 1 need no duct flag; the higher ones were handled or turned away above.
        return m_nSeaState < 2 && (shipBelow4 || lowAircraft) ? 4 : 0;
    }
}

float SSensorRadar::GetDuctFactor(int ductClass)
{
    // The low three bits of the world's flags hold a number from 0 to 7. With 2 there, class 4
    // gives 0.5 * 2 + 3.23 = 4.23.
    const float w = (float)(WorldFlags() & 0x7);
    switch (ductClass) {
    case 1:
        return 0.333f * w + 1.23f;
    case 2:
        return 0.5f * w + 1.23f;
    case 3:
        return 0.5f * w + 2.23f;
    case 4:
        return 0.5f * w + 3.23f;
    default:
        return 1.23f;
    }
}

float SSensorRadar::GetClutterLoss(float d2, float hT) const
{
    float c = 0.0f;
    // The factor 1.21 is 1.1 squared: a target in the last tenth before the terrain mask, or past
    // it, counts as seen against land. Nearer in, only targets lower than 30 m suffer, from sea
    // clutter growing with the sea state.
    if (1.21f * d2 > m_fMaskRange2)
        c = hT < 310.0f ? -25.0f : 0.0f;
    else
        c = hT < 30.0f ? -(float)m_nSeaState - 3.0f : 0.0f;
    const uint32_t category = m_pUnit ? m_pUnit->GetCategory() : 0;
    // Exactly 0 means that the target stands clear of clutter, so the platform and duct terms must
    // not be added then.
    if (c != 0.0f) {
        if (category == UNIT_CAT_SHIP) {
            if (m_uType == SENSOR_TYPE_RADAR_AIR)
                c -= 8.0f;
            else if (m_uType != SENSOR_TYPE_RADAR_SURFACE)
                c -= 6.0f;
        } else if (category == UNIT_CAT_AIRCRAFT) {
            c -= 25.0f;
        }
        c -= 2.0f * (float)GetDuctClass();
    }
    static const float rain[7] = { 0.0f, -0.5f, -9.0f, -22.0f, -33.0f, -22.0f, -33.0f };
    float q = (m_nPrecipitation >= 0 && m_nPrecipitation <= 6) ? rain[m_nPrecipitation] : 0.0f;
    // On a ship the 5 dB count even in dry weather, while an aircraft's 14 dB come only with
    // precipitation that already costs something.
    if (category == UNIT_CAT_SHIP && m_uType != SENSOR_TYPE_RADAR_SURFACE)
        q -= 5.0f;
    else if (category == UNIT_CAT_AIRCRAFT && q < 0.0f)
        q -= 14.0f;

    float loss = 0.0f;
    if (c == 0.0f)
        loss = q;
    else if (q == 0.0f)
        loss = c;
    else {
        // Two losses of like size add up to more than the stronger alone.
        const float stronger = std::min(c, q);
        // For example -6 dB of sea and -9 dB of rain differ by 3, so the loss is -9 - 2 = -11 dB.
        const float delta = std::fabs(c - q);
        loss = delta <= 1.0f ? stronger - 3.0f
            : delta <= 4.0f  ? stronger - 2.0f
            : delta <= 8.0f  ? stronger - 1.0f
                             : stronger;
    }
    loss += m_fClutterOffset;
    // The offset may ease the loss but cannot turn it into a gain.
    return loss > 0.0f ? 0.0f : loss;
}

float SSensorRadar::ComputeDetection(SUnit* target, float d2)
{
    SObject* own = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    if (!own || !body || (body->GetFlags() & OBJ_FLAG_SUNK) || !(m_uFlags & SYSTEM_FLAG_ON))
        return 0.0f;
    const bool submerged = body->IsSubmerged();
    float hT = 2.0f;
    // What shows of a submerged boat is taken as 2 m high, is lost above sea state 4, and has a
    // fixed cross-section of 10 dB when it has a positive one.
    if (submerged) {
        if (m_nSeaState > 4)
            return 0.0f;
    } else {
        // The top of the masts stands half the body's height above its centre.
        hT = body->GetLocalPosition().y + 0.5f * body->GetBounds()[4];
    }
    const float horizon
        = (m_pUnit->GetHorizonRange() + target->GetHorizonRange()) * GetDuctFactor(GetDuctClass());
    if (d2 > horizon * horizon)
        return 0.0f;
    const RVector3 toRadar = own->GetWorldPosition() - body->GetWorldPosition();
    float sigma = target->GetRadarCrossSection(toRadar);
    if (submerged && sigma > 0.0f)
        sigma = 10.0f;
    const float clutter = GetClutterLoss(d2, hT);
    const float r = std::sqrt(d2) * 0.0005f;
    const float attenuation = GetAttenuation() * r;
    const int channel = body->GetWorldPosition().y <= 30.0f ? SURFACE : AIR;
    const float crew = m_fCrewRating <= 0.2f ? -6.0f : (m_fCrewRating <= 0.4f ? -3.0f : 0.0f);
    // The counter figure can cancel the target's extra signature but not push it below zero.
    const float e = std::max(0.0f, target->GetExtraSignature() - m_fCounterFigure);
    // Distance and range count in units of 2000 m here, matching RangeOfCeiling. The ceiling caps
    // the sum, so a huge cross-section cannot carry a target past the channel's limit; 12 dB more
    // roughly double the range.
    const float s = std::min(m_aCeiling[channel], e + crew + m_aBPV[channel] + attenuation + clutter + sigma);
    float range = std::pow(10.0f, s / 40.0f) * (0.2f + 0.8f * m_fCondition);
    if (IsDivingAwash(target))
        range *= 0.8f;
    if (r >= range)
        return 0.0f;
    // With a range of 30 units, a target at 20 gets 10 / 21 = 0.48, and one at 9 or nearer gets
    // the full 1.
    return std::min(1.0f, (range - r) / (0.7f * range));
}

void SSensorRadar::Update(float)
{
    if (!BeginLook() || !m_pUnit || !g_pWorld)
        return;
    SampleEnvironment();
    SObject* own = m_pUnit->GetPhysicsObject();
    if (!own)
        return;
    const RVector3 at = own->GetWorldPosition();
    const int32_t alignment = m_pUnit->GetAlignment();
    const bool wwii = g_pWorld->IsWWII();
    // The range cull first: most of the world lies beyond the set, and the
    // world's index passes over what lies beyond both channels' reach.
    const float far2 = std::max(m_aMaxRange2[SURFACE], m_aMaxRange2[AIR]);
    // A squared range that is not a number never culls in the test below, so the index must not
    // cull either; hence the infinite reach.
    const bool unbounded = std::isnan(m_aMaxRange2[SURFACE]) || std::isnan(m_aMaxRange2[AIR]);
    const float reach = unbounded ? std::numeric_limits<float>::infinity() : std::sqrt(far2);
    g_pWorld->ForEachUnitNear(at, reach, [&](SUnit* u) {
        SObject* body = u ? u->GetPhysicsObject() : nullptr;
        if (!u || u == m_pUnit || !body || u->GetAlignment() == alignment)
            return;
        float d2 = 0.0f;
        const RVector3& pos = body->GetWorldPosition();
        const int channel = pos.y <= 30.0f ? SURFACE : AIR;
        MeasureTo(at, pos, &d2, nullptr);
        if (d2 > m_aMaxRange2[channel])
            return;
        if (body->IsSubmerged()
            && (m_uType != SENSOR_TYPE_RADAR_SURFACE
                || !(SUnitGroup::IsUnitAtPeriscopeDepth(u) || u->IsSnorkelHeadUp())))
            return;
        if (wwii && (u->GetType() == UNIT_TYPE_TORPEDO || u->GetCategory() == UNIT_CAT_EMPLACEMENT))
            return;
        float bearing = 0.0f;
        MeasureTo(at, pos, &d2, &bearing);
        if (!HasLineOfSight(u, d2, bearing, m_aMaxRange[channel], 5.0f))
            return;
        // The sweep window is relative to the bow: bearing 10 degrees on heading 350 becomes 20
        // degrees.
        if (GetManualSweep() && !IsInSweep(WrapTwoPi(bearing - GetOwnHeading())))
            return;
        const float p = ComputeDetection(u, d2) * m_fConfidence;
        FileReport(u, (int32_t)m_uType, GetIdentificationMask(u), p, 0.0f, 0.0f, 0.0f);
    });
}

int SSensorRadar::StoreState(PFile* file)
{
    // LoadState reads the fields back in this same order and width. The squared ranges are not
    // written, as they follow from the ranges.
    int n = SSensor::StoreState(file);
    for (int c = 0; c < 2; ++c) {
        const int16_t erp = Decibels16(m_aERP[c]);
        const int16_t term = Decibels16(m_aFrequencyTerm[c]);
        const int16_t bpv = Decibels16(m_aBPV[c]);
        const int16_t ceiling = Decibels16(m_aCeiling[c]);
        n += WriteBigEndian32(file, &m_aMaxRange[c]);
        n += WriteBigEndian16(file, &erp);
        n += WriteBigEndian32(file, &m_aFrequency[c]);
        n += WriteBigEndian16(file, &term);
        n += WriteBigEndian16(file, &bpv);
        n += WriteBigEndian16(file, &ceiling);
    }
    const int16_t offset = Decibels16(m_fClutterOffset);
    const int16_t counter = Decibels16(m_fCounterFigure);
    n += WriteBigEndian16(file, &offset);
    n += WriteBigEndian16(file, &counter);
    return WriteStateSize(file, n);
}

int SSensorRadar::LoadState(PFile* file)
{
    int n = SSensor::LoadState(file);
    float range[2] = {};
    float frequency[2] = {};
    int16_t erp[2] = {}, term[2] = {}, bpv[2] = {}, ceiling[2] = {};
    for (int c = 0; c < 2; ++c) {
        n += ReadBigEndian(file, &range[c]);
        n += ReadBigEndian16(file, &erp[c]);
        n += ReadBigEndian(file, &frequency[c]);
        n += ReadBigEndian16(file, &term[c]);
        n += ReadBigEndian16(file, &bpv[c]);
        n += ReadBigEndian16(file, &ceiling[c]);
    }
    int16_t offset = 0;
    int16_t counter = 0;
    n += ReadBigEndian16(file, &offset);
    n += ReadBigEndian16(file, &counter);
    n = STATE_READ_SIZE(file, n);
    if (StateReadFailed(file))
        return n;
    // A channel reaches no farther than its ceiling gives (the ceiling
    // travels rounded to 0.006 dB).
    for (int c = 0; c < 2; ++c) {
        // The slack of 0.1% and 1 m absorbs the ceiling's rounding, which would otherwise reject
        // honest states at their limit.
        if (!std::isfinite(range[c]) || range[c] < 0.0f || !std::isfinite(frequency[c])
            || range[c] > RangeOfCeiling(FromDecibels16(ceiling[c])) * 1.001f + 1.0f) {
            STATE_READ_FAULT(file, "radar channel figures that cannot be");
            return n;
        }
    }
    // Both channels were checked before this first write, so a bad second channel cannot leave the
    // radar's own figures half replaced.
    for (int c = 0; c < 2; ++c) {
        m_aMaxRange[c] = range[c];
        m_aMaxRange2[c] = range[c] * range[c];
        m_aERP[c] = FromDecibels16(erp[c]);
        m_aFrequency[c] = frequency[c];
        m_aFrequencyTerm[c] = FromDecibels16(term[c]);
        m_aBPV[c] = FromDecibels16(bpv[c]);
        m_aCeiling[c] = FromDecibels16(ceiling[c]);
    }
    m_fClutterOffset = FromDecibels16(offset);
    m_fCounterFigure = FromDecibels16(counter);
    PublishEmitter();
    return n;
}
