#include "wwii/WWIISTorpedo.h"

#include "world/SWorld.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitOrdnance.h"

#include <algorithm>

WWIISTorpedo::WWIISTorpedo() = default;

WWIISTorpedo::WWIISTorpedo(
    uint32_t type, int16_t subtype, const char* name, const char* className, WWIISUnitOrdnance* unit)
    : SProjectile(type, subtype, name, className)
{
    m_pOrdnanceUnit = unit;
    if (unit) {
        unit->SetProjectile(this);
        m_pBody = unit->GetPhysicsObject();
    }
}

WWIISTorpedo::WWIISTorpedo(const WWIISTorpedo& source)
    : SProjectile(source)
    , m_fRunRange(source.m_fRunRange)
    , m_fPatternLength(source.m_fPatternLength)
    , m_fTurnDiameter(source.m_fTurnDiameter)
    , m_fPatternCourse(source.m_fPatternCourse)
    , m_fPhaseEnd(source.m_fPhaseEnd)
    , m_fRunTimeLeft(source.m_fRunTimeLeft)
    , m_fEnableTime(source.m_fEnableTime)
{
    std::copy(source.m_afExtra, source.m_afExtra + EXTRA_VALUES, m_afExtra);
    m_pOrdnanceUnit = nullptr;
    m_pBody = nullptr;
    if (WWIISUnitOrdnance* unit = source.GetOrdnance()) {
        WWIISUnitOrdnance* mine = new WWIISUnitOrdnance(*unit, this);
        m_pOrdnanceUnit = mine;
        m_pBody = mine->GetPhysicsObject();
    } else if (SObjectTorpedo* body = dynamic_cast<SObjectTorpedo*>(source.m_pBody)) {
        SObjectTorpedo* mine = new SObjectTorpedo(*body);
        mine->SetOwnerProjectile(this);
        m_pBody = mine;
    }
}

WWIISTorpedo::~WWIISTorpedo()
{
    if (WWIISUnitOrdnance* unit = GetOrdnance()) {
        // The unit may still be in the world's table: it leaves it first.
        if (g_pWorld && g_pWorld->FindUnit(unit->GetID()) == unit)
            g_pWorld->RemoveUnit(unit);
        unit->SetProjectile(nullptr);
        delete unit;
    } else {
        delete m_pBody;
    }
    m_pBody = nullptr;
}

WWIISUnitOrdnance* WWIISTorpedo::GetOrdnance() const
{
    return dynamic_cast<WWIISUnitOrdnance*>(m_pOrdnanceUnit);
}
