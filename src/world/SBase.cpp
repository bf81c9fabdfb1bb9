#include "world/SBase.h"

#include "world/SObjectBase.h"

SBase::SBase() = default;

SBase::~SBase()
{
    delete m_pObject;
    delete[] m_pGeoBounds;
    delete[] m_pBuildingCapacity;
    delete[] m_pBuildingDamage;
}

int SBase::LoadModel()
{
    return 0;
}

void SBase::ReleaseModel() { }

bool SBase::CheckHit(SObjectBase*, uint32_t*, int16_t*)
{
    return false;
}

void SBase::CheckDockCollision(SUnit*) { }

int SBase::Load(PFile*)
{
    return 0;
}

int SBase::Store(PFile*)
{
    return 0;
}

void SBase::UpdateLocal()
{
    m_geoPos.UpdateLocal();
    if (m_pObject)
        m_pObject->UpdateLocal();
}

void SBase::ApplyBuildingDamage(int16_t, float)
{
    // Building damage belongs to the land bases' damage model, built with
    // their docks and buildings; until then a struck base takes no damage.
}

bool SBase::ContainsPosition(double lon, double lat) const
{
    if (!m_pGeoBounds)
        return false;
    // Smallest longitude, largest latitude, largest longitude, smallest latitude.
    return m_pGeoBounds[0] <= lon && lon <= m_pGeoBounds[2] && m_pGeoBounds[3] <= lat
        && lat <= m_pGeoBounds[1];
}
