/*
 * Turns radio transmissions of units on other sides into bearing reports. Each look walks the
 * units within the effective range, drops the ones that cannot be heard by simple tests, and
 * leaves line of sight to the end. The nominal range comes from the profile or a saved state, and
 * the set's condition shrinks it.
 */
#include "systems/SSensorRDF.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

SSensorRDF::SSensorRDF()
{
    m_uType = SENSOR_TYPE_RDF;
}

SSensorRDF::SSensorRDF(SUnit* unit)
    : SSensor(SENSOR_TYPE_RDF, unit)
{
}

SSensorRDF::SSensorRDF(const SSensorRDF& source, SUnit* unit)
    : SSensor(source, unit)
    , m_fNominalRange(source.m_fNominalRange)
{
}

bool SSensorRDF::Initialize(UProfile* profile)
{
    m_uFlags |= LOS | IDBearing;
    SSensor::Initialize(profile);
    float range = 200000.0f;
    if (profile)
        profile->GetFloat("SENSOR", "NominalRange", &range, range);
    // A figure that is not finite is dropped and the earlier range stands, 200000 m by default.
    if (std::isfinite(range))
        m_fNominalRange = std::clamp(range, -c_fSensorRangeMax, c_fSensorRangeMax);
    return true;
}

void SSensorRDF::Update(float)
{
    if (!BeginLook() || !m_pUnit || !g_pWorld)
        return;
    SampleEnvironment();
    SObject* own = m_pUnit->GetPhysicsObject();
    if (!own)
        return;
    const RVector3 at = own->GetWorldPosition();
    const int32_t alignment = m_pUnit->GetAlignment();
    // At half condition the factor is 0.2 + 0.8 * 0.5 = 0.6, so a nominal 200000 m shrinks to
    // 120000 m.
    const float effective = GetEffectiveRange();
    // Out of range before the terrain is asked; the world's index passes
    // over what lies beyond.
    g_pWorld->ForEachUnitNear(at, effective, [&](SUnit* u) {
        SObject* body = u ? u->GetPhysicsObject() : nullptr;
        if (!u || u == m_pUnit || !body || u->GetAlignment() == alignment)
            return;
        if (body->IsSubmerged() && !(SUnitGroup::IsUnitAtPeriscopeDepth(u) || u->IsSnorkelHeadUp()))
            return;
        // Written as a negated comparison, the test also turns away a transmit factor that is not
        // a number.
        if ((body->GetFlags() & OBJ_FLAG_SUNK) || !(u->GetRadioTransmitFactor() > 0.0f))
            return;
        float d2 = 0.0f;
        float bearing = 0.0f;
        MeasureTo(at, body->GetWorldPosition(), &d2, &bearing);
        if (!(d2 < effective * effective))
            return;
        const float r = std::sqrt(d2);
        if (!HasLineOfSight(u, d2, bearing, r, 310.0f))
            return;
        FileReport(u, SENSOR_TYPE_RDF, GetIdentificationMask(u), m_fConfidence, r, 0.0f, 0.0f, true);
    });
}

int SSensorRDF::StoreState(PFile* file)
{
    int n = SSensor::StoreState(file);
    n += WriteBigEndian32(file, &m_fNominalRange);
    return WriteStateSize(file, n);
}

int SSensorRDF::LoadState(PFile* file)
{
    int n = SSensor::LoadState(file);
    float range = 0.0f;
    n += ReadBigEndian(file, &range);
    n = STATE_READ_SIZE(file, n);
    // The member is set only after the stream and value checks, so a failed read keeps the old
    // range.
    if (StateReadFailed(file))
        return n;
    if (!std::isfinite(range) || std::fabs(range) > c_fSensorRangeMax) {
        STATE_READ_FAULT(file, "direction finder range that cannot be");
        return n;
    }
    m_fNominalRange = range;
    return n;
}
